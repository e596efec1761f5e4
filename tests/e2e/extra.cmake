# End-to-end tests of the terminal console: a demo program driven in tmux.
# tmux_driver is the tmux helper that the end-to-end tests of the programs share.
set(E2E_DIR ${CMAKE_CURRENT_LIST_DIR})
add_executable(console_demo ${E2E_DIR}/console_demo.cpp)
target_link_libraries(console_demo PRIVATE console_terminal)
zt_target(console_demo)

add_library(tmux_driver STATIC ${E2E_DIR}/tmux.cpp)
zt_target(tmux_driver)

add_executable(e2e_console_tests ${E2E_DIR}/console_e2e_test.cpp)
target_link_libraries(e2e_console_tests PRIVATE tmux_driver GTest::gtest_main)
target_compile_definitions(e2e_console_tests PRIVATE CONSOLE_DEMO="$<TARGET_FILE:console_demo>")
zt_target(e2e_console_tests)
add_dependencies(e2e_console_tests console_demo)
set_target_properties(console_demo e2e_console_tests PROPERTIES
  RUNTIME_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/e2e)
gtest_discover_tests(e2e_console_tests TEST_PREFIX e2e. DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 60)

# solo and duel end to end: the real program in a pane, each test in a folder of its own.
foreach(program solo duel)
  string(TOUPPER ${program} name)
  add_executable(e2e_${program}_tests ${E2E_DIR}/${program}_e2e_test.cpp)
  target_link_libraries(e2e_${program}_tests PRIVATE tmux_driver GTest::gtest_main)
  target_compile_definitions(e2e_${program}_tests PRIVATE ${name}_PROGRAM="$<TARGET_FILE:${program}>")
  zt_target(e2e_${program}_tests)
  add_dependencies(e2e_${program}_tests ${program})
  set_target_properties(e2e_${program}_tests PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/e2e)
  gtest_discover_tests(e2e_${program}_tests TEST_PREFIX e2e. DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 90)
endforeach()

# solo against a rough world: no terminal, lost terminal, stops, signals, stray bytes.
add_executable(e2e_robust_tests ${E2E_DIR}/robust_e2e_test.cpp)
target_link_libraries(e2e_robust_tests PRIVATE tmux_driver GTest::gtest_main)
target_compile_definitions(e2e_robust_tests PRIVATE SOLO_PROGRAM="$<TARGET_FILE:solo>")
zt_target(e2e_robust_tests)
add_dependencies(e2e_robust_tests solo)
set_target_properties(e2e_robust_tests PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/e2e)
gtest_discover_tests(e2e_robust_tests TEST_PREFIX e2e. DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 120)
