/*
 * Reads the card file and offers each keyword to a fixed row of card handlers until one claims it.
 * scan_keywords owns the open, read and close cycle, and its visitor returns true to go on or
 * false to stop. READ_INPUT_VERSION and CARD_LOOP each make their own pass from the top of the
 * file.
 */
#include "run/card_loop.h"

#include <array>
#include <string_view>

#include "boundary/boundary.h"
#include "cards/code_table.h"
#include "core/console.h"
#include "core/stop.h"
#include "core/text.h"
#include "grid/grid.h"
#include "hydro/hydro.h"
#include "io/io.h"
#include "met/met.h"
#include "numerics/numerics.h"
#include "processes/processes.h"
#include "run/run_control.h"
#include "sediment/sediment.h"
#include "services/paths.h"
#include "steering/steering.h"

namespace tav {

// A visitor must not start another scan, because both would use the one unit kCardUnit.
void scan_keywords(const std::string& path, const std::function<bool(const std::string&)>& visit) {
  TextUnit& u = fortran_unit(kCardUnit);
  if (!u.open(path)) {
    // Running on every default would pass for a run of this file.
    fatal_stop(Channel::Both, {"ERROR: Could not read TAV-Flow Card File: " + rtrim(path)});
  }
  std::string keyword;
  // The whole file: a card is never dropped for the number of lines before it.
  for (;;) {
    const KeywordRead k = read_keyword(u, keyword);
    if (k == KeywordRead::End) break;
    // A line that begins with a comma or a slash holds no keyword. It is skipped, so that the
    // previous card is not offered (and applied) a second time.
    if (k == KeywordRead::Empty) continue;
    // Leaves the loop rather than the function, so that the unit is closed after an early stop
    // too.
    if (!visit(keyword)) break;
  }
  u.close();
}

// Stops at the first version card; without one, inputversion keeps its earlier value.
void READ_INPUT_VERSION() {
  scan_keywords(run_files.cardfile, [](const std::string& keyword) {
    if (!same_prefix(keyword, "TAV_VERSION", 11)) return true;
    card_value(run_control.inputversion);
    return false;
  });
}

// Claims these keywords without reading their values, so that CARD_LOOP does not report them as
// not found.
void STEERING_CARDS_ACK(const std::string& keyword, bool& found) {
  // The size must match the list: too small does not compile, and too large leaves empty entries
  // in the lookup.
  static constexpr std::array<std::string_view, 35> kAck = {
      "TAV_VERSION",
      "TAV-WAVE_SIM_FILE", "TAV_WAVE_SIM_FILE", "TAVWAVE_SIM_FILE", "WAVE_SIM_FILE",
      "STEERING_INTERVAL",
      "WAVE_WATER_LEVEL", "FLOW-TO-WAVE_WATER_LEVEL",
      "WAVE_CURRENT_VELOCITY", "FLOW-TO-WAVE_CURRENT_VELOCITY",
      "WAVE_BED_ELEVATION", "FLOW-TO-WAVE_BED_ELEVATION", "WAVE_WATER_DEPTH",
      "FLOW-TO-WAVE_WATER_DEPTH",
      "FLOW_EXTRAPOLATION_DISTANCE",
      "WAVE_EXTRAPOLATION_DISTANCE",
      "WAVE_RSTRESS_DATASET", "WAVE_HEIGHT_DATASET", "WAVE_PERIOD_DATASET",
      "WAVE_DIRECTION_DATASET", "WAVE_DISS_DATASET",
      "WAVE_BREAKING_SMOOTHING_ITERATIONS", "WAVE_BREAKING_SMOOTHING_ITER",
      "WAVE_BREAKING_SMOOTH_ITER",
      "WAVE_DISSIPATION_SMOOTHING_ITERATIONS", "WAVE_DISSIPATION_SMOOTHING_ITER",
      "WAVE_DISSIPATION_SMOOTH_ITER",
      "WAVE_STRESSES_SMOOTHING_ITERATIONS", "WAVE_STRESS_SMOOTHING_ITERATIONS",
      "WAVE_STRESSES_SMOOTHING_ITER", "WAVE_STRESSES_SMOOTH_ITER", "WAVE_STRESS_SMOOTH_ITER",
      "WAVE_PERIOD_SMOOTHING_ITERATIONS", "WAVE_PERIOD_SMOOTHING_ITER", "WAVE_PERIOD_SMOOTH_ITER",
  };
  found = table_code(kAck, keyword) >= 0;
}

void CARD_LOOP() {
  // Order matters: a keyword that two handlers know goes to the earlier one.
  static constexpr std::array<CardHandler, 16> kHandlers = {
      STEERING_CARDS_ACK, GRID_CARDS,   HYDRO_CARDS, BOUND_CARDS,  STRUCT_CARDS, FRIC_CARDS,
      HOTSTART_CARDS,     SED_CARDS,    SAL_CARDS,   WIND_CARDS,   VEG_CARDS,    ROLLER_CARDS,
      OUTPUT_CARDS,       Q3D_CARDS,    DER_CARDS,   STAT_CARDS,
  };
  std::string dir, base, ext;
  SPLIT_PATH(run_files.cardfile, dir, base, ext, kKeywordLen);
  con("Reading TAV-Flow Card File: " + base + "." + ext);

  scan_keywords(run_files.cardfile, [](const std::string& keyword) {
    // Cards after this one are not read.
    if (same_prefix(keyword, "END_PARAMETERS", 14)) return false;
    if (is_comment_keyword(keyword)) return true;
    // Reset for each keyword, so that one card's claim cannot hide the next card's miss.
    bool found = false;
    for (CardHandler h : kHandlers) {
      h(keyword, found);
      if (found) break;
    }
    // An unknown keyword is reported and the scan goes on.
    if (!found) {
      both(" " + rtrim(keyword) + " not found");
    }
    return true;
  });
}

}  // namespace tav
