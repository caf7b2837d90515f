# Runs one validation case through the real tav2d and checks it against its analytical answer.
#   TAV_EXE, MAKE_CASE   the program and the input generator
#   CASE                 the generator's case (grid, boundaries, initial condition)
#   CARDS                the control file
#   WORK_DIR             scratch directory of the test
#   PYTHON, CHECKER      /usr/bin/python3 and check_case.py
#   SUMMARY              validation.txt, the table the checkers append to
#   THREADS              thread counts, each a run of its own in WORK_DIR/t<n> (default 1); the
#                        first is checked, the others must give the same output files
#   REF_CASE, REF_CARDS  optional: a reference run (another generator case and control file) in
#                        WORK_DIR/ref, one thread, before the case's own runs (which may read it),
#                        handed to the checker as --ref <dir>/<base>
#   SAME_BITS            optional: "--exact" when the runs at the other thread counts must give the
#                        first one's output files bit for bit
#   LEGS                 optional: hot-start legs, "hours" of the first leg, run from the same cards
#                        with HOT_START_TIME, then continued from its hot-start file; EXACT
#                        "--exact" when the continued run must equal the whole run bit for bit
get_filename_component(cards_name ${CARDS} NAME)
get_filename_component(base ${CARDS} NAME_WE)
if(NOT THREADS)
  set(THREADS 1)
endif()
file(READ ${CARDS} cards_text)

function(run_tav dir extra_cards)
  # The case, control file and base name may be given after the two arguments (a reference run).
  set(gen_case ${CASE})
  set(run_cards ${cards_name})
  set(run_base ${base})
  set(run_text "${cards_text}")
  if(ARGC GREATER 2)
    set(gen_case ${ARGV2})
    get_filename_component(run_cards ${ARGV3} NAME)
    get_filename_component(run_base ${ARGV3} NAME_WE)
    file(READ ${ARGV3} run_text)
  endif()
  file(MAKE_DIRECTORY ${dir})
  # Cards before the file's own, so that the file's own come after them where both are given.
  file(WRITE ${dir}/${run_cards} "${extra_cards}${run_text}")
  execute_process(COMMAND ${MAKE_CASE} ${gen_case} ${run_base} WORKING_DIRECTORY ${dir} RESULT_VARIABLE gen)
  if(NOT gen EQUAL 0)
    message(FATAL_ERROR "make_case ${gen_case} ended with status ${gen}")
  endif()
  # tav2d's threads poll 10,000 times before they sleep (0.1 to 0.6 ms), not the program's long
  # wait of a quiet machine: the tests share the machine, and a run started just as other tests
  # ended would keep polling for milliseconds while they start again (the mesh seiches took twice
  # as long); a wait of a few polls at every barrier made the small runs crawl as well.
  # Every run takes the threads its card asks for, however small its grid, so that the runs at
  # several thread counts are held to the same bits.
  execute_process(COMMAND ${CMAKE_COMMAND} -E env GOMP_SPINCOUNT=10000 TAV_CELLS_PER_THREAD=1 ${TAV_EXE} ${run_cards}
                  WORKING_DIRECTORY ${dir} INPUT_FILE /dev/null OUTPUT_VARIABLE console RESULT_VARIABLE status)
  file(WRITE ${dir}/console.txt "${console}")
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "tav2d ended with status ${status} in ${dir}:\n${console}")
  endif()
  # Every step must stand as computed: no failed step, no error.
  if(console MATCHES "ERROR|Time Step Reduced")
    message(FATAL_ERROR "tav2d reported an error or a reduced step in ${dir} (see console.txt)")
  endif()
endfunction()

function(check)
  execute_process(COMMAND ${PYTHON} ${CHECKER} ${ARGN} --summary ${SUMMARY} RESULT_VARIABLE s)
  if(NOT s EQUAL 0)
    message(FATAL_ERROR "check_case.py ${ARGN} failed")
  endif()
endfunction()

file(REMOVE_RECURSE ${WORK_DIR})
list(GET THREADS 0 first)
# The reference run goes first: a case may read it (a nested run's parent, as ../ref/...).
set(ref_arg "")
if(REF_CASE)
  run_tav(${WORK_DIR}/ref "NUM_THREADS 1\n" ${REF_CASE} ${REF_CARDS})
  get_filename_component(ref_base ${REF_CARDS} NAME_WE)
  set(ref_arg --ref ${WORK_DIR}/ref/${ref_base})
endif()
foreach(n IN LISTS THREADS)
  run_tav(${WORK_DIR}/t${n} "NUM_THREADS ${n}\n")
endforeach()
check(${CASE_CHECK} ${WORK_DIR}/t${first} ${base} ${ref_arg})
foreach(n IN LISTS THREADS)
  if(NOT n EQUAL first)
    check(threads ${WORK_DIR}/t${first} ${WORK_DIR}/t${n} ${base} --label "${base} ${first}/${n} threads" ${SAME_BITS})
  endif()
endforeach()
if(LEGS)
  # The same run stopped after LEGS hours, writing its hot-start file there, and continued from
  # that file in the same directory, so that the second leg appends to the first leg's files.
  string(REGEX REPLACE "DURATION_RUN[^\n]*" "DURATION_RUN ${LEGS}" first_leg "${cards_text}")
  set(cards_text "${first_leg}")
  run_tav(${WORK_DIR}/legs "NUM_THREADS ${first}\nHOT_START_TIME ${LEGS}\n")
  file(READ ${CARDS} cards_text)
  string(REGEX REPLACE "INITIAL_CONDITION_FILE[^\n]*" "INITIAL_CONDITION_FILE Hot_Start.h5" second "${cards_text}")
  file(WRITE ${WORK_DIR}/legs/${cards_name} "NUM_THREADS ${first}\n${second}")
  execute_process(COMMAND ${TAV_EXE} ${cards_name} WORKING_DIRECTORY ${WORK_DIR}/legs INPUT_FILE /dev/null
                  OUTPUT_VARIABLE console RESULT_VARIABLE status)
  file(WRITE ${WORK_DIR}/legs/console2.txt "${console}")
  if(NOT status EQUAL 0 OR console MATCHES "ERROR|Time Step Reduced")
    message(FATAL_ERROR "the second leg failed (status ${status}):\n${console}")
  endif()
  check(hotstart ${WORK_DIR}/t${first} ${WORK_DIR}/legs ${base} --at ${LEGS} ${EXACT})
endif()
