# Cross compilation for 64-bit Windows with Debian's MinGW-w64 (the POSIX
# threading variant, which has std::thread). Programs run under Wine.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)
set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

find_program(DRAVIK3_WINE NAMES wine64 wine)
if(DRAVIK3_WINE)
    set(CMAKE_CROSSCOMPILING_EMULATOR "${DRAVIK3_WINE}")
endif()
# The environment of every program run under Wine: no trace output, and no
# offer to install Mono or Gecko into a fresh Wine prefix.
set(DRAVIK3_EMULATOR_ENVIRONMENT "WINEDEBUG=-all;WINEDLLOVERRIDES=mscoree,mshtml=")
