// Run control: the records every module reads (which files the run works on, in which mode, and
// the flow clock), the program's entry sequence, the banner and timing blocks, and the flow
// driver with its time-step control.
//
// Run modes are tested against 3 everywhere: equal to 3 means steering with the wave model,
// 3 or more means that wave forcing is present.
#pragma once

#include <array>
#include <string>
#include <vector>

namespace tav {

enum RUN_MODE : int {
  RUN_WAVE_ONLY = 1,
  RUN_FLOW_ONLY = 2,
  RUN_STEERING = 3,
  RUN_WAVE_DATASETS = 4,
  RUN_CONSTANT_WAVES = 5,
};

// Flow solution status, set by the flow step and read by the time-step control.
enum SOLUTION_STATUS : int {
  STATUS_FAILED = 0,
  STATUS_ITERATING = 1,
  STATUS_CONVERGED = 2,
  STATUS_SLOW = 3,
};

struct RUN_CONTROL {
  float version = 1.0f;
  int revision = 1;
  bool isrelease = true;
  std::string builddate = "12/12/2026";
  float inputversion = 0.0f;  // TAV_VERSION card
  int runmode = RUN_STEERING;
  bool flowon = false;
  bool waveon = false;
  bool cardinput = false;  // configured by a .tavcards control file
  int solstatus = STATUS_FAILED;
  bool debugmode = false;
  double cpustart = 0.0, cpuend = 0.0;      // processor seconds
  double clockstart = 0.0, clockend = 0.0;  // hours since 1899-12-30 00:00
  std::vector<std::string> args;            // command-line arguments, program name excluded
};

// File names of the run. Directories keep their trailing separator; relative names on cards are
// taken from flowdir.
struct RUN_FILES {
  int diagunit = 9;
  std::string diagfile;
  std::string flowdir;
  std::string cardbase;
  std::string cardfile;
  std::string mpfile;
  std::string wavesimfile;
  std::string wavedir;
  std::string wavebase;
  std::string wavedsetrs, wavedseths, wavedsettp, wavedsetdir, wavedsetdiss;
};

// The flow clock and the step-size state. Times relative to the start are single precision;
// calendar day numbers and the reference time are double.
struct FLOW_TIME {
  int nstep = 0;       // steps begun, spin-up included
  int nspinup = 0;     // spin-up iterations at the start time
  float dt = 0.0f;     // s
  float dtbase = 0.0f; // s, largest step
  float dtprev = 0.0f; // s
  float timesec = 0.0f;
  float timehrs = 0.0f;
  float tstart = 0.0f;   // s
  float durrun = 0.0f;   // h
  float tend = 0.0f;     // s
  float durramp = 0.0f;  // h
  float ramp = 0.0f;     // 0..1
  float wtime = -1.0f;   // above 1e-4: three time levels
  int iorder = 1;        // 2 when this step may use the three-level scheme
  int nsteady = 0;       // steps since the time step last changed
  int nhalf = 0;         // halvings in force: dt = dtbase / 2^nhalf
  std::array<int, 6> startdate{};  // year, month, day, hour, minute, second
  double startjday = 0.0;          // days since 1899-12-30 with fraction
  double reftime = 0.0;            // Julian date of the run's reference time
};

extern RUN_CONTROL run_control;
extern RUN_FILES run_files;
extern FLOW_TIME flow_time;

// Fills RUN_FILES and the run fields of RUN_CONTROL from the command line (args, program name
// excluded) or the console prompts. May stop the run.
void GET_RUN_ARGS(const std::vector<std::string>& args);

// Banner, summary and timing blocks, each on the console and then in the diagnostic log.
void PRINT_BANNER();
void RUN_SUMMARY();
void START_TIMING();
void END_TIMING();
// The lines of the end block that depend on the elapsed times (testable without waiting):
// clock time from hours elapsed, CPU time from processor seconds, and the speed field.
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
