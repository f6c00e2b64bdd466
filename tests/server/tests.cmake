# The leaderboard server's pieces, with a stand-in verifier of the tests' own; the store cases
# run on PostgreSQL too when KD_TEST_POSTGRES names a database (.ci/server_check.sh does).
# The HTTP cases talk to the server with cpp-httplib's client, the game's own.
if(KD_SERVER)
  find_package(PkgConfig REQUIRED)
  find_package(Boost 1.74 REQUIRED)
  pkg_check_modules(KD_TEST_HTTP_CLIENT REQUIRED IMPORTED_TARGET cpp-httplib)
  kd_add_test(test_server server/server_units_test.cpp server/board_store_test.cpp server/server_service_test.cpp
              server/server_http_test.cpp LIBS kd_server_http PkgConfig::KD_TEST_HTTP_CLIENT Boost::headers)
endif()
if(KD_SERVER AND TARGET kd_replay)
  add_executable(kd_make_replays server/make_replays.cpp)  # runs for .ci/server_check.sh to post
  target_link_libraries(kd_make_replays PRIVATE kd_replay)
endif()
