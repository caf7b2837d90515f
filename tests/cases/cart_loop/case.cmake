# The empty time loop on a Cartesian OLVA grid whose file is written at test time by
# make_cart_grid; the transcript shows the grid's counts (11 active cells, 14 dummy cells).
# Without the grid file the same control file stops, naming it.
add_executable(make_cart_grid ${CMAKE_CURRENT_LIST_DIR}/make_cart_grid.cpp)
target_link_libraries(make_cart_grid PRIVATE tavlib)
add_test(NAME case_cart_loop
  COMMAND ${CMAKE_COMMAND}
    -DTAV_EXE=$<TARGET_FILE:tav2d>
    -DGENERATOR=$<TARGET_FILE:make_cart_grid>
    -DCARDS=${CMAKE_CURRENT_LIST_DIR}/cart.tavcards
    -DCASE_DIR=${CMAKE_CURRENT_LIST_DIR}
    -DWORK_DIR=${CMAKE_BINARY_DIR}/cases/cart_loop
    -P ${CMAKE_SOURCE_DIR}/tests/cases/run_case.cmake)
add_test(NAME case_cart_loop_missing_grid
  COMMAND ${CMAKE_COMMAND}
    -DTAV_EXE=$<TARGET_FILE:tav2d>
    -DEXPECT_STATUS=1
    -DGOLDEN=missing_
    -DCARDS=${CMAKE_CURRENT_LIST_DIR}/cart.tavcards
    -DCASE_DIR=${CMAKE_CURRENT_LIST_DIR}
    -DWORK_DIR=${CMAKE_BINARY_DIR}/cases/cart_loop_missing_grid
    -P ${CMAKE_SOURCE_DIR}/tests/cases/run_case.cmake)
