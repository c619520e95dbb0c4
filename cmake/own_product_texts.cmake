# Our own product's page texts, from the same file as the sample's payload: its
# setup shows them whatever its manifest carries. ks-texts checks that every
# language has them and compresses them; ks_own_product_texts(<target>) gives a
# target the generated source (payload/own_product_texts.h declares it).
get_filename_component(KS_OWN_PRODUCT_TEXTS_FILE ${CMAKE_CURRENT_LIST_DIR}/../product/korvena-texts.json ABSOLUTE)

function(ks_own_product_texts target)
  set(source ${CMAKE_BINARY_DIR}/generated/own_product_texts.cpp)
  if(WIN32)
    set(tool ${CMAKE_BINARY_DIR}/native-tools/ks-texts)
  else()
    set(tool ks-texts)
  endif()
  add_custom_command(OUTPUT ${source}
    COMMAND ${tool} product ${source} ${CMAKE_SOURCE_DIR}/src/core/language.h ${KS_OWN_PRODUCT_TEXTS_FILE}
    DEPENDS ${tool} ${KS_OWN_PRODUCT_TEXTS_FILE} ${CMAKE_SOURCE_DIR}/src/core/language.h
    COMMENT "Checking and compressing our own product's page texts"
    VERBATIM)
  target_sources(${target} PRIVATE ${source})
endfunction()
