# Runs lake.tavcards twice in one folder and checks the second run's warnings.
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})
file(COPY ${CARDS} DESTINATION ${WORK_DIR})
execute_process(COMMAND ${MAKE_CASE} lake lake WORKING_DIRECTORY ${WORK_DIR} RESULT_VARIABLE gen)
if(NOT gen EQUAL 0)
  message(FATAL_ERROR "make_case lake ended with status ${gen}")
endif()

function(run out)
  execute_process(COMMAND ${TAV_EXE} lake.tavcards WORKING_DIRECTORY ${WORK_DIR} INPUT_FILE /dev/null
                  OUTPUT_VARIABLE console RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "tav2d ended with status ${status}:\n${console}")
  endif()
  set(${out} "${console}" PARENT_SCOPE)
endfunction()

function(expect_text haystack needle what)
  string(FIND "${haystack}" "${needle}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "${what} lacks:\n${needle}\n--- it reads:\n${haystack}")
  endif()
endfunction()

run(first)
# The first run starts at 0 with no output beside it: steps, and neither warning.
foreach(text "already holds times" "No time step was computed")
  string(FIND "${first}" "${text}" at)
  if(NOT at EQUAL -1)
    message(FATAL_ERROR "the first run warns \"${text}\":\n${first}")
  endif()
endforeach()

run(second)
file(READ ${WORK_DIR}/TAV_DIAG.txt log)
foreach(line " WARNING: The output file lake_wse.h5 already holds times up to     0.500 hours\n"
             "   To start afresh, remove or rename the earlier run's output files first.\n"
             "WARNING: No time step was computed: the run starts at     0.500 hours, not before its end at     0.500 hours\n")
  expect_text("${second}" "${line}" "the second run's console")
  expect_text("${log}" "${line}" "the second run's TAV_DIAG.txt")
endforeach()
string(FIND "${second}" "ntime=" at)
if(NOT at EQUAL -1)
  message(FATAL_ERROR "the second run computed a step:\n${second}")
endif()
