# lintian on the .deb that "make package" made in WORK: no error and no
# warning. What it only notes is printed.
find_program(LINTIAN lintian)
if(NOT LINTIAN)
  message("lintian is not installed: the .deb is not checked (Debian: apt-get install lintian)")  # the test's skip mark
  return()
endif()
file(GLOB debs ${WORK}/zoltrane_*.deb)
execute_process(COMMAND ${LINTIAN} --display-info --pedantic ${debs}
                RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE errors)
message("${output}")
if(NOT debs OR output MATCHES "(^|\n)[EW]: " OR result GREATER 1)
  message(FATAL_ERROR "lintian on [${debs}] (${result}):\n${output}${errors}")
endif()
