// The structure cards and the culvert block.
//
// A card whose values depend on a count is read in two passes over the same lines: its line alone
// (the count, and the end positions or schedule kinds, must stand there), then the whole card
// again from its keyword in file mode, where the cell lists and per-structure values may run on
// over the following lines; the card loop goes on after the last line read. A count sizes arrays
// only once the values it asks for are known to follow. Every number is read against what it can
// mean (the range rule of the card API); a second card of a kind stops the run, since the records
// are sized once and never extended.
#include <fmt/format.h>

#include <cmath>
#include <string>
#include <vector>

#include "cards/cards.h"
#include "core/console.h"
#include "core/stop.h"
#include "core/text.h"
#include "core/text_input.h"
#include "hydro/flow_state.h"
#include "processes/structures.h"

namespace tav {

namespace {

constexpr float kDegToRad = 0.017453292f;
constexpr int kCulvertBlockLines = 20;

TextUnit& card_unit() { return fortran_unit(kCardUnit); }

// The next value of a card read again: missing, null or unreadable stops the run.
template <typename T>
T next_value(CardReread& c) {
  T v{};
  c.values.read(v);
  check_card_values(c, card_unit());
  return v;
}

std::string next_word(CardReread& c, size_t width = kKeywordLen) {
  std::string w;
  c.values.read(w, width);
  check_card_values(c, card_unit());
  return w;
}

// The next value within `range`; the stop names the value and what it is.
template <typename T>
T ranged(CardReread& c, const CardRange& range, const std::string& what) {
  T v = next_value<T>(c);
  check_card_range(c.keyword, v, range, {}, fmt::format("{} ({})", v, what));
  return v;
}

CardRange raised_to(double lo) {
  CardRange r = at_least(lo);
  r.clamp = true;
  return r;
}

void given_once(bool& read, const std::string& keyword) {
  if (read) fatal_stop(Channel::Both, {"ERROR: Card " + rtrim(keyword) + " given twice"});
  read = true;
}

void culverts_once(const std::string& keyword) {
  if (!culverts.card_read) {
    culverts.card_read = true;
    return;
  }
  fatal_stop(Channel::Both, {"ERROR: Card " + rtrim(keyword) + " given twice",
                             "  Culverts come from one CULVERT card or one CULVERT_BEGIN block."});
}

[[noreturn]] void invalid_in_card(const std::string& keyword, const std::string& what,
                                  const std::string& detail) {
  fatal_stop(Channel::Both, {"ERROR: Invalid value in card " + rtrim(keyword) + ": " + what, "  " + detail});
}

// `need` more values must follow: on the card's line for a line-mode re-read, in the file for a
// file-mode one.
void check_values_follow(const CardReread& c, long long need, const std::string& what) {
  const long long left = c.values.values_left();
  if (need <= left) return;
  invalid_in_card(c.keyword, what,
                  fmt::format("It needs {} more values; at most {} follow {}.", need, left,
                              c.line.empty() ? "in the file" : "on the card's line"));
}

// End positions e(1..n) of a cumulative list with e(0) = 0, from the card's line: none may lie
// below the one before it.
Array1<int> end_positions(CardReread& line, int n, const char* kind) {
  check_values_follow(line, n, fmt::format("{} end positions", n));
  Array1<int> e(0, n);
  for (int i = 1; i <= n; ++i) e(i) = ranged<int>(line, at_least(e(i - 1)), fmt::format("end position of {} {}", kind, i));
  return e;
}

// The card read again from its keyword in file mode, standing after its first `skip` values (the
// count and the end positions, or the kinds and end positions, read already from its line).
CardReread reread_after(int skip) {
  CardReread c = reread_card(card_unit(), CardMode::File);
  for (int k = 1; k <= skip; ++k) next_value<int>(c);
  return c;
}

// The count of structures on a TIDE_GATE, WEIR or RUBBLE_MOUND card (0: the card is done,
// nothing allocated).
int cell_list_head(CardReread& line, const char* kind) {
  return ranged<int>(line, at_least(0), fmt::format("number of {}s", kind));
}

// The cells of all structures, then (widths) one width factor per cell.
void cell_list(CardReread& c, int ncells, Array1<int>& cells, Array1<float>* widths, const char* kind) {
  cells.resize(ncells);
  for (int j = 1; j <= ncells; ++j) cells(j) = next_value<int>(c);
  if (!widths) return;
  widths->resize(ncells);
  for (int j = 1; j <= ncells; ++j)
    (*widths)(j) = ranged<float>(c, at_least(0.0), fmt::format("width factor of {} cell {}", kind, j));
}

int opposite(int dir) { return dir <= 2 ? dir + 2 : dir - 2; }

void tide_gate_card(const std::string& keyword) {
  TIDE_GATE_DATA& t = tidegates;
  given_once(t.card_read, keyword);
  CardReread line = reread_card(card_unit(), CardMode::Line);
  const int n = cell_list_head(line, "gate");
  t.ntidegates = n;
  if (n == 0) return;
  const Array1<int> e = end_positions(line, n, "gate");
  const int ncells = e(n);
  CardReread c = reread_after(1 + n);
  check_values_follow(c, 2LL * ncells + 6LL * n, fmt::format("{} cells", ncells));
  t.tg_cellend = e;
  cell_list(c, ncells, t.tg_cells, &t.tg_width, "gate");
  t.tg_dir.resize(n);
  t.tg_dir_opp.resize(n);
  t.tg_coef.resize(n, 2);
  t.tg_opening.resize(n);
  t.tg_bottom.resize(n);
  t.tg_method.resize(n);
  t.tg_qsum.resize(n);
  for (int g = 1; g <= n; ++g) {
    const std::string of = fmt::format(" of gate {}", g);
    t.tg_dir(g) = ranged<int>(c, between(1, 4), "direction code" + of);
    t.tg_coef(g, 1) = ranged<float>(c, at_least(0.0), "coefficient for flow direction 1" + of);
    t.tg_coef(g, 2) = ranged<float>(c, at_least(0.0), "coefficient for flow direction 2" + of);
    t.tg_opening(g) = ranged<float>(c, above(0.0), "opening" + of);
    t.tg_bottom(g) = ranged<float>(c, any_number(), "bottom elevation" + of);
    t.tg_method(g) = ranged<int>(c, between(1, 2), "method code" + of);
    t.tg_dir_opp(g) = opposite(t.tg_dir(g));
  }
  t.tg_isopen.resize(ncells);
  t.tg_q.resize(ncells);
  t.tg_dq1.resize(ncells);
  t.tg_dq2.resize(ncells);
}

// The kinds and end positions stand on the card's line, the values may run on. The card sizes
// itself by the gates read before it; a periodic schedule needs its three values.
void tide_gate_schedule_card(const std::string& keyword) {
  TIDE_GATE_DATA& t = tidegates;
  given_once(t.sched_read, keyword);
  const int n = t.ntidegates;
  CardReread line = reread_card(card_unit(), CardMode::Line);
  check_values_follow(line, 2LL * n, fmt::format("{} schedule kinds and end positions", 2 * n));
  Array1<int> kind(n);
  for (int g = 1; g <= n; ++g) kind(g) = next_value<int>(line);
  const Array1<int> e = end_positions(line, n, "gate");
  const int m = e(n);
  for (int g = 1; g <= n; ++g) {
    if (kind(g) == 1 && e(g) - e(g - 1) < 3) {
      invalid_in_card(keyword, fmt::format("gate {} has {} schedule values", g, e(g) - e(g - 1)),
                      "A periodic schedule (kind 1) takes its start, period and open duration in hours.");
    }
  }
  t.tg_sched_type = kind;
  t.tg_sched_end = e;
  if (m == 0) {
    t.tg_sched_val.resize(0);
    return;
  }
  // The last end position sizes the values: they must follow before anything is sized by it.
  CardReread c = reread_after(2 * n);
  check_values_follow(c, m, fmt::format("{} schedule values", m));
  t.tg_sched_val.resize(m);
  for (int k = 1; k <= m; ++k) t.tg_sched_val(k) = ranged<float>(c, any_number(), fmt::format("schedule value {}", k));
}

void weir_card(const std::string& keyword) {
  WEIR_DATA& w = weirs;
  given_once(w.card_read, keyword);
  CardReread line = reread_card(card_unit(), CardMode::Line);
  const int n = cell_list_head(line, "weir");
  w.nweirs = n;
  if (n == 0) return;
  const Array1<int> e = end_positions(line, n, "weir");
  const int ncells = e(n);
  CardReread c = reread_after(1 + n);
  check_values_follow(c, 2LL * ncells + 6LL * n, fmt::format("{} cells", ncells));
  w.wr_cellend = e;
  cell_list(c, ncells, w.wr_cells, &w.wr_width, "weir");
  w.wr_dir.resize(n);
  w.wr_dir_opp.resize(n);
  w.wr_type.resize(n);
  w.wr_coef.resize(n, 2);
  w.wr_crest.resize(n);
  w.wr_method.resize(n);
  w.wr_qsum.resize(n);
  for (int v = 1; v <= n; ++v) {
    const std::string of = fmt::format(" of weir {}", v);
    w.wr_dir(v) = ranged<int>(c, between(1, 4), "direction code" + of);
    w.wr_type(v) = next_value<int>(c);
    w.wr_coef(v, 1) = ranged<float>(c, at_least(0.0), "coefficient for flow direction 1" + of);
    w.wr_coef(v, 2) = ranged<float>(c, at_least(0.0), "coefficient for flow direction 2" + of);
    w.wr_crest(v) = ranged<float>(c, any_number(), "crest elevation" + of);
    w.wr_method(v) = ranged<int>(c, between(1, 2), "method code" + of);
    w.wr_dir_opp(v) = opposite(w.wr_dir(v));
  }
  w.wr_q.resize(ncells);
  w.wr_dq1.resize(ncells);
  w.wr_dq2.resize(ncells);
}

// Every CULVERT_DATA array with n entries, zero.
void allocate_culverts(int n) {
  CULVERT_DATA& v = culverts;
  v.nculverts = n;
  v.cv_cells.resize(n, 2);
  for (auto* a : {&v.cv_type, &v.cv_flap}) a->resize(n);
  for (auto* a : {&v.cv_radius, &v.cv_width, &v.cv_height, &v.cv_invert1, &v.cv_invert2, &v.cv_length,
                  &v.cv_entryloss1, &v.cv_entryloss2, &v.cv_exitloss1, &v.cv_exitloss2, &v.cv_darcy,
                  &v.cv_manning, &v.cv_q, &v.cv_dq1, &v.cv_dq2, &v.cv_vel, &v.cv_angle1, &v.cv_angle2})
    a->resize(n);
}

// The card takes losses and friction as written (the block raises them to its lower bounds).
void culvert_card(const std::string& keyword) {
  culverts_once(keyword);
  CardReread line = reread_card(card_unit(), CardMode::Line);
  const int n = ranged<int>(line, at_least(0), "number of culverts");
  culverts.nculverts = n;
  if (n == 0) return;
  CardReread c = reread_after(1);
  check_values_follow(c, 17LL * n, fmt::format("{} culverts", n));
  allocate_culverts(n);
  CULVERT_DATA& v = culverts;
  for (int i = 1; i <= n; ++i) {
    const std::string of = fmt::format(" of culvert {}", i);
    v.cv_cells(i, 1) = next_value<int>(c);
    v.cv_cells(i, 2) = next_value<int>(c);
    v.cv_type(i) = ranged<int>(c, between(1, 2), "type code" + of);
    v.cv_flap(i) = ranged<int>(c, between(0, 1), "flap code" + of);
    v.cv_width(i) = ranged<float>(c, above(0.0), "width" + of);
    v.cv_height(i) = ranged<float>(c, above(0.0), "height" + of);
    v.cv_invert1(i) = ranged<float>(c, any_number(), "invert at end 1" + of);
    v.cv_invert2(i) = ranged<float>(c, any_number(), "invert at end 2" + of);
    v.cv_length(i) = ranged<float>(c, at_least(0.0), "length" + of);
    v.cv_entryloss1(i) = ranged<float>(c, any_number(), "entry loss at end 1" + of);
    v.cv_exitloss1(i) = ranged<float>(c, any_number(), "exit loss at end 1" + of);
    v.cv_entryloss2(i) = ranged<float>(c, any_number(), "entry loss at end 2" + of);
    v.cv_exitloss2(i) = ranged<float>(c, any_number(), "exit loss at end 2" + of);
    v.cv_darcy(i) = ranged<float>(c, at_least(0.0), "Darcy friction factor" + of);
    v.cv_manning(i) = ranged<float>(c, at_least(0.0), "Manning coefficient" + of);
    v.cv_angle1(i) = ranged<float>(c, any_number(), "outflow angle at end 1" + of) * kDegToRad;
    v.cv_angle2(i) = ranged<float>(c, any_number(), "outflow angle at end 2" + of) * kDegToRad;
    v.cv_radius(i) = 0.5f * v.cv_width(i);
  }
}

// The Forchheimer coefficients a (linear, s/m) and b (quadratic, s^2/m^2) of a rock diameter d,
// a porosity n and a formula, with the kinematic viscosity nu of the water.
void forchheimer(int method, float d, float n, float nu, float& a, float& b) {
  const float g = 9.81f;
  switch (method) {
    case 1:
      a = 0.00333f * std::pow(d, -1.5f) * std::pow(n, 0.06f);
      b = 0.194f * std::pow(d, -1.265f) * std::pow(n, -1.14f);
      break;
    case 2:  // Kadlec and Knight
      a = 255.0f * nu * (1.0f - n) / (g * std::pow(n, 3.7f) * d * d);
      b = 2.0f * (1.0f - n) / (g * n * n * n * d);
      break;
    case 3:  // Ward
      a = 360.0f * nu / (g * d * d);
      b = 10.44f / (g * d);
      break;
    default:
      a = nu * n / d;
      b = n * n / std::sqrt(d);
      break;
  }
}

// The coefficients take the viscosity as it stands when the card is read.
void rubble_mound_card(const std::string& keyword) {
  RUBBLE_MOUND_DATA& r = mounds;
  given_once(r.card_read, keyword);
  CardReread line = reread_card(card_unit(), CardMode::Line);
  const int n = cell_list_head(line, "mound");
  r.nrubblemounds = n;
  if (n == 0) return;
  const Array1<int> e = end_positions(line, n, "mound");
  const int ncells = e(n);
  CardReread c = reread_after(1 + n);
  check_values_follow(c, static_cast<long long>(ncells) + 3LL * n, fmt::format("{} cells", ncells));
  r.rm_cellend = e;
  cell_list(c, ncells, r.rm_cells, nullptr, "mound");
  for (auto* a : {&r.rm_diameter, &r.rm_porosity, &r.rm_forch_a, &r.rm_forch_b}) a->resize(n);
  r.rm_method.resize(n);
  for (int m = 1; m <= n; ++m) {
    const std::string of = fmt::format(" of mound {}", m);
    r.rm_diameter(m) = ranged<float>(c, above(0.0), "rock diameter" + of);
    // A porosity of 0 would make the mound's bed change and the Forchheimer powers infinite.
    r.rm_porosity(m) = ranged<float>(c, above(0.0).at_most(1.0), "porosity" + of);
    r.rm_method(m) = ranged<int>(c, between(1, 4), "formula code" + of);
    forchheimer(r.rm_method(m), r.rm_diameter(m), r.rm_porosity(m), hydro.viscw, r.rm_forch_a(m), r.rm_forch_b(m));
  }
}

void dataset_card(std::string& file, std::string& path) {
  CardReread c = reread_card(card_unit(), CardMode::Line, kCardTextLen);
  file = next_word(c, kCardTextLen);
  path = next_word(c, kCardTextLen);
}

void forchheimer_method_card() {
  CardReread c = reread_card(card_unit(), CardMode::Line);
  const std::string word = next_word(c);
  mounds.forch_coef_method = same_prefix(word, "KADLEC", 6) ? 2 : same_prefix(word, "WARD", 4) ? 3 : 1;
}

// Culvert values from a block keyword, read again in file mode: `per` values for each culvert.
template <typename F>
void culvert_values(int per, F&& take) {
  const int n = culverts.nculverts;
  CardReread c = reread_card(card_unit(), CardMode::File);
  check_values_follow(c, static_cast<long long>(per) * n, fmt::format("{} culverts", n));
  for (int i = 1; i <= n; ++i) take(c, i);
}

}  // namespace

void STRUCT_CULVERT_BLOCK() {
  CULVERT_DATA& v = culverts;
  bool counted = false, cells = false, width = false, height = false, length = false, inverts = false,
       angles = false;
  read_block(card_unit(), {"CULVERT_END"}, kCulvertBlockLines, [&](const std::string& k) {
    if (keyword_is(k, {"NUMBER_CULVERTS"})) {
      given_once(counted, k);
      CardReread line = reread_card(card_unit(), CardMode::Line);
      const int n = ranged<int>(line, at_least(0), "number of culverts");
      // The culverts' cells must follow, so the count sizes nothing beyond the file.
      const long long pairs = card_unit().values_left() / 2;
      if (n > pairs) {
        invalid_in_card(k, fmt::format("{} culverts", n),
                        fmt::format("At most {} pairs of cells follow it in the file.", pairs));
      }
      allocate_culverts(n);
      v.cv_type.fill(2);
      for (auto* a : {&v.cv_entryloss1, &v.cv_entryloss2, &v.cv_exitloss1, &v.cv_exitloss2}) a->fill(0.5f);
      v.cv_darcy.fill(0.04f);
      v.cv_manning.fill(0.02f);
      return;
    }
    const bool known = keyword_is(k, {"CELLS", "TYPE", "FLAP_GATE", "RADIUS", "WIDTH", "HEIGHT", "LENGTH",
                                      "DARCY_FRICTION_FACTOR", "MANNINGS_COEFFICIENT", "INVERT_ELEVATIONS",
                                      "ENTRY_HEAD_LOSSES", "EXIT_HEAD_LOSSES", "OUTFLOW_ANGLES"});
    if (!known) {
      con("WARNING: Card " + rtrim(k) + " not found");
      return;
    }
    if (!counted) {
      fatal_stop(Channel::Both, {"ERROR: CULVERT_BEGIN block: NUMBER_CULVERTS not given",
                                 "  It must come before " + rtrim(k) + "."});
    }
    const auto of = [](int i) { return fmt::format(" of culvert {}", i); };
    if (keyword_is(k, {"CELLS"})) {
      cells = true;
      culvert_values(2, [&](CardReread& c, int i) {
        v.cv_cells(i, 1) = next_value<int>(c);
        v.cv_cells(i, 2) = next_value<int>(c);
      });
    } else if (keyword_is(k, {"TYPE"})) {
      culvert_values(1, [&](CardReread& c, int i) { v.cv_type(i) = same_prefix(next_word(c), "CIR", 3) ? 1 : 2; });
    } else if (keyword_is(k, {"FLAP_GATE"})) {
      culvert_values(1, [&](CardReread& c, int i) { v.cv_flap(i) = same_prefix(next_word(c), "ON", 2) ? 1 : 0; });
    } else if (keyword_is(k, {"RADIUS"})) {
      width = true;
      culvert_values(1, [&](CardReread& c, int i) {
        v.cv_radius(i) = ranged<float>(c, above(0.0), "radius" + of(i));
        v.cv_width(i) = 2.0f * v.cv_radius(i);
      });
    } else if (keyword_is(k, {"WIDTH"})) {
      width = true;
      culvert_values(1, [&](CardReread& c, int i) {
        v.cv_width(i) = ranged<float>(c, above(0.0), "width" + of(i));
        v.cv_radius(i) = 0.5f * v.cv_width(i);
      });
    } else if (keyword_is(k, {"HEIGHT"})) {
      height = true;
      culvert_values(1, [&](CardReread& c, int i) { v.cv_height(i) = ranged<float>(c, above(0.0), "height" + of(i)); });
    } else if (keyword_is(k, {"LENGTH"})) {
      length = true;
      culvert_values(1, [&](CardReread& c, int i) { v.cv_length(i) = ranged<float>(c, at_least(0.0), "length" + of(i)); });
    } else if (keyword_is(k, {"DARCY_FRICTION_FACTOR"})) {
      culvert_values(1, [&](CardReread& c, int i) {
        v.cv_darcy(i) = ranged<float>(c, raised_to(0.001), "Darcy friction factor" + of(i));
      });
    } else if (keyword_is(k, {"MANNINGS_COEFFICIENT"})) {
      culvert_values(1, [&](CardReread& c, int i) {
        v.cv_manning(i) = ranged<float>(c, raised_to(0.001), "Manning coefficient" + of(i));
      });
    } else if (keyword_is(k, {"INVERT_ELEVATIONS"})) {
      inverts = true;
      culvert_values(2, [&](CardReread& c, int i) {
        v.cv_invert1(i) = ranged<float>(c, any_number(), "invert at end 1" + of(i));
        v.cv_invert2(i) = ranged<float>(c, any_number(), "invert at end 2" + of(i));
      });
    } else if (keyword_is(k, {"ENTRY_HEAD_LOSSES"})) {
      culvert_values(2, [&](CardReread& c, int i) {
        v.cv_entryloss1(i) = ranged<float>(c, raised_to(0.0), "entry loss at end 1" + of(i));
        v.cv_entryloss2(i) = ranged<float>(c, raised_to(0.0), "entry loss at end 2" + of(i));
      });
    } else if (keyword_is(k, {"EXIT_HEAD_LOSSES"})) {
      culvert_values(2, [&](CardReread& c, int i) {
        v.cv_exitloss1(i) = ranged<float>(c, raised_to(0.0), "exit loss at end 1" + of(i));
        v.cv_exitloss2(i) = ranged<float>(c, raised_to(0.0), "exit loss at end 2" + of(i));
      });
    } else {
      angles = true;
      culvert_values(2, [&](CardReread& c, int i) {
        v.cv_angle1(i) = ranged<float>(c, any_number(), "outflow angle at end 1" + of(i)) * kDegToRad;
        v.cv_angle2(i) = ranged<float>(c, any_number(), "outflow angle at end 2" + of(i)) * kDegToRad;
      });
    }
  });
  if (v.nculverts == 0) return;
  // Fields without a default: a culvert without them has no barrel to compute.
  for (const auto& [given, word] : {std::pair{cells, "CELLS"}, std::pair{width, "WIDTH"}, std::pair{height, "HEIGHT"},
                                    std::pair{length, "LENGTH"}, std::pair{inverts, "INVERT_ELEVATIONS"},
                                    std::pair{angles, "OUTFLOW_ANGLES"}}) {
    if (given) continue;
    std::vector<std::string> lines = {"ERROR: CULVERT_BEGIN block: " + std::string(word) + " not given"};
    if (std::string(word) == "WIDTH") lines.push_back("  The barrel's width comes from WIDTH or RADIUS.");
    fatal_stop(Channel::Both, lines);
  }
}

void STRUCT_CARDS(const std::string& keyword, bool& found) {
  found = true;
  RUBBLE_MOUND_DATA& r = mounds;
  if (keyword_is(keyword, {"TIDE_GATE"})) {
    tide_gate_card(keyword);
  } else if (keyword_is(keyword, {"TIDE_GATE_OPERATION_SCHEDULE"})) {
    tide_gate_schedule_card(keyword);
  } else if (keyword_is(keyword, {"WEIR"})) {
    weir_card(keyword);
  } else if (keyword_is(keyword, {"CULVERT"})) {
    culvert_card(keyword);
  } else if (keyword_is(keyword, {"CULVERT_BEGIN"})) {
    culverts_once(keyword);
    STRUCT_CULVERT_BLOCK();
  } else if (keyword_is(keyword, {"RUBBLE_MOUND"})) {
    rubble_mound_card(keyword);
  } else if (keyword_is(keyword, {"RUBBLE_MOUND_DATASET"})) {
    dataset_card(r.rm_dset_file, r.rm_dset_path);
  } else if (keyword_is(keyword, {"ROCK_DIAMETER_DATASET"})) {
    dataset_card(r.rm_diam_file, r.rm_diam_path);
  } else if (keyword_is(keyword, {"STRUCTURE_POROSITY_DATASET"})) {
    dataset_card(r.rm_poro_file, r.rm_poro_path);
  } else if (keyword_is(keyword, {"FORCHEIMER_COEFF_METHOD"})) {
    forchheimer_method_card();
  } else {
    found = false;
  }
}

}  // namespace tav
