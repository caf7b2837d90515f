/*
 * Turns the steering cards of the start-up pre-read into the global settings that the coupling
 * later works from. Defaults go in first, then the card routine runs once per keyword, reads the
 * rest of that card and writes straight into `steering`, `run_control` and `run_files`. Nothing is
 * queued or cross-checked here, so a repeated card overwrites the earlier one and the order of
 * cards can matter.
 */
#include <algorithm>

#include "cards/card_readers.h"
#include "cards/cards.h"
#include "core/text.h"
#include "services/paths.h"
#include "services/run_records.h"
#include "steering/steering.h"

namespace tav {

// Not only settings: the wave runs and dataset reads raise `nwaverec` in this same object as the
// run proceeds.
STEERING_SETTINGS steering;

// Assigning a fresh struct restores the member initialisers, the record counter included, so a
// call after the cards would discard what they set.
void STEERING_DEFAULT() {
  steering = STEERING_SETTINGS{};
  run_control.flowon = false;
  run_control.waveon = false;
  run_control.cardinput = false;
  run_control.runmode = RUN_STEERING;
  run_files.flowdir.clear();
  run_files.wavedir.clear();
}

namespace {

// Keeps a pass count within 0..10 whatever the card reader leaves: 12 becomes 10, -3 becomes 0.
int clamp_passes(int n) { return std::clamp(n, 0, 10); }

// The transfer methods are chosen by a word's leading characters.
bool means_none(const std::string& w) {
  // Only the first character counts, so "1", "None" and "n" all match. An empty word does not, and
  // the caller then falls through to its last choice.
  return !w.empty() && (w[0] == '1' || w[0] == 'N' || w[0] == 'n');
}

// A wave dataset card: the dataset path is kept, the file only checked (the wave datasets are
// read from the grid file). A path alone on the card is taken as it stands.
void read_dataset_card(std::string& path) {
  std::string file;
  CARD_DATASET(kCardUnit, "", run_files.flowdir, file, path);
  // The run mode follows the last card that sets it: a dataset card after a simulation file card
  // ends in dataset mode, the reverse order in steering mode.
  run_control.runmode = RUN_WAVE_DATASETS;
  run_control.waveon = true;
}

}  // namespace

void STEERING_CARDS(const std::string& keyword) {
  if (keyword_is(keyword, {"TAV-WAVE_SIM_FILE", "TAV_WAVE_SIM_FILE", "TAVWAVE_SIM_FILE", "WAVE_SIM_FILE"})) {
    std::string name, dir, base, ext;
    card_word(name);
    SPLIT_PATH(name, dir, base, ext);
    run_files.wavedir = dir;
    run_files.wavebase = base;
    // The extension on the card is dropped: a base name "bay" always gives "bay.sim".
    run_files.wavesimfile = base + ".sim";
    run_control.waveon = true;
    run_control.runmode = RUN_STEERING;
  } else if (keyword_is(keyword, {"STEERING_INTERVAL"})) {
    int status = 0;
    CARD_SCALAR(kCardUnit, "hrs", "sec", steering.steerint, status, above(0.0));
    // Switches waves on but leaves the run mode alone, so a mode chosen by another card stands.
    run_control.waveon = true;
  } else if (keyword_is(keyword, {"WAVE_WATER_LEVEL", "FLOW-TO-WAVE_WATER_LEVEL"})) {
    std::string w;
    card_word(w, 100);
    // The order of these tests matters: a word starting with L gives 1 even if its sixth character
    // is an underscore. The size test guards w[5], and "2", an empty word or anything unmatched
    // gives 2.
    if (means_none(w))
      steering.wlmethod = 0;
    else if (!w.empty() && w[0] == 'L')
      steering.wlmethod = 1;
    else if ((!w.empty() && w[0] == '3') || (w.size() >= 6 && w[5] == '_'))
      steering.wlmethod = 3;
    else
      steering.wlmethod = 2;
  } else if (keyword_is(keyword, {"WAVE_CURRENT_VELOCITY", "FLOW-TO-WAVE_CURRENT_VELOCITY"})) {
    std::string w;
    card_word(w, 100);
    steering.velmethod = means_none(w) ? 0 : 1;
  } else if (keyword_is(keyword, {"WAVE_BED_ELEVATION", "FLOW-TO-WAVE_BED_ELEVATION", "WAVE_WATER_DEPTH",
                                 "FLOW-TO-WAVE_WATER_DEPTH"})) {
    std::string w;
    card_word(w, 100);
    steering.bedmethod = means_none(w) ? 0 : 1;
  } else if (keyword_is(keyword, {"FLOW_EXTRAPOLATION_DISTANCE"})) {
    int status = 0;
    CARD_SCALAR(kCardUnit, "m", "m", steering.flowextrapdist, status, at_least(0.0));
    // Mode 1 keeps the card's distance; in mode 2 the coefficient set-up derives one and stores it
    // over this field.
    steering.iflowextrap = 1;
  } else if (keyword_is(keyword, {"WAVE_EXTRAPOLATION_DISTANCE"})) {
    int status = 0;
    CARD_SCALAR(kCardUnit, "m", "m", steering.waveextrapdist, status, at_least(0.0));
    steering.iwaveextrap = 1;
  } else if (keyword_is(keyword, {"WAVE_RSTRESS_DATASET"})) {
    read_dataset_card(run_files.wavedsetrs);
  } else if (keyword_is(keyword, {"WAVE_HEIGHT_DATASET"})) {
    read_dataset_card(run_files.wavedseths);
  } else if (keyword_is(keyword, {"WAVE_PERIOD_DATASET"})) {
    read_dataset_card(run_files.wavedsettp);
  } else if (keyword_is(keyword, {"WAVE_DIRECTION_DATASET"})) {
    read_dataset_card(run_files.wavedsetdir);
  } else if (keyword_is(keyword, {"WAVE_DISS_DATASET"})) {
    read_dataset_card(run_files.wavedsetdiss);
  } else if (keyword_is(keyword, {"WAVE_BREAKING_SMOOTHING_ITERATIONS", "WAVE_BREAKING_SMOOTHING_ITER",
                                 "WAVE_BREAKING_SMOOTH_ITER"})) {
    card_value(steering.nsmoothbreak, clamped(0, 10));
    steering.nsmoothbreak = clamp_passes(steering.nsmoothbreak);
  } else if (keyword_is(keyword, {"WAVE_DISSIPATION_SMOOTHING_ITERATIONS", "WAVE_DISSIPATION_SMOOTHING_ITER",
                                 "WAVE_DISSIPATION_SMOOTH_ITER"})) {
    card_value(steering.nsmoothdiss, clamped(0, 10));
    steering.nsmoothdiss = clamp_passes(steering.nsmoothdiss);
  } else if (keyword_is(keyword, {"WAVE_STRESSES_SMOOTHING_ITERATIONS", "WAVE_STRESS_SMOOTHING_ITERATIONS",
                                 "WAVE_STRESSES_SMOOTHING_ITER", "WAVE_STRESSES_SMOOTH_ITER",
                                 "WAVE_STRESS_SMOOTH_ITER"})) {
    card_value(steering.nsmoothstress, clamped(0, 10));
    steering.nsmoothstress = clamp_passes(steering.nsmoothstress);
  } else if (keyword_is(keyword, {"WAVE_PERIOD_SMOOTHING_ITERATIONS", "WAVE_PERIOD_SMOOTHING_ITER",
                                 "WAVE_PERIOD_SMOOTH_ITER"})) {
    card_value(steering.nsmoothper, clamped(0, 10));
    steering.nsmoothper = clamp_passes(steering.nsmoothper);
  }
}

}  // namespace tav
