# The vendor's packer for Windows (ks-pack.exe in kit-tools/), from the same
# sources as the native one: both write the same setup from the same inputs.
include(${CMAKE_SOURCE_DIR}/cmake/packer.cmake)
set(KS_PACKER_GENERATED ${CMAKE_BINARY_DIR}/generated/packer)
ks_pack_neutral_icon(${KS_PACKER_GENERATED})
ks_pack_language_reference(${KS_PACKER_GENERATED} ${KS_TOOLS_DIR}/ks-texts)
ks_pack_brotli_encoder(${KS_BROTLI_SOURCE})
add_executable(ks-pack-windows ${KS_PACK_SOURCES} ${KS_PACKER_GENERATED}/neutral_icon.h
               ${KS_PACKER_GENERATED}/language_reference.h)
set_target_properties(ks-pack-windows PROPERTIES OUTPUT_NAME ks-pack RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/kit-tools)
target_include_directories(ks-pack-windows PRIVATE ${KS_PACK_INCLUDES} ${KS_PACKER_GENERATED})
target_link_libraries(ks-pack-windows PRIVATE ks_pack_brotlienc ks_json)
target_link_options(ks-pack-windows PRIVATE -municode)
ks_link_standalone(ks-pack-windows)
