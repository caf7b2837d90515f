// Sediment properties, transport and morphology. For now: the switches and the level arrays
// that the time loop reads and shifts, defaults, a card handler that takes no card, and empty
// set-up, summary and transport step.
#pragma once

#include <string>

#include "core/array.h"

namespace tav {

struct SED_PARAMS {
  bool calcsedtrans = false;  // CALC_SEDIMENT_TRANSPORT
  int itotload = 0;           // total-load correction: 0 constant, 1 and 2 computed factors
  bool singlesize = true;     // one size class
  int nsed = 1;               // size classes
  int nlay = 1;               // bed layers
};

// Per cell and size class unless said; pbk per cell, class and layer; db per cell and layer.
struct SED_STATE {
  Array1<float> zb1;
  Array2<float> Ctk, Ctk1, Ctk2, btk, btk1, btk2, pbk1;
  Array3<float> pbk;
  Array2<float> db, db1;
};

extern SED_PARAMS sedpar;
extern SED_STATE sedstate;

void SED_DEFAULT();
void SED_CARDS(const std::string& keyword, bool& found);
void SED_INIT();
void SED_SUMMARY();
void SED_IMP();

}  // namespace tav
