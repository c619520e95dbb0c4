# Our own product's page texts, compiled into the names table (product_names.cpp)
# from the same file as the sample's payload: its setup shows them whatever its
# manifest carries. ks_own_product_texts(<target>) gives a target the header.
get_filename_component(KS_OWN_PRODUCT_TEXTS_FILE ${CMAKE_CURRENT_LIST_DIR}/../product/korvena-texts.json ABSOLUTE)

function(ks_own_product_texts target)
  set(dir ${CMAKE_BINARY_DIR}/generated/own_product)
  file(READ ${KS_OWN_PRODUCT_TEXTS_FILE} json)
  # The file's indentation has no place in the image.
  string(REGEX REPLACE "\n *" "" json "${json}")
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${KS_OWN_PRODUCT_TEXTS_FILE})
  file(CONFIGURE OUTPUT ${dir}/own_product_texts.h CONTENT [[
// Generated from product/korvena-texts.json at configure time; do not edit.
#pragma once
#include <string_view>
inline constexpr std::string_view kOwnProductTexts = R"ks(@json@)ks";
]] @ONLY)
  target_include_directories(${target} PRIVATE ${dir})
endfunction()
