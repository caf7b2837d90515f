# The wave fields in every output path of a small steered run (about 10 s): the wave datasets and
# the wave-induced sediment transport, the Tecplot snapshot and history files, the wave save
# points, and the debug datasets of a run whose first step cannot converge; each read back by
# check.py and compared with the datasets of the same run.
add_test(NAME case_steered_outputs
  COMMAND ${CMAKE_COMMAND}
    -DTAV_EXE=$<TARGET_FILE:tav2d>
    -DMAKE_CASE=$<TARGET_FILE:make_case>
    -DCARDS=${CMAKE_CURRENT_LIST_DIR}/steered_outputs.tavcards
    -DWORK_DIR=${CMAKE_BINARY_DIR}/cases/steered_outputs
    -DPYTHON=/usr/bin/python3
    -DCHECKER=${CMAKE_CURRENT_LIST_DIR}/check.py
    -P ${CMAKE_CURRENT_LIST_DIR}/check.cmake)
