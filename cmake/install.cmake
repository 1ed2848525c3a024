# Installing the desktop program: the binary, a desktop entry that menus list
# under games, and the icon, each where desktops look for it.
if(TARGET seesaw-troupe)
  include(GNUInstallDirs)
  install(TARGETS seesaw-troupe RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(FILES ${CMAKE_CURRENT_LIST_DIR}/seesaw-troupe.desktop
          DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  install(FILES ${PROJECT_SOURCE_DIR}/assets/icon.xpm
          DESTINATION ${CMAKE_INSTALL_DATADIR}/pixmaps
          RENAME seesaw-troupe.xpm)
endif()
