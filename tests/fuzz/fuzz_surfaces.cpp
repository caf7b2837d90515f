// Inputs of the sediment, met, tide and nesting, structure, salinity, quasi-3D and steering
// modules. Each starts from a small valid run on the channel of 6 x 3 cells (a water level at its
// west end, an inflow at its east end, two spin-up steps and six of ten minutes) that runs to its
// end, then damages its cards, blocks and files.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "fuzz_gen.h"

namespace tav::fuzz {

namespace {

// ---- The channel and its cards ---------------------------------------------------------------

constexpr const char* kHead =
    "! a channel run: two spin-up steps and six steps of ten minutes\n"
    "TAV_VERSION               3.8\n"
    "HYDRO_TIMESTEP            600.0\n"
    "SIMULATION_DURATION       1.0\n"
    "SPIN_UP_ITERATIONS        2\n"
    "STARTING_DATE_TIME        2012-01-05 13:00:00\n"
    "NUM_THREADS               2\n"
    "MANNINGS_N_CONSTANT       0.025\n";

// The modules' own output cards, such as SED_OUT_TIMES_LIST and WIND_OUT_TIMES_LIST, carry the
// same list number 1 as the cards here, so a case that adds one of them puts this text in its
// control file as well.
constexpr const char* kOutputs =
    "TIME_LIST_1               1 0 1 0.25\n"
    "WSE_OUT_TIMES_LIST        1\n"
    "VEL_OUT_TIMES_LIST        1\n";

// A boundary block: its string card and its forcing sub-blocks.
std::string boundary(const char* name, const std::string& string_card, const std::string& inner) {
  // The string card is indented and ended here, but `inner` goes in as it stands: it must bring
  // its own indentation and end with a line break, or BOUNDARY_END would run into its last line.
  return std::string("BOUNDARY_BEGIN\n  NAME ") + name + "\n  " + string_card + "\n" + inner + "BOUNDARY_END\n";
}

// The series named here is west.xys, which channel_files lays down. A case that forces the west
// end in another way leaves this block out and builds its own "West" boundary, since both would
// claim the same cells 1, 7 and 13.
std::string west_wse(const std::string& string_card = "CELLSTRING bay.bid 1") {
  return boundary("West", string_card, "  WSE_BEGIN\n    WSE_CURVE west.xys\n    TIME_INTERP_ORDER 2\n  WSE_END\n");
}

// The sediment and salinity series cases pass a string from strings.h5 in place of bay.bid 2. That
// string holds the same cells 6, 12 and 18, so the inflow stays at the east end and gains the
// series stored beside the cells.
std::string east_flux(const std::string& string_card = "CELLSTRING bay.bid 2") {
  return boundary("East", string_card, "  FLUX_BEGIN\n    FLUX_VALUE 20.0\n    FLUX_UNITS m^3/s\n  FLUX_END\n");
}

// The channel's grid, strings and west series, the command line and earlier results.
FuzzCase channel_files(const std::vector<std::string>& earlier) {
  // The control file is named in the arguments but not written here. A case must call set_cards
  // before it runs or before cards_of is used on it.
  FuzzCase c;
  c.set_file("bay.tel", channel_tel());
  // Two strings, each a count and then its cells. Cells are numbered row by row, (j - 1) * 6 + i,
  // so 1, 7, 13 is column 1 and 6, 12, 18 is column 6 of the three rows.
  c.set_file("bay.bid", "2\n3\n1 7 13\n3\n6 12 18\n");
  c.set_file("west.xys", xys("west", 13, 0.0, 0.1));
  c.args = {"bay.tavcards"};
  // These three names are common to the channel cases; the caller's list adds the outputs of the
  // module under test. judge_one reports LostResults when a run changes such a file and then stops
  // with status 1 before its results have begun.
  add_earlier_results(c, {"bay_wse.h5", "bay_vel.h5", "Hot_Start.h5"});
  add_earlier_results(c, earlier);
  return c;
}

// The cards must end with a line break, since END_PARAMETERS is added directly behind them. Damage
// done later through cards_of works on the whole text, the end card included.
void set_cards(FuzzCase& c, const std::string& cards) { c.set_file("bay.tavcards", cards + "END_PARAMETERS\n"); }

// Needs a control file laid down by set_cards, because the pointer is followed without a check.
// The reference leads into the case itself, so mutate_text changes the file that the run will
// read.
std::string& cards_of(FuzzCase& c) { return *c.file("bay.tavcards"); }

// Files that the words of a card may name: present, missing or of another kind. Never a device's
// own name: output cards take these words too, and a faulty run as root could remove the device.
const std::vector<std::string> kNames = {"bay.bid", "west.xys", "bay.tel", "nosuch.h5", "nosuch.xys", "strings.h5",
                                         "sed.h5", "wind.h5", "met.dat", "db", "parent/parent.tavcards", "''", ".",
                                         "bay.tavcards", "TAV_DIAG.txt"};

// A card of `keys` with up to four values: edge values, words of `words` or file names, sometimes
// a unit.
std::string keyed_line(Rng& r, const std::vector<std::string>& keys, const std::vector<std::string>& words) {
  // Zero to four values follow the key. The second chance is drawn only when the first fails, so a
  // value is an edge value in 55 of 100 draws, a file name in about 7 (0.45 * 0.15) and a word of
  // the caller's list in about 38. A card without a value is thus one of the results.
  std::string line = pick(r, keys);
  for (size_t k = 0, n = r.below(5); k < n; ++k)
    line += " " + (r.chance(0.55) ? extreme(r) : r.chance(0.15) ? pick(r, kNames) : pick(r, words));
  if (r.chance(0.2)) line += " " + unit_word(r);
  return line;
}

// A card of `keys` with plausible values, one of them sometimes at the edge.
std::string valued_line(Rng& r, const std::vector<std::string>& keys, size_t n, double step, size_t range) {
  // `edge` is drawn from n + 2 places while only n values follow, so some lines stay plausible
  // throughout: with n = 1 one line in three gets an edge value, with n = 4 four lines in six. The
  // other values are multiples of `step` from 0 to range - 1; a step of 0.1 and a range of 8 give
  // 0 to 0.7.
  std::string line = pick(r, keys);
  const size_t edge = r.below(n + 2);
  for (size_t k = 0; k < n; ++k) line += " " + (k == edge ? extreme(r) : number(step * static_cast<double>(r.below(range))));
  return line;
}

// ---- Sediment cards, blocks and series ------------------------------------------------------

const std::vector<std::string> kSedKeys = {
    "CALC_SEDIMENT_TRANSPORT", "SED_TRAN_FORMULATION", "TRANSPORT_FORMULA", "NET_TRANSPORT_CAPACITY",
    "SEDIMENT_DENSITY", "SEDIMENT_POROSITY", "SEDIMENT_COREY_SHAPE_FACTOR", "A_COEFFICIENT_WATANABE",
    "MORPH_ACCEL_FACTOR", "CALC_MORPH_DURING_RAMP", "MORPH_START_TIME", "CALC_BED_COMPOSITION",
    "BED_COMPOSITION_START_TIME", "GLOBAL_SEDIMENT_BUDGET", "BED_LOAD_SCALE_FACTOR", "SUSP_LOAD_SCALE_FACTOR",
    "WAVE_INDUCED_SED_TRANS", "ONSHORE_SED_TRANS_SCALE_FACTOR", "UNDERTOW_SED_TRANS_SCALE_FACTOR",
    "CONSTANT_WAVE_HEIGHT", "CONSTANT_WAVE_PERIOD", "CONSTANT_WAVE_DIRECTION", "USE_AVALANCHING", "REPOSE_ANGLE",
    "AVALANCHE_MAX_ITERATIONS", "AVALANCHE_RELAX_COEFFICIENT", "BEDSLOPE_TRANSPORT_FORMULATION",
    "BEDSLOPE_BEDLOAD_COEFFICIENT", "BEDSLOPE_SUSPENDED_COEFFICIENT", "BEDSLOPE_DIFFUSION_COEFFICIENT",
    "SEDIMENT_FALL_VELOCITY_FORMULA", "SEDIMENT_FALL_VELOCITY", "SEDIMENT_FALL_VELOCITIES", "SCHMIDT_NUMBER",
    "SEDIMENT_CONSTANT_MIX_COEFF", "HIDING_EXPOSURE_FORMULA", "HIDING_EXPOSURE_COEFFICIENT", "CONCENTRATION_PROFILE",
    "TOTAL_LOAD_CORR_FACTOR_CONSTANT", "SEDIMENT_INFLOW_BC", "SEDIMENT_INFLOW_TRANSPORT_RATE",
    "SEDIMENT_INFLOW_LOADING_FACTOR", "SEDIMENT_FLUX_CELLSTRING", "SEDIMENT_SOURCE_CELLSTRING", "HARDBOTTOM_DATASET",
    "SEDIMENT_SIZE_CLASS_NUMBER", "MULTIPLE_GRAIN_SIZES", "SEDIMENT_SIZE_CLASS_DIAMETERS",
    "SEDIMENT_SIZE_CLASS_LIMITS", "SEDIMENT_SIZE_CLASS_FRACTIONS", "CONSTANT_GRAIN_SIZE", "SEDIMENT_GRAIN_SIZE",
    "TRANSPORT_GRAIN_SIZE", "BED_LAYERS_MAX_NUMBER", "BED_LAYERS_NUMBER", "BED_COMPOSITION_INPUT",
    "BED_FRACTIONAL_COMPOSITION_DATASET", "SEDIMENT_STANDARD_DEVIATION", "BED_LAYER_THICKNESS_INPUT",
    "BED_LAYER_THICKNESS_DATASET", "BED_LAYERS_CONSTANT_THICKNESS", "BED_LAYERS_THICKNESS",
    "MIXING_LAYER_FORMULATION", "MIXING_LAYER_THICKNESS", "BED_LAYERS_MIN_THICKNESS", "BED_LAYERS_MAX_THICKNESS",
    "ADAPTATION_METHOD_TOTAL", "ADAPTATION_LENGTH_TOTAL", "ADAPTATION_TIME_TOTAL", "ADAPTATION_LENGTH_DATASET",
    "ADAPTATION_METHOD_SUSPENDED", "ADAPTATION_COEFFICIENT_SUSPENDED", "ADAPTATION_METHOD_BED",
    "ADAPTATION_LENGTH_BED", "ADAPTATION_DEPTH_FACTOR_BED", "SEDIMENT_MAX_ITERATIONS",
    "SEDIMENT_CONCENTRATION_ITERATIONS", "SEDIMENT_COUPLING", "D50_DATASET", "D90_DATASET", "D16_DATASET",
    "D84_DATASET", "D07_DATASET", "CUSTOM_DATASET", "SED_OUT_TIMES_LIST", "MORPH_OUT_TIMES_LIST",
    "BED_OUT_TIMES_LIST", "TRANS_OUT_TIMES_LIST", "MEAN_BED_SHEAR_STRESS_OUTPUT", "CONC_OUTPUT"};

// Some entries hold several tokens, as "2 0.125 0.5": one pick then lays down a whole list with
// its count. Others are a word in lower case or a second spelling of a neighbour (LUND_KAVO and
// LUND-KAVO), so that the reading of keywords is tried too.
const std::vector<std::string> kSedWords = {
    "ON", "OFF", "NET", "EXNER", "WATANABE", "LUND_KAVO", "A-D", "LUND-KAVO", "VAN_RIJN", "SOULSBY", "WU", "CAMENEN",
    "lund-kavo", "EGIAZAROFF", "PARKER", "DEY", "BAILARD", "EXPONENTIAL", "ROUSE", "CAPACITY", "CLEAR_WATER",
    "CLEARWATER", "INFLOW_RATE", "D50_SIGMA", "D16_D50_D84", "D35_D50_D90", "SIZE_CLASS_FRACTIONS",
    "FRACTIONS_DATASET", "PERCENTILES", "XYZ", "CONSTANT", "LAYER_THICKNESS", "LAYER_DATASET", "AUTOMATIC",
    "CONSTANT_LENGTH", "CONSTANT_TIME", "SPATIAL_LENGTH", "MAX_BED_SUSP_LENGTH", "CONSTANT_ALPHA",
    "ARMANINI_DISILVIO", "XBEACH", "DEPTH_DEPENDANT", "strings.h5", "Strings/East", "Strings/Nowhere", "sed.h5",
    "Datasets/D50", "Datasets/HardBottom", "NONE", "0.25", "3", "2 0.125 0.5", "mm", "days"};

// A size-class block, a bed-layer block or a card, with edge values.
std::string sediment_line(Rng& r) {
  // Draws 3, 4 and 5 fall to the default, so half of the lines are single cards with edge values,
  // a sixth are cards of plausible numbers and a third are blocks.
  switch (r.below(6)) {
    case 0: {
      static const std::vector<std::string> kKeys = {"NAME", "DIAMETER", "DIAMETER_LIMITS", "SHAPE", "FALL_VELOCITY",
                                                     "SHIELDS", "CRITICAL_SHEAR_STRESS", "CRITICAL_SHEAR_FORMULA",
                                                     "FALL_VELOCITY_FORMULA", "SEDIMENT_SIZE_CLASS_END"};
      // A block takes one to four lines. Its end card is left out in one block of five, so that
      // the cards after it are read as part of the block; as the end card is among the keys too, a
      // block can also close early and leave lines behind it.
      std::string b = "SEDIMENT_SIZE_CLASS_BEGIN\n";
      for (size_t k = 0, n = 1 + r.below(4); k < n; ++k) b += "  " + keyed_line(r, kKeys, kSedWords) + "\n";
      return b + (r.chance(0.8) ? "SEDIMENT_SIZE_CLASS_END" : "");
    }
    case 1: {
      static const std::vector<std::string> kKeys = {"LAYER_ID", "THICKNESS", "THICKNESS_DATASET", "COMPOSITION",
                                                     "SIGMA", "FRACTIONS", "D50_DATASET", "D16_DATASET", "BED_LAYER_END"};
      std::string b = "BED_LAYER_BEGIN\n";
      for (size_t k = 0, n = 1 + r.below(4); k < n; ++k) b += "  " + keyed_line(r, kKeys, kSedWords) + "\n";
      return b + (r.chance(0.8) ? "BED_LAYER_END" : "");
    }
    // One to four values between 0 and 0.7, whatever the card expects, so the number of values is
    // often wrong even where the values themselves are plausible.
    case 2: return valued_line(r, kSedKeys, 1 + r.below(4), 0.1, 8);
    default: return keyed_line(r, kSedKeys, kSedWords);
  }
}

// One or several grain sizes, over a bed of layers given by cards or blocks.
std::string sediment_cards(Rng& r) {
  // The cards common to the four variants come first: a formula, a constant adaptation length, the
  // budget and the outputs. The switch then adds the grain sizes, of which a run needs one
  // description: a single size, two sizes by cards, two sizes by blocks with a layered bed, or a
  // single size under constant waves.
  static const std::vector<std::string> kFormulas = {"LUND-KAVO", "VAN_RIJN", "SOULSBY", "WATANABE", "WU"};
  std::string s = "CALC_SEDIMENT_TRANSPORT   ON\nTRANSPORT_FORMULA         " + pick(r, kFormulas) +
                  "\nADAPTATION_METHOD_TOTAL   CONSTANT_LENGTH\nADAPTATION_LENGTH_TOTAL   100\n"
                  "GLOBAL_SEDIMENT_BUDGET    ON\nSED_OUT_TIMES_LIST        1\nMORPH_OUT_TIMES_LIST      1\n";
  switch (r.below(4)) {
    case 0:
      s += "CONSTANT_GRAIN_SIZE       0.25\nUSE_AVALANCHING           ON\nSEDIMENT_INFLOW_BC        CAPACITY\n";
      break;
    case 1:
      s += "SEDIMENT_SIZE_CLASS_DIAMETERS 2 0.125 0.5\nSEDIMENT_SIZE_CLASS_FRACTIONS 2 3 2\n"
           "HIDING_EXPOSURE_FORMULA   WU\nBED_OUT_TIMES_LIST        1\n";
      break;
    case 2:
      // The parts of this variant must agree: two size-class blocks, a leading count of 2 in each
      // FRACTIONS card, and fractions that add up to 1 in both layers (0.6 + 0.4 and 0.5 + 0.5).
      // Changing the number of classes means changing all of them.
      s += "SEDIMENT_SIZE_CLASS_BEGIN\n  NAME Fine\n  DIAMETER 0.125\n  FALL_VELOCITY SOULSBY\nSEDIMENT_SIZE_CLASS_END\n"
           "SEDIMENT_SIZE_CLASS_BEGIN\n  NAME Coarse\n  DIAMETER 0.5\n  SHIELDS 0.05\nSEDIMENT_SIZE_CLASS_END\n"
           "BED_LAYERS_MAX_NUMBER     6\n"
           "BED_LAYER_BEGIN\n  LAYER_ID 1\n  THICKNESS 0.1\n  COMPOSITION SIZE_CLASS_FRACTIONS\n"
           "  FRACTIONS 2 0.6 0.4\nBED_LAYER_END\n"
           "BED_LAYER_BEGIN\n  LAYER_ID 2\n  THICKNESS 0.5\n  COMPOSITION SIZE_CLASS_FRACTIONS\n"
           "  FRACTIONS 2 0.5 0.5\nBED_LAYER_END\nBED_OUT_TIMES_LIST        1\n";
      break;
    default:
      s += "CONSTANT_GRAIN_SIZE       0.2\nCONSTANT_WAVE_HEIGHT      0.5\nCONSTANT_WAVE_PERIOD      6\n"
           "CONSTANT_WAVE_DIRECTION   10\nWAVE_INDUCED_SED_TRANS    ON\nBEDSLOPE_TRANSPORT_FORMULATION BAILARD\n";
      break;
  }
  return s;
}

FuzzCase sediment_card_case(Rng& r, size_t rounds) {
  FuzzCase c = channel_files({"bay_sed.h5", "bay_morph.h5"});
  set_cards(c, kHead + west_wse() + east_flux() + sediment_cards(r) + kOutputs);
  // One round is one call of mutate_text, and later rounds work on text that earlier ones have
  // changed. With no rounds the case stays a plain run, which shows that the base itself still
  // works.
  for (size_t k = 0; k < rounds; ++k) mutate_text(r, cards_of(c), sediment_line);
  return c;
}

// The channel's cell strings in an OLVA file, each with a sediment series (and a source string
// inside the channel), and a file of cell datasets: the median diameter and the hard bottom.
H5Recipe sediment_strings(int classes, bool source) {
  // With one class the series is stored as Sediment, with more as Sediment_1, Sediment_2 and so
  // on. Each has three values for the three entries of Sed_Times: a rate of 1 gives 0, 1, 2 for a
  // single class, and 0, 0.5, 1 for the second of two.
  H5Recipe h;
  auto string_group = [&](const std::string& path, std::vector<double> cells, double rate) {
    h.groups.push_back({path, "Generic", {}});
    h.dsets.push_back(dset((path + "/Cells").c_str(), Kind::I32, std::move(cells)));
    h.dsets.push_back(dset((path + "/Sed_Times").c_str(), Kind::F32, {0.0, 0.5, 2.0}));
    if (classes == 1) {
      h.dsets.push_back(dset((path + "/Sediment").c_str(), Kind::F32, {0.0, rate, 2.0 * rate}));
    } else {
      for (int k = 1; k <= classes; ++k)
        h.dsets.push_back(dset((path + "/Sediment_" + std::to_string(k)).c_str(), Kind::F32, {0.0, rate / k, rate}));
    }
  };
  // The east string has the cells of string 2 in bay.bid, so it can stand in for it in the inflow
  // boundary. The source cells 8 and 9 are columns 2 and 3 of the middle row, away from both open
  // ends.
  string_group("Strings/East", {6, 12, 18}, 1.0);
  if (source) string_group("Strings/Source", {8, 9}, 0.2);
  return h;
}

H5Recipe sediment_datasets() {
  H5Recipe h;
  h.groups.push_back({"Datasets", "MULTI DATASETS", {}});
  // The median diameter rises by 0.01 mm from cell to cell, so a value read for the wrong cell is
  // a different value. The hard bottom mixes two kinds of cell: -999 where the cell index divides
  // by 4, and 2.5 m elsewhere.
  add_olva_dataset(h, "Datasets/D50", "mm", 1, kChanCells, {0.0}, [](int, int c, int) { return 0.2 + 0.01 * c; });
  add_olva_dataset(h, "Datasets/HardBottom", "m", 1, kChanCells, {0.0},
                   [](int, int c, int) { return c % 4 == 0 ? -999.0 : 2.5; });
  return h;
}

FuzzCase sediment_series_case(Rng& r, size_t rounds, long index) {
  FuzzCase c = channel_files({"bay_sed.h5", "bay_morph.h5"});
  const int classes = r.chance(0.5) ? 1 : 2;
  // The dataset file goes with a single grain size only. `classes`, `source` and `datasets` steer
  // both the cards and the HDF5 files below, which must tell the same story before the damage
  // begins; a change on one side needs the same change on the other.
  const bool source = r.chance(0.5), datasets = classes == 1 && r.chance(0.5);
  std::string cards = std::string(kHead) + west_wse() + east_flux("CELLSTRING strings.h5 Strings/East") +
                      "CALC_SEDIMENT_TRANSPORT   ON\nADAPTATION_METHOD_TOTAL   CONSTANT_LENGTH\n"
                      "ADAPTATION_LENGTH_TOTAL   100\nGLOBAL_SEDIMENT_BUDGET    ON\nSED_OUT_TIMES_LIST        1\n";
  cards += classes == 1 ? (datasets ? "TRANSPORT_GRAIN_SIZE      0.25\nD50_DATASET               sed.h5 Datasets/D50\n"
                                      "HARDBOTTOM_DATASET        sed.h5 Datasets/HardBottom\n"
                                    : "CONSTANT_GRAIN_SIZE       0.25\n")
                        : "SEDIMENT_SIZE_CLASS_DIAMETERS 2 0.125 0.5\nSEDIMENT_SIZE_CLASS_FRACTIONS 2 3 2\n";
  if (source) cards += "SEDIMENT_SOURCE_CELLSTRING strings.h5 Strings/Source\n";
  set_cards(c, cards + kOutputs);
  H5Recipe strings = sediment_strings(classes, source), sed = sediment_datasets();
  for (size_t k = 0; k < rounds; ++k) {
    // Six rounds in ten damage the strings file. Draws 6 and 7 go to the dataset file if the case
    // has one and otherwise to the cards, which therefore get two rounds in ten with datasets and
    // four in ten without.
    const size_t what = r.below(10);
    if (what < 6) mutate_h5(r, strings, r.chance(0.7) ? "Sed" : "");
    else if (what < 8 && datasets) mutate_h5(r, sed);
    else mutate_text(r, cards_of(c), sediment_line);
  }
  // The recipes are turned into files once, after the last round, because the damage is done to
  // the recipe and not to the bytes. The two files of a case take different letters with the same
  // index, which keeps their scratch names apart.
  c.set_file("strings.h5", h5_bytes(strings, scratch_h5(index, "s")));
  if (datasets) c.set_file("sed.h5", h5_bytes(sed, scratch_h5(index, "d")));
  return c;
}

// ---- Wind and pressure curves --------------------------------------------------------------

const std::vector<std::string> kWindKeys = {
    "WIND_SPEED_CURVE", "WIND_DIRECTION_CURVE", "WIND_INPUT_CURVE", "ANEMOMETER_HEIGHT", "WIND_FACTOR",
    "WIND_VELOCITY_FACTOR", "WIND_DRAG_COEFFICIENT", "WIND_DRAG_SCALE_FACTOR", "WIND_REFERENCE_FRAME",
    "WIND_RELATIVE_VELOCITY", "ATM_PRESSURE_INPUT_CURVE", "AMBIENT_ATM_PRESSURE", "WIND_OUT_TIMES_LIST",
    "WIND_FILE", "STATION_NAME", "STATION_PATH", "WIND_CURVE_BEGIN", "WIND_CURVE_END", "OUTPUT_WIND_VELOCITY",
    "WIND_STRESS_OUTPUT", "ATM_PRESS_OUTPUT"};
// The names wind.TSD and wind.H5 match no file of the case on a file system that tells upper from
// lower case. They try an extension in capitals and a missing file in one go.
const std::vector<std::string> kWindWords = {
    "speed.xys", "dir.xys", "wind.tsd", "wind.h5", "Wind", "wind.h5 Wind", "wind.h5 Nowhere", "p.xys", "wind.xys",
    "S1", "''", "LAGRANGIAN", "EULERIAN", "lagrangian", "ON", "OFF", "mb", "hPa", "knots", "ft", "nosuch.tsd",
    "S1h2012.txt", "wind.TSD", "wind.H5"};

// About one line in seven is a whole wind block, closed in four blocks of five. The rest are
// single cards, and 30 in 100 of those take one plausible number from 0 to 19.
std::string wind_line(Rng& r) {
  if (r.chance(0.15)) {
    static const std::vector<std::string> kKeys = {"WIND_FILE", "STATION_NAME", "STATION_PATH",
                                                   "WIND_REFERENCE_FRAME", "WIND_DRAG_COEFFICIENT", "WIND_FACTOR",
                                                   "ANEMOMETER_HEIGHT", "AMBIENT_ATM_PRESSURE", "WIND_CURVE_END"};
    std::string b = "WIND_CURVE_BEGIN\n";
    for (size_t k = 0, n = 1 + r.below(4); k < n; ++k) b += "  " + keyed_line(r, kKeys, kWindWords) + "\n";
    return b + (r.chance(0.8) ? "WIND_CURVE_END" : "");
  }
  return r.chance(0.3) ? valued_line(r, kWindKeys, 1, 1.0, 20) : keyed_line(r, kWindKeys, kWindWords);
}

// A station's yearly file of the buoy centre's layout: two header lines, then one observation a
// line (date, direction, speed, gust, waves, pressure ...), from an hour before the start on.
std::string station_year_file(double speed, double dir) {
  std::string t = "#YY  MM DD hh mm WDIR WSPD GST  WVHT   DPD   APD MWD   PRES  ATMP  WTMP  DEWP  VIS  TIDE\n"
                  "#yr  mo dy hr mn degT m/s  m/s     m   sec   sec degT   hPa  degC  degC  degC  nmi    ft\n";
  // Nine observations half an hour apart, from 12:00 to 16:00: k = 3 gives hour 12 + 1 = 13 and
  // minute 30. The run starts at 13:00 on the same day, so its start and its one hour lie inside
  // the record. A change of the start date in kHead needs new dates here.
  for (int k = 0; k <= 8; ++k) {
    const int hour = 12 + k / 2, minute = 30 * (k % 2);
    char line[160];
    std::snprintf(line, sizeof line, "2012 01 05 %02d %02d %3.0f %4.1f %4.1f 99.00 99.00 99.00 999 1013.2 999.0 999.0 999.0 99.0 99.00\n",
                  hour, minute, dir + 5.0 * k, speed + 0.2 * k, speed + 2.0);
    t += line;
  }
  return t;
}

// A .tsd file of speed and direction, seconds from its start date.
std::string wind_tsd(const char* start) {
  // The header's 3 and 5 are the numbers on a row (time, speed, direction) and the rows that
  // follow, so the 5 has to go with the loop. The rows are 1800 s apart and cover two hours from
  // the start date.
  std::string t = std::string("TIME_SERIES\n\"Speed\"  \"Direction\"  3  5  \"") + start + "\"\n";
  for (int k = 0; k < 5; ++k) t += number(1800.0 * k) + " " + number(8.0 + k) + " " + number(250.0 + 10.0 * k) + "\n";
  return t;
}

// The group must be the one that the card names, as in "wind.h5 Wind". Magnitude and Direction
// hold four values for the four entries of Times, from 0 to 2. The met station case uses the same
// recipe for its st.h5.
H5Recipe wind_h5(const std::string& group) {
  H5Recipe h;
  h.groups.push_back({group, "Generic", {}});
  h.dsets.push_back(dset((group + "/Times").c_str(), Kind::F32, {0.0, 0.5, 1.0, 2.0}));
  h.dsets.push_back(dset((group + "/Magnitude").c_str(), Kind::F32, {8.0, 9.0, 10.0, 9.0}));
  h.dsets.push_back(dset((group + "/Direction").c_str(), Kind::F32, {250.0, 260.0, 270.0, 280.0}));
  return h;
}

FuzzCase wind_case(Rng& r, size_t rounds, long index) {
  FuzzCase c = channel_files({"bay_wind.h5"});
  const size_t how = r.below(6);
  std::string wind;
  bool h5 = false;
  switch (how) {
    case 0:
      wind = "WIND_SPEED_CURVE          speed.xys\nWIND_DIRECTION_CURVE      dir.xys\n";
      c.set_file("speed.xys", xys("speed", 5, 8.0, 2.0));
      c.set_file("dir.xys", xys("dir", 5, 250.0, 20.0));
      break;
    case 1:
      wind = "WIND_INPUT_CURVE          wind.tsd\nANEMOMETER_HEIGHT         5 m\n";
      // This series starts half an hour before the run, so the run's first moment lies at 1800 s
      // of the file. The block variant below uses a file that starts with the run, and the two
      // together cover both an offset and none.
      c.set_file("wind.tsd", wind_tsd("01/05/2012 12:30:00"));
      break;
    case 2:
      wind = "WIND_INPUT_CURVE          wind.h5 Wind\nWIND_DRAG_SCALE_FACTOR    1.1\n";
      h5 = true;
      break;
    case 3:
      wind = "WIND_CURVE_BEGIN\n  WIND_FILE wind.tsd\n  WIND_DRAG_COEFFICIENT 0.4\n  WIND_FACTOR 1.2\n"
             "  WIND_REFERENCE_FRAME LAGRANGIAN\nWIND_CURVE_END\n";
      c.set_file("wind.tsd", wind_tsd("01/05/2012 13:00:00"));
      break;
    case 4:
      // The card gives the station as S1.txt, while the file beside it is S1h2012.txt: the
      // station's name, an h and the year of the starting date. The year in the file name has to
      // follow a change of that date.
      wind = "WIND_CURVE_BEGIN\n  STATION_NAME S1.txt\n  STATION_PATH ''\n  ANEMOMETER_HEIGHT 4\nWIND_CURVE_END\n";
      c.set_file("S1h2012.txt", station_year_file(7.0, 240.0));
      break;
    default:
      wind = "WIND_SPEED_CURVE          wind.h5 Wind\nWIND_REFERENCE_FRAME      LAGRANGIAN\n";
      h5 = true;
      break;
  }
  if (r.chance(0.5)) {
    wind += "ATM_PRESSURE_INPUT_CURVE  p.xys\nAMBIENT_ATM_PRESSURE      1013 mb\n";
    c.set_file("p.xys", xys("p", 5, 1005.0, 5.0));
  }
  set_cards(c, kHead + west_wse() + east_flux() + wind + kOutputs + "WIND_OUT_TIMES_LIST       1\n");
  H5Recipe w = wind_h5("Wind");
  std::vector<std::string> texts;
  // Collects the text files that this variant really has, so that the damage below picks from
  // files that exist and the pointer it follows is not null.
  for (const char* name : {"speed.xys", "dir.xys", "wind.tsd", "S1h2012.txt", "p.xys"})
    if (c.file(name)) texts.push_back(name);
  for (size_t k = 0; k < rounds; ++k) {
    // Four rounds in ten go to the cards. With an HDF5 file four more go to its recipe, and the
    // last two to a text file; if the case has no pressure curve either, `texts` is empty and such
    // a round changes nothing.
    const size_t what = r.below(10);
    if (what < 4) mutate_text(r, cards_of(c), wind_line);
    else if (h5 && what < 8) mutate_h5(r, w);
    else if (!texts.empty()) mutate_text(r, *c.file(pick(r, texts)), nullptr);
  }
  if (h5) c.set_file("wind.h5", h5_bytes(w, scratch_h5(index, "w")));
  return c;
}

// ---- Met fields -----------------------------------------------------------------------------

// The met grid of single and fleet files: 3 rows from y 400 going south by 200, 4 columns from
// x -100 going east by 250, over the channel (0 to 600 by 0 to 300).
constexpr int kMetRows = 3, kMetCols = 4;
// In order: rows, columns, first y, first x, and the steps in y and x. The rows lie at y 400, 200
// and 0 and the columns at x -100, 150, 400 and 650. The first two numbers must equal kMetRows and
// kMetCols, which shape the data files, since nothing ties this text to them.
constexpr const char* kMetGrid = "3 4 400.0 -100.0 200.0 250.0";

// Records follow one another without a heading, each with 12 lines, row by row from the north and
// from west to east within a row. Four records at the half-hour step that the cards give make 48
// lines and span 1.5 hours, which is longer than the run.
std::string met_single(int records, bool stress) {
  std::string t;
  for (int rec = 0; rec < records; ++rec)
    for (int i = 1; i <= kMetRows; ++i)
      for (int j = 1; j <= kMetCols; ++j)
        t += stress ? number(1e-4 * (1 + rec)) + " " + number(-2e-5 * j) + " " + number(1012.0 - j) + "\n"
                    : number(8.0 + rec) + " " + number(1.0 * i) + " " + number(1012.0 - 0.5 * j) + "\n";
  return t;
}

// A record is a date line, then 12 speeds, then 12 directions, one value a line. The hour is made
// by adding to 13, so three records are dated 2012010513 to 2012010515, and more than eleven would
// run past hour 23 of that day.
std::string met_fleet(int records) {
  std::string t;
  for (int rec = 0; rec < records; ++rec) {
    t += "20120105" + std::to_string(13 + rec) + "\n";
    for (int k = 0; k < kMetRows * kMetCols; ++k) t += number(6.0 + rec + 0.1 * k) + "\n";
    for (int k = 0; k < kMetRows * kMetCols; ++k) t += number(260.0 + k) + "\n";
  }
  return t;
}

// The points come in the order in which met_single writes its values, so line k of this file is
// the place of line k in a record: the first is -100, 400 and the last 650, 0.
std::string met_xy() {
  std::string t;
  for (int i = 1; i <= kMetRows; ++i)
    for (int j = 1; j <= kMetCols; ++j) t += number(-100.0 + 250.0 * (j - 1)) + " " + number(400.0 - 200.0 * (i - 1)) + "\n";
  return t;
}

// Oceanweather records on a 4 x 4 grid of 0.1 degrees whose south-west corner (29.7 N, 81.1 W)
// lies south-west of the channel placed on UTM zone 17.
std::string owi_header(const char* date) {
  // The format has fixed columns, hence the widths and the two zeros put behind the corner's
  // coordinates: 29.700 becomes 29.70000 and -81.10 becomes -81.1000. The finished header has 80
  // characters, which the buffer of 96 holds with room for the end mark.
  char buf[96];
  std::snprintf(buf, sizeof buf, "iLat=%4diLong=%4dDX=%6sDY=%6sSWLat=%6s00SWLon=%6s00DT=%s", 4, 4, "0.1000", "0.1000",
                "29.700", "-81.10", date);
  return buf;
}

std::string owi_file(bool pressure) {
  std::string t = "Oceanweather WIN/PRE Format                            2012010512     2012010515\n";
  static const char* kDates[] = {"201201051300", "201201051400", "201201051500"};
  for (const char* d : kDates) {
    t += owi_header(d) + "\n";
    // A wind record has two blocks of 16 values for the two components, a pressure record has one.
    // Eight values go on a line, so a block of the 4 x 4 grid takes two lines.
    for (int block = 0; block < (pressure ? 1 : 2); ++block) {
      for (int k = 0; k < 16; ++k) t += " " + number(pressure ? 1010.0 + 0.1 * k : (block == 0 ? 7.5 : -1.5)) + (k % 8 == 7 ? "\n" : "");
    }
  }
  return t;
}

const std::vector<std::string> kMetKeys = {
    "WIND_PRESSURE_SINGLE_FILE", "STRESS_PRESSURE_SINGLE_FILE", "WIND_FLEET_FILE", "WIND_PRESSURE_XY_FILE",
    "WIND_PRESSURE_GRID_PARAM", "WIND_GRID_PARAMETERS", "WIND_PRESSURE_TIME_INCREMENT", "WIND_TIME_INCREMENT",
    "STRESS_PRESSURE_TIME_INCREMENT", "OCEANWEATHER_WIND_FILE", "OCEANWEATHER_PRES_FILE", "OCEANWEATHER_XY_FILE",
    "WIND_FACTOR", "WIND_OUT_TIMES_LIST", "DEBUG_MODE", "WIND_REFERENCE_FRAME", "WIND_SPEED_CURVE"};
// A pair such as "3 4" or "1 1" fills two places of a grid card with one pick. The pair "65536
// 65536", taken as rows and columns, multiplies to 4294967296, one more than the largest unsigned
// 32-bit number.
const std::vector<std::string> kMetWords = {"met.dat", "met.xy", "fleet.dat", "owi.win", "owi.pre", "nosuch.dat",
                                            "ON", "hrs", "min", "s", "-9999", "LAGRANGIAN", "''", "3 4", "1 1",
                                            "65536 65536"};

std::string met_line(Rng& r) {
  if (r.chance(0.25)) {
    static const std::vector<std::string> kKeys = {"FILE", "GRID_PARAMETERS", "TIME_INCREMENT", "XY_FILE",
                                                   "UNDEFINED_VELOCITY", "DEFAULT_VELOCITY", "UNDEFINED_PRESSURE",
                                                   "DEFAULT_PRESSURE", "WIND_PRESSURE_END"};
    std::string b = "WIND_PRESSURE_BEGIN\n";
    for (size_t k = 0, n = 1 + r.below(4); k < n; ++k)
      b += "  " + (r.chance(0.5) ? keyed_line(r, kKeys, kMetWords) : valued_line(r, kKeys, 6, 100.0, 5)) + "\n";
    return b + (r.chance(0.8) ? "WIND_PRESSURE_END" : "");
  }
  return r.chance(0.4) ? valued_line(r, kMetKeys, r.chance(0.5) ? 6 : 1, 50.0, 9) : keyed_line(r, kMetKeys, kMetWords);
}

// A line of a met file: a point's values, a fleet date, an Oceanweather header.
std::string met_file_line(Rng& r) {
  switch (r.below(4)) {
    case 0: return edge_or(r, 1.0, 12) + " " + edge_or(r, 1.0, 12) + " " + edge_or(r, 1.0, 1100);
    case 1: {
      // The dates mix forms that cannot be read or cannot exist (letters, month 99, zeros, a
      // missing hour) with real dates out of place: 2012010512 lies before the fleet file's first
      // record and 2012013100 weeks after its last.
      static const std::vector<std::string> kDates = {"2012010513", "2012999999", "0000000000", "2012010512",
                                                      "9999123123", "abc", "20120105", "2012013100"};
      return pick(r, kDates);
    }
    case 2: return owi_header(r.chance(0.5) ? "201201051330" : "2012ab051300");
    default: return extreme(r) + " " + extreme(r);
  }
}

FuzzCase met_field_case(Rng& r, size_t rounds) {
  FuzzCase c = channel_files({"bay_wind.h5"});
  std::string met, head = kHead;
  std::vector<std::string> files;
  switch (r.below(6)) {
    case 0:
      met = std::string("WIND_PRESSURE_BEGIN\n  FILE met.dat\n  GRID_PARAMETERS ") + kMetGrid +
            "\n  TIME_INCREMENT 0.5 hrs\nWIND_PRESSURE_END\n";
      c.set_file("met.dat", met_single(4, false));
      files = {"met.dat"};
      break;
    case 1:
      met = std::string("WIND_PRESSURE_SINGLE_FILE met.dat\nWIND_PRESSURE_GRID_PARAM  ") + kMetGrid +
            "\nWIND_PRESSURE_TIME_INCREMENT 1800\nWIND_PRESSURE_XY_FILE     met.xy\n";
      c.set_file("met.dat", met_single(4, false));
      c.set_file("met.xy", met_xy());
      files = {"met.dat", "met.xy"};
      break;
    case 2:
      met = std::string("WIND_FLEET_FILE           fleet.dat\nWIND_GRID_PARAMETERS      ") + kMetGrid + "\n";
      c.set_file("fleet.dat", met_fleet(3));
      files = {"fleet.dat"};
      break;
    case 3:
      met = std::string("STRESS_PRESSURE_SINGLE_FILE stress.dat\nSTRESS_PRESSURE_GRID_PARAMETERS ") + kMetGrid +
            "\nSTRESS_PRESSURE_TIME_INCREMENT 30 min\n";
      c.set_file("stress.dat", met_single(4, true));
      files = {"stress.dat"};
      break;
    case 4:
      met = "WIND_PRESSURE_BEGIN\n  FILE met.dat\n  XY_FILE met.xy\n  DEFAULT_PRESSURE 1010\nWIND_PRESSURE_END\n"
            "WIND_PRESSURE_GRID_PARAM  " + std::string(kMetGrid) + "\nWIND_PRESSURE_TIME_INCREMENT 1 hrs\n";
      c.set_file("met.dat", met_single(3, false));
      c.set_file("met.xy", met_xy());
      files = {"met.dat", "met.xy"};
      break;
    default:
      // Only the Oceanweather files are given in degrees, so only this variant places the channel
      // on the earth. An easting of 500000 is the central meridian of zone 17, 81 W, and the
      // northing is close to 29.83 N, inside the met grid that reaches from 29.7 to 30.0 N and
      // from 81.1 to 80.8 W.
      head += "GRID_ORIGIN_X             500000\nGRID_ORIGIN_Y             3300000\n"
              "HORIZ_PROJ_BEGIN\n  DATUM NAD83\n  SYSTEM UTM\n  ZONE 17\n  UNITS METERS\nHORIZ_PROJ_END\n";
      met = "OCEANWEATHER_WIND_FILE    owi.win\nOCEANWEATHER_PRES_FILE    owi.pre\n";
      c.set_file("owi.win", owi_file(false));
      c.set_file("owi.pre", owi_file(true));
      files = {"owi.win", "owi.pre"};
      break;
  }
  set_cards(c, head + west_wse() + east_flux() + met + kOutputs + "WIND_OUT_TIMES_LIST       1\n");
  for (size_t k = 0; k < rounds; ++k) {
    // Every variant above fills `files` with names that it has also set on the case, which the
    // pick and the followed pointer rely on. A new variant has to do the same.
    if (r.chance(0.35)) mutate_text(r, cards_of(c), met_line);
    else mutate_text(r, *c.file(pick(r, files)), met_file_line);
  }
  return c;
}

// ---- Met stations ---------------------------------------------------------------------------

const std::vector<std::string> kStationKeys = {
    "NAME", "STATION_NAME", "MET_FILE", "FILE", "WIND_INPUT_CURVE", "WIND_SPEED_CURVE", "WIND_DIRECTION_CURVE",
    "COORDINATES", "LATITUDE_LONGITUDE", "LATITUDE", "LONGITUDE", "WIND_FACTOR", "ANEMOMETER_HEIGHT",
    "SMOOTHING_ITERATIONS", "SMOOTHING_WIDTH", "POWER_PARAMETER", "MET_STATION_END"};
const std::vector<std::string> kStationWords = {"A", "B", "S1", "A_speed.xys", "A_dir.xys", "B_speed.xys", "st.tsd",
                                                "st.h5 Wind", "st.h5", "nosuch.xys", "''", "29.835 80.995", "300 150",
                                                "1e9 1e9", "S1h2012.txt"};

std::string station_line(Rng& r) {
  // Half of the results are whole station blocks of one to five lines. The others are single
  // indented lines, which make sense where the damage puts them inside a station block of the
  // base.
  if (r.chance(0.5)) {
    std::string b = "MET_STATION_BEGIN\n";
    for (size_t k = 0, n = 1 + r.below(5); k < n; ++k)
      b += "  " + (r.chance(0.5) ? keyed_line(r, kStationKeys, kStationWords) : valued_line(r, kStationKeys, 2, 50.0, 8)) + "\n";
    return b + (r.chance(0.85) ? "MET_STATION_END" : "");
  }
  return "  " + (r.chance(0.5) ? keyed_line(r, kStationKeys, kStationWords) : valued_line(r, kStationKeys, 2, 10.0, 40));
}

// A line of a station's series or yearly file.
std::string station_file_line(Rng& r) {
  if (r.chance(0.5)) {
    // The day is fixed and the hour and minute vary, so such a line can fall out of order among
    // the others. Eight numbers follow where station_year_file writes thirteen, so the line ends
    // with the pressure column.
    std::string l = "2012 01 05 " + edge_or(r, 1.0, 24) + " " + edge_or(r, 10.0, 6);
    for (int k = 0; k < 8; ++k) l += " " + edge_or(r, 45.0, 9);
    return l;
  }
  return edge_or(r, 0.25, 8) + " " + edge_or(r, 30.0, 12);
}

FuzzCase met_station_case(Rng& r, size_t rounds, long index) {
  FuzzCase c = channel_files({"bay_wind.h5"});
  std::string head = kHead, stations;
  bool h5 = false;
  const size_t how = r.below(4);
  // `series` is put in as it stands and may be empty. In the variant of yearly files it is, and
  // the station's name alone leads to its file: S1 goes with S1h2012.txt.
  auto station = [&](const char* name, const std::string& series, const std::string& place, const char* power) {
    return std::string("MET_STATION_BEGIN\n  NAME ") + name + "\n" + series + "  " + place + "\n  POWER_PARAMETER " +
           power + "\nMET_STATION_END\n";
  };
  c.set_file("A_speed.xys", xys("A_speed", 5, 8.0, 2.0));
  c.set_file("A_dir.xys", xys("A_dir", 5, 250.0, 10.0));
  c.set_file("B_speed.xys", xys("B_speed", 5, 6.0, 1.0));
  c.set_file("B_dir.xys", xys("B_dir", 5, 200.0, 15.0));
  const std::string a = "  WIND_SPEED_CURVE A_speed.xys\n  WIND_DIRECTION_CURVE A_dir.xys\n";
  const std::string b = "  WIND_SPEED_CURVE B_speed.xys\n  WIND_DIRECTION_CURVE B_dir.xys\n";
  switch (how) {
    case 0:
      stations = station("A", a, "COORDINATES 100 50", "1") +
                 station("B", b + "  SMOOTHING_ITERATIONS 2\n  SMOOTHING_WIDTH 3\n", "COORDINATES 500 250", "2");
      break;
    case 1:
      // The stations are given in degrees here, so the channel needs a place on the earth. The
      // longitudes carry no minus sign although they lie west: 80.995 is about half a kilometre
      // east of the channel's origin on 81 W.
      head += "GRID_ORIGIN_X             500000\nGRID_ORIGIN_Y             3300000\n"
              "HORIZ_PROJ_BEGIN\n  DATUM NAD83\n  SYSTEM UTM\n  ZONE 17\n  UNITS METERS\nHORIZ_PROJ_END\n";
      stations = station("A", a, "LATITUDE_LONGITUDE 29.835 80.995", "1") +
                 station("B", b, "LATITUDE_LONGITUDE 29.86 80.95", "2");
      break;
    case 2:
      c.set_file("S1h2012.txt", station_year_file(7.0, 240.0));
      c.set_file("S2h2012.txt", station_year_file(5.0, 180.0));
      stations = station("S1", "", "COORDINATES 100 50", "1") + station("S2", "", "COORDINATES 500 250", "1");
      break;
    default:
      c.set_file("st.tsd", wind_tsd("01/05/2012 13:00:00"));
      stations = station("A", "  MET_FILE st.tsd\n", "COORDINATES 100 50", "1") +
                 station("B", "  WIND_INPUT_CURVE st.h5 Wind\n", "COORDINATES 500 250", "1");
      h5 = true;
      break;
  }
  set_cards(c, head + west_wse() + east_flux() + stations + kOutputs + "WIND_OUT_TIMES_LIST       1\n");
  H5Recipe w = wind_h5("Wind");
  static const std::vector<std::string> kFiles = {"A_speed.xys", "A_dir.xys", "B_speed.xys", "S1h2012.txt",
                                                  "S2h2012.txt", "st.tsd"};
  for (size_t k = 0; k < rounds; ++k) {
    const size_t what = r.below(10);
    if (what < 5) {
      mutate_text(r, cards_of(c), station_line);
    } else if (h5 && what < 7) {
      mutate_h5(r, w);
    } else {
      // The list names text files of several variants, hence the check: a name that this case
      // lacks leaves the round without damage. The series of stations A and B exist in every
      // variant, so a round may also damage a file that no station reads.
      const std::string& f = pick(r, kFiles);
      if (c.file(f)) mutate_text(r, *c.file(f), station_file_line);
    }
  }
  if (h5) c.set_file("st.h5", h5_bytes(w, scratch_h5(index, "w")));
  return c;
}

// ---- Tidal constituents ---------------------------------------------------------------------

const std::vector<std::string> kConstituents = {"M2", "S2", "N2", "K1", "M4", "O1", "M6", "MK3", "S4", "MN4",
                                                "NU2", "S6", "MU2", "2N2", "OO1", "LDA2", "S1", "M1", "J1", "MM",
                                                "SSA", "SA", "MSF", "MF", "RHO1", "Q1", "T2", "R2", "2Q1", "P1",
                                                "2SM2", "M3", "L2", "2MK3", "K2", "M8", "MS4", "m2", "ZZ9", "LAM2",
                                                "RHO", ""};

std::string tidal_line(Rng& r) {
  // The first four forms are the ways in which the bases below give a constituent: by the word
  // CONSTITUENT, by a key with the name in it, by its speed, or by the bare name with three
  // numbers. The names include m2 in lower case and ZZ9, which is no constituent.
  switch (r.below(6)) {
    case 0: return "    CONSTITUENT " + pick(r, kConstituents) + " " + edge_or(r, 0.05, 4) + " " + edge_or(r, 30.0, 12);
    case 1: return "    TIDAL_CONSTITUENT_" + pick(r, kConstituents) + " " + edge_or(r, 0.05, 4) + " " + edge_or(r, 30.0, 12);
    case 2: return "    HARMONIC " + edge_or(r, 15.0, 3) + " " + edge_or(r, 0.05, 4) + " " + edge_or(r, 30.0, 12);
    case 3: return "    " + pick(r, kConstituents) + " " + edge_or(r, 0.05, 4) + " " + edge_or(r, 30.0, 12) + " " + edge_or(r, 0.1, 3);
    case 4: {
      static const std::vector<std::string> kKeys = {
          "INCIDENT_ANGLE", "AMPLITUDE_UNITS", "PHASE_UNITS", "SPEED_UNITS", "TIDAL_CORRECTIONS",
          "STARTING_DATE_TIME", "TIDAL_CELLSTRING", "HARMONIC_CELLSTRING", "TIDAL_CONSTITUENTS_BEGIN",
          "TIDAL_CONSTITUENTS_END", "HARMONIC_BEGIN", "HARMONIC_END", "HARMONICS_END", "TIDAL_BEGIN", "TIDAL_END",
          "WSE_CONSTITUENTS", "WSE_OFFSET", "WSE_GRADIENTS"};
      // The dates go to the ends of what a year may hold: year 1, the year 9999, and 2147483647,
      // the largest signed 32-bit number, where a further addition to the year would overflow.
      static const std::vector<std::string> kWords = {"m", "ft", "deg", "rad", "ON", "OFF", "bay.bid 1", "TIDAL",
                                                      "HARMONIC", "2012-01-05", "0001-01-01 00:00:00",
                                                      "2147483647-01-01 00:00:00", "9999-12-31 23:59:59"};
      return "  " + keyed_line(r, kKeys, kWords);
    }
    default: return card_line(r);
  }
}

FuzzCase tidal_case(Rng& r, size_t rounds) {
  FuzzCase c = channel_files({});
  std::string tide;
  // The first two variants hold the tide in a boundary block, the last two in cards of their own
  // with a string card before them. All four take the west string, so the base must not carry the
  // block of west_wse as well; west.xys stays in the folder unread.
  switch (r.below(4)) {
    case 0:
      tide = boundary("West", "CELLSTRING bay.bid 1",
                      "  TIDAL_CONSTITUENTS_BEGIN\n    CONSTITUENT M2 0.1 0.0\n    CONSTITUENT S2 0.05 30.0\n"
                      "    CONSTITUENT K1 0.03 120.0\n  TIDAL_CONSTITUENTS_END\n");
      break;
    case 1:
      tide = boundary("West", "CELLSTRING bay.bid 1",
                      "  HARMONIC_BEGIN\n    HARMONIC 28.9841042 0.1 0.0\n    HARMONIC 15.0 0.02 45.0\n  HARMONIC_END\n");
      break;
    case 2:
      tide = "TIDAL_CELLSTRING          bay.bid 1\nTIDAL_CONSTITUENTS_BEGIN\n  TIDAL_CONSTITUENT_M2 0.1 0.0\n"
             "  TIDAL_CONSTITUENT_O1 0.04 80.0\nTIDAL_CONSTITUENTS_END\nTIDAL_CORRECTIONS         ON\n";
      break;
    default:
      tide = "HARMONIC_CELLSTRING       bay.bid 1\nHARMONIC_BEGIN\n  M2 0.1 0.0 0.161\n  K1 0.05 20.0 0.0836\n"
             "HARMONICS_END\n";
      break;
  }
  set_cards(c, kHead + tide + east_flux() + kOutputs);
  for (size_t k = 0; k < rounds; ++k) mutate_text(r, cards_of(c), tidal_line);
  return c;
}

// ---- Tidal databases ------------------------------------------------------------------------

// The channel placed in UTM zone 18 (NAD83) near 75.0 W 35.5 N, where the databases lie.
constexpr const char* kUtm18 =
    "GRID_ORIGIN_X             500000\nGRID_ORIGIN_Y             3928000\n"
    "HORIZ_PROJ_BEGIN\n  DATUM NAD83\n  SYSTEM UTM\n  ZONE 18\n  UNITS METERS\nHORIZ_PROJ_END\n";

// An ADCIRC database of M2 and K1 over a 3 x 3 lattice of two triangles a cell around the channel.
std::string adcirc_grd() {
  // The 8 is the number of triangles (2 x 2 squares of two) and the 9 the number of nodes, both
  // tied to the loops below. The nodes stand one degree apart from 76 to 74 W and from 35 to 37 N,
  // so the channel near 75 W 35.5 N is well inside the mesh.
  std::string t = "database lattice\n8 9\n";
  for (int j = 0; j < 3; ++j)
    for (int i = 0; i < 3; ++i) t += std::to_string(3 * j + i + 1) + " " + number(-76.0 + i) + " " + number(35.0 + j) + " 100.0\n";
  int e = 0;
  for (int j = 0; j < 2; ++j)
    for (int i = 0; i < 2; ++i) {
      // n is the square's south-west node, n + 1 its eastern neighbour, n + 3 the node north of it
      // and n + 4 the opposite corner. The first square gives the triangles 1 2 5 and 1 5 4, both
      // listed anticlockwise.
      const int n = 3 * j + i + 1;
      t += std::to_string(++e) + " 3 " + std::to_string(n) + " " + std::to_string(n + 1) + " " + std::to_string(n + 4) + "\n";
      t += std::to_string(++e) + " 3 " + std::to_string(n) + " " + std::to_string(n + 4) + " " + std::to_string(n + 3) + "\n";
    }
  return t;
}

std::string adcirc_tdb() {
  // Turns degrees an hour into radians a second: the 28.9841042 of M2 becomes about 0.0001405.
  const double rad = 3.14159265358979 / 180.0 / 3600.0;
  // After the two constituents comes the number of nodes, which must be that of adcirc_grd. A node
  // then takes three lines: its number with an amplitude and a phase for M2 and for K1, and two
  // more lines of such pairs.
  std::string t = "2\n" + number(28.9841042 * rad) + " 0 0 M2\n" + number(15.0410686 * rad) + " 0 0 K1\n9\n";
  for (int n = 1; n <= 9; ++n)
    t += std::to_string(n) + " 0.1 " + number(3.0 * n) + " 0.03 " + number(100.0 + n) + "\n0.02 10.0 0.01 20.0\n0.01 100.0 0.005 50.0\n";
  return t;
}

// A LeProvost file: a global grid of 30 columns 12 degrees apart by 4 rows from 34 N, amplitudes
// in cm and phases in degrees; the corner at 288 E 35 N, next to the channel, holds no data.
std::string leprovost(double amp) {
  std::string t = "0. 348.\n34. 37.\n12. 1.\n30 4\n999.9 999.9\n";
  for (int j = 1; j <= 4; ++j)
    for (int part = 0; part < 2; ++part)
      for (int i = 1; i <= 30; ++i) {
        // Column 25 stands at 24 * 12 = 288 E and row 2 at 35 N. The channel at 285 E and about
        // 35.5 N lies between columns 24 and 25 and rows 2 and 3, so one of the four values around
        // it is missing. Both parts of the row, amplitudes and phases, carry the mark there.
        t += " " + number(i == 25 && j == 2 ? 999.9 : part == 0 ? amp + 0.1 * j : 10.0 * i);
        if (i % 10 == 0) t += "\n";
      }
  return t;
}

std::string database_line(Rng& r) {
  static const std::vector<std::string> kKeys = {
      "NAME", "PATH", "CONSTITUENTS", "SMOOTHING_ITERATIONS", "SMOOTHING_WIDTH", "TIDAL_DATABASE_END",
      "TIDAL_DATABASE_BEGIN", "WSE_CONSTITUENTS", "VEL_CONSTITUENTS", "HORIZ_PROJ_BEGIN", "DATUM", "SYSTEM", "ZONE",
      "UNITS", "HORIZ_PROJ_END", "WSE_OFFSET"};
  static const std::vector<std::string> kWords = {
      "EC2001", "ENPAC2003", "LEPROVOST", "FES2004", "FES95", "TPXO", "ec2001", "db", "db/", "nosuch", "''",
      "TIDAL_DATABASE", "2 M2 K1", "1 M2", "3 M2 K1 ZZ9", "-8", "1 m2", "NAD83", "GEOGRAPHIC", "UTM", "DEGREES"};
  // Two names follow whatever the count says, so the count and the list can disagree in either
  // direction.
  if (r.chance(0.2)) return "    CONSTITUENTS " + edge_or(r, 1.0, 4) + " " + pick(r, kConstituents) + " " + pick(r, kConstituents);
  return "    " + keyed_line(r, kKeys, kWords);
}

// A line of a mesh or database file: a node, an element, a count line or a constituent.
std::string database_file_line(Rng& r) {
  switch (r.below(4)) {
    case 0: return edge_or(r, 1.0, 12) + " " + edge_or(r, 1.0, 12);
    case 1: return edge_or(r, 1.0, 10) + " " + edge_or(r, 1.0, 4) + " " + edge_or(r, 1.0, 10) + " " + edge_or(r, 1.0, 10);
    case 2: return edge_or(r, 1.0, 10) + " " + extreme(r) + " " + extreme(r) + " 100.0";
    default: return number(1e-4) + " 0 0 " + pick(r, kConstituents);
  }
}

FuzzCase database_case(Rng& r, size_t rounds) {
  FuzzCase c = channel_files({});
  const size_t how = r.below(4);
  // The database block and the forcing sub-blocks grow apart and are joined in the boundary at the
  // end. Variant 0 asks for levels alone, 1 for velocities too, 2 for K1 alone with smoothing, and
  // 3 reads the global grids. The path is written once as db and once as db/, two forms of the
  // same folder.
  std::string block = "  TIDAL_DATABASE_BEGIN\n", sub = "  WSE_BEGIN\n    WSE_CONSTITUENTS TIDAL_DATABASE\n  WSE_END\n";
  std::vector<std::string> files;
  if (how < 3) {
    c.set_file("db/ec2001.grd", adcirc_grd());
    c.set_file("db/ec2001.tdb", adcirc_tdb());
    files = {"db/ec2001.grd", "db/ec2001.tdb"};
    block += "    NAME EC2001\n    PATH db\n";
    if (how == 1) sub += "  VEL_BEGIN\n    VEL_CONSTITUENTS TIDAL_DATABASE\n  VEL_END\n";
    if (how == 2) block += "    CONSTITUENTS 1 K1\n    SMOOTHING_ITERATIONS 2\n    SMOOTHING_WIDTH 3\n";
  } else {
    c.set_file("db/M2.legi", leprovost(10.0));
    c.set_file("db/K1.legi", leprovost(4.0));
    files = {"db/M2.legi", "db/K1.legi"};
    block += "    NAME LEPROVOST\n    PATH db/\n    CONSTITUENTS 2 M2 K1\n";
  }
  if (r.chance(0.3)) block += "    HORIZ_PROJ_BEGIN\n      DATUM NAD83\n      SYSTEM GEOGRAPHIC\n      UNITS DEGREES\n    HORIZ_PROJ_END\n";
  block += "  TIDAL_DATABASE_END\n";
  set_cards(c, kHead + std::string(kUtm18) + boundary("West", "CELLSTRING bay.bid 1", sub + block) + east_flux() + kOutputs);
  for (size_t k = 0; k < rounds; ++k) {
    if (r.chance(0.4)) mutate_text(r, cards_of(c), database_line);
    else mutate_text(r, *c.file(pick(r, files)), r.chance(0.5) ? database_file_line : nullptr);
  }
  return c;
}

// ---- Nesting --------------------------------------------------------------------------------

// A parent run of this model on the channel's own grid, started an hour before the child, whose
// levels and currents were written every quarter hour for three hours.
constexpr const char* kParentCards =
    "TAV_VERSION               3.8\n"
    "TELESCOPING               parent.tel\n"
    "STARTING_DATE_TIME        2012-01-05 12:00:00\n"
    "WSE_OUT_FILE              parent_wse.h5\n"
    "VEL_OUT_FILE              parent_vel.h5\n"
    "END_PARAMETERS\n";

// Both ends are counted: 13 entries run from 0 to 3.0 hours. The parent starts at 12:00 and the
// child at 13:00, so the child's start is hour 1.0 of these series and its end hour 2.0.
std::vector<double> quarter_hours(int n) {
  std::vector<double> t;
  for (int k = 0; k < n; ++k) t.push_back(0.25 * k);
  return t;
}

H5Recipe parent_wse() {
  H5Recipe h;
  h.groups.push_back({"Simulation", "MULTI DATASETS", {}});
  // The level swings with the record k and rises by a millimetre from cell to cell, so that a
  // wrong time and a wrong cell both show as another value. The parent's cards name parent_wse.h5
  // without a folder, and nest_case puts the file beside them in parent/.
  add_olva_dataset(h, "Simulation/Water_Elevation", "m", 1, kChanCells, quarter_hours(13),
                   [](int k, int c, int) { return 0.1 * std::sin(0.5 * k) + 0.001 * c; });
  return h;
}

H5Recipe parent_vel() {
  H5Recipe h;
  h.groups.push_back({"Simulation", "MULTI DATASETS", {}});
  add_olva_dataset(h, "Simulation/Current_Velocity", "m/s", 2, kChanCells, quarter_hours(13),
                   [](int k, int, int m) { return m == 0 ? 0.05 * std::cos(0.5 * k) : 0.0; });
  return h;
}

// An ADCIRC parent: a lattice mesh in geographic degrees over the channel placed on UTM zone 18,
// its level and velocity records every half hour (seconds from its start).
std::string adcirc_mesh() {
  std::string t = "parent mesh\n8 9\n";
  for (int j = 0; j < 3; ++j)
    for (int i = 0; i < 3; ++i)
      t += std::to_string(3 * j + i + 1) + " " + number(-75.01 + 0.015 * i) + " " + number(35.47 + 0.02 * j) + " 2.0\n";
  int e = 0;
  for (int j = 0; j < 2; ++j)
    for (int i = 0; i < 2; ++i) {
      const int n = 3 * j + i + 1;
      t += std::to_string(++e) + " 3 " + std::to_string(n) + " " + std::to_string(n + 1) + " " + std::to_string(n + 4) + "\n";
      t += std::to_string(++e) + " 3 " + std::to_string(n) + " " + std::to_string(n + 4) + " " + std::to_string(n + 3) + "\n";
    }
  // The four zeros close the mesh file with no open and no land boundaries, neither strings nor
  // nodes.
  return t + "0\n0\n0\n0\n";
}

std::string adcirc_records(bool velocity) {
  // The header's 7 and 9 are the records and the nodes, and its last number the values per node, 1
  // for a level and 2 for a velocity. The records run from 0 to 10800 s; from the 12:30 that the
  // nesting block gives as their start they last until 15:30, which covers the child's run.
  std::string t = std::string("parent run\n7 9 1800.0 1 ") + (velocity ? "2" : "1") + "\n";
  for (int k = 0; k < 7; ++k) {
    t += number(1800.0 * k) + " " + std::to_string(k + 1) + "\n";
    for (int n = 1; n <= 9; ++n)
      t += std::to_string(n) + " " + (velocity ? number(0.05) + " 0.0" : number(0.1 * std::sin(0.5 * k))) + "\n";
  }
  return t;
}

std::string nest_line(Rng& r) {
  static const std::vector<std::string> kKeys = {
      "WSE_NEST", "VEL_NEST", "WSE_OUTPUT", "VEL_OUTPUT", "PARENT_BEGIN", "PARENT_END", "CONTROL_FILE", "GRID_FILE",
      "WSE_FILE", "VEL_FILE", "STARTING_DATE_TIME", "RELATIVE_START_TIME", "ORDER", "HORIZ_PROJ_BEGIN",
      "HORIZ_PROJ_END", "WSE_BEGIN", "WSE_END", "VEL_BEGIN", "VEL_END", "TIME_INTERP_ORDER"};
  static const std::vector<std::string> kWords = {
      "parent/parent.tavcards", "parent/parent.tel", "parent/parent_wse.h5", "parent/parent_vel.h5",
      "parent/fort.14", "parent/fort.15", "parent/fort.63", "parent/fort.64", "parent/fort.61", "''", "ON",
      "2012-01-05 12:00:00", "2012-01-05 18:00:00", "1999-01-01 00:00:00", "1e30", "-1", "3", "parent/nosuch.h5",
      "'parent/parent_wse.h5 Simulation/Water_Elevation'"};
  return "  " + keyed_line(r, kKeys, kWords);
}

// A line of a parent's control file, grid or ADCIRC file.
std::string parent_file_line(Rng& r) {
  switch (r.below(4)) {
    case 0: {
      static const std::vector<std::string> kKeys = {"TELESCOPING", "STARTING_DATE_TIME", "STARTING_JDATE",
                                                     "STARTING_JDATE_HOUR", "GRID_ORIGIN_X", "GRID_ORIGIN_Y",
                                                     "GRID_ANGLE", "SIMULATION_LABEL", "WSE_OUT_FILE", "VEL_OUT_FILE",
                                                     "HORIZ_PROJ_BEGIN", "GRID_FILE", "BATHYMETRY_DATASET"};
      static const std::vector<std::string> kWords = {"parent.tel", "x.h5", "Sim", "2012-01-05 12:00:00", "12005",
                                                      "parent_wse.h5", "''", "LOCAL", "UTM"};
      return keyed_line(r, kKeys, kWords);
    }
    case 1: return edge_or(r, 1.0, 20) + " " + edge_or(r, 50.0, 13) + " " + edge_or(r, 50.0, 7);
    case 2: return edge_or(r, 1800.0, 8) + " " + edge_or(r, 1.0, 8);
    default: return edge_or(r, 1.0, 10) + " " + extreme(r) + " " + extreme(r);
  }
}

FuzzCase nest_case(Rng& r, size_t rounds, long index) {
  FuzzCase c = channel_files({"Nest_bnd_wse1.tsd", "Nest_bnd_vel1.tsd"});
  const size_t how = r.below(3);
  std::string sub = "  WSE_BEGIN\n    WSE_NEST\n    WSE_OUTPUT ON\n  WSE_END\n", parent = "  PARENT_BEGIN\n";
  std::vector<std::string> texts;
  const bool adcirc = how == 2;
  // Variant 0 nests the water level alone and variant 1 the currents as well. The ADCIRC variant
  // takes the currents in half of its cases, although its velocity file is laid down in either
  // case.
  if (how == 1 || (adcirc && r.chance(0.5))) sub += "  VEL_BEGIN\n    VEL_NEST\n    VEL_OUTPUT ON\n  VEL_END\n";
  if (!adcirc) {
    c.set_file("parent/parent.tavcards", kParentCards);
    c.set_file("parent/parent.tel", channel_tel());
    // The level and current files are not named in this block: the cards of the parent's own
    // control file give them. The ADCIRC block has no such cards to go by and names its files and
    // its starting time itself.
    parent += "    CONTROL_FILE parent/parent.tavcards\n    GRID_FILE parent/parent.tel\n";
    if (r.chance(0.3)) parent += "    ORDER 1\n";
    texts = {"parent/parent.tavcards", "parent/parent.tel"};
  } else {
    c.set_file("parent/fort.15", "parent control\n");
    c.set_file("parent/fort.14", adcirc_mesh());
    c.set_file("parent/fort.63", adcirc_records(false));
    c.set_file("parent/fort.64", adcirc_records(true));
    parent += "    CONTROL_FILE parent/fort.15\n    GRID_FILE parent/fort.14\n    WSE_FILE parent/fort.63\n"
              "    VEL_FILE parent/fort.64\n    STARTING_DATE_TIME 2012-01-05 12:30:00\n";
    texts = {"parent/fort.14", "parent/fort.63", "parent/fort.64"};
  }
  parent += "  PARENT_END\n";
  // The ADCIRC mesh is in degrees and needs the child placed in its UTM zone. A parent of this
  // model shares the child's local coordinates, so there the placement is left out.
  set_cards(c, kHead + std::string(adcirc ? kUtm18 : "") + boundary("West", "CELLSTRING bay.bid 1", sub + parent) +
                   east_flux() + kOutputs);
  H5Recipe wse = parent_wse(), vel = parent_vel();
  for (size_t k = 0; k < rounds; ++k) {
    // Three rounds in ten damage the child's cards. Of the other seven, four go to the HDF5
    // recipes when the parent is a run of this model, mostly to the levels; with an ADCIRC parent
    // all seven go to its text files.
    const size_t what = r.below(10);
    if (what < 3) mutate_text(r, cards_of(c), nest_line);
    else if (what < 7 && !adcirc) mutate_h5(r, r.chance(0.7) ? wse : vel, r.chance(0.5) ? "Times" : "");
    else mutate_text(r, *c.file(pick(r, texts)), parent_file_line);
  }
  if (!adcirc) {
    c.set_file("parent/parent_wse.h5", h5_bytes(wse, scratch_h5(index, "w")));
    c.set_file("parent/parent_vel.h5", h5_bytes(vel, scratch_h5(index, "v")));
  }
  return c;
}

// ---- Structures -----------------------------------------------------------------------------

const std::vector<std::string> kStructKeys = {
    "TIDE_GATE", "TIDE_GATE_OPERATION_SCHEDULE", "WEIR", "CULVERT", "RUBBLE_MOUND", "RUBBLE_MOUND_DATASET",
    "ROCK_DIAMETER_DATASET", "STRUCTURE_POROSITY_DATASET", "FORCHEIMER_COEFF_METHOD"};

std::string structure_line(Rng& r) {
  if (r.chance(0.3)) {
    static const std::vector<std::string> kKeys = {
        "NUMBER_CULVERTS", "CELLS", "TYPE", "FLAP_GATE", "RADIUS", "WIDTH", "HEIGHT", "LENGTH",
        "DARCY_FRICTION_FACTOR", "MANNINGS_COEFFICIENT", "INVERT_ELEVATIONS", "ENTRY_HEAD_LOSSES",
        "EXIT_HEAD_LOSSES", "OUTFLOW_ANGLES", "CULVERT_END", "XYZ"};
    static const std::vector<std::string> kWords = {"CIRCULAR", "BOX", "ON", "OFF", "circular", "1", "2", "17",
                                                    "0", "-1", "2 17", "1.0 1.0"};
    std::string b = "CULVERT_BEGIN\n";
    for (size_t k = 0, n = 1 + r.below(5); k < n; ++k) b += "  " + keyed_line(r, kKeys, kWords) + "\n";
    return b + (r.chance(0.8) ? "CULVERT_END" : "");
  }
  // A card of plausible counts, ends, cells and values, one of them at the edge.
  std::string line = pick(r, kStructKeys);
  // Two to 17 values follow the key. The edge place is drawn from n + 3, so three results in n + 3
  // leave the line without an edge value. The first three values lie between 0 and 3, like counts
  // and ends, and the later ones between 0 and 18, which are the channel's cell numbers and a 0
  // that is none.
  const size_t n = 2 + r.below(16), edge = r.below(n + 3);
  for (size_t k = 0; k < n; ++k) line += " " + (k == edge ? extreme(r) : number(static_cast<double>(r.below(k < 3 ? 4 : 19))));
  return line;
}

FuzzCase structure_case(Rng& r, size_t rounds) {
  FuzzCase c = channel_files({"fort.107", "fort.108", "fort.207", "fort.208"});
  std::string s;
  const int method = 1 + static_cast<int>(r.below(2));
  // A gate across column 3 and a weir across column 4, both passing water eastwards (code 2).
  if (r.chance(0.6)) {
    // In order: one gate, the place of its last cell in the list (3), the cells 3, 9 and 15, a
    // width for each, and then the gate's own values from direction code 2 to the method. The
    // schedule card below starts with a code and the number of values that follow, as in "1 3  0 1
    // 0.5".
    s += "TIDE_GATE 1 3  3 9 15  1 1 1  2 0.8 0.6 1.5 -2.0 " + std::to_string(method) + "\n";
    static const std::vector<std::string> kSchedules = {"1 3  0 1 0.5", "2 2  0 0.5", "3 0", "4 0"};
    s += "TIDE_GATE_OPERATION_SCHEDULE " + pick(r, kSchedules) + "\n";
  }
  if (r.chance(0.5)) s += "WEIR 1 3  4 10 16  1 1 1  2 1 0.8 0.8 -1.0 " + std::to_string(method) + "\n";
  if (r.chance(0.5)) {
    // The same culvert between cells 2 and 17 in both forms the program reads, as one card of
    // numbers or as a block of named values.
    if (r.chance(0.5)) {
      s += "CULVERT 1  2 17  1 0  1.0 1.0  -1.0 -1.0  20.0  0.5 1.0 0.5 1.0  0.02 0.02  180 0\n";
    } else {
      s += "CULVERT_BEGIN\n  NUMBER_CULVERTS 1\n  CELLS 2 17\n  TYPE CIRCULAR\n  FLAP_GATE OFF\n  WIDTH 1.0\n"
           "  HEIGHT 1.0\n  LENGTH 20\n  INVERT_ELEVATIONS -1.0 -1.0\n  OUTFLOW_ANGLES 180 0\nCULVERT_END\n";
    }
  }
  // The mound is added when the draws above chose nothing, so the case has at least one structure.
  if (s.empty() || r.chance(0.4)) s += "RUBBLE_MOUND 1 2  5 11  1.0 0.4 " + std::to_string(1 + r.below(4)) + "\n";
  set_cards(c, kHead + west_wse() + east_flux() + s + kOutputs);
  for (size_t k = 0; k < rounds; ++k) mutate_text(r, cards_of(c), structure_line);
  return c;
}

// ---- Salinity -------------------------------------------------------------------------------

H5Recipe salinity_strings() {
  H5Recipe h;
  // A group holds the cells, three times and three values: the salinity rises by 1 up to the
  // second time and is back at the third. The third time lies far beyond the run, so the run
  // itself sees the rise and almost none of the way back.
  auto string_group = [&](const std::string& path, std::vector<double> cells, double sal) {
    h.groups.push_back({path, "Generic", {}});
    h.dsets.push_back(dset((path + "/Cells").c_str(), Kind::I32, std::move(cells)));
    h.dsets.push_back(dset((path + "/Sal_Times").c_str(), Kind::F32, {0.0, 1.0, 1000.0}));
    h.dsets.push_back(dset((path + "/Salinity").c_str(), Kind::F32, {sal, sal + 1.0, sal}));
  };
  // The strings have the cells of those in bay.bid, with salt water of 30 at the west end and 5 at
  // the inflow in the east.
  string_group("Strings/West", {1, 7, 13}, 30.0);
  string_group("Strings/East", {6, 12, 18}, 5.0);
  return h;
}

H5Recipe salinity_ic() {
  H5Recipe h;
  h.groups.push_back({"Datasets", "", {}});
  add_olva_dataset(h, "Datasets/Salinity", "ppt", 1, kChanCells, {0.0}, [](int, int c, int) { return 30.0 - c; });
  return h;
}

// A scatter set: a title, then x y salinity a point.
std::string scatter_set() {
  // The three points are written in three ways: with spaces, with commas, and broken over two
  // lines. A reader that takes one line for one point would fail on this valid file, so all three
  // forms must keep working in the run without damage.
  return "salinity points\n50 50 30.0\n250.0, 150.0, 20.0\n550 250\n 5.0\n";
}

const std::vector<std::string> kSalKeys = {
    "CALC_SALINITY", "WATER_SALINITY", "SALINITY_IC_CONSTANT", "SALINITY_IC", "SALINITY_IC_DATASET",
    "SALINITY_IC_ASCII", "SALINITY_IC_SCATTERSET", "SALINITY_MAX_ITERATIONS", "SALINITY_MAX_ITER",
    "SALINITY_SCHMIDT_NUMBER", "SALT_OUT_TIMES_LIST", "SALINITY_CELLSTRING", "SALINITY_STATISTICS",
    "SALT_OUT_FILE"};
const std::vector<std::string> kSalWords = {"ON", "OFF", "ppt", "g/kg", "sal_ic.h5 Datasets/Salinity", "sal_ic.h5",
                                            "Datasets/NoSuch", "sal.txt", "nosuch.txt", "strings.h5 Strings/West",
                                            "ppm", "%", "''"};

std::string salinity_line(Rng& r) {
  if (r.chance(0.15)) {
    static const std::vector<std::string> kKeys = {"SALINITY_CURVE", "SALINITY_CONSTANT", "SALINITY_BOUNDARY_END",
                                                   "SALT_BOUNDARY_END", "NAME"};
    std::string b = "SALINITY_BOUNDARY_BEGIN\n";
    for (size_t k = 0, n = 1 + r.below(3); k < n; ++k) b += "  " + keyed_line(r, kKeys, kSalWords) + "\n";
    return b + (r.chance(0.8) ? "SALINITY_BOUNDARY_END" : "");
  }
  return r.chance(0.4) ? valued_line(r, kSalKeys, 1, 5.0, 8) : keyed_line(r, kSalKeys, kSalWords);
}

std::string scatter_line(Rng& r) { return edge_or(r, 50.0, 14) + " " + edge_or(r, 50.0, 8) + " " + edge_or(r, 5.0, 8); }

FuzzCase salinity_case(Rng& r, size_t rounds, long index) {
  FuzzCase c = channel_files({"bay_salt.h5"});
  std::string sal = "CALC_SALINITY             ON\nSALT_OUT_TIMES_LIST       1\nSALINITY_MAX_ITERATIONS   30\n";
  const size_t how = r.below(3);
  if (how == 0) sal += "SALINITY_IC_CONSTANT      25 ppt\n";
  if (how == 1) sal += "SALINITY_IC_DATASET       sal_ic.h5 Datasets/Salinity\n";
  if (how == 2) {
    sal += "SALINITY_IC_ASCII         sal.txt\n";
    c.set_file("sal.txt", scatter_set());
  }
  const std::string west = boundary("West", "CELLSTRING strings.h5 Strings/West",
                                    "  WSE_BEGIN\n    WSE_CONSTANT 0.05\n  WSE_END\n");
  set_cards(c, kHead + west + east_flux("CELLSTRING strings.h5 Strings/East") + sal + kOutputs);
  H5Recipe strings = salinity_strings(), ic = salinity_ic();
  for (size_t k = 0; k < rounds; ++k) {
    // The draws from 7 on go to whatever gives the initial salinity: the dataset file, the scatter
    // file, or the cards when it is a constant. In that last case the cards get seven rounds in
    // ten.
    const size_t what = r.below(10);
    if (what < 4) mutate_text(r, cards_of(c), salinity_line);
    else if (what < 7) mutate_h5(r, strings, r.chance(0.7) ? "Sal" : "");
    else if (how == 1) mutate_h5(r, ic);
    else if (how == 2) mutate_text(r, *c.file("sal.txt"), scatter_line);
    else mutate_text(r, cards_of(c), salinity_line);
  }
  c.set_file("strings.h5", h5_bytes(strings, scratch_h5(index, "s")));
  if (how == 1) c.set_file("sal_ic.h5", h5_bytes(ic, scratch_h5(index, "i")));
  return c;
}

// ---- Quasi-3D -------------------------------------------------------------------------------

const std::vector<std::string> kQ3dKeys = {
    "QUASI3D_MODE", "Q3D_MODE", "QUASI3D_TO_FLOW", "QUASI3D_WAVE_CURRENT", "WAVE_CUR_DEV_INTER",
    "WAVE_CUR_DEV_INTER_FACTOR", "WAVE_EFFECTIVE_VELOCITY", "STREAMWISE_PROFILE", "TRANSVERSE_PROFILE",
    "SURFZONE_PROFILE", "EDDY_VISCOSITY_VERTICAL_BASE", "EDDY_VISCOSITY_VERTICAL_SHEAR",
    "EDDY_VISCOSITY_VERTICAL_CELERITY", "EDDY_VISCOSITY_VERTICAL_EFFICIENCY", "EDDY_VISCOSITY_VERTICAL_SLOPE",
    "EDDY_VISCOSITY_VERTICAL_SLOPE_COEF", "VERTICAL_GRID_NUMBER", "VERTICAL_LAYERS_NUMBER", "QUASI3D_LAYERS",
    "GLOBAL_VERTICAL_GRID_NUMBER", "CORIOLIS_APPROXIMATION", "AVERAGE_LATITUDE"};
const std::vector<std::string> kQ3dWords = {"ON", "OFF", "NONE", "MEAN", "SURFACE", "WEIGHTED", "LOG", "POWER",
                                            "LINEAR", "QUAD", "log", "F-PLANE", "XYZ", "m2/s"};

std::string q3d_line(Rng& r) {
  return r.chance(0.4) ? valued_line(r, kQ3dKeys, 1, 0.05, 40) : keyed_line(r, kQ3dKeys, kQ3dWords);
}

FuzzCase q3d_case(Rng& r, size_t rounds) {
  FuzzCase c = channel_files({"bay_eta.txt", "bay_velpro.txt"});
  // Cell 8, the observation cell at the end of these cards, is column 2 of the middle row, so its
  // records come from inside the channel and not from a forced end.
  std::string q = "QUASI3D_MODE              ON\nQUASI3D_TO_FLOW           " + std::string(r.chance(0.5) ? "ON" : "OFF") +
                  "\nSTREAMWISE_PROFILE        " + (r.chance(0.5) ? "LOG" : "POWER") +
                  "\nTRANSVERSE_PROFILE        " + (r.chance(0.5) ? "LINEAR" : "NONE") +
                  "\nVERTICAL_LAYERS_NUMBER    3\nVERTICAL_GRID_NUMBER      5\n"
                  "TIME_SERIES_INCREMENT     600\nELEV_OBS_CELLS_BEGIN\n8\nELEV_OBS_CELLS_END\n";
  if (r.chance(0.4)) q += "AVERAGE_LATITUDE          30\nWAVE_CUR_DEV_INTER_FACTOR 0.5\n";
  if (r.chance(0.3)) {
    q += "WIND_SPEED_CURVE          speed.xys\nWIND_DIRECTION_CURVE      dir.xys\n";
    c.set_file("speed.xys", xys("speed", 5, 8.0, 2.0));
    c.set_file("dir.xys", xys("dir", 5, 250.0, 20.0));
  }
  set_cards(c, kHead + west_wse() + east_flux() + q + kOutputs);
  for (size_t k = 0; k < rounds; ++k) mutate_text(r, cards_of(c), q3d_line);
  return c;
}

// ---- Steered runs and the interpolation caches ----------------------------------------------

// The wave model beside the channel: 13 x 7 points of 50 m over it (depth 3 m falling to 1 m
// eastwards), 8 s waves coming straight in, run at the start and after the first hour.
constexpr int kWaveNi = 13, kWaveNj = 7;

FuzzCase steered_base(bool caches_exact) {
  FuzzCase c = channel_files({});
  c.set_file("bay.sim", "TAV       0.0 0.0 0.0\nOPTS  bay.opt\nDEP   bay.dep\nSPEC  bay.spc\nWAVE  bay.wav\n");
  c.set_file("bay.opt", "1 0 1 0 0 0 0 0 0 0 1.0 0.0 0.5 0.3 2 0 0 0 1 0 0 1 1 0 0\n0\n");
  // The depth falls evenly over the 13 points: i = 1 gives 3 m, i = 7 gives 2 m and i = 13 gives 1
  // m.
  c.set_file("bay.dep", depth_text(kWaveNi, kWaveNj, "50.0", [](int i, int) { return 3.0 - (i - 1) / 6.0; }));
  // The file holds three spectra of 3 frequencies by 35 directions. One value in each is not zero,
  // at the middle frequency of 0.125, which is a period of 8 s, and at the 18th of the 35
  // directions, so the waves have a single period and come straight in.
  std::string spc = "3 35\n0.115 0.125 0.135\n";
  for (int h = 0; h <= 2; ++h) {
    spc += std::to_string(h + 1) + " 0.0 0.0 0.125 0.0\n";
    for (int k = 0; k < 3; ++k) {
      for (int d = 0; d < 35; ++d) spc += std::string(d > 0 ? " " : "") + (k == 1 && d == 17 ? "8.0" : "0");
      spc += "\n";
    }
  }
  c.set_file("bay.spc", spc);
  std::string cards = std::string(kHead) + "WAVE_SIM_FILE             bay.sim\nSTEERING_INTERVAL         1\n" +
                      boundary("West", "CELLSTRING bay.bid 1", "  WSE_BEGIN\n    WSE_CONSTANT 0.0\n  WSE_END\n") +
                      kOutputs + "WAVE_OUT_TIMES_LIST       1\n";
  // These distances must equal CacheValues::dist, which the headers of the two caches carry;
  // otherwise the undamaged caches would not belong to this run.
  if (caches_exact) cards += "FLOW_EXTRAPOLATION_DISTANCE 100.0\nWAVE_EXTRAPOLATION_DISTANCE 100.0\n";
  set_cards(c, cards);
  add_earlier_results(c, {"bay_wave.h5"});
  return c;
}

const std::vector<std::string> kSteerKeys = {
    "WAVE_SIM_FILE", "STEERING_INTERVAL", "WAVE_WATER_LEVEL", "WAVE_CURRENT_VELOCITY", "WAVE_BED_ELEVATION",
    "FLOW_EXTRAPOLATION_DISTANCE", "WAVE_EXTRAPOLATION_DISTANCE", "WAVE_STRESS_SMOOTH_ITER",
    "WAVE_BREAKING_SMOOTH_ITER", "WAVE_DISSIPATION_SMOOTH_ITER", "WAVE_PERIOD_SMOOTH_ITER", "CALC_ROLLER",
    "ROLLER_DISSIPATION_COEFFICIENT", "ROLLER_EFFICIENCY_COEFFICIENT", "ROLLER_NORM_TOLERANCE", "ROLLER_SCHEME",
    "ROLLER_MASS_FLUX", "WAVE_FLUX", "GRID_MODIFICATION_NUMBER", "WAVE_OUT_TIMES_LIST", "WAVE_RAD_OUTPUT",
    "WAVE-CURRENT_MEAN_STRESS", "WAVE_BOTTOM_FRICTION_COEFFICIENT", "FLOW_BBL_STREAMING", "GRID_ANGLE",
    "GRID_ORIGIN_X"};
const std::vector<std::string> kSteerWords = {"bay.sim", "nosuch.sim", "bay.tavcards", "bay", "sub/bay.sim", "ON",
                                              "OFF", "NONE", "LAGRANGE", "1", "3", "n", "LAX", "UPWIND2", "QUAD",
                                              "DATA13", "F84", "hrs", "min", "''"};

std::string steer_line(Rng& r) {
  return r.chance(0.4) ? valued_line(r, kSteerKeys, 1, 0.5, 8) : keyed_line(r, kSteerKeys, kSteerWords);
}

FuzzCase steered_case(Rng& r, size_t rounds) {
  FuzzCase c = steered_base(false);
  if (r.chance(0.3)) cards_of(c).insert(0, "CALC_ROLLER ON\nROLLER_SCHEME LAX\n");
  if (r.chance(0.2)) c.args = {"bay.tavcards", "bay.sim", "1", "1", "1", "1"};
  for (size_t k = 0; k < rounds; ++k) {
    // Two rounds in six go to the cards and one to each of the wave model's files, all of which
    // steered_base has laid down.
    switch (r.below(6)) {
      case 0:
      case 1: mutate_text(r, cards_of(c), steer_line); break;
      case 2: mutate_text(r, *c.file("bay.sim"), sim_line); break;
      case 3: mutate_text(r, *c.file("bay.opt"), option_line); break;
      case 4: mutate_text(r, *c.file("bay.dep"), nullptr); break;
      default: mutate_text(r, *c.file("bay.spc"), spectrum_line); break;
    }
  }
  return c;
}

// Sequential records, 4-byte little-endian counts around each payload, as the program writes
// its caches.
struct Records {
  std::string bytes;
  // The count goes before and after the payload, built byte by byte so that it is little-endian on
  // any machine. One integer thus takes 12 bytes: the count 4, the value, the count 4. An empty
  // payload still writes its two counts of zero.
  void raw(const void* p, size_t n) {
    const uint32_t len = static_cast<uint32_t>(n);
    char b[4];
    for (int k = 0; k < 4; ++k) b[k] = static_cast<char>((len >> (8 * k)) & 0xff);
    bytes.append(b, 4);
    bytes.append(static_cast<const char*>(p), n);
    bytes.append(b, 4);
  }
  void ints(const std::vector<int32_t>& v) { raw(v.data(), 4 * v.size()); }
  void reals(const std::vector<float>& v) { raw(v.data(), 4 * v.size()); }
};

// The steered channel's counts: 18 cells and a dummy cell behind each of its 18 edge faces.
constexpr int kSteerCellsD = 2 * kChanCells;

// The caches of the steered channel as the program would keep them: every wave point takes the
// cell it lies in, every cell the wave point at or south-west of its centre.
struct CacheValues {
  // The defaults are the header of a cache that fits steered_base: 18 cells, 36 with the dummies,
  // 13 x 7 wave points and, in nmax, the most entries a point may take. cache_case changes single
  // fields; the bodies are written from the constants and keep their length.
  int id_fw = 6, id_wf = 4, gridmod = 0, ncells = kChanCells, ncellsD = kSteerCellsD, niw = kWaveNi, njw = kWaveNj,
      nmax = 4;
  float dist = 100.0f;
  std::vector<float> placement = {0, 0, 0, 0, 0, 0};
};

int cell_at(double x, double y) {
  // Cells are 100 m wide, so x = 250, y = 150 gives column 3, row 2 and cell 9. A point on a line
  // between cells goes to the eastern or northern one. The wave points at x = 600 or y = 300 lie
  // on the outer edge and would give column 7 or row 4, which the clamp brings back to 6 and 3.
  const int i = std::clamp(static_cast<int>(x / 100.0) + 1, 1, kChanNi), j = std::clamp(static_cast<int>(y / 100.0) + 1, 1, kChanNj);
  return (j - 1) * kChanNi + i;
}

std::string flwav_cache(const CacheValues& v, const std::function<void(int, int, int32_t&, std::vector<int32_t>&, std::vector<float>&)>& damage) {
  // Six header records come first, then three for each of the 91 wave points: the number of
  // entries, the cells and the weights. `damage` sees the valid entry of a point before it is
  // written and may change the number apart from the lists, since the record lengths follow the
  // lists.
  Records f;
  f.ints({v.id_fw});
  f.ints({v.gridmod});
  f.ints({v.ncells, v.ncellsD, v.niw, v.njw});
  f.reals({v.dist});
  f.ints({v.nmax});
  f.reals(v.placement);
  // The body is the grids', whatever the damaged header says.
  for (int i = 1; i <= kWaveNi; ++i)
    for (int j = 1; j <= kWaveNj; ++j) {
      int32_t n = 1;
      std::vector<int32_t> cells = {cell_at(50.0 * (i - 1), 50.0 * (j - 1))};
      std::vector<float> wgts = {1.0f};
      damage(i, j, n, cells, wgts);
      f.ints({n});
      f.ints(cells);
      f.reals(wgts);
    }
  return f.bytes;
}

std::string wavfl_cache(const CacheValues& v, const std::function<void(int, std::vector<int32_t>&, std::vector<float>&)>& damage) {
  Records f;
  f.ints({v.id_wf});
  f.ints({v.gridmod});
  f.ints({v.ncells, v.ncellsD, v.niw, v.njw});
  f.reals({v.dist});
  f.reals(v.placement);
  // The body is the grid's, whatever the damaged header says.
  for (int cell = 1; cell <= kSteerCellsD; ++cell) {
    // Wave points stand 50 m apart, so a cell's centre falls on one: cell 9 has its centre at 250,
    // 150 and gets i = 6, j = 4. The largest pair is 12, 6, so the next point in both directions
    // is still inside 13 x 7. The dummy cells from 19 on take the fixed pair 1, 2.
    const int i = cell <= kChanCells ? 2 * ((cell - 1) % kChanNi) + 2 : 1, j = cell <= kChanCells ? 2 * ((cell - 1) / kChanNi) + 2 : 2;
    std::vector<int32_t> ij = {i, j};
    std::vector<float> w = {0.25f, 0.25f, 0.25f, 0.25f};
    damage(cell, ij, w);
    f.ints(ij);
    f.reals(w);
  }
  return f.bytes;
}

// The met grid's cache of the channel under the single met file: every cell's met cell and weights.
std::string wndfl_cache(int version, std::vector<int32_t> counts,
                        const std::function<void(int, std::vector<int32_t>&, std::vector<float>&)>& damage) {
  Records f;
  f.ints({version});
  f.ints(counts);
  // The body has 18 cells and 6 dummies behind the two open ends, even when a damaged count in the
  // header says otherwise, so that header and body can contradict each other.
  for (int cell = 1; cell <= kChanCells + 2 * kChanNj; ++cell) {
    // Met row 2 stands at y = 200 and row 1 at 400, so the channel's two southern rows (cells 1 to
    // 12) take row 2 and the northern one row 1. Two channel columns share one met column: cell 15
    // is in channel column 3 and gets met row 1, column 2.
    std::vector<int32_t> rc = {cell <= kChanCells ? 2 - (cell - 1) / 12 : 1, cell <= kChanCells ? 1 + ((cell - 1) % 6) / 2 : 1};
    std::vector<float> w = {0.25f, 0.25f, 0.25f, 0.25f};
    damage(cell, rc, w);
    f.ints(rc);
    f.reals(w);
  }
  return f.bytes;
}

float odd_real(Rng& r) {
  // Besides values that are not finite, too large or negative, there are two near the valid
  // distance of 100: 99.9 is plainly off, 100.0005 differs by only a few millionths of it.
  static const float kv[] = {NAN, INFINITY, -INFINITY, 3e38f, -3e38f, 1e-45f, -1.0f, 0.0f, 2.0f, 1e9f, 99.9f, 100.0005f};
  return kv[r.below(sizeof kv / sizeof kv[0])];
}

int32_t odd_int(Rng& r) {
  // Some values are the true counts or their neighbours, such as 13 and 14, so a damaged field can
  // be right by chance, off by one, or far out. The smallest 32-bit number is written as a
  // subtraction to keep the expression of type int.
  static const int32_t kv[] = {0, -1, 1, 2, 5, 7, 9, 13, 14, 21, 22, 100, 2147483647, -2147483647 - 1, 65536};
  return kv[r.below(sizeof kv / sizeof kv[0])];
}

void damage_bytes(Rng& r, std::string& b) {
  // The cut may keep the whole length, since the new size is drawn from 0 up to and including the
  // old one. The test for an empty text before the byte changes keeps the generator from being
  // asked for a number below 0.
  switch (r.below(5)) {
    case 0:  // bytes flipped or set
      for (size_t k = 0, n = 1 + r.below(6); k < n && !b.empty(); ++k) b[r.below(b.size())] = static_cast<char>(r.below(256));
      break;
    case 1:  // cut short
      b.resize(r.below(b.size() + 1));
      break;
    case 2:  // a record's count changed (the first bytes of a record)
      if (b.size() >= 4) {
        // The payloads of these caches are all multiples of 4 bytes, so every count begins on a
        // 4-byte boundary. The word picked can be one of those counts or a value inside a record.
        const size_t at = 4 * r.below(b.size() / 4);
        const int32_t v = odd_int(r);
        std::memcpy(&b[at], &v, 4);
      }
      break;
    case 3:  // something after the end
      b += std::string(1 + r.below(40), static_cast<char>(r.below(256)));
      break;
    default:  // nothing at all
      b.clear();
      break;
  }
}

FuzzCase cache_case(Rng& r, size_t rounds) {
  const bool met = r.chance(0.3);
  FuzzCase c;
  if (met) {
    c = channel_files({"bay_wind.h5"});
    set_cards(c, kHead + west_wse() + east_flux() +
                     "WIND_PRESSURE_BEGIN\n  FILE met.dat\n  GRID_PARAMETERS " + kMetGrid +
                     "\n  TIME_INCREMENT 0.5 hrs\nWIND_PRESSURE_END\n" + kOutputs);
    c.set_file("met.dat", met_single(4, false));
    // A dummy cell behind each face of the two open strings.
    std::vector<int32_t> counts = {kChanCells, kChanCells + 2 * kChanNj, kMetRows, kMetCols};
    int version = 4;
    std::vector<std::pair<int, std::pair<int, float>>> body;  // cell, (what, value)
    for (size_t k = 0; k < rounds; ++k) {
      switch (r.below(5)) {
        case 0: version = odd_int(r); break;
        case 1: counts[r.below(4)] = odd_int(r); break;
        // The cell is drawn from the count that the header gives at this point, as long as it is
        // between 1 and 99, and otherwise from the 24 cells of the body; an earlier round may have
        // set that count to a negative or huge number.
        default: body.push_back({1 + static_cast<int>(r.below(counts[1] > 0 && counts[1] < 100 ? counts[1] : 24)),
                                 {static_cast<int>(r.below(6)), odd_real(r)}});
      }
    }
    std::string cache = wndfl_cache(version, counts, [&](int cell, std::vector<int32_t>& rc, std::vector<float>& w) {
      for (const auto& [at, d] : body) {
        if (at != cell) continue;
        // Places 0 and 1 are the met row and column, 2 to 5 the four weights, hence the shift by
        // 2.
        if (d.first < 2) rc[static_cast<size_t>(d.first)] = odd_int(r);
        else w[static_cast<size_t>(d.first - 2)] = d.second;
      }
    });
    if (rounds > 0 && r.chance(0.3)) damage_bytes(r, cache);
    c.set_file("Intpcoef_wndfl.bin", cache);
    return c;
  }
  c = steered_base(true);
  CacheValues v;
  // The rounds only note which entry is damaged and how. The damage itself happens in the
  // callbacks below, while the caches are being written, since the entries do not exist before
  // that.
  std::vector<std::pair<int, int>> fw_damage, wf_damage;  // point or cell, what
  for (size_t k = 0; k < rounds; ++k) {
    switch (r.below(8)) {
      case 0: (r.chance(0.5) ? v.id_fw : v.id_wf) = odd_int(r); break;
      case 1: v.gridmod = odd_int(r); break;
      case 2: {
        int* counts[] = {&v.ncells, &v.ncellsD, &v.niw, &v.njw, &v.nmax};
        *counts[r.below(5)] = odd_int(r);
        break;
      }
      case 3: v.dist = odd_real(r); break;
      case 4: v.placement[r.below(6)] = odd_real(r); break;
      case 5:
      case 6: fw_damage.push_back({static_cast<int>(r.below(kWaveNi * kWaveNj)), static_cast<int>(r.below(5))}); break;
      default: wf_damage.push_back({1 + static_cast<int>(r.below(kSteerCellsD)), static_cast<int>(r.below(4))}); break;
    }
  }
  // The callbacks draw their values from a generator of their own, seeded here. How many values
  // they use therefore has no effect on the later draws from r, such as the choice of byte damage.
  Rng values(r.next());
  std::string fw = flwav_cache(v, [&](int i, int j, int32_t& n, std::vector<int32_t>& cells, std::vector<float>& w) {
    for (const auto& [at, what] : fw_damage) {
      // The points are numbered in the order in which flwav_cache writes them, j running fastest:
      // i = 2, j = 3 is number 1 * 7 + 2 = 9.
      if (at != (i - 1) * kWaveNj + (j - 1)) continue;
      if (what == 0) n = odd_int(values);  // a count other than what follows
      if (what == 1) cells[0] = odd_int(values);
      if (what == 2) w[0] = odd_real(values);
      // The list and its number agree and the weights still add up to 1 (5 * 0.2), so the one
      // thing wrong with this entry is that 5 exceeds the header's nmax of 4.
      if (what == 3) {  // more entries than a point may take
        n = 5;
        cells.assign(5, 1);
        w.assign(5, 0.2f);
      }
      if (what == 4) {  // a point without entries
        n = 0;
        cells.clear();
        w.clear();
      }
    }
  });
  std::string wf = wavfl_cache(v, [&](int cell, std::vector<int32_t>& ij, std::vector<float>& w) {
    for (const auto& [at, what] : wf_damage) {
      if (at != cell) continue;
      if (what < 2) ij[static_cast<size_t>(what)] = odd_int(values);
      else w[values.below(4)] = odd_real(values);
    }
  });
  if (rounds > 0 && r.chance(0.25)) damage_bytes(r, r.chance(0.5) ? fw : wf);
  // Each cache then lies under the other's name: its records are whole, but the first number and
  // the order of what follows are those of the other kind.
  if (rounds > 0 && r.chance(0.1)) std::swap(fw, wf);
  c.set_file("Intpcoef_flwav.bin", fw);
  c.set_file("Intpcoef_wavfl.bin", wf);
  // Now and then something else in a cache's place.
  if (rounds > 0 && r.chance(0.1)) {
    const std::string name = r.chance(0.5) ? "Intpcoef_flwav.bin" : "Intpcoef_wavfl.bin";
    // The regular file has to go first, because the pipe, folder or link takes its name. Some of
    // the links lead to a device that has no end or no content, and one to the folder itself.
    c.remove_file(name);
    static const std::vector<std::string> kTargets = {"/dev/zero", "/dev/null", "/dev/urandom", "."};
    const size_t how = r.below(3);
    if (how == 0) c.specials.push_back({"fifo", name, ""});
    if (how == 1) c.specials.push_back({"dir", name, ""});
    if (how == 2) c.specials.push_back({"link", name, pick(r, kTargets)});
  }
  return c;
}

// ---- Structures at the grid's edge and on shared cells ----------------------------------------

// A gate, weir or mound: its cells, direction code and method.
struct StructureLine {
  std::vector<int> cells;
  int dir = 2, method = 1;
};

// The column i and the row j count from 1: column 3 of row 2 is cell 9.
int chan_id(int i, int j) { return (j - 1) * kChanNi + i; }

std::string ends_and_cells(const std::vector<StructureLine>& s) {
  std::string t;
  size_t end = 0;
  // Ends are counted over all lines together: lines of three cells and two cells give the ends 3
  // and 5, then the five cells, then five widths of 1. The reader can cut the single list of cells
  // back into lines by these ends.
  for (const StructureLine& l : s) t += " " + std::to_string(end += l.cells.size());
  for (const StructureLine& l : s)
    for (const int c : l.cells) t += " " + std::to_string(c);
  for (const StructureLine& l : s)
    for (size_t k = 0; k < l.cells.size(); ++k) t += " 1";
  return t;
}

std::string structure_cards(const std::vector<StructureLine>& gates, const std::vector<StructureLine>& weirs,
                            const std::vector<StructureLine>& mounds, const std::vector<std::pair<int, int>>& culverts) {
  std::string t;
  if (!gates.empty()) {
    t += "TIDE_GATE " + std::to_string(gates.size()) + ends_and_cells(gates);
    for (const StructureLine& g : gates) t += "  " + std::to_string(g.dir) + " 0.8 0.6 1.5 -2.0 " + std::to_string(g.method);
    // Codes and counts come in two groups and not in pairs: two gates give "4 4 0 0", code 4 with
    // no schedule values for both.
    t += "\nTIDE_GATE_OPERATION_SCHEDULE";
    for (size_t k = 0; k < gates.size(); ++k) t += " 4";
    for (size_t k = 0; k < gates.size(); ++k) t += " 0";
    t += "\n";
  }
  if (!weirs.empty()) {
    t += "WEIR " + std::to_string(weirs.size()) + ends_and_cells(weirs);
    for (const StructureLine& w : weirs) t += "  " + std::to_string(w.dir) + " 1 0.8 0.8 -1.0 " + std::to_string(w.method);
    t += "\n";
  }
  if (!mounds.empty()) {
    std::string m = ends_and_cells(mounds);
    // A mound's line has no widths: drop the ones ends_and_cells put after the cells.
    size_t cells = 0;
    for (const StructureLine& l : mounds) cells += l.cells.size();
    // A width takes two characters, the space and the 1, so three cells drop six. This rests on
    // ends_and_cells writing the widths last and with one digit; other widths would need another
    // way.
    m.resize(m.size() - 2 * cells);
    t += "RUBBLE_MOUND " + std::to_string(mounds.size()) + m;
    for (size_t k = 0; k < mounds.size(); ++k) t += "  1.0 0.4 1";
    t += "\n";
  }
  if (!culverts.empty()) {
    t += "CULVERT " + std::to_string(culverts.size());
    for (const auto& [a, b] : culverts)
      t += "  " + std::to_string(a) + " " + std::to_string(b) + " 1 0  1.0 1.0  -1.0 -1.0  20.0  0.5 1.0 0.5 1.0  0.02 0.02  180 0";
    t += "\n";
  }
  return t;
}

// A line of cells along a column (or a row) of the channel, whole or in part.
StructureLine structure_line_at(Rng& r) {
  StructureLine l;
  if (r.chance(0.7)) {
    const int i = 1 + static_cast<int>(r.below(kChanNi));
    // The length is limited by the rows left above the first one: from row 2 of the 3 a line has
    // one or two cells. Codes 2 and 4 are used for lines along a column and 1 and 3 for lines
    // along a row, so the flow passes across the line.
    const int j0 = 1 + static_cast<int>(r.below(kChanNj)), n = 1 + static_cast<int>(r.below(kChanNj - j0 + 1));
    for (int j = j0; j < j0 + n; ++j) l.cells.push_back(chan_id(i, j));
    l.dir = r.chance(0.5) ? 2 : 4;
  } else {
    const int j = 1 + static_cast<int>(r.below(kChanNj));
    // Lines along a row keep to columns 2 to 5, away from the two open ends. A start in column 5
    // with a length of 2 is cut to one cell by the loop's limit, so a line has at least one cell.
    const int i0 = 2 + static_cast<int>(r.below(kChanNi - 2)), n = 1 + static_cast<int>(r.below(2));
    for (int i = i0; i < std::min(i0 + n, kChanNi); ++i) l.cells.push_back(chan_id(i, j));
    l.dir = r.chance(0.5) ? 1 : 3;
  }
  // Now and then a code across the line, or any code at all.
  if (r.chance(0.2)) l.dir = 1 + static_cast<int>(r.below(4));
  l.method = r.chance(0.75) ? 1 : 2;
  return l;
}

// Sets the depth of a cell of a telescoping text grid (its record's last value).
void set_tel_depth(std::string& tel, int id, const std::string& depth) {
  std::vector<std::string> lines = split_lines(tel);
  // The space behind the number belongs to the search: without it cell 1 would also match the
  // records of cells 10 to 18. The search starts at the third line because the first two are the
  // title and the grid's header.
  const std::string head = std::to_string(id) + " ";
  for (size_t k = 2; k < lines.size(); ++k) {
    if (lines[k].rfind(head, 0) != 0) continue;
    const size_t last = lines[k].find_last_of(' ');
    lines[k] = lines[k].substr(0, last + 1) + depth;
  }
  tel = join_lines(lines);
}

FuzzCase structure_cells_case(Rng& r, size_t rounds) {
  FuzzCase c = channel_files({"fort.107", "fort.108", "fort.207", "fort.208"});
  // Valid: a gate across column 3 and a weir across column 4, both passing water eastwards.
  std::vector<StructureLine> gates = {{{3, 9, 15}, 2, 1 + static_cast<int>(r.below(2))}};
  std::vector<StructureLine> weirs = {{{4, 10, 16}, 2, 1 + static_cast<int>(r.below(2))}};
  std::vector<StructureLine> mounds;
  std::vector<std::pair<int, int>> culverts;
  // The grid is kept apart while the rounds change depths in it, and replaces the one from
  // channel_files after the last round.
  std::string tel = channel_tel();
  for (size_t k = 0; k < rounds; ++k) {
    switch (r.below(9)) {
      case 0:  // another gate or weir anywhere, edges included
      case 1:
        (r.chance(0.5) ? gates : weirs).push_back(structure_line_at(r));
        break;
      case 2: {  // the same cells given to another structure
        // Neither list can be empty here, since both start with one structure and no round takes
        // any away.
        const StructureLine l = r.chance(0.5) ? gates.front() : weirs.front();
        const size_t to = r.below(3);
        if (to == 0) gates.push_back(l);
        if (to == 1) weirs.push_back(l);
        if (to == 2) mounds.push_back(l);
        break;
      }
      case 3: {  // one cell twice in a line
        std::vector<StructureLine>& v = r.chance(0.5) ? gates : weirs;
        // The repeated cell goes to the end of the newest line: 3, 9, 15 may become 3, 9, 15, 9.
        // The ends and widths on the card follow, so the card is well formed and only the cells
        // are at odds.
        if (!v.empty()) v.back().cells.push_back(v.back().cells[r.below(v.back().cells.size())]);
        break;
      }
      case 4:  // a mound, on its own cells or on a structure's
        mounds.push_back({{chan_id(2 + static_cast<int>(r.below(4)), 1 + static_cast<int>(r.below(3)))}, 2, 1});
        break;
      case 5: {  // culverts: ends in a gate or weir cell, in a mound, shared with another culvert
        // The two ends are drawn apart from each other and may be the same cell. The pair added
        // again below makes two culverts that share both ends.
        const int a = 1 + static_cast<int>(r.below(kChanCells)), b = 1 + static_cast<int>(r.below(kChanCells));
        culverts.push_back({a, b});
        if (r.chance(0.4)) culverts.push_back({a, b});
        break;
      }
      case 6: {  // an inactive or dry cell beside a structure
        // Columns 2 to 5 leave the open strings as they are. The -999 marks an inactive cell,
        // while -1.5 is ground above the water, a cell that exists but is dry.
        const int id = chan_id(2 + static_cast<int>(r.below(4)), 1 + static_cast<int>(r.below(3)));
        set_tel_depth(tel, id, r.chance(0.6) ? "-999" : "-1.5");
        break;
      }
      case 7:  // codes and methods changed
        for (StructureLine& l : gates) l.dir = r.chance(0.3) ? 1 + static_cast<int>(r.below(4)) : l.dir;
        // 3 - method turns 1 into 2 and 2 into 1, so the weir's method stays one of the two known
        // values.
        for (StructureLine& l : weirs) l.method = r.chance(0.5) ? 3 - l.method : l.method;
        break;
      default:
        break;
    }
  }
  c.set_file("bay.tel", tel);
  set_cards(c, kHead + west_wse() + east_flux() + structure_cards(gates, weirs, mounds, culverts) + kOutputs);
  // Now and then the cards themselves.
  if (rounds > 0 && r.chance(0.2)) mutate_text(r, cards_of(c), structure_line);
  return c;
}

// ---- Cross-shore strings beside dry and inactive cells -----------------------------------------

// A beach of 10 x 4 cells of 50 m: 3 m deep at its west end (the sea's water level) rising to 0.5
// m at its east end, with cross-shore strings along its south and north rows.
constexpr int kBeachNi = 10, kBeachNj = 4;

int beach_id(int i, int j) { return (j - 1) * kBeachNi + i; }

std::string beach_tel(const std::function<std::string(int, int)>& depth) {
  std::string t = "a beach of 10 x 4 cells of 50 m\n0.0 0.0 0.0 " + std::to_string(kBeachNi * kBeachNj) + "\n";
  for (int j = 1; j <= kBeachNj; ++j) {
    for (int i = 1; i <= kBeachNi; ++i) {
      // A cell at the edge has neighbour 0. A record is the number, the centre, the two sizes, the
      // four neighbours in the order north, east, south, west with a 0 after each, and the depth:
      // cell 1 has its centre at 25, 25, cell 11 to the north, cell 2 to the east and none on the
      // other sides.
      const int n = j < kBeachNj ? beach_id(i, j + 1) : 0, e = i < kBeachNi ? beach_id(i + 1, j) : 0;
      const int so = j > 1 ? beach_id(i, j - 1) : 0, w = i > 1 ? beach_id(i - 1, j) : 0;
      t += std::to_string(beach_id(i, j)) + " " + number(50.0 * i - 25.0) + " " + number(50.0 * j - 25.0) +
           " 50 50  " + std::to_string(n) + " 0 " + std::to_string(e) + " 0 " + std::to_string(so) + " 0 " +
           std::to_string(w) + " 0  " + depth(i, j) + "\n";
    }
  }
  return t;
}

std::string beach_bid() {
  // String 1 is the west column (1, 11, 21, 31) for the sea, string 2 the south row (1 to 10) and
  // string 3 the north row (31 to 40). The corner cells 1 and 31 thus belong to two strings.
  std::string t = "3\n" + std::to_string(kBeachNj) + "\n";
  for (int j = 1; j <= kBeachNj; ++j) t += std::to_string(beach_id(1, j)) + (j < kBeachNj ? " " : "\n");
  for (const int j : {1, kBeachNj}) {
    t += std::to_string(kBeachNi) + "\n";
    for (int i = 1; i <= kBeachNi; ++i) t += std::to_string(beach_id(i, j)) + (i < kBeachNi ? " " : "\n");
  }
  return t;
}

std::string cross_shore_line(Rng& r) {
  static const std::vector<std::string> kKeys = {"CROSS_SHORE_CELLSTRING", "CROSS-SHORE_CELLSTRING", "WSE_CELLSTRING"};
  // The file has three strings, so "beach.bid 4" asks for one just past the end, and a name
  // without a number asks for none in particular.
  static const std::vector<std::string> kWords = {"beach.bid", "beach.bid 1", "beach.bid 2", "beach.bid 3",
                                                  "beach.bid 4", "nosuch.bid 2", "strings.h5 Strings/South"};
  return pick(r, kKeys) + " " + (r.chance(0.6) ? pick(r, kWords) : "beach.bid " + extreme(r));
}

FuzzCase cross_shore_case(Rng& r, size_t rounds) {
  FuzzCase c;
  // The table counts from 1 like the cells, so its row and column 0 stay empty and are not read.
  // The depth falls by 0.25 m a cell, from 3.0 at i = 1 to 0.75 at i = 10.
  std::vector<std::vector<std::string>> depth(kBeachNi + 1, std::vector<std::string>(kBeachNj + 1));
  for (int i = 1; i <= kBeachNi; ++i)
    for (int j = 1; j <= kBeachNj; ++j) depth[static_cast<size_t>(i)][static_cast<size_t>(j)] = number(3.0 - 0.25 * (i - 1));
  const bool wind = r.chance(0.6);
  std::string cards = std::string(kHead) +
                      boundary("Sea", "CELLSTRING beach.bid 1", "  WSE_BEGIN\n    WSE_CURVE west.xys\n  WSE_END\n") +
                      "CROSS_SHORE_CELLSTRING    beach.bid 2\nCROSS_SHORE_CELLSTRING    beach.bid 3\n";
  if (wind) {
    cards += "WIND_SPEED_CURVE          speed.xys\nWIND_DIRECTION_CURVE      dir.xys\n";
    c.set_file("speed.xys", xys("speed", 5, 12.0, 2.0));
    c.set_file("dir.xys", xys("dir", 5, 200.0, 20.0));
  }
  if (r.chance(0.3)) cards += "DRYING_DEPTH              0.05\nWATER_PONDING             ON\n";
  for (size_t k = 0; k < rounds; ++k) {
    // Columns from 2 on: none of the depth changes below touches the sea's string in column 1, so
    // the forced end stays under water.
    const int i = 2 + static_cast<int>(r.below(kBeachNi - 1));
    switch (r.below(6)) {
      case 0:  // a dry islet beside a string
      case 1: {
        // Rows 2 and 3 lie next to the strings in rows 1 and 4. The islet is one to three cells
        // long and is cut off at the east end; its 0.02 m is a film of water below the drying
        // depth of 0.05 m that some of the cases set.
        const int j = r.chance(0.5) ? 2 : kBeachNj - 1;
        for (int di = 0, n = 1 + static_cast<int>(r.below(3)); di < n && i + di <= kBeachNi; ++di)
          depth[static_cast<size_t>(i + di)][static_cast<size_t>(j)] = r.chance(0.8) ? "-1.0" : "0.02";
        break;
      }
      case 2:  // an inactive cell beside a string
        depth[static_cast<size_t>(i)][static_cast<size_t>(r.chance(0.5) ? 2 : kBeachNj - 1)] = "-999";
        break;
      case 3:  // a string cell itself dry or inactive
        depth[static_cast<size_t>(i)][static_cast<size_t>(r.chance(0.5) ? 1 : kBeachNj)] = r.chance(0.7) ? "-1.0" : "-999";
        break;
      case 4:  // the beach's east end dry land
        for (int j = 1; j <= kBeachNj; ++j) depth[kBeachNi][static_cast<size_t>(j)] = "-0.5";
        break;
      default:
        // Unlike in the channel cases, the text damaged here is not yet complete: the output cards
        // and END_PARAMETERS are added after the rounds and stay whole.
        mutate_text(r, cards, cross_shore_line);
        break;
    }
  }
  c.set_file("beach.tel", beach_tel([&](int i, int j) { return depth[static_cast<size_t>(i)][static_cast<size_t>(j)]; }));
  c.set_file("beach.bid", beach_bid());
  c.set_file("west.xys", xys("west", 13, 0.0, 0.2));
  c.set_file("beach.tavcards", cards + kOutputs + "END_PARAMETERS\n");
  c.args = {"beach.tavcards"};
  add_earlier_results(c, {"beach_wse.h5", "beach_vel.h5"});
  return c;
}

// ---- Killed runs and a second run in the same folder ----------------------------------------------

// Runs that meet in a folder start from a folder of inputs alone: an earlier run's stand-in
// results (text in place of HDF5 files) would be read as a hot-start file or appended to.
void without_earlier_results(FuzzCase& c) {
  // The list is emptied together with the files, because finish compares each name on it with the
  // case's own copy and counts a file without one as changed.
  for (const std::string& n : c.earlier) c.remove_file(n);
  c.earlier.clear();
}

// The channel writing a hot-start file at every step of ten minutes for two hours.
std::string hot_start_cards(bool resume) {
  std::string head = kHead;
  // The 29 is the length of the text searched for, which must match the spacing in kHead to the
  // letter: if it were not found, replace would throw an exception for a position past the end.
  head.replace(head.find("SIMULATION_DURATION       1.0"), 29, "SIMULATION_DURATION       2.0");
  // The interval of 0.16666667 hours is ten minutes, the same as the HYDRO_TIMESTEP of 600 s,
  // which gives a kill as many writes to fall into as the run has steps.
  return head + (resume ? "INITIAL_CONDITION_FILE    Hot_Start.h5\n" : "") + west_wse() + east_flux() + kOutputs +
         "AUTO_HOT_START_INTERVAL   0.16666667\n";
}

Kill random_kill(Rng& r) {
  Kill k;
  if (r.chance(0.7)) {
    static const double kDelays[] = {0.0, 0.1, 0.3, 1.0, 2.0, 5.0};
    // The driver counts different names, so a kill set to 3 waits until three different
    // temporaries of the run have been seen and then for the delay in milliseconds. A run that
    // makes fewer ends by itself. The other branch kills by the clock, 0.05 to 3 seconds after the
    // run's start.
    k.temporary = 1 + static_cast<int>(r.below(4));
    k.delay_ms = kDelays[r.below(6)];
  } else {
    k.after = 0.05 * static_cast<double>(1 + r.below(60));
  }
  return k;
}

// A channel run killed in (or near) one of its hot-start writes, then a run resumed from what it
// left (killed in turn now and then while it copies that file), then the first run again.
FuzzCase hot_start_kill_case(Rng& r, size_t rounds) {
  FuzzCase c = channel_files({});
  without_earlier_results(c);
  c.set_file("bay.tavcards", hot_start_cards(false) + "END_PARAMETERS\n");
  c.set_file("resume.tavcards", hot_start_cards(true) + "END_PARAMETERS\n");
  // No card names the grid, so a control file goes with the grid of its own name, and the second
  // control file needs a second copy.
  c.set_file("resume.tel", channel_tel());
  if (rounds == 0) return c;
  c.kill = random_kill(r);
  LaterRun resume;
  resume.args = {"resume.tavcards"};
  // The -1.0 switches the clock off, and the kill comes as soon as the first temporary is seen,
  // with no delay: that is when the resumed run has just begun to write. In the other cases the
  // default Kill leaves the run to end by itself.
  if (r.chance(0.4)) resume.kill = r.chance(0.6) ? Kill{-1.0, 1, 0.0} : random_kill(r);
  c.later.push_back(resume);
  // A negative start makes the driver wait until the run before it has ended, so these runs follow
  // one another and do not meet.
  if (r.chance(0.6)) c.later.push_back({{r.chance(0.5) ? "bay.tavcards" : "resume.tavcards"}, -1.0, {}});
  return c;
}

// A channel run (sometimes a steered one) and a second run started beside it: of the same control
// file, of another in the same folder, or of a copy in a folder of its own; now and then the
// first is killed and the second starts after it.
FuzzCase second_run_case(Rng& r, size_t rounds) {
  FuzzCase c = r.chance(0.3) ? steered_base(false) : channel_files({});
  without_earlier_results(c);
  // A steered case has its own cards and is known by its bay.sim; these cards would overwrite them
  // and lose the wave model.
  if (!c.file("bay.sim")) set_cards(c, kHead + west_wse() + east_flux() + kOutputs + "HOT_START_TIME            0.5\n");
  if (rounds == 0) return c;
  LaterRun second;
  second.args = c.args;
  // Counted from the start of the first run, 0 to 1.95 seconds, so the second can come during the
  // first one's set-up, in its time loop or after its end. Draws 3 and 4 of the switch below
  // change nothing: both runs then share one control file.
  second.start = 0.05 * static_cast<double>(r.below(40));
  const size_t how = r.below(5);
  if (how == 0) {
    c.set_file("bay2.tavcards", *c.file("bay.tavcards"));
    c.set_file("bay2.tel", *c.file("bay.tel"));
    second.args = {"bay2.tavcards"};
  } else if (how == 1) {
    // The copies are gathered first and added afterwards, because set_file adds to the very list
    // that the loop walks. Names with a folder in them are left out.
    std::vector<std::pair<std::string, std::string>> copies;
    for (const auto& [name, bytes] : c.files)
      if (name.find('/') == std::string::npos) copies.emplace_back("other/" + name, bytes);
    for (auto& [name, bytes] : copies) c.set_file(name, std::move(bytes));
    second.args = {"other/bay.tavcards"};
  } else if (how == 2) {
    // The first killed outright; the second, after it, must find the folder free.
    c.kill.after = 0.05 * static_cast<double>(1 + r.below(40));
    second.start = -1.0;
  }
  c.later.push_back(second);
  // Once both have ended, the folder is free again.
  if (r.chance(0.3)) c.later.push_back({c.args, -1.0, {}});
  return c;
}

}  // namespace

// A round is one attempt at damage, and `rounds` of 0 gives an undamaged run, or a single plain
// run where kills and second runs are concerned. The generator still chooses the variant then.
// `index` goes to the cases that build HDF5 files, to name their scratch files; a target without
// an entry here gets a case with no files and no arguments.
FuzzCase surface_input(Rng& r, Target t, size_t rounds, long index) {
  switch (t) {
    case Target::SedimentCards: return sediment_card_case(r, rounds);
    case Target::SedimentSeries: return sediment_series_case(r, rounds, index);
    case Target::WindCurves: return wind_case(r, rounds, index);
    case Target::MetField: return met_field_case(r, rounds);
    case Target::MetStations: return met_station_case(r, rounds, index);
    case Target::TidalConstituents: return tidal_case(r, rounds);
    case Target::TidalDatabase: return database_case(r, rounds);
    case Target::Nesting: return nest_case(r, rounds, index);
    case Target::Structures: return structure_case(r, rounds);
    case Target::Salinity: return salinity_case(r, rounds, index);
    case Target::Quasi3D: return q3d_case(r, rounds);
    case Target::Steered: return steered_case(r, rounds);
    case Target::Caches: return cache_case(r, rounds);
    case Target::StructureCells: return structure_cells_case(r, rounds);
    case Target::CrossShore: return cross_shore_case(r, rounds);
    case Target::HotStartKills: return hot_start_kill_case(r, rounds);
    case Target::SecondRun: return second_run_case(r, rounds);
    case Target::FlowState: return flow_state_case(r, rounds, index);
    default: return FuzzCase{};
  }
}

}  // namespace tav::fuzz
