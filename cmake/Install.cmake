# What goes with the programs once installed, whether or not the desktop
# program is built: the manual page, bash completion, the desktop entry and
# the icons; and the Debian package that carries them all.
include(GNUInstallDirs)

install(FILES ${PROJECT_SOURCE_DIR}/share/man/pellucid-cli.1
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${PROJECT_SOURCE_DIR}/share/bash-completion/pellucid-cli
        DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions)
install(FILES ${PROJECT_SOURCE_DIR}/share/applications/pellucid.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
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
set(CPACK_PACKAGE_CONTACT "Pellucid developers <pellucid@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Cleans up and compacts HTML documents")
set(CPACK_PACKAGE_DESCRIPTION
    "Pellucid removes what HTML does not need (optional end tags, comments, white space and quotation marks) from documents, one by one, in folders or in saved batch projects; a command line for scripts and a desktop program.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION web)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The desktop program opens help pages and addresses with the desktop.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xdg-utils")
set(CPACK_STRIP_FILES ON)
include(CPack)
