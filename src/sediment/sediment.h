// Sediment properties, transport and morphology. For now: the switches, settings and arrays that
// the time loop, the output and the hot start read and set; the bed composition from percentile
// diameters, the percentile diameters of the surface layer and the hiding and exposure factors;
// placeholders for the transport capacities; defaults, a card handler that takes no card, and
// empty set-up, summary and transport step.
#pragma once

#include <array>
#include <string>

#include "core/array.h"

namespace tav {

struct SED_PARAMS {
  bool calcsedtrans = false;  // CALC_SEDIMENT_TRANSPORT
  int itotload = 0;           // total-load correction: 0 constant, 1 and 2 computed factors
  bool singlesize = true;     // one size class
  int nsed = 1;               // size classes
  int nlay = 1;               // bed layers
  bool exner = false;         // transport formulation EXNER (no capacity)
  // The bed percentiles computed per cell, in the order 5, 10, 16, 20, 30, 35, 50, 65, 84, 90, 95.
  std::array<bool, 11> pcflag{};
  // Read by the debug output: one grain size for the whole bed (CONSTANT_GRAIN_SIZE,
  // SEDIMENT_GRAIN_SIZE).
  bool constgrain = false;
  // Bed layers: the largest thickness of a layer and the constant thickness of the mixing
  // (surface) layer, in metres.
  float BED_LAYERS_MAX_THICKNESS = 0.5f;
  float MIXING_LAYER_THICKNESS = 0.01f;
  // Hiding and exposure: -1 unset, 0 none, 1 EGIAZAROFF, 2 PARKER, 3 WU, 4 ASHIDA_MICHIUE,
  // 5 HAYASHI; and its exponent (-1 unset; the set-up gives the formula's default).
  int HIDING_EXPOSURE_FORMULA = -1;
  float HIDING_EXPOSURE_COEFFICIENT = -1.0f;
  // Capacity formula: 1 LUND-KAVO, 2 VAN_RIJN, 3 WATANABE, 4 SOULSBY, 5 WU.
  int TRANSPORT_FORMULA = 1;
};

// One bed layer as the cards give it (layer 1 on top): how its composition is given (0 none,
// 1 D50_SIGMA, 2 D16_D50_D84, 3 D35_D50_D90, 4 SIZE_CLASS_FRACTIONS, 5 FRACTIONS_DATASET,
// 6 PERCENTILES; with 2 the debug output reports D16 and D84) and the geometric standard
// deviation of its grain sizes (-999 unset).
struct BED_LAYER {
  int comp_mode = 0;
  float sigma = -999.0f;
};

inline constexpr std::array<int, 11> kSedPercentiles = {5, 10, 16, 20, 30, 35, 50, 65, 84, 90, 95};

// Per cell and size class unless said; pbk per cell, class and layer; db per cell and layer.
struct SED_STATE {
  Array1<float> zb1;
  Array2<float> Ctk, Ctk1, Ctk2, btk, btk1, btk2, pbk1;
  Array3<float> pbk;
  Array2<float> db, db1;
  // Read by the output: total concentration and capacity, fraction suspended, total transport,
  // the bed's d50 and d90 (m), zb at the sediment set-up; per class the capacity; per cell and
  // percentile (kSedPercentiles order) the percentile diameter (m).
  Array1<float> Ct, Ctstar, rs, Qtx, Qty, d50, d90, zb0;
  Array1<float> rsCt;  // largest normalised concentration residual over the classes this step
  Array2<float> Ctkstar, dper;
  // Read by the save points and the debug output: alphat and the suspended- and total-load
  // adaptation lengths per cell; per cell and class the sediment mixing coefficient and the
  // suspended-load correction factor.
  Array1<float> alphat, vLsus, vLtot;
  Array2<float> epsvk, bsk;
  // Per cell and class: the capacity of the class for a bed of that class alone, and the hiding
  // and exposure factor (1 without a hiding formula).
  Array2<float> CtstarP, varsigma;
  // Per class: the class diameters (m); the class limits (m, nsed + 1 values, class k between
  // dlim(k) and dlim(k+1)) and their natural logarithms.
  Array1<float> diam, dlim, lndlim;
};

extern SED_PARAMS sedpar;
extern SED_STATE sedstate;
extern Array1<BED_LAYER> bed_layers;

void SED_DEFAULT();
void SED_CARDS(const std::string& keyword, bool& found);
void SED_INIT();
void SED_SUMMARY();
void SED_IMP();

// The composition mode of bed layer 1, 0 when no layer is defined.
int bed_layer1_comp_mode();

// Bed composition of one layer under a log-normal grain-size distribution, for the active cells:
// the fraction of class k is the density at diam(k) times the class width, the fractions of a
// cell scaled to sum to 1. The spread is ln(sigma) (D50_SIGMA) or ln((D90/D35)^0.61). Diameters,
// limits and fields share one unit (millimetres where the datasets are read). `frac` is
// (ncellsD, nsed); a cell without positive diameters or spread keeps its fractions.
void BEDCOMP_D50_SIGMA(int nsed, const Array1<float>& diam, const Array1<float>& dlim, const Array1<float>& d50,
                       float sigma, Array2<float>& frac);
void BEDCOMP_D35_D50_D90(int nsed, const Array1<float>& diam, const Array1<float>& dlim, const Array1<float>& d35,
                         const Array1<float>& d50, const Array1<float>& d90, Array2<float>& frac);

// The grain diameter (m) of every active cell below which iper percent of the surface layer lies,
// interpolated in the logarithm of the class limits; dummy cells are not written.
void SEDPERCENTILE(int iper, Array1<float>& dper);

// Hiding and exposure factors of a class of diameter dk in a bed of mean diameter dm, unclipped;
// the Wu factor of class k from the class diameters d and surface fractions p with exponent m.
float HIDFAC_EGIAZAROFF(float dk, float dm);
float HIDFAC_ASHIDAMICHIUE(float dk, float dm);
float HIDFAC_HAYASHI(float dk, float dm);
float HIDFAC_WU(int n, const float* d, int k, const float* p, float m);

// The hiding and exposure factor `varsigma` of every active cell and class from the surface layer.
void HIDEXPEGIAZAROFF();
void HIDEXPPARKER();
void HIDEXPWU();
void HIDEXPASHIDAMICHIUE();
void HIDEXPHAYASHI();

// The capacity `CtstarP` of every active cell and class for a bed of that class alone.
void SEDCAPAC_LUNDKAVO();
void SEDCAPAC_VANRIJN();
void SEDCAPAC_WATANABE();
void SEDCAPAC_SOULSBY();
void SEDCAPAC_WU();

}  // namespace tav
