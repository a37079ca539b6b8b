# What goes with the programs once installed: the manual pages, bash
# completion, the desktop entry, its AppStream description and the icons,
# the change log and copyright notice; and the Debian package that carries
# them all.
include(GNUInstallDirs)

# Manual pages and the change log are installed compressed, as Debian keeps
# them; -n leaves the name and time out, so that the same text gives the same
# bytes.
find_program(PELLUCID_GZIP gzip REQUIRED)
set(PELLUCID_GZIPPED)
function(pellucid_gzip source target)
  set(output ${CMAKE_BINARY_DIR}/share/gz/${target}.gz)
  add_custom_command(OUTPUT ${output}
    COMMAND ${PELLUCID_GZIP} -9nc ${source} > ${output}
    DEPENDS ${source} VERBATIM)
  set(PELLUCID_GZIPPED ${PELLUCID_GZIPPED} ${output} PARENT_SCOPE)
endfunction()
file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/share/gz)

set(PELLUCID_MAN_PAGES pellucid-cli.1)
if(PELLUCID_BUILD_GUI)
  list(APPEND PELLUCID_MAN_PAGES pellucid.1)
endif()
foreach(page ${PELLUCID_MAN_PAGES})
  pellucid_gzip(${PROJECT_SOURCE_DIR}/share/man/${page} ${page})
  install(FILES ${CMAKE_BINARY_DIR}/share/gz/${page}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endforeach()
pellucid_gzip(${PROJECT_SOURCE_DIR}/share/doc/changelog changelog)
add_custom_target(pellucid_gzipped ALL DEPENDS ${PELLUCID_GZIPPED})
install(FILES ${CMAKE_BINARY_DIR}/share/gz/changelog.gz ${PROJECT_SOURCE_DIR}/share/doc/copyright
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/pellucid)

# What lintian reports of the package on purpose, with the reasons.
install(FILES ${PROJECT_SOURCE_DIR}/share/lintian/overrides/pellucid
        DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides)
install(FILES ${PROJECT_SOURCE_DIR}/share/bash-completion/pellucid-cli
        DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions)
install(FILES ${PROJECT_SOURCE_DIR}/share/applications/pellucid.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${PROJECT_SOURCE_DIR}/share/metainfo/org.example.pellucid.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
# The icon as drawn, and rendered from it at the sizes menus and panels ask
# for, so that no theme has to scale it down itself.
install(FILES ${PROJECT_SOURCE_DIR}/share/icons/hicolor/scalable/apps/pellucid.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
foreach(size 16 22 24 32 48 64 128 256)
  install(FILES ${PROJECT_SOURCE_DIR}/share/icons/hicolor/${size}x${size}/apps/pellucid.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME pellucid)
set(CPACK_PACKAGE_VENDOR "Pellucid")
set(CPACK_PACKAGE_CONTACT "The Pellucid developers <support@pellucid.example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "clean up and compact HTML documents")
# The extended description: the package's control file indents its lines
# and marks the empty line between the paragraphs.
set(CPACK_PACKAGE_DESCRIPTION "Pellucid removes from HTML documents what a browser does not need:
optional end tags, listed tags, empty elements, comments, needless white
space and quotation marks. It works pass after pass until the document
stops shrinking; the text a browser shows stays the same.

The package holds the desktop program pellucid, with batch projects,
progress, a conversion log, per-document statistics, a source editor and a
built-in browser, and the command-line program pellucid-cli for scripts,
servers and pipelines.")
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://pellucid.example.org/")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION web)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Libraries come from the programs' links; the window system's plug-ins
# (X11 and more) are loaded by Qt at run time, which no link shows.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins")
# The desktop program opens help pages and addresses with the desktop.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xdg-utils")
set(CPACK_STRIP_FILES ON)
# Folders the package shares with the system belong to root and are not
# listed as its own.
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
