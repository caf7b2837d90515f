// One input of the fuzzing harness: the files of a run, the non-regular files put in place of
// some of them, the command line and what is typed at the prompts. A case is kept on disk as a
// directory holding its files and a case.txt that lists the rest, one item a line:
//   arg <text>            one command-line argument (in order; "arg" alone is an empty one)
//   stdin <text>          one line typed at the prompts
//   fifo <name>           a FIFO in place of the file
//   dir <name>            a directory in place of the file
//   link <name> <target>  a symbolic link (to a device, /proc/self/mem, ...)
//   expect <text>         kept regression cases: the run must stop with status 1 and an ERROR
//                         line holding this text, on the console and in TAV_DIAG.txt
//   expect-line <text>    the same, the ERROR line being exactly this text
//   nolog                 the log's own place is what the case damages: the ERROR line is looked
//                         for on the console only
//   unchanged <name>      the file must be left as the case gives it (an earlier run's output)
//   earlier <name>        an earlier run's result: a run that stops before its own results begin
//                         (before its time loop or first output) must leave it as it was
//   kill <seconds>        the run (the first, or the later one begun last) is killed by SIGKILL
//                         that long after it started
//   kill-in-write <n> <ms> the same, <ms> milliseconds after the n-th temporary of the run
//                         (name.tmp<pid>, a file it writes whole) appeared in the directory
//   run                   a later run in the same directory: the "arg" lines after it are its own;
//                         it starts once the run before it has ended, or
//   start <seconds>       that long after the run before it started (beside it)
//   finite <name>         an HDF5 output of the run: when the run ends with status 0, every
//                         floating-point value in it must be a number
// Lines beginning with "#" say why the case is kept.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace tav::fuzz {

struct Special {
  std::string kind;  // fifo, dir, link
  std::string name;
  std::string target;  // link only
};

// A SIGKILL planned for a run: `after` seconds after its start, or `delay_ms` after its
// `temporary`-th temporary file appeared; none when both are unset.
struct Kill {
  double after = -1.0;
  int temporary = 0;
  double delay_ms = 0.0;
  bool planned() const { return after >= 0.0 || temporary > 0; }
};

// A run after the case's first, in the same directory.
struct LaterRun {
  std::vector<std::string> args;
  double start = -1.0;  // seconds after the run before it started; < 0: once that one has ended
  Kill kill;
};

struct FuzzCase {
  std::string name;
  std::vector<std::pair<std::string, std::string>> files;  // name, bytes
  std::vector<Special> specials;
  std::vector<std::string> args;
  std::vector<std::string> stdin_lines;
  std::string expect;
  bool expect_whole_line = false;
  bool nolog = false;
  std::vector<std::string> unchanged;
  std::vector<std::string> earlier;
  std::vector<std::string> finite;
  std::vector<std::string> notes;
  Kill kill;                    // of the first run
  std::vector<LaterRun> later;  // runs after it, in order

  bool several_runs() const { return kill.planned() || !later.empty(); }

  std::string* file(const std::string& name);
  void set_file(const std::string& name, std::string bytes);
  void remove_file(const std::string& name);
};

bool save_case(const FuzzCase& c, const std::string& dir);
bool load_case(const std::string& dir, FuzzCase& c);

// Writes the case's files and non-regular files into dir (which must exist and be empty).
bool materialise(const FuzzCase& c, const std::string& dir, std::string& problem);

}  // namespace tav::fuzz
