# Installation and the Debian package.
#
#   cmake --install <build> --prefix /usr      installs the program
#   cpack -G DEB   (in the build folder)       makes quernmill_<version>_<arch>.deb
#
# The package holds every install() rule of the project: the program, the
# desktop entry, its icon and AppStream metadata, the documentation, and
# whatever other folders add (the man page and bash completion). Its
# Depends line is computed by dpkg-shlibdeps (dpkg-dev) from the shared
# libraries the installed program links.
include(GNUInstallDirs)

install(TARGETS quernmill RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${PROJECT_SOURCE_DIR}/packaging/linux/quernmill.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/linux/quernmill.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/linux/io.github.brelvane.quernmill.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/quernmill)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/docs/ DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/quernmill
        FILES_MATCHING PATTERN "*.md")

set(CPACK_PACKAGE_NAME quernmill)
set(CPACK_PACKAGE_VENDOR Brelvane)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "copy data from SQLite database files into Oracle")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
       "Quernmill maps source columns to target columns and types, creates missing\n"
       "target tables with their keys and indexes, recognises dates and numbers held\n"
       "as text and loads rows by append, replace, update or upsert. Saved sessions\n"
       "run from the command line, batch files and scheduled runs.")
set(CPACK_PACKAGE_CONTACT "Brelvane <quernmill@brelvane.invalid>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_GENERATOR DEB)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION database)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# crontab for scheduled runs; the Oracle client is loaded at run time only
# when a logon asks for it.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "cron")
if(CMAKE_BUILD_TYPE MATCHES "^(Release|MinSizeRel|RelWithDebInfo)$")
  set(CPACK_STRIP_FILES ON)
endif()
include(CPack)
