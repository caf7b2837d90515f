# A five-element mesh (two quadrilaterals, three triangles, one nodestring of two segments) read
# through set-up and an empty time loop by the real tav2d. GRID_FILE names bay.2dm; the mesh read
# is harbour.2dm, named after the control file. The same run with an E5J element must stop.
add_test(NAME case_mesh_grid
  COMMAND ${CMAKE_COMMAND}
    -DTAV_EXE=$<TARGET_FILE:tav2d>
    -DCASE_DIR=${CMAKE_CURRENT_LIST_DIR}
    -DMESH=harbour.2dm
    -DWORK_DIR=${CMAKE_BINARY_DIR}/cases/mesh_grid
    -P ${CMAKE_CURRENT_LIST_DIR}/check.cmake)
add_test(NAME case_mesh_grid_bad_element
  COMMAND ${CMAKE_COMMAND}
    -DTAV_EXE=$<TARGET_FILE:tav2d>
    -DCASE_DIR=${CMAKE_CURRENT_LIST_DIR}
    -DMESH=bad_element.2dm
    -DWORK_DIR=${CMAKE_BINARY_DIR}/cases/mesh_grid_bad_element
    -P ${CMAKE_CURRENT_LIST_DIR}/check.cmake)
