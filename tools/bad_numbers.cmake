# The tournament refuses a number that is not wholly one, or beyond its range,
# with exit status 64 before it plays; the same line with good numbers plays.
set(plays --matches 1 --frames 2 --balls 1 --jobs 1)
foreach(bad "--matches;2x" "--seed;-1" "--seed;7x" "--seed;4294967296" "--a;classic:" "--a;classic:4x"
            "--b;strong:5ms" "--node-ns;5ns" "--node-ns;-5" "--speed;10.5" "--frames;99999999999999999999")
  execute_process(COMMAND ${TOOL} ${plays} ${bad} RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err)
  string(REPLACE ";" " " words "${bad}")
  if(NOT code EQUAL 64 OR NOT err MATCHES "refused: ${words}\n")
    message(FATAL_ERROR "the tournament took ${words} (${code}):\n${out}${err}")
  endif()
endforeach()
execute_process(COMMAND ${TOOL} ${plays} --seed 4294967295 --node-ns 50.5 --a classic:4 --b strong:5
                RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT code EQUAL 0 OR NOT out MATCHES "wins [0-9]+, draws [0-9]+, losses [0-9]+")
  message(FATAL_ERROR "the tournament did not play good numbers (${code}):\n${out}${err}")
endif()
