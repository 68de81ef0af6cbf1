# Installation and the Debian package.
#
#   cmake --install build/release --prefix /opt/orvan
#   cd build/release && cpack -G DEB
#
# Three install components: "orvan" (the programs, manual pages, shell
# completions, README and example) goes everywhere; "licence" (LICENSE) only into a plain install, as
# the package holds the licence in its copyright file; "debian" (copyright,
# changelog, lintian overrides) only into the package.
include(GNUInstallDirs)
set(CMAKE_INSTALL_DEFAULT_COMPONENT_NAME orvan)

install(TARGETS orvan-en orvan-de orvan RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# A stripped install (cmake --install --strip, and cpack) also drops the
# .comment section, which only names the compiler, as Debian's own packages do.
if(CMAKE_STRIP)
    foreach(program orvan-en orvan-de orvan)
        install(CODE "
            if(CMAKE_INSTALL_DO_STRIP)
                execute_process(COMMAND \"${CMAKE_STRIP}\" --remove-section=.comment
                    \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/$<TARGET_FILE_NAME:${program}>\"
                    COMMAND_ERROR_IS_FATAL ANY)
            endif()")
    endforeach()
endif()

# Manual pages and the changelog are installed gzipped, as Debian and most
# distributions keep them; -n leaves the file name and time out, so the result
# is the same for the same text.
find_program(ORVAN_GZIP gzip)
# Sets <result> to the file to install for <source>: <source> gzipped into
# <folder> of the build, or <source> itself when there is no gzip.
function(orvan_gzipped source folder result)
    get_filename_component(name ${source} NAME)
    if(ORVAN_GZIP)
        set(installed ${CMAKE_CURRENT_BINARY_DIR}/${folder}/${name}.gz)
        add_custom_command(OUTPUT ${installed}
            COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/${folder}
            COMMAND ${ORVAN_GZIP} -9 -n -c ${source} > ${installed}
            DEPENDS ${source}
            COMMENT "Compressing ${name}"
            VERBATIM)
    else()
        set(installed ${source})
    endif()
    set(${result} ${installed} PARENT_SCOPE)
endfunction()

set(orvan_man_sources ${CMAKE_CURRENT_SOURCE_DIR}/man/orvan-en.1 ${CMAKE_CURRENT_SOURCE_DIR}/man/orvan-de.1
    ${CMAKE_CURRENT_SOURCE_DIR}/man/orvan.1 ${CMAKE_CURRENT_SOURCE_DIR}/man/de/orvan.1)
orvan_gzipped(${CMAKE_CURRENT_SOURCE_DIR}/man/orvan-en.1 man orvan_man_en)
orvan_gzipped(${CMAKE_CURRENT_SOURCE_DIR}/man/orvan-de.1 man orvan_man_de)
orvan_gzipped(${CMAKE_CURRENT_SOURCE_DIR}/man/orvan.1 man orvan_man_program)
orvan_gzipped(${CMAKE_CURRENT_SOURCE_DIR}/man/de/orvan.1 man-de orvan_man_program_de)
orvan_gzipped(${CMAKE_CURRENT_SOURCE_DIR}/packaging/debian/changelog debian orvan_changelog)
add_custom_target(orvan_gzipped_docs ALL DEPENDS ${orvan_man_en} ${orvan_man_de} ${orvan_man_program}
    ${orvan_man_program_de} ${orvan_changelog})
install(FILES ${orvan_man_en} ${orvan_man_de} ${orvan_man_program} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${orvan_man_de} ${orvan_man_program_de} DESTINATION ${CMAKE_INSTALL_MANDIR}/de/man1)

# The orvan program's shell completions, where bash-completion looks for
# them and where Debian's zsh does (add that folder to fpath for another
# prefix).
install(FILES packaging/completion/orvan.bash RENAME orvan
    DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions)
install(FILES packaging/completion/_orvan DESTINATION ${CMAKE_INSTALL_DATADIR}/zsh/vendor-completions)

install(FILES README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES examples/encrypt.par DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)
install(FILES LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT licence)

# The package's changelog has an entry for the version being built.
file(STRINGS packaging/debian/changelog orvan_changelog_top LIMIT_COUNT 1)
if(NOT orvan_changelog_top MATCHES "^orvan \\(${PROJECT_VERSION}\\) ")
    message(FATAL_ERROR "packaging/debian/changelog begins with '${orvan_changelog_top}', "
        "not with an entry for version ${PROJECT_VERSION}")
endif()
# The package's copyright file carries the terms of LICENSE, in the
# machine-readable copyright format (its paragraphs indented, a lone "." for
# each empty line).
file(READ LICENSE orvan_licence)
if(NOT orvan_licence MATCHES "Copyright \\(c\\) ([^\n]+)\n+(Permission is hereby granted.*)$")
    message(FATAL_ERROR "LICENSE holds no copyright line followed by the licence terms")
endif()
set(ORVAN_COPYRIGHT ${CMAKE_MATCH_1})
string(STRIP "${CMAKE_MATCH_2}" orvan_terms)
string(REPLACE "\n\n" "\n.\n" orvan_terms "${orvan_terms}")
string(REPLACE "\n" "\n " ORVAN_LICENCE_TERMS " ${orvan_terms}")
set(ORVAN_PACKAGE_MAINTAINER "orvan developers <orvan@example.org>"
    CACHE STRING "Maintainer field of the Debian package")
configure_file(packaging/debian/copyright.in debian/copyright @ONLY)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/debian/copyright ${orvan_changelog}
    DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT debian EXCLUDE_FROM_ALL)
install(FILES packaging/debian/lintian-overrides RENAME orvan
    DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides COMPONENT debian EXCLUDE_FROM_ALL)

# One Debian package with both editions.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME orvan)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "file encryption with key files, for scripts and in two editions")
set(CPACK_PACKAGE_DESCRIPTION [=[
orvan encrypts and decrypts files with a stream cipher of its own, and makes
the key files that cipher draws its key material from. It reads and writes
crypted files and key files of its format bit for bit, so files made by
earlier versions stay readable.

Each run does one of three things: encrypt a plain file into a crypted file
(-e), decrypt it again and check it against its stored CRC-32 (-d), or make
a key file of a chosen length from an authentication text (-m). Parameters
come from the command line and from a parameter file.

The program orvan does this with commands, many files at once on every
processor, messages in English or German after the locale, exit statuses
that tell success from failure and JSON output for scripts. The compatible
programs orvan-en (English) and orvan-de (German) keep the parameter files
and the statuses of earlier versions and differ only in the language of
their messages.

The cipher is a compatibility format, not a vetted modern cipher; see the
SECURITY section of the manual pages.]=])
set(CPACK_PACKAGE_CONTACT ${ORVAN_PACKAGE_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${ORVAN_PACKAGE_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_STRIP_FILES ON)
# One package of the components it is meant to hold.
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
set(CPACK_COMPONENTS_ALL orvan debian)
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
