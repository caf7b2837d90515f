# The threads a run takes beside the processors it may use: a user who binds the run time's
# threads to processors (OMP_PROC_BIND, OMP_PLACES, GOMP_CPU_AFFINITY) keeps every processor of the
# places given, not only the first one, which the run time binds the starting thread to; a run
# confined to two processors (taskset) takes two threads whatever OMP_NUM_THREADS says.
add_test(NAME case_bound_threads
  COMMAND ${CMAKE_COMMAND}
    -DTAV_EXE=$<TARGET_FILE:tav2d>
    -DMAKE_CASE=$<TARGET_FILE:make_case>
    -DWORK_DIR=${CMAKE_BINARY_DIR}/cases/bound_threads
    -P ${CMAKE_CURRENT_LIST_DIR}/check.cmake)
set_tests_properties(case_bound_threads PROPERTIES SKIP_REGULAR_EXPRESSION "SKIPPED:")
