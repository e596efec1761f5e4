# The manual pages as a terminal without UTF-8 shows them: no groff warning, the
# hard sign still there (as "b"), the sections a player looks for, no words run
# together, an exit status 64 that names each bad value the program refuses so,
# and a SYNOPSIS of the options the program takes. The long line keeps each paragraph
# on one line, as the patterns expect.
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
                 "\nFILES\n" "\nEXIT STATUS\n" "Escape then 1 is F1" "terminal of at least 40 x 24\\."
                 "\nCOPYRIGHT\n +Copyright \\(C\\) 2026 The Zoltrane developers\\. [^\n]*MIT licence"
                 "\nSEE ALSO\n +${other}\\(6\\)")
    if(NOT text MATCHES "${wanted}")
      message(FATAL_ERROR "${page}.6 lacks \"${wanted}\" under LANG=C:\n${text}")
    endif()
  endforeach()

  # Words never run together (as they do after a macro given too many words).
  string(REPEAT "[A-Za-z]" 24 long_run)
  string(REGEX MATCH "${long_run}[A-Za-z]*" glued "${text}")
  if(glued)
    message(FATAL_ERROR "${page}.6 runs words together: \"${glued}\"")
  endif()

  # Exit status 64 names every bad value the program answers with it, and the
  # program's line on standard error names it too.
  string(REGEX MATCH "\n +64 +[^\n]*" status_64 "${text}")
  set(bad_values "--view sideways")
  if(page STREQUAL solo)
    list(APPEND bad_values "--opponent weak" "--think 0" "--think 12ms")
  endif()
  foreach(bad IN LISTS bad_values)
    separate_arguments(arguments UNIX_COMMAND "${bad}")
    list(GET arguments 0 option)
    execute_process(COMMAND ${PROGRAMS}/${page} ${arguments} RESULT_VARIABLE result
                    OUTPUT_VARIABLE out ERROR_VARIABLE said)
    string(FIND "${status_64}" "${option}" named)
    string(REGEX MATCH "^[^\n]*" first_line "${said}")
    string(FIND "${first_line}" "${option}" said_which)
    if(NOT result EQUAL 64 OR named EQUAL -1 OR said_which EQUAL -1)
      message(FATAL_ERROR "${page} ${bad} ended with ${result}, saying \"${first_line}\"; "
                          "${page}.6's exit status 64 reads:${status_64}")
    endif()
  endforeach()

  # The SYNOPSIS names the very options of the program's own usage lines.
  string(REGEX MATCH "\nSYNOPSIS\n.*\nDESCRIPTION\n" synopsis "${text}")
  execute_process(COMMAND ${PROGRAMS}/${page} --help RESULT_VARIABLE result OUTPUT_VARIABLE help)
  string(REGEX MATCH "^Usage:[^\n]*(\n +[^\n]+)*" usage "${help}")
  if(NOT result EQUAL 0 OR NOT usage)
    message(FATAL_ERROR "${page} --help gave no usage (${result}):\n${help}")
  endif()
  foreach(part synopsis usage)
    string(REGEX MATCHALL "(^|[] [|\n])--?[a-zA-Z][-a-zA-Z]*" found "${${part}}")
    list(TRANSFORM found REPLACE "^[] [|\n]" "")
    list(REMOVE_DUPLICATES found)
    list(SORT found)
    set(${part}_options "${found}")
  endforeach()
  if(NOT synopsis_options STREQUAL usage_options)
    message(FATAL_ERROR "${page}.6's SYNOPSIS names [${synopsis_options}], its usage [${usage_options}]")
  endif()
endforeach()
