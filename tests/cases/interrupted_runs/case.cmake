# Runs stopped from outside, through the real tav2d: SIGTERM and SIGINT stop a run in order (ERROR
# line on the console and in the log, status 1, outputs complete), and a run killed by SIGKILL at a
# random moment, five times, leaves every output and hot-start file readable.
add_test(NAME case_interrupted_runs
  COMMAND /usr/bin/python3 ${CMAKE_CURRENT_LIST_DIR}/check_interrupted.py
          $<TARGET_FILE:tav2d> ${CMAKE_BINARY_DIR}/cases/interrupted_runs)
set_tests_properties(case_interrupted_runs PROPERTIES PROCESSORS 2 TIMEOUT 300
                     ENVIRONMENT "OMP_WAIT_POLICY=PASSIVE")
# A steered run stopped by SIGTERM during its set-up, in the folder of a finished one: the earlier
# results stay, or the stop says that the wave model had begun its own.
add_test(NAME case_interrupted_steered_setup
  COMMAND /usr/bin/python3 ${CMAKE_CURRENT_LIST_DIR}/check_steered_setup.py
          $<TARGET_FILE:tav2d> $<TARGET_FILE:make_case> ${CMAKE_BINARY_DIR}/cases/interrupted_steered_setup)
set_tests_properties(case_interrupted_steered_setup PROPERTIES TIMEOUT 300 ENVIRONMENT "OMP_WAIT_POLICY=PASSIVE")
# Runs that meet in one folder: a second run beside a first is refused and leaves it alone, a
# killed run leaves no lock, and the temporaries of ended runs (killed while they wrote or read a
# hot-start file) go with the next run, in other folders too.
add_test(NAME case_folder_runs
  COMMAND /usr/bin/python3 ${CMAKE_CURRENT_LIST_DIR}/check_folder_runs.py
          $<TARGET_FILE:tav2d> ${CMAKE_BINARY_DIR}/cases/folder_runs)
set_tests_properties(case_folder_runs PROPERTIES PROCESSORS 2 TIMEOUT 300 ENVIRONMENT "OMP_WAIT_POLICY=PASSIVE")
