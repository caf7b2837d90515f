# Depth-limited breaking on a plane beach through the real tav2d: the model's height limit in
# every cell, the inner surf zone's height-to-depth ratio, Goda's surf heights and the flags.
tav_wave_case(case_wave_breaking ${CMAKE_CURRENT_LIST_DIR} check.py)
