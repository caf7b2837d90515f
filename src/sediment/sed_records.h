// The records of the sediment model that other modules read: the settings SED_PARAMS with the
// option-word tables and the percentile slots, the size-class records SED_CLASS and the bed-layer
// records BED_LAYER as the cards give them, and the sediment state arrays SED_STATE.
//
// Grain diameters are in millimetres on the cards and in SED_CLASS, in metres in SED_STATE once
// the sediment set-up has converted them. Start times are hours, other times seconds.
#pragma once

#include <array>
#include <initializer_list>
#include <string>

#include "core/array.h"

namespace tav {

// A fixed list of N entries numbered 1..N, as the settings number their slots (Array1 cannot hold
// flags: a vector of bool has no references).
template <typename T, int N>
struct SlotArray {
  std::array<T, N> v{};
  constexpr T& operator()(int i) {
    check(i);
    return v[static_cast<size_t>(i - 1)];
  }
  constexpr const T& operator()(int i) const {
    check(i);
    return v[static_cast<size_t>(i - 1)];
  }
  static constexpr int size() { return N; }
  constexpr void fill(const T& x) { v.fill(x); }
  bool operator==(const SlotArray&) const = default;

 private:
  static constexpr void check(int i) {
#ifdef TAV_CHECK_BOUNDS
    if (i < 1 || i > N) array_bounds_fail("SlotArray", i, 1, N);
#else
    (void)i;
#endif
  }
};

// The percentiles for which a bed layer can take a diameter dataset, in slot order.
inline constexpr int kPercentileSlots = 11;
inline constexpr SlotArray<int, kPercentileSlots> PERCENTILE_LIST{{5, 10, 16, 20, 30, 35, 50, 65, 84, 90, 95}};

// Slot of each percentile 1..99 in PERCENTILE_LIST, 0 for a percentile not in the list.
constexpr SlotArray<int, 99> percentile_slots() {
  SlotArray<int, 99> s{};
  for (int k = 1; k <= kPercentileSlots; ++k) s(PERCENTILE_LIST(k)) = k;
  return s;
}

// An option-word table whose codes run from `first`: the stored code of a setting is the position
// of its word. Words are kept without their blank padding; comparisons pad them again.
inline Array1<std::string> word_table(int first, std::initializer_list<const char*> words) {
  Array1<std::string> t(first, first + static_cast<int>(words.size()) - 1);
  int code = first;
  for (const char* w : words) t(code++) = w;
  return t;
}

// The option words of the sediment cards (entry widths 20, 32 or 30 characters). Tables that
// begin with NONE count from 0, the others from 1.
inline const Array1<std::string> BEDSLOPE_WORDS = word_table(0, {"NONE", "DEY", "BAILARD", "WU"});
inline const Array1<std::string> THICKNESS_INPUT_WORDS =
    word_table(0, {"NONE", "CONSTANT", "LAYER_THICKNESS", "LAYER_DATASET"});
inline const Array1<std::string> COMPOSITION_INPUT_WORDS =
    word_table(0, {"NONE", "D50_SIGMA", "D16_D50_D84", "D35_D50_D90", "SIZE_CLASS_FRACTIONS", "FRACTIONS_DATASET",
                   "PERCENTILES"});
inline const Array1<std::string> ADAPT_BED_WORDS = word_table(
    1, {"CONSTANT_LENGTH", "CONSTANT_TIME", "SPATIAL_LENGTH", "CONSTANT_EROS_DEPO_LENGTH", "DEPTH_DEPENDANT"});
inline const Array1<std::string> ADAPT_SUSP_WORDS =
    word_table(1, {"CONSTANT_LENGTH", "CONSTANT_TIME", "CONSTANT_ALPHA", "CONSTANT_EROS_DEPO_LENGTH",
                   "ARMANINI_DISILVIO", "LIN", "GALLAPPATTI", "XBEACH"});
inline const Array1<std::string> ADAPT_TOTAL_WORDS =
    word_table(1, {"CONSTANT_LENGTH", "CONSTANT_TIME", "SPATIAL_LENGTH", "CONSTANT_EROS_DEPO_LENGTH",
                   "MAX_BED_SUSP_LENGTH", "WGHT_AVG_BED_SUSP_LENGTH"});
inline const Array1<std::string> PROFILE_WORDS = word_table(1, {"EXPONENTIAL", "ROUSE", "LUND-KAVO", "VAN_RIJN"});
inline const Array1<std::string> FORMULA_WORDS =
    word_table(1, {"LUND-KAVO", "VAN_RIJN", "WATANABE", "SOULSBY", "WU"});
inline const Array1<std::string> HIDING_WORDS =
    word_table(0, {"NONE", "EGIAZAROFF", "PARKER", "WU", "ASHIDA_MICHIUE", "HAYASHI"});
inline const Array1<std::string> FORMULATION_WORDS =
    word_table(1, {"NET", "A-D", "EXNER", "WATANABE", "LUND_KAVO"});

// The sediment settings. Fields named in capitals are set by the card of that name. Lengths m,
// times s, start times h, densities kg/m^3, angles degrees unless said.
struct SED_PARAMS {
  bool CALC_SEDIMENT_TRANSPORT = false;
  int SED_TRAN_FORMULATION = 1;  // 1 NET, 2 A-D, 3 EXNER (FORMULATION_WORDS; WATANABE, LUND_KAVO store 3)
  float BED_LOAD_SCALE_FACTOR = 1.0f;
  float SUSP_LOAD_SCALE_FACTOR = 1.0f;
  float MORPH_ACCEL_FACTOR = 1.0f;  // never below 0
  bool USE_AVALANCHING = false;
  int AVALANCHE_MAX_ITERATIONS = 200;
  float REPOSE_ANGLE = 32.0f;  // degrees; the set-up replaces it by its tangent
  float AVALANCHE_RELAX_COEFFICIENT = 0.1f;
  int nsed = 0;          // size classes: records of sed_classes
  int adapt_option = 1;  // no card changes it
  float SEDIMENT_COREY_SHAPE_FACTOR = 0.7f;  // kept in [0.1, 1]
  float SEDIMENT_DENSITY = 2650.0f;
  float SEDIMENT_POROSITY = 0.4f;  // not clamped; warnings outside [0.3, 0.46]
  // Derived by the set-up: 1 - porosity; (rho_s/rho_w - 1) 9.81; cbrt(sub_gravity)/nu^(2/3), which
  // turns a diameter in metres into the dimensionless grain size.
  float solid_fraction = 0.0f;
  float sub_gravity = 0.0f;
  float dstar_factor = 0.0f;
  int HIDING_EXPOSURE_FORMULA = -1;  // -1 unset, else HIDING_WORDS (the card sets 0 to 3)
  float HIDING_EXPOSURE_COEFFICIENT = -1.0f;  // -1 unset; kept in [0, 10] when read
  float A_COEFFICIENT_WATANABE = 0.5f;
  float watanabe_factor = 0.0f;  // A / rho_w / 9.81 (set-up)
  int TRANSPORT_FORMULA = 1;     // FORMULA_WORDS
  bool const_mixing = false;     // mixing is SEDIMENT_CONSTANT_MIX_COEFF, not eddy viscosity / SCHMIDT_NUMBER
  float SCHMIDT_NUMBER = 1.0f;
  float SEDIMENT_CONSTANT_MIX_COEFF = 0.0f;  // m^2/s
  int CONCENTRATION_PROFILE = 1;             // PROFILE_WORDS
  int corr_method = 1;  // total-load correction: 0 constant factor, 1 exponential profile, 2 Rouse profile
  float TOTAL_LOAD_CORR_FACTOR_CONSTANT = 0.3f;
  int ADAPTATION_METHOD_TOTAL = 1;      // ADAPT_TOTAL_WORDS
  int ADAPTATION_METHOD_SUSPENDED = 1;  // ADAPT_SUSP_WORDS
  int ADAPTATION_METHOD_BED = 1;        // ADAPT_BED_WORDS
  float ADAPTATION_LENGTH_TOTAL = 10.0f;
  float ADAPTATION_EROS_LENGTH_TOTAL = 10.0f;
  float ADAPTATION_DEPO_LENGTH_TOTAL = 5.0f;
  float ADAPTATION_TIME_TOTAL = 2.0f;
  float ADAPTATION_LENGTH_BED = 10.0f;
  float ADAPTATION_EROS_LENGTH_BED = 10.0f;
  float ADAPTATION_DEPO_LENGTH_BED = 5.0f;
  float ADAPTATION_TIME_BED = 2.0f;
  float ADAPTATION_DEPTH_FACTOR_BED = 10.0f;  // length = factor x depth; at least 0.1 when read
  float ADAPTATION_LENGTH_SUSPENDED = 10.0f;
  float ADAPTATION_EROS_LENGTH_SUSPENDED = 10.0f;
  float ADAPTATION_DEPO_LENGTH_SUSPENDED = 5.0f;
  float ADAPTATION_TIME_SUSPENDED = 2.0f;
  float ADAPTATION_COEFFICIENT_SUSPENDED = 2.0f;  // never below 0
  std::string adapt_dset_path;  // ADAPTATION_LENGTH_DATASET
  std::string adapt_dset_file;
  // As read: the bed may change during the ramp. From the first sediment step on it tells whether
  // the bed is updated in the current step (the friction reads it so).
  bool CALC_MORPH_DURING_RAMP = false;
  float MORPH_START_TIME = 0.0f;  // hours, never below 0
  bool single_grain_size = true;
  bool CALC_BED_COMPOSITION = true;
  float BED_COMPOSITION_START_TIME = 0.0f;  // hours, never below 0
  std::string frac_dset_path;               // BED_FRACTIONAL_COMPOSITION_DATASET
  std::string frac_dset_file;
  Array1<std::string> class_labels;  // "01", "02" ... in per-class dataset names (set-up)
  int nlay = 0;                      // bed layers: records of bed_layers
  int BED_LAYERS_NUMBER = 0;         // also the running count of bed-layer blocks
  bool mixing_layer_constant = false;  // the mixing layer has MIXING_LAYER_THICKNESS (else AUTOMATIC)
  float MIXING_LAYER_THICKNESS = 0.01f;
  float BED_LAYERS_MIN_THICKNESS = 0.01f;
  float BED_LAYERS_MAX_THICKNESS = 0.5f;
  float layer_thickness_ref = 0.025f;
  int BEDSLOPE_TRANSPORT_FORMULATION = -1;  // -1 unset, else BEDSLOPE_WORDS
  float BEDSLOPE_BEDLOAD_COEFFICIENT = 1.6f;     // [0, 4]
  float BEDSLOPE_SUSPENDED_COEFFICIENT = 0.02f;  // [0, 0.06]
  bool bedslope_diffusion_on = true;
  float BEDSLOPE_DIFFUSION_COEFFICIENT = 0.1f;
  bool hardbottom_on = false;
  int nhardbottom = 0;
  std::string hardbottom_file;
  std::string hardbottom_path;
  int SEDIMENT_INFLOW_BC = 1;  // 1 capacity (CLEAR_WATER, CAPACITY), 2 INFLOW_RATE
  // SEDIMENT_FLUX_CELLSTRING and SEDIMENT_SOURCE_CELLSTRING cards while the cards are read; after
  // SED_BC_INIT the boundary and source records it made, and their sum.
  int nsedflux = 0;
  int nsedsource = 0;
  int nsedbc = 0;
  float SEDIMENT_INFLOW_TRANSPORT_RATE = 0.0f;  // kg/s
  float SEDIMENT_INFLOW_LOADING_FACTOR = 1.0f;
  std::string sedflux_file;    // the last flux cell-string card's file
  std::string sedsource_file;  // the last source cell-string card's file
  Array1<std::string> sedflux_paths;    // one cell-string path per flux card
  Array1<std::string> sedsource_paths;  // one per source card
  bool const_waves = false;
  float CONSTANT_WAVE_HEIGHT = 0.08f;
  float CONSTANT_WAVE_PERIOD = 1.5f;
  float CONSTANT_WAVE_DIRECTION = 0.0f;
  int npercdset = 0;  // percentile datasets read for the layer being composed
  bool variable_d50 = false;
  bool transport_grain_size = false;
  bool grain_size_from_d50 = false;
  bool constant_grain_size = false;
  bool sediment_grain_size = false;  // the one grain size is SEDIMENT_GRAIN_SIZE's
  SlotArray<bool, kPercentileSlots> perc_needed{};  // per slot: that percentile's diameters are needed
  SlotArray<int, 99> perc_slot = percentile_slots();
  bool GLOBAL_SEDIMENT_BUDGET = false;
  float sed_cum_efflux = 0.0f;  // m^3 (budget)
  // m^3 in suspension when the budget began (its first step's old level); below 0 until then.
  float sed_storage_start = -1.0f;
  bool WAVE_INDUCED_SED_TRANS = false;
  float ONSHORE_SED_TRANS_SCALE_FACTOR = 1.0f;
  float OFFSHORE_SED_TRANS_SCALE_FACTOR = 1.0f;
  float WAVE_ASYM_SED_TRANS_SCALE_FACTOR = 1.0f;
  float ROLLER_SED_TRANS_SCALE_FACTOR = 1.0f;
  float UNDERTOW_SED_TRANS_SCALE_FACTOR = 1.0f;
  // Products of the scale factors for the wave-induced transport (set-up).
  float wscale_susp_on = 0.0f;
  float wscale_bed_on = 0.0f;
  float wscale_susp_off = 0.0f;
  float wscale_bed_off = 0.0f;
  bool SEDIMENT_COUPLING = true;
  int SEDIMENT_MAX_ITERATIONS = 20;  // at least 5 when read
  int max_bed_iter = 10;
  float sed_conc_tol = 1e-8f;
  float sed_conc_res = 0.0f;
  float sed_conc_res_prev = 0.0f;
  float sed_bed_tol = 1e-8f;
  float sed_bed_res = 0.0f;
  float sed_bed_res_prev = 0.0f;
};

// One size class as the cards give it (diameters in mm).
struct SED_CLASS {
  std::string NAME;
  int diam_mode = 0;  // 0 not given, 1 characteristic diameter, 2 lower and upper limits
  float diameter = -1.0f;
  float lower = -1.0f;
  float upper = -1.0f;
  int fall_mode = 0;  // 0 not given, 1 given value, 2 SOULSBY, 3 WU
  float fall_velocity = -1.0f;  // m/s
  int crit_mode = 0;  // 0 not given, 1 critical Shields parameter, 2 critical stress, 3 SOULSBY, 4 WU
  float crit_shields = -1.0f;
  float crit_stress = -1.0f;  // Pa
  float corey = 0.7f;
  // The block gave its own shape factor; a class without one takes SEDIMENT_COREY_SHAPE_FACTOR.
  bool corey_given = false;
};

// A percentile dataset of a bed layer: its file and path, the diameters per cell (ncellsD, read
// by the bed-composition set-up) and whether a card named it.
struct PERC_DATASET {
  std::string file;
  std::string path;
  Array1<float> values;
  bool given = false;
};

// One bed layer as the cards give it (layer 1 on top).
struct BED_LAYER {
  // 0 not given, 1 CONSTANT, 2 LAYER_THICKNESS, 3 LAYER_DATASET (THICKNESS_INPUT_WORDS), 4 the
  // dataset of BED_LAYER_THICKNESS_DATASET.
  int thick_mode = 0;
  float thickness = -999.0f;  // m
  std::string thick_file;
  std::string thick_path;
  bool specified = false;  // by its block or by a group composition card
  int comp_mode = 0;       // COMPOSITION_INPUT_WORDS
  // The set-up copied comp_mode (and the fractions) from the layer above: the layer had none of
  // its own, and the summary reports it with that layer.
  bool comp_inherited = false;
  Array1<float> fractions;  // nsed class fractions (SIZE_CLASS_FRACTIONS), empty until a card gives them
  float sigma = -999.0f;    // geometric standard deviation (D50_SIGMA), kept in [1.1, 10] when read
  Array1<PERC_DATASET> perc{kPercentileSlots};  // slot s: the s-th percentile of PERCENTILE_LIST
};

// One sediment inflow or source series with the cells it acts on. Boundary records (modes 1, 2)
// come first in the list, source records (modes 3, 4) after them. cellbc are active cells; facebc
// the slot of each cell's open face (0 for a source). Rates are kg/s; times hours of simulation.
struct SED_BC {
  int ncellbc = 0;
  Array1<int> cellbc, facebc;  // 1..ncellbc
  int ntimebc = 0;
  int itimebc = 0;  // the series interval in use; only grows
  int modebc = 0;   // 1 boundary total, 2 boundary per class, 3 source total, 4 source per class
  Array1<float> timebc;  // 1..ntimebc, increasing
  Array2<float> ratebc;  // (ntimebc, nsed); modes 1 and 3 use column 1 only
};

// The sediment state arrays, created once by the sediment set-up and kept for the whole run.
// Every array is indexed from 1 with the cell fastest: (cell), (cell, class), (cell, layer) and
// pbk (cell, class, layer). Cell dimensions run over ncellsD unless said; nsed and nlay are the
// counts as the set-up leaves them. "Several" marks an array that only a run with several size
// classes has; an array whose existence depends on a setting stays empty without it, and no
// routine may touch it then. Lengths m, concentrations kg/m^3, transport rates kg/m/s, stresses Pa.
struct SED_STATE {
  // ---- Per size class ----
  // Class diameters; class limits (nsed + 1, class k from dlim(k) to dlim(k+1), ascending;
  // several) and their natural logarithms (several). The several-class set-up holds diam and dlim
  // in millimetres until the bed layers are composed, metres after.
  Array1<float> diam, dlim, lndlim;
  // Fall velocity (m/s), dimensionless grain size D*, critical Shields parameter, critical stress,
  // Corey shape factor.
  Array1<float> wsfall, dstar, theta_cr, tau_cr, corey_sf;

  // ---- Per cell ----
  // Median and 90th percentile diameter of the bed surface ("D50", "D90").
  Array1<float> d50, d90;
  // Total-load concentration and capacity, fraction in suspension (1.0 at the start), total
  // transport ("Concentration", "Capacity", "Fraction_Suspended", "Total_Sediment_Transport").
  Array1<float> Ct, Ctstar, rs, Qtx, Qty;
  // Normalised residual of the class equation last solved, and the largest over the classes this
  // step ("Conc_Norm_Res").
  Array1<float> rsCtk, rsCt;
  // Bed change of the step (positive up); bed elevation at the previous level and at the start of
  // the run ("Morphology_Change" is zb - zb0).
  Array1<float> dzb, zb1, zb0;
  // zb - zb0 held in double at the new and previous levels: a step's bed change is often far
  // below the float spacing of zb (2.4e-7 m at 3 m), and zb1 + dzb in float would lose most of
  // it. zb is this sum rounded; see BED_CHANGE_SINCE_START.
  Array1<double> dzbsum, dzbsum1;
  // Total-load adaptation coefficient (1.0); adaptation lengths: bed and suspended with
  // ADAPTATION_METHOD_TOTAL 5 or 6, total with 3, 5 or 6.
  Array1<float> alphat, vLbed, vLsus, vLtot;
  // Non-erodible elevation, -999 where none; the ascending list of hard-bottom cells (nhardbottom
  // of SED_PARAMS entries).
  Array1<float> hardbottom;
  Array1<int> idhardbottom;

  // ---- Per cell and size class ----
  // Concentration, its previous level and the level before (three-level time scheme only).
  Array2<float> Ctk, Ctk1, Ctk2;
  // Capacity of each class, and for a bed of that class alone.
  Array2<float> Ctkstar, CtstarP;
  // Fraction in suspension (1.0); mixing coefficient (m^2/s); the second result of the LUND-KAVO
  // capacity kernels; concentration gradients (kg/m^4).
  Array2<float> rsk, sedmix, capaux, dCtkdx, dCtkdy;
  // Hiding and exposure factor (1.0; with a hiding formula only).
  Array2<float> varsigma;
  // Total-load correction factor with its previous level and the level before (three-level
  // scheme only), and the suspended-load factor; all start at TOTAL_LOAD_CORR_FACTOR_CONSTANT.
  Array2<float> btk, btk1, btk2, bsk;
  // Bed exchange term and bed-slope term of each class.
  Array2<float> Sb, bslopek;
  // Several: bed change of each class, surface fractions at the previous level, the sorting
  // step's work array.
  Array2<float> dzbk, pbk1, sortwork;
  // Wave-induced transport of each class and its rate for a bed of that class alone (m^2/s; with
  // WAVE_INDUCED_SED_TRANS only).
  Array2<float> Qws, Qwsrate;
  // ncells x nsed, with SED_TRAN_FORMULATION A-D only; nothing reads it.
  Array2<float> adwork;
  // Current rate of each sediment boundary or source record and class (nsedbc x nsed, kg/s):
  // series value, ramp and loading factor.
  Array2<float> qsbc;

  // ---- Per cell and bed layer ----
  // Layer thicknesses and their previous level (several).
  Array2<float> db, db1;
  // Fraction of class k in layer j (layer 1 the mixing layer): one class and one layer of 1.0 in
  // a run of one grain size.
  Array3<float> pbk;

  // Per cell and percentile slot (PERCENTILE_LIST order): the surface layer's percentile diameter
  // (m) where the output writes it (several).
  Array2<float> dper;
};

extern SED_PARAMS sedpar;
extern SED_STATE sedstate;
extern Array1<SED_CLASS> sed_classes;  // nsed records once sized
extern Array1<BED_LAYER> bed_layers;   // nlay records once sized
extern Array1<SED_BC> sedbc;           // nsedbc records: nsedflux boundary, then nsedsource source

}  // namespace tav
