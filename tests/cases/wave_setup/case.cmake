# The set-up estimate, the run-up onto the beach and the set-up files through the real tav2d: a
# 1:50 beach that rises 0.9 m above the datum at its end, run-up cells found automatically.
tav_wave_case(case_wave_setup ${CMAKE_CURRENT_LIST_DIR} check.py)
