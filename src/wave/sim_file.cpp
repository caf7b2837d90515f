// The simulation file and the file-name table, the way the simulation file's name reaches the
// wave model, and the small path and console routines of the wave model.
#include <algorithm>
#include <cmath>
#include <string>

#include "core/console.h"
#include "core/fortran_format.h"
#include "core/platform.h"
#include "core/stop.h"
#include "core/text.h"
#include "core/text_input.h"
#include "services/run_records.h"
#include "wave/wave.h"

namespace tav {

namespace {

constexpr size_t kNameField = 180;

// Position (0-based) of the last "\" or "/", npos without one.
size_t last_separator(const std::string& s) { return s.find_last_of("\\/"); }

// The part of a name after its last separator.
std::string name_part(const std::string& s) {
  const size_t k = last_separator(s);
  return k == std::string::npos ? s : s.substr(k + 1);
}

bool starts_with(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

// One keyword line: columns 1-6 the keyword, 7-186 the name. A keyword is known by its first
// three, four or five characters; SPEC2 is tested before SPEC.
void take_keyword_line(const std::string& rec, WAVE_FILE_NAMES& f, bool& olva_given) {
  const std::string key = first_chars(rec, 6);
  const std::string name = rec.size() > 6 ? trim(fixlen(rec.substr(6), kNameField)) : std::string();
  if (starts_with(key, "SPEC2"))
    f.spec2 = name;
  else if (starts_with(key, "SPEC"))
    f.spec = name;
  else if (starts_with(key, "OPTS"))
    f.opts = name;
  else if (starts_with(key, "CURR"))
    f.curr = name;
  else if (starts_with(key, "WAVE"))
    f.wave = name;
  else if (starts_with(key, "OBSE"))
    f.obse = name;
  else if (starts_with(key, "NEST"))
    f.nest = name;
  else if (starts_with(key, "RADS"))
    f.rads = name;
  else if (starts_with(key, "FRIC"))
    f.fric = name;
  else if (starts_with(key, "FREF"))
    f.fref = name;
  else if (starts_with(key, "BREF"))
    f.bref = name;
  else if (starts_with(key, "WIND"))
    f.wind = name;
  else if (starts_with(key, "OLVA")) {
    f.olva = name;
    olva_given = !name.empty();
  } else if (starts_with(key, "SELHT"))
    f.selht = name;
  else if (starts_with(key, "BREAK"))
    f.brk = name;
  else if (starts_with(key, "STRUC"))
    f.struc = name;
  else if (starts_with(key, "DEP"))
    f.dep = name;
  else if (starts_with(key, "SUR") || starts_with(key, "ETA"))
    f.sur = name;
  else if (starts_with(key, "MUD"))
    f.mud = name;
}

// The name as the 180-character blank-padded field holds it; a longer name keeps its length and
// still ends in blanks, so that its end is found.
std::string padded_name(const std::string& name) {
  return pad(name, std::max(kNameField, name.size() + 2));
}

}  // namespace

void READ_SIM_FILE(const std::string& path) {
  WAVE_FILE_NAMES& f = wave.files;
  f = WAVE_FILE_NAMES{};
  f.simpath = path;
  if (starts_with(path, "none")) return;
  TextUnit u;
  if (!u.open(path)) {
    both("ERROR: Could not open the wave simulation file: " + path);
    stop_run("", false);
  }
  // Header: the model word in columns 1-10, origin and angle free-format in columns 11-90. An
  // unreadable header leaves the defaults, without a directory.
  std::string rec;
  if (!u.read_record(rec)) return;
  const std::string word = first_chars(rec, 10);
  ListReader header(rec.size() > 10 ? fixlen(rec.substr(10), 80) : std::string());
  header.read(wave.x0).read(wave.y0).read(wave.grid_angle);
  if (!header.ok()) return;
  if (!std::isfinite(wave.x0) || !std::isfinite(wave.y0) || !std::isfinite(wave.grid_angle)) {
    both("ERROR: The grid origin or angle is not a finite number in the wave simulation file " + path);
    stop_run("", false);
  }
  wave.sin_angle = std::sin(wave.grid_angle * 0.017453292f);
  wave.cos_angle = std::cos(wave.grid_angle * 0.017453292f);

  bool olva_given = false;
  if (starts_with(word, "TAV") || starts_with(word, "NEVRO") || starts_with(word, "RIMBAL")) {
    while (u.read_record(rec)) take_keyword_line(rec, f, olva_given);
  }

  // Every name lies in the simulation file's directory, whatever directory it was given with.
  const size_t k = last_separator(path);
  f.simdir = k == std::string::npos ? std::string() : path.substr(0, k + 1);
  for (std::string* name : {&f.opts, &f.dep, &f.curr, &f.spec, &f.wave, &f.obse, &f.selht, &f.nest, &f.brk,
                            &f.rads, &f.struc, &f.sur, &f.mud, &f.fric, &f.fref, &f.bref, &f.spec2, &f.wind})
    *name = f.simdir + name_part(*name);
  // The OLVA output: the name its line gives, else the simulation file's base name with "_out.h5".
  if (olva_given) {
    f.olva = f.simdir + name_part(f.olva);
  } else {
    std::string base = name_part(path);
    if (const size_t dot = base.rfind('.'); dot != std::string::npos) base.erase(dot);
    f.olva = f.simdir + base + "_out.h5";
  }
}

void SIM_FILE_ARG(const std::vector<std::string>& args, std::string& name) {
  if (args.empty()) {
    name = rtrim(run_files.wavedir) + rtrim(run_files.wavesimfile);
    return;
  }
  name = args[0];
  if (!FILE_EXISTS(name)) {
    both("!ERROR - Simulation file \"" + rtrim(name) + "\" not found, use defaults.");
    name = "none";
  }
}

void WAVE_SIM_PATH(std::string& path) {
  path = rtrim(run_files.wavedir) + rtrim(run_files.wavesimfile);
  READ_SIM_FILE(path);
}

bool FILE_EXISTS(const std::string& name) { return file_exists(rtrim(name)); }

void PATH_DIR_PART(const std::string& path, std::string& dir) {
  const size_t k = last_separator(path);
  dir = k == std::string::npos ? std::string() : path.substr(0, k + 1);
}

void PATH_NAME_PART(std::string& path) {
  const std::string t = rtrim(path);
  const size_t k = last_separator(t);
  path = k == std::string::npos ? trim(t) : t.substr(k + 1);
}

void PATH_PREPEND(const std::string& dir, std::string& name) {
  const size_t first = name.find_first_not_of(' ');
  name = rtrim(dir) + (first == std::string::npos ? std::string() : rtrim(name.substr(first)));
}

void PRINT_CPU_TIME(double t0, double t1) {
  const double d = t1 - t0;
  const int hours = static_cast<int>(d / 3600.0);
  const int minutes = static_cast<int>((d - 3600.0 * hours) / 60.0);
  const double seconds = d - 3600.0 * hours - 60.0 * minutes;
  con(" CPU-TIME= " + fmt_I(hours, 4) + "h" + fmt_I(minutes, 2) + "m" + fmt_F(seconds, 10, 7) + "s");
}

int sim_name_end(const std::string& name) {
  return static_cast<int>(padded_name(name).find("  ")) + 1;
}

bool sim_name_swsteer(const std::string& name) {
  const std::string s = padded_name(name);
  const int L = std::max(sim_name_end(name), 12);
  return s.compare(static_cast<size_t>(L - 12), 7, "swsteer") == 0;
}

bool sim_name_cycle1(const std::string& name) { return sim_name_cycle_is(name, '1'); }

bool sim_name_cycle_is(const std::string& name, char digit) {
  const std::string s = padded_name(name);
  const int q = std::max(sim_name_end(name), 14);
  const std::string tail = s.substr(static_cast<size_t>(q - 14), 9);
  const std::string word = std::string(1, digit) + "swsteer";
  return tail == "\\" + word || tail == "/" + word;
}

bool sim_name_cycle_number(const std::string& name, int& cycle) {
  // Positions (1-based) L-18 .. L-12 precede "swsteer"; the number starts after the last
  // separator among them.
  const std::string s = padded_name(name);
  const int L = std::max(sim_name_end(name), 12);
  int first = L - 18;
  for (int p = L - 12; p >= L - 18 && p >= 1; --p) {
    if (s[static_cast<size_t>(p - 1)] == '\\' || s[static_cast<size_t>(p - 1)] == '/') {
      first = p + 1;
      break;
    }
  }
  first = std::max(first, 1);
  if (first > L - 12) return false;
  const std::string digits = trim(s.substr(static_cast<size_t>(first - 1), static_cast<size_t>(L - 12 - first + 1)));
  return read_fixed_int(digits, cycle) && !digits.empty();
}

}  // namespace tav
