// Vegetation: the settings, the stem density per cell, and the drag it adds to the momentum
// sink. Cards are compared on their first 32 characters; there is no summary.
#pragma once

#include <string>

#include "core/array.h"

namespace tav {

struct VEG_PARAMS {
  bool vegon = false;         // INCLUDE_VEGETATION ON (a later OFF does not switch it off)
  std::string vegfile;        // stem-density dataset: OLVA file and path, as written on the card
  std::string vegpath;
  float vegheight = 1.0f;     // stem height (m)
  float vegcoef1 = 1.0f;      // drag coefficient factors
  float vegdiam = 0.0064f;    // stem diameter (m)
  float vegcoef2 = 0.75f;
  Array1<float> vegdens;      // stems per m^2, per cell (ncellsD), read by VEG_INIT
};

extern VEG_PARAMS veg;

void VEG_DEFAULT();
void VEG_CARDS(const std::string& keyword, bool& found);
// Reads the stem density; a missing file or dataset stops the run.
void VEG_INIT();
bool vegetation_on();

// c_v = 0.5 vegcoef2 vegcoef1 vegdiam, the drag factor of one evaluation.
float vegetation_drag_coef();
// The vegetation part of cell i's momentum sink (m^3/s, to be subtracted from sp): the drag on
// the submerged stems, c_v min(vegheight, h)^2 / h * vegdens * uelwc * areap.
float vegetation_sink(float cv, int i);

}  // namespace tav
