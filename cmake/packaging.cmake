# Installation and the Debian package.
#
#   cmake --install build/release --prefix /opt/orvan
#   cd build/release && cpack -G DEB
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

# One Debian package with both editions.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME orvan)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "file encryption with key files, English and German editions")
set(CPACK_PACKAGE_DESCRIPTION [=[
orvan encrypts and decrypts files with a stream cipher of its own, and makes
the key files that cipher draws its key material from. It reads and writes
crypted files and key files of its format bit for bit, so files made by
earlier versions stay readable.

Each run does one of three things: encrypt a plain file into a crypted file
(-e), decrypt it again and check it against its stored CRC-32 (-d), or make
a key file of a chosen length from an authentication text (-m). Parameters
come from the command line and from a parameter file.

The package holds two programs that differ only in the language of their
messages: orvan-en (English) and orvan-de (German).

The cipher is a compatibility format, not a vetted modern cipher; see the
SECURITY section of the manual pages.]=])
set(ORVAN_PACKAGE_MAINTAINER "orvan developers <orvan@example.org>"
    CACHE STRING "Maintainer field of the Debian package")
set(CPACK_PACKAGE_CONTACT ${ORVAN_PACKAGE_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${ORVAN_PACKAGE_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_STRIP_FILES ON)
# Directories in the package get 0755 whatever the umask of the build.
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
# The dependencies are those of the binaries as built, found by dpkg-shlibdeps
# (package dpkg-dev); without it the package names the libraries unversioned.
find_program(ORVAN_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(ORVAN_DPKG_SHLIBDEPS)
    set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
else()
    set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6, libstdc++6, libgcc-s1")
endif()
include(CPack)
