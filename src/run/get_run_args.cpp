// Which files the run works on and in which mode: from up to six command-line arguments, or
// from console prompts when there are none.
#include <algorithm>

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

void require_exists(const std::string& name) {
  if (!file_exists(rtrim(name))) {
    fatal_stop(Channel::Console, {"ERROR: " + pad(name, kNameLen) + " does not exist"}, kPressAnyKeyAtMargin);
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
    if (!file_exists(rtrim(name))) {
      fatal_stop(Channel::Console, {"ERROR: " + rtrim(name) + " does not exist"}, kPressAnyKeyAtMargin);
    }
    // Nothing can read such a file, so the set-up would have no control file to read.
    fatal_stop(Channel::Console, {"ERROR: " + rtrim(name) + ": files with extension flp are not supported"},
               kPressAnyKeyAtMargin);
  }
  fatal_stop(Channel::Console, {"File not found: " + rtrim(name)}, kPressAnyKeyAtMargin);
}

// Arguments 3 to 6 are numbers; anything else stops the run naming the argument.
template <typename T>
T numeric_arg(const std::vector<std::string>& args, int k, const char* what) {
  ListReader r(args[static_cast<size_t>(k - 1)]);
  T v{};
  r.read(v);
  if (!r.ok() || r.last_null() || r.slash_seen()) {
    fatal_stop(Channel::Console,
               {"ERROR: Command-line argument " + std::to_string(k) + " (" + what +
                ") is not a number: " + args[static_cast<size_t>(k - 1)]},
               kPressAnyKeyAtMargin);
  }
  return v;
}

template <typename T>
T typed_number(const char* what) {
  const std::string line = prompt_answer();
  ListReader r(line);
  T v{};
  r.read(v);
  if (!r.ok() || r.last_null() || r.slash_seen()) {
    fatal_stop(Channel::Console,
               {std::string("ERROR: The answer for the ") + what + " is not a number: " + rtrim(line)},
               kPressAnyKeyAtMargin);
  }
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
  steering.wlmethod = std::clamp(typed_number<int>("water-level method"), 0, 3);
  con("Select the method for estimating the wave ");
  con("current velocities from below and Press <RETURN>");
  con("  0 - vel(wave_time,wave_grid)=0.0");
  con("  1 - vel(wave_time,wave_grid)=vel(flow_time,flow_grid)");
  steering.velmethod = std::clamp(typed_number<int>("current method"), 0, 1);
  con("Select the method for estimating the wave ");
  con("bed elevations from below and Press <RETURN>");
  con("  0 - zb(wave_grid)=zb(wave_grid)");
  con("  1 - zb(wave_time,wave_grid)=zb(flow_time,flow_grid)");
  steering.bedmethod = std::clamp(typed_number<int>("bed method"), 0, 1);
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
      if (!means_no_file(answer)) take_sim_name(first_item(answer));
    } else if (rc.waveon && !rc.flowon) {
      con("Type name of TAV-Flow Card File");
      con("or type 0 for none and Press <RETURN>");
      const std::string answer = prompt_answer();
      if (!means_no_file(answer)) take_cards_name(first_item(answer));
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
    if (interval_arg && n >= 3) steering.steerint = numeric_arg<float>(args, 3, "steering interval in hours") * 3600.0f;
    if (rc.runmode == RUN_STEERING && steering.steerint < 0.0f) {
      if (n == 0) {
        con("Type the steering interval");
        con("in hours and Press <RETURN>");
        steering.steerint = typed_number<float>("steering interval") * 3600.0f;
      } else {
        steering.steerint = 10800.0f;
      }
    }
    if (n >= 4) steering.wlmethod = numeric_arg<int>(args, 4, "water-level method");
    if (n >= 5) steering.velmethod = numeric_arg<int>(args, 5, "current method");
    if (n >= 6) steering.bedmethod = numeric_arg<int>(args, 6, "bed method");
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
  diag_set_path(rf.diagfile);
  if (rc.runmode == RUN_WAVE_ONLY) return;
  rf.cardfile = fixlen(rtrim(rf.flowdir) + rf.cardfile, kNameLen);
  grid.gridfile = fixlen(rtrim(rf.flowdir) + rtrim(rf.cardbase) + "_grid.h5", kNameLen);
  rf.mpfile = fixlen(rtrim(rf.flowdir) + rtrim(rf.cardbase) + "_mp.h5", kNameLen);
  grid.telfile = fixlen(rtrim(rf.flowdir) + rtrim(rf.cardbase) + ".tel", kNameLen);
}

}  // namespace tav
