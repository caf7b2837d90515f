# Set-down and surf-zone set-up from the wave forcing through the real tav2d (irs 1); and the same
# run with the energy flux and the surface roller (ibk 2, iroll 1) on 1 and 4 threads: the same bits.
tav_wave_case(case_wave_setdown ${CMAKE_CURRENT_LIST_DIR} check.py)
tav_wave_case(case_wave_setdown_threads ${CMAKE_CURRENT_LIST_DIR} ../check_wave_threads.py ibk=2 iroll=1)
