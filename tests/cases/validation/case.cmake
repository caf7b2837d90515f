# Validation of the flow model against analytical answers, through the real tav2d: each case's
# inputs are written at test time by make_case, the run's output is read back by check_case.py.
add_executable(make_case ${CMAKE_CURRENT_LIST_DIR}/make_case.cpp)
target_link_libraries(make_case PRIVATE tavlib)
