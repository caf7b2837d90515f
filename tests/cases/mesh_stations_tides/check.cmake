# Runs tav2d on mesh_tides.tavcards and its files; the run must end with status 0, reach its end
# and write no ERROR, with both stations and the database boundary in its summary.
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})
file(GLOB inputs ${CASE_DIR}/*.tavcards ${CASE_DIR}/*.2dm ${CASE_DIR}/*.xys ${CASE_DIR}/db)
file(COPY ${inputs} DESTINATION ${WORK_DIR})
execute_process(COMMAND ${TAV_EXE} mesh_tides.tavcards
  WORKING_DIRECTORY ${WORK_DIR}
  INPUT_FILE /dev/null
  OUTPUT_VARIABLE console
  ERROR_VARIABLE errors
  RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "tav2d ended with status ${status}:\n${console}\n${errors}")
endif()
foreach(needle "END OF SIMULATION" "Reading Tidal Database" "  Number of Met Stations:           2")
  string(FIND "${console}" "${needle}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "the console lacks \"${needle}\":\n${console}")
  endif()
endforeach()
string(FIND "${console}" "ERROR" at)
if(NOT at EQUAL -1)
  message(FATAL_ERROR "the run wrote an ERROR:\n${console}")
endif()
