# What `cmake --install` puts where, and the Windows zip. Included from the top CMakeLists.txt.
# One application id names the desktop entry, the metainfo and the icons.
set(KD_APP_ID io.github.kippeldash.KippelDash)

# The page for browsers is served, not installed.
if(EMSCRIPTEN)
  return()
endif()

if(WIN32)
  # kippeldash-1.1.0-windows.zip: the game, a read-me and the licence, in one folder.
  set(zip_name kippeldash-${PROJECT_VERSION}-windows)
  set(stage ${CMAKE_BINARY_DIR}/${zip_name})
  configure_file(${CMAKE_SOURCE_DIR}/packaging/windows-readme.txt.in ${stage}/README.txt
                 @ONLY NEWLINE_STYLE CRLF)
  configure_file(${CMAKE_SOURCE_DIR}/LICENSE ${stage}/LICENSE.txt COPYONLY)
  add_custom_command(
    OUTPUT ${CMAKE_BINARY_DIR}/${zip_name}.zip
    COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:kippeldash> ${stage}/kippeldash.exe
    COMMAND ${CMAKE_COMMAND} -DZIP=${CMAKE_BINARY_DIR}/${zip_name}.zip -DBASE=${CMAKE_BINARY_DIR}
            "-DFILES=${zip_name}/kippeldash.exe|${zip_name}/README.txt|${zip_name}/LICENSE.txt"
            -DPYTHON=${KD_PYTHON} -P ${CMAKE_SOURCE_DIR}/cmake/pack_zip.cmake
    WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
    DEPENDS kippeldash ${stage}/README.txt ${stage}/LICENSE.txt ${CMAKE_SOURCE_DIR}/cmake/pack_zip.cmake
            ${CMAKE_SOURCE_DIR}/cmake/pack_zip.py
    COMMENT "Packing ${zip_name}.zip"
    VERBATIM)
  add_custom_target(windows_zip DEPENDS ${CMAKE_BINARY_DIR}/${zip_name}.zip)
  # kippeldash-1.1.0-windows-setup.exe: the same three files, installed (NSIS, when found).
  find_program(KD_MAKENSIS makensis)
  if(KD_MAKENSIS)
    set(KD_STAGE ${stage})
    set(KD_ICON ${CMAKE_SOURCE_DIR}/res/kippeldash.ico)
    set(KD_INSTALLER ${CMAKE_BINARY_DIR}/kippeldash-${PROJECT_VERSION}-windows-setup.exe)
    configure_file(${CMAKE_SOURCE_DIR}/packaging/windows-installer.nsi.in ${CMAKE_BINARY_DIR}/installer.nsi @ONLY)
    add_custom_command(
      OUTPUT ${KD_INSTALLER}
      COMMAND ${KD_MAKENSIS} -V2 -NOCD ${CMAKE_BINARY_DIR}/installer.nsi
      DEPENDS ${CMAKE_BINARY_DIR}/${zip_name}.zip ${CMAKE_BINARY_DIR}/installer.nsi
      COMMENT "Making kippeldash-${PROJECT_VERSION}-windows-setup.exe"
      VERBATIM)
    add_custom_target(windows_installer DEPENDS ${KD_INSTALLER})
  else()
    message(STATUS "Windows installer: off, makensis was not found (Debian: nsis)")
  endif()
  install(TARGETS kippeldash RUNTIME DESTINATION .)
  return()
endif()

include(GNUInstallDirs)

# The desktop finds the game on PATH in bin/; anywhere else (Debian's games/) by its full path.
if(CMAKE_INSTALL_BINDIR STREQUAL "bin")
  set(KD_EXEC kippeldash)
else()
  set(KD_EXEC ${CMAKE_INSTALL_FULL_BINDIR}/kippeldash)
endif()
configure_file(${CMAKE_SOURCE_DIR}/packaging/kippeldash.desktop.in
               ${CMAKE_BINARY_DIR}/packaging/${KD_APP_ID}.desktop @ONLY)
configure_file(${CMAKE_SOURCE_DIR}/packaging/kippeldash.metainfo.xml.in
               ${CMAKE_BINARY_DIR}/packaging/${KD_APP_ID}.metainfo.xml @ONLY)
configure_file(${CMAKE_SOURCE_DIR}/packaging/kippeldash.6.in
               ${CMAKE_BINARY_DIR}/packaging/kippeldash.6 @ONLY)

install(TARGETS kippeldash RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${CMAKE_BINARY_DIR}/packaging/${KD_APP_ID}.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_BINARY_DIR}/packaging/${KD_APP_ID}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${CMAKE_BINARY_DIR}/packaging/kippeldash.6 DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
# Replays by their first four bytes (KDRP) or their name: the desktop opens them with the game.
install(FILES ${CMAKE_SOURCE_DIR}/packaging/kippeldash-mime.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages
        RENAME ${KD_APP_ID}.xml)
foreach(size 16 22 24 32 48 64 128 256)
  install(FILES ${CMAKE_SOURCE_DIR}/res/icons/kippeldash-${size}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
          RENAME ${KD_APP_ID}.png)
endforeach()

# The leaderboard server, for whoever runs one: neither in the game's install nor in its
# package, only with `cmake --install build --component server` (with --prefix /usr, the
# paths its systemd unit names), which is what the kippeldash-server package holds.
if(TARGET kippeldash-server)
  configure_file(${CMAKE_SOURCE_DIR}/packaging/kippeldash-server.8.in
                 ${CMAKE_BINARY_DIR}/packaging/kippeldash-server.8 @ONLY)
  install(TARGETS kippeldash-server RUNTIME DESTINATION bin COMPONENT server EXCLUDE_FROM_ALL)
  install(FILES ${CMAKE_SOURCE_DIR}/packaging/kippeldash-server.service
          DESTINATION lib/systemd/system COMPONENT server EXCLUDE_FROM_ALL)
  install(FILES ${CMAKE_SOURCE_DIR}/packaging/deploy/kippeldash-server@.service
          DESTINATION lib/systemd/system COMPONENT server EXCLUDE_FROM_ALL)
  install(FILES ${CMAKE_SOURCE_DIR}/packaging/deploy/kippeldash-board.nginx.conf
          DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/kippeldash-server/examples COMPONENT server EXCLUDE_FROM_ALL)
  install(FILES ${CMAKE_SOURCE_DIR}/packaging/kippeldash-server.sysusers
          DESTINATION lib/sysusers.d RENAME kippeldash-server.conf COMPONENT server EXCLUDE_FROM_ALL)
  install(FILES ${CMAKE_BINARY_DIR}/packaging/kippeldash-server.8
          DESTINATION ${CMAKE_INSTALL_MANDIR}/man8 COMPONENT server EXCLUDE_FROM_ALL)
  install(FILES ${CMAKE_SOURCE_DIR}/docs/leaderboard.md
          DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/kippeldash-server COMPONENT server EXCLUDE_FROM_ALL)
endif()
