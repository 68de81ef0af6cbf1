# Cross build for 64-bit Windows with MinGW-w64 (Debian: g++-mingw-w64-x86-64),
# run under Wine (Debian: wine, wine64).
#
#   cmake --workflow --preset windows
#
# The posix thread model of the compiler gives the standard library the
# threads that GoogleTest uses. Programs are linked statically, so they need
# nothing but the DLLs every Windows system has.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(ORVAN_MINGW_TRIPLET x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${ORVAN_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${ORVAN_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${ORVAN_MINGW_TRIPLET}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${ORVAN_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

# Every program the build runs (tests, test discovery) runs under Wine, in a
# Wine prefix of this build folder, never the home folder's. WINEDEBUG=-all
# keeps Wine's own notices off standard error, where the programs write
# nothing; the overrides stop Wine from offering its .NET and HTML add-ons
# when it makes the prefix.
find_program(ORVAN_WINE NAMES wine wine64 PATHS /usr/lib/wine)
set(ORVAN_WINE_ENVIRONMENT
    /usr/bin/env
    WINEPREFIX=${CMAKE_BINARY_DIR}/wine-prefix
    WINEDEBUG=-all
    WINEDLLOVERRIDES=mscoree,mshtml=
    LANG=C.UTF-8)
if(ORVAN_WINE)
    set(CMAKE_CROSSCOMPILING_EMULATOR ${ORVAN_WINE_ENVIRONMENT} ${ORVAN_WINE})
endif()
