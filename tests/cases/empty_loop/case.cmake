# The empty time loop: the shipped example's control file, run by the real tav2d; the console
# transcript and the diagnostic log are compared whole, with dates and times masked.
add_test(NAME case_empty_loop
  COMMAND ${CMAKE_COMMAND}
    -DTAV_EXE=$<TARGET_FILE:tav2d>
    -DCARDS=${CMAKE_SOURCE_DIR}/examples/empty_loop/run.tavcards
    -DCASE_DIR=${CMAKE_CURRENT_LIST_DIR}
    -DWORK_DIR=${CMAKE_BINARY_DIR}/cases/empty_loop
    -P ${CMAKE_SOURCE_DIR}/tests/cases/run_case.cmake)
