// Hydrodynamics: the routines of the hydrodynamic parameters, the flow step, wetting and drying,
// friction and vegetation; their records are in flow_state.h (parameters and flow state) and
// linsys.h (the coefficients being assembled). Built so far: the parameters with their defaults,
// the time cards of the flow clock, HYDRO_INIT's clock reset, thread count and flow-state
// allocation, and the level arrays that UPDATE shifts. The flow step itself is empty: it reports
// a converged step.
#pragma once

#include <string>

#include "hydro/flow_state.h"
#include "hydro/linsys.h"

namespace tav {

void HYDRO_DEFAULT();
void HYDRO_CARDS(const std::string& keyword, bool& found);
void HYDRO_INIT();
void HYDRO_SUMMARY();
void HYDRO_DEALLOC();
// Sizes the flow state to the grid (ncellsD cells by nmaxfaces slots), all zero.
void HYDRO_ALLOC(int ncellsD, int nmaxfaces);

// The solver cards (MATRIX_SOLVER, relaxation, SOR constant, iteration limits); part of
// HYDRO_CARDS.
void hydro_solver_cards(const std::string& keyword, bool& found);
// Part of HYDRO_INIT: a five-point solver type on a grid that cannot take it (as SOLVER_INIT
// found) becomes GMRES (with a warning and its storage), limits that no card gave take the defaults of the type in
// force, the base limits copy the limits, the RMS residuals are reset.
void hydro_solver_init();

void FLOW_IMP();
void FLOW_WETDRY();
void FLOW_GRAD_INTERP();
void FLOW_EDDYVIS();
void FLOW_CONVFLUX();

void FRIC_DEFAULT();
void FRIC_CARDS(const std::string& keyword, bool& found);
void FRIC_INIT();
void FRIC_SUMMARY();
void FRIC_EVAL();

void VEG_DEFAULT();
void VEG_CARDS(const std::string& keyword, bool& found);
void VEG_INIT();
bool vegetation_on();

}  // namespace tav
