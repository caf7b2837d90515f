# The fuzzing harness: tav_fuzz runs generated and kept inputs through the real tav2d (the
# sanitized tav2d_asan when it has been built). CTest runs its self-check, every kept case, the
# valid run of every surface that the inputs of the later modules start from (each must run to its
# end), and a short fixed-seed pass (1200 inputs, or fewer when two minutes run out, as they do
# with the slower sanitized build: some 130 inputs, every kind of input among them);
# scripts/fuzz.sh runs the long pass. A sanitized run that stops in its set-up takes about 2 s
# alone but 16-19 s when a dozen start at once on a machine busy with builds, so the time limit
# that calls a run a hang is a minute, as for the valid runs.
file(GLOB TAV_FUZZ_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/*.cpp)
add_executable(tav_fuzz ${TAV_FUZZ_SOURCES})
target_include_directories(tav_fuzz PRIVATE ${HDF5_INCLUDE_DIRS})
target_compile_definitions(tav_fuzz PRIVATE ${HDF5_DEFINITIONS})
target_link_libraries(tav_fuzz PRIVATE ${HDF5_C_LIBRARIES})

set(TAV_FUZZ_EXES --exe $<TARGET_FILE:tav2d> --sanitized $<TARGET_FILE_DIR:tav2d>/tav2d_asan)
add_test(NAME fuzz_selfcheck COMMAND tav_fuzz selfcheck --scratch ${CMAKE_BINARY_DIR}/fuzz/selfcheck)
add_test(NAME fuzz_regressions
  COMMAND tav_fuzz replay ${TAV_FUZZ_EXES} --jobs 2 --timeout 60 --scratch ${CMAKE_BINARY_DIR}/fuzz/regressions
          ${CMAKE_CURRENT_LIST_DIR}/regressions)
add_test(NAME fuzz_valid
  COMMAND tav_fuzz valid ${TAV_FUZZ_EXES} --runs 18 --jobs 2 --timeout 60 --scratch ${CMAKE_BINARY_DIR}/fuzz/valid)
add_test(NAME fuzz_short
  COMMAND tav_fuzz fuzz ${TAV_FUZZ_EXES} --runs 1200 --budget 120 --seed 1 --jobs 2 --timeout 60
          --scratch ${CMAKE_BINARY_DIR}/fuzz/short --findings ${CMAKE_BINARY_DIR}/fuzz/findings)
set_tests_properties(fuzz_selfcheck fuzz_regressions fuzz_valid fuzz_short PROPERTIES ENVIRONMENT "OMP_WAIT_POLICY=PASSIVE")
# Two jobs each, and among the longest tests: they start first.
set_tests_properties(fuzz_regressions fuzz_valid fuzz_short PROPERTIES PROCESSORS 2 COST 100)
