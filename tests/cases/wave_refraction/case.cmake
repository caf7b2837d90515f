# Refraction on parallel depth contours through the real tav2d: Snell's law and Ks Kr.
tav_wave_case(case_wave_refraction ${CMAKE_CURRENT_LIST_DIR} check.py)
