// The wave options: defaults, the options file in its fixed or tagged layout, the override file
// "std.dat", the thread count, the range checks and the echo at every spectrum.
#include <omp.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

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

// One option: an integer or a real member of WAVE_OPTIONS, and its name in messages.
struct OptionSlot {
  int WAVE_OPTIONS::*i = nullptr;
  float WAVE_OPTIONS::*f = nullptr;
  const char* name = "";
  void read(ListReader& r, WAVE_OPTIONS& o) const {
    if (i)
      r.read(o.*i);
    else
      r.read(o.*f);
  }
  void copy(const WAVE_OPTIONS& from, WAVE_OPTIONS& to) const {
    if (i)
      to.*i = from.*i;
    else
      to.*f = from.*f;
  }
};

// The 25 values of the fixed layout's first line and of "std.dat", in their order.
const OptionSlot kLineOrder[] = {
    {&WAVE_OPTIONS::iprp, nullptr, "iprp"},     {&WAVE_OPTIONS::icur, nullptr, "icur"},
    {&WAVE_OPTIONS::ibk, nullptr, "ibk"},       {&WAVE_OPTIONS::irs, nullptr, "irs"},
    {&WAVE_OPTIONS::kout, nullptr, "kout"},     {&WAVE_OPTIONS::ibnd, nullptr, "ibnd"},
    {&WAVE_OPTIONS::iwet, nullptr, "iwet"},     {&WAVE_OPTIONS::ibf, nullptr, "ibf"},
    {&WAVE_OPTIONS::iark, nullptr, "iark"},     {&WAVE_OPTIONS::iarkr, nullptr, "iarkr"},
    {nullptr, &WAVE_OPTIONS::akap, "akap"},     {nullptr, &WAVE_OPTIONS::bf, "bf"},
    {nullptr, &WAVE_OPTIONS::ark, "ark"},       {nullptr, &WAVE_OPTIONS::arkr, "arkr"},
    {&WAVE_OPTIONS::iwvbk, nullptr, "iwvbk"},   {&WAVE_OPTIONS::nonln, nullptr, "nonln"},
    {&WAVE_OPTIONS::igrav, nullptr, "igrav"},   {&WAVE_OPTIONS::irunup, nullptr, "irunup"},
    {&WAVE_OPTIONS::imud, nullptr, "imud"},     {&WAVE_OPTIONS::iwnd, nullptr, "iwnd"},
    {&WAVE_OPTIONS::isolv, nullptr, "isolv"},   {&WAVE_OPTIONS::iolva, nullptr, "iolva"},
    {&WAVE_OPTIONS::iproc, nullptr, "iproc"},   {&WAVE_OPTIONS::iview, nullptr, "iview"},
    {&WAVE_OPTIONS::iroll, nullptr, "iroll"},
};
constexpr int kLineValues = 25;
constexpr int kStdIbk = 3;   // place of ibk in "std.dat"
constexpr int kStdKout = 5;  // place of kout
constexpr int kStdIwet = 7;  // the places from iwet on replace the options

// A value in an option's place that is not a number ("x", "nan" for an integer option) would leave
// the option and every later one of the line at their defaults without a word.
[[noreturn]] void not_a_number(const char* option, const std::string& file) {
  both(std::string("ERROR: The wave option ") + option + " is not a number in " + file);
  stop_run("", false);
}

// Reads the values of one option line of `file` in order into o; the number of places read (a
// read stops at the end of the line; a value that is not a number stops the run).
int read_option_line(const std::string& line, WAVE_OPTIONS& o, const std::string& file) {
  ListReader r(fixlen(line, 150));
  int n = 0;
  for (const OptionSlot& s : kLineOrder) {
    s.read(r, o);
    if (r.status() > 0) not_a_number(s.name, file);
    if (!r.ok()) break;
    ++n;
  }
  return n;
}

struct Tag {
  const char* text;
  OptionSlot slot;  // none for "!free"
};

// Tried at each column in this order; "!iark" and "!ark" only when no "r" follows.
const Tag kTags[] = {
    {"!free", {}},
    {"!iprp", {&WAVE_OPTIONS::iprp, nullptr, "iprp"}},
    {"!icur", {&WAVE_OPTIONS::icur, nullptr, "icur"}},
    {"!ibre", {&WAVE_OPTIONS::ibk, nullptr, "ibk"}},
    {"!irs", {&WAVE_OPTIONS::irs, nullptr, "irs"}},
    {"!kout", {&WAVE_OPTIONS::kout, nullptr, "kout"}},
    {"!inest", {&WAVE_OPTIONS::inest, nullptr, "inest"}},
    {"!ibnd", {&WAVE_OPTIONS::ibnd, nullptr, "ibnd"}},
    {"!iwet", {&WAVE_OPTIONS::iwet, nullptr, "iwet"}},
    {"!ibf", {&WAVE_OPTIONS::ibf, nullptr, "ibf"}},
    {"!iark", {&WAVE_OPTIONS::iark, nullptr, "iark"}},
    {"!iarkr", {&WAVE_OPTIONS::iarkr, nullptr, "iarkr"}},
    {"!akap", {nullptr, &WAVE_OPTIONS::akap, "akap"}},
    {"!bf", {nullptr, &WAVE_OPTIONS::bf, "bf"}},
    {"!ark", {nullptr, &WAVE_OPTIONS::ark, "ark"}},
    {"!arkr", {nullptr, &WAVE_OPTIONS::arkr, "arkr"}},
    {"!iwvb", {&WAVE_OPTIONS::iwvbk, nullptr, "iwvbk"}},
    {"!nonln", {&WAVE_OPTIONS::nonln, nullptr, "nonln"}},
    {"!igrav", {&WAVE_OPTIONS::igrav, nullptr, "igrav"}},
    {"!irunu", {&WAVE_OPTIONS::irunup, nullptr, "irunup"}},
    {"!imud", {&WAVE_OPTIONS::imud, nullptr, "imud"}},
    {"!iwnd", {&WAVE_OPTIONS::iwnd, nullptr, "iwnd"}},
    {"!isolv", {&WAVE_OPTIONS::isolv, nullptr, "isolv"}},
    {"!iolva", {&WAVE_OPTIONS::iolva, nullptr, "iolva"}},
    {"!iproc", {&WAVE_OPTIONS::iproc, nullptr, "iproc"}},
    {"!iview", {&WAVE_OPTIONS::iview, nullptr, "iview"}},
    {"!iroll", {&WAVE_OPTIONS::iroll, nullptr, "iroll"}},
};

const Tag* find_tag(const std::string& line) {
  for (size_t p = 0; p < 75 && p < line.size(); ++p) {
    if (line[p] != '!') continue;
    for (const Tag& t : kTags) {
      const size_t n = std::char_traits<char>::length(t.text);
      if (line.compare(p, n, t.text) != 0) continue;
      const bool prefix_only = std::string_view(t.text) == "!iark" || std::string_view(t.text) == "!ark";
      if (prefix_only && p + n < line.size() && line[p + n] == 'r') continue;
      return &t;
    }
  }
  return nullptr;
}

// The n cells (i j pairs, free format over as many lines as they take) after a "!kout" or
// "!inest" line, then the lines blank in columns 1-10 that follow them (at most 80).
void read_tagged_cells(TextUnit& u, long long n, const char* tag, Array2<int>& cells, Array1<int>& recs) {
  // Grown as the cells are read: a count the file does not hold takes no memory.
  std::vector<int> ij, rec_of;
  ListReader r(u);
  for (long long k = 0; k < 2 * n; ++k) {
    int v = 0;
    r.read(v);
    if (!r.ok() || r.last_null() || r.slash_seen()) {
      both("ERROR: Could not read cell " + std::to_string(k / 2 + 1) + " of the " + std::to_string(n) +
           " cells after " + tag + " in the wave options file " + u.path());
      stop_run("", false);
    }
    ij.push_back(v);
    if (k % 2 == 1) rec_of.push_back(u.position());
  }
  cells.resize(2, static_cast<int>(n));
  recs.resize(static_cast<int>(n));
  for (int k = 1; k <= static_cast<int>(n); ++k) {
    cells(1, k) = ij[static_cast<size_t>(2 * (k - 1))];
    cells(2, k) = ij[static_cast<size_t>(2 * (k - 1) + 1)];
    recs(k) = rec_of[static_cast<size_t>(k - 1)];
  }
  std::string rec;
  for (int skipped = 0; skipped < 80; ++skipped) {
    if (!u.read_record(rec)) return;
    if (!is_blank(fixlen(rec, 10))) {
      u.backspace();
      return;
    }
  }
}

// An infinite or NaN coefficient would pass every range check and spread through the results.
void check_finite(const std::string& file) {
  const WAVE_OPTIONS& o = wave.opt;
  const std::pair<const char*, float> reals[] = {{"akap", o.akap}, {"bf", o.bf}, {"ark", o.ark}, {"arkr", o.arkr}};
  for (const auto& [name, v] : reals) {
    if (std::isfinite(v)) continue;
    both(std::string("ERROR: The wave option ") + name + " is not a finite number in " + file);
    stop_run("", false);
  }
}

void keep_range(float& v, float limit, const char* message) {
  if (v > limit) {
    wave_note(message);
    v = limit;
  }
}

}  // namespace

void wave_options_default() {
  WAVE_OPTIONS& o = wave.opt;
  const int inest = o.inest;
  Array2<int> ijnest = std::move(o.ijnest);
  Array1<int> ijnest_rec = std::move(o.ijnest_rec);
  o = WAVE_OPTIONS{};
  o.inest = inest;
  o.ijnest = std::move(ijnest);
  o.ijnest_rec = std::move(ijnest_rec);
  wave.i2nd = 0;
  wave.bwd_pass = 0;
  wave.nspec = 1;
  wave.nspec2 = 1;
}

void wave_read_tagged_options(TextUnit& u) {
  WAVE_OPTIONS& o = wave.opt;
  u.rewind();
  std::string rec;
  for (int nline = 0; nline < 500; ++nline) {
    if (!u.read_record(rec)) return;
    const std::string line = fixlen(rec, 80);
    const Tag* tag = find_tag(line);
    if (!tag) {
      if (is_blank(line)) continue;
      return;  // an untagged line ends the options
    }
    if (!tag->slot.i && !tag->slot.f) continue;  // "!free"
    ListReader r(line);
    tag->slot.read(r, o);
    if (r.status() > 0) not_a_number(tag->slot.name, u.path() + " (record " + std::to_string(u.position()) + ")");
    // A negative kout asks for heights only, of its |kout| cells, which follow all the same.
    if (tag->slot.i == &WAVE_OPTIONS::kout && o.kout != 0)
      read_tagged_cells(u, std::llabs(o.kout), tag->text, o.ijsel, o.ijsel_rec);
    else if (tag->slot.i == &WAVE_OPTIONS::inest && o.inest >= 1)
      read_tagged_cells(u, o.inest, tag->text, o.ijnest, o.ijnest_rec);
  }
}

int wave_apply_std_dat(const std::string& line) {
  WAVE_OPTIONS& o = wave.opt;
  WAVE_OPTIONS v = o;
  v.ibk = 0;
  const int n = read_option_line(line, v, "std.dat");
  if (n == kLineValues) o.kout = v.kout;
  for (int k = kStdIwet; k <= n; ++k) kLineOrder[k - 1].copy(v, o);
  return n >= kStdIbk ? v.ibk : 0;
}

int wave_thread_count(int iproc, int isolv, int procs) {
  if (iproc == 0) iproc = 1;
  if (isolv != 0) iproc = 1;
  if (iproc >= 2 && procs >= 2) iproc = std::min(iproc, procs);
  return iproc;
}

void wave_read_options() {
  WAVE_OPTIONS& o = wave.opt;
  wave_options_default();
  TextUnit& u = wave.opt_unit;
  std::string first;
  u.rewind();
  wave.opt_fixed = !(u.read_record(first) && fixlen(first, 80).find('!') != std::string::npos);
  if (wave.opt_fixed)
    read_option_line(first, o, u.path());
  else
    wave_read_tagged_options(u);
  check_finite(u.path());

  int ibk_std = 0;
  if (file_exists("std.dat")) {
    TextUnit s;
    std::string line;
    if (s.open("std.dat")) s.read_record(line);
    ibk_std = wave_apply_std_dat(line);
    check_finite("std.dat");
  }

  o.iproc = wave_thread_count(o.iproc, o.isolv, processors_available());
  // A steered run keeps the flow model's thread count. A wave-only run takes iproc threads, one
  // included: left alone, the run time's own count (every processor) would serve a run that asked
  // for one, and several such runs side by side would crowd the computer.
  if (run_control.runmode != RUN_STEERING) omp_set_num_threads(o.iproc);

  if (o.ibk < ibk_std) {
    o.ibk = ibk_std;
    con(" *** Reset dissipation index to" + list_item(o.ibk) + "  ***");
  }
  keep_range(o.akap, 4.0f, "*** diffraction coef akap > 4, reset to 4 ***");
  keep_range(o.bf, 1.0f, "*** bed friction index bf > 1, reset to 1 ***");
  if (o.ibf == 0) o.bf = 0.0f;
  keep_range(o.ark, 1.0f, "*** norm reflect index ark > 1, reset to 1 ***");
  keep_range(o.arkr, 1.0f, "*** sea reflect index arkr > 1, reset to 1 ***");
  // Chained steering cycles write no OLVA output.
  if (sim_name_swsteer(wave.files.simpath)) o.iolva = 0;
  wave_open_selected_outputs();
}

void wave_open_selected_outputs() {
  const WAVE_OPTIONS& o = wave.opt;
  if (o.kout == 0 || o.iolva == 2) return;
  if (o.kout > 0) wave.obse_out.open(wave.files.obse);
  wave.selht_out.open(wave.files.selht);
}

std::vector<std::string> wave_options_echo_lines() {
  const WAVE_OPTIONS& o = wave.opt;
  const std::string gap = "     ";
  auto ints = [&](std::initializer_list<int> v) {
    std::string s;
    for (int x : v) s += (s.empty() ? "" : gap) + fmt_I(x, 3);
    return s;
  };
  return {
      " iprp    icur    ibk     irs    kout     ibnd     iwet    ibf     iark    iarkr",
      ints({o.iprp, o.icur, o.ibk, o.irs}) + "   " + fmt_I(o.kout, 5) + gap +
          ints({o.ibnd, o.iwet, o.ibf, o.iark, o.iarkr}),
      "",
      " akap    bf      ark     arkr   iwvbk    nonln    igrav   irunup  imud    iwnd ",
      fmt_F(o.akap, 7, 4) + " " + fmt_F(o.bf, 7, 4) + " " + fmt_F(o.ark, 7, 4) + " " + fmt_F(o.arkr, 7, 4) + " " +
          ints({o.iwvbk, o.nonln, o.igrav, o.irunup, o.imud, o.iwnd}),
      "",
      " isolv   iolva   iproc   iview   iroll",
      ints({o.isolv, o.iolva, o.iproc, o.iview, o.iroll}),
      "",
  };
}

}  // namespace tav
