# Backward reflection from a straight wall through the real tav2d: the reflected height in front
# of the wall and on its way back, the output step's combination of heights and directions, and no
# pass without the option; the same run on 1 and 4 threads gives the same bits.
tav_wave_case(case_wave_reflection ${CMAKE_CURRENT_LIST_DIR} check.py)
tav_wave_case(case_wave_reflection_threads ${CMAKE_CURRENT_LIST_DIR} ../check_wave_threads.py)
