# Installing the desktop program where desktops look for each part: the
# binary, its manual page, the desktop entry that menus list under games,
# the icon in the hicolor theme and the AppStream description that software
# centres show. A package built from these rules (make deb, see
# package.cmake) puts the binary in /usr/games, as Debian does with games.
if(TARGET seesaw-troupe AND NOT WIN32)
  include(GNUInstallDirs)
  set(SEESAW_APP_ID org.seesawtroupe.SeesawTroupe)
  set(SEESAW_LICENSE MIT)
  set(made ${PROJECT_BINARY_DIR}/install)

  install(TARGETS seesaw-troupe RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

  # Manual pages are kept compressed, without a time stamp in the gzip
  # header, so that the same source makes the same file.
  configure_file(${PROJECT_SOURCE_DIR}/doc/seesaw-troupe.6.in ${made}/seesaw-troupe.6 @ONLY)
  add_custom_command(
    OUTPUT ${made}/seesaw-troupe.6.gz
    COMMAND gzip -9nf ${made}/seesaw-troupe.6 -c > ${made}/seesaw-troupe.6.gz
    DEPENDS ${made}/seesaw-troupe.6)
  install(FILES ${made}/seesaw-troupe.6.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)

  # The icon is pixel art of 32 x 32: it is scaled only by whole factors,
  # each pixel a square block, never smoothed. The theme scales the nearest
  # of these to the other sizes.
  find_program(IMAGEMAGICK_CONVERT convert REQUIRED)
  set(icons)
  foreach(factor 1 2 4 8)
    math(EXPR size "32 * ${factor}")
    set(icon ${made}/icons/${size}/seesaw-troupe.png)
    add_custom_command(
      OUTPUT ${icon}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${made}/icons/${size}
      COMMAND ${IMAGEMAGICK_CONVERT} ${PROJECT_SOURCE_DIR}/assets/icon.xpm -filter point
              -resize ${size}x${size} -strip ${icon}
      DEPENDS ${PROJECT_SOURCE_DIR}/assets/icon.xpm)
    list(APPEND icons ${icon})
    install(FILES ${icon} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
  endforeach()

  configure_file(${CMAKE_CURRENT_LIST_DIR}/seesaw-troupe.metainfo.xml.in
                 ${made}/${SEESAW_APP_ID}.metainfo.xml @ONLY)
  install(FILES ${made}/${SEESAW_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
  install(FILES ${CMAKE_CURRENT_LIST_DIR}/seesaw-troupe.desktop
          DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)

  add_custom_target(install_files ALL DEPENDS ${made}/seesaw-troupe.6.gz ${icons})
  include(${CMAKE_CURRENT_LIST_DIR}/package.cmake)
endif()
