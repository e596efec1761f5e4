# The manual pages as a terminal without UTF-8 shows them: no groff warning, the
# hard sign still there (as "b"), and the sections a player looks for. The long
# line keeps each paragraph on one line, as the patterns expect.
find_program(GROFF groff)
if(NOT GROFF)
  message("groff is not installed")  # the test's skip mark
  return()
endif()
foreach(page solo duel)
  execute_process(COMMAND ${CMAKE_COMMAND} -E env LANG=C LC_ALL=C
                          ${GROFF} -man -Tascii -ww -rLL=1000n -P-cbou ${PAGES}/${page}.6
                  RESULT_VARIABLE result OUTPUT_VARIABLE text ERROR_VARIABLE warnings)
  if(NOT result EQUAL 0 OR warnings)
    message(FATAL_ERROR "${page}.6: groff failed (${result}):\n${warnings}")
  endif()
  if(page STREQUAL solo)
    set(other duel)
  else()
    set(other solo)
  endif()
  foreach(wanted "hard signs \\(b\\)" "\nSYNOPSIS\n" "--settings file" "--help" "--version"
                 "\nFILES\n" "\nEXIT STATUS\n" "Escape then 1 is F1" "\nSEE ALSO\n +${other}\\(6\\)")
    if(NOT text MATCHES "${wanted}")
      message(FATAL_ERROR "${page}.6 lacks \"${wanted}\" under LANG=C:\n${text}")
    endif()
  endforeach()
endforeach()
