# Runs tav2d on the wave simulation file of a case in a scratch directory, then the case's checker
# on what it wrote.
#   TAV_EXE    the program
#   INPUTS     the folder of the case's input files (all copied; the run takes its .sim file)
#   WORK_DIR   the scratch directory
#   CHECKER    a Python script, run as: python3 CHECKER WORK_DIR TAV_EXE [CHECK_ARGS] (exit 0: passed)
#   CHECK_ARGS optional further arguments of the checker, separated by commas
# The checkers need numpy and h5py, which Debian's python3 has (the python3 first on PATH may not).
set(python /usr/bin/python3)
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})
file(GLOB inputs ${INPUTS}/*)
file(COPY ${inputs} DESTINATION ${WORK_DIR})
file(GLOB sims RELATIVE ${WORK_DIR} ${WORK_DIR}/*.sim)
list(LENGTH sims nsims)
if(NOT nsims EQUAL 1)
  message(FATAL_ERROR "${INPUTS} must hold exactly one .sim file, not ${nsims}")
endif()
execute_process(COMMAND ${TAV_EXE} ${sims}
  WORKING_DIRECTORY ${WORK_DIR}
  INPUT_FILE /dev/null
  OUTPUT_FILE ${WORK_DIR}/console.txt
  RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  file(READ ${WORK_DIR}/console.txt console)
  message(FATAL_ERROR "tav2d ended with status ${status}:\n${console}")
endif()
string(REPLACE "," ";" check_args "${CHECK_ARGS}")
execute_process(COMMAND ${python} ${CHECKER} ${WORK_DIR} ${TAV_EXE} ${check_args}
  WORKING_DIRECTORY ${WORK_DIR}
  OUTPUT_VARIABLE report
  ERROR_VARIABLE report
  RESULT_VARIABLE check_status)
message("${report}")
if(NOT check_status EQUAL 0)
  message(FATAL_ERROR "${CHECKER} found faults (status ${check_status})")
endif()
