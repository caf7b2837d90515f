# Damaged flow states of a hot-start file (NaN, infinities, 3e38, impossible remainders and flags in
# "Flow_State" and the groups beside it): the state is refused with a warning naming the array, and
# the run continues from its datasets with status 0 and no value that is not a number in its outputs.
add_test(NAME case_hotstart_damage
  COMMAND /usr/bin/python3 ${CMAKE_CURRENT_LIST_DIR}/check_damage.py $<TARGET_FILE:tav2d> $<TARGET_FILE:make_case>
          ${CMAKE_BINARY_DIR}/cases/hotstart_damage)
set_tests_properties(case_hotstart_damage PROPERTIES TIMEOUT 600 COST 40 ENVIRONMENT "OMP_WAIT_POLICY=PASSIVE")
