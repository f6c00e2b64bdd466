# The leaderboard server's pieces, with a stand-in verifier of the tests' own; the store cases
# run on PostgreSQL too when KD_TEST_POSTGRES names a database (.ci/server_check.sh does).
# The HTTP cases talk to the server with cpp-httplib's client, the game's own.
if(KD_SERVER)
  find_package(PkgConfig REQUIRED)
  find_package(Boost 1.74 REQUIRED)
  pkg_check_modules(KD_TEST_HTTP_CLIENT REQUIRED IMPORTED_TARGET cpp-httplib)
  kd_add_test(test_server server/server_units_test.cpp server/board_store_test.cpp server/server_service_test.cpp
              server/server_http_test.cpp ${CMAKE_SOURCE_DIR}/server/replay_check.cpp
              LIBS kd_server_http PkgConfig::KD_TEST_HTTP_CLIENT Boost::headers)
endif()
if(TARGET kd_replay)
  # Runs for .ci/server_check.sh to post, and makes the steered game the sound is measured on.
  add_executable(kd_make_replays server/make_replays.cpp)
  target_link_libraries(kd_make_replays PRIVATE kd_replay)
endif()
