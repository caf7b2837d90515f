// The sediment card handler. Word options are looked up in the option tables of sed_records.h,
// each card comparing in its own way (in full, or on the first two or three characters); a word
// that no entry matches stops the run, since a default taken in its place would run another model
// than the one asked for. Group-level composition cards act on every layer that exists when they
// are read, and mark it specified, so a bed-layer block for such a layer read later stops the run.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "cards/card_readers.h"
#include "cards/cards.h"
#include "cards/code_table.h"
#include "core/console.h"
#include "core/fortran_format.h"
#include "core/stop.h"
#include "core/text.h"
#include "hydro/flow_state.h"
#include "sediment/sed_card_values.h"
#include "sediment/sediment.h"
#include "services/math_functions.h"
#include "services/run_records.h"

namespace tav {

using namespace sedcards;

namespace {

// Works on its own copy of the number: the caller passes the current setting, which stands as the
// starting value for the reader, and must assign the result for the card to take effect. In this
// handler the two unit strings differ just for the two start-time cards, which pass days and
// hours.
float scalar(std::string_view defunit, std::string_view intunit, float value, const CardRange& range = any_number()) {
  int status = 0;
  CARD_SCALAR(kCardUnit, defunit, intunit, value, status, range);
  return value;
}

void boolean(bool& flag) {
  int status = 0;
  CARD_BOOLEAN(kCardUnit, flag, status);
}

// Used for cards whose number carries no unit. The argument is the setting as it stands and the
// return value is what the caller stores, often after limiting it. A range passed here is checked
// while reading, whereas a std::clamp or std::max around the call quietly moves the value to the
// bound.
float plain_real(float v, const CardRange& range = any_number()) {
  card_value(v, range);
  return v;
}

int plain_int(int v, const CardRange& range = any_number()) {
  card_value(v, range);
  return v;
}

void formulation(SED_PARAMS& p, const std::string& keyword) {
  // The word code does two jobs. Codes up to 3 are the formulation itself, while 4 and 5 are
  // shorthand for formulation 3 together with a given capacity formula.
  const int c = card_table_code(keyword, FORMULATION_WORDS, word(), 3);
  if (c == 2) {
    fatal_stop(Channel::Both, {"ERROR: A-D model is currently not supported in the flow model"}, kPressAnyKeyAtMargin);
  }
  // Code 4 is stored as formulation 3 with formula 3, and code 5 as formulation 3 with formula 2.
  // Codes 1 and 3 leave TRANSPORT_FORMULA as it was, so a formula card read earlier survives them
  // but is replaced by 4 or 5.
  p.SED_TRAN_FORMULATION = std::min(c, 3);
  if (c == 4) p.TRANSPORT_FORMULA = 3;
  // LUND_KAVO selects the VAN_RIJN capacity.
  if (c == 5) p.TRANSPORT_FORMULA = 2;
}

void porosity(SED_PARAMS& p) {
  // The upper bound is exclusive: a porosity of 1 would mean a bed with no solids in it.
  const float v = plain_real(p.SEDIMENT_POROSITY, at_least(0.0).below(1.0));
  p.SEDIMENT_POROSITY = v;
  // Both warnings leave the stored value alone. For example 0.25 is reported and still used, and
  // values from 0.3 to 0.46 pass without a message.
  if (v < 0.3f) {
    con("WARNING: Extremely low sediment porosity specified.");
    con("  Porosity: " + list_item(v));
    con("  Consider using a larger value.");
    con("  Note: The sediment porosity is not a calibration parameter.");
  } else if (v > 0.46f) {
    con("WARNING: Extremely high sediment porosity specified.");
    con("  Porosity: " + list_item(v));
    con("  Note: The sediment porosity is not a calibration parameter.");
  }
}

void corey_factor(SED_PARAMS& p) {
  // Read without a range, because values outside the limits are pulled in below instead of being
  // refused.
  const float v = plain_real(p.SEDIMENT_COREY_SHAPE_FACTOR);
  if (v < 0.3f) {
    con("WARNING: Relatively small Corey shape factor specified.");
    con("  Corey Shape Factor: " + list_item(v));
  } else if (v > 1.0f) {
    con("WARNING: Corey shape factor cannot be greater than 1.0.");
    con("  Corey Shape Factor: " + list_item(v));
  }
  // The warnings above show the number as read, and the limit is applied after them. An input of
  // 1.2 is reported as 1.2 and stored as 1.0, 0.2 is reported but kept, and 0.05 ends up as 0.1.
  p.SEDIMENT_COREY_SHAPE_FACTOR = std::clamp(v, 0.1f, 1.0f);
}

void repose_angle(SED_PARAMS& p) {
  const float a = scalar("deg", "deg", p.REPOSE_ANGLE);
  p.REPOSE_ANGLE = a;
  // A critical slope of 90 degrees can never be exceeded, so it serves as a way to switch
  // avalanching off. The small tolerance lets a value that rounding left just under 90 count as
  // 90.
  if (a + 1e-5f >= 90.0f) {
    p.USE_AVALANCHING = false;
  } else if (a <= 15.0f) {
    // This branch gives a warning and leaves USE_AVALANCHING at its earlier setting, while an
    // angle between 15 and 90 turns it on. Since USE_AVALANCHING is also a card of its own, the
    // later of the two cards decides.
    both("WARNING: Extremely small input avalanching critical bedslope angle:");
    both(list_item(a));
  } else {
    p.USE_AVALANCHING = true;
  }
}

void fall_velocity_formula(const std::string& keyword) {
  // Modes 2 and 3 name a formula. Mode 1 is kept for velocities given directly and is set by the
  // two fall velocity cards.
  const int mode = letter_word_code(keyword, word(), {{"SO", 2}, {"WU", 3}}, {"SOULSBY", "WU"});
  // The mode goes to the classes that exist at this moment, so the position of this card relative
  // to those that create classes matters. With no classes yet the loop does nothing.
  for (SED_CLASS& c : sed_classes) c.fall_mode = mode;
}

void single_fall_velocity(SED_PARAMS& p) {
  // One velocity cannot describe several sizes, so a class count above 1 stops the run before
  // anything is changed.
  if (p.nsed > 1) {
    fatal_stop(Channel::Console, {"ERROR: Use SEDIMENT_FALL_VELOCITIES for multiple sediment sizes"},
               kPressAnyKeyAtMargin);
  }
  // The counts are set before the resize, which takes no arguments, so that class 1 exists when it
  // is used below. The layer count also falls to 1, replacing one from an earlier card.
  p.nlay = 1;
  p.nsed = 1;
  SED_CLASS_RESIZE();
  SED_CLASS& c = sed_classes(1);
  c.fall_velocity = scalar("m/s", "m/s", c.fall_velocity, above(0.0));
  c.fall_mode = 1;
}

void fall_velocities(SED_PARAMS& p, const std::string& keyword) {
  // The card's count is known as soon as the object is built, so it can be checked before the
  // values are read.
  CountedCard card;
  check_range(keyword, card.count(), 0, kMaxSedRecords);
  const std::vector<float> w = card.values(at_least(0.0));
  // The list defines the number of classes, whatever an earlier card said. Velocities are kept in
  // the order given, unlike diameters, which are sorted; the k-th velocity therefore belongs to
  // the k-th smallest diameter.
  p.nsed = card.count();
  SED_CLASS_RESIZE();
  for (int k = 1; k <= p.nsed; ++k) {
    sed_classes(k).fall_velocity = w[static_cast<size_t>(k - 1)];
    sed_classes(k).fall_mode = 1;
  }
}

// Diameters (mm) or limits, sorted ascending before they are stored.
std::vector<float> sorted(std::vector<float> v) {
  // The argument was taken by value, so the sort works on a private copy.
  SORT_INDEX(static_cast<int>(v.size()), v.data());
  return v;
}

void grain_sizes(SED_PARAMS& p, const std::string& keyword, bool check_count) {
  CountedCard card;
  // Just SEDIMENT_SIZE_CLASS_DIAMETERS asks for this check. With nsed at 3, two diameters are
  // reported as a wrong count, while five are accepted and raise nsed to 5. MULTIPLE_GRAIN_SIZES
  // sets the count freely.
  if (check_count && card.count() < p.nsed) wrong_class_count(keyword, card.count(), p.nsed);
  check_range(keyword, card.count(), 0, kMaxSedRecords);
  // Sorting makes class 1 the finest. Fractions and fall velocities are matched to classes by
  // position, so their cards must list them from fine to coarse, even if the diameters were typed
  // in another order.
  const std::vector<float> d = sorted(card.values(kDiameterRange));
  p.nsed = card.count();
  SED_CLASS_RESIZE();
  for (int k = 1; k <= p.nsed; ++k) {
    sed_classes(k).diameter = d[static_cast<size_t>(k - 1)];
    // Mode 1 marks a class described by its diameter; class_limits uses mode 2 for one described
    // by its two limits.
    sed_classes(k).diam_mode = 1;
  }
  p.single_grain_size = false;
}

void class_limits(SED_PARAMS& p, const std::string& keyword) {
  CountedCard card;
  // One limit more than the largest class count is allowed, because n classes need n + 1 limits.
  check_range(keyword, card.count(), 1, kMaxSedRecords + 1);
  const std::vector<float> lim = sorted(card.values(kDiameterRange));
  // Neighbouring classes share a limit, which leaves no gap or overlap between them. Limits 0.4,
  // 0.1 and 0.2 are sorted and give two classes, 0.1 to 0.2 and 0.2 to 0.4. Without the sort a
  // lower limit could exceed its upper one.
  p.nsed = card.count() - 1;
  SED_CLASS_RESIZE();
  for (int k = 1; k <= p.nsed; ++k) {
    sed_classes(k).lower = lim[static_cast<size_t>(k - 1)];
    sed_classes(k).upper = lim[static_cast<size_t>(k)];
    sed_classes(k).diam_mode = 2;
  }
  p.single_grain_size = false;
}

// Every layer that exists takes the composition mode and counts as specified.
void mark_layers(int comp_mode) {
  // Layers added afterwards are not touched, so callers run BED_LAYER_RESIZE first to have the
  // layers in place. The modes given by fixed cards are 1 for a standard deviation, 4 for a list
  // of fractions and 5 for a fraction dataset.
  for (BED_LAYER& l : bed_layers) {
    l.comp_mode = comp_mode;
    l.specified = true;
  }
}

// Fractions as read; the bed-layer set-up normalises them. Layer 1 and its list are created when
// they do not exist yet.
void class_fractions(SED_PARAMS& p, const std::string& keyword) {
  CountedCard card;
  // Fewer fractions than classes is an error, but more are accepted and raise the class count, as
  // for the diameters card.
  if (card.count() < p.nsed) wrong_class_count(keyword, card.count(), p.nsed);
  const std::vector<float> f = card.values();
  p.nsed = card.count();
  // Layer 1 must exist before a reference to its list is taken, and the reference is used straight
  // away, with no further resize that could move the layers.
  BED_LAYER_RESIZE();
  Array1<float>& list = bed_layers(1).fractions;
  // The list can still have the length of an earlier class count. It is reallocated just when the
  // length differs, and the loop below then overwrites each entry.
  if (list.size() != p.nsed) list.resize(p.nsed);
  for (int k = 1; k <= p.nsed; ++k) list(k) = f[static_cast<size_t>(k - 1)];
  // The mode goes to each existing layer, although the fractions themselves are stored in layer 1
  // alone.
  mark_layers(4);
}

// One grain size for the whole bed.
void single_class(SED_PARAMS& p) {
  // Shared by three cards, which set their own flags after the call. Both counts drop to 1,
  // replacing what earlier class or layer cards asked for, and must be set before the two resizes.
  p.nsed = 1;
  p.nlay = 1;
  SED_CLASS_RESIZE();
  BED_LAYER_RESIZE();
  SED_CLASS& c = sed_classes(1);
  c.diameter = scalar("mm", "mm", c.diameter, kDiameterRange);
  p.single_grain_size = true;
  // The TRANSPORT_GRAIN_SIZE card sets this flag again after the call, so it must not be moved
  // behind that.
  p.variable_d50 = false;
}

void composition_input(SED_PARAMS& p, const std::string& keyword) {
  const std::string w = word();
  const int c = card_table_code(keyword, COMPOSITION_INPUT_WORDS, w, 3, 1, 6);
  // Makes sure that layer 1 is there before its mode is written.
  BED_LAYER_RESIZE();
  bed_layers(1).comp_mode = c;
  mark_layers(bed_layers(1).comp_mode);
  p.single_grain_size = false;
}

void layer_thicknesses(SED_PARAMS& p, const std::string& keyword) {
  CountedCard card;
  check_range(keyword, card.count(), 1, kMaxSedRecords);
  const std::vector<float> t = card.values();
  const int n = card.count();
  // This number is also the count of layer blocks read so far, so a BED_LAYER_BEGIN block after a
  // list of n thicknesses fills layer n + 1.
  p.BED_LAYERS_NUMBER = n;
  // A short list never removes layers. With nlay at 4 and thicknesses 0.1 and 0.2, four layers
  // remain; with six thicknesses nlay grows to 6.
  p.nlay = std::max(p.nlay, n);
  BED_LAYER_RESIZE();
  for (int k = 1; k <= n; ++k) bed_layers(k).thickness = t[static_cast<size_t>(k - 1)];
  // Layers beyond the list repeat its last thickness and are given mode 1, a constant thickness.
  // In the example of 0.1 and 0.2 for four layers, layers 3 and 4 both take 0.2.
  for (int k = n + 1; k <= p.nlay; ++k) {
    bed_layers(k).thickness = t[static_cast<size_t>(n - 1)];
    bed_layers(k).thick_mode = 1;
  }
}

void adaptation_length_total(SED_PARAMS& p) {
  // Read without a range because negative numbers are selectors here, not lengths.
  float L = scalar("m", "m", p.ADAPTATION_LENGTH_TOTAL);
  p.ADAPTATION_LENGTH_TOTAL = L;
  // -1 and -2 (or less) select the methods that combine the bed and suspended lengths.
  if (std::abs(1.0f + L) < 0.1f) {
    // The test accepts values within 0.1 of -1, so the selector need not be exact. The negative
    // number stays in ADAPTATION_LENGTH_TOTAL, and the method tells that it is not a length.
    p.ADAPTATION_METHOD_TOTAL = 5;
  } else if (L < -1.9f) {
    p.ADAPTATION_METHOD_TOTAL = 6;
  } else {
    // Reached by ordinary lengths and by negative values that match neither selector. A length of
    // 0.05 is raised to 0.1, and so is -1.5, which is 0.5 away from -1 and not below -1.9.
    p.ADAPTATION_METHOD_TOTAL = 1;
    if (L < 0.1f) p.ADAPTATION_LENGTH_TOTAL = 0.1f;
  }
}

void adaptation_length_bed(SED_PARAMS& p) {
  const float L = scalar("m", "m", p.ADAPTATION_LENGTH_BED);
  // Method 5 persists once chosen, by a negative length, the depth factor card or the method card.
  // After that a positive number is a depth factor too: 3 means three depths, not 3 m.
  if (L >= 0.0f && p.ADAPTATION_METHOD_BED != 5) {
    p.ADAPTATION_LENGTH_BED = L;
    p.ADAPTATION_METHOD_BED = 1;
  } else {
    // A negative length is a factor of the depth.
    p.ADAPTATION_LENGTH_BED = std::abs(L);
    p.ADAPTATION_METHOD_BED = 5;
    // The factor has a floor of 0.1, while the length field above keeps the bare magnitude. An
    // input of -0.05 gives a length of 0.05 and a factor of 0.1.
    p.ADAPTATION_DEPTH_FACTOR_BED = std::max(std::abs(L), 0.1f);
  }
}

// The setting is passed by reference, so one routine serves the total, suspended and bed method
// cards, each with its own word table.
void word_code(const std::string& keyword, int& setting, const Array1<std::string>& table) {
  setting = card_table_code(keyword, table, word());
}

// Grows a cell-string path list by one entry, keeping the earlier ones, and reads the new path.
void add_cellstring(int& count, std::string& file, Array1<std::string>& paths) {
  std::string f, path;
  file_and_path(f, path);
  // Lists count from 1, so the raised count is both the new size and the index of the new entry.
  ++count;
  paths.resize_keep(count);
  paths(count) = path;
  // There is one file name for the whole list, and the latest card replaces it, whereas the paths
  // accumulate.
  file = f;
}

void percentile_dataset(SED_PARAMS& p, const std::string& keyword, bool custom) {
  // Slot 0 means that no percentile was recognised. A named card gets its slot from the keyword,
  // before the dataset is read; a custom card has to read the dataset first, because its slot
  // comes from the path. In both cases an unknown percentile gives a warning and leaves the layers
  // unchanged.
  int slot = 0;
  if (!custom) {
    slot = keyword_slot(keyword);
    if (slot == 0) {
      warn_no_slot(keyword);
      return;
    }
  }
  std::string file, path;
  CARD_DATASET(kCardUnit, run_files.mpfile, run_files.flowdir, file, path);
  if (custom) {
    slot = path_slot(path);
    if (slot == 0) {
      warn_no_slot(keyword);
      return;
    }
  }
  // Layers must exist before the loop, which gives the same dataset to each of them.
  BED_LAYER_RESIZE();
  for (BED_LAYER& l : bed_layers) {
    l.perc(slot).file = file;
    l.perc(slot).path = path;
    l.perc(slot).given = true;
  }
  // A median diameter dataset given by its own card means that the grain size varies over the bed.
  if (!custom && slot == p.perc_slot(50)) p.variable_d50 = true;
}

// Returns true when the keyword belongs to this group, even for cards that are accepted and
// ignored. Nothing may be read before a keyword matches: the groups share one card file, and a
// word consumed here would be lost to the group that does own the card.
bool transport_cards(SED_PARAMS& p, const std::string& k) {
  if (keyword_is(k, {"CALC_SEDIMENT_TRANSPORT"})) {
    boolean(p.CALC_SEDIMENT_TRANSPORT);
  } else if (keyword_is(k, {"SED_TRAN_FORMULATION", "SED_TRANS_FORMULATION"})) {
    formulation(p, k);
  } else if (keyword_is(k, {"SED_TRAN_CALC_INTERVAL", "MORPH_UPDATE_INTERVAL"})) {
    // accepted and ignored: transport and bed are computed every step
  } else if (keyword_is(k, {"NET_TRANSPORT_CAPACITY", "TRANSPORT_FORMULA"})) {
    p.TRANSPORT_FORMULA = card_table_code(k, FORMULA_WORDS, word(), 2);
  } else if (keyword_is(k, {"SEDIMENT_DENSITY"})) {
    // Grains sink in water: from just heavier than water to the heaviest minerals.
    p.SEDIMENT_DENSITY = scalar("kg/m^3", "kg/m^3", p.SEDIMENT_DENSITY, above(1000.0).at_most(25000.0));
  } else if (keyword_is(k, {"SEDIMENT_POROSITY"})) {
    porosity(p);
  } else if (keyword_is(k, {"SEDIMENT_COREY_SHAPE_FACTOR"})) {
    corey_factor(p);
  } else if (keyword_is(k, {"A_COEFFICIENT_WATANABE"})) {
    p.A_COEFFICIENT_WATANABE = plain_real(p.A_COEFFICIENT_WATANABE, at_least(0.0));
  } else if (keyword_is(k, {"MORPH_ACCEL_FACTOR"})) {
    // A negative factor becomes 0 instead of stopping the run.
    p.MORPH_ACCEL_FACTOR = std::max(plain_real(p.MORPH_ACCEL_FACTOR), 0.0f);
  } else if (keyword_is(k, {"CALC_MORPH_DURING_RAMP", "MORPH_DURING_RAMP_CALC"})) {
    boolean(p.CALC_MORPH_DURING_RAMP);
    // The ramp duration as it stands now: a later ramp card does not move it.
    if (!p.CALC_MORPH_DURING_RAMP) p.MORPH_START_TIME = flow_time.durramp;
  } else if (keyword_is(k, {"MORPH_START_TIME", "BED_CHANGE_START_TIME"})) {
    // The same field is set by CALC_MORPH_DURING_RAMP when that is off, so the later of the two
    // cards decides. Negative times become 0.
    p.MORPH_START_TIME = std::max(scalar("days", "hours", p.MORPH_START_TIME), 0.0f);
  } else if (keyword_is(k, {"CALC_BED_COMPOSITION", "BED_COMPOSITION_CALC"})) {
    boolean(p.CALC_BED_COMPOSITION);
  } else if (keyword_is(k, {"BED_COMPOSITION_START_TIME", "BED_COMP_START_TIME"})) {
    p.BED_COMPOSITION_START_TIME = std::max(scalar("days", "hours", p.BED_COMPOSITION_START_TIME), 0.0f);
  } else if (keyword_is(k, {"GLOBAL_SEDIMENT_BUDGET", "GLOBAL_SEDIMENT_BALANCE"})) {
    boolean(p.GLOBAL_SEDIMENT_BUDGET);
  } else if (keyword_is(k, {"BED_LOAD_SCALE_FACTOR"})) {
    p.BED_LOAD_SCALE_FACTOR = plain_real(p.BED_LOAD_SCALE_FACTOR, at_least(0.0));
  } else if (keyword_is(k, {"SUSP_LOAD_SCALE_FACTOR"})) {
    p.SUSP_LOAD_SCALE_FACTOR = plain_real(p.SUSP_LOAD_SCALE_FACTOR, at_least(0.0));
  } else if (keyword_is(k, {"WAVE_INDUCED_SED_TRANS", "WAVE-INDUCED_SED_TRANS"})) {
    boolean(p.WAVE_INDUCED_SED_TRANS);
  } else if (keyword_is(k, {"ONSHORE_SED_TRANS_SCALE_FACTOR"})) {
    p.ONSHORE_SED_TRANS_SCALE_FACTOR = plain_real(p.ONSHORE_SED_TRANS_SCALE_FACTOR, at_least(0.0));
  } else if (keyword_is(k, {"OFFSHORE_SED_TRANS_SCALE_FACTOR"})) {
    p.OFFSHORE_SED_TRANS_SCALE_FACTOR = plain_real(p.OFFSHORE_SED_TRANS_SCALE_FACTOR, at_least(0.0));
  } else if (keyword_is(k, {"ROLLER_SED_TRANS_SCALE_FACTOR"})) {
    p.ROLLER_SED_TRANS_SCALE_FACTOR = plain_real(p.ROLLER_SED_TRANS_SCALE_FACTOR, at_least(0.0));
  } else if (keyword_is(k, {"UNDERTOW_SED_TRANS_SCALE_FACTOR"})) {
    p.UNDERTOW_SED_TRANS_SCALE_FACTOR = plain_real(p.UNDERTOW_SED_TRANS_SCALE_FACTOR, at_least(0.0));
  } else if (keyword_is(k, {"WAVE_ASYM_SED_TRANS_SCALE_FACTOR"})) {
    p.WAVE_ASYM_SED_TRANS_SCALE_FACTOR = plain_real(p.WAVE_ASYM_SED_TRANS_SCALE_FACTOR, at_least(0.0));
  } else if (keyword_is(k, {"CONSTANT_WAVE_HEIGHT"})) {
    p.CONSTANT_WAVE_HEIGHT = plain_real(p.CONSTANT_WAVE_HEIGHT, at_least(0.0));
    // Any one of the three constant wave cards switches constant waves on; the two quantities not
    // given keep their present values.
    p.const_waves = true;
  } else if (keyword_is(k, {"CONSTANT_WAVE_PERIOD"})) {
    p.CONSTANT_WAVE_PERIOD = plain_real(p.CONSTANT_WAVE_PERIOD, at_least(0.0));
    p.const_waves = true;
  } else if (keyword_is(k, {"CONSTANT_WAVE_DIRECTION"})) {
    p.CONSTANT_WAVE_DIRECTION = plain_real(p.CONSTANT_WAVE_DIRECTION, between(-360.0, 360.0));
    p.const_waves = true;
  } else {
    return false;
  }
  return true;
}

bool slope_and_mixing_cards(SED_PARAMS& p, const std::string& k) {
  if (keyword_is(k, {"USE_AVALANCHING"})) {
    boolean(p.USE_AVALANCHING);
  } else if (keyword_is(k, {"REPOSE_ANGLE", "AVALANCHE_CRITICAL_BEDSLOPE"})) {
    repose_angle(p);
  } else if (keyword_is(k, {"AVALANCHE_MAXIMUM_ITERATIONS", "AVALANCHE_MAX_ITERATIONS"})) {
    p.AVALANCHE_MAX_ITERATIONS = plain_int(p.AVALANCHE_MAX_ITERATIONS, at_least(0));
  } else if (keyword_is(k, {"AVALANCHE_RELAX", "AVALANCHE_RELAX_COEF", "AVALANCHE_RELAX_COEFFICIENT",
                            "AVALANCHE_RELAXATION_COEFFICIENT"})) {
    p.AVALANCHE_RELAX_COEFFICIENT = plain_real(p.AVALANCHE_RELAX_COEFFICIENT, at_least(0.0));
  } else if (keyword_is(k, {"SLOPE_COEFFICIENT", "BEDSLOPE_COEFFICIENT", "BEDSLOPE_DIFFUSION_COEF",
                            "BEDSLOPE_DIFFUSION_COEFFICIENT"})) {
    p.BEDSLOPE_DIFFUSION_COEFFICIENT = plain_real(p.BEDSLOPE_DIFFUSION_COEFFICIENT);
    // Negative values count as below the threshold as well. Larger ones leave the switch as it
    // stands.
    if (p.BEDSLOPE_DIFFUSION_COEFFICIENT < 1e-4f) p.bedslope_diffusion_on = false;
  } else if (keyword_is(k, {"BEDSLOPE_TRANSPORT_FORMULATION", "BEDSLOPE_CAPACITY_FORMULATION"})) {
    p.BEDSLOPE_TRANSPORT_FORMULATION = letter_word_code(k, word(), {{"DEY", 1}, {"BA", 2}, {"WU", 3}, {"NONE", 0, true}},
                                                        {"NONE", "DEY", "BAILARD", "WU"});
  } else if (keyword_is(k, {"BEDSLOPE_BEDLOAD_COEFFICIENT"})) {
    // Values outside the limits are moved to the nearest one without a message, so 5 becomes 4.
    // The suspended coefficient below works alike with 0.06 as its top.
    p.BEDSLOPE_BEDLOAD_COEFFICIENT = std::clamp(plain_real(p.BEDSLOPE_BEDLOAD_COEFFICIENT), 0.0f, 4.0f);
  } else if (keyword_is(k, {"BEDSLOPE_SUSPENDED_COEFFICIENT"})) {
    p.BEDSLOPE_SUSPENDED_COEFFICIENT = std::clamp(plain_real(p.BEDSLOPE_SUSPENDED_COEFFICIENT), 0.0f, 0.06f);
  } else if (keyword_is(k, {"SEDIMENT_FALL_VELOCITY_FORMULA", "SEDIMENT_FALL_VEL_FORM", "FALL_VELOCITY_FORMULA"})) {
    fall_velocity_formula(k);
  } else if (keyword_is(k, {"SEDIMENT_FALL_VELOCITY"})) {
    single_fall_velocity(p);
  } else if (keyword_is(k, {"SEDIMENT_FALL_VELOCITIES"})) {
    fall_velocities(p, k);
  } else if (keyword_is(k, {"SCHMIDT_NUMBER"})) {
    // Must be above 0, since COEFFSOURCESINK_C divides the flow's viscosity by it.
    p.SCHMIDT_NUMBER = plain_real(p.SCHMIDT_NUMBER, above(0.0));
    p.const_mixing = false;
  } else if (keyword_is(k, {"SEDIMENT_CONSTANT_MIX_COEFF"})) {
    p.SEDIMENT_CONSTANT_MIX_COEFF = plain_real(p.SEDIMENT_CONSTANT_MIX_COEFF, at_least(0.0));
    // This card and SCHMIDT_NUMBER set the same flag in opposite ways, so the one read last
    // decides.
    p.const_mixing = true;
  } else if (keyword_is(k, {"HIDING_EXPOSURE_FORMULA", "HIDING_EXPOSURE_FORMULATION"})) {
    p.HIDING_EXPOSURE_FORMULA = letter_word_code(k, word(), {{"EG", 1}, {"PA", 2}, {"WU", 3}, {"NONE", 0, true}},
                                                 {"NONE", "EGIAZAROFF", "PARKER", "WU"});
  } else if (keyword_is(k, {"HIDING_EXPOSURE_COEFFICIENT", "HIDING_EXPOSURE_COEFF"})) {
    p.HIDING_EXPOSURE_COEFFICIENT = std::clamp(plain_real(p.HIDING_EXPOSURE_COEFFICIENT), 0.0f, 10.0f);
  } else if (keyword_is(k, {"CONCENTRATION_PROFILE"})) {
    p.CONCENTRATION_PROFILE = card_table_code(k, PROFILE_WORDS, word(), 3);
    // Profiles 2 and 4 use correction method 2 and the others method 1. The constant factor card
    // sets method 0, so again the later card wins.
    p.corr_method = p.CONCENTRATION_PROFILE == 2 || p.CONCENTRATION_PROFILE == 4 ? 2 : 1;
  } else if (keyword_is(k, {"TOTAL_LOAD_CORR_FACTOR_CONSTANT"})) {
    p.TOTAL_LOAD_CORR_FACTOR_CONSTANT = plain_real(p.TOTAL_LOAD_CORR_FACTOR_CONSTANT, at_least(0.0));
    p.corr_method = 0;
  } else {
    return false;
  }
  return true;
}

bool inflow_cards(SED_PARAMS& p, const std::string& k) {
  if (keyword_is(k, {"SEDIMENT_INFLOW_BC"})) {
    const int c = letter_word_code(k, word(), {{"CLEAR_WATER", 0, true}, {"INFLOW_RATE", 2, true}, {"CAPACITY", 1, true}},
                                   {"CLEAR_WATER", "INFLOW_RATE", "CAPACITY"});
    // CLEAR_WATER is stored as the capacity condition, code 1, with a loading factor of 0, so no
    // separate code for it is needed later. A loading factor card read after it replaces that 0,
    // and the other two words leave the factor alone.
    p.SEDIMENT_INFLOW_BC = std::max(c, 1);
    if (c == 0) p.SEDIMENT_INFLOW_LOADING_FACTOR = 0.0f;
  } else if (keyword_is(k, {"SEDIMENT_INFLOW_TRANSPORT_RATE"})) {
    p.SEDIMENT_INFLOW_TRANSPORT_RATE = plain_real(p.SEDIMENT_INFLOW_TRANSPORT_RATE);
  } else if (keyword_is(k, {"SEDIMENT_INFLOW_LOADING_FACTOR"})) {
    p.SEDIMENT_INFLOW_LOADING_FACTOR = plain_real(p.SEDIMENT_INFLOW_LOADING_FACTOR, at_least(0.0));
  } else if (keyword_is(k, {"SEDIMENT_FLUX_CELLSTRING"})) {
    add_cellstring(p.nsedflux, p.sedflux_file, p.sedflux_paths);
  } else if (keyword_is(k, {"SEDIMENT_SOURCE_CELLSTRING"})) {
    add_cellstring(p.nsedsource, p.sedsource_file, p.sedsource_paths);
  } else if (keyword_is(k, {"HARDBOTTOM_DATASET"})) {
    CARD_DATASET(kCardUnit, run_files.mpfile, run_files.flowdir, p.hardbottom_file, p.hardbottom_path);
    // Just the first four characters of the path are compared, so a path that begins with NONE in
    // capitals turns the hard bottom off.
    p.hardbottom_on = p.hardbottom_path.compare(0, 4, "NONE") != 0;
  } else {
    return false;
  }
  return true;
}

bool class_and_layer_cards(SED_PARAMS& p, const std::string& k) {
  if (keyword_is(k, {"SEDIMENT_SIZE_CLASS_BEGIN"})) {
    SED_CLASS_BLOCK();
  } else if (keyword_is(k, {"SEDIMENT_SIZE_CLASS_NUMBER"})) {
    // The class array is sized by the set-up.
    const int n = std::max(plain_int(p.nsed), 1);
    // The number has already been raised to at least 1, so this can fail just at the upper end.
    check_range(k, n, 1, kMaxSedRecords);
    p.nsed = n;
  } else if (keyword_is(k, {"MULTIPLE_GRAIN_SIZES"})) {
    grain_sizes(p, k, false);
  } else if (keyword_is(k, {"SEDIMENT_SIZE_CLASS_DIAMETERS"})) {
    grain_sizes(p, k, true);
  } else if (keyword_is(k, {"SEDIMENT_SIZE_CLASS_LIMITS"})) {
    class_limits(p, k);
  } else if (keyword_is(k, {"SEDIMENT_SIZE_CLASS_FRACTIONS"})) {
    class_fractions(p, k);
  } else if (keyword_is(k, {"CONSTANT_GRAIN_SIZE"})) {
    single_class(p);
    p.constant_grain_size = true;
    p.grain_size_from_d50 = false;
  } else if (keyword_is(k, {"SEDIMENT_GRAIN_SIZE"})) {
    single_class(p);
    p.sediment_grain_size = true;
  } else if (keyword_is(k, {"TRANSPORT_GRAIN_SIZE"})) {
    single_class(p);
    p.sediment_grain_size = false;
    // Has to follow single_class, which clears the flag.
    p.variable_d50 = true;
    p.transport_grain_size = true;
    p.grain_size_from_d50 = false;
  } else if (keyword_is(k, {"BED_LAYER_BEGIN"})) {
    BED_LAYER_BLOCK();
  } else if (keyword_is(k, {"BED_LAYERS_MAX_NUMBER", "BED_LAYER_MAX_NUMBER"})) {
    const int n = plain_int(p.nlay);
    check_range(k, n, 0, kMaxSedRecords);
    p.nlay = n;
    BED_LAYER_RESIZE();
  } else if (keyword_is(k, {"BED_LAYERS_NUMBER"})) {
    // Also the count of layer blocks: the next block fills the layer after it.
    const int n = plain_int(p.BED_LAYERS_NUMBER);
    // The limit is one below the layer maximum to leave room for the block that fills the next
    // layer.
    check_range(k, n, 0, kMaxSedRecords - 1);
    p.BED_LAYERS_NUMBER = n;
  } else if (keyword_is(k, {"BED_COMPOSITION_INPUT"})) {
    composition_input(p, k);
  } else if (keyword_is(k, {"BED_FRACTIONAL_COMPOSITION_DATASET"})) {
    file_and_path(p.frac_dset_file, p.frac_dset_path);
    BED_LAYER_RESIZE();
    mark_layers(5);
    p.single_grain_size = false;
  } else if (keyword_is(k, {"SEDIMENT_STANDARD_DEVIATION"})) {
    BED_LAYER_RESIZE();
    // The resize comes first because layer 1's present value is the starting value for the read.
    // The result is held between 1.1 and 10 and then given to each layer.
    const float s = std::clamp(scalar("mm", "mm", bed_layers(1).sigma), 1.1f, 10.0f);
    for (BED_LAYER& l : bed_layers) l.sigma = s;
    mark_layers(1);
  } else if (keyword_is(k, {"BED_LAYER_THICKNESS_INPUT"})) {
    const int c = card_table_code(k, THICKNESS_INPUT_WORDS, word(), 0, 1, 3);
    // No resize here, so the mode reaches the layers that exist already. Mode 4 is the one set by
    // the thickness dataset card below.
    for (BED_LAYER& l : bed_layers) l.thick_mode = c;
    p.single_grain_size = false;
  } else if (keyword_is(k, {"BED_LAYER_THICKNESS_DATASET"})) {
    std::string file, path;
    file_and_path(file, path);
    BED_LAYER_RESIZE();
    for (BED_LAYER& l : bed_layers) {
      l.thick_mode = 4;
      l.thick_file = file;
      l.thick_path = path;
    }
    p.single_grain_size = false;
  } else if (keyword_is(k, {"BED_LAYERS_CONSTANT_THICKNESS", "BED_LAYER_CONSTANT_THICKNESS",
                            "BED_LAYERS_THICKNESS_CONSTANT", "BED_LAYER_THICKNESS_CONSTANT"})) {
    BED_LAYER_RESIZE();
    const float t = plain_real(bed_layers(1).thickness, at_least(0.0));
    for (BED_LAYER& l : bed_layers) {
      l.thickness = t;
      l.thick_mode = 1;
    }
  } else if (keyword_is(k, {"BED_LAYERS_THICKNESS", "BED_LAYER_THICKNESSES", "BED_LAYER_THICKNESS",
                            "BED_LAYER_THICKNESS_LIST"})) {
    layer_thicknesses(p, k);
  } else if (keyword_is(k, {"MIXING_LAYER_FORMULATION"})) {
    p.mixing_layer_constant =
        letter_word_code(k, word(), {{"CONSTANT", 1, true}, {"AUTOMATIC", 0, true}}, {"CONSTANT", "AUTOMATIC"}) == 1;
  } else if (keyword_is(k, {"MIXING_LAYER_CONSTANT_THICKNESS", "MIXING_LAYER_THICKNESS",
                            "MIXING_LAYER_THICKNESS_CONSTANT"})) {
    p.MIXING_LAYER_THICKNESS = scalar("m", "m", p.MIXING_LAYER_THICKNESS, above(0.0));
    // Giving a thickness implies a constant mixing layer. A later MIXING_LAYER_FORMULATION card
    // with AUTOMATIC undoes this but keeps the number.
    p.mixing_layer_constant = true;
  } else if (keyword_is(k, {"BED_LAYERS_MIN_THICKNESS", "BED_LAYER_MIN_THICKNESS"})) {
    p.BED_LAYERS_MIN_THICKNESS = scalar("m", "m", p.BED_LAYERS_MIN_THICKNESS, above(0.0));
  } else if (keyword_is(k, {"BED_LAYERS_MAX_THICKNESS", "BED_LAYER_MAX_THICKNESS"})) {
    p.BED_LAYERS_MAX_THICKNESS = scalar("m", "m", p.BED_LAYERS_MAX_THICKNESS, above(0.0));
  } else {
    return false;
  }
  return true;
}

bool adaptation_cards(SED_PARAMS& p, const std::string& k) {
  if (keyword_is(k, {"ADAPTATION_METHOD_TOTAL"})) {
    word_code(k, p.ADAPTATION_METHOD_TOTAL, ADAPT_TOTAL_WORDS);
  } else if (keyword_is(k, {"ADAPTATION_LENGTH_TOTAL"})) {
    adaptation_length_total(p);
  } else if (keyword_is(k, {"ADAPTATION_TIME_TOTAL"})) {
    p.ADAPTATION_TIME_TOTAL = scalar("s", "s", p.ADAPTATION_TIME_TOTAL);
    // A total time or length also selects its method. The erosion and deposition lengths, and the
    // suspended and bed times, just store their number, so the matching method card is needed to
    // choose them.
    p.ADAPTATION_METHOD_TOTAL = 2;
  } else if (keyword_is(k, {"ADAPTATION_EROS_LENGTH_TOTAL"})) {
    p.ADAPTATION_EROS_LENGTH_TOTAL = scalar("m", "m", p.ADAPTATION_EROS_LENGTH_TOTAL);
  } else if (keyword_is(k, {"ADAPTATION_DEPO_LENGTH_TOTAL", "ADAPTATION_DEPOS_LENGTH_TOTAL"})) {
    p.ADAPTATION_DEPO_LENGTH_TOTAL = scalar("m", "m", p.ADAPTATION_DEPO_LENGTH_TOTAL);
  } else if (keyword_is(k, {"ADAPTATION_LENGTH_DATASET"})) {
    file_and_path(p.adapt_dset_file, p.adapt_dset_path);
  } else if (keyword_is(k, {"ADAPTATION_METHOD_SUSPENDED"})) {
    word_code(k, p.ADAPTATION_METHOD_SUSPENDED, ADAPT_SUSP_WORDS);
  } else if (keyword_is(k, {"ADAPTATION_COEFF_SUSPENDED", "ADAPTATION_COEFF_METHOD_SUSP"})) {
    // Starts from 0, which matches neither test. The numbering is crossed: 2 selects method 5 and
    // 1 selects method 6, while other numbers leave the method unchanged.
    const int m = plain_int(0);
    if (m == 2) p.ADAPTATION_METHOD_SUSPENDED = 5;
    if (m == 1) p.ADAPTATION_METHOD_SUSPENDED = 6;
  } else if (keyword_is(k, {"ADAPTATION_LENGTH_SUSPENDED"})) {
    p.ADAPTATION_LENGTH_SUSPENDED = scalar("m", "m", p.ADAPTATION_LENGTH_SUSPENDED);
  } else if (keyword_is(k, {"ADAPTATION_TIME_SUSPENDED"})) {
    p.ADAPTATION_TIME_SUSPENDED = scalar("s", "s", p.ADAPTATION_TIME_SUSPENDED);
  } else if (keyword_is(k, {"ADAPTATION_COEFFICIENT_SUSPENDED"})) {
    p.ADAPTATION_COEFFICIENT_SUSPENDED = std::max(plain_real(p.ADAPTATION_COEFFICIENT_SUSPENDED), 0.0f);
  } else if (keyword_is(k, {"ADAPTATION_EROS_LENGTH_SUSPENDED"})) {
    p.ADAPTATION_EROS_LENGTH_SUSPENDED = scalar("m", "m", p.ADAPTATION_EROS_LENGTH_SUSPENDED);
  } else if (keyword_is(k, {"ADAPTATION_DEPO_LENGTH_SUSPENDED", "ADAPTATION_DEPOS_LENGTH_SUSPENDED"})) {
    p.ADAPTATION_DEPO_LENGTH_SUSPENDED = scalar("m", "m", p.ADAPTATION_DEPO_LENGTH_SUSPENDED);
  } else if (keyword_is(k, {"ADAPTATION_METHOD_BED"})) {
    word_code(k, p.ADAPTATION_METHOD_BED, ADAPT_BED_WORDS);
  } else if (keyword_is(k, {"ADAPTATION_LENGTH_BED"})) {
    adaptation_length_bed(p);
  } else if (keyword_is(k, {"ADAPTATION_TIME_BED"})) {
    p.ADAPTATION_TIME_BED = scalar("s", "s", p.ADAPTATION_TIME_BED);
  } else if (keyword_is(k, {"ADAPTATION_DEPTH_FACTOR_BED"})) {
    const float f = std::abs(plain_real(p.ADAPTATION_DEPTH_FACTOR_BED));
    p.ADAPTATION_METHOD_BED = 5;
    // The sign is dropped and 0.1 is the least factor, so -2 gives 2 and 0.05 gives 0.1. Method 5
    // set here also makes a later ADAPTATION_LENGTH_BED card count as a depth factor.
    p.ADAPTATION_DEPTH_FACTOR_BED = f > 0.1f ? f : 0.1f;
  } else if (keyword_is(k, {"ADAPTATION_EROS_LENGTH_BED"})) {
    p.ADAPTATION_EROS_LENGTH_BED = scalar("m", "m", p.ADAPTATION_EROS_LENGTH_BED);
  } else if (keyword_is(k, {"ADAPTATION_DEPO_LENGTH_BED"})) {
    p.ADAPTATION_DEPO_LENGTH_BED = scalar("m", "m", p.ADAPTATION_DEPO_LENGTH_BED);
  } else if (keyword_is(k, {"SEDIMENT_MAX_ITERATIONS", "SEDIMENT_MAX_ITER"})) {
    p.SEDIMENT_MAX_ITERATIONS = std::max(plain_int(p.SEDIMENT_MAX_ITERATIONS), 5);
  } else if (keyword_is(k, {"SEDIMENT_CONCENTRATION_ITERATIONS", "SEDIMENT_TRANSPORT_ITERATIONS"})) {
    // The linear solver's limits for the sediment equation (code 4).
    const int n = std::max(plain_int(hydro.iterbase(4)), 5);
    // Limit and base are set together, so that the count asked for, at least 5, holds for both.
    hydro.iterlim(4) = n;
    hydro.iterbase(4) = n;
  } else if (keyword_is(k, {"SEDIMENT_COUPLING"})) {
    boolean(p.SEDIMENT_COUPLING);
  } else {
    return false;
  }
  return true;
}

}  // namespace

void SED_CARDS(const std::string& keyword, bool& found) {
  SED_PARAMS& p = sedpar;
  // Assumed true and withdrawn in the last branch alone, so the early return below needs no
  // assignment of its own.
  found = true;
  // The groups are tried in order and the first to recognise the keyword reads its values;
  // short-circuit evaluation keeps the rest from running. A keyword listed in two groups would
  // therefore be served by the earlier one.
  if (transport_cards(p, keyword) || slope_and_mixing_cards(p, keyword) || inflow_cards(p, keyword) ||
      class_and_layer_cards(p, keyword) || adaptation_cards(p, keyword))
    return;
  // The percentile datasets are recognised by their pattern once no keyword has matched.
  if (keyword_is(keyword, {"CUSTOM_DATASET"})) {
    percentile_dataset(p, keyword, true);
  } else if (is_percentile_card(keyword)) {
    // The card counts as found even when percentile_dataset gives just a warning for want of a
    // slot.
    percentile_dataset(p, keyword, false);
  } else {
    // Tells the caller that the keyword is not a sediment card; none of its values have been read
    // at this point.
    found = false;
  }
}

}  // namespace tav
