add_executable(ks-embed ${CMAKE_CURRENT_LIST_DIR}/embed.cpp)
target_include_directories(ks-embed PRIVATE ${CMAKE_CURRENT_LIST_DIR}/../common)
target_link_libraries(ks-embed PRIVATE PkgConfig::KS_TOOLS_BROTLI)
