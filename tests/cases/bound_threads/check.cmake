# Runs a small seiche basin on two threads under each binding and on two allowed processors, the
# wait left to the program, and checks the threads the run reports.
cmake_host_system_information(RESULT cores QUERY NUMBER_OF_LOGICAL_CORES)
if(cores LESS 2)
  message("SKIPPED: one processor")
  return()
endif()
file(REMOVE_RECURSE ${WORK_DIR})
# The grid is found by the control file's name: a directory for each NUM_THREADS.
foreach(threads 2 64)
  file(MAKE_DIRECTORY ${WORK_DIR}/${threads})
  execute_process(COMMAND ${MAKE_CASE} bench_seiche basin 20 WORKING_DIRECTORY ${WORK_DIR}/${threads}
                  RESULT_VARIABLE gen)
  if(NOT gen EQUAL 0)
    message(FATAL_ERROR "make_case bench_seiche ended with status ${gen}")
  endif()
  file(WRITE ${WORK_DIR}/${threads}/basin.tavcards "TAV_VERSION 3.8
HYDRO_TIMESTEP 10
DURATION_RUN 30 sec
MANNINGS_N_CONSTANT 0.0
INITIAL_CONDITION_FILE ic.h5
NUM_THREADS ${threads}
END_PARAMETERS
")
endforeach()

# One run of the basin of NUM_THREADS `threads` under the command in ARGN (a binding in the
# environment, or taskset): status 0, `want` threads used, and `most` (a regular expression) the
# most the run allows.
function(run_basin label threads want most)
  # TAV_CELLS_PER_THREAD=1: the 400 cells take every thread the run allows.
  execute_process(COMMAND ${ARGN} ${CMAKE_COMMAND} -E env --unset=OMP_WAIT_POLICY --unset=GOMP_SPINCOUNT
                          TAV_CELLS_PER_THREAD=1 ${TAV_EXE} basin.tavcards
                  WORKING_DIRECTORY ${WORK_DIR}/${threads} INPUT_FILE /dev/null OUTPUT_VARIABLE console ERROR_VARIABLE shown
                  RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "tav2d ${label} ended with status ${status}:\n${console}${shown}")
  endif()
  if(NOT console MATCHES "Maximum Number of Threads: +${most}\n" OR NOT console MATCHES
                                                                    "Number of Threads used: +${want}\n")
    message(FATAL_ERROR "tav2d ${label} did not run on ${want} threads of at most ${most}:\n${console}")
  endif()
endfunction()

foreach(binding "OMP_PROC_BIND=true" "OMP_PLACES=cores" "GOMP_CPU_AFFINITY=0-1")
  run_basin("under ${binding}" 2 2 "[0-9]+" ${CMAKE_COMMAND} -E env ${binding})
endforeach()

# Two of the processors this test may use (its affinity list, such as "0-7" or "0,2,5-6"): a run
# confined to them takes two threads whatever OMP_NUM_THREADS and NUM_THREADS ask.
execute_process(COMMAND sh -c "taskset -cp $$" OUTPUT_VARIABLE affinity RESULT_VARIABLE got)
if(NOT got EQUAL 0)
  message(FATAL_ERROR "taskset could not tell this test's processors: ${affinity}")
endif()
string(REGEX REPLACE "^.*: *" "" affinity "${affinity}")
string(STRIP "${affinity}" affinity)
string(REPLACE "," ";" items "${affinity}")
set(two "")
foreach(item IN LISTS items)
  if(item MATCHES "^([0-9]+)-([0-9]+)$")
    list(APPEND two ${CMAKE_MATCH_1})
    if(CMAKE_MATCH_2 GREATER CMAKE_MATCH_1)
      math(EXPR next "${CMAKE_MATCH_1} + 1")
      list(APPEND two ${next})
    endif()
  elseif(item MATCHES "^[0-9]+$")
    list(APPEND two ${item})
  endif()
endforeach()
list(LENGTH two ntwo)
if(ntwo LESS 2)
  message("SKIPPED: this test may use one processor (${affinity})")
  return()
endif()
list(GET two 0 first)
list(GET two 1 second)
run_basin("on processors ${first},${second} with OMP_NUM_THREADS=1000000" 64 2 2 taskset -c ${first},${second}
          ${CMAKE_COMMAND} -E env OMP_NUM_THREADS=1000000)
