// Run control: the program's entry sequence, the banner and timing blocks, and the flow driver
// with its time-step control. The records they fill, which every module reads, are in
// services/run_records.h.
#pragma once

#include <string>
#include <vector>

#include "services/run_records.h"

namespace tav {

// Fills RUN_FILES and the run fields of RUN_CONTROL from the command line (args, program name
// excluded) or the console prompts. May stop the run.
void GET_RUN_ARGS(const std::vector<std::string>& args);

// Banner, summary and timing blocks, each on the console and then in the diagnostic log.
void PRINT_BANNER();
void RUN_SUMMARY();
void START_TIMING();
void END_TIMING();
// The lines of the end block that depend on the elapsed times (testable without waiting):
// clock time from hours elapsed, CPU time from processor seconds, and the speed field (hours
// simulated, from the run's own start, per hour of clock time).
std::string clock_time_line(double elapsed_hours);
std::string cpu_time_line(double cpu_seconds_used);
std::string speed_line(float timehrs, double elapsed_hours);
// "  yyyy-mm-dd hh:mm:ss"
std::string datetime_line(int year, int month, int day, int hour, int minute, int second);

// The flow run: set-up, time loop, release.
void FLOW_DRIVER();
void FLOW_SETUP();
// The set-up's "Reading Grid" step: the reader chosen by the telescoping file or the grid type,
// then the geometry.
void flow_setup_read_grid();
void TIMESTEP_CONTROL();
void UPDATE();
// A time step that cannot carry the run to its end (none, or too small for the clock) stops the
// run; the set-up checks it with the other inputs, before any earlier result is replaced.
void check_time_step();

// Routines that no driver calls yet.
// Cell latitudes (grid.celllat, per active cell) from the float property "Lats" of the group that
// CELL_LATITUDES names (its path up to the last "/") in the file it names (the model-parameter
// file by default). An unreadable "Lats" gives zero latitudes, avglat 0 and a console line.
void READ_CELL_LATITUDES();
// Releases the flow state.
void FLOW_FINISH();
// With MAKE_FLOW_1D 1 on a Cartesian grid: every active cell of a column gets the column's mean
// u, v and p, and the speed of the mean current. `value` is returned unchanged.
void FLOW_MAKE_1D(float& value);

}  // namespace tav
