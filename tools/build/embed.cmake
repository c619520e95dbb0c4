add_executable(ks-embed embed.cpp)
target_link_libraries(ks-embed PRIVATE PkgConfig::KS_TOOLS_BROTLI)
