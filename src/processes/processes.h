// Additional flow processes: salinity, hydraulic structures and quasi-3D profiles. For now:
// their switches and the salinity levels that the time loop shifts, defaults, card handlers
// that take no card, and empty set-up, summaries and steps.
#pragma once

#include <string>

#include "core/array.h"

namespace tav {

struct SAL_DATA {
  bool calcsal = false;  // CALC_SALINITY
  Array1<float> sal, sal1, sal2;
  Array1<float> rsal;  // normalised residual of the salinity solve, per cell
};

// What current the waves see (the quasi-3D card's word, stored as its position).
enum : int { kWaveVelNone = 0, kWaveVelMean = 1, kWaveVelSurface = 2, kWaveVelWeighted = 3 };

struct Q3D_SETTINGS {
  bool q3don = false;
  bool q3dtoflow = false;  // the dispersion terms act on the flow
  int WAVE_EFFECTIVE_VELOCITY = kWaveVelMean;
  Array1<float> f3dxx, f3dxy, f3dyy;  // dispersion terms (m^3/s^2), ncellsD
  Array1<float> f3du, f3dv;           // their force per unit area (m^2/s^2), written by the flow
};

extern SAL_DATA saldata;
extern Q3D_SETTINGS q3d;

void STRUCT_DEFAULT();
void STRUCT_CARDS(const std::string& keyword, bool& found);
void STRUCT_INIT();
void STRUCT_PRINT();
// Structure hooks of the flow step (none until structures are built): the wet flags of tide-gate
// and weir cells; the flags of structure cells and their wet neighbours copied from src to dst
// (the seeds of pond removal); zero face viscosity around rubble mounds.
void STRUCT_WETDRY();
void STRUCT_WETDRY_KEEP(const Array1<int>& src, Array1<int>& dst);
void STRUCT_EDDYVIS();
// End of a flow step: the velocities beside open tide gates and weirs, and the structure
// discharges of the step (none until structures are built).
void STRUCT_VELFACE();
void STRUCT_WRITE();
// Structure terms of the flow step (none until structures are built): the discharges of tide
// gates, weirs and culverts and their derivatives by the levels on both sides (called at the end
// of every boundary face-flux update); their terms in the u and v systems (acoef, su, sv, spu,
// spv, after the boundary terms) and in the pressure-correction system (su, sp).
void STRUCT_FLUX();
void STRUCT_COEF_UV();
void STRUCT_COEF_PP();

void SAL_DEFAULT();
void SAL_CARDS(const std::string& keyword, bool& found);
void SAL_INIT();
void SAL_PRINT();
void SAL_IMP();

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
