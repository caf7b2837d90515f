// Depth-induced breaking of the wave model and the lookups of the forward-reflection list. The
// breaking formulas give the sink rate dbr (1/s, 0 or more) that the column system puts on its
// diagonal, and mark the breaking planes of the column: brk_flag 1 where the formula
// dissipates, brk_diss the dissipation per unit water density (0 or negative). Only iwvbk 2
// (breaking fraction of a Rayleigh distribution cut at Hmax) and 4 (the fraction from the error
// function) are reached in a run; the option handling maps every other value to 2. g = 9.806.
#pragma once

#include "core/array.h"

namespace tav {

// Largest height of a wave of wave number k (rad/m) in depth h (m): with x = k h and
// gamma = 0.76 x + 0.29, hmax = 0.88 / max(k, 1e-6) tanh(gamma x / 0.88). The slope s is accepted
// and not used.
float WAVE_HMAX(float h, float s, float k);

// Breaking fraction qb, dissipation d and sink rate dbr of waves of rms height hrms and peak
// frequency fp (Hz) under the limit hmax: qb = 1 at or above it, else 15.7053 exp(-2.754 /
// (hrms/hmax)^1.342); d = -2.4525 fp qb hmax^2 and dbr = -(8/g) d / hrms^2 when qb > 0.02 (flag
// 1), zeros otherwise. Below hrms 1e-4 everything is 0 and qb is left as it was.
void BREAK_QB_DISS(float hmax, float hrms, float fp, float& qb, float& d, int& flag, float& dbr);
// The same with qb = 1 + 0.942809 (R^3 + 1.5 R) exp(-R^2) - erf(R), R = hmax / hrms, limited to
// 0..1, d = -2.601269 fp qb hrms^3 / max(h, 1e-4), breaking when qb > 0.05.
void BREAK_ERF_DISS(float h, float hmax, float hrms, float fp, float& qb, float& d, int& flag, float& dbr);

// The breaking formulas of row j of column i, segment row q (its peak tables hpk, sigpk, cpk,
// lpk, slopepk), cell type t: each clears dbr and the breaking planes of the cell, then forms
// them from the row height rowhgt(j) (hrms = rowhgt / sqrt 2).
void WAVE_BREAK_QB(float& dbr, int t, int i, int q, int j);     // iwvbk 2
// iwvbk 4: nothing breaks in the backward pass or behind land (t >= 6).
void WAVE_BREAK_ERF(float& dbr, int t, int i, int q, int j);
// iwvbk 1: the exceedance of a breaker height from the peak wave length and the slope over the
// march step, carried on where the previous column broke.
void WAVE_BREAK_LIMIT(float& dbr, int t, int i, int q, int j, float f);
// iwvbk 3: a dissipation growing with the steepness hrms kp / 0.6.
void WAVE_BREAK_KH(float& dbr, int t, int i, int q, int j);
// Any other iwvbk: a breaker height from the deep-water wave length (wlen0), the slope and, on an
// opposing current (u < 0), a current factor.
void WAVE_BREAK_GODA(float& dbr, int t, int i, int q, int j, float u, float v, float f);

// Wall angle (degrees) and reflection coefficient of the first forward-reflection cell (i, j) of
// the list; 0 when the cell is not in it.
float FREF_ANGLE(int i, int j);
float FREF_COEF(int i, int j);

// Breaking over the flow cells 1..grid.ncells from their wave height H, period T (s), direction
// dir (rad), depth h and current (a, b): the fraction qb and the sink rate dbr of BREAK_QB_DISS with
// the limit of the flow side's wave number and the bed slope along the waves, the height scaled
// up by the start-up ramp. Nothing in the model calls it.
void FLOW_CELL_BREAKING(const Array1<float>& H, const Array1<float>& T, const Array1<float>& dir,
                        const Array1<float>& h, const Array1<float>& a, const Array1<float>& b, Array1<float>& qb,
                        Array1<float>& dbr);

}  // namespace tav
