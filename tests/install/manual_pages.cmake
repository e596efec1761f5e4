# The manual pages as a terminal without UTF-8 shows them: no groff warning, the
# hard sign still there (as "b"), the sections a player looks for, and a
# SYNOPSIS of the options the program takes. The long line keeps each paragraph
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
