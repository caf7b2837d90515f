// The sediment set-up: the cards' settings turned into a ready sediment model, once per run.
//
// It derives the constants of the formula library, decides between one grain size and several
// size classes, fixes each class's diameter and limits (from the class records, or derived from
// the composition of the surface layer), computes fall velocities and thresholds of motion,
// creates every state array with its starting value, composes the bed layers, completes the
// defaults that depend on other settings, and prepares the hard bottom, constant waves and the
// wave-induced transport. Input it cannot use stops the run before any time step.
//
// Units: the class records keep millimetres; with several classes diam and dlim stay in
// millimetres until the bed layers are composed (the percentile datasets are in millimetres);
// one grain size goes to metres at once.
#include <cmath>
#include <string>
#include <utility>

#include "core/console.h"
#include "core/fortran_format.h"
#include "core/stop.h"
#include "core/text.h"
#include "grid/grid.h"
#include "hydro/flow_state.h"
#include "io/datasets.h"
#include "processes/processes.h"
#include "sediment/sediment.h"
#include "services/math_functions.h"
#include "services/run_records.h"
#include "steering/steering.h"

namespace tav {

namespace {

constexpr float kGravity = 9.81f;
constexpr float kDegToRad = 0.017453292f;

// Two-digit labels of the per-class dataset names: the output's names cannot hold more classes.
constexpr int kMaxClassLabels = 99;

// ---- Derived constants --------------------------------------------------------------------------

void derive_constants() {
  SED_PARAMS& p = sedpar;
  p.solid_fraction = 1.0f - p.SEDIMENT_POROSITY;
  p.sub_gravity = (p.SEDIMENT_DENSITY / hydro.rhow - 1.0f) * kGravity;
  p.dstar_factor = std::cbrt(p.sub_gravity) / std::pow(hydro.viscw, 0.6666667f);
  sedconst = sed_constants(p, hydro);
}

// ---- One grain size -----------------------------------------------------------------------------

PERC_DATASET* layer1_median_slot() {
  if (bed_layers.size() < 1) return nullptr;
  return &bed_layers(1).perc(sedpar.perc_slot(50));
}

// No class gives a diameter: no record, or only a record made by a fall-velocity card.
bool no_grain_size() { return sed_classes.size() < 1 || !(sed_classes(1).diameter >= 0.0f); }

void single_grain_size() {
  SED_PARAMS& p = sedpar;
  SED_STATE& s = sedstate;
  const int n = grid.ncellsD;
  sed_state_layer_arrays();  // pbk of one class and one layer, 1.0

  const PERC_DATASET* median = layer1_median_slot();
  if (p.nlay == 1 && median && !is_blank(median->file)) p.variable_d50 = true;
  if (p.constant_grain_size) p.variable_d50 = false;

  if (p.variable_d50) {
    if (!median || is_blank(median->file)) {
      con("");
      con("WARNING: Missing D50 dataset for variable D50");
      con(" Using transport grain size as D50");
      con("");
      p.variable_d50 = false;
    } else {
      int status = 0;
      READ_SCAL_DSET(median->file, median->path, s.d50, status);
      if (status < 0) BEDCOMP_DSET_ERROR(median->file, median->path);
      for (int i = 1; i <= n; ++i) s.d50(i) = s.d50(i) / 1000.0f;
    }
  }

  if (no_grain_size()) {
    // Nothing to average without a median field: the grain size is unknown.
    if (!p.variable_d50) fatal_stop(Channel::Console, {"ERROR: No sediment grain size or D50 dataset specified"});
    p.grain_size_from_d50 = true;
    p.nsed = 1;
    p.nlay = 1;
    SED_CLASS_RESIZE();
    BED_LAYER_RESIZE();
    // The mean in millimetres, since d50 is in metres.
    sed_classes(1).diameter = 1000.0f * ARRAY_MEAN(grid.ncells, s.d50.data());
  }

  sed_state_class_arrays();
  for (int k = 1; k <= p.nsed; ++k) s.diam(k) = sed_classes(1).diameter / 1000.0f;
  if (!p.variable_d50)
    for (int i = 1; i <= n; ++i) s.d50(i) = s.diam(1);
  for (int i = 1; i <= n; ++i) s.d90(i) = 2.5f * s.d50(i);
}

// ---- Several size classes -----------------------------------------------------------------------

// The limits of classes derived from layer 1's composition, from its median field and a spread
// (the layer's sigma, or one from the means of two percentile fields).
void limits_from_layer1() {
  SED_PARAMS& p = sedpar;
  SED_STATE& s = sedstate;
  BED_LAYER& L = bed_layers(1);
  auto field = [&](int percentile) -> const Array1<float>& {
    PERC_DATASET& slot = L.perc(p.perc_slot(percentile));
    read_percentile_dataset(slot);
    return slot.values;
  };
  auto mean = [](const Array1<float>& a) { return ARRAY_MEAN(grid.ncells, a.data()); };
  switch (L.comp_mode) {
    case 1:
      BEDCOMP_LIMITS(p.nsed, field(50), L.sigma, s.dlim);
      break;
    case 2: {
      const float d16 = mean(field(16));
      const float d84 = mean(field(84));
      L.sigma = std::sqrt(d84 / d16);
      BEDCOMP_LIMITS(p.nsed, field(50), L.sigma, s.dlim);
      break;
    }
    case 3: {
      const float d35 = mean(field(35));
      const float d90 = mean(field(90));
      L.sigma = std::pow(d90 / d35, 0.61f);
      BEDCOMP_LIMITS(p.nsed, field(50), L.sigma, s.dlim);
      break;
    }
    default:
      fatal_stop(Channel::Console, {"ERROR: Cannot determine sediment size class diameters"}, kPressAnyKeyListed);
  }
  SIZE_DIAM_FROM_LIMITS(p.nsed, s.dlim, s.diam);
}

}  // namespace

void sed_class_limits() {
  const int nsed = sedpar.nsed;
  SED_STATE& s = sedstate;
  bool any = false;
  for (int k = 1; k <= nsed; ++k)
    if (sed_classes(k).diam_mode != 0) any = true;
  if (!any) {
    limits_from_layer1();
    return;
  }
  for (int k = 1; k <= nsed; ++k) {
    const SED_CLASS& c = sed_classes(k);
    if (c.diam_mode == 1) {
      s.diam(k) = c.diameter;
    } else if (c.diam_mode == 2) {
      s.diam(k) = std::sqrt(c.lower * c.upper);
    } else {
      fatal_stop(Channel::Console, {"ERROR: Missing grain size for size class: " + std::to_string(k)});
    }
  }
  // Inner limits first, a class given by limits setting both of its own; a following class given
  // by its diameter then overwrites the shared one with the geometric mean.
  for (int k = 2; k <= nsed; ++k) {
    const SED_CLASS& c = sed_classes(k);
    if (c.diam_mode == 1) {
      s.dlim(k) = std::sqrt(s.diam(k) * s.diam(k - 1));
    } else if (c.diam_mode == 2) {
      s.dlim(k) = c.lower;
      s.dlim(k + 1) = c.upper;
    }
  }
  const SED_CLASS& first = sed_classes(1);
  if (first.diam_mode == 1) {
    s.dlim(1) = s.diam(1) * s.diam(1) / s.dlim(2);
  } else if (first.diam_mode == 2) {
    s.dlim(1) = first.lower;
    s.dlim(2) = first.upper;
  }
  const SED_CLASS& last = sed_classes(nsed);
  if (last.diam_mode == 1) {
    s.dlim(nsed + 1) = s.diam(nsed) * s.diam(nsed) / s.dlim(nsed);
  } else if (last.diam_mode == 2) {
    s.dlim(nsed) = last.lower;
    s.dlim(nsed + 1) = last.upper;
  }
}

namespace {

void several_size_classes() {
  SED_PARAMS& p = sedpar;
  // The record array follows nsed whatever set it (a class-number card sizes nothing).
  if (p.nsed <= 1) p.nsed = 5;
  SED_CLASS_RESIZE();
  if (p.nlay < 5) {
    p.nlay = 5;
    BED_LAYER_RESIZE();
  }
  if (p.nsed > kMaxClassLabels) {
    fatal_stop(Channel::Console,
               {"ERROR: More than 99 sediment size classes", "  Size classes: " + std::to_string(p.nsed)});
  }
  bed_thickness_limits();
  sed_state_class_arrays();
  sed_class_limits();
  bed_layers_init();
}

// ---- Adaptation lengths -------------------------------------------------------------------------

void adaptation_lengths() {
  SED_PARAMS& p = sedpar;
  if (p.ADAPTATION_METHOD_TOTAL != 3) return;
  // Read beside vLtot so that a failed read leaves the card's length everywhere.
  Array1<float> v = sedstate.vLtot;
  int status = 0;
  READ_SCAL_DSET(p.adapt_dset_file, p.adapt_dset_path, v, status);
  if (status < 0) {
    both_lines({"WARNING: Could not read adaptation length dataset", "  File: " + rtrim(p.adapt_dset_file),
                "  Path: " + rtrim(p.adapt_dset_path)});
    return;
  }
  sedstate.vLtot = std::move(v);
}

// ---- Hiding and exposure defaults ---------------------------------------------------------------

void hiding_defaults() {
  SED_PARAMS& p = sedpar;
  if (p.HIDING_EXPOSURE_FORMULA < 0) p.HIDING_EXPOSURE_FORMULA = p.nsed == 1 && p.variable_d50 ? 2 : 3;
  if (p.HIDING_EXPOSURE_COEFFICIENT < 0.0f) {
    switch (p.TRANSPORT_FORMULA) {
      case 1: p.HIDING_EXPOSURE_COEFFICIENT = 1.0f; break;
      case 2: p.HIDING_EXPOSURE_COEFFICIENT = 0.3f; break;
      case 3: p.HIDING_EXPOSURE_COEFFICIENT = 0.5f; break;
      case 4: p.HIDING_EXPOSURE_COEFFICIENT = 0.3f; break;
      case 5: p.HIDING_EXPOSURE_COEFFICIENT = 0.6f; break;
      default: break;
    }
  }
}

// ---- Constant waves -----------------------------------------------------------------------------

// The flow-side wave fields at all three levels, from the constants: the per-step interpolation
// then keeps them, and the wave wet/dry step derives the wave length and orbital velocities from
// the depth. Forcing, breaking and dissipation stay 0.
void constant_waves() {
  const SED_PARAMS& p = sedpar;
  RUN_CONTROL& rc = run_control;
  if (!(p.CONSTANT_WAVE_PERIOD > 0.0f)) {
    fatal_stop(Channel::Console,
               {"ERROR: Invalid constant wave period", "  Period: " + list_item(p.CONSTANT_WAVE_PERIOD) + " s"});
  }
  if (rc.runmode == RUN_STEERING || rc.runmode == RUN_WAVE_DATASETS) {
    both_lines({"WARNING: Constant waves given on the sediment cards", "  The wave model and wave datasets are not used"});
  }
  rc.runmode = RUN_CONSTANT_WAVES;
  rc.waveon = true;
  COUPLING_ALLOC();
  WAVE_FORCING_FIELDS& w = wavefields;
  const float angle = p.CONSTANT_WAVE_DIRECTION * kDegToRad;
  const float c = std::cos(angle), sn = std::sin(angle);
  for (Array1<float>* a : {&w.Whgt, &w.Whgt_next, &w.Whgt_prev}) a->fill(p.CONSTANT_WAVE_HEIGHT);
  for (Array1<float>* a : {&w.Wper, &w.Wper_next, &w.Wper_prev}) a->fill(p.CONSTANT_WAVE_PERIOD);
  for (Array1<float>* a : {&w.wunitx, &w.wunitx_next, &w.wunitx_prev}) a->fill(c);
  for (Array1<float>* a : {&w.wunity, &w.wunity_next, &w.wunity_prev}) a->fill(sn);
  w.waveangle.fill(angle);
}

// ---- Wave-induced transport ---------------------------------------------------------------------

void wave_induced_transport() {
  SED_PARAMS& p = sedpar;
  if (run_control.runmode < RUN_STEERING) p.WAVE_INDUCED_SED_TRANS = false;
  if (!p.WAVE_INDUCED_SED_TRANS) return;
  p.wscale_susp_on = p.SUSP_LOAD_SCALE_FACTOR * p.ONSHORE_SED_TRANS_SCALE_FACTOR * p.ROLLER_SED_TRANS_SCALE_FACTOR;
  p.wscale_bed_on = p.ONSHORE_SED_TRANS_SCALE_FACTOR * p.BED_LOAD_SCALE_FACTOR * p.WAVE_ASYM_SED_TRANS_SCALE_FACTOR;
  p.wscale_susp_off =
      p.SUSP_LOAD_SCALE_FACTOR * p.OFFSHORE_SED_TRANS_SCALE_FACTOR * p.UNDERTOW_SED_TRANS_SCALE_FACTOR;
  p.wscale_bed_off = p.BED_LOAD_SCALE_FACTOR * p.OFFSHORE_SED_TRANS_SCALE_FACTOR * p.UNDERTOW_SED_TRANS_SCALE_FACTOR;
}

}  // namespace

// ---- Fall velocity and threshold of motion per class --------------------------------------------

void sed_class_properties() {
  const SED_PARAMS& p = sedpar;
  SED_STATE& s = sedstate;
  const float rhow = hydro.rhow;
  const float drho = p.SEDIMENT_DENSITY - rhow;
  for (int k = 1; k <= p.nsed; ++k) {
    const SED_CLASS& c = sed_classes(k);
    // A class block's own shape factor wins over the card's, which every other class takes.
    s.corey_sf(k) = c.corey_given ? c.corey : p.SEDIMENT_COREY_SHAPE_FACTOR;
    s.dstar(k) = p.dstar_factor * s.diam(k);
    if (c.fall_mode == 1)
      s.wsfall(k) = c.fall_velocity;
    else if (c.fall_mode == 3)
      s.wsfall(k) = FALLVEL_WU(sedconst, s.corey_sf(k), s.diam(k), s.dstar(k));
    else
      s.wsfall(k) = FALLVEL_SOULSBY(hydro.viscw, s.diam(k), s.dstar(k), 0.0f);
    if (s.wsfall(k) < 0.0f) {
      fatal_stop(Channel::Console, {"ERROR: Problem specifying sediment fall velocity", " Check input file"},
                 kPressAnyKeyListed);
    }
    switch (c.crit_mode) {
      case 1:
        s.theta_cr(k) = c.crit_shields;
        s.tau_cr(k) = s.diam(k) * kGravity * drho * s.theta_cr(k);
        break;
      case 2:
        s.tau_cr(k) = c.crit_stress;
        s.theta_cr(k) = s.tau_cr(k) / (kGravity * s.diam(k) * drho);
        break;
      default:
        s.theta_cr(k) = c.crit_mode == 4 ? CRITSHIELDS_WU(s.dstar(k)) : CRITSHIELDS_SOULSBY(s.dstar(k));
        s.tau_cr(k) = drho * s.theta_cr(k) * kGravity * s.diam(k);
        break;
    }
    if (s.theta_cr(k) < 0.0f || s.tau_cr(k) < 0.0f) {
      fatal_stop(Channel::Console, {"ERROR: Problem specifying incipient motion", " Check input file"},
                 kPressAnyKeyListed);
    }
  }
}

void SED_INIT() {
  SED_PARAMS& p = sedpar;
  derive_constants();
  sed_state_cell_arrays();  // d50, d90 and every per-cell array; hardbottom preset to -999

  if (p.nsed > 1) p.single_grain_size = false;
  if (p.single_grain_size)
    single_grain_size();
  else
    several_size_classes();
  sed_class_properties();

  adaptation_lengths();
  p.REPOSE_ANGLE = std::tan(p.REPOSE_ANGLE * kDegToRad);
  if (p.BEDSLOPE_TRANSPORT_FORMULATION <= 0) p.BEDSLOPE_TRANSPORT_FORMULATION = 0;
  hiding_defaults();

  p.class_labels.resize(p.nsed);
  for (int k = 1; k <= p.nsed; ++k) p.class_labels(k) = (k < 10 ? "0" : "") + std::to_string(k);

  if (p.hardbottom_on) HARDBOTTOM_INIT();
  STRUCT_HARDBOTTOM();

  if (p.const_waves) constant_waves();
  p.sed_cum_efflux = 0.0f;
  p.sed_storage_start = -1.0f;
  wave_induced_transport();

  // Per cell and class, now that the hiding formula and the wave-induced switch are settled.
  sed_state_cell_class_arrays();
  p.watanabe_factor = p.A_COEFFICIENT_WATANABE / hydro.rhow / kGravity;
  sedconst = sed_constants(p, hydro);

  SED_BC_INIT();
  if (p.corr_method >= 1) PROFTAB_INIT();

  // Constant mixing: the eddy viscosity's share vanishes beside the constant coefficient.
  if (p.const_mixing)
    p.SCHMIDT_NUMBER = 1.0e25f;
  else
    p.SEDIMENT_CONSTANT_MIX_COEFF = 0.0f;
  release_percentile_fields();
}

}  // namespace tav
