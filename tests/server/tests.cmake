# The leaderboard server's pieces, with a stand-in verifier of the tests' own; the store cases
# run on PostgreSQL too when KD_TEST_POSTGRES names a database (.ci/server_check.sh does).
if(KD_SERVER)
  kd_add_test(test_server server/server_units_test.cpp server/server_store_test.cpp server/server_service_test.cpp
              server/server_http_test.cpp LIBS kd_server_http)
endif()
if(TARGET kd_replay)
  # Runs for .ci/server_check.sh to post, and makes the steered game the sound is measured on.
  add_executable(kd_make_replays server/make_replays.cpp)
  target_link_libraries(kd_make_replays PRIVATE kd_replay)
endif()
