# A mesh run with met stations and a tidal-database boundary, through the real tav2d: both set up
# from the mesh's element centroids (they read the Cartesian centres before, which a mesh never
# fills, and the run crashed). The run must end in order with no ERROR.
add_test(NAME case_mesh_stations_tides
  COMMAND ${CMAKE_COMMAND}
    -DTAV_EXE=$<TARGET_FILE:tav2d>
    -DCASE_DIR=${CMAKE_CURRENT_LIST_DIR}
    -DWORK_DIR=${CMAKE_BINARY_DIR}/cases/mesh_stations_tides
    -P ${CMAKE_CURRENT_LIST_DIR}/check.cmake)
set_tests_properties(case_mesh_stations_tides PROPERTIES ENVIRONMENT "OMP_WAIT_POLICY=PASSIVE")
