// Which files the run works on and in which mode: from up to six command-line arguments, or
// from console prompts when there are none.
#include <unistd.h>

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "core/console.h"
#include "core/platform.h"
#include "core/stop.h"
#include "core/text.h"
#include "core/text_input.h"
#include "grid/grid.h"
#include "run/card_loop.h"
#include "run/run_control.h"
#include "services/paths.h"
#include "steering/steering.h"

namespace tav {

namespace {

constexpr size_t kNameLen = 200;

enum class NameKind { None, Cards, Sim };

// The first blank-delimited item of a typed line.
std::string first_item(const std::string& line) {
  const std::string t = trim(line);
  return fixlen(t.substr(0, t.find_first_of(" \t")), kNameLen);
}

std::string prompt_answer() {
  std::string line;
  con_read_line(line);
  return line;
}

// "0" or "none" (its first four characters) means no file.
bool means_no_file(const std::string& answer) {
  const std::string a = trim(answer);
  return (!a.empty() && a[0] == '0') || a.rfind("none", 0) == 0;
}

// A name given on the command line or at a prompt must be a regular file that can be read: a
// FIFO or a device would block the run, a directory or an unreadable file would run on defaults.
void require_exists(const std::string& name) {
  const std::string problem = input_file_problem(rtrim(name));
  if (!problem.empty()) {
    fatal_stop(Channel::Console, {"ERROR: " + rtrim(name) + " " + problem}, kPressAnyKeyAtMargin);
  }
}

// The steering pre-read: every line's keyword goes to STEERING_CARDS, END_PARAMETERS included.
void steering_preread(const std::string& path) {
  scan_keywords(path, [](const std::string& keyword) {
    STEERING_CARDS(keyword);
    return true;
  });
}

void take_cards_name(const std::string& name) {
  std::string dir, base, ext;
  SPLIT_PATH(name, dir, base, ext);
  run_files.cardfile = base + ".tavcards";
  run_files.flowdir = dir;
  run_files.cardbase = base;
  require_exists(name);
  run_control.flowon = true;
  run_control.cardinput = true;
  steering_preread(rtrim(name));
}

void take_sim_name(const std::string& name) {
  std::string dir, base, ext;
  SPLIT_PATH(name, dir, base, ext);
  run_files.wavesimfile = base + ".sim";
  run_files.wavedir = dir;
  run_files.wavebase = base;
  require_exists(name);
  run_control.waveon = true;
  run_control.runmode = RUN_STEERING;
}

NameKind take_name(const std::string& name) {
  std::string dir, base, ext;
  SPLIT_PATH(name, dir, base, ext);
  if (ext == "tavcards") {
    take_cards_name(name);
    return NameKind::Cards;
  }
  if (ext == "sim") {
    take_sim_name(name);
    return NameKind::Sim;
  }
  if (ext == "flp") {
    require_exists(name);
    // Nothing can read such a file, so the set-up would have no control file to read.
    fatal_stop(Channel::Console, {"ERROR: " + rtrim(name) + ": files with extension flp are not supported"},
               kPressAnyKeyAtMargin);
  }
  if (!file_exists(rtrim(name))) fatal_stop(Channel::Console, {"ERROR: File not found: " + rtrim(name)}, kPressAnyKeyAtMargin);
  fatal_stop(Channel::Console,
             {"ERROR: " + rtrim(name) + " is neither a TAV-Flow Card File (.tavcards) nor a TAV-Wave Sim File (.sim)"},
             kPressAnyKeyAtMargin);
}

// Where the log would go from the names given so far: beside the control file, or beside the
// simulation file when the control file has no directory or there is none (beside the first name
// when neither kind is given). The names' checks and the steering cards may still move it (a
// simulation file named on a card); until then, a line written to the log starts it here.
std::string log_dir(const std::vector<std::string>& names) {
  std::string cards_dir, sim_dir, first_dir;
  bool known_kind = false;
  for (const std::string& name : names) {
    std::string dir, base, ext;
    SPLIT_PATH(name, dir, base, ext);
    if (&name == &names.front()) first_dir = rtrim(dir);
    if (ext == "tavcards" && cards_dir.empty()) cards_dir = rtrim(dir);
    if (ext == "sim" && sim_dir.empty()) sim_dir = rtrim(dir);
    known_kind = known_kind || ext == "tavcards" || ext == "sim";
  }
  return !cards_dir.empty() ? cards_dir : !sim_dir.empty() ? sim_dir : known_kind ? "" : first_dir;
}

std::string log_place(const std::vector<std::string>& names) { return log_dir(names) + "TAV_DIAG.txt"; }

// The folder that the file system takes a directory prefix for: up to its last "/" (a "\" in a
// name is part of the name there).
std::string os_folder(const std::string& dir) {
  const std::string probe = rtrim(dir) + "x";
  const size_t slash = probe.find_last_of('/');
  return slash == std::string::npos ? "" : probe.substr(0, slash + 1);
}

// Holds a folder where this run writes its log or outputs, so that a second run there cannot write
// over them. A run that finds the folder held stops at once, on the console only: the log there
// is the running one's. A folder that cannot be locked is noted in `unlocked` (and the run goes
// on); a folder newly held loses the temporaries that ended runs left in it.
void hold_folder(const std::string& dir, const std::vector<std::string>& names, std::vector<std::string>* unlocked) {
  const std::string folder = os_folder(dir);
  std::string holder = "process " + std::to_string(static_cast<long>(::getpid())) + " running";
  for (const std::string& n : names) holder += " " + rtrim(n);
  const LocalDateTime t = local_datetime();
  holder += fmt::format(" since {:04d}-{:02d}-{:02d} {:02d}:{:02d}:{:02d}", t.year, t.month, t.day, t.hour, t.minute,
                        t.second);
  std::string other;
  switch (take_folder_lock(folder, holder, other)) {
    case FolderLock::Taken:
      if (unlocked) remove_dead_temporaries(folder);
      return;
    case FolderLock::Busy:
      diag_set_path("");
      fatal_stop(Channel::Console,
                 {"ERROR: The folder " + absolute_folder(folder) + " is in use by another run: " +
                      (other.empty() ? std::string("a process that has just started") : other),
                  "  A second run there would write over its log and outputs: wait for it to end,",
                  "  or give this run a folder of its own."},
                 kPressAnyKeyAtMargin);
    case FolderLock::Unavailable:
      if (unlocked) unlocked->push_back("WARNING: The folder " + absolute_folder(folder) +
                                        " cannot be held against a second run: " + other);
      return;
  }
}

// Starts this run's log at its place, so that a run that fails later never leaves an earlier
// run's log looking current. Where it cannot, a log that the run's first lines started where the
// names first put it takes the error too.
void start_log(std::string path) {
  const std::string problem = diag_move(path);
  if (!problem.empty()) {
    fatal_stop(Channel::Both, {"ERROR: The diagnostic log " + path + " " + problem}, kPressAnyKeyAtMargin);
  }
}

// One number of a command-line argument or a prompt's answer; false when the text is not one.
template <typename T>
bool read_number(const std::string& text, T& v) {
  ListReader r(text);
  r.read(v);
  return r.ok() && !r.last_null() && !r.slash_seen();
}

// A steering interval in hours, converted to seconds: finite and positive after the conversion.
bool steering_seconds(float hours, float& seconds) {
  seconds = hours * 3600.0f;
  return std::isfinite(seconds) && seconds > 0.0f;
}

// Arguments 3 to 6 are numbers in their ranges; anything else stops the run naming the argument.
[[noreturn]] void bad_arg(int k, const char* what, const std::string& text, const std::string& rule) {
  fatal_stop(Channel::Console, {"ERROR: Command-line argument " + std::to_string(k) + " (" + what + ") " + rule + ": " + text}, kPressAnyKeyAtMargin);
}

const std::string& arg_text(const std::vector<std::string>& args, int k) { return args[static_cast<size_t>(k - 1)]; }

float interval_arg_seconds(const std::vector<std::string>& args, int k, const char* what) {
  float hours = 0.0f, seconds = 0.0f;
  if (!read_number(arg_text(args, k), hours)) bad_arg(k, what, arg_text(args, k), "is not a number");
  if (!steering_seconds(hours, seconds)) bad_arg(k, what, arg_text(args, k), "must be a positive number of hours");
  return seconds;
}

int method_arg(const std::vector<std::string>& args, int k, const char* what, int hi) {
  int v = 0;
  if (!read_number(arg_text(args, k), v)) bad_arg(k, what, arg_text(args, k), "is not a number");
  if (v < 0 || v > hi) bad_arg(k, what, arg_text(args, k), "must lie between 0 and " + std::to_string(hi));
  return v;
}

[[noreturn]] void bad_answer(const char* what, const std::string& text, const std::string& rule) {
  fatal_stop(Channel::Console, {std::string("ERROR: The answer for the ") + what + " " + rule + ": " + rtrim(text)}, kPressAnyKeyAtMargin);
}

float typed_interval_seconds(const char* what) {
  const std::string line = prompt_answer();
  float hours = 0.0f, seconds = 0.0f;
  if (!read_number(line, hours)) bad_answer(what, line, "is not a number");
  if (!steering_seconds(hours, seconds)) bad_answer(what, line, "must be a positive number of hours");
  return seconds;
}

int typed_method(const char* what, int hi) {
  const std::string line = prompt_answer();
  int v = 0;
  if (!read_number(line, v)) bad_answer(what, line, "is not a number");
  if (v < 0 || v > hi) bad_answer(what, line, "must lie between 0 and " + std::to_string(hi));
  return v;
}

void ask_methods() {
  con("Select the method for estimating the wave ");
  con("water levels from below and Press <RETURN>");
  con("  0 - wse(wave_time,wave_grid)=0.0");
  con("  1 - wse(wave_time,wave_grid)=wse(flow_time,flow_grid)");
  con("  2 - wse(wave_time,wave_grid)=tide(wave_time,flow_grid)");
  con("  3 - wse(wave_time,wave_grid)=wse(flow_time,flow_grid) ");
  con("        +tide(wave_time)-tide(flow_time)");
  steering.wlmethod = typed_method("water-level method", 3);
  con("Select the method for estimating the wave ");
  con("current velocities from below and Press <RETURN>");
  con("  0 - vel(wave_time,wave_grid)=0.0");
  con("  1 - vel(wave_time,wave_grid)=vel(flow_time,flow_grid)");
  steering.velmethod = typed_method("current method", 1);
  con("Select the method for estimating the wave ");
  con("bed elevations from below and Press <RETURN>");
  con("  0 - zb(wave_grid)=zb(wave_grid)");
  con("  1 - zb(wave_time,wave_grid)=zb(flow_time,flow_grid)");
  steering.bedmethod = typed_method("bed method", 1);
}

}  // namespace

void GET_RUN_ARGS(const std::vector<std::string>& args) {
  STEERING_DEFAULT();
  const int n = static_cast<int>(args.size());
  RUN_CONTROL& rc = run_control;
  RUN_FILES& rf = run_files;

  // Names.
  std::vector<std::string> names;
  if (n == 0) {
    con("Type name of TAV-Flow Card File or ");
    con("TAV-Wave Sim File and Press <RETURN>");
    names.push_back(first_item(prompt_answer()));
  } else {
    names.push_back(fixlen(args[0], kNameLen));
    if (n >= 2) names.push_back(fixlen(args[1], kNameLen));
  }
  // An error found from here on reaches the log where it would go so far; the log is started at
  // its place once that is known, so no other place is touched when nothing goes wrong. A run
  // working there already keeps its log: this one stops first.
  hold_folder(log_dir(names), names, nullptr);
  diag_set_path(log_place(names));
  std::vector<NameKind> kinds;
  for (const std::string& name : names) kinds.push_back(take_name(name));
  // Two names of one kind leave the other kind missing: a steered run without a wave model or
  // without a flow model cannot run.
  if (kinds.size() == 2 && kinds[0] == kinds[1]) {
    fatal_stop(
        Channel::Console,
        {kinds[0] == NameKind::Cards ? "ERROR: Two TAV-Flow Card Files given: the TAV-Wave Sim File is missing"
                                     : "ERROR: Two TAV-Wave Sim Files given: the TAV-Flow Card File is missing"},
        kPressAnyKeyAtMargin);
  }

  // Follow-up prompt for the other kind of file.
  if (n == 0) {
    if (rc.flowon && !rc.waveon) {
      con("Type name of TAV-Wave Sim File");
      con("or type 0 for none and Press <RETURN>");
      const std::string answer = prompt_answer();
      if (!means_no_file(answer)) {
        names.push_back(first_item(answer));
        hold_folder(log_dir(names), names, nullptr);
        diag_set_path(log_place(names));
        take_sim_name(names.back());
      }
    } else if (rc.waveon && !rc.flowon) {
      con("Type name of TAV-Flow Card File");
      con("or type 0 for none and Press <RETURN>");
      const std::string answer = prompt_answer();
      if (!means_no_file(answer)) {
        names.push_back(first_item(answer));
        hold_folder(log_dir(names), names, nullptr);
        diag_set_path(log_place(names));
        take_cards_name(names.back());
      }
    }
  }

  // Run mode, then steering interval and methods.
  bool steering_args = true;  // steps 7 to 9
  bool interval_arg = true;   // step 7
  if (rc.waveon && !rc.flowon && n <= 1) {
    rc.runmode = RUN_WAVE_ONLY;
    rf.cardbase = rf.wavebase;
    interval_arg = false;
  } else if (rc.waveon && rc.flowon && n <= 1) {
    interval_arg = false;
  } else if (rc.waveon && rc.flowon && n >= 2) {
    rc.runmode = RUN_STEERING;
  } else if (!rc.waveon && rc.flowon && n <= 1) {
    rc.runmode = RUN_FLOW_ONLY;
    steering_args = false;
  }
  if (steering_args) {
    if (interval_arg && n >= 3) steering.steerint = interval_arg_seconds(args, 3, "steering interval in hours");
    if (rc.runmode == RUN_STEERING && steering.steerint < 0.0f) {
      if (n == 0) {
        con("Type the steering interval");
        con("in hours and Press <RETURN>");
        steering.steerint = typed_interval_seconds("steering interval");
      } else {
        steering.steerint = 10800.0f;
      }
    }
    if (n >= 4) steering.wlmethod = method_arg(args, 4, "water-level method", 3);
    if (n >= 5) steering.velmethod = method_arg(args, 5, "current method", 1);
    if (n >= 6) steering.bedmethod = method_arg(args, 6, "bed method", 1);
    if (rc.runmode == RUN_STEERING && n == 0) ask_methods();
  }

  // Directories and derived names.
  if (is_blank(rf.wavedir) && !is_blank(rf.flowdir)) rf.wavedir = rf.flowdir;
  rf.diagfile = "TAV_DIAG.txt";
  rf.diagunit = 9;
  if (rc.flowon && !is_blank(rf.flowdir))
    rf.diagfile = rtrim(rf.flowdir) + "TAV_DIAG.txt";
  else if (rc.waveon && !is_blank(rf.wavedir))
    rf.diagfile = rtrim(rf.wavedir) + "TAV_DIAG.txt";
  // Every folder of the run's log and outputs is held before the log is started there.
  std::vector<std::string> unlocked;
  hold_folder(rf.diagfile, names, &unlocked);
  if (rc.flowon) hold_folder(rf.flowdir, names, &unlocked);
  if (rc.waveon) hold_folder(rf.wavedir, names, &unlocked);
  start_log(rf.diagfile);
  for (const std::string& line : unlocked) both(line);
  if (rc.runmode == RUN_WAVE_ONLY) return;
  rf.cardfile = fixlen(rtrim(rf.flowdir) + rf.cardfile, kNameLen);
  grid.gridfile = fixlen(rtrim(rf.flowdir) + rtrim(rf.cardbase) + "_grid.h5", kNameLen);
  rf.mpfile = fixlen(rtrim(rf.flowdir) + rtrim(rf.cardbase) + "_mp.h5", kNameLen);
  grid.telfile = fixlen(rtrim(rf.flowdir) + rtrim(rf.cardbase) + ".tel", kNameLen);
}

}  // namespace tav
