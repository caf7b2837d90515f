// Friction settings: defaults, cards, the per-cell arrays at start-up (constant, dataset or the
// fall-back of Manning's n 0.025) and the summary.
#include <string>

#include "cards/card_readers.h"
#include "cards/cards.h"
#include "cards/code_table.h"
#include "core/console.h"
#include "core/fortran_format.h"
#include "core/stop.h"
#include "core/text.h"
#include "grid/grid.h"
#include "hydro/friction.h"
#include "io/datasets.h"
#include "services/paths.h"
#include "services/run_records.h"

namespace tav {

// Keeps the friction settings and per-cell friction arrays that FRIC_EVAL works from. Defaults
// come first, then cards overwrite single settings in fric, then FRIC_INIT sizes fricarr and loads
// the one measure that frickind names (1 drag, 2 Manning's n, 3 roughness, 4 linear). FRIC_EVAL
// derives the other measures from it in the active cells. FRIC_INIT needs the grid's cell counts
// and neighbours, and it may rewrite the settings, so a summary made after it reports the
// fall-back.
FRIC_PARAMS fric;
FRIC_ARRAYS fricarr;

// Replaces the whole record, so it has to run before the cards are read; a later call would
// discard their values. The arrays in fricarr are untouched.
void FRIC_DEFAULT() { fric = FRIC_PARAMS{}; }

namespace {

// The dataset of a friction card: a path alone names a dataset of the model-parameters file.
void friction_dataset(int kind) {
  // Drops the path of an earlier card. If the path is still blank at start-up, FRIC_INIT falls
  // back to Manning's n.
  fric.fricpath.clear();
  CARD_DATASET(kCardUnit, run_files.mpfile, run_files.flowdir, fric.fricfile, fric.fricpath);
  fric.frickind = kind;
  fric.fricconst = false;
}

// Leaves any dataset path in place: fricconst decides in FRIC_INIT, so of a constant and a dataset
// card the later one wins.
void friction_constant(int kind, const CardRange& range) {
  card_value(fric.fricvalue, range);
  fric.frickind = kind;
  fric.fricconst = true;
}


}  // namespace

// Tries the keyword against each group of spellings; found becomes false only when none matches,
// so a card whose word is not in its table still counts as taken.
void FRIC_CARDS(const std::string& keyword, bool& found) {
  FRIC_PARAMS& f = fric;
  found = true;
  int status = 0;
  if (keyword_is(keyword, {"USE_WALL_FRICTION_TERMS"})) {
    CARD_BOOLEAN(kCardUnit, f.wallfric, status);
  } else if (keyword_is(keyword, {"WALL_FRICTION_FACTOR"})) {
    card_value(f.wallfricfac, at_least(0.0));
  } else if (keyword_is(keyword, {"WALL_MANNINGS_N_CONSTANT"})) {
    float unused = 0.0f;  // taken; the wall terms use WALL_FRICTION_FACTOR
    card_value(unused, at_least(0.0));
  } else if (keyword_is(keyword, {"MANNINGS_N_DATASET", "MANNINGS_DATASET", "MANNNING_DATASET"})) {
    friction_dataset(2);
  } else if (keyword_is(keyword, {"MANNINGS_N_CONSTANT", "MANNINGS_N_VALUE"})) {
    friction_constant(2, between(0.0, 1.0));  // Manning's n, s/m^(1/3)
  } else if (keyword_is(keyword, {"BOTTOM_FRICTION_COEF_DATASET", "BOTTOM_FRICTION_DATASET",
                                  "FRICTION_COEFFICIENT_DATASET"})) {
    friction_dataset(1);
  } else if (keyword_is(keyword, {"BOTTOM_FRICTION_COEF_CONSTANT", "BOTTOM_FRICTION_CONSTANT",
                                  "FRICTION_COEFFICIENT_CONSTANT"})) {
    friction_constant(1, between(0.0, 1.0));  // a drag coefficient
  } else if (keyword_is(keyword, {"LINEAR_BOTTOM_FRICTION_COEF_CONSTANT", "LINEAR_FRICTION_COEF_CONSTANT"})) {
    // FRIC_EVAL turns this value into a drag, value * h / uelwc. With value 0.001, h 2 and a
    // current of 0.5, the drag is 0.004 and stress over density 0.004 * 0.25 = 0.001, which equals
    // value * h * speed.
    friction_constant(4, at_least(0.0));
  } else if (keyword_is(keyword, {"ROUGHNESS_HEIGHT_DATASET", "ROUGHNESS_DATASET"})) {
    friction_dataset(3);
  } else if (keyword_is(keyword, {"ROUGHNESS_HEIGHT_CONSTANT", "ROUGHNESS_CONSTANT"})) {
    friction_constant(3, above(0.0));  // the log profile divides by it
  } else if (keyword_is(keyword, {"BED_FRICTION_COEF"})) {
    // Changes the kind alone, not the value or its source, so a constant or dataset card read
    // later overrides it.
    card_value(f.frickind, between(1, 4));  // the four kinds of the constant and dataset cards
  } else if (keyword_is(keyword, {"BOTTOM_FRICTION_INPUT"})) {
    std::string w;
    card_word(w, 32);
    // Table codes count from 0 and kinds from 1; a result of 0 or less leaves the setting as it
    // was.
    const int k = table_code(FRICTION_INPUT_TABLE, w) + 1;
    if (k > 0) f.frickind = k;
  } else if (keyword_is(keyword, {"FLOW_BBL_STREAMING"})) {
    CARD_BOOLEAN(kCardUnit, f.bblstream, status);
  } else if (keyword_is(keyword, {"WAVE_BOTTOM_FRICTION_COEFFICIENT", "WAVE_BOTTOM_FRICTION_COEF"})) {
    card_value(f.fwcoef, at_least(0.0));
  } else if (keyword_is(keyword, {"WAVE-CURRENT_MEAN_STRESS", "WAVE_CURRENT_MEAN_STRESS"})) {
    std::string w;
    card_word(w, 32);
    const int k = table_code(WAVCUR_MODEL_TABLE, w) + 1;
    if (k > 0) f.wavcurmodel = k;
  } else if (keyword_is(keyword, {"BED_SLOPE_FRICTION_FACTOR", "BEDSLOPE_FRICTION_FACTOR"})) {
    CARD_BOOLEAN(kCardUnit, f.bedslopefric, status);
  } else {
    found = false;
  }
}

void FRIC_DSET_MISSING(const std::string& file, const std::string& path) {
  fatal_stop(Channel::Both, {"ERROR: Could not find roughness dataset ", "       File: " + rtrim(file),
                             "       Path: " + rtrim(path), "Check input files and restart"},
             kPressAnyKeyAtMargin);
}

// Run after the cards and the grid, and before the first FRIC_EVAL, which reads the measure loaded
// here.
void FRIC_INIT() {
  FRIC_PARAMS& f = fric;
  FRIC_ARRAYS& a = fricarr;
  const GRID_DATA& g = grid;
  const int nD = g.ncellsD;
  for (Array1<float>* x : {&a.cmann, &a.cfrict, &a.z0b, &a.uelwc, &a.taub, &a.ustar, &a.fricsink}) x->resize(nD);
  a.z0b.fill(1e-5f);
  // Neither a path nor a constant was given. The kind is overwritten too, since 0.025 makes sense
  // only as Manning's n.
  if (is_blank(f.fricpath) && !f.fricconst) {
    {
      DiagBlock log;
      both("WARNING: Invalid bottom friction specification");
      both("Using a constant Manning's N equal to 0.025");
    }
    f.fricconst = true;
    f.fricvalue = 0.025f;
    f.frickind = 2;
  }
  // Kind 4 fills nothing here, because FRIC_EVAL computes its drag from fricvalue and the depth.
  if (f.fricconst) {
    if (f.frickind == 1) a.cfrict.fill(f.fricvalue);
    if (f.frickind == 2) a.cmann.fill(f.fricvalue);
    // The card gives a roughness height and z0b is a length 30 times smaller: 0.003 becomes
    // 0.0001. fricvalue itself stays undivided for the summary.
    if (f.frickind == 3) a.z0b.fill(f.fricvalue / 30.0f);
  } else if (f.frickind >= 1 && f.frickind <= 3) {
    Array1<float>& target = f.frickind == 1 ? a.cfrict : (f.frickind == 2 ? a.cmann : a.z0b);
    int status = 0;
    READ_SCAL_DSET(rtrim(f.fricfile), rtrim(f.fricpath), target, status);
    if (status < 0) FRIC_DSET_MISSING(f.fricfile, f.fricpath);
    // The dataset holds roughness heights.
    if (f.frickind == 3)
      for (float& z : a.z0b) z = std::max(z, 1e-5f) / 30.0f;
  }
  // Sized only when the card is on; FRIC_EVAL checks the size before writing. The factor 1 is that
  // of a flat bed, and dummy cells keep it.
  if (f.bedslopefric) {
    a.bedslopefac.resize(nD);
    a.bedslopefac.fill(1.0f);
  }
  // A dummy cell takes the friction of its first active neighbour.
  for (int i = g.ncells + 1; i <= nD; ++i) {
    for (int k = 1; k <= g.ncface(i); ++k) {
      const int n = g.cell2cell(i, k);
      if (n < 1 || n > g.ncells) continue;
      a.cfrict(i) = a.cfrict(n);
      a.cmann(i) = a.cmann(n);
      a.z0b(i) = a.z0b(n);
      break;
    }
  }
  // Model 1 needs no fitted coefficients, and for model 2 the call returns without loading any.
  if (f.wavcurmodel >= 2) FRIC_MODEL_COEFS();
}

namespace {

std::string base_name(const std::string& path) {
  std::string dir, name, ext;
  SPLIT_PATH(path, dir, name, ext);
  return ext.empty() ? name : name + "." + ext;
}

}  // namespace

// Collects the lines first, so that console and log receive the same text.
void FRIC_SUMMARY() {
  const FRIC_PARAMS& f = fric;
  std::vector<std::string> l;
  l.push_back("  Bottom and Wall Friction");
  const std::string value = fmt_F(f.fricvalue, 6, 3);
  const std::string file = base_name(rtrim(f.fricfile)), path = rtrim(f.fricpath);
  switch (f.frickind) {
    case 1:
      if (f.fricconst) {
        l.push_back("    Constant Friction Coeff    " + value + " ");
      } else {
        l.push_back("    Friction Coeff File:        " + file);
        l.push_back("    Friction Coeff Path:        " + path);
      }
      break;
    case 2:
      if (f.fricconst) {
        l.push_back("    Constant Mannings N:       " + value + " ");
      } else {
        l.push_back("    Mannings N File:            " + file);
        l.push_back("    Mannings N Path:            " + path);
      }
      break;
    case 3:
      if (f.fricconst) {
        // Metres to millimetres: 0.003 prints as 3.000 mm.
        l.push_back("    Constant Roughness Height: " + fmt_F(1000.0f * f.fricvalue, 6, 3) + " mm");
      } else {
        l.push_back("    Roughness Height File:      " + file);
        l.push_back("    Roughness Height Path:      " + path);
      }
      break;
    case 4:
      if (f.fricconst) {
        l.push_back("    Constant Linear Friction Coeff: " + value + " ");
      } else {
        // The stop comes before the common output below, so the lines gathered so far are written
        // here.
        for (const std::string& s : l) con(s);
        fatal_stop(Channel::Both, {"ERROR: Linear bottom friction must be spatially constant"}, "", false);
      }
      break;
    default:
      break;
  }
  l.push_back(std::string("    Wall Friction:              ") + (f.wallfric ? "ON" : "OFF"));
  l.push_back(std::string("    Bed-slope Friction Factor:  ") + (f.bedslopefric ? "ON" : "OFF"));
  // The range test keeps the table index, model less 1, within 0 to 6.
  if (run_control.runmode >= RUN_STEERING && f.wavcurmodel >= 1 && f.wavcurmodel <= 7) {
    l.push_back("    Wave-Current Mean Bottom Shear Stress Model: " +
                table_word(WAVCUR_MODEL_TABLE, f.wavcurmodel - 1));
    if (f.wavcurmodel == 1) l.push_back("      Wave Bottom Friction Coefficient:        " + fmt_F(f.fwcoef, 6, 3));
  }
  if (f.bblstream) l.push_back("    Bottom boundary layer streaming: ON");
  for (const std::string& s : l) con(s);
  DiagBlock log;
  for (const std::string& s : l) diag(s);
}

}  // namespace tav
