# The Debian packages, made by CPack's DEB generator from the install rules:
# pfand (the game) and, once the server is built, pfand-services.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME pfand)
set(CPACK_PACKAGE_VENDOR "The pfand developers")
set(CPACK_PACKAGE_CONTACT "The pfand developers <developers@pfand.example>")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL game)
if(TARGET pfand-services)
  list(APPEND CPACK_COMPONENTS_ALL services)
endif()
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${PFAND_HOMEPAGE}")

set(CPACK_DEBIAN_GAME_PACKAGE_NAME pfand)
set(CPACK_DEBIAN_GAME_PACKAGE_SECTION games)
# The fonts are opened by path, so the library scan cannot see them.
set(CPACK_DEBIAN_GAME_PACKAGE_DEPENDS "fonts-dejavu-core")
# CPack indents every line after the first itself and writes an empty line as " .".
set(CPACK_COMPONENT_GAME_DESCRIPTION "idle survival game: collect bottles, stay alive, build a tower
You wake up on the street with one euro. Jobs earn cash and experience but
cost hunger and energy; food, medicine and a place to sleep keep you alive.
A bank pays interest, vehicles open the map, a tower pays an income, two
hidden heads and redeem codes give rewards, and the game saves itself every
minute into encrypted files.

It plays in a portrait window with the mouse or by touch, or in the terminal,
and comes with a save tool for looking inside the save files.")

set(CPACK_DEBIAN_SERVICES_PACKAGE_NAME pfand-services)
set(CPACK_DEBIAN_SERVICES_PACKAGE_SECTION net)
set(CPACK_DEBIAN_SERVICES_PACKAGE_CONTROL_EXTRA "${CMAKE_BINARY_DIR}/packaging/services-control/conffiles")
set(CPACK_DEBIAN_SERVICES_PACKAGE_CONTROL_STRICT_PERMISSION TRUE)
set(CPACK_DEBIAN_SERVICES_PACKAGE_SUGGESTS "redis-server, redis-sentinel")
set(CPACK_COMPONENT_SERVICES_DESCRIPTION "game services of pfand: leaderboards, achievements and cloud saves
pfand-services is the online game-services server of the idle survival game
pfand. Players need no account: each installation signs in with a key pair of
its own, and link and recovery codes bring a player to a second device or back
after a reinstall. It keeps all-time, weekly and daily leaderboards with a
plausibility bound derived from the game's rules, achievements, and the last
ten cloud saves of each player, over HTTP and JSON with TLS.

Its store is an SQLite file on one machine, or Redis (with Sentinel) shared by
several servers behind a load balancer. A systemd unit runs it as a dynamic
user with strict sandboxing.")

include(CPack)
