# The packer's sources, shared by the native build (tools/CMakeLists.txt) and the Windows
# build (ks-pack.exe): both give the same bytes from the same inputs.
get_filename_component(KS_REPO_DIR ${CMAKE_CURRENT_LIST_DIR}/.. ABSOLUTE)
set(KS_PACKER_DIR ${KS_REPO_DIR}/tools/packer)
include(${CMAKE_CURRENT_LIST_DIR}/own_product_texts.cmake)
set(KS_PACK_SOURCES
  ${KS_PACKER_DIR}/pack.cpp ${KS_PACKER_DIR}/pack_options.cpp ${KS_PACKER_DIR}/container_writer.cpp
  ${KS_PACKER_DIR}/setup_fields.cpp ${KS_PACKER_DIR}/setup_writer.cpp ${KS_PACKER_DIR}/pe_image.cpp
  ${KS_PACKER_DIR}/resources.cpp ${KS_PACKER_DIR}/chunk_compressor.cpp
  ${KS_REPO_DIR}/src/payload/container.cpp ${KS_REPO_DIR}/src/payload/product_names.cpp
  ${KS_REPO_DIR}/src/core/texts.cpp ${KS_REPO_DIR}/src/core/text.cpp)
set(KS_PACK_INCLUDES ${KS_PACKER_DIR} ${KS_REPO_DIR}/tools/common ${KS_REPO_DIR}/src)

# ks_pack_neutral_icon(<out-dir>): the icon a setup gets when its vendor gives
# none, drawn at the six sizes and made a header for the packer.
function(ks_pack_neutral_icon dir)
  set(svg ${KS_REPO_DIR}/icons/neutral.svg)
  set(pngs)
  set(args)
  foreach(size 16 24 32 48 64 256)
    set(png ${dir}/neutral-${size}.png)
    add_custom_command(OUTPUT ${png}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${dir}
      COMMAND rsvg-convert --width ${size} --height ${size} --format png --output ${png} ${svg}
      DEPENDS ${svg} VERBATIM)
    list(APPEND pngs ${png})
    list(APPEND args --raw=${png})
  endforeach()
  add_custom_command(OUTPUT ${dir}/neutral.ico
    COMMAND icotool --create --output=${dir}/neutral.ico ${args}
    DEPENDS ${pngs} VERBATIM)
  add_custom_command(OUTPUT ${dir}/neutral_icon.h
    COMMAND ${CMAKE_COMMAND} -DINPUT=${dir}/neutral.ico -DNAME=kNeutralIcon -DOUTPUT=${dir}/neutral_icon.h
            -P ${KS_REPO_DIR}/cmake/bytes_header.cmake
    DEPENDS ${dir}/neutral.ico ${KS_REPO_DIR}/cmake/bytes_header.cmake VERBATIM)
endfunction()

# ks_pack_brotli_encoder(<brotli source tree>): the encoder compiled from the
# same sources for both packers, so their streams are the same bytes.
function(ks_pack_brotli_encoder source)
  if(TARGET ks_pack_brotlienc)
    return()
  endif()
  file(GLOB sources ${source}/c/common/*.c ${source}/c/enc/*.c)
  add_library(ks_pack_brotlienc STATIC ${sources})
  target_include_directories(ks_pack_brotlienc SYSTEM PUBLIC ${source}/c/include)
  set_target_properties(ks_pack_brotlienc PROPERTIES C_STANDARD 99)
  target_compile_options(ks_pack_brotlienc PRIVATE -O2 -w)
endfunction()
