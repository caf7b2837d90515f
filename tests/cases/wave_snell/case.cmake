# Refraction through the real tav2d: a one-bin beam at 30 and 45 degrees on straight contours
# against Snell's law and Ks Kr, with 5 and 2.5-degree direction bins.
tav_wave_case(case_wave_snell ${CMAKE_CURRENT_LIST_DIR} check.py)
# The same run on 1 and 4 threads gives the same bits in every dataset and text file.
tav_wave_case(case_wave_snell_threads ${CMAKE_CURRENT_LIST_DIR} ../check_wave_threads.py)
