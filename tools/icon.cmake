add_executable(ks-icon icon.cpp)
