# The installed layout is the build tree's: <prefix>/bin/kestrow with its resources
# (the stand-in kit, the posture agent) in <prefix>/libexec/kestrow, found from the
# executable's own path; the desktop entry and the icon where desktops look for them.
# Each folder installs its own executables; this file adds the desktop integration
# and the Debian package.
include(GNUInstallDirs)
install(TARGETS kestrow RUNTIME DESTINATION bin)
# The browser gateway the hub starts, beside it.
install(TARGETS kestrow-web RUNTIME DESTINATION bin)
install(FILES data/kestrow.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES data/icons/kestrow.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)

# cpack -G DEB: the package's dependencies come from the libraries its programs link
# (dpkg-shlibdeps); the Qt plugins loaded at run time and the URL opener are named.
set(CPACK_PACKAGE_NAME kestrow)
set(CPACK_PACKAGE_VENDOR "Kestrow")
set(CPACK_PACKAGE_CONTACT "Kestrow <kestrow@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Streams simulators to Vision Pro")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION devel)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, libqt6svg6, xdg-utils")
include(CPack)
