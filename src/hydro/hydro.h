// Hydrodynamics: the routines of the hydrodynamic parameters, the flow step, wetting and drying,
// friction (friction.h), vegetation (vegetation.h) and eddy viscosity; their records are in
// flow_state.h (parameters and flow state) and linsys.h (the coefficients being assembled).
// Built so far: the parameters, cards, derived settings and summary; the flow-state allocation;
// wetting and drying with the wall distance; initial face values and fluxes; friction, vegetation
// and eddy viscosity; the static sources, the momentum and pressure-correction systems with
// their face fluxes, and the velocity-pressure correction of one outer iteration; of the flow
// step its control (convergence test, step maxima, its lines, the debug-mode checks,
// recalculation with a halved step) and its close (face velocities, water level, flux-boundary
// check), and FLOW_IMP, which runs them in order.
#pragma once

#include <array>
#include <functional>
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
// Starts watching the processors that other programs keep busy, so that the flow's first step
// already keeps its team to the free ones (called as the set-up begins).
void watch_machine_from_setup();
// Wet flags of every cell and the depth, narrow channels, ponds, edge flags, start values of
// newly wet cells, the wall distance (MIXING-LENGTH) and the faces whose wet state changed.
void FLOW_WETDRY();
// Whether the last FLOW_WETDRY left any cell or face wet or dry other than the previous time
// level had it.
bool wet_set_changed();
// The state the first step's wetting and drying starts from, after the set-up's wet and dry
// cells: the previous flags are the present ones, and a dry cell holds the water above its bed
// (none where its bed lies above the level).
void FLOW_WETDRY_START();
// The wet and dry cells of the state a run starts from: FLOW_WETDRY, and again with ponding
// switched on for the rest of the run when it leaves every active cell dry (a closed basin has no
// open boundary for its water to reach, so without ponding it would hold no water at all).
void FLOW_WETDRY_SETUP();
// dist(i), i = 1..ncells: distance to the nearest dry cell (dummy cells included, i itself not),
// centre distance less half the dry cell's width; 1e6 when none is nearer.
void DISTANCE2WALL(Array1<float>& dist);
// Velocity gradients, face values of p, face depths and the gradient of p.
void FLOW_GRAD_INTERP();
// Face depths hk from the face values pk, and the Green-Gauss gradient of p from them (on a mesh
// the cell gradient of p of the derivative settings).
void flow_face_depths();
// Its two parts, for a phase that shares its region: the pass over the cells (by every thread of
// the caller's region, each writing its own cells, no barrier), then on a mesh the gradient of p.
void face_depth_pass();
void face_depth_mesh_gradient();
// The pass over the cells lo..hi alone, on the calling thread.
void face_depth_cells(int lo, int hi);
// Eddy viscosity of the cells by the turbulence model (with the wave terms when waves are
// present), extended at the edges of the wet area, then at the faces (0 on faces with a dry side
// and around rubble mounds).
void FLOW_EDDYVIS();
// Its parts, for a phase that shares its region: the cell values by the model (by every
// thread of the caller's region, each its own cells, no barrier), then, after the region, the
// edges, the faces and the mounds. The cell values read only the cells' own depth, friction and
// gradients; which cells the edges take depends only on the wet state.
void eddy_cell_values_begin();  // before the region
void eddy_cell_values_pass();
// The cell values of lo..hi alone, on the calling thread: runs of cells may go to any thread.
void eddy_cell_values_cells(int lo, int hi);
void eddy_edges_and_faces();
// The same, with the face values left to the next pass over the cells, where every cell sets
// its own faces (as the owner of each computes them: the same bits) before it reads them: the
// momentum systems of the next outer iteration, or the end of the step. eddy_faces_cells sets
// lo..hi's faces while they are due (any thread, no barrier); eddy_faces_done, after that
// pass's region, says every cell has; eddy_faces_now sets them all where they are still due
// (before anything else reads them: a step computed again). Where rubble mounds set faces of
// neighbouring cells the faces are set at once.
void eddy_edges_faces_later();
void eddy_faces_cells(int lo, int hi);
void eddy_faces_done();
void eddy_faces_now();
// Wave fields act on the flow: the run mode says waves are present (3 or more) and the coupling
// has allocated the flow-side wave fields.
bool flow_waves_present();
// Face fluxes from the interpolated normal velocity, the flux-boundary faces, and flux1 = flux.
void FLOW_CONVFLUX();

// ---- Flow-step control: convergence, statistics, checks, recalculation, end of step --------

// Classifies the outer iteration hydro.iter of hydro.maxiter from the residual norms rmsres(1..3),
// their ratios to the step's reference norms (those of iteration 2), their decrease since the
// recorded iteration and the step maxima; sets run_control.solstatus and the records. With
// DEBUG_MODE some decisions write a line. A norm that is not a number fails the step.
void FLOW_CONV_TEST();
// Signed p, u, v of largest magnitude over the wet active cells and their cells (lowest index on
// equal magnitudes, full-grid IDs where the grid has them) into hydro.*stepmax; with `print`
// nonzero also the maxima line on the console and in the log, unless a value is out of bounds.
void FLOW_STEP_STAT(int print);
// The same in parts, for a phase that shares its region: step_stat_begin() before the region,
// step_stat_pass() by every thread of it (its own cells, no barrier), then step_stat_from_pass
// while p, u and v of the cells are as the pass saw them.
void step_stat_begin();
void step_stat_pass();
// The cells lo..hi alone, by a thread of the region that may take runs in any order.
void step_stat_cells(int lo, int hi);
void step_stat_from_pass(int print);
// The maxima line of the values as they stand.
std::string step_stat_line();

// The lines of the flow step: the step line (ntime, dt, time), the iteration header, and the
// line of outer iteration `iter` with the residual norms rmsres(1..3).
std::string flow_step_line();
inline constexpr std::string_view kFlowIterHeader = " Flow: iter    p_res          U_res          V_res";
std::string flow_iter_line(int iter);
// The step header: an empty line in the log, the step line and the iteration header on the
// console and in the log.
void write_flow_step_header();
// The progress lines of a pass before its convergence test: line 1 at the second pass, and the
// line of every niterprint-th pass, on the console only.
void write_flow_progress(int iter);
// The line of the pass that ends the iterations (converged, last allowed, or failed by the
// convergence test): on the console unless the progress already showed it (or, when converged
// with DEBUG_MODE, a decision line did), always in the log.
void write_flow_closing_line(int iter, bool converged);

// The coefficient checks (nothing without DEBUG_MODE): every NaN entry of the momentum
// system (su, sv, spu, spv, acoef) is reported with its cell's dump and fails the status; the
// debug datasets follow once after all cells.
void FLOW_MOMENTUM_NAN_CHECK();
// The same for the scalar system of equation `code` (su, sp, acoef): 1 the pressure correction
// of the flow step, 4 sediment, 5 salinity; the debug datasets once, after the first cell with
// a NaN.
void COEF_NAN_CHECK(int code);

// The recovery of a failed step: dt halved once more (dtbase / 2^nhalf), the time moved back to
// the start of the step plus the new dt (never before tstart), the previous time level restored
// in every cell (dummy cells too; sediment and salinity when on) and the fields of the start of
// a step rebuilt. At the eighth halving it stops the run ("ERROR: Model is divergent").
void FLOW_RECALCULATE();
// Runs attempt() until it does not fail: after each failed attempt (attempt() returns true)
// FLOW_RECALCULATE, which ends the loop by the stop at the halving limit, so at most eight
// attempts run. A loop, not a recursion, so a failing step never deepens the stack.
void flow_step_attempts(const std::function<bool()>& attempt);

// End of a completed step: viskflow = visk; each wet cell's velocity clipped into the range of
// its face velocities (grids without polygon cells); eta from p (-999 at dry cells, whose u, v,
// us, vs become 0; h = hdry counts as dry); a warning at every flux boundary whose face fluxes
// miss its discharge by more than 0.1 %; the outside cells of the water-level boundaries.
void VELFACE_ETA();
// Its loops over each thread's share of the cells, inside a region (no barrier; each thread
// writes only its own cells), then its boundary work after the region.
void velface_eta_pass();
void velface_eta_boundaries();
// The flux-boundary check of VELFACE_ETA alone.
void flux_boundary_check();

// ---- One outer iteration of the implicit step: momentum, pressure correction, correction ----
// Time terms of the step (two- or three-level by flow_time.iorder), wave forcing and the
// fixed-frame wind stress: su0, sv0, sp0, sup0, spp0 of the active cells.
void FLOW_SRCSNK_STATIC();
// The same left to the first momentum systems' pass of the step, each run of cells its own
// sources before it reads them (flow_srcsnk_static_cells while they are due, any thread, no
// barrier; flow_srcsnk_static_done after that pass's region): a region fewer a step. Nothing
// reads them before that pass.
void flow_srcsnk_static_later();
void flow_srcsnk_static_cells(int lo, int hi);
void flow_srcsnk_static_done();
// The u and v systems in linsys (acoef by the weighting function f of the scheme, su, sv, the
// common sink sp) and fricsink, from the static sources and the current iterate. run_tail(first,
// last), where given, follows each run of cells' passes on the thread that did them.
void COEFFSOURCESINK_UV(AcoefFn f, const std::function<void(int, int)>& run_tail = {});
// Face fluxes by momentum interpolation from dcoef, uhat, vhat and p; the skew routine also moves
// the values of joint cells to the faces' normal lines, and the pressures of polygon cells, that
// part bounded by the pressure difference across the face (hydro/skewness.h).
void FLOW_IMP_FLUX_NOSKEW();
void FLOW_IMP_FLUX_SKEW();
// The pressure-correction system in linsys from the momentum systems the u and v solves left:
// dcoef, dsum, uhat, vhat, the face fluxes (boundary faces by BOUND_FLUX_FACES) and acoef, su, sp.
// dry_rows: the dry cells' rows and sources also as BOUND_PP then sets them (bound_pp_dry_cell, in
// the same pass), so that bound_pp_open does the rest of BOUND_PP.
void COEFSOURCESINK_PP(bool dry_rows = false);
// On a mesh with the skewness correction, where a polygon face's skewed part of p is bounded by its
// orthogonal part (hydro/skewness.h), the face flux follows a change of p across the face by that
// share more or less: ppshare holds 1 + the share (1 where unbounded) from p and its gradient as
// they stand, for the pressure-correction coefficients and PVFC of the pass. This sizes ppshare;
// COEFSOURCESINK_PP's face loop fills it. False, with ppshare emptied, where there are none (no
// polygon cells, cells of other kinds beside them, or no skewness correction).
bool pressure_skew_shares();
// Whether pressure_skew_shares acts on this grid and settings.
bool skew_shares_act();
// The u and v momentum solves (SOLVE_PAIR of codes 2 and 3 with linsys's momentum systems), then
// COEFSOURCESINK_PP in their region, each run of cells once the solves' last update has reached
// it: true where done; false, with nothing done, where the two cannot share a region.
bool solve_uv_pp_system(bool dry_rows);
// Right after the momentum systems, at an outer iteration whose pressure-correction solve renews
// its factors: the pressure-correction matrix that COEFSOURCESINK_PP and BOUND_PP are expected to
// assemble, factorised ahead on a side thread while u and v are solved (factorise_ahead). False
// when nothing was started (no renewal due, one thread, or boundary terms that depend on the
// momentum solution).
bool PRESSURE_CORRECTION_AHEAD();
// The solved pp applied: u, v, flux, p (all of pp), h, the boundary dummies; pp keeps 0.2 of
// itself and dppx, dppy its gradient. With velocity_gradients, then the gradients of the corrected
// u and v into dux, duy, dvx, dvy (GRADXYVEC with the derivative settings), in the same region
// where they can share it.
void PVFC(bool velocity_gradients = false);
// PVFC(true) with a third pass in its region: once a run of cells is corrected, with its
// dummies, and so are the runs its stencil reaches, refresh(lo, hi) on the run's cells (a pass
// that reads the new p, h, u, v and gradients at its cells and their neighbours' and dummies, and
// writes at its cells alone). False, with nothing done, where the correction cannot go that way:
// the caller then calls PVFC and refreshes after it.
bool pvfc_and_refresh(const std::function<void(int, int)>& refresh);
// The pressure correction's SOLVE (code 1), then pvfc_and_refresh's passes in the solve's region,
// each run of cells once the solve's last update has reached the cells it reads: true where done;
// false, with nothing done, where the solve or the correction cannot share a region.
bool solve_pp_pvfc_and_refresh(const std::function<void(int, int)>& refresh);

}  // namespace tav
