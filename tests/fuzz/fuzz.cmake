# The fuzzing harness: tav_fuzz runs generated and kept inputs through the real tav2d (the
# sanitized tav2d_asan when it has been built). CTest runs its self-check, every kept case, and a
# short fixed-seed pass (600 inputs, or fewer when a minute runs out, as it does with the slower
# sanitized build); scripts/fuzz.sh runs the long pass.
file(GLOB TAV_FUZZ_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/*.cpp)
add_executable(tav_fuzz ${TAV_FUZZ_SOURCES})
target_include_directories(tav_fuzz PRIVATE ${HDF5_INCLUDE_DIRS})
target_compile_definitions(tav_fuzz PRIVATE ${HDF5_DEFINITIONS})
target_link_libraries(tav_fuzz PRIVATE ${HDF5_C_LIBRARIES})
add_dependencies(tav_fuzz tav2d)

set(TAV_FUZZ_EXES --exe $<TARGET_FILE:tav2d> --sanitized $<TARGET_FILE_DIR:tav2d>/tav2d_asan)
add_test(NAME fuzz_selfcheck COMMAND tav_fuzz selfcheck --scratch ${CMAKE_BINARY_DIR}/fuzz/selfcheck)
add_test(NAME fuzz_regressions
  COMMAND tav_fuzz replay ${TAV_FUZZ_EXES} --jobs 2 --scratch ${CMAKE_BINARY_DIR}/fuzz/regressions
          ${CMAKE_CURRENT_LIST_DIR}/regressions)
add_test(NAME fuzz_short
  COMMAND tav_fuzz fuzz ${TAV_FUZZ_EXES} --runs 600 --budget 60 --seed 1 --jobs 2 --timeout 20
          --scratch ${CMAKE_BINARY_DIR}/fuzz/short --findings ${CMAKE_BINARY_DIR}/fuzz/findings)
set_tests_properties(fuzz_selfcheck fuzz_regressions fuzz_short PROPERTIES ENVIRONMENT "OMP_WAIT_POLICY=PASSIVE")
# Two jobs each, and among the longest tests: they start first.
set_tests_properties(fuzz_regressions fuzz_short PROPERTIES PROCESSORS 2 COST 100)
