# The install rules, tried on this build: installed into a prefix of the build
# tree, the installed programs are run end to end from there. And a build of the
# programs alone, on a machine without the test and benchmark libraries.
set(INSTALL_TESTS ${CMAKE_CURRENT_LIST_DIR})
set(ZT_TEST_PREFIX ${CMAKE_CURRENT_BINARY_DIR}/install/prefix)

add_test(NAME install.into_prefix
  COMMAND ${CMAKE_COMMAND} -DBUILD=${CMAKE_BINARY_DIR} -DPREFIX=${ZT_TEST_PREFIX}
          -P ${INSTALL_TESTS}/install_prefix.cmake)
set_tests_properties(install.into_prefix PROPERTIES FIXTURES_SETUP zt_installed TIMEOUT 60)

# The installed programs end to end, in a prefix of a layout: its programs'
# folder, its data folder, the manual pages' file ending.
function(zt_installed_tests target prefix programs data pages)
  add_executable(${target} ${INSTALL_TESTS}/install_e2e_test.cpp)
  target_link_libraries(${target} PRIVATE tmux_driver GTest::gtest_main)
  target_compile_definitions(${target} PRIVATE INSTALL_PREFIX="${prefix}" PROGRAMS_FOLDER="${programs}"
    DATA_FOLDER="${data}" MANUAL_PAGE_SUFFIX="${pages}" DATA_DIR="${PROJECT_SOURCE_DIR}/data")
  zt_target(${target})
  set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/install)
endfunction()

zt_installed_tests(install_e2e_tests ${ZT_TEST_PREFIX} ${CMAKE_INSTALL_BINDIR} ${ZT_DATA_INSTALL_DIR} .6)
add_dependencies(install_e2e_tests solo duel settings_files)
gtest_discover_tests(install_e2e_tests TEST_PREFIX install. DISCOVERY_TIMEOUT 60 NO_PRETTY_VALUES
  PROPERTIES FIXTURES_REQUIRED zt_installed TIMEOUT 90)

# Once is enough: the checked build would only repeat it under another compiler.
if(NOT ZT_SANITIZE)
  add_test(NAME install.programs_without_test_libraries
    COMMAND ${CMAKE_COMMAND} -DSOURCE=${PROJECT_SOURCE_DIR}
            -DWORK=${CMAKE_CURRENT_BINARY_DIR}/install/programs-only
            -DGENERATOR=${CMAKE_GENERATOR} -DCOMPILER=${CMAKE_CXX_COMPILER}
            -P ${INSTALL_TESTS}/programs_only.cmake)
  set_tests_properties(install.programs_without_test_libraries PROPERTIES TIMEOUT 300)

  # The packages, and the .deb's build (the games layout) installed with "make
  # install" into a prefix, its programs run end to end from there, then taken
  # away with "make uninstall".
  set(ZT_PACKAGE_WORK ${CMAKE_CURRENT_BINARY_DIR}/install/package)
  set(ZT_GAMES_PREFIX ${CMAKE_CURRENT_BINARY_DIR}/install/games-prefix)
  add_test(NAME install.packages
    COMMAND ${CMAKE_COMMAND} -DSOURCE=${PROJECT_SOURCE_DIR} -DWORK=${ZT_PACKAGE_WORK}
            -DVERSION=${PROJECT_VERSION} -P ${INSTALL_TESTS}/packages.cmake)
  set_tests_properties(install.packages PROPERTIES FIXTURES_SETUP zt_packaged TIMEOUT 300
    SKIP_REGULAR_EXPRESSION "dpkg-deb is not installed")
  foreach(step install uninstall)
    add_test(NAME install.games_layout_${step}
      COMMAND ${CMAKE_COMMAND} -DSOURCE=${PROJECT_SOURCE_DIR} -DBUILD=${ZT_PACKAGE_WORK}/deb
              -DPREFIX=${ZT_GAMES_PREFIX} -DSTEP=${step} -P ${INSTALL_TESTS}/games_layout.cmake)
  endforeach()
  set_tests_properties(install.games_layout_install PROPERTIES
    FIXTURES_REQUIRED zt_packaged FIXTURES_SETUP zt_games_installed TIMEOUT 120)
  set_tests_properties(install.games_layout_uninstall PROPERTIES
    FIXTURES_REQUIRED zt_packaged FIXTURES_CLEANUP zt_games_installed TIMEOUT 120)
  zt_installed_tests(games_e2e_tests ${ZT_GAMES_PREFIX} games share/games/zoltrane .6.gz)
  gtest_discover_tests(games_e2e_tests TEST_PREFIX install.games. DISCOVERY_TIMEOUT 60 NO_PRETTY_VALUES
    PROPERTIES FIXTURES_REQUIRED zt_games_installed TIMEOUT 90)

  add_test(NAME install.lintian
    COMMAND ${CMAKE_COMMAND} -DWORK=${ZT_PACKAGE_WORK} -P ${INSTALL_TESTS}/lintian.cmake)
  set_tests_properties(install.lintian PROPERTIES FIXTURES_REQUIRED zt_packaged TIMEOUT 120
    SKIP_REGULAR_EXPRESSION "lintian is not installed")

  # "make install" and "make uninstall" themselves, one at a time on a build of
  # their own that is configured with the tests and a prefix.
  set(steps setup configured quoted leftovers cleanup)
  foreach(step ${steps})
    add_test(NAME install.make_${step}
      COMMAND ${CMAKE_COMMAND} -DSOURCE=${PROJECT_SOURCE_DIR} -DWORK=${CMAKE_CURRENT_BINARY_DIR}/install/make
              -DGENERATOR=${CMAKE_GENERATOR} -DCOMPILER=${CMAKE_CXX_COMPILER} -DSTEP=${step}
              -P ${INSTALL_TESTS}/make_install.cmake)
    set_tests_properties(install.make_${step} PROPERTIES RESOURCE_LOCK zt_make_build TIMEOUT 300)
  endforeach()
  set_tests_properties(install.make_setup PROPERTIES FIXTURES_SETUP zt_make_build)
  set_tests_properties(install.make_cleanup PROPERTIES FIXTURES_CLEANUP zt_make_build)
  set_tests_properties(install.make_configured install.make_quoted install.make_leftovers
    PROPERTIES FIXTURES_REQUIRED zt_make_build)
endif()

add_test(NAME install.manual_pages
  COMMAND ${CMAKE_COMMAND} -DPAGES=${PROJECT_SOURCE_DIR}/man -DPROGRAMS=$<TARGET_FILE_DIR:solo>
          -P ${INSTALL_TESTS}/manual_pages.cmake)
set_tests_properties(install.manual_pages PROPERTIES SKIP_REGULAR_EXPRESSION "groff is not installed")
