# Runs a small seiche basin on two threads under each binding, the wait left to the program, and
# checks the threads the run reports.
cmake_host_system_information(RESULT cores QUERY NUMBER_OF_LOGICAL_CORES)
if(cores LESS 2)
  message("SKIPPED: one processor")
  return()
endif()
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})
execute_process(COMMAND ${MAKE_CASE} bench_seiche basin 20 WORKING_DIRECTORY ${WORK_DIR} RESULT_VARIABLE gen)
if(NOT gen EQUAL 0)
  message(FATAL_ERROR "make_case bench_seiche ended with status ${gen}")
endif()
file(WRITE ${WORK_DIR}/basin.tavcards "TAV_VERSION 3.8
HYDRO_TIMESTEP 10
DURATION_RUN 30 sec
MANNINGS_N_CONSTANT 0.0
INITIAL_CONDITION_FILE ic.h5
NUM_THREADS 2
END_PARAMETERS
")
foreach(binding "OMP_PROC_BIND=true" "OMP_PLACES=cores" "GOMP_CPU_AFFINITY=0-1")
  # TAV_CELLS_PER_THREAD=1: the 400 cells take the card's two threads.
  execute_process(COMMAND ${CMAKE_COMMAND} -E env --unset=OMP_WAIT_POLICY --unset=GOMP_SPINCOUNT
                          --unset=TAV_WAIT_SET_BY_PROGRAM ${binding} TAV_CELLS_PER_THREAD=1 ${TAV_EXE} basin.tavcards
                  WORKING_DIRECTORY ${WORK_DIR} INPUT_FILE /dev/null OUTPUT_VARIABLE console RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "tav2d under ${binding} ended with status ${status}:\n${console}")
  endif()
  if(NOT console MATCHES "Number of Threads used: +2\n")
    message(FATAL_ERROR "tav2d under ${binding} did not run on its two threads:\n${console}")
  endif()
endforeach()
