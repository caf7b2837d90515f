# Every kind of structure on the beach of the set-up case (features, floating, porous and
# permeable breakwaters, submerged and emergent mounds, run-up cells from the file) on 1 and 4
# threads: the same bits.
tav_wave_case(case_wave_structures_threads ${CMAKE_CURRENT_LIST_DIR} ../check_wave_threads.py)
