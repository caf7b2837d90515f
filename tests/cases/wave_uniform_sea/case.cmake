# A laterally uniform sea on a flat bottom through the real tav2d: no diffraction, its energy and
# direction kept over 2 km.
tav_wave_case(case_wave_uniform_sea ${CMAKE_CURRENT_LIST_DIR} check.py)
