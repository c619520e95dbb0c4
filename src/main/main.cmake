# The window host: its WebView2 layer, the page files compressed into the
# executable at build time, and the executable's icon made from the page's icon.
set(KS_NATIVE_TOOLS_DIR ${CMAKE_BINARY_DIR}/native-tools)
set(KS_GENERATED_DIR ${CMAKE_BINARY_DIR}/generated)

set(KS_PAGE_FILES
  index.html app.js style.css icon.svg
  fonts/inter-tight-latin-400-normal.woff2
  fonts/inter-tight-latin-500-normal.woff2
  fonts/inter-tight-latin-600-normal.woff2
  fonts/inter-tight-latin-ext-400-normal.woff2
  fonts/inter-tight-latin-ext-500-normal.woff2
  fonts/inter-tight-latin-ext-600-normal.woff2
  fonts/jetbrains-mono-latin-400-normal.woff2)
list(TRANSFORM KS_PAGE_FILES PREPEND ${CMAKE_SOURCE_DIR}/ui/ OUTPUT_VARIABLE KS_PAGE_FILE_PATHS)
set(KS_PAGE_SOURCE ${KS_GENERATED_DIR}/page_files.cpp)
add_custom_command(OUTPUT ${KS_PAGE_SOURCE}
  COMMAND ${KS_NATIVE_TOOLS_DIR}/ks-embed ${KS_PAGE_SOURCE} ${CMAKE_CURRENT_SOURCE_DIR}/page_csp.txt
          ${CMAKE_CURRENT_SOURCE_DIR}/bridge.js ${CMAKE_SOURCE_DIR}/ui ${KS_PAGE_FILES}
  DEPENDS ${KS_NATIVE_TOOLS_DIR}/ks-embed ${KS_PAGE_FILE_PATHS}
          ${CMAKE_CURRENT_SOURCE_DIR}/page_csp.txt ${CMAKE_CURRENT_SOURCE_DIR}/bridge.js
  COMMENT "Embedding the page files"
  VERBATIM)

target_sources(ks_main PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/webview2/loader.cpp ${KS_PAGE_SOURCE})
target_link_libraries(ks_main PUBLIC ks_json dwmapi shcore shlwapi ole32 user32)

# The icon group: PNG images of every size the shell asks for, drawn from the page's icon.
set(KS_ICON_SIZES 16 24 32 48 64 256)
set(KS_ICON_DIR ${KS_GENERATED_DIR}/icons)
set(KS_ICON ${KS_ICON_DIR}/korvena.ico)
set(KS_ICON_PNGS)
foreach(size ${KS_ICON_SIZES})
  set(png ${KS_ICON_DIR}/korvena-${size}.png)
  add_custom_command(OUTPUT ${png}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${KS_ICON_DIR}
    COMMAND rsvg-convert --width ${size} --height ${size} --format png --output ${png} ${CMAKE_SOURCE_DIR}/ui/icon.svg
    DEPENDS ${CMAKE_SOURCE_DIR}/ui/icon.svg
    VERBATIM)
  list(APPEND KS_ICON_PNGS ${png})
endforeach()
add_custom_command(OUTPUT ${KS_ICON}
  COMMAND ${KS_NATIVE_TOOLS_DIR}/ks-icon ${KS_ICON} ${KS_ICON_PNGS}
  DEPENDS ${KS_NATIVE_TOOLS_DIR}/ks-icon ${KS_ICON_PNGS}
  COMMENT "Packing the icon"
  VERBATIM)
add_custom_target(ks_icon DEPENDS ${KS_ICON})
add_dependencies(ks_main ks_icon)
# icons/setup.rc names the icon by file name; every setup executable links ks_main.
target_include_directories(ks_main INTERFACE $<$<COMPILE_LANGUAGE:RC>:${KS_ICON_DIR}>)
