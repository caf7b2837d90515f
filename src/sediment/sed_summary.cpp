// The sediment block of the run summary: the settings as the sediment set-up left them, and the
// range of every class fraction in every bed layer over the active cells.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "core/console.h"
#include "core/fortran_format.h"
#include "core/text.h"
#include "grid/grid.h"
#include "hydro/flow_state.h"
#include "numerics/advection.h"
#include "numerics/der_lib.h"
#include "sediment/sediment.h"
#include "services/run_records.h"
#include "solvers/solvers.h"

namespace tav {

namespace {

// A word of an option table, "" for a code the table does not hold.
std::string word(const Array1<std::string>& table, int code) {
  // The bounds come from the table itself, so tables that start at 0 or at 1 both work. A code
  // outside them leaves the text after the label blank instead of reading past the array.
  if (code < table.lbound() || code > table.ubound()) return "";
  return rtrim(table(code));
}

// Class fraction statistics in percent, (class, layer).
struct FractionStats {
  // All three are indexed from 1 as (k, j), the class and layer order that pbk has after its cell
  // index.
  Array2<float> min, max, mean;
};

// Gathers all three statistics in one serial pass over the cells and holds mean as a running sum
// until the final loop. bed_lines calls it once, and only for runs with several size classes.
FractionStats fraction_stats() {
  const SED_PARAMS& p = sedpar;
  FractionStats s{Array2<float>(p.nsed, p.nlay), Array2<float>(p.nsed, p.nlay), Array2<float>(p.nsed, p.nlay)};
  // Both start values lie far outside the range of a fraction, so the first cell replaces them.
  s.min.fill(1.0e6f);
  s.max.fill(-1.0e6f);
  s.mean.fill(0.0f);
  // Dry cells count like wet ones: the bed is there whatever the water does.
  for (int i = 1; i <= grid.ncells; ++i)
    for (int j = 1; j <= p.nlay; ++j)
      for (int k = 1; k <= p.nsed; ++k) {
        const float v = sedstate.pbk(i, k, j);
        // The order of the arguments matters for a NaN: with the stored value first, std::min and
        // std::max keep it, so a NaN fraction leaves both extremes alone and shows up only in the
        // mean.
        s.min(k, j) = std::min(s.min(k, j), v);
        s.max(k, j) = std::max(s.max(k, j), v);
        s.mean(k, j) += v;
      }
  // At least 1, so that a grid without active cells gives a mean of 0 rather than 0/0.
  const float n = static_cast<float>(std::max(grid.ncells, 1));
  for (int j = 1; j <= p.nlay; ++j)
    for (int k = 1; k <= p.nsed; ++k) {
      // Fractions become percent here. For example, 0.25 becomes 25, and a sum of 0.6 over 3 cells
      // becomes a mean of 20.
      s.min(k, j) *= 100.0f;
      s.max(k, j) *= 100.0f;
      s.mean(k, j) = s.mean(k, j) * 100.0f / n;
    }
  return s;
}

// Lengths are held in metres and shown in millimetres: 0.0002 with w = 8 and d = 3 prints as
// 0.200, padded to 8 characters.
std::string mm(float metres, int w, int d) { return fmt_F(metres * 1000.0f, w, d); }

void timing_lines(std::vector<std::string>& l) {
  const SED_PARAMS& p = sedpar;
  l.push_back("  Transport Model:              " + word(FORMULATION_WORDS, p.SED_TRAN_FORMULATION));
  l.push_back("  Transport Capacity Formula:   " + word(FORMULA_WORDS, p.TRANSPORT_FORMULA));
  l.push_back("  Timing");
  // This line and the next print the same flow_time.dt, so transport and morphology always show
  // equal steps.
  l.push_back("    Transport Time Step:       " + fmt_F(flow_time.dt, 8, 2) + " sec");
  l.push_back("    Morphologic Time Step:     " + fmt_F(flow_time.dt, 8, 2) + " sec");
  l.push_back("    Morphology Starting Time:  " + fmt_F(p.MORPH_START_TIME, 8, 2) + " hrs");
  if (p.nsed > 1) l.push_back("    Composition Starting Time: " + fmt_F(p.BED_COMPOSITION_START_TIME, 8, 2) + " hrs");
}

// Takes one of two forms: a labelled block for a single grain size, which returns early, or a
// table with one row per class.
void property_lines(std::vector<std::string>& l) {
  const SED_PARAMS& p = sedpar;
  const SED_STATE& s = sedstate;
  // Critical Shields and stress values are shown for formulas 1 and 3 only. The table header and
  // its rows both test this flag and must go on doing so, or the columns no longer match their
  // headings.
  const bool shields = p.TRANSPORT_FORMULA == 3 || p.TRANSPORT_FORMULA == 1;
  l.push_back("  Sediment Properties");
  l.push_back("    Density:                   " + fmt_F(p.SEDIMENT_DENSITY, 8, 2) + " kg/m^3");
  l.push_back("    Porosity:                 " + fmt_F(p.SEDIMENT_POROSITY, 6, 2) + " ");
  if (p.single_grain_size) {
    l.push_back("    Charactestic Diameter:   " + mm(s.diam(1), 8, 3) + fmt_A("mm", 5));
    l.push_back("    Fall Velocity:          " + fmt_F(s.wsfall(1), 10, 4) + " m/s");
    l.push_back("    Corey Shape Factor:     " + fmt_F(s.corey_sf(1), 10, 4));
    if (shields) {
      l.push_back("    Shields Parameter:      " + fmt_F(s.theta_cr(1), 10, 4));
      l.push_back("    Critical Shear Stress:  " + fmt_F(s.tau_cr(1), 10, 4) + " Pa");
    }
    // The order of the tests is the precedence: a size taken from D50 hides the other two flags,
    // and a transport grain size hides a constant one. At most one of the three origins is
    // reported.
    if (p.grain_size_from_d50)
      l.push_back("    Grain Size Determined from D50 Dataset");
    else if (p.transport_grain_size)
      l.push_back("    Transport Grain Size Specified");
    else if (p.constant_grain_size) {
      l.push_back("    Constant Grain Size Specified");
      // A D50 dataset beside a constant grain size is not used: say so.
      if (bed_layers.size() >= 1 && !rtrim(bed_layers(1).perc(p.perc_slot(50)).file).empty())
        l.push_back("    WARNING: D50 Dataset will be Ignored");
    }
    return;
  }
  if (shields) {
    l.push_back("    Size   Characteristic    Fall        Shields    Critical   Corey Shape");
    l.push_back("    Class   Diameter,mm   Velocity,m/s  Parameter   Stress,Pa     Factor");
  } else {
    l.push_back("    Size   Characteristic    Fall      Corey Shape");
    l.push_back("    Class   Diameter,mm   Velocity,m/s   Factor");
  }
  for (int k = 1; k <= p.nsed; ++k) {
    // The widths are tied to the heading lines above. Changing a width or a gap here means
    // shifting the headings of both table forms.
    std::string r = "   " + fmt_I(k, 3) + " " + "   " + mm(s.diam(k), 10, 4) + "   " + fmt_F(s.wsfall(k), 10, 4);
    if (shields)
      r += "   " + fmt_F(s.theta_cr(k), 10, 4) + "   " + fmt_F(s.tau_cr(k), 10, 4) + "  " + fmt_F(s.corey_sf(k), 10, 3);
    else
      r += "   " + fmt_F(s.corey_sf(k), 10, 4);
    l.push_back(r);
  }
}

void bed_adaptation_lines(std::vector<std::string>& l) {
  const SED_PARAMS& p = sedpar;
  l.push_back("  Bed-load Adaptation Coefficient");
  l.push_back("    Method:                     " + word(ADAPT_BED_WORDS, p.ADAPTATION_METHOD_BED));
  // Only codes 1, 2 and 5 have a parameter to show; with any other code the method word stands
  // alone.
  if (p.ADAPTATION_METHOD_BED == 1)
    l.push_back("    Adaptation length:         " + fmt_F(p.ADAPTATION_LENGTH_BED, 6, 2) + " m");
  else if (p.ADAPTATION_METHOD_BED == 2)
    l.push_back("    Adaptation time:           " + fmt_F(p.ADAPTATION_TIME_BED, 6, 2) + " sec");
  else if (p.ADAPTATION_METHOD_BED == 5)
    l.push_back("    Depth dependant factor:    " + fmt_F(p.ADAPTATION_DEPTH_FACTOR_BED, 6, 2));
}

void suspended_adaptation_lines(std::vector<std::string>& l) {
  const SED_PARAMS& p = sedpar;
  l.push_back("  Suspended-load Adaptation Coefficient ");
  l.push_back("    Method:                     " + word(ADAPT_SUSP_WORDS, p.ADAPTATION_METHOD_SUSPENDED));
  // The codes are numbered separately from the bed-load ones: the third parameter belongs to code
  // 3 here but to code 5 there, so the two routines can't share one test.
  if (p.ADAPTATION_METHOD_SUSPENDED == 1)
    l.push_back("    Adaptation length:         " + fmt_F(p.ADAPTATION_LENGTH_SUSPENDED, 6, 2) + " m");
  else if (p.ADAPTATION_METHOD_SUSPENDED == 2)
    l.push_back("    Adaptation time:           " + fmt_F(p.ADAPTATION_TIME_SUSPENDED, 6, 2) + " sec");
  else if (p.ADAPTATION_METHOD_SUSPENDED == 3)
    l.push_back("    Adaptation coefficient:    " + fmt_F(p.ADAPTATION_COEFFICIENT_SUSPENDED, 6, 2));
}

void adaptation_lines(std::vector<std::string>& l) {
  const SED_PARAMS& p = sedpar;
  l.push_back("  Total-load Adaptation Coefficient");
  l.push_back("    Method:                     " + word(ADAPT_TOTAL_WORDS, p.ADAPTATION_METHOD_TOTAL));
  // Each method prints just the parameters it has. Methods 5 and 6 have no total-load value of
  // their own and print the bed-load and suspended-load sections instead, each with its own method
  // word. Other codes end after the method line.
  switch (p.ADAPTATION_METHOD_TOTAL) {
    case 1:
      l.push_back("    Adaptation length:         " + fmt_F(p.ADAPTATION_LENGTH_TOTAL, 6, 2) + " m");
      break;
    case 2:
      l.push_back("    Adaptation time:           " + fmt_F(p.ADAPTATION_TIME_TOTAL, 6, 2) + " sec");
      break;
    case 3:
      l.push_back("    Adaptation length file:     " + rtrim(p.adapt_dset_file));
      l.push_back("    Adaptation length path:     " + rtrim(p.adapt_dset_path));
      break;
    case 4:
      l.push_back("    Erosion length:            " + fmt_F(p.ADAPTATION_EROS_LENGTH_TOTAL, 6, 2) + " m");
      l.push_back("    Deposition length:         " + fmt_F(p.ADAPTATION_DEPO_LENGTH_TOTAL, 6, 2) + " m");
      break;
    case 5:
    case 6:
      bed_adaptation_lines(l);
      suspended_adaptation_lines(l);
      break;
    default:
      break;
  }
}

void bed_process_lines(std::vector<std::string>& l) {
  const SED_PARAMS& p = sedpar;
  l.push_back(p.hardbottom_on ? "  Hardbottom:                   ON" : "  Hardbottom:                   OFF");
  // The angle, relaxation and iteration lines appear only when avalanching is on. As an example of
  // the angle conversion, a stored 0.6249 has an arctangent of 0.5585 rad, which prints as 32.00
  // deg.
  if (p.USE_AVALANCHING) {
    l.push_back("  Avalanching:                  ON");
    // The set-up holds the angle as its tangent.
    l.push_back("    Repose angle:               " + fmt_F(std::atan(p.REPOSE_ANGLE) / 0.017453292f, 6, 2) + " deg");
    l.push_back("    Relaxation coefficient:     " + fmt_F(p.AVALANCHE_RELAX_COEFFICIENT, 6, 2));
    l.push_back("    Maximum iterations:         " + fmt_I(p.AVALANCHE_MAX_ITERATIONS, 8));
  } else {
    l.push_back("  Avalanching:                  OFF");
  }
  l.push_back("  Scaling factors ");
  l.push_back("    Suspended Load:           " + fmt_F(p.SUSP_LOAD_SCALE_FACTOR, 6, 2));
  l.push_back("    Bed Load:                 " + fmt_F(p.BED_LOAD_SCALE_FACTOR, 6, 2));
  l.push_back("    Morphologic:              " + fmt_F(p.MORPH_ACCEL_FACTOR, 6, 2));
  l.push_back("  Bed slope effects");
  l.push_back("    Diffusion coefficient:    " + fmt_F(p.BEDSLOPE_DIFFUSION_COEFFICIENT, 6, 2));
  // A formulation never set reads NONE.
  l.push_back("    Transport Correction:       " + word(BEDSLOPE_WORDS, std::max(p.BEDSLOPE_TRANSPORT_FORMULATION, 0)));
  // This tests the code as stored, not the value raised to 0 for the word above, so a negative
  // code prints no coefficients.
  if (p.BEDSLOPE_TRANSPORT_FORMULATION == 2) {
    l.push_back("    Bed-load coefficient:     " + fmt_F(p.BEDSLOPE_BEDLOAD_COEFFICIENT, 6, 2));
    l.push_back("    Susp-load coefficient:    " + fmt_F(p.BEDSLOPE_SUSPENDED_COEFFICIENT, 6, 2));
  }
  // Formulations 1 and 2 are the ones that show a mixing or Schmidt value and a total-load
  // correction. The flag is used twice because the inflow loading factor, printed for every
  // formulation, comes between the two.
  const bool net_ad = p.SED_TRAN_FORMULATION == 1 || p.SED_TRAN_FORMULATION == 2;
  // A single grain size still gets this section when its D50 is variable.
  if (p.variable_d50 || !p.single_grain_size) {
    l.push_back("  Hiding and Exposure");
    l.push_back("    Formulation                 " + word(HIDING_WORDS, p.HIDING_EXPOSURE_FORMULA));
    // Formulas 2 and 3 are the ones shown with a coefficient.
    if (p.HIDING_EXPOSURE_FORMULA == 2 || p.HIDING_EXPOSURE_FORMULA == 3)
      l.push_back("    Coefficient:              " + fmt_F(p.HIDING_EXPOSURE_COEFFICIENT, 6, 2));
  }
  if (net_ad) {
    if (p.const_mixing)
      l.push_back("  Constant Mixing Coefficient:" + fmt_F(p.SEDIMENT_CONSTANT_MIX_COEFF, 6, 2));
    else
      l.push_back("  Schmidt Number:             " + fmt_F(p.SCHMIDT_NUMBER, 6, 2));
  }
  l.push_back("  Inflow Loading Factor:      " + fmt_F(p.SEDIMENT_INFLOW_LOADING_FACTOR, 6, 2));
  if (net_ad) {
    // Method 0 prints its constant. Among the others, 1 reads EXPONENTIAL and every remaining
    // value reads ROUSE.
    if (p.corr_method == 0) {
      l.push_back("  Constant Total Load Correction Factor: " + fmt_F(p.TOTAL_LOAD_CORR_FACTOR_CONSTANT, 6, 2));
    } else {
      l.push_back(p.corr_method == 1 ? "  Concentration profile:        EXPONENTIAL"
                                     : "  Concentration profile:        ROUSE");
      l.push_back("   Note: Used for Total Load Correction Factor");
    }
  }
}

// The file and path lines of a percentile slot of a layer, with 32-character labels.
void dataset_pair(std::vector<std::string>& l, const BED_LAYER& b, int percentile) {
  // perc_slot turns a percentile such as 50 into its position in the layer's dataset list.
  // PERCENTILE_LIST, used for composition mode 6, goes the other way.
  const PERC_DATASET& d = b.perc(sedpar.perc_slot(percentile));
  const std::string p = "    D" + fmt_I(percentile, 2) + " Dataset";
  l.push_back(p + " File:           " + rtrim(d.file));
  l.push_back(p + " Path:           " + rtrim(d.path));
}

// Prints one group of layers, i to j. The settings and the fraction table are all those of layer
// i, and j serves only the heading: i = 2 and j = 4 give a heading for layers 2 - 4 followed by
// layer 2's values.
void layer_group_lines(std::vector<std::string>& l, int i, int j, const FractionStats& st) {
  const SED_STATE& s = sedstate;
  const BED_LAYER& b = bed_layers(i);
  if (j == i)
    l.push_back("   Bed Layer: " + fmt_I(i, 2));
  else
    l.push_back("   Bed Layers: " + fmt_I(i, 2) + " - " + fmt_I(j, 2));
  if (b.thick_mode == 4) {
    // A thickness dataset given for all layers at once: its word, and no thickness line.
    l.push_back("    Layer Thickness Method:     BED_LAYER_THICKNESS_DATASET");
  } else {
    l.push_back("    Layer Thickness Method:     " + word(THICKNESS_INPUT_WORDS, b.thick_mode));
    // Modes 0 to 2 hold a number in thickness, while mode 3 holds a file and a path. Any other
    // code prints its word only.
    if (b.thick_mode >= 0 && b.thick_mode <= 2) {
      l.push_back("    Layer Thickness:          " + fmt_F(b.thickness, 6, 2) + " m");
    } else if (b.thick_mode == 3) {
      l.push_back("    Layer Thickness Dataset File:   " + rtrim(b.thick_file));
      l.push_back("    Layer Thickness Dataset Path:   " + rtrim(b.thick_path));
    }
  }
  l.push_back("    Composition Method:         " + word(COMPOSITION_INPUT_WORDS, b.comp_mode));
  // Lists the datasets behind the composition. Modes 1 to 3 use fixed percentiles, and mode 6 can
  // use any of the slots. Mode 4 has no dataset, and its fractions are printed in the table
  // further down.
  switch (b.comp_mode) {
    case 1:
      dataset_pair(l, b, 50);
      l.push_back("    Geometric standard deviation:" + fmt_F(b.sigma, 6, 3) + " mm");
      break;
    case 2:
      for (int q : {16, 50, 84}) dataset_pair(l, b, q);
      break;
    case 3:
      for (int q : {35, 50, 90}) dataset_pair(l, b, q);
      break;
    case 6:
      for (int slot = 1; slot <= kPercentileSlots; ++slot) {
        const PERC_DATASET& d = b.perc(slot);
        // Slots that were not given are skipped, so the list shows just the percentiles in use, in
        // slot order.
        if (!d.given) continue;
        const std::string p = "    D" + fmt_I(PERCENTILE_LIST(slot), 2) + " Dataset";
        l.push_back(p + " File:            " + rtrim(d.file));
        l.push_back(p + " Path:            " + rtrim(d.path));
      }
      break;
    default:
      break;
  }
  // The left part of a row, shared by both tables below. Class k lies between dlim(k) and dlim(k +
  // 1), so dlim needs nsed + 1 entries. Limits of 0.000125 and 0.00025 print as 0.125 and 0.250.
  const auto sizes = [&s](int k) {
    return "   " + fmt_I(k, 5) + "  " + mm(s.dlim(k), 8, 3) + "  " + mm(s.dlim(k + 1), 8, 3) + "  " +
           mm(s.diam(k), 8, 3) + "    ";
  };
  // Dataset modes can give each cell different fractions, so they get a minimum, maximum and mean.
  // Mode 4 has one list of fractions for the layer and needs a single column. Other modes get no
  // table.
  if (b.comp_mode == 1 || b.comp_mode == 2 || b.comp_mode == 3 || b.comp_mode == 6) {
    l.push_back("    Layer grain size distribution summary (all cells)");
    l.push_back("            Lower     Upper  Characteristic   Minimum    Maximum     Mean");
    l.push_back("    Class  bound,mm  bound,mm  diameter,mm   fraction,% fraction,% fraction,%");
    for (int k = 1; k <= sedpar.nsed; ++k)
      l.push_back(sizes(k) + "   " + fmt_F(st.min(k, i), 8, 2) + "   " + fmt_F(st.max(k, i), 8, 2) + "   " +
                  fmt_F(st.mean(k, i), 8, 2));
  } else if (b.comp_mode == 4) {
    l.push_back("            Lower     Upper  Characteristic  Size Class");
    l.push_back("    Class  bound,mm  bound,mm  diameter,mm   Fraction,% ");
    for (int k = 1; k <= sedpar.nsed; ++k) {
      // The layer's list may be shorter than the number of classes: with 3 fractions and 5
      // classes, classes 4 and 5 print 0.00. Testing the size first keeps the read inside the
      // list.
      const float f = k <= b.fractions.size() ? b.fractions(k) : 0.0f;
      l.push_back(sizes(k) + "   " + fmt_F(f * 100.0f, 8, 2));
    }
  }
}

// A single grain size has no class fractions to report, so that case returns after the D50 lines
// and skips the pass over all cells.
void bed_lines(std::vector<std::string>& l) {
  const SED_PARAMS& p = sedpar;
  if (p.single_grain_size) {
    if (p.variable_d50) {
      l.push_back("  Variable D50:                 ON");
      // Reads the first bed layer without a size test, so a variable D50 requires at least one
      // layer record.
      const PERC_DATASET& d = bed_layers(1).perc(p.perc_slot(50));
      l.push_back("    D50 Dataset File:           " + rtrim(d.file));
      l.push_back("    D50 Dataset Path:           " + rtrim(d.path));
    } else {
      l.push_back("  Variable D50:                 OFF");
    }
    return;
  }
  // Computed once for all layers and handed to every group, which saves a pass over the grid per
  // group.
  const FractionStats st = fraction_stats();
  l.push_back("  Mixing Layer");
  if (p.mixing_layer_constant) {
    l.push_back("    Formulation:                CONSTANT");
    l.push_back("    Thickness:                 " + fmt_F(p.MIXING_LAYER_THICKNESS, 6, 2));
  } else {
    l.push_back("    Formulation:                AUTOMATIC");
  }
  l.push_back("  Minimum Layer Thickness:    " + fmt_F(p.BED_LAYERS_MIN_THICKNESS, 6, 2));
  l.push_back("  Maximum Layer Thickness:    " + fmt_F(p.BED_LAYERS_MAX_THICKNESS, 6, 2));
  l.push_back("  Number of Bed Layers:         " + fmt_I(p.nlay, 2));
  // A layer without a composition of its own (none, or the one the set-up copied into it) joins
  // the group of the last layer above that has one.
  const auto own = [](int i) { return bed_layers(i).comp_mode != 0 && !bed_layers(i).comp_inherited; };
  // The smaller of the two counts, because the loop indexes both the layer records and the
  // statistics, which have nlay columns.
  const int n = std::min(p.nlay, bed_layers.size());
  for (int i = 1; i <= n; ++i) {
    // Such a layer was already covered by the group above it. Layers ahead of the first one with
    // its own composition belong to no group and print nothing.
    if (!own(i)) continue;
    // j moves down to the last layer that joins layer i. If layers 1 and 3 of three have their own
    // composition, the groups are 1 - 2 and 3. The test j < n must stay first, since own(j + 1)
    // would otherwise index past the last layer.
    int j = i;
    while (j < n && !own(j + 1)) ++j;
    layer_group_lines(l, i, j, st);
  }
}

void method_lines(std::vector<std::string>& l) {
  const SED_PARAMS& p = sedpar;
  l.push_back(p.GLOBAL_SEDIMENT_BUDGET ? "  Global Sediment Balance Log:  ON" : "  Global Sediment Balance Log:  OFF");
  l.push_back("  Numerical Methods");
  l.push_back("    Matrix Solver:              " + solver_name(hydro.isolver));
  // Only order 2 reads as three-level, and the weighting factor is shown for that scheme alone.
  if (flow_time.iorder == 2) {
    l.push_back("    Temporal Scheme:            THREE-LEVEL");
    l.push_back("    Implicit Weighting Factor:  " + fmt_F(flow_time.wtime, 6, 2));
  } else {
    l.push_back("    Temporal Scheme:            TWO-LEVEL");
  }
  // This table counts from 0 and has no lbound, so word() does not fit. The range is tested here,
  // and a code outside it gives a blank name.
  const std::string scheme = hydro.iadvect >= 0 && hydro.iadvect < static_cast<int>(ADVECTION_SCHEME_TABLE.size())
                                 ? rtrim(ADVECTION_SCHEME_TABLE[static_cast<size_t>(hydro.iadvect)])
                                 : std::string();
  l.push_back("    Advection Scheme:           " + scheme);
  l.push_back("    Spatial Derivative Scheme:  " + der_method_name(der.dermethod));
  l.push_back("    Maximum transport iterations:" + fmt_I(p.SEDIMENT_MAX_ITERATIONS, 3));
  // Bed iterations are listed only for runs with several size classes.
  if (!p.single_grain_size) l.push_back("    Maximum bed iterations:    " + fmt_I(p.max_bed_iter, 3));
}

// Every section appends to the same vector, so the order of the calls is the order of the printed
// block. The empty first entry puts a blank line ahead of it.
std::vector<std::string> summary_lines() {
  std::vector<std::string> l{""};
  // With transport off the block is the blank line and this one line, and no other sediment
  // setting or bed array is read.
  if (!sedpar.CALC_SEDIMENT_TRANSPORT) {
    l.push_back("Sediment Transport:             OFF");
    return l;
  }
  l.push_back("Sediment Transport:             ON");
  timing_lines(l);
  property_lines(l);
  adaptation_lines(l);
  bed_process_lines(l);
  bed_lines(l);
  method_lines(l);
  return l;
}

}  // namespace

// The whole block is built before anything is written, so it goes out in a single call. It only
// reads shared state, which must already be set up, including pbk for all cells, classes and
// layers when there are several classes.
void SED_SUMMARY() { both_lines(summary_lines()); }

}  // namespace tav
