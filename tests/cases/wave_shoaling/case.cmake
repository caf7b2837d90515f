# Linear shoaling through the real tav2d: a 1:100 beach of 200 x 21 cells, a 10 s wave of 0.2 m
# normally incident; the heights against linear theory. The same run on 1 and 4 threads gives the
# same bits in every dataset and every text file.
tav_wave_case(case_wave_shoaling ${CMAKE_CURRENT_LIST_DIR} check.py)
tav_wave_case(case_wave_shoaling_threads ${CMAKE_CURRENT_LIST_DIR} ../check_wave_threads.py)
