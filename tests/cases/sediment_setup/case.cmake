# The sediment set-up of a whole run through the real tav2d: three size classes from a median
# diameter dataset and a spread, a hard-bottom dataset with one cell above the bed, and constant
# waves. The sediment summary is checked against its golden block on the console and in the log;
# the same run with a missing median dataset must stop. The shipped graded-beach example runs.
add_executable(make_sed_case ${CMAKE_CURRENT_LIST_DIR}/make_sed_case.cpp)
target_link_libraries(make_sed_case PRIVATE tavlib)
add_test(NAME case_sediment_setup
  COMMAND /usr/bin/python3 ${CMAKE_CURRENT_LIST_DIR}/check.py $<TARGET_FILE:tav2d> $<TARGET_FILE:make_sed_case>
          ${CMAKE_BINARY_DIR}/cases/sediment_setup)
add_test(NAME case_graded_bed_example
  COMMAND /usr/bin/python3 ${CMAKE_CURRENT_LIST_DIR}/check.py example $<TARGET_FILE:tav2d>
          ${CMAKE_SOURCE_DIR}/examples/graded_bed ${CMAKE_BINARY_DIR}/cases/graded_bed_example)
