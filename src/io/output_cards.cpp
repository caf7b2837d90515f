// The output card handler: label, time lists and the list each output group follows, file names,
// global and per-quantity switches, observation-cell blocks and save points.
#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <queue>
#include <utility>
#include <vector>

#include "cards/card_readers.h"
#include "cards/cards.h"
#include "core/console.h"
#include "core/fortran_format.h"
#include "core/stop.h"
#include "core/text.h"
#include "io/io.h"

namespace tav {

namespace {

// The most times one output time list may hold: more than a run writes in any practical output
// (a year at every minute is half a million), and a list sized by a mistyped increment could
// otherwise exhaust the memory.
constexpr double kMaxOutputTimes = 1e7;

// Alias lists are vectors: an initializer_list member would not outlive its initialiser.
using Words = std::vector<const char*>;

// Returns true on the first alias that same_text accepts; an empty list gives false. It serves the
// table rows, whose aliases are vectors, while the literal lists further down go through
// keyword_is.
bool is_one_of(const std::string& keyword, const Words& words) {
  for (const char* w : words)
    if (same_text(keyword, w)) return true;
  return false;
}

// One row of the switch table: the accepted spellings and the flag they set. The flag is a pointer
// to member, so the row holds no state and OUTPUT_CARDS applies it to the global output settings
// with .* when the card is met.
struct SwitchCard {
  Words words;
  bool OUTPUT_SETTINGS::*flag;
};

using S = OUTPUT_SETTINGS;
// The table is built on the first call and kept for the run, so it does not depend on the order in
// which other statics are initialised. The search stops at the first row that matches: an alias
// repeated in a later row would never reach that row's flag. A new on/off card needs one row here
// and a bool in OUTPUT_SETTINGS.
const std::vector<SwitchCard>& switch_cards() {
  static const std::vector<SwitchCard> k = {
      {{"CELL_AREA_OUTPUT", "OUTPUT_CELL_AREA"}, &S::CELL_AREA_OUTPUT},
      {{"CELL_TO_CELL_OUTPUT", "OUTPUT_CELL_TO_CELL"}, &S::CELL_TO_CELL_OUTPUT},
      {{"CELL_FROM_CELL_OUTPUT", "OUTPUT_CELL_FROM_CELL"}, &S::CELL_FROM_CELL_OUTPUT},
      {{"CELL_TO_NODE_OUTPUT", "OUTPUT_CELL_TO_NODE"}, &S::CELL_TO_NODE_OUTPUT},
      {{"NODE_TO_CELL_OUTPUT", "OUTPUT_NODE_TO_CELL"}, &S::NODE_TO_CELL_OUTPUT},
      {{"GEOMETRY_OUTPUT", "OUTPUT_GEOMETRY", "GEO_CELLS_OUTPUT", "OUTPUT_GEO_CELLS"}, &S::GEOMETRY_OUTPUT},
      {{"VEL_MAG_OUTPUT", "OUTPUT_VELOCITY_MAGNITUDE", "VELOCITY_MAGNITUDE_OUTPUT"}, &S::VEL_MAG_OUTPUT},
      {{"TOTAL_VEL_OUTPUT", "OUTPUT_TOTAL_VELOCITY", "TOTAL_FLUX_VELOCITY_OUTPUT", "TOTAL_FLUX_VEL_OUTPUT"},
       &S::TOTAL_VEL_OUTPUT},
      {{"TOTAL_VEL_MAG_OUTPUT", "OUTPUT_TOTAL_VELOCITY_MAGNITUDE", "TOTAL_FLUX_VELOCITY_MAG_OUTPUT",
        "TOTAL_FLUX_VEL_MAG_OUTPUT"},
       &S::TOTAL_VEL_MAG_OUTPUT},
      {{"PRESSURE_OUTPUT", "WATER_PRESSURE_OUTPUT", "OUTPUT_PRESSURE", "PRES_OUTPUT"}, &S::PRESSURE_OUTPUT},
      {{"PRESSURE_GRADIENT_OUTPUT", "WATER_PRES_GRAD_OUTPUT", "OUTPUT_PRESSURE_GRADIENT", "PRES_GRAD_OUTPUT"},
       &S::PRESSURE_GRADIENT_OUTPUT},
      {{"TOTAL_DEPTH_OUTPUT", "WATER_DEPTH_OUTPUT", "TOTAL_WATER_DEPTH_OUTPUT", "OUTPUT_WATER_DEPTH"},
       &S::TOTAL_DEPTH_OUTPUT},
      {{"PRED_WATER_DEPTH_OUTPUT", "PREDICTED_TOTAL_WATER_DEPTH_OUTPUT", "PREDICTED_WATER_DEPTH_OUTPUT"},
       &S::PRED_WATER_DEPTH_OUTPUT},
      {{"PREDICTED_WATER_LEVEL_OUTPUT", "PREDICTED_WATER_ELEVATION_OUTPUT", "PRED_WATER_LEVEL_OUTPUT",
        "PREDICTED_WATER_SURFACE_ELEVATION_OUTPUT"},
       &S::PREDICTED_WATER_LEVEL_OUTPUT},
      {{"PRED_CUR_VEL_OUTPUT", "PREDICTED_CURRENT_VELOCITY_OUTPUT"}, &S::PRED_CUR_VEL_OUTPUT},
      {{"VELOCITY_CURVATURE_OUTPUT", "OUTPUT_VELOCITY_CURVATURE"}, &S::VELOCITY_CURVATURE_OUTPUT},
      {{"VELOCITY_GRADIENT_OUTPUT", "OUTPUT_VELOCITY_GRADIENT"}, &S::VELOCITY_GRADIENT_OUTPUT},
      {{"STREAMWISE_CURVATURE_OUTPUT", "OUTPUT_STREAMWISE_CURVATURE"}, &S::STREAMWISE_CURVATURE_OUTPUT},
      {{"WATER_LEVEL_GRADIENT_OUTPUT", "OUTPUT_WATER_LEVEL_GRADIENT"}, &S::WATER_LEVEL_GRADIENT_OUTPUT},
      {{"PRESSURE_CORRECTION_OUTPUT", "PRES_COR_OUTPUT", "OUTPUT_PRES_COR", "OUTPUT_PRESSURE_CORRECTION"},
       &S::PRESSURE_CORRECTION_OUTPUT},
      {{"PRESSURE_CORRECTION_GRADIENT_OUTPUT", "PRES_COR_GRAD_OUTPUT", "OUTPUT_PRES_COR_GRAD",
        "OUTPUT_PRESSURE_CORRECTION_GRADIENT"},
       &S::PRESSURE_CORRECTION_GRADIENT_OUTPUT},
      {{"PRESSURE_RESIDUALS_OUTPUT", "OUTPUT_PRESSURE_RESIDUALS"}, &S::PRESSURE_RESIDUALS_OUTPUT},
      {{"VELOCITY_RESIDUALS_OUTPUT", "OUTPUT_VELOCITY_RESIDUALS"}, &S::VELOCITY_RESIDUALS_OUTPUT},
      {{"CONC_OUTPUT"}, &S::CONC_OUTPUT},
      {{"CAPAC_OUTPUT"}, &S::CAPAC_OUTPUT},
      {{"MORPH_OUTPUT"}, &S::MORPH_OUTPUT},
      {{"FRAC_SUSP_OUTPUT", "SUSP_FRAC_OUTPUT", "FRACTION_SUSPENDED_OUTPUT"}, &S::FRAC_SUSP_OUTPUT},
      {{"WAVE_DISS_OUTPUT", "WAVE_DISSIP_OUTPUT", "WAVE_BREAK_DISS_OUTPUT", "WAVE_DISSIPATION_OUTPUT"},
       &S::WAVE_DISS_OUTPUT},
      {{"WAVE_RAD_OUTPUT", "WAVE_STRESS_OUTPUT", "WAVE_RADIATION_STRESS_OUTPUT"}, &S::WAVE_RAD_OUTPUT},
      {{"WAVE_BREAK_INDEX_OUTPUT", "WAVE_BREAKING_INDEX_OUTPUT"}, &S::WAVE_BREAK_INDEX_OUTPUT},
      {{"WAVE_FRAC_BREAK_OUTPUT"}, &S::WAVE_FRAC_BREAK_OUTPUT},
      {{"WAVE_DISSIP_COEF_OUTPUT", "WAVE_DISSIP_COEFF_OUTPUT"}, &S::WAVE_DISSIP_COEF_OUTPUT},
      {{"WAVE_BOT_ORB_VEL_OUTPUT", "WAVE_ORB_VEL_OUTPUT"}, &S::WAVE_BOT_ORB_VEL_OUTPUT},
      {{"WAVE_LENGTH_OUTPUT", "OUTPUT_WAVE_LENGTH"}, &S::WAVE_LENGTH_OUTPUT},
      {{"WAVE_VELOCITY_OUTPUT", "OUTPUT_WAVE_VELOCITY", "WAVE_VEL_OUTPUT", "WAVE_FLUX_VELOCITY_OUTPUT"},
       &S::WAVE_VELOCITY_OUTPUT},
      {{"WAVE_VELOCITY_MAGNITUDE_OUTPUT", "OUTPUT_WAVE_VELOCITY_MAGNITUDE", "WAVE_VEL_MAG_OUTPUT",
        "WAVE_FLUX_VELOCITY_MAG_OUTPUT", "WAVE_FLUX_VEL_MAG_OUTPUT"},
       &S::WAVE_VELOCITY_MAGNITUDE_OUTPUT},
      {{"ROLLER_ENERGY_OUTPUT", "OUTPUT_ROLLER_ENERGY"}, &S::ROLLER_ENERGY_OUTPUT},
      {{"ROLLER_STRESS_OUTPUT", "OUTPUT_ROLLER_STRESS"}, &S::ROLLER_STRESS_OUTPUT},
      {{"ROLLER_DISSIPATION_OUTPUT", "OUTPUT_ROLLER_DISSIPATION"}, &S::ROLLER_DISSIPATION_OUTPUT},
      {{"OUTPUT_WIND_VELOCITY", "WIND_VELOCITY_OUTPUT"}, &S::OUTPUT_WIND_VELOCITY},
      {{"WIND_MAG_OUTPUT", "OUTPUT_WIND_MAG", "WIND_MAGNITUDE_OUTPUT", "OUTPUT_WIND_MAGNITUDE"},
       &S::WIND_MAG_OUTPUT},
      {{"WIND_STRESS_OUTPUT", "OUTPUT_WIND_STRESS"}, &S::WIND_STRESS_OUTPUT},
      {{"WIND_STRESS_MAG_OUTPUT", "OUTPUT_WIND_STRESS_MAG"}, &S::WIND_STRESS_MAG_OUTPUT},
      {{"ATM_PRESS_OUTPUT", "OUTPUT_ATM_PRESS", "ATM_PRES_OUTPUT", "OUTPUT_ATM_PRES"}, &S::ATM_PRESS_OUTPUT},
      {{"MEAN_BED_SHEAR_STRESS_OUTPUT", "OUTPUT_MEAN_BED_SHEAR_STRESS"}, &S::MEAN_BED_SHEAR_STRESS_OUTPUT},
      {{"NORMALIZED_BED_ROUGHNESS_OUTPUT", "NORMALIZED_ROUGHNESS_OUTPUT", "NORM_BED_ROUGH_OUTPUT"},
       &S::NORMALIZED_BED_ROUGHNESS_OUTPUT},
      {{"NORMALIZED_APPARENT_ROUGHNESS_OUTPUT", "NORM_BED_APP_ROUGH_OUTPUT"},
       &S::NORMALIZED_APPARENT_ROUGHNESS_OUTPUT},
      {{"GLOBAL_TECPLOT_FILES"}, &S::tecplot_on},
      {{"GLOBAL_SUPER_FILES", "GLOBAL_SUPER_ASCII"}, &S::super_on},
      {{"OUTPUT_WAVE_DETAILS", "WAVE_OUTPUT_DETAILS"}, &S::OUTPUT_WAVE_DETAILS},
      {{"WRITE_ASCII_INPUT_FILES"}, &S::WRITE_ASCII_INPUT_FILES},
  };
  return k;
}

// Ties card spellings to an output group number. list_cards and file_cards share the type; which
// of the two tables a row stands in decides whether the card sets the group's list_no or its
// file_name.
struct GroupCard {
  Words words;
  int group;
};

// Cards that choose which numbered time list a group follows. The salinity group has no row: when
// salinity runs, OUTPUT_INIT copies the transport group's times and file name to it, so
// TRANS_OUT_TIMES_LIST governs both.
const std::vector<GroupCard>& list_cards() {
  static const std::vector<GroupCard> k = {
      {{"WSE_OUT_TIMES_LIST"}, GROUP_WSE},
      {{"VEL_OUT_TIMES_LIST"}, GROUP_VEL},
      {{"EDDY_OUT_TIMES_LIST", "VISC_OUT_TIMES_LIST", "EDDY_VISCOSITY_OUT_TIMES_LIST"}, GROUP_EDDY},
      {{"SED_OUT_TIMES_LIST"}, GROUP_SED},
      {{"MORPH_OUT_TIMES_LIST"}, GROUP_MORPH},
      {{"TRANS_OUT_TIMES_LIST"}, GROUP_TRANS},
      {{"BED_OUT_TIMES_LIST", "BEDCOMP_OUT_TIMES_LIST"}, GROUP_BEDCOMP},
      {{"SEDMIX_OUT_TIMES_LIST"}, GROUP_SEDFRAC},
      {{"WAVE_OUT_TIMES_LIST", "WAVES_OUT_TIMES_LIST"}, GROUP_WAVE},
      {{"WAVE_DETAILS_OUT_TIMES_LIST"}, GROUP_WAVEADV},
      {{"STRESS_OUT_TIMES_LIST", "BED_SHEAR_STRESS_OUT_TIMES_LIST", "ROUGHNESS_OUT_TIMES_LIST",
        "ROUGHNESS_STRESS_OUT_TIMES_LIST"},
       GROUP_ROUGH},
  };
  return k;
}

// Cards that name a group's file. The name is stored as given; OUTPUT_INIT later completes it with
// the flow directory, and only for groups that have output times.
const std::vector<GroupCard>& file_cards() {
  static const std::vector<GroupCard> k = {
      {{"GLOBAL_WATER_LEVEL_OUTPUT", "WSE_OUT_FILE", "WSE_SOL_FILE"}, GROUP_WSE},
      {{"GLOBAL_VELOCITY_OUTPUT", "VEL_OUT_FILE", "VEL_SOL_FILE"}, GROUP_VEL},
      {{"GLOBAL_EDDY_VISCOSITY_OUTPUT", "EDDY_VISCOSITY_OUT_FILE", "EDDY_OUT_FILE", "VISC_OUT_FILE",
        "VISC_SOL_FILE"},
       GROUP_EDDY},
      {{"SED_OUT_FILE", "SED_SOL_FILE", "SEDIMENT_OUTPUT_FILE"}, GROUP_SED},
      {{"GLOBAL_MORPHOLOGY_OUTPUT", "MORPH_OUT_FILE", "MORPHOLOGY_OUTPUT_FILE"}, GROUP_MORPH},
      {{"GLOBAL_SALINITY_OUTPUT", "SAL_OUT_FILE", "SALT_OUT_FILE", "SALINITY_OUTPUT_FILE"}, GROUP_SALT},
      {{"GLOBAL_WAVES_OUTPUT", "GLOBAL_WAVE_OUTPUT", "WAVE_OUT_FILE", "WAVES_OUT_FILE", "WAVE_SOL_FILE"},
       GROUP_WAVE},
      {{"GLOBAL_WIND_OUTPUT", "WIND_OUT_FILE", "WIND_SOL_FILE", "WIND_OUTPUT_FILE"}, GROUP_WIND},
      {{"GLOBAL_TRANS_RATE_OUTPUT", "TRANS_OUT_FILE", "TRANSPORT_OUTPUT_FILE"}, GROUP_TRANS},
      {{"BED_OUT_FILE", "BED_SOL_FILE", "BEDCOMP_OUT_FILE", "BEDCOMP_SOL_FILE"}, GROUP_BEDCOMP},
      {{"SEDMIX_OUT_FILE"}, GROUP_SEDFRAC},
      {{"WAVEADV_OUT_FILE", "WAVEADV_OUTPUT_FILE"}, GROUP_WAVEADV},
      {{"BED_SHEAR_STRESS_OUT_FILE", "SHEAR_OUT_FILE", "ROUGHNESS_OUT_FILE", "ROUGHNESS_OUTPUT_FILE"},
       GROUP_ROUGH},
  };
  return k;
}

// The four observation-cell groups: block keywords, increment card, variables.
struct ObsGroupCards {
  // Several spellings may open a block, but one keyword each ends it and sets its increment.
  Words begin;
  const char* end;
  const char* increment;
  Words vars;
};
// The position is the group number less one: entry 0 is group 1. Reordering the rows would move
// cells, variables and increments to other groups of output.obs.
const std::array<ObsGroupCards, 4>& obs_cards() {
  static const std::array<ObsGroupCards, 4> k = {{
      {{"ELEV_OBS_CELLS_BEGIN", "HYDRO_OBS_CELLS_BEGIN", "TIME_SERIES_OBS_CELLS_BEGIN"}, "ELEV_OBS_CELLS_END",
       "TIME_SERIES_INCREMENT", {"u", "v", "eta", "velpro"}},
      {{"FLOW_OBS_CELLS_BEGIN"}, "FLOW_OBS_CELLS_END", "FLOW_RATE_INCREMENT", {"Qx", "Qy"}},
      {{"Q_TRANS_OBS_CELLS_BEGIN"}, "Q_TRANS_OBS_CELLS_END", "Q_TRANS_RATE_INCREMENT",
       {"Csus", "qtx", "qty", "sal", "Csuspro"}},
      {{"BED_OBS_CELLS_BEGIN"}, "BED_OBS_CELLS_END", "BED_COMPOSITION_INCREMENT", {"bed"}},
  }};
  return k;
}

// An initializer_list is sound here because this one is itself a static object, so its backing
// array lives as long as it does. These cards are recognised so that they are not reported as not
// found, and they change no setting.
const std::initializer_list<const char*> kNoEffect = {
    "GLBL_CONC_CAPAC_OUTPUT", "GLBL_CONCENTRATION_OUTPUT", "U_TIME_SERIES_OUTPUT",
    "V_TIME_SERIES_OUTPUT",   "ETA_TIME_SERIES_OUTPUT",    "X_FLOW_RATE_OUTPUT",
    "Y_FLOW_RATE_OUTPUT",     "QX_TRANS_RATE_OUTPUT",      "QY_TRANS_RATE_OUTPUT"};

// Common end for a value that did not read. It does not return, so callers can use the variable
// after the check without another branch.
[[noreturn]] void unreadable(const CardReread& c) {
  // Runs before the general message, so that a value it objects to is reported as such and not
  // merely as unreadable.
  check_finite_values(c);
  fatal_stop(Channel::Both, {"ERROR: Could not read the value of card " + rtrim(c.keyword),
                             "  in " + fortran_unit(kCardUnit).path()});
}

// Stricter than ok(): in list-directed input a slash ends the list and an empty item between
// commas is a null value, and both leave the variable unchanged without an error. Counting them as
// failures keeps a stale or default value from passing as one that was read.
bool read_ok(const ListReader& r) { return r.ok() && !r.slash_seen() && !r.last_null(); }

// The list number 1..4 of an output group, 0 for none.
void read_list_no(int& list_no) { card_value(list_no, between(0, kTimeLists)); }

// A list card's count of items (times, or triplets of `per_item` values) is checked against the
// values that follow it before anything is sized by it.
void check_list_count(const CardReread& c, int count, int per_item) {
  // Taken after the count itself has been read, so it covers only what follows the count.
  const long long held = c.values.values_left();
  // A zero or negative count passes, because the callers clamp it to zero and end with an empty
  // list. The product is formed in long long: 1,000,000,000 triplets need 3,000,000,000 values,
  // which an int cannot hold. With 7 values left, a count of 2 triplets (6) passes and 3 (9) stops
  // the run.
  if (count <= 0 || static_cast<long long>(count) * per_item <= held) return;
  fatal_stop(Channel::Both, {fmt::format("ERROR: Invalid count on card {}: {}", rtrim(c.keyword), count),
                             fmt::format("  At most {} values follow it in the file{}.", held,
                                         per_item > 1 ? fmt::format(" ({} for each)", per_item) : "")});
}

// TIME_SERIES_n: the times as given, unsorted; the values may continue on the next lines, and a
// unit word may follow the last one (hours by default).
void time_series_card(int n) {
  // File mode lets the values run over several lines, where the one-line cards of this handler use
  // Line mode.
  CardReread c = reread_card(fortran_unit(kCardUnit), CardMode::File);
  int count = 0;
  c.values.read(count);
  if (!read_ok(c.values)) unreadable(c);
  check_list_count(c, count, 1);
  // TIME_SERIES_n and TIME_LIST_n fill the same list n, so whichever card comes later replaces the
  // earlier one's times.
  OUTPUT_TIME_LIST& l = output.time_list(n);
  // Sized only after check_list_count has compared the count with the values present, so a
  // mistyped count cannot ask for a huge array.
  Array1<double> t(std::max(count, 0));
  for (int k = 1; k <= count; ++k) {
    c.values.read(t(k));
    if (!read_ok(c.values)) unreadable(c);
  }
  // The unit word stands after the last value, so the conversion has to wait until the whole list
  // is read; one unit applies to all the times.
  convert_card_values(c.keyword, trailing_unit_word(c), "hrs", "hrs", t.data(), t.size());
  l.times = t;
  l.ntimes = std::max(count, 0);
}

// A save-point group word: 1 hydro, 2 sediment, 3 salinity, 4 waves, 0 unknown.
int save_point_group(const std::string& word) {
  // The numbers are the indices used with output.savept, and the interval cards in OUTPUT_CARDS
  // rely on the same order. Callers skip a word that gives 0.
  if (keyword_is(word, {"HYDRO", "FLOW"})) return 1;
  if (keyword_is(word, {"SEDIMENT", "SED"})) return 2;
  if (keyword_is(word, {"SALINITY", "SAL", "SALT"})) return 3;
  if (keyword_is(word, {"WAVE", "WAVES"})) return 4;
  return 0;
}

// Sets up group j (1 to 4) and then hands over to OBS_CELL_LIST, which reads the records below the
// card. The keyword's own line must already be consumed when this is called.
void obs_cells_begin(int j) {
  OBS_CELL_GROUP& g = output.obs(j);
  if (g.nobs > 0) {
    // The variable and cell lists are made once per group: a repeated block replaces them.
    both(" WARNING: A second observation-cell block for group " + std::to_string(j) +
         "; its cells replace those of the earlier block");
  }
  // Marks that the block was given, even if no cell follows; whether there are cells to write is
  // tracked apart, in output.obs_cells_on.
  g.is_on = true;
  // Groups count from 1 and the table from 0.
  const auto& vars = obs_cards()[static_cast<size_t>(j - 1)].vars;
  g.nvars = static_cast<int>(vars.size());
  g.var_names.resize(g.nvars);
  int k = 0;
  for (const char* v : vars) g.var_names(++k) = v;
  OBS_CELL_LIST(j);
}

}  // namespace

// Expands triplets of start, end and increment into one ascending list of times, in three steps:
// read and convert the triplets, count the times each one gives, then merge the runs. For example,
// 0 2 1 and 1 3 0.5 give 3 and 5 times; 1 h and 2 h occur in both, so the list becomes 0, 1, 1.5,
// 2, 2.5, 3.
void TIME_LIST_CARD(int n) {
  CardReread c = reread_card(fortran_unit(kCardUnit), CardMode::File);
  int m = 0;
  c.values.read(m);
  if (!read_ok(c.values)) unreadable(c);
  // Each triplet takes three values, hence the 3.
  check_list_count(c, m, 3);
  OUTPUT_TIME_LIST& l = output.time_list(n);
  const int ntrip = std::max(m, 0);
  // start, end, increment of each triplet; a unit word may follow the last (hours by default).
  std::vector<double> trip(3 * static_cast<size_t>(ntrip));
  for (size_t k = 0; k < trip.size(); ++k) {
    c.values.read(trip[k]);
    if (!read_ok(c.values)) unreadable(c);
  }
  // Start, end and increment are all times, so the one conversion covers the whole array.
  convert_card_values(c.keyword, trailing_unit_word(c), "hrs", "hrs", trip.data(), trip.size());
  // Counted in double: (end - start) / increment can exceed any integer.
  Array1<double> start(ntrip), incr(ntrip);
  Array1<int> count(ntrip), taken(ntrip);
  double total = 0.0;
  for (int j = 1; j <= ntrip; ++j) {
    // Triplet j occupies elements 3(j-1) to 3(j-1)+2: triplet 2 is at 3, 4 and 5.
    const double a = trip[3 * static_cast<size_t>(j - 1)], b = trip[3 * static_cast<size_t>(j - 1) + 1],
                 d = trip[3 * static_cast<size_t>(j - 1) + 2];
    start(j) = a;
    incr(j) = d;
    // An end that the increment misses by rounding only (2 h by 0.0166666667 h is 119.99999976
    // increments) is still reached: the list's last time may then lie a hair beyond it.
    double q = d > 0.0 ? (b - a) / d : 0.0;
    // The tolerance is one millionth of the quotient, and never less than 1e-6. For 119.99999976
    // it is about 1.2e-4 and the gap 2.4e-7, so q becomes 120; a quotient of 119.5 stays and is
    // truncated below.
    if (const double r = std::round(q); std::fabs(q - r) <= 1e-6 * std::max(1.0, std::fabs(q))) q = r;
    // The extra one is the start time itself: 0 to 24 h by 1 h gives 25 times. An increment of
    // zero or less gives the start alone. An end that lies a full increment or more before the
    // start gives zero or less here, and the triplet adds nothing.
    const double cj = d > 0.0 ? std::trunc(q) + 1.0 : 1.0;
    total += std::max(cj, 0.0);
    // Written as a negated test so that a total that is not a number stops the run as well; a
    // plain greater-than would let it through. The limit applies to the sum over the triplets,
    // before near-equal times are dropped.
    if (!(total <= kMaxOutputTimes)) {
      fatal_stop(Channel::Both,
                 {fmt::format("ERROR: Too many output times on card {}: at least {:.0f}", rtrim(c.keyword), total),
                  fmt::format("  A time list holds at most {} times.", kMaxOutputTimes)});
    }
    // The cast cannot overflow, since the total checked just above already bounds this count.
    count(j) = static_cast<int>(std::max(cj, 0.0));
  }
  // Merge the ascending runs, the smallest next time first (the later triplet on a tie), and drop
  // a time within 0.001 h of the one kept before it.
  using Next = std::pair<double, int>;  // next time, triplet
  // std::priority_queue puts the greatest element on top, so the comparison is reversed: true
  // means x comes out after y. With triplets 1 and 2 both at 1 h, triplet 2 comes out first.
  const auto later = [](const Next& x, const Next& y) {
    return x.first > y.first || (x.first == y.first && x.second < y.second);
  };
  // Holds at most one entry per triplet, its next unused time, so the queue stays small however
  // many times the list has.
  std::priority_queue<Next, std::vector<Next>, decltype(later)> next(later);
  for (int j = 1; j <= ntrip; ++j)
    if (count(j) > 0) next.push({start(j), j});
  std::vector<double> merged;
  // Lies a full hour below zero, so that a first time of 0 h is kept.
  double last = -1.0;
  while (!next.empty()) {
    const auto [tbest, best] = next.top();
    next.pop();
    taken(best) += 1;
    // Each time is computed from the start, not by adding the increment to the previous time, so
    // rounding errors do not build up along a long run.
    if (taken(best) < count(best)) next.push({start(best) + static_cast<double>(taken(best)) * incr(best), best});
    // The comparison is with the last time kept, not the last one seen. Of 0, 0.0008 and 0.0016 h
    // the second is dropped, and the third is kept because it lies 0.0016 h from 0. A dropped time
    // has still been counted in taken, so its triplet moves on.
    if (std::abs(tbest - last) > 0.001) {
      merged.push_back(tbest);
      last = tbest;
    }
  }
  // May be smaller than the total counted above, because near-equal times were dropped; with no
  // triplets the list becomes empty.
  l.ntimes = static_cast<int>(merged.size());
  l.times.resize(l.ntimes);
  for (int k = 1; k <= l.ntimes; ++k) l.times(k) = merged[static_cast<size_t>(k - 1)];
}

// Appends one point to save-point group k. The four arrays are parallel and indexed from 1, so
// they must grow together; npoints is raised only after all of them are filled.
void SAVE_POINT_ADD(int k, const std::string& name, int cell, float x, float y) {
  SAVE_POINT_GROUP& g = output.savept(k);
  const int n = g.npoints + 1;
  // resize_keep holds on to the points already stored, whereas the resize used for the lists that
  // are replaced as a whole need not.
  g.point_names.resize_keep(n);
  g.point_cells.resize_keep(n);
  g.point_x.resize_keep(n);
  g.point_y.resize_keep(n);
  // The stored name carries its double quotes, and they count towards the kKeywordLen limit.
  g.point_names(n) = rtrim(first_chars("\"" + trim(name) + "\"", kKeywordLen));
  g.point_cells(n) = cell;
  g.point_x(n) = x;
  g.point_y(n) = y;
  g.npoints = n;
  g.is_on = true;
}

// Adds the same point to each group named in words: HYDRO and SED put it in groups 1 and 2. Both
// forms of the save-point card end here. Two words for the same group would add the point to it
// twice.
void SAVE_POINT_GROUP_WORDS(const std::string& name, int cell, float x, float y, std::array<std::string, 4>& words) {
  for (std::string& w : words) {
    // An empty word or one that begins with a blank marks an unused slot.
    if (w.empty() || w[0] == ' ') continue;
    const int k = save_point_group(w);
    if (k == 0) continue;
    SAVE_POINT_ADD(k, name, cell, x, y);
    // A word that has been used is cleared, so that words kept between cards do not place a later
    // point in this group. An unrecognised word is left as it is.
    w.clear();
    output.save_points_on = true;
  }
}

// Reads one cell number per record until a record does not start with a number, a zero is met,
// 1000 cells are held or the file ends. The cells replace whatever list the group had.
void OBS_CELL_LIST(int j) {
  TextUnit& u = fortran_unit(kCardUnit);
  std::vector<int> cells;
  std::string rec;
  // The size is tested first, so after the 1000th cell no further record is consumed.
  while (cells.size() < 1000 && u.read_record(rec)) {
    ListReader r(rec);
    int id = 0;
    r.read(id);
    if (!read_ok(r)) break;  // the END line (or any other) is consumed
    if (id == 0) {
      u.backspace();  // the card loop reads it again
      break;
    }
    cells.push_back(id);
  }
  OBS_CELL_GROUP& g = output.obs(j);
  g.nobs = static_cast<int>(cells.size());
  g.obs_cells.resize(g.nobs);
  for (int k = 1; k <= g.nobs; ++k) g.obs_cells(k) = cells[static_cast<size_t>(k - 1)];
  // Worked out again over all the groups, not just set to true: a repeated block may have replaced
  // this group's cells with none.
  output.obs_cells_on = false;
  for (const OBS_CELL_GROUP& o : output.obs) output.obs_cells_on = output.obs_cells_on || o.nobs > 0;
}

// Collects one save point from the cards between SAVE_POINT_BEGIN and its end keyword. The cards
// may stand in any order, because the point is added only after the block is read. Without a
// recognised GROUPS word no point is added; without CELL or COORDINATES those values stay zero.
void SAVE_POINT_BLOCK() {
  TextUnit& u = fortran_unit(kCardUnit);
  std::string name;
  int cell = 0;
  float x = 0.0f, y = 0.0f;
  std::array<std::string, 4> words{};
  read_block(u, {"SAVE_POINT_END", "SAVEPOINT_END"}, 10, [&](const std::string& keyword) {
    CardReread c = reread_card(u, CardMode::Line);
    if (keyword_is(keyword, {"NAME", "LABEL"})) {
      c.values.read(name, 34);
      if (!read_ok(c.values)) unreadable(c);
    } else if (keyword_is(keyword, {"CELL"})) {
      c.values.read(cell);
      if (!read_ok(c.values)) unreadable(c);
    } else if (keyword_is(keyword, {"COORDINATES"})) {
      c.values.read(x).read(y);
      if (!read_ok(c.values)) unreadable(c);
    } else if (keyword_is(keyword, {"GROUPS"})) {
      std::string text;
      c.values.read(text, 100);
      if (!read_ok(c.values)) unreadable(c);
      // The GROUPS value was read as a single text, so a second reader splits it into words. At
      // most four are taken, and the first that cannot be read ends the list without an error. A
      // repeated GROUPS card with fewer words leaves the earlier ones in the remaining slots.
      ListReader r(text);
      for (std::string& w : words) {
        std::string item;
        r.read(item, kKeywordLen);
        if (!read_ok(r)) break;
        w = item;
      }
    } else {
      both(" WARNING: Card " + pad(keyword, kKeywordLen) + " not found in save point block");
      both("  Check input TAV Card File. Skipping card.");
    }
  });
  SAVE_POINT_GROUP_WORDS(name, cell, x, y, words);
}

// Matches the keyword against the tables first and the single cards after them; each table match
// returns at once. found is set true at the start and turned false only in the last branch, when
// nothing here knows the keyword.
void OUTPUT_CARDS(const std::string& keyword, bool& found) {
  found = true;
  int status = 0;
  for (const SwitchCard& s : switch_cards()) {
    if (is_one_of(keyword, s.words)) {
      CARD_BOOLEAN(kCardUnit, output.*s.flag, status);
      return;
    }
  }
  for (const GroupCard& g : list_cards()) {
    if (is_one_of(keyword, g.words)) {
      // Only the list number is stored. The times are looked up in OUTPUT_INIT, so a list's own
      // card may come before or after this one; 0 switches the group off there.
      read_list_no(output.group(g.group).list_no);
      return;
    }
  }
  for (const GroupCard& g : file_cards()) {
    if (is_one_of(keyword, g.words)) {
      std::string name;
      card_word(name, kCardTextLen);
      // The last card wins. Since a water-level card also overwrites the eddy-viscosity name, a
      // separate eddy-viscosity file card has to come after it to take effect.
      output.group(g.group).file_name = name;
      // The water-level file card names the eddy-viscosity file too.
      if (g.group == GROUP_WSE) output.group(GROUP_EDDY).file_name = name;
      return;
    }
  }
  for (int j = 1; j <= 4; ++j) {
    const ObsGroupCards& o = obs_cards()[static_cast<size_t>(j - 1)];
    if (is_one_of(keyword, o.begin)) {
      obs_cells_begin(j);
      return;
    }
    // OBS_CELL_LIST normally consumes the end line itself. The keyword still arrives here when
    // reading stopped earlier, for example at the 1000th cell, and must then count as known.
    if (keyword_is(keyword, {o.end})) return;
    if (keyword_is(keyword, {o.increment})) {
      CARD_SCALAR(kCardUnit, "sec", "sec", output.obs(j).increment, status, at_least(0.0));
      return;
    }
  }
  for (int n = 1; n <= kTimeLists; ++n) {
    // The list number is part of the keyword, so each n from 1 to kTimeLists has its own pair of
    // spellings.
    const std::string k = std::to_string(n);
    if (same_text(keyword, "TIME_SERIES_" + k)) {
      time_series_card(n);
      return;
    }
    if (same_text(keyword, "TIME_LIST_" + k)) {
      TIME_LIST_CARD(n);
      return;
    }
  }
  if (keyword_is(keyword, {"SIMULATION_LABEL"})) {
    card_word(output.sim_label, 100);
  } else if (keyword_is(keyword, {"OLVA_COMPRESSION"})) {
    std::string w;
    card_word(w, kKeywordLen);
    // Padding to three characters lets ON be compared with its trailing blank, so a longer word
    // such as ONE does not match, while a word that begins with OFF does. Anything else leaves the
    // compression setting unchanged.
    const std::string w3 = pad(w, 3).substr(0, 3);
    if (w3 == "ON ") output.compression = 1;
    if (w3 == "OFF") output.compression = 0;
  } else if (keyword_is(keyword, {"HYDRO_OUTPUT_INTERVAL", "FLOW_OUTPUT_INTERVAL"})) {
    // Indices 1 to 4 of savept in this and the next three interval cards follow the numbering of
    // save_point_group.
    CARD_SCALAR(kCardUnit, "hrs", "sec", output.savept(1).interval, status, at_least(0.0));
  } else if (keyword_is(keyword, {"SEDIMENT_OUTPUT_INTERVAL"})) {
    CARD_SCALAR(kCardUnit, "hrs", "sec", output.savept(2).interval, status, at_least(0.0));
  } else if (keyword_is(keyword, {"SALINITY_OUTPUT_INTERVAL"})) {
    CARD_SCALAR(kCardUnit, "hrs", "sec", output.savept(3).interval, status, at_least(0.0));
  } else if (keyword_is(keyword, {"WAVE_OUTPUT_INTERVAL"})) {
    CARD_SCALAR(kCardUnit, "hrs", "sec", output.savept(4).interval, status, at_least(0.0));
  } else if (keyword_is(keyword, {"SAVE_POINT_LABEL"})) {
    card_word(output.save_point_label, 100);
  } else if (keyword_is(keyword, {"SAVE_POINT_BEGIN"})) {
    SAVE_POINT_BLOCK();
  } else if (keyword_is(keyword, {"SAVE_POINT"})) {
    // Items up to the end of the line or the first that cannot be read; group words not read
    // stay as they were.
    CardReread c = reread_card(fortran_unit(kCardUnit), CardMode::Line, 120);
    std::string name;
    // Items missing at the end of the line leave these zeros in place; unlike the block form, this
    // card does not stop the run for them.
    int cell = 0;
    float x = 0.0f, y = 0.0f;
    ListReader& r = c.values;
    r.read(name, kKeywordLen).read(cell).read(x).read(y);
    check_finite_values(c);
    for (std::string& w : output.sp_words) {
      // Read into a fresh string first, so that a failed read cannot damage the word already
      // stored.
      std::string item;
      r.read(item, kKeywordLen);
      if (!read_ok(r)) break;
      w = item;
    }
    // The stored words are passed by reference, so those used for this point are cleared in the
    // settings too.
    SAVE_POINT_GROUP_WORDS(name, cell, x, y, output.sp_words);
  } else if (keyword_is(keyword, kNoEffect)) {
    // accepted, no value read
  } else {
    found = false;
  }
}

}  // namespace tav
