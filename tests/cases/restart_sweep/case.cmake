# Exact restarts through the real tav2d: every shipped example that runs the flow model (shortened
# in its copy) and a telescoping tidal inlet with flats, each run straight and in two legs, the
# second continued from the first's hot-start file inside the ramp and after it, at one and four
# threads: every output of the legs must be the straight run's bit for bit.
foreach(case tidal_channel inlet sediment_channel coupled_beach graded_bed lake_at_rest longshore_forcing met_field
        met_stations wind_setup seiche avalanche_mound empty_loop)
  add_test(NAME restart_sweep_${case}
    COMMAND /usr/bin/python3 ${CMAKE_CURRENT_LIST_DIR}/restart_sweep.py $<TARGET_FILE:tav2d> ${CMAKE_SOURCE_DIR}
            ${CMAKE_BINARY_DIR}/cases/restart_sweep ${case} 1 4)
  set_tests_properties(restart_sweep_${case} PROPERTIES PROCESSORS 2 COST 60 TIMEOUT 600
                       ENVIRONMENT "OMP_WAIT_POLICY=PASSIVE")
endforeach()
