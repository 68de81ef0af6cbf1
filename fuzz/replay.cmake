# Included by tests/CMakeLists.txt.
#
# Each fuzz target also builds as an ordinary program, <name>_replay, that
# runs it once on every file of its corpus (fuzz/corpus/<name>: the seeds and
# every input that once broke it), so the normal suite keeps them passing.
include(${PROJECT_SOURCE_DIR}/fuzz/targets.cmake)

foreach(target IN LISTS ORVAN_FUZZ_TARGETS)
    add_executable(${target}_replay
        ${PROJECT_SOURCE_DIR}/fuzz/${target}_fuzzer.cpp
        ${PROJECT_SOURCE_DIR}/fuzz/replay_main.cpp)
    target_link_libraries(${target}_replay PRIVATE orvan_fuzz_support)
    add_test(NAME fuzz_replay_${target}
             COMMAND ${target}_replay ${PROJECT_SOURCE_DIR}/fuzz/corpus/${target})
    orvan_emulated_tests(fuzz_replay_${target})
endforeach()

# The fault tests of the built programs (tests/fault_*.py): failing writes,
# killed runs, malformed inputs, and one long round trip past 4 GiB.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
set(ORVAN_FAULT_TESTS fault_write_failures fault_kill fault_inputs fault_large_file)
foreach(test IN LISTS ORVAN_FAULT_TESTS)
    add_test(NAME ${test} COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/tests/${test}.py -v)
endforeach()
orvan_program_tests(${ORVAN_FAULT_TESTS})
set_tests_properties(fault_large_file PROPERTIES LABELS long TIMEOUT 7200)
# Under Wine, a program killed at the moment another one starts in the same
# Wine server can make the starting one fail with status 1 before it prints
# anything; the tests that kill programs therefore run alone there.
if(CMAKE_CROSSCOMPILING_EMULATOR)
    set_tests_properties(fault_kill make_key_file_cli PROPERTIES RUN_SERIAL TRUE)
endif()
