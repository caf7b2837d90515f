# A five-element mesh (two quadrilaterals, three triangles, one nodestring of two segments) read
# through set-up and an empty time loop by the real tav2d. GRID_FILE names bay.2dm; the mesh read
# is harbour.2dm, named after the control file. The same run with an E5J element must stop.
foreach(run "mesh_grid;harbour.2dm" "mesh_grid_bad_element;bad_element.2dm")
  list(GET run 0 name)
  list(GET run 1 mesh)
  add_test(NAME case_${name}
    COMMAND ${CMAKE_COMMAND}
      -DTAV_EXE=$<TARGET_FILE:tav2d>
      -DCASE_DIR=${CMAKE_CURRENT_LIST_DIR}
      -DMESH=${mesh}
      -DWORK_DIR=${CMAKE_BINARY_DIR}/cases/${name}
      -P ${CMAKE_CURRENT_LIST_DIR}/check.cmake)
endforeach()
