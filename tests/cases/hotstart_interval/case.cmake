# AUTO_HOT_START_INTERVAL 0.1 (hours) with steps of one minute: the hot-start file is written at
# every multiple of the interval, not only where a remainder in single precision happens to be 0
# (0.1, 0.2 and 0.4 h before).
add_test(NAME case_hotstart_interval
  COMMAND ${CMAKE_COMMAND}
    -DTAV_EXE=$<TARGET_FILE:tav2d>
    -DCARDS=${CMAKE_CURRENT_LIST_DIR}/run.tavcards
    -DGRID=${CMAKE_SOURCE_DIR}/examples/empty_loop/run.tel
    -DWORK_DIR=${CMAKE_BINARY_DIR}/cases/hotstart_interval
    -P ${CMAKE_CURRENT_LIST_DIR}/check.cmake)
