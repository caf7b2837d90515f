// Additional flow processes: salinity, hydraulic structures and quasi-3D profiles. The structures
// are in structures.h, salinity in salinity.h. For now quasi-3D has its switches, defaults, a
// card handler that takes no card, and empty set-up, summary and evaluation.
#pragma once

#include <string>

#include "core/array.h"
#include "processes/salinity.h"
#include "processes/structures.h"

namespace tav {

// What current the waves see (the quasi-3D card's word, stored as its position).
enum : int { kWaveVelNone = 0, kWaveVelMean = 1, kWaveVelSurface = 2, kWaveVelWeighted = 3 };

struct Q3D_SETTINGS {
  bool q3don = false;
  bool q3dtoflow = false;  // the dispersion terms act on the flow
  int WAVE_EFFECTIVE_VELOCITY = kWaveVelMean;
  Array1<float> f3dxx, f3dxy, f3dyy;  // dispersion terms (m^3/s^2), ncellsD
  Array1<float> f3du, f3dv;           // their force per unit area (m^2/s^2), written by the flow
};

// Raises the hard bottom of the tide-gate cells to the gate bottoms, once, from the sediment
// set-up. Built with the structures' sediment terms; until then it records its calls, and the
// hard-bottom cells it found then.
void STRUCT_HARDBOTTOM();
struct STRUCT_HARDBOTTOM_CALLS {
  int calls = 0;
  int nhardbottom_seen = 0;
};
extern STRUCT_HARDBOTTOM_CALLS struct_hardbottom_calls;

extern Q3D_SETTINGS q3d;

void Q3D_DEFAULT();
void Q3D_CARDS(const std::string& keyword, bool& found);
void Q3D_ALLOC();
void Q3D_PRINT();
void Q3D_EVAL();
// The current the waves see at every active cell (u out, v out): until the profiles are built,
// the depth mean less the wave mass flux, (u - us, v - vs), at a wet cell and 0 at a dry one;
// dummy cells are not written.
void Q3D_WAVE_VEL(Array1<float>& uw, Array1<float>& vw);

}  // namespace tav
