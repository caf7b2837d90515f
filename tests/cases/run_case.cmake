# Runs tav2d on a control file in a scratch directory and compares its console transcript and
# diagnostic log, dates and times masked, with the golden files of the case.
#   CARDS          the control file; every file beside it is copied along (grids named like it)
#   CASE_DIR       holds <GOLDEN>console.golden and <GOLDEN>log.golden
#   WORK_DIR       the scratch directory
#   GENERATOR      optional: a program run first in WORK_DIR that writes the inputs made at test time
#   EXPECT_STATUS  tav2d's exit status (default 0)
#   COPY_ALL       copy every file beside CARDS (a wave run's inputs), then REMOVE the one named
if(NOT DEFINED EXPECT_STATUS)
  set(EXPECT_STATUS 0)
endif()
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})
get_filename_component(inputs_dir ${CARDS} DIRECTORY)
get_filename_component(cards_name ${CARDS} NAME)
if(COPY_ALL)
  file(GLOB inputs ${inputs_dir}/*)
else()
  file(GLOB inputs ${inputs_dir}/*.tavcards ${inputs_dir}/*.tel ${inputs_dir}/*.h5)
endif()
file(COPY ${inputs} DESTINATION ${WORK_DIR})
if(REMOVE)
  file(REMOVE ${WORK_DIR}/${REMOVE})
endif()
if(GENERATOR)
  execute_process(COMMAND ${GENERATOR} WORKING_DIRECTORY ${WORK_DIR} RESULT_VARIABLE gen_status)
  if(NOT gen_status EQUAL 0)
    message(FATAL_ERROR "${GENERATOR} ended with status ${gen_status}")
  endif()
endif()
execute_process(COMMAND ${TAV_EXE} ${cards_name}
  WORKING_DIRECTORY ${WORK_DIR}
  INPUT_FILE /dev/null
  OUTPUT_VARIABLE console
  RESULT_VARIABLE status)
if(NOT status EQUAL EXPECT_STATUS)
  message(FATAL_ERROR "tav2d ended with status ${status}, not ${EXPECT_STATUS}:\n${console}")
endif()
file(READ ${WORK_DIR}/TAV_DIAG.txt log)

# Dates, times and the speed (clock dependent) are masked.
function(mask text out)
  string(REGEX REPLACE "[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9] [0-9][0-9]:[0-9][0-9]:[0-9][0-9]"
         "yyyy-mm-dd hh:mm:ss" text "${text}")
  string(REGEX REPLACE "Clock time: [^\n]*" "Clock time: <masked>" text "${text}")
  string(REGEX REPLACE "CPU time: [^\n]*" "CPU time: <masked>" text "${text}")
  string(REGEX REPLACE "Computational Speed: [^\n]*" "Computational Speed: <masked>" text "${text}")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

mask("${console}" console)
mask("${log}" log)
foreach(kind console log)
  file(READ ${CASE_DIR}/${GOLDEN}${kind}.golden want)
  if(NOT "${${kind}}" STREQUAL "${want}")
    file(WRITE ${WORK_DIR}/${GOLDEN}${kind}.masked "${${kind}}")
    message(FATAL_ERROR "The ${kind} transcript differs from ${CASE_DIR}/${GOLDEN}${kind}.golden; "
                        "masked output in ${WORK_DIR}/${GOLDEN}${kind}.masked")
  endif()
endforeach()
