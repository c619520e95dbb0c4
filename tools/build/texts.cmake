add_executable(ks-texts ${CMAKE_CURRENT_LIST_DIR}/texts.cpp)
target_include_directories(ks-texts PRIVATE ${CMAKE_CURRENT_LIST_DIR}/../common)
target_link_libraries(ks-texts PRIVATE PkgConfig::KS_TOOLS_BROTLI)
