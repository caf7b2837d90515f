# A wave-only run of the real tav2d on a simulation file: its names, the tagged options with a
# cell list, the options echo, one spectrum record with its date-time index and the end of the
# spectral input; the selected outputs are created. Without its depth file the same run stops,
# naming it.
add_test(NAME case_wave_skeleton
  COMMAND ${CMAKE_COMMAND}
    -DTAV_EXE=$<TARGET_FILE:tav2d>
    -DCOPY_ALL=ON
    -DCARDS=${CMAKE_CURRENT_LIST_DIR}/inputs/bay.sim
    -DCASE_DIR=${CMAKE_CURRENT_LIST_DIR}
    -DWORK_DIR=${CMAKE_BINARY_DIR}/cases/wave_skeleton
    -P ${CMAKE_SOURCE_DIR}/tests/cases/run_case.cmake)
add_test(NAME case_wave_skeleton_missing_depth
  COMMAND ${CMAKE_COMMAND}
    -DTAV_EXE=$<TARGET_FILE:tav2d>
    -DCOPY_ALL=ON
    -DREMOVE=bay.dep
    -DEXPECT_STATUS=1
    -DGOLDEN=missing_
    -DCARDS=${CMAKE_CURRENT_LIST_DIR}/inputs/bay.sim
    -DCASE_DIR=${CMAKE_CURRENT_LIST_DIR}
    -DWORK_DIR=${CMAKE_BINARY_DIR}/cases/wave_skeleton_missing_depth
    -P ${CMAKE_SOURCE_DIR}/tests/cases/run_case.cmake)
