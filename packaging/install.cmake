# Install rules and the two Debian packages (cpack -G DEB in the build folder): carcity, the
# game, and carcity-server, the room server. An installed carcity finds PREFIX/share/carcity
# and PREFIX/lib/carcity from its own location (app/runtime/install_layout.h).

# The game.
install(TARGETS carcity RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}" COMPONENT game)
install(TARGETS carcity_window_module LIBRARY DESTINATION "${CMAKE_INSTALL_LIBDIR_CARCITY}" COMPONENT game)
install(DIRECTORY "${CMAKE_SOURCE_DIR}/assets/" DESTINATION "${CMAKE_INSTALL_DATADIR}/carcity/assets" COMPONENT game)
install(FILES "${CMAKE_SOURCE_DIR}/examples/garage_road.txt" DESTINATION "${CMAKE_INSTALL_DATADIR}/carcity/examples" COMPONENT game)
install(FILES "${CMAKE_SOURCE_DIR}/packaging/carcity.desktop" DESTINATION "${CMAKE_INSTALL_DATADIR}/applications" COMPONENT game)
configure_file("${CMAKE_SOURCE_DIR}/packaging/carcity.metainfo.xml" "${CMAKE_BINARY_DIR}/packaging/carcity.metainfo.xml" @ONLY)
install(FILES "${CMAKE_BINARY_DIR}/packaging/carcity.metainfo.xml" DESTINATION "${CMAKE_INSTALL_DATADIR}/metainfo" COMPONENT game)
install(FILES "${CMAKE_SOURCE_DIR}/README.md" "${CMAKE_SOURCE_DIR}/LICENSE" DESTINATION "${CMAKE_INSTALL_DOCDIR}" COMPONENT game)
install(FILES "${CMAKE_SOURCE_DIR}/packaging/debian/carcity.copyright" DESTINATION "${CMAKE_INSTALL_DOCDIR}" RENAME copyright COMPONENT game)

# The room server and its service.
install(TARGETS carcity-server RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}" COMPONENT server)
install(FILES "${CMAKE_SOURCE_DIR}/packaging/server/carcity-server.service" DESTINATION "lib/systemd/system" COMPONENT server)
# PREFIX/etc for a plain install; the Debian package moves it to /etc (packaging/debian_layout.cmake).
install(FILES "${CMAKE_SOURCE_DIR}/packaging/server/carcity-server.env" DESTINATION "${CMAKE_INSTALL_SYSCONFDIR}/carcity-server"
        PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ COMPONENT server)
set(server_doc "${CMAKE_INSTALL_DATADIR}/doc/carcity-server")
install(FILES "${CMAKE_SOURCE_DIR}/docs/ops/OPERATIONS.md" "${CMAKE_SOURCE_DIR}/LICENSE" DESTINATION "${server_doc}" COMPONENT server)
install(FILES "${CMAKE_SOURCE_DIR}/docs/ops/prometheus.yml" "${CMAKE_SOURCE_DIR}/docs/ops/alerts.yml"
        DESTINATION "${server_doc}/examples" COMPONENT server)
install(FILES "${CMAKE_SOURCE_DIR}/packaging/debian/carcity-server.copyright" DESTINATION "${server_doc}" RENAME copyright COMPONENT server)

# Manual pages and the Debian changelog, compressed as Debian keeps them.
set(man_out "${CMAKE_BINARY_DIR}/packaging/man")
set(compressed)
foreach(entry IN ITEMS "carcity.6:man6:game" "carcity-server.8:man8:server")
  string(REPLACE ":" ";" entry "${entry}")
  list(GET entry 0 page)
  list(GET entry 1 section)
  list(GET entry 2 component)
  configure_file("${CMAKE_SOURCE_DIR}/packaging/man/${page}" "${man_out}/${page}" @ONLY)
  add_custom_command(OUTPUT "${man_out}/${page}.gz" COMMAND gzip -9nkf "${man_out}/${page}" DEPENDS "${man_out}/${page}" VERBATIM)
  list(APPEND compressed "${man_out}/${page}.gz")
  install(FILES "${man_out}/${page}.gz" DESTINATION "${CMAKE_INSTALL_MANDIR}/${section}" COMPONENT ${component})
endforeach()
configure_file("${CMAKE_SOURCE_DIR}/packaging/debian/changelog" "${CMAKE_BINARY_DIR}/packaging/changelog" @ONLY)
add_custom_command(OUTPUT "${CMAKE_BINARY_DIR}/packaging/changelog.Debian.gz"
                   COMMAND gzip -9nc "${CMAKE_BINARY_DIR}/packaging/changelog" > "${CMAKE_BINARY_DIR}/packaging/changelog.Debian.gz"
                   DEPENDS "${CMAKE_BINARY_DIR}/packaging/changelog")
list(APPEND compressed "${CMAKE_BINARY_DIR}/packaging/changelog.Debian.gz")
add_custom_target(carcity_packaging_files ALL DEPENDS ${compressed})
install(FILES "${CMAKE_BINARY_DIR}/packaging/changelog.Debian.gz" DESTINATION "${CMAKE_INSTALL_DOCDIR}" COMPONENT game)
install(FILES "${CMAKE_BINARY_DIR}/packaging/changelog.Debian.gz" DESTINATION "${server_doc}" COMPONENT server)

# The packages.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME carcity)
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_VENDOR "The carcity authors")
set(CPACK_PACKAGE_CONTACT "The carcity authors <authors@carcity.invalid>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_COMPONENTS_ALL game server)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The window module takes the game's code from the executable that loads it.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS "${CMAKE_BINARY_DIR}")
set(CPACK_DEBIAN_GAME_PACKAGE_NAME carcity)
set(CPACK_DEBIAN_GAME_PACKAGE_SECTION games)
set(CPACK_DEBIAN_GAME_PACKAGE_RECOMMENDS "libgl1-mesa-dri")
set(CPACK_DEBIAN_GAME_PACKAGE_SUGGESTS "carcity-server")
set(CPACK_COMPONENT_GAME_DESCRIPTION "car game: a garage, open cities and online rooms
carcity is a car game. In the garage the player buys cars with money or gold and
customises them (body texture, glass, rims, calipers, neon, tyre smoke, suspension).
Three open cities pay for drifting, missions, pickups, speed checks and money zones;
online rooms of up to six players see each other's cars, sirens, rockets and chat.
.
It runs in a window (SDL2 and OpenGL 3.3), or headless under its automation driver.")
set(CPACK_DEBIAN_SERVER_PACKAGE_NAME carcity-server)
set(CPACK_DEBIAN_SERVER_PACKAGE_SECTION net)
set(CPACK_DEBIAN_SERVER_PACKAGE_SUGGESTS "redis-server")
set(CPACK_COMPONENT_SERVER_DESCRIPTION "room server of the carcity car game
carcity-server holds the lobbies and rooms of carcity's online mode: rooms of up to six
players, their cars, remote calls and state streams over sealed UDP (ENet, libsodium).
Several servers on one Redis form a cluster; figures are served for Prometheus.
.
The package runs it as a systemd service with its own dynamic user.")
set(server_control "${CMAKE_BINARY_DIR}/packaging/server-control")
foreach(script IN ITEMS postinst prerm postrm conffiles)
  configure_file("${CMAKE_SOURCE_DIR}/packaging/debian/server-${script}" "${server_control}/${script}" COPYONLY)
endforeach()
set(CPACK_DEBIAN_SERVER_PACKAGE_CONTROL_EXTRA
    "${server_control}/postinst;${server_control}/prerm;${server_control}/postrm;${server_control}/conffiles")
set(CPACK_DEBIAN_SERVER_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_PRE_BUILD_SCRIPTS "${CMAKE_SOURCE_DIR}/packaging/debian_layout.cmake")
include(CPack)
