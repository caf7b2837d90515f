// Runs the real executable on a case, in a scratch directory, with a time limit, and judges the
// outcome. A run passes when it ends by itself with status 0 or 1, without a sanitizer report, and
// says what happened: status 1 comes with an "ERROR" line, status 0 never does, every ERROR line is
// in the run's TAV_DIAG.txt too (when the run could create one), and a run that ends with status 0
// leaves no value that is not a number in the outputs the case names as finite. A case of several
// runs in one directory (kills, later runs, a run started beside another) is run by a driver
// process; each run is judged alone (a run the harness killed only for a sanitizer's report), and
// then by what the runs did to each other: no two working in one folder at once, no refusal while
// no other run lives, no temporaries of a killed run left once a later run took the folder, no
// hot-start file that a kill left unreadable.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "fuzz_case.h"

namespace tav::fuzz {

struct Outcome {
  int status = -1;       // exit status, -1 when killed
  int signal = 0;        // the signal that ended it
  bool timed_out = false;
  double seconds = 0.0;
  std::string console;   // standard output (its first and last megabyte when longer)
  std::string errors;    // standard error (likewise)
  std::vector<std::string> logs;  // every regular TAV_DIAG.txt left in the directory tree
  std::vector<std::string> changed;  // files the case keeps unchanged that the run changed
  std::vector<std::string> earlier_changed;  // the case's earlier results that the run changed
  // Cases of several runs (FuzzCase::several_runs): this outcome is the first run's, `later` the
  // others' in order. Per run: its process, whether the harness killed it as planned, whether
  // every run before it had ended when it started, whether a hot-start file lay in the directory
  // then; after the last run, the log of its folder and the temporaries (name.tmp<pid>) of this
  // run left in the directory.
  long pid = 0;
  bool killed = false;
  bool before_ended = true;
  bool hot_start_present = false;
  std::string folder;  // the directory of its control file, as the arguments give it
  std::string folder_log;
  std::vector<std::string> left_temporaries;
  std::vector<Outcome> later;
  std::vector<std::string> not_finite;       // the case's finite outputs holding a value that is not a number
};

enum class Verdict {
  Pass,
  LongRun,       // still in the time loop at the time limit: a long run, not a hang
  Hang,
  Crash,
  Sanitizer,
  BadStatus,
  SilentSuccess, // an ERROR line and status 0
  SilentStop,    // status 1 without an ERROR line
  NotLogged,     // an ERROR line missing from TAV_DIAG.txt
  LostResults,   // a run that stopped in its set-up changed an earlier run's results
  Unexpected,    // a kept regression case did not stop as it must
  // Cases of several runs in one directory:
  Doubled,          // two runs wrote one log: one worked beside another in the same folder
  StaleLock,        // a run refused its folder while no other run lived
  LeftTemporaries,  // a killed run's temporaries outlived a later run in the folder
  DamagedByKill,    // a killed run left a hot-start file that the next run cannot read
  NotFinite,     // a value that is not a number in an output of a run that ended with status 0
};

const char* verdict_name(Verdict v);
bool is_failure(Verdict v);

struct RunSettings {
  std::string exe;
  double timeout = 20.0;  // seconds
  bool sanitized = false;
  std::string lsan_suppressions;  // set by run_cases
};

// Runs a set of cases, `jobs` at a time, each in its own directory below `scratch`; calls
// done(index, outcome) in the order they finish. Cases come from next(index, case), which
// returns false when there are no more, so a long pass never holds all its inputs at once.
void run_cases(const std::function<bool(long, FuzzCase&)>& next, const RunSettings& s, int jobs,
               const std::string& scratch, const std::function<void(long, const FuzzCase&, const Outcome&)>& done);

// The ERROR lines of a console transcript: a line whose first word begins with "ERROR", or
// that holds "ERROR:" ("MAPPING ERROR: ...").
std::vector<std::string> error_lines(const std::string& console);

// A run refused because another works in its folder (its ERROR line).
bool refused_folder(const Outcome& o);

Verdict judge(const Outcome& o);
// A kept regression case: it must pass, stop with status 1, and show an ERROR line holding the
// expected text (or being it) on the console and the same line in TAV_DIAG.txt (unless the case
// damages the log's place), and leave the files it keeps unchanged as they were.
Verdict judge_regression(const Outcome& o, const FuzzCase& c);

}  // namespace tav::fuzz
