// Sediment properties, transport and morphology. For now: the switches and the level arrays
// that the time loop reads and shifts, defaults, a card handler that takes no card, and empty
// set-up, summary and transport step.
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
  // SEDIMENT_GRAIN_SIZE), and the composition mode of bed layer 1 (2 reports D16 and D84).
  bool constgrain = false;
  int laycomp1 = 0;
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
  Array2<float> Ctkstar, dper;
  // Read by the save points and the debug output: alphat and the suspended- and total-load
  // adaptation lengths per cell; per cell and class the sediment mixing coefficient and the
  // suspended-load correction factor.
  Array1<float> alphat, vLsus, vLtot;
  Array2<float> epsvk, bsk;
  // Per cell and class: the capacity of the class for a bed of that class alone.
  Array2<float> CtstarP;
};

extern SED_PARAMS sedpar;
extern SED_STATE sedstate;

void SED_DEFAULT();
void SED_CARDS(const std::string& keyword, bool& found);
void SED_INIT();
void SED_SUMMARY();
void SED_IMP();

}  // namespace tav
