# The terminal backend itself rather than the scripted console: the compact
# view's and the key decoder's rules, the clock's, which need no terminal, and
# the keys on a pseudo-terminal of the test's.
file(GLOB TERMINAL_TEST_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/*_test.cpp)
add_executable(terminal_tests ${TERMINAL_TEST_SOURCES})
target_link_libraries(terminal_tests PRIVATE console_terminal GTest::gtest_main)
zt_target(terminal_tests)
gtest_discover_tests(terminal_tests DISCOVERY_TIMEOUT 60 NO_PRETTY_VALUES)
