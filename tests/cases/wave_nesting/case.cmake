# Nesting through the real tav2d: a parent run's nest records, selected cells and "wave.pts", and
# two child runs that read the parent's nest output as their "nest.dat" (one turned by 20 degrees),
# on one and four threads.
tav_wave_case(case_wave_nesting ${CMAKE_CURRENT_LIST_DIR} check.py)
