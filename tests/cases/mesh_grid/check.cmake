# Runs tav2d on harbour.tavcards with the given mesh file as harbour.2dm, then checks the mesh
# summary and the dumps (good mesh) or the stop (bad element).
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})
file(COPY ${CASE_DIR}/harbour.tavcards DESTINATION ${WORK_DIR})
configure_file(${CASE_DIR}/${MESH} ${WORK_DIR}/harbour.2dm COPYONLY)
execute_process(COMMAND ${TAV_EXE} harbour.tavcards
  WORKING_DIRECTORY ${WORK_DIR}
  INPUT_FILE /dev/null
  OUTPUT_VARIABLE console
  RESULT_VARIABLE status)

function(expect_text haystack needle what)
  string(FIND "${haystack}" "${needle}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "${what} lacks:\n${needle}\n--- it reads:\n${haystack}")
  endif()
endfunction()

if(MESH STREQUAL "bad_element.2dm")
  if(NOT status EQUAL 1)
    message(FATAL_ERROR "expected exit status 1, got ${status}:\n${console}")
  endif()
  expect_text("${console}" "ERROR: Unsupported mesh element E5J\n" "console")
  expect_text("${console}" "harbour.2dm\n" "console")
  return()
endif()

if(NOT status EQUAL 0)
  message(FATAL_ERROR "tav2d ended with status ${status}:\n${console}")
endif()
# 5 elements, 2 nodestring segments and 5 open edges; no orientation or origin lines on a mesh.
# The summary names the mesh read (named after the control file), not GRID_FILE's bay.2dm.
set(summary "Grid 
  Grid File:                    harbour.2dm
  Depth Dataset:                
  Average Latitude:              0.00 deg
  Total cells:                      12
  Active cells:                      5
  Telescoping:                  OFF
  Horizontal Projection
")
expect_text("${console}" "${summary}" "console")
file(READ ${WORK_DIR}/TAV_DIAG.txt log)
expect_text("${log}" "${summary}" "TAV_DIAG.txt")
expect_text("${console}" "END OF SIMULATION" "console")

# Node 5 is shared by all five elements; node 1 has quadrilateral 1, the segment 1-2 (cell 6)
# and the open edge 4-1 (cell 8).
file(READ ${WORK_DIR}/harbour_node2cell.txt n2c)
expect_text("${n2c}" "j,(node2cell(j,i),i=1,nncell(j))\n     1       1       6       8\n" "harbour_node2cell.txt")
expect_text("${n2c}" "\n     5       1       2       3       4       5\n" "harbour_node2cell.txt")

# 1 + 3 ncellsD + sum of ncface = 1 + 36 + 24 lines. The 100 m squares have area 1E4 and the
# centre (50, 50); triangle 3 ((0,100), (100,100), (50,180)) area 4000 and centroid (50, 126.67);
# the dummy cell of segment 1-2 mirrors square 1 across the bottom edge to (50, -50).
file(STRINGS ${WORK_DIR}/harbour_geo.txt geo)
list(LENGTH geo nlines)
if(NOT nlines EQUAL 61)
  message(FATAL_ERROR "harbour_geo.txt has ${nlines} lines, expected 61")
endif()
file(READ ${WORK_DIR}/harbour_geo.txt geotext)
foreach(line "     1  5.0000E+01  5.0000E+01  1.0000E+04   4"
             "     3  5.0000E+01  1.2667E+02  4.0000E+03   3"
             "     6  5.0000E+01 -5.0000E+01  1.0000E+04   1")
  expect_text("${geotext}" "\n${line}\n" "harbour_geo.txt")
endforeach()
