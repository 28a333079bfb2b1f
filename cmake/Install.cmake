# The installed layout is the build tree's: <prefix>/bin/kestrow with its resources
# (the stand-in kit, the posture agent) in <prefix>/libexec/kestrow, found from the
# executable's own path; the desktop entries, their icons and the manual pages
# where desktops and man look for them. Each folder installs its own executables;
# this file adds the desktop integration, the documents and the Debian package.
include(GNUInstallDirs)
install(TARGETS kestrow RUNTIME DESTINATION bin)
# The browser gateway the hub starts, beside it.
install(TARGETS kestrow-web RUNTIME DESTINATION bin)
install(FILES data/kestrow.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
set(kestrow_icons data/icons/kestrow.svg)
if(TARGET kestrow-viewer)
  list(APPEND kestrow_icons data/icons/kestrow-viewer.svg)
endif()
install(FILES ${kestrow_icons} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)

# The package's version: the project's, and the Debian revision of the first
# entry of data/package/changelog, which must name that version.
set(KESTROW_PACKAGE_REVISION 1)
set(kestrow_package_version ${PROJECT_VERSION}-${KESTROW_PACKAGE_REVISION})
set(KESTROW_PACKAGE_MAINTAINER "Kestrow Developers <kestrow@example.org>" CACHE STRING
    "The Debian package's maintainer, as \"Name <address>\"")

# The manual pages and the changelog, compressed as Debian wants them: the
# highest compression, no name or time in the header, so a build is repeatable.
set(kestrow_documents)
function(kestrow_gzip source output)
  add_custom_command(OUTPUT ${output}
    COMMAND gzip -n -9 -c ${source} > ${output}
    DEPENDS ${source}
    COMMENT "Compressing ${source}")
  set(kestrow_documents ${kestrow_documents} ${output} PARENT_SCOPE)
endfunction()
set(kestrow_package_dir ${CMAKE_BINARY_DIR}/package)
file(MAKE_DIRECTORY ${kestrow_package_dir})
set(kestrow_manuals kestrow kestrow-headset)
if(TARGET kestrow-viewer)
  list(APPEND kestrow_manuals kestrow-viewer)
endif()
foreach(page IN LISTS kestrow_manuals)
  kestrow_gzip(${PROJECT_SOURCE_DIR}/docs/man/${page}.1 ${kestrow_package_dir}/${page}.1.gz)
  install(FILES ${kestrow_package_dir}/${page}.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endforeach()
kestrow_gzip(${PROJECT_SOURCE_DIR}/data/package/changelog ${kestrow_package_dir}/changelog.Debian.gz)
add_custom_target(documents ALL DEPENDS ${kestrow_documents})
set(kestrow_doc_dir ${CMAKE_INSTALL_DATADIR}/doc/kestrow)
install(FILES ${kestrow_package_dir}/changelog.Debian.gz data/package/copyright
        DESTINATION ${kestrow_doc_dir})
install(FILES data/package/kestrow.lintian-overrides
        DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME kestrow)

# cpack -G DEB: the package's dependencies come from the libraries its programs link
# (dpkg-shlibdeps); the Qt plugins loaded at run time and the URL opener are named.
# A package is made from a build (scripts/build release): cpack takes what it made
# rather than building everything first, so that the package's test, which runs
# after the build, does not build again.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY TRUE)
set(CPACK_PACKAGE_NAME kestrow)
set(CPACK_PACKAGE_VENDOR "Kestrow")
set(CPACK_PACKAGE_CONTACT "${KESTROW_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${KESTROW_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "stream device simulators to headsets on the local network")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Kestrow streams the screens of simulated phones, tablets and watches to a
headset on the local network and lets the wearer use them as real devices:
touches, buttons, the crown, rotation, typing and the clipboard travel back.
.
The package holds the hub (kestrow), which pairs headsets by an eight-character
code, lists, boots and shuts down the simulators and streams each opened one
as H.264 over TLS; it shows an icon in the system tray, or runs in a terminal.
It comes with a stand-in simulator kit, kestrow-headset, a headset for the
terminal, and kestrow-viewer, which shows the simulators in desktop windows.")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_DEBIAN_PACKAGE_RELEASE ${KESTROW_PACKAGE_REVISION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION devel)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, libqt6svg6, xdg-utils")
# Stripped programs; their debug information is left out of the package.
set(CPACK_STRIP_FILES ON)
include(CPack)
