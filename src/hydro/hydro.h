// Hydrodynamics: the routines of the hydrodynamic parameters, the flow step, wetting and drying,
// friction (friction.h), vegetation (vegetation.h) and eddy viscosity; their records are in
// flow_state.h (parameters and flow state) and linsys.h (the coefficients being assembled).
// Built so far: the parameters, cards, derived settings and summary; the flow-state allocation;
// wetting and drying with the wall distance; initial face values and fluxes; friction, vegetation
// and eddy viscosity; the static sources, the momentum and pressure-correction systems with
// their face fluxes, and the velocity-pressure correction of one outer iteration. The flow step
// itself is empty: it reports a converged step.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "core/array.h"
#include "hydro/flow_state.h"
#include "hydro/friction.h"
#include "hydro/linsys.h"
#include "hydro/vegetation.h"
#include "numerics/advection.h"

namespace tav {

// Turbulence models: the code of TURBULENCE_MODEL is the word's position.
inline constexpr std::array<std::string_view, 6> TURBULENCE_MODEL_TABLE = {
    "CONSTANT", "FALCONER", "PARABOLIC", "SUBGRID-WU", "MIXING-LENGTH", "SUBGRID"};

void HYDRO_DEFAULT();
void HYDRO_CARDS(const std::string& keyword, bool& found);
void HYDRO_INIT();
void HYDRO_SUMMARY();
// The lines HYDRO_SUMMARY writes, from the settings as they stand.
std::vector<std::string> hydro_summary_lines();
void HYDRO_DEALLOC();
// Sizes the flow state and the linear-system arrays to the grid (ncellsD cells by nmaxfaces slots):
// every flag wet, every real 0; the two-back arrays only with three time levels
// (flow_time.iorder 2), dist2wall (1e8) only for MIXING-LENGTH.
void HYDRO_ALLOC(int ncellsD, int nmaxfaces);

// The solver cards (MATRIX_SOLVER, relaxation, SOR constant, iteration limits); part of
// HYDRO_CARDS.
void hydro_solver_cards(const std::string& keyword, bool& found);
// Part of HYDRO_INIT: a five-point solver type on a grid that cannot take it (as SOLVER_INIT
// found) becomes GMRES (with a warning and its storage), limits that no card gave take the defaults of the type in
// force, the base limits copy the limits, the RMS residuals are reset.
void hydro_solver_init();

void FLOW_IMP();
// Wet flags of every cell and the depth, narrow channels, ponds, edge flags, start values of
// newly wet cells, the wall distance (MIXING-LENGTH) and the faces whose wet state changed.
void FLOW_WETDRY();
// dist(i), i = 1..ncells: distance to the nearest dry cell (dummy cells included, i itself not),
// centre distance less half the dry cell's width; 1e6 when none is nearer.
void DISTANCE2WALL(Array1<float>& dist);
// Velocity gradients, face values of p, face depths and the gradient of p.
void FLOW_GRAD_INTERP();
// Face depths hk from the face values pk, and the Green-Gauss gradient of p from them.
void flow_face_depths();
// Eddy viscosity of the cells by the turbulence model (with the wave terms when waves are
// present), extended at the edges of the wet area, then at the faces (0 on faces with a dry side
// and around rubble mounds).
void FLOW_EDDYVIS();
// Wave fields act on the flow: the run mode says waves are present (3 or more) and the coupling
// has allocated the flow-side wave fields.
bool flow_waves_present();
// Face fluxes from the interpolated normal velocity, the flux-boundary faces, and flux1 = flux.
void FLOW_CONVFLUX();

// ---- One outer iteration of the implicit step: momentum, pressure correction, correction ----
// Time terms of the step (two- or three-level by flow_time.ntimelevels), wave forcing and the
// fixed-frame wind stress: su0, sv0, sp0, sup0, spp0 of the active cells.
void FLOW_SRCSNK_STATIC();
// The u and v systems in linsys (acoef by the weighting function f of the scheme, su, sv, the
// common sink sp) and fricsink, from the static sources and the current iterate.
void COEFFSOURCESINK_UV(AcoefFn f);
// Face fluxes by momentum interpolation from dcoef, uhat, vhat and p; the skew routine also moves
// the values of joint and polygon cells to the faces' normal lines.
void FLOW_IMP_FLUX_NOSKEW();
void FLOW_IMP_FLUX_SKEW();
// The pressure-correction system in linsys from the momentum systems the u and v solves left:
// dcoef, dsum, uhat, vhat, the face fluxes (boundary faces by BOUND_FLUX_FACES) and acoef, su, sp.
void COEFSOURCESINK_PP();
// The solved pp applied: u, v, flux, p (all of pp), h, the boundary dummies; pp keeps 0.2 of
// itself and dppx, dppy its gradient.
void PVFC();


}  // namespace tav
