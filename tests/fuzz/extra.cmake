# libFuzzer targets (clang only), each with a CTest run bounded in time over its
# seed corpus in corpus/NAME.
if(NOT ZT_FUZZ)
  return()
endif()
if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  message(FATAL_ERROR "ZT_FUZZ needs clang++ (libFuzzer)")
endif()
set(ZT_FUZZ_SECONDS 20 CACHE STRING "How long each fuzz test runs")

# NAME_fuzz.cpp with the sources and libraries given after it.
function(zt_fuzz_target name)
  cmake_parse_arguments(F "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name}_fuzz ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/${name}_fuzz.cpp ${F_SOURCES})
  target_compile_options(${name}_fuzz PRIVATE -fsanitize=fuzzer)
  target_link_options(${name}_fuzz PRIVATE -fsanitize=fuzzer)
  target_link_libraries(${name}_fuzz PRIVATE ${F_LIBS} console_scripted)
  zt_target(${name}_fuzz)
  add_test(NAME ${name}_fuzz
    COMMAND ${CMAKE_COMMAND} -DFUZZER=$<TARGET_FILE:${name}_fuzz>
      -DCORPUS=${CMAKE_CURRENT_FUNCTION_LIST_DIR}/corpus/${name}
      -DWORK=${CMAKE_CURRENT_BINARY_DIR}/fuzz/${name}
      -DSECONDS=${ZT_FUZZ_SECONDS}
      -P ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/run_fuzz.cmake)
  # The longest tests of the checked build: started first, beside the others.
  set_tests_properties(${name}_fuzz PROPERTIES TIMEOUT 300 COST ${ZT_FUZZ_SECONDS})
endfunction()

# The settings file's start-up path, linked with just what it needs.
zt_fuzz_target(settings
  SOURCES ${PROJECT_SOURCE_DIR}/frontend/settings.cpp ${PROJECT_SOURCE_DIR}/frontend/settings_file.cpp
          ${PROJECT_SOURCE_DIR}/frontend/state.cpp
          ${PROJECT_SOURCE_DIR}/engine/state.cpp
  LIBS field)
# The recording reader under whole replays of solo and duel.
zt_fuzz_target(recording
  SOURCES ${PROJECT_SOURCE_DIR}/tests/recordings/journal_run.cpp
  LIBS ${ZT_GAME_LIBS})
