# The libFuzzer target of the settings parser (clang only), linked with just what
# the parser needs, and a CTest run of it bounded in time.
if(ZT_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "ZT_FUZZ needs clang++ (libFuzzer)")
  endif()
  add_executable(settings_fuzz ${CMAKE_CURRENT_LIST_DIR}/settings_fuzz.cpp
    ${CMAKE_SOURCE_DIR}/frontend/settings.cpp ${CMAKE_SOURCE_DIR}/frontend/settings_file.cpp ${CMAKE_SOURCE_DIR}/engine/state.cpp)
  target_compile_options(settings_fuzz PRIVATE -fsanitize=fuzzer)
  target_link_options(settings_fuzz PRIVATE -fsanitize=fuzzer)
  target_link_libraries(settings_fuzz PRIVATE field console_scripted)
  zt_target(settings_fuzz)
  set(ZT_FUZZ_SECONDS 20 CACHE STRING "How long each fuzz test runs")
  add_test(NAME settings_fuzz
    COMMAND ${CMAKE_COMMAND} -DFUZZER=$<TARGET_FILE:settings_fuzz>
      -DCORPUS=${CMAKE_CURRENT_LIST_DIR}/corpus/settings
      -DWORK=${CMAKE_CURRENT_BINARY_DIR}/fuzz/settings
      -DSECONDS=${ZT_FUZZ_SECONDS}
      -P ${CMAKE_CURRENT_LIST_DIR}/run_fuzz.cmake)
  set_tests_properties(settings_fuzz PROPERTIES TIMEOUT 300)
endif()

# The recording reader under whole replays of solo and duel.
if(ZT_FUZZ)
  add_executable(recording_fuzz ${CMAKE_CURRENT_LIST_DIR}/recording_fuzz.cpp
    ${CMAKE_SOURCE_DIR}/tests/recordings/journal_run.cpp)
  target_compile_options(recording_fuzz PRIVATE -fsanitize=fuzzer)
  target_link_options(recording_fuzz PRIVATE -fsanitize=fuzzer)
  target_link_libraries(recording_fuzz PRIVATE ${ZT_GAME_LIBS} console_scripted)
  zt_target(recording_fuzz)
  add_test(NAME recording_fuzz
    COMMAND ${CMAKE_COMMAND} -DFUZZER=$<TARGET_FILE:recording_fuzz>
      -DCORPUS=${CMAKE_CURRENT_LIST_DIR}/corpus/recording
      -DWORK=${CMAKE_CURRENT_BINARY_DIR}/fuzz/recording
      -DSECONDS=${ZT_FUZZ_SECONDS}
      -P ${CMAKE_CURRENT_LIST_DIR}/run_fuzz.cmake)
  set_tests_properties(recording_fuzz PROPERTIES TIMEOUT 300)
endif()
