# The Windows package: one ZIP with the three programs, a README written for
# Windows, the licence, an example parameter file and the manual pages
# rendered to text (orvan.de.txt: orvan's in German), since Windows has no man. Every text in it has CR LF
# line ends, which every Windows editor shows as lines.
#
#   cmake --workflow --preset windows
#   cd build/windows && cpack -G ZIP      # gives orvan-<version>-win64.zip
install(TARGETS orvan-en orvan-de orvan RUNTIME DESTINATION .)

set(orvan_windows_texts ${CMAKE_CURRENT_BINARY_DIR}/windows-texts)
set(orvan_windows_text_files)
# orvan_windows_text(<source> <name in the ZIP> [<line> <its Windows line>])
function(orvan_windows_text source name)
    set(output ${orvan_windows_texts}/${name})
    set(replacement)
    if(ARGC GREATER 2)
        set(replacement "-DFROM=${ARGV2}" "-DTO=${ARGV3}")
    endif()
    add_custom_command(OUTPUT ${output}
        COMMAND ${CMAKE_COMMAND} -DINPUT=${source} -DOUTPUT=${output} ${replacement}
                -P ${PROJECT_SOURCE_DIR}/cmake/windows_text.cmake
        DEPENDS ${source} ${PROJECT_SOURCE_DIR}/cmake/windows_text.cmake
        COMMENT "Writing ${name} for Windows"
        VERBATIM)
    set(orvan_windows_text_files ${orvan_windows_text_files} ${output} PARENT_SCOPE)
endfunction()

orvan_windows_text(${PROJECT_SOURCE_DIR}/packaging/windows/README.txt README.txt)
orvan_windows_text(${PROJECT_SOURCE_DIR}/LICENSE LICENSE.txt)
orvan_windows_text(${PROJECT_SOURCE_DIR}/examples/encrypt.par encrypt.par
    "# Once the file holds the authentication, keep it private: chmod 600 encrypt.par"
    "# Once the file holds the authentication, keep it in a folder of your own.")

# Each page as plain UTF-8 text (no overstriking for bold or underline), the
# Windows variant of the page (-rwindows=1: the files beside the programs),
# without hyphenation, so that a search finds every word whole.
find_program(ORVAN_GROFF groff REQUIRED)
foreach(page_name orvan-en orvan-de orvan orvan.de)
    if(page_name STREQUAL "orvan.de")
        set(page ${PROJECT_SOURCE_DIR}/man/de/orvan.1)
    else()
        set(page ${PROJECT_SOURCE_DIR}/man/${page_name}.1)
    endif()
    set(rendered ${CMAKE_CURRENT_BINARY_DIR}/manual/${page_name}.txt)
    add_custom_command(OUTPUT ${rendered}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/manual
        COMMAND sh -c "\"$1\" -man -Tutf8 -P-cbou -rHY=0 -rwindows=1 \"$2\" > \"$3\"" sh
                ${ORVAN_GROFF} ${page} ${rendered}
        DEPENDS ${page}
        COMMENT "Rendering the manual page ${page_name} as text"
        VERBATIM)
    orvan_windows_text(${rendered} ${page_name}.txt)
endforeach()
add_custom_target(orvan_windows_texts ALL DEPENDS ${orvan_windows_text_files})
install(FILES ${orvan_windows_texts}/README.txt ${orvan_windows_texts}/LICENSE.txt
              ${orvan_windows_texts}/orvan-en.txt ${orvan_windows_texts}/orvan-de.txt
              ${orvan_windows_texts}/orvan.txt ${orvan_windows_texts}/orvan.de.txt
        DESTINATION .)
install(FILES ${orvan_windows_texts}/encrypt.par DESTINATION examples)

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME orvan)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_FILE_NAME orvan-${PROJECT_VERSION}-win64)
set(CPACK_STRIP_FILES ON)
include(CPack)
