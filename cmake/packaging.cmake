# Installation and the Debian package.
#
#   cmake --install build/release --prefix /opt/orvan
include(GNUInstallDirs)

install(TARGETS orvan-en orvan-de RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# The manual pages are installed gzipped, as Debian and most distributions
# keep them; -n leaves the file name and time out, so the result is the same
# for the same page.
find_program(ORVAN_GZIP gzip)
set(orvan_man_sources ${CMAKE_CURRENT_SOURCE_DIR}/man/orvan-en.1 ${CMAKE_CURRENT_SOURCE_DIR}/man/orvan-de.1)
set(orvan_man_pages)
foreach(page IN LISTS orvan_man_sources)
    get_filename_component(name ${page} NAME)
    if(ORVAN_GZIP)
        set(installed ${CMAKE_CURRENT_BINARY_DIR}/man/${name}.gz)
        add_custom_command(OUTPUT ${installed}
            COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/man
            COMMAND ${ORVAN_GZIP} -9 -n -c ${page} > ${installed}
            DEPENDS ${page}
            COMMENT "Compressing the manual page ${name}"
            VERBATIM)
    else()
        set(installed ${page})
    endif()
    list(APPEND orvan_man_pages ${installed})
endforeach()
add_custom_target(orvan_man_pages ALL DEPENDS ${orvan_man_pages})
list(GET orvan_man_pages 0 orvan_man_en)
list(GET orvan_man_pages 1 orvan_man_de)
install(FILES ${orvan_man_en} ${orvan_man_de} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${orvan_man_de} DESTINATION ${CMAKE_INSTALL_MANDIR}/de/man1)

install(FILES README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES examples/encrypt.par DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)

if(ORVAN_BUILD_TESTS)
    # Renders both pages on every output device man uses and fails on any
    # warning of the formatter.
    add_test(NAME man_pages
        COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/tests/man_pages_test.sh ${orvan_man_sources})
    # Installs the build into a scratch prefix and checks what lands where.
    add_test(NAME install_layout
        COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/tests/install_layout_test.sh
                ${CMAKE_COMMAND} ${CMAKE_BINARY_DIR} ${CMAKE_CURRENT_BINARY_DIR}/install_layout_test)
endif()
