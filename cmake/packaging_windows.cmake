# The Windows package: one ZIP with both programs, the README, the licence,
# an example parameter file and both manual pages rendered to text, since
# Windows has no man.
#
#   cmake --workflow --preset windows
#   cd build/windows && cpack -G ZIP      # gives orvan-<version>-win64.zip
install(TARGETS orvan-en orvan-de RUNTIME DESTINATION .)
install(FILES README.md DESTINATION .)
if(EXISTS ${PROJECT_SOURCE_DIR}/LICENSE)
    install(FILES LICENSE DESTINATION . RENAME LICENSE.txt)
endif()
install(FILES examples/encrypt.par DESTINATION examples)

# Each page as plain UTF-8 text (no overstriking for bold or underline), its
# lines ending with CR LF as Windows editors expect.
find_program(ORVAN_GROFF groff REQUIRED)
set(orvan_rendered_pages)
foreach(edition en de)
    set(page ${PROJECT_SOURCE_DIR}/man/orvan-${edition}.1)
    set(rendered ${CMAKE_CURRENT_BINARY_DIR}/manual/orvan-${edition}.txt)
    add_custom_command(OUTPUT ${rendered}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/manual
        COMMAND sh -c "\"$1\" -man -Tutf8 -P-cbou \"$2\" | sed 's/$/\\r/' > \"$3\"" sh
                ${ORVAN_GROFF} ${page} ${rendered}
        DEPENDS ${page}
        COMMENT "Rendering the manual page orvan-${edition}.1 as text"
        VERBATIM)
    list(APPEND orvan_rendered_pages ${rendered})
endforeach()
add_custom_target(orvan_rendered_pages ALL DEPENDS ${orvan_rendered_pages})
install(FILES ${orvan_rendered_pages} DESTINATION .)

if(ORVAN_BUILD_TESTS)
    # Makes the ZIP and checks what it holds.
    add_test(NAME windows_zip
        COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/tests/windows_zip_test.py
                ${CMAKE_CPACK_COMMAND} ${CMAKE_OBJDUMP} ${CMAKE_BINARY_DIR} orvan-${PROJECT_VERSION}-win64.zip)
endif()

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME orvan)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_FILE_NAME orvan-${PROJECT_VERSION}-win64)
set(CPACK_STRIP_FILES ON)
include(CPack)
