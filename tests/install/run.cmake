# run(COMMAND...): runs a command and stops the script with its output when it
# fails; its standard output is left in output, its standard error in errors.
function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE errors)
  if(NOT result EQUAL 0)
    string(REPLACE ";" " " command "${ARGN}")
    message(FATAL_ERROR "${command} failed (${result}):\n${output}${errors}")
  endif()
  set(output "${output}" PARENT_SCOPE)
  set(errors "${errors}" PARENT_SCOPE)
endfunction()

# A make test run's parallelism, as JOBS=N for the builds a test's make starts.
set(jobs "")
if(DEFINED ENV{CMAKE_BUILD_PARALLEL_LEVEL})
  set(jobs JOBS=$ENV{CMAKE_BUILD_PARALLEL_LEVEL})
endif()

# try_make(ARGS...): make in SOURCE as a player types it, none of a make test
# run's own flags, variables or install places passed on; its exit status in
# make_result, everything it printed in make_output.
function(try_make)
  execute_process(COMMAND ${CMAKE_COMMAND} -E env --unset=MAKEFLAGS --unset=MFLAGS --unset=MAKELEVEL
                          --unset=PREFIX --unset=DESTDIR make -C ${SOURCE} ${ARGN}
                  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
  set(make_result "${result}" PARENT_SCOPE)
  set(make_output "${output}" PARENT_SCOPE)
endfunction()

# make_in_source(ARGS...): the same, stopping the script unless make succeeds.
function(make_in_source)
  try_make(${ARGN})
  if(NOT make_result EQUAL 0)
    string(REPLACE ";" " " words "${ARGN}")
    message(FATAL_ERROR "make ${words} failed (${make_result}):\n${make_output}")
  endif()
  set(make_output "${make_output}" PARENT_SCOPE)
endfunction()
