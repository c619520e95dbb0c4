# The build-time tools run on the build machine, so the Windows tree builds
# them as a separate native project.
include(ExternalProject)
set(KS_TOOLS_DIR ${CMAKE_BINARY_DIR}/native-tools)
set(KS_PACK ${KS_TOOLS_DIR}/ks-pack)
ExternalProject_Add(ks_native_tools
  SOURCE_DIR ${CMAKE_SOURCE_DIR}/tools
  BINARY_DIR ${KS_TOOLS_DIR}
  CMAKE_ARGS -DCMAKE_BUILD_TYPE=Release -DKS_BROTLI_SOURCE=${KS_BROTLI_SOURCE}
  INSTALL_COMMAND ""
  BUILD_ALWAYS ON
  USES_TERMINAL_BUILD OFF
  BUILD_BYPRODUCTS ${KS_PACK} ${KS_TOOLS_DIR}/ks-embed ${KS_TOOLS_DIR}/ks-dictionary ${KS_TOOLS_DIR}/ks-run-from-swap ${KS_TOOLS_DIR}/ks-texts
                   ${KS_TOOLS_DIR}/packer-tests/ks-packer-tests)
