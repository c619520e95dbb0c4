# nlohmann/json: the Windows build must see only its own headers, never the
# host's /usr/include, so it gets a private include folder linking to them.
set(KS_JSON_INCLUDE ${CMAKE_BINARY_DIR}/deps/json-include)
if(NOT EXISTS ${KS_JSON_INCLUDE}/nlohmann)
  file(MAKE_DIRECTORY ${KS_JSON_INCLUDE})
  file(CREATE_LINK /usr/include/nlohmann ${KS_JSON_INCLUDE}/nlohmann SYMBOLIC)
endif()
add_library(ks_json INTERFACE)
target_include_directories(ks_json SYSTEM INTERFACE ${KS_JSON_INCLUDE})
target_compile_definitions(ks_json INTERFACE JSON_NO_IO=0)

# GoogleTest from Debian's sources, built for whichever target this tree is for.
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
set(gtest_force_shared_crt ON CACHE BOOL "" FORCE)
add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/deps/googletest EXCLUDE_FROM_ALL)

# Brotli: the host's library for the native tools; the decoder compiled from
# Debian's source package for the Windows executable, without the plain copy
# of its dictionary.
if(WIN32)
  set(KS_BROTLI_SOURCE ${CMAKE_SOURCE_DIR}/.deps/brotli CACHE PATH "Brotli source tree (scripts/bootstrap fetches it)")
  if(NOT EXISTS ${KS_BROTLI_SOURCE}/c/include/brotli/decode.h)
    message(FATAL_ERROR "Brotli sources missing at ${KS_BROTLI_SOURCE}; run scripts/bootstrap")
  endif()
  file(GLOB KS_BROTLI_DEC_SOURCES ${KS_BROTLI_SOURCE}/c/common/*.c ${KS_BROTLI_SOURCE}/c/dec/*.c)
  add_library(ks_brotlidec STATIC ${KS_BROTLI_DEC_SOURCES})
  target_include_directories(ks_brotlidec SYSTEM PUBLIC ${KS_BROTLI_SOURCE}/c/include)
  set_target_properties(ks_brotlidec PROPERTIES C_STANDARD 99)
  target_compile_options(ks_brotlidec PRIVATE -O2 -w)
  # Its dictionary comes compressed from our own code (src/core/brotli_dictionary.h).
  target_compile_definitions(ks_brotlidec PUBLIC BROTLI_EXTERNAL_DICTIONARY_DATA)
else()
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(BROTLI REQUIRED IMPORTED_TARGET libbrotlidec libbrotlienc)
  find_package(OpenSSL REQUIRED COMPONENTS Crypto)
endif()

# Compiler warnings for our own code.
set(KS_WARNINGS -Wall -Wextra -Wpedantic -Wno-missing-field-initializers)

# Below the page's JSON the setup's layers report failures as values and throw
# nothing on purpose, so on Windows their objects carry no exception tables:
# about 35 KB of a setup that must stay under 800,000 bytes. An exception that
# still comes (memory exhausted) passes through them to the worker that
# catches it. The files named THROWING (they read JSON or catch) keep the
# tables: the JSON reader's code must be the same in every object that
# instantiates it. None of this code is where the time goes (the decoder, the
# hash and the disk are), so it is also built for size first (-Oz, 3 KB).
function(ks_failures_as_values target)
  cmake_parse_arguments(arg "" "" "THROWING" ${ARGN})
  if(WIN32)
    target_compile_options(${target} PRIVATE $<$<COMPILE_LANGUAGE:CXX>:-fno-exceptions -Oz>)
    if(arg_THROWING)
      set_source_files_properties(${arg_THROWING} PROPERTIES COMPILE_OPTIONS -fexceptions)
    endif()
  endif()
endfunction()
