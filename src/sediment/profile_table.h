// The total-load correction factor of a size class: how fast its sediment moves relative to the
// depth-averaged current, the depth integral of velocity times concentration over the mean
// velocity times the integral of concentration. Under a logarithmic velocity profile it depends
// on the relative roughness x = z0/h and one shape parameter of the concentration profile: P =
// ws h / eps for an exponential profile, the Rouse number R = ws / (0.4 u*) for a Rouse profile.
// It is tabulated once at set-up, 120 values of x by 100 of the parameter, and interpolated
// bilinearly in every transport step.
#pragma once

#include "core/array.h"

namespace tav {

// The table of the profile kind that the correction method selects (the two never exist
// together), with its axes as origin and step: positions follow without a search. Read-only after
// PROFTAB_INIT, so the lookups may run on every thread.
struct PROFILE_TABLE {
  int kind = 0;           // 0 none (constant factor), 1 exponential, 2 Rouse
  Array2<float> proftab;  // (nx, ny)
  int nx = 0;             // relative roughness x_i = xorig + (i-1) xstep
  float xorig = 0.0f, xstep = 0.0f;
  int ny = 0;  // profile parameter y_j = yorig + (j-1) ystep
  float yorig = 0.0f, ystep = 0.0f;
};

extern PROFILE_TABLE proftable;

// Builds the table that `corr_method` of the sediment settings selects: 1 exponential, 2 (or any
// other positive code) Rouse; with 0 (a constant factor) no table exists.
void PROFTAB_INIT();
// The factor at x = z0/h and P (exponential table) or R (Rouse table). A position beyond an axis
// end takes the edge value.
float PROFTAB_LOOKUP_EXP(float x, float P);
float PROFTAB_LOOKUP_ROUSE(float x, float R);
// The exponential-profile factor in closed form (the exact integral from z = 30 z0 to the
// surface), kept in [0.1, 1]. The table, a 100-level sum, lies below it by up to 13%.
float BTK_EXP_EXACT(float x, float P);

}  // namespace tav
