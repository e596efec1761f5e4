# Recordings: the headless recorder and replayer, its unit tests, and a CTest
# case per recording of the catalogue that replays it and checks its figures.
set(REC_DIR ${CMAKE_CURRENT_LIST_DIR})
add_executable(journal_tool ${REC_DIR}/journal_tool.cpp ${REC_DIR}/journal_run.cpp)
target_link_libraries(journal_tool PRIVATE ${ZT_GAME_LIBS} console_scripted)
zt_target(journal_tool)

add_executable(recordings_tests ${REC_DIR}/journal_test.cpp ${REC_DIR}/journal_run.cpp)
target_link_libraries(recordings_tests PRIVATE ${ZT_GAME_LIBS} console_scripted GTest::gtest_main)
target_compile_definitions(recordings_tests PRIVATE RECORDINGS_DIR="${REC_DIR}")
zt_target(recordings_tests)
gtest_discover_tests(recordings_tests DISCOVERY_TIMEOUT 60 NO_PRETTY_VALUES)

file(GLOB RECORDINGS CONFIGURE_DEPENDS ${REC_DIR}/*.zrec)
foreach(recording ${RECORDINGS})
  get_filename_component(name ${recording} NAME_WE)
  string(REGEX REPLACE "\\.zrec$" ".expected" expected ${recording})
  add_test(NAME recording.${name} COMMAND journal_tool check ${recording} ${expected})
  set_tests_properties(recording.${name} PROPERTIES COST 2)  # a deep search takes seconds
endforeach()

# Recording in one tmux pane and replaying in another: the real solo.
if(TARGET tmux_driver)
  add_executable(e2e_replay_tests ${REC_DIR}/replay_e2e_test.cpp)
  target_link_libraries(e2e_replay_tests PRIVATE tmux_driver GTest::gtest_main)
  target_compile_definitions(e2e_replay_tests PRIVATE SOLO_PROGRAM="$<TARGET_FILE:solo>"
                             DUEL_PROGRAM="$<TARGET_FILE:duel>" RECORDINGS_DIR="${REC_DIR}")
  zt_target(e2e_replay_tests)
  add_dependencies(e2e_replay_tests solo duel)
  set_target_properties(e2e_replay_tests PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/e2e)
  gtest_discover_tests(e2e_replay_tests TEST_PREFIX e2e. DISCOVERY_TIMEOUT 60 NO_PRETTY_VALUES PROPERTIES TIMEOUT 90 COST 2)
endif()
