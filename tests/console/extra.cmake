# The terminal backend's own rules that need no terminal (the clock's), tested
# against console_terminal itself rather than the scripted console.
add_executable(terminal_tests ${CMAKE_CURRENT_LIST_DIR}/terminal/clock_test.cpp)
target_link_libraries(terminal_tests PRIVATE console_terminal GTest::gtest_main)
zt_target(terminal_tests)
gtest_discover_tests(terminal_tests DISCOVERY_TIMEOUT 60)
