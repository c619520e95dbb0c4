# Cross-compiles for 64-bit Windows with Debian's MinGW-w64 (POSIX thread model,
# so std::thread and std::mutex work) and runs the results under Wine.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(KS_MINGW x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${KS_MINGW}-gcc-posix)
set(CMAKE_CXX_COMPILER ${KS_MINGW}-g++-posix)
set(CMAKE_RC_COMPILER ${KS_MINGW}-windres)
set(CMAKE_FIND_ROOT_PATH /usr/${KS_MINGW})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(CMAKE_ASM_COMPILER ${KS_MINGW}-gcc-posix)
