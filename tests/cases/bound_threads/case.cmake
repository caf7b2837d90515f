# A user who binds the run time's threads to processors (OMP_PROC_BIND, OMP_PLACES,
# GOMP_CPU_AFFINITY) and leaves the wait to the program: the program starts itself again to set
# the wait, and that start must keep the processors of the user's places, not only the first one
# the run time had bound the starting thread to.
add_test(NAME case_bound_threads
  COMMAND ${CMAKE_COMMAND}
    -DTAV_EXE=$<TARGET_FILE:tav2d>
    -DMAKE_CASE=$<TARGET_FILE:make_case>
    -DWORK_DIR=${CMAKE_BINARY_DIR}/cases/bound_threads
    -P ${CMAKE_CURRENT_LIST_DIR}/check.cmake)
set_tests_properties(case_bound_threads PROPERTIES SKIP_REGULAR_EXPRESSION "SKIPPED:")
