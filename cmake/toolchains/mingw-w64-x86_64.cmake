# cmake/toolchains/mingw-w64-x86_64.cmake — cross-builds for 64-bit Windows
# with Debian's MinGW-w64 (the posix thread model, for std::thread and
# std::mutex), and runs what it builds under Wine.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(ZO_MINGW_TRIPLET x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${ZO_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${ZO_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${ZO_MINGW_TRIPLET}-windres)

# Libraries and headers come from the MinGW tree only; programs (pkg-config
# is not used) from the build machine.
set(CMAKE_FIND_ROOT_PATH /usr/${ZO_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Tests, and GoogleTest's discovery of them, run under Wine.
find_program(ZO_WINE NAMES wine64 wine PATHS /usr/lib/wine NO_CMAKE_FIND_ROOT_PATH)
if(ZO_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${ZO_WINE})
endif()
