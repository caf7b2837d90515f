# A run from an initial-condition file at time 0, run again in the same folder (a user who
# changed a card and reran): the second run continues from the first one's last output, as a
# hot start from the output does, and so computes no step. It must say so: the warnings name the
# output file and its last time, and the run ends with a warning that no step was computed, on
# the console and in the log.
add_test(NAME case_rerun_beside_earlier_output
  COMMAND ${CMAKE_COMMAND}
    -DTAV_EXE=$<TARGET_FILE:tav2d>
    -DMAKE_CASE=$<TARGET_FILE:make_case>
    -DCARDS=${CMAKE_CURRENT_LIST_DIR}/lake.tavcards
    -DWORK_DIR=${CMAKE_BINARY_DIR}/cases/rerun
    -P ${CMAKE_CURRENT_LIST_DIR}/check.cmake)
