# Cross-build for 64-bit Windows with Debian's mingw-w64 (package g++-mingw-w64-x86-64):
#   cmake -S . -B build-mingw -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake
# The posix thread model is the one whose libstdc++ has std::thread and std::mutex.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(ORDERDESK_MINGW_PREFIX x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${ORDERDESK_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${ORDERDESK_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${ORDERDESK_MINGW_PREFIX}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${ORDERDESK_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The runtime (libstdc++, libgcc, winpthread) goes into each program, so an .exe runs on a
# machine (or a wine prefix) that has none of mingw's DLLs.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

# Tests run under wine when it is there.
find_program(ORDERDESK_WINE NAMES wine wine64)
if(ORDERDESK_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${ORDERDESK_WINE})
endif()
