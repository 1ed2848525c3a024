# The Debian package (make deb): cpack builds seesaw-troupe_<version>_<arch>.deb
# from the install rules. Its libraries' packages are worked out from the
# binary by dpkg-shlibdeps; what it loads at run time, which nothing links,
# is named: Qt's Wayland platform (qt6-wayland), which it plays through on
# a Wayland session, the X cursor library that Qt's X11 platform loads for
# the cursor theme, and the fonts that stand in for the game's, each with
# the other fonts of its kind that Debian has.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME seesaw-troupe)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "stack a troupe of performers with a seesaw on your desktop")
set(CPACK_PACKAGE_CONTACT "Seesaw Troupe developers <developers@seesawtroupe.org>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-wayland, libxcursor1, fonts-ipafont-gothic | fonts-japanese-gothic, \
fonts-ipafont-mincho | fonts-japanese-mincho, fonts-liberation2 | fonts-liberation")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# The long description; cpack indents it under the summary.
set(CPACK_PACKAGE_DESCRIPTION "A desktop toy that plays on the desktop itself, over the other windows: a
seesaw stands on the task bar, a little performer on its low end and a
weight beside it. Drag the weight and let it fall on the seesaw's raised
end to catapult the performer into the air; land performers on each
other's heads to build a swaying stack of up to 100.

It runs on X11 desktops; on Wayland sessions whose compositor offers the
layer shell (sway, KDE and others) on Wayland itself, elsewhere (GNOME)
through XWayland. Its menu and dialog are in English, or in Japanese where
that is the user's language.")

# What Debian asks of every package: its copyright and licence, and its
# changelog, both under /usr/share/doc/seesaw-troupe.
set(doc ${PROJECT_BINARY_DIR}/install/doc)
# The copyright file is machine-readable (Debian's copyright format 1.0):
# the licence's text from "Permission" on, each line indented by one space,
# an empty line as " .".
file(READ ${PROJECT_SOURCE_DIR}/LICENSE licence)
string(FIND "${licence}" "Permission" start)
string(SUBSTRING "${licence}" ${start} -1 licence)
string(STRIP "${licence}" licence)
string(REPLACE "\n\n" "\n.\n" licence "${licence}")
string(REPLACE "\n" "\n " SEESAW_LICENSE_BODY " ${licence}")
configure_file(${CMAKE_CURRENT_LIST_DIR}/debian/copyright.in ${doc}/copyright @ONLY)
configure_file(${CMAKE_CURRENT_LIST_DIR}/debian/changelog.in ${doc}/changelog @ONLY)
add_custom_command(
  OUTPUT ${doc}/changelog.gz
  COMMAND gzip -9nf ${doc}/changelog -c > ${doc}/changelog.gz
  DEPENDS ${doc}/changelog)
add_custom_target(package_doc ALL DEPENDS ${doc}/changelog.gz)
install(FILES ${doc}/copyright ${doc}/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${CPACK_PACKAGE_NAME})

include(CPack)
