// Additional flow processes: salinity, hydraulic structures and quasi-3D profiles. The structures
// are in structures.h, salinity in salinity.h. For now quasi-3D has its switches, defaults, a
// card handler that takes no card, and empty set-up, summary and evaluation.
#pragma once

#include <string>

#include "core/array.h"
#include "processes/salinity.h"
#include "processes/structures.h"

namespace tav {

struct Q3D_SETTINGS {
  bool q3don = false;
  bool q3dtoflow = false;  // the dispersion terms act on the flow
  Array1<float> f3dxx, f3dxy, f3dyy;  // dispersion terms (m^3/s^2), ncellsD
  Array1<float> f3du, f3dv;           // their force per unit area (m^2/s^2), written by the flow
};

extern Q3D_SETTINGS q3d;

void Q3D_DEFAULT();
void Q3D_CARDS(const std::string& keyword, bool& found);
void Q3D_ALLOC();
void Q3D_PRINT();
void Q3D_EVAL();

}  // namespace tav
