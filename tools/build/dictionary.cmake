# ks-dictionary, for the Windows tree only (the native trees use the system's
# Brotli, dictionary included). It needs an encoder built from the same
# sources as the setup's decoder, made to take its dictionary from outside.
if(NOT CMAKE_SOURCE_DIR STREQUAL CMAKE_CURRENT_SOURCE_DIR)
  return()
endif()
enable_language(C)
set(KS_BROTLI_SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/../.deps/brotli CACHE PATH "Brotli source tree (scripts/bootstrap fetches it)")
file(GLOB KS_BROTLI_CODEC_SOURCES ${KS_BROTLI_SOURCE}/c/common/*.c ${KS_BROTLI_SOURCE}/c/enc/*.c ${KS_BROTLI_SOURCE}/c/dec/*.c)
add_library(ks_brotli_outside_dictionary STATIC ${KS_BROTLI_CODEC_SOURCES})
target_compile_definitions(ks_brotli_outside_dictionary PUBLIC BROTLI_EXTERNAL_DICTIONARY_DATA)
target_include_directories(ks_brotli_outside_dictionary SYSTEM PUBLIC ${KS_BROTLI_SOURCE}/c/include ${KS_BROTLI_SOURCE}/c)
target_compile_options(ks_brotli_outside_dictionary PRIVATE -w)
# The dictionary's plain bytes, compiled once more under other names so that
# they can sit beside the library above.
add_library(ks_brotli_plain_dictionary OBJECT ${KS_BROTLI_SOURCE}/c/common/dictionary.c)
target_include_directories(ks_brotli_plain_dictionary SYSTEM PRIVATE ${KS_BROTLI_SOURCE}/c/include)
target_compile_definitions(ks_brotli_plain_dictionary PRIVATE BrotliGetDictionary=ks_plain_brotli_dictionary
                           BrotliSetDictionaryData=ks_plain_brotli_set_dictionary_data)
add_executable(ks-dictionary ${CMAKE_CURRENT_LIST_DIR}/dictionary.cpp $<TARGET_OBJECTS:ks_brotli_plain_dictionary>)
target_include_directories(ks-dictionary PRIVATE ${CMAKE_CURRENT_LIST_DIR}/../common)
target_link_libraries(ks-dictionary PRIVATE ks_brotli_outside_dictionary)
