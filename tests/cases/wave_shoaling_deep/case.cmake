# Linear shoaling through the real tav2d from boundaries 50 and 100 m deep, where the march crosses
# the water deeper than 25 m in steps of several columns.
tav_wave_case(case_wave_shoaling_deep ${CMAKE_CURRENT_LIST_DIR} check.py)
