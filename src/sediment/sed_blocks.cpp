// The size-class and bed-layer blocks of the sediment cards. Each reads a limited number of lines
// (comments count); a longer block ends at the limit and its remaining lines, its end card
// included, go back to the card loop.
#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "cards/card_readers.h"
#include "cards/cards.h"
#include "cards/code_table.h"
#include "core/console.h"
#include "core/stop.h"
#include "core/text.h"
#include "sediment/sed_card_values.h"
#include "sediment/sediment.h"
#include "services/run_records.h"

namespace tav {

using namespace sedcards;

namespace {

float scalar(std::string_view unit, float value, const CardRange& range = any_number()) {
  int status = 0;
  CARD_SCALAR(kCardUnit, unit, unit, value, status, range);
  return value;
}

void invalid_card(const std::string& keyword, const char* block) {
  con("");
  con("WARNING: Invalid Card:");
  con(rtrim(keyword));
  con("Found in block:");
  con(block);
}

// A formula word of three characters: "SO..." is SOULSBY, "WU" is WU; 0 for any other word.
int formula_word(const std::string& w3) {
  if (same_prefix(w3, "SO", 2)) return 1;
  if (same_text(w3, "WU")) return 2;
  return 0;
}

// The same on a card that takes nothing but a formula: any other word stops the run.
int formula_card(const std::string& keyword) {
  std::string w;
  card_word(w, kKeywordLen);
  const int f = formula_word(first_chars(w, 3));
  if (f == 0) invalid_card_word(keyword, w, {"SOULSBY", "WU"});
  return f;
}

// Ascending diameters by selection: the first of equal diameters is taken, so records of equal
// diameter do not keep their order (a stable sort would give another one).
void sort_classes() {
  const int n = sedpar.nsed;
  for (int j = 1; j <= n - 1; ++j) {
    int m = j;
    for (int k = j + 1; k <= n; ++k)
      if (sed_classes(k).diameter < sed_classes(m).diameter) m = k;
    if (m != j) std::swap(sed_classes(j), sed_classes(m));
  }
}

}  // namespace

void SED_CLASS_BLOCK() {
  SED_PARAMS& p = sedpar;
  ++p.nsed;
  SED_CLASS_RESIZE();
  const int k = p.nsed;
  read_block(card_unit(), {"SEDIMENT_SIZE_CLASS_END"}, 10, [&](const std::string& key) {
    SED_CLASS& c = sed_classes(k);
    if (keyword_is(key, {"NAME"})) {
      card_word(c.NAME, 10);
    } else if (keyword_is(key, {"DIAMETER", "CHARACTERISTIC_DIAMETER"})) {
      c.diameter = scalar("mm", c.diameter, kDiameterRange);
      c.diam_mode = 1;
    } else if (keyword_is(key, {"DIAMETER_LIMITS", "DIAMETER_BOUNDS"})) {
      two_values(c.lower, c.upper);
      check_card_range(key, c.lower, kDiameterRange, "mm");
      check_card_range(key, c.upper, kDiameterRange, "mm");
      c.diam_mode = 2;
    } else if (keyword_is(key, {"COREY_SHAPE_FACTOR", "SHAPE_FACTOR", "SHAPE"})) {
      card_value(c.corey);
      c.corey_given = true;
    } else if (keyword_is(key, {"FALL_VELOCITY"})) {
      std::string w;
      card_word(w, 3);
      const int f = formula_word(w);
      if (f > 0) {
        c.fall_mode = f + 1;
      } else {
        c.fall_velocity = scalar("m/s", c.fall_velocity);
        c.fall_mode = 1;
      }
    } else if (keyword_is(key, {"FALL_VELOCITY_FORMULA"})) {
      c.fall_mode = formula_card(key) + 1;
    } else if (keyword_is(key, {"SHIELDS_PARAMETER", "SHIELDS", "CRITICAL_SHIELDS", "CRITICAL_SHIELDS_PARAMETER"})) {
      // Read with the unit of a speed: a value without a unit word stands as written.
      c.crit_shields = scalar("m/s", c.crit_shields);
      c.crit_mode = 1;
    } else if (keyword_is(key, {"CRITICAL_SHEAR_FORMULA", "CRITICAL_STRESS_FORMULA"})) {
      c.crit_mode = formula_card(key) + 2;
    } else if (keyword_is(key, {"CRITICAL_SHEAR_STRESS", "CRITICAL_STRESS", "CRITICAL_SHEAR"})) {
      c.crit_stress = scalar("m/s", c.crit_stress);
      c.crit_mode = 2;
    } else {
      invalid_card(key, "  SEDIMENT_SIZE_CLASS_BEGIN");
      pause_run("");
    }
  });
  if (sed_classes(k).diameter < 0.0f) {
    fatal_stop(Channel::Console, {"ERROR: No characteristic grain size specified for sediment size class"});
  }
  if (p.nsed >= 2) sort_classes();
}

namespace {

// Size-class fractions of a layer block, divided by their sum.
void layer_fractions(BED_LAYER& layer, int n, const std::string& keyword) {
  const int nsed = sedpar.nsed;
  CardReread c = reread_card(card_unit(), CardMode::Line);
  int count = 0;
  c.values.read(count);
  check_card_values(c, card_unit());
  if (count != nsed) wrong_class_count(keyword, count, nsed);
  Array1<float> f(nsed);
  float sum = 0.0f;
  for (int k = 1; k <= nsed; ++k) {
    c.values.read(f(k));
    if (!c.values.ok() || c.values.last_null() || c.values.slash_seen()) {
      fatal_stop(Channel::Console,
                 {"ERROR: Could not read sediment size class fractions ", " for bed layer " + std::to_string(n)});
    }
    sum += f(k);
  }
  if (sum == 0.0f) {
    fatal_stop(Channel::Console, {"ERROR: Sum of size class fractions is zero for bed layer " + std::to_string(n)});
  }
  for (int k = 1; k <= nsed; ++k) f(k) = f(k) / sum;
  layer.fractions = std::move(f);
  layer.comp_mode = 4;
}

void layer_percentile(BED_LAYER& layer, const std::string& keyword) {
  const int slot = keyword_slot(keyword);
  if (slot == 0) {
    warn_no_slot(keyword);
    return;
  }
  std::string file, path;
  CARD_DATASET(kCardUnit, run_files.mpfile, run_files.flowdir, file, path);
  if (is_blank(file) || is_blank(path)) return;
  PERC_DATASET& d = layer.perc(slot);
  d.file = file;
  d.path = path;
  d.given = true;
}

}  // namespace

void BED_LAYER_BLOCK() {
  SED_PARAMS& p = sedpar;
  int n = 0;
  // The layer the block fills; the array is sized to hold it (it may hold fewer records than nlay
  // says, after SEDIMENT_FALL_VELOCITY).
  const auto fill_layer = [&](int m, const std::string& what) {
    check_range(what, m, 1, kMaxSedRecords);
    n = m;
    if (p.nlay < n) {
      p.nlay = n;
      BED_LAYER_RESIZE();
    } else if (bed_layers.size() < n) {
      BED_LAYER_RESIZE();
    }
  };
  ++p.BED_LAYERS_NUMBER;
  fill_layer(p.BED_LAYERS_NUMBER, "Bed layer number");
  read_block(card_unit(), {"BED_LAYER_END"}, 30, [&](const std::string& key) {
    if (keyword_is(key, {"BED_LAYER_NUMBER", "LAYER_NUMBER", "BED_LAYER_ID", "LAYER", "LAYER_ID"})) {
      int m = n;
      card_value(m);
      fill_layer(m, key);
      return;
    }
    BED_LAYER& l = bed_layers(n);
    if (keyword_is(key, {"INITIAL_THICKNESS_VALUE", "INITIAL_THICKNESS", "THICKNESS_VALUE", "THICKNESS"})) {
      l.thickness = scalar("m", l.thickness, at_least(0.0));
      l.thick_mode = 1;
    } else if (keyword_is(key, {"INITIAL_THICKNESS_DATASET", "THICKNESS_DATASET"})) {
      file_and_path(l.thick_file, l.thick_path);
      l.thick_mode = 3;
    } else if (keyword_is(key, {"BED_COMPOSITION_INPUT", "COMPOSITION_INPUT", "COMPOSITION"})) {
      const int c = card_table_code(key, COMPOSITION_INPUT_WORDS, word(), 3, 1, 6);
      BED_LAYER_RESIZE();
      bed_layers(n).comp_mode = c;
    } else if (keyword_is(key, {"SEDIMENT_STANDARD_DEVIATION", "GEOMETRIC_STANDARD_DEVIATION", "GEO_STD_DEV",
                                "STANDARD_DEVIATION", "SIGMA"})) {
      l.sigma = std::clamp(scalar("mm", l.sigma), 1.1f, 10.0f);
    } else if (keyword_is(key, {"SEDIMENT_SIZE_CLASS_FRACTIONS", "SIZE_CLASS_FRACTIONS", "FRACTIONS"})) {
      layer_fractions(l, n, key);
    } else if (is_percentile_card(key)) {
      layer_percentile(l, key);
    } else {
      invalid_card(key, "  BED_LAYER_BEGIN");
    }
  });
  BED_LAYER& l = bed_layers(n);
  if (l.specified) {
    fatal_stop(Channel::Console, {"ERROR: Bed layer " + std::to_string(n) + " already specified"},
               "  Press any key to continue. ");
  }
  l.specified = true;
}

}  // namespace tav
