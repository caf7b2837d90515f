# Runs tav2d in a scratch directory and compares its transcript and log with the golden files.
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})
# The example's inputs: the control file and the grid named like it.
get_filename_component(example_dir ${CARDS} DIRECTORY)
file(GLOB example_inputs ${example_dir}/*)
file(COPY ${example_inputs} DESTINATION ${WORK_DIR})
execute_process(COMMAND ${TAV_EXE} run.tavcards
  WORKING_DIRECTORY ${WORK_DIR}
  INPUT_FILE /dev/null
  OUTPUT_VARIABLE console
  RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "tav2d ended with status ${status}:\n${console}")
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
  file(READ ${CASE_DIR}/${kind}.golden want)
  if(NOT "${${kind}}" STREQUAL "${want}")
    file(WRITE ${WORK_DIR}/${kind}.masked "${${kind}}")
    message(FATAL_ERROR "The ${kind} transcript differs from ${CASE_DIR}/${kind}.golden; "
                        "masked output in ${WORK_DIR}/${kind}.masked")
  endif()
endforeach()
