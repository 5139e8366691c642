# The Debian package, built by `cpack -G DEB` from a build configured with
# -DCMAKE_INSTALL_PREFIX=/usr: the tool and the viewer, their manual pages, the example files,
# and the licence and changelog in Debian's own formats. Included by the root CMakeLists.txt after the install rules.

set(DIZ10OVA_MAINTAINER "diz10ova maintainers <maintainer@diz10ova.invalid>"
  CACHE STRING "Maintainer named in the Debian package and its changelog")

# /usr/share/doc/diz10ova/copyright in Debian's machine-readable format: the MIT licence of
# LICENSE, which Debian calls Expat, with its paragraphs as continuation lines.
file(READ ${PROJECT_SOURCE_DIR}/LICENSE DIZ10OVA_LICENSE)
string(FIND "${DIZ10OVA_LICENSE}" "Permission is hereby granted" DIZ10OVA_TERMS_AT)
string(SUBSTRING "${DIZ10OVA_LICENSE}" ${DIZ10OVA_TERMS_AT} -1 DIZ10OVA_TERMS)
string(STRIP "${DIZ10OVA_TERMS}" DIZ10OVA_TERMS)
string(REPLACE "\n\n" "\n.\n" DIZ10OVA_TERMS "${DIZ10OVA_TERMS}")
string(REPLACE "\n" "\n " DIZ10OVA_TERMS " ${DIZ10OVA_TERMS}")
string(REGEX MATCH "Copyright \\(c\\) ([^\n]*)" DIZ10OVA_HOLDER "${DIZ10OVA_LICENSE}")
set(DIZ10OVA_HOLDER "${CMAKE_MATCH_1}")
file(WRITE ${PROJECT_BINARY_DIR}/debian/copyright
"Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: diz10ova

Files: *
Copyright: ${DIZ10OVA_HOLDER}
License: Expat
${DIZ10OVA_TERMS}
")

# changelog.gz, compressed like the manual page; -n keeps the time stamp out.
configure_file(${CMAKE_CURRENT_LIST_DIR}/debian/changelog.in ${PROJECT_BINARY_DIR}/debian/changelog
  @ONLY)
if(DIZ10OVA_GZIP)
  add_custom_command(OUTPUT ${PROJECT_BINARY_DIR}/debian/changelog.gz
    COMMAND ${DIZ10OVA_GZIP} -9 -n -c ${PROJECT_BINARY_DIR}/debian/changelog
      > ${PROJECT_BINARY_DIR}/debian/changelog.gz
    DEPENDS ${PROJECT_BINARY_DIR}/debian/changelog
    VERBATIM)
  add_custom_target(diz10ova_changelog ALL DEPENDS ${PROJECT_BINARY_DIR}/debian/changelog.gz)
  add_dependencies(diz10ova diz10ova_changelog)
  install(FILES ${PROJECT_BINARY_DIR}/debian/copyright ${PROJECT_BINARY_DIR}/debian/changelog.gz
    DESTINATION ${CMAKE_INSTALL_DOCDIR})
else()
  install(FILES ${PROJECT_BINARY_DIR}/debian/copyright ${PROJECT_BINARY_DIR}/debian/changelog
    DESTINATION ${CMAKE_INSTALL_DOCDIR})
endif()

# lintian takes a program linked static and position-independent for a shared library that
# names none of its dependencies. Its override is for the package alone: `cmake --install`
# leaves out this component, and cpack installs it beside everything else.
if(DIZ10OVA_STATIC_PIE)
  install(FILES ${PROJECT_SOURCE_DIR}/cmake/debian/lintian-overrides
    DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME diz10ova
    COMPONENT debian EXCLUDE_FROM_ALL)
endif()
set(CPACK_INSTALL_CMAKE_PROJECTS
  ${PROJECT_BINARY_DIR} diz10ova ALL / ${PROJECT_BINARY_DIR} diz10ova debian /)

set(CPACK_PACKAGE_NAME diz10ova)
set(CPACK_PACKAGE_VENDOR "diz10ova developers")
set(CPACK_PACKAGE_CONTACT ${DIZ10OVA_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Top 10 Cps bulletin generator for BBS transfer logs")
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${DIZ10OVA_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# The summary above becomes the first line of the Debian description, this text the rest.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
  "diz10ova reads a BBS transfer log, one comma-separated record per file
transfer with its speed in characters per second last, keeps the ten fastest
transfers and writes a Top 10 Cps bulletin laced with the BBS's PCBoard-style
@-codes. It takes its two paths from diz10ova.CNF in the current directory
and suits a nightly cron job.
.
diz10ova-view shows any such display file as callers see it, on the terminal,
or writes it as an ANSI-BBS file, a web page or a picture.")
find_program(DIZ10OVA_SHLIBDEPS dpkg-shlibdeps)
if(DIZ10OVA_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
else()
  # The C++ runtime is linked in, so the C library is all the tool needs; the unwinder linked
  # with it calls _dl_find_object, which is new in 2.35.
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6 (>= 2.35)")
endif()
if(DIZ10OVA_VIEW_PNG)
  # The viewer loads libansilove only to draw a picture; everything else works without it.
  set(CPACK_DEBIAN_PACKAGE_RECOMMENDS ${DIZ10OVA_ANSILOVE_PACKAGE})
endif()

# The manual page names the installed paths as configured; a package for /usr must come from a
# build configured for /usr, which cpack checks before it writes the .deb.
set(CPACK_DIZ10OVA_CONFIGURED_PREFIX ${CMAKE_INSTALL_PREFIX})
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_LIST_DIR}/debian/check-prefix.cmake)
include(CPack)
