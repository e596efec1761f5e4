# The terminal backend itself rather than the scripted console: the clock's
# rules, which need no terminal, and the keys on a pseudo-terminal of the test's.
add_executable(terminal_tests ${CMAKE_CURRENT_LIST_DIR}/terminal/clock_test.cpp
               ${CMAKE_CURRENT_LIST_DIR}/terminal/keys_test.cpp)
target_link_libraries(terminal_tests PRIVATE console_terminal GTest::gtest_main)
zt_target(terminal_tests)
gtest_discover_tests(terminal_tests DISCOVERY_TIMEOUT 60)
