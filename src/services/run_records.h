// The records of the run that every module reads: which files the run works on, in which mode,
// the flow clock and the flow solution status. Run control (src/run) fills them; they live here
// so that any layer may read them without including the driver.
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

// Flow solution status (RUN_CONTROL::solstatus).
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
  // Flow solution status. Written by HYDRO_INIT and hydro_solver_init (ITERATING at set-up), SOLVE
  // (ITERATING before its solver runs, FAILED at a NaN in debug mode), ICCG5 and SIP5 (FAILED when
  // they diverge) and FLOW_IMP (the step's outcome); read by TIMESTEP_CONTROL.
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
  bool prev_level_read = false;  // a hot start read the three-level scheme's older level
  int nsteady = 0;       // steps since the time step last changed
  int nhalf = 0;         // halvings in force: dt = dtbase / 2^nhalf
  std::array<int, 6> startdate{};  // year, month, day, hour, minute, second
  int iyearday = 0;                // start day of the year, 0 on 1 January
  double startjday = 0.0;          // days since 1899-12-30 with fraction
  double starthrs = 0.0;           // 24 * startjday
  double yearhrs = 0.0;            // 24 * day number of 1 January of the start year
  double hrsofyear = 0.0;          // hours from the start of the year to the start
  int nrampsteps = 0;              // base time steps in the ramp
  float ctime1 = 0.0f, ctime2 = 0.0f, ctime3 = 0.0f;  // three-level weights 1 + w/2, 1 + w, w/2
  double reftime = 0.0;            // Julian date of the run's reference time
};

extern RUN_CONTROL run_control;
extern RUN_FILES run_files;
extern FLOW_TIME flow_time;

}  // namespace tav
