# What every build of the fuzz targets shares: their names and the support
# code of their checks (with both catalogues, which orvan_core leaves out, and
# the plain reference cipher of the unit tests).
set(ORVAN_FUZZ_TARGETS read_number driver decrypt keystream)

if(NOT TARGET orvan_fuzz_support)
    add_library(orvan_fuzz_support STATIC
        ${PROJECT_SOURCE_DIR}/fuzz/fuzz_check.cpp
        ${PROJECT_SOURCE_DIR}/fuzz/message_lines.cpp
        ${PROJECT_SOURCE_DIR}/src/testing/reference_cipher_test_support.cpp)
    target_include_directories(orvan_fuzz_support PUBLIC ${PROJECT_SOURCE_DIR}/fuzz)
    target_link_libraries(orvan_fuzz_support PUBLIC orvan_core orvan_catalogue_en orvan_catalogue_de orvan_cli)
endif()
