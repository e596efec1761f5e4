# The install rules, tried on this build: installed into a prefix of the build
# tree, the installed programs are run end to end from there. And a build of the
# programs alone, on a machine without the test and benchmark libraries.
set(INSTALL_TESTS ${CMAKE_CURRENT_LIST_DIR})
set(ZT_TEST_PREFIX ${CMAKE_CURRENT_BINARY_DIR}/install/prefix)

add_test(NAME install.into_prefix
  COMMAND ${CMAKE_COMMAND} -DBUILD=${CMAKE_BINARY_DIR} -DPREFIX=${ZT_TEST_PREFIX}
          -P ${INSTALL_TESTS}/install_prefix.cmake)
set_tests_properties(install.into_prefix PROPERTIES FIXTURES_SETUP zt_installed TIMEOUT 60)

add_executable(install_e2e_tests ${INSTALL_TESTS}/install_e2e_test.cpp)
target_link_libraries(install_e2e_tests PRIVATE tmux_driver GTest::gtest_main)
target_compile_definitions(install_e2e_tests PRIVATE INSTALL_PREFIX="${ZT_TEST_PREFIX}"
  DATA_DIR="${PROJECT_SOURCE_DIR}/data")
zt_target(install_e2e_tests)
add_dependencies(install_e2e_tests solo duel settings_files)
set_target_properties(install_e2e_tests PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/install)
gtest_discover_tests(install_e2e_tests TEST_PREFIX install. DISCOVERY_TIMEOUT 60
  PROPERTIES FIXTURES_REQUIRED zt_installed TIMEOUT 90)

# Once is enough: the checked build would only repeat it under another compiler.
if(NOT ZT_SANITIZE)
  add_test(NAME install.programs_without_test_libraries
    COMMAND ${CMAKE_COMMAND} -DSOURCE=${PROJECT_SOURCE_DIR}
            -DWORK=${CMAKE_CURRENT_BINARY_DIR}/install/programs-only
            -DGENERATOR=${CMAKE_GENERATOR} -DCOMPILER=${CMAKE_CXX_COMPILER}
            -P ${INSTALL_TESTS}/programs_only.cmake)
  set_tests_properties(install.programs_without_test_libraries PROPERTIES TIMEOUT 300)
endif()

add_test(NAME install.manual_pages
  COMMAND ${CMAKE_COMMAND} -DPAGES=${PROJECT_SOURCE_DIR}/man -P ${INSTALL_TESTS}/manual_pages.cmake)
set_tests_properties(install.manual_pages PROPERTIES SKIP_REGULAR_EXPRESSION "groff is not installed")
