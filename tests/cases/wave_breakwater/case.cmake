# A floating breakwater across a flat 5 m bed (draft 2 m, cells of 5 m, a 6 s wave) through the
# real tav2d, against the same run without it.
tav_wave_case(case_wave_breakwater ${CMAKE_CURRENT_LIST_DIR} check.py)
