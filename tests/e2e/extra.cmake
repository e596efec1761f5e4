# End-to-end tests in tmux: the terminal console through a demo program, and the
# real programs, each test in a folder of its own. tmux_driver is the tmux helper
# they share.
set(E2E_DIR ${CMAKE_CURRENT_LIST_DIR})
add_executable(console_demo ${E2E_DIR}/console_demo.cpp)
target_link_libraries(console_demo PRIVATE console_terminal)
zt_target(console_demo)
set_target_properties(console_demo PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/e2e)

add_library(tmux_driver STATIC ${E2E_DIR}/tmux.cpp)
zt_target(tmux_driver)
# A process killed with a session running, for the driver's own test.
add_executable(tmux_orphan ${E2E_DIR}/tmux_orphan.cpp)
target_link_libraries(tmux_orphan PRIVATE tmux_driver)
zt_target(tmux_orphan)
set_target_properties(tmux_orphan PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/e2e)

# One end-to-end test program: NAME_e2e_test.cpp, told where each of PROGRAMS is
# as PROGRAM_PROGRAM (upper case), with the tests' time limit. They take seconds
# each, the unit tests milliseconds: they are started first.
function(zt_e2e_test name timeout)
  set(target e2e_${name}_tests)
  add_executable(${target} ${E2E_DIR}/${name}_e2e_test.cpp)
  target_link_libraries(${target} PRIVATE tmux_driver GTest::gtest_main)
  target_compile_definitions(${target} PRIVATE ZT_DATA_DIR="${PROJECT_SOURCE_DIR}/data")
  foreach(program ${ARGN})
    string(TOUPPER ${program} upper)
    target_compile_definitions(${target} PRIVATE ${upper}_PROGRAM="$<TARGET_FILE:${program}>")
    add_dependencies(${target} ${program})
  endforeach()
  zt_target(${target})
  set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/e2e)
  gtest_discover_tests(${target} TEST_PREFIX e2e. DISCOVERY_TIMEOUT 60 NO_PRETTY_VALUES PROPERTIES TIMEOUT ${timeout} COST 2)
endfunction()

zt_e2e_test(tmux 60 tmux_orphan)
zt_e2e_test(console 60 console_demo)
zt_e2e_test(solo 90 solo)
zt_e2e_test(duel 90 duel)
# The settings file: the command line, where it is looked for, how reading and writing fail.
zt_e2e_test(settings 90 solo duel)
# solo against a rough world: no terminal, lost terminal, stops, signals, stray bytes.
zt_e2e_test(robust 120 solo)
# The compact view, the size notice's way out and the window title, both programs.
zt_e2e_test(compact 120 solo duel)
target_compile_definitions(e2e_compact_tests PRIVATE RECORDINGS_DIR="${PROJECT_SOURCE_DIR}/tests/recordings")
# solo against the strong computer: its pace, and a recorded match replayed.
zt_e2e_test(strong 120 solo)
# What a new player meets: How to play, the first start's hint, game over's
# words, the usual keys, the notices' keys, a centred match, slow keys.
zt_e2e_test(newcomer 150 solo duel)
# A match to its time limit lasts a minute: those start before anything else,
# and the rest of the suite runs beside them.
set(ZT_LONG_TESTS ${CMAKE_CURRENT_BINARY_DIR}/e2e_long_tests.cmake)
file(WRITE ${ZT_LONG_TESTS} "")
foreach(game solo duel)
  file(APPEND ${ZT_LONG_TESTS} "set_tests_properties(\"e2e.SoloAndDuel/GameOver.SaysWhoWonInTheTitleAndBelowTheMatch/${game}TimeLimit\" PROPERTIES COST 1000)\n")
endforeach()
set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${ZT_LONG_TESTS})
