# How tests run the built programs, natively or under Wine.
#
# orvan_program_tests(<test>...) gives tests that run orvan-en, orvan-de and
# orvan from a Python script the programs' paths (ORVAN_EN, ORVAN_DE,
# ORVAN_PROGRAM, and ORVAN_GIVEN_OFFSETS_EN, ORVAN_GIVEN_OFFSETS_DE for the
# editions' test builds, whose encryption takes its offsets from
# ORVAN_GIVEN_OFFSETS), the system
# they were built for (ORVAN_TARGET_SYSTEM) and, in a Windows build, the
# command that runs a Windows program (ORVAN_RUNNER): the host's Python runs
# the test and starts each program under Wine, so a failed test fails the run
# as it does natively. orvan_emulated_tests(<test>...) makes tests wait for
# the one Wine server of the test run (started and stopped by the two tests
# tests/CMakeLists.txt registers for it). Only a Windows build runs under Wine;
# the browser build's emulator is node, which needs no server.

set(ORVAN_UNDER_WINE OFF)
if(WIN32 AND CMAKE_CROSSCOMPILING_EMULATOR)
    set(ORVAN_UNDER_WINE ON)
endif()

if(ORVAN_UNDER_WINE)
    list(JOIN CMAKE_CROSSCOMPILING_EMULATOR "' '" ORVAN_RUNNER_COMMAND)
    set(ORVAN_RUNNER ${CMAKE_BINARY_DIR}/run-windows-program)
    file(WRITE ${ORVAN_RUNNER}
        "#!/bin/sh\n# Runs a Windows program of this build under Wine.\nexec '${ORVAN_RUNNER_COMMAND}' \"$@\"\n")
    file(CHMOD ${ORVAN_RUNNER} PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ
        GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
endif()

function(orvan_emulated_tests)
    if(ORVAN_UNDER_WINE)
        set_tests_properties(${ARGN} PROPERTIES FIXTURES_REQUIRED wine_server)
    endif()
endfunction()

function(orvan_program_tests)
    set(environment
        "ORVAN_EN=$<TARGET_FILE:orvan-en>"
        "ORVAN_DE=$<TARGET_FILE:orvan-de>"
        "ORVAN_PROGRAM=$<TARGET_FILE:orvan>"
        "ORVAN_GIVEN_OFFSETS_EN=$<TARGET_FILE:orvan-en-given-offsets>"
        "ORVAN_GIVEN_OFFSETS_DE=$<TARGET_FILE:orvan-de-given-offsets>"
        "ORVAN_TARGET_SYSTEM=${CMAKE_SYSTEM_NAME}"
        "PYTHONDONTWRITEBYTECODE=1")
    if(ORVAN_UNDER_WINE)
        list(APPEND environment "ORVAN_RUNNER=${ORVAN_RUNNER}")
    endif()
    set_tests_properties(${ARGN} PROPERTIES ENVIRONMENT "${environment}")
    orvan_emulated_tests(${ARGN})
endfunction()
