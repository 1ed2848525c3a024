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

  # The icon is pixel art of 32 x 32, drawn at the sizes of the hicolor
  # theme: each size sampled from it (no smoothing), so that its pixels stay
  # squares, whole blocks at 64 and up; and as SVG, one square a pixel.
  find_program(IMAGEMAGICK_CONVERT convert REQUIRED)
  set(icon_source ${PROJECT_SOURCE_DIR}/assets/icon.xpm)
  set(icons)
  foreach(size 16 22 24 32 48 64 128 256)
    set(icon ${made}/icons/${size}/seesaw-troupe.png)
    add_custom_command(
      OUTPUT ${icon}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${made}/icons/${size}
      COMMAND ${IMAGEMAGICK_CONVERT} ${icon_source} -sample ${size}x${size} -strip ${icon}
      DEPENDS ${icon_source})
    list(APPEND icons ${icon})
    install(FILES ${icon} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
  endforeach()
  set(svg ${made}/icons/scalable/seesaw-troupe.svg)
  add_custom_command(
    OUTPUT ${svg}
    COMMAND ${CMAKE_COMMAND} -DINPUT=${icon_source} -DOUTPUT=${svg} -P ${CMAKE_CURRENT_LIST_DIR}/xpm-to-svg.cmake
    DEPENDS ${icon_source} ${CMAKE_CURRENT_LIST_DIR}/xpm-to-svg.cmake)
  list(APPEND icons ${svg})
  install(FILES ${svg} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)

  configure_file(${CMAKE_CURRENT_LIST_DIR}/seesaw-troupe.metainfo.xml.in
                 ${made}/${SEESAW_APP_ID}.metainfo.xml @ONLY)
  install(FILES ${made}/${SEESAW_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
  # The menu entry starts the program by its full path, whatever PATH the
  # session has (/usr/games is not on every one).
  configure_file(${CMAKE_CURRENT_LIST_DIR}/seesaw-troupe.desktop.in ${made}/seesaw-troupe.desktop @ONLY)
  install(FILES ${made}/seesaw-troupe.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)

  add_custom_target(install_files ALL DEPENDS ${made}/seesaw-troupe.6.gz ${icons})
  include(${CMAKE_CURRENT_LIST_DIR}/package.cmake)
endif()
