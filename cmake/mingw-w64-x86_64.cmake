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

# Every program the build runs (tests, test discovery) runs under Wine, by a
# command that begins with ORVAN_WINE_START: in a Wine prefix of this build
# folder, never the home folder's; with Wine's notices kept off standard
# error but for its errors, so that a program Wine fails to start says why;
# with the overrides that stop Wine from offering its .NET and HTML add-ons
# when it makes the prefix.
#
# Wine starts without address randomisation. Debian's Wine has no preloader,
# so nothing holds the fixed address of Windows' shared user data page
# (0x7ffe0000) while the kernel places the Wine loader's heap at random
# anywhere in the gigabyte above the loader (0x7d000000); with its 132 KiB of
# heap about one start in 8000 found the page taken, and Wine ended with
# status 1 before the program ran. Without randomisation the heap stays
# right above the loader.
find_program(ORVAN_WINE NAMES wine wine64 PATHS /usr/lib/wine)
# A container whose system-call filter refuses that personality keeps
# randomisation, and says so.
find_program(ORVAN_SETARCH setarch REQUIRED)
set(ORVAN_WINE_START
    /usr/bin/env
    WINEPREFIX=${CMAKE_BINARY_DIR}/wine-prefix
    WINEDEBUG=-all,err+all
    WINEDLLOVERRIDES=mscoree,mshtml=
    LANG=C.UTF-8)
execute_process(COMMAND ${ORVAN_SETARCH} --addr-no-randomize true
    RESULT_VARIABLE ORVAN_SETARCH_STATUS OUTPUT_QUIET ERROR_QUIET)
if(ORVAN_SETARCH_STATUS EQUAL 0)
    list(APPEND ORVAN_WINE_START ${ORVAN_SETARCH} --addr-no-randomize)
else()
    message(WARNING "Address randomisation cannot be turned off here: Wine will now and then "
        "end a program with status 1 before it runs, and the test wine_start fails.")
endif()
if(ORVAN_WINE)
    set(CMAKE_CROSSCOMPILING_EMULATOR ${ORVAN_WINE_START} ${ORVAN_WINE})
endif()
