// The implicit flow step. One step is built and solved in outer iterations of a SIMPLEC-type
// pressure-correction scheme:
//   momentum    a_P u_P = sum a_nb u_nb + su   (and v)   with the previous iterate's p gradient,
//   continuity  a_P pp_P = sum a_nb pp_nb + su            from the momentum-interpolated fluxes,
//   correction  u, v, p and the face fluxes from pp,
// then the fields the next pass reads (gradients, face values, friction, viscosity). The
// convergence test after each pass decides whether the step is done, goes on, or failed; a
// failed step is computed again with half the step (FLOW_RECALCULATE), as a loop of attempts.
//
// The order of the actions is fixed here; what each does belongs to its own file.
#include "boundary/boundary.h"
#include "core/console.h"
#include "core/parallel.h"
#include "core/platform.h"
#include "core/sync_count.h"
#include "grid/grid.h"
#include "hydro/flow_step_internal.h"
#include "hydro/friction.h"
#include "hydro/hydro.h"
#include "met/met.h"
#include "met/wind_data.h"
#include "numerics/advection.h"
#include "numerics/der_lib.h"
#include "numerics/intp_lib.h"
#include "processes/processes.h"
#include "services/run_records.h"
#include "solvers/solvers.h"
#include "steering/steering.h"

namespace tav {

namespace {

// The weighting function and the deferred correction of the momentum equations by the scheme
// code: the implicit schemes correct only the skewness of joint and polygon faces, the others
// move their higher-order convection into the sources from the previous pass's gradients.
// The momentum systems; true where their pass also made the wet/dry and wall terms of the cells
// off the boundary strings, which the strings neither read nor write (a deferred correction adds
// to the sources after the pass, so the terms then wait for BOUND_UV).
bool momentum_coefficients() {
  FLOW_STATE& f = flow;
  LINSYS_COEFS& L = linsys;
  const AdvectionChoice c = select_advection(hydro.iadvect, EquationKind::kMomentum, is_regular_grid(), hydro.skewcorr);
  if (c.defcor == DefcorRoutine::kNone) {
    const std::vector<unsigned char>& strings = bound_uv_string_cells();
    COEFFSOURCESINK_UV(c.acoef, [&strings](int first, int last) {
      for (int i = first; i <= last; ++i)
        if (strings[static_cast<size_t>(i)] == 0) bound_uv_cell(i);
    });
    return true;
  }
  COEFFSOURCESINK_UV(c.acoef);
  switch (c.defcor) {
    case DefcorRoutine::kDEFCORPARAGRADVEC: DEFCORPARAGRADVEC(f.dux, f.duy, f.dvx, f.dvy, L.su, L.sv); break;
    case DefcorRoutine::kDEFCORHLPAGRADVEC: DEFCORHLPAGRADVEC(f.u, f.v, f.dux, f.duy, f.dvx, f.dvy, L.su, L.sv); break;
    case DefcorRoutine::kDEFCORGAMMAGRADVEC:
      DEFCORGAMMAGRADVEC(c.weight, f.u, f.v, f.dux, f.duy, f.dvx, f.dvy, L.su, L.sv);
      break;
    default: break;
  }
  return false;
}

// Wind and pressure at the step's time, each evaluation only while its input is in force.
void wind_pressure_eval() {
  if (wind.windcurve_on) WIND_CURVE_EVAL();
  if (wind.prescurve_on) PRES_CURVE_EVAL();
  if (wind.windfield_on || wind.presfield_on) WINDPRESFIELD_EVAL();
  if (wind.metsta_on) METSTA_EVAL();
}

bool failed() { return run_control.solstatus == STATUS_FAILED; }

// Whether the correction and the refresh went on in the pressure-correction solve's region, and
// the pressure-correction system in the momentum solves'.
bool corrected_in_solve = false;
bool pp_system_in_solves = false;

BusyElsewhere machine;
bool machine_seen = false;

// About once a second the flow's team follows the processors that other programs leave free,
// never more than the team sized to the grid: on a computer whose processors are all busy a
// team's barriers wait for threads the system cannot run. Its barriers poll long only while the
// team has its processors to itself. The results are the same bits on any team. The first figure
// takes the set-up's time, a tenth of a second or more, so that the first steps on a busy
// computer do not wait a second at the barriers of a team it cannot run.
void fit_team_to_free_processors() {
  if (hydro.nthreads <= 1) return;
  const double busy = machine.sample(machine_seen ? 1.0 : 0.1);
  if (busy < 0.0) return;
  machine_seen = true;
  const int processors = processors_online();
  const int team = threads_for_free_processors(hydro.nthreads, busy, processors, grid.ncells);
  omp_set_num_threads(team);
  team_wait_for_machine(static_cast<double>(processors) - busy + 0.5 >= static_cast<double>(team));
}

}  // namespace

namespace flow_step_detail {

namespace {

// The step length and time scheme of the pressure-correction factors renewed at the last
// step's third pass; none where that pass did not renew them.
struct PressureFactorsMade {
  float dt = -1.0f;
  int iorder = 0;
  bool operator==(const PressureFactorsMade&) const = default;
};
PressureFactorsMade pressure_factors_made;

}  // namespace

void step_begin() {
  fit_team_to_free_processors();
  // Each thread's share of the loops from its speed over the last step (processors differ).
  update_shares(omp_get_max_threads());
  const SyncPhase phase("step begin");
  // Every equation renews its solver's factors at its first solve of the step (and of the step
  // computed again after a halving); later outer iterations reuse them while they work. A mesh's
  // pressure correction (skew shares) renews its factors again at each step's third pass, and
  // few faces change their shares after it: those factors precondition the next step's first
  // passes as well as fresh ones, where that step has the same length and time scheme and the
  // same wet cells and faces. They are kept there, a factorisation fewer a step.
  for (int e = 0; e < kFactorEquations; ++e)
    if (e != 1) renew_factors(e);
  BOUND_UPDATE();
  FLOW_WETDRY();
  const FLOW_TIME& t = flow_time;
  const PressureFactorsMade now{t.dt, t.iorder};
  if (!(pressure_factors_made == now) || wet_set_changed() || !skew_shares_act()) renew_factors(1);
  if (run_control.waveon) WAVE_WETDRY();
  wind_pressure_eval();
  write_flow_step_header();
  flow_srcsnk_static_later();  // formed in the first momentum systems' pass
  hydro.iter = 1;
}

void momentum_system() {
  const SyncPhase phase("momentum assembly");
  // The pressure-correction coefficients of a mesh follow the bounded shares of the pass's p.
  // Hundreds of faces change theirs with the step's first correction and few after its second:
  // the pressure correction renews its factors at the third pass, so that factors of an earlier
  // matrix do not precondition the rest of the step poorly (taking twice the solver's iterations
  // and renewing every other pass). Renewed at the second pass, they cost 2-3 % more of the
  // step's work (later renewals the solvers' rule forced, and Krylov steps).
  const bool shares = pressure_skew_shares();
  if (hydro.iter == 1) pressure_factors_made = {};
  if (shares && hydro.iter == 3) {
    renew_factors(1);
    pressure_factors_made = {flow_time.dt, flow_time.iorder};
  }
  BOUND_FLUX_DIST();
  if (wind.windframe == 1) WIND_LAGRANGIAN_UPDATE();
  const bool cells_done = momentum_coefficients();
  BOUND_UV(cells_done);
  if (run_control.debugmode) FLOW_MOMENTUM_NAN_CHECK();
}

bool momentum_solves() {
  const SyncPhase phase("momentum solves");
  FLOW_STATE& f = flow;
  LINSYS_COEFS& L = linsys;
  // u, then v unless u failed; side by side where both keep their factors. Where it can, the
  // pressure-correction system follows in their region (the same bits): a region fewer.
  // BOUND_PP's dry cells' rows are set in the assembly's last pass.
  pp_system_in_solves = solve_uv_pp_system(true);
  if (!pp_system_in_solves) SOLVE_PAIR(L.acoef, L.su, L.spu, f.resu, f.u, 2, L.sv, L.spv, f.resv, f.v, 3);
  return !failed();
}

void pressure_correction_system() {
  const SyncPhase phase("pressure-correction assembly");
  if (!pp_system_in_solves) COEFSOURCESINK_PP(true);
  bound_pp_open();
  if (run_control.debugmode) COEF_NAN_CHECK(1);
}

namespace {

// The face values of p (all the faces of a cell, set by whoever takes the cell), the face depths,
// the friction, the eddy viscosity's cell values and the step maxima each read and write only the
// cell itself: one pass without a barrier. What follows writes dummies, boundary faces and the
// viscosity's edges, which none of them reads.
void refresh_begin() {
  eddy_cell_values_begin();
  step_stat_begin();
}
void refresh_cells(int lo, int hi) {
  FLOW_STATE& f = flow;
  intp_cell2face_cells(f.p, 1, f.pk, f.dpx, f.dpy, lo, hi);
  face_depth_cells(lo, hi);
  fric_eval_cells(lo, hi);
  eddy_cell_values_cells(lo, hi);
  step_stat_cells(lo, hi);
}

}  // namespace

bool pressure_correction_solve() {
  const SyncPhase phase("pressure-correction solve");
  // Where the skew corrections do not act, the correction and the refresh follow the solve in its
  // region (the same bits): a region fewer.
  refresh_begin();
  corrected_in_solve = !intp_skew_acts() && solve_pp_pvfc_and_refresh(refresh_cells);
  if (!corrected_in_solve) SOLVE(linsys.acoef, linsys.su, linsys.sp, flow.respp, flow.pp, 1);
  return !failed();
}

bool solve_pass() {
  sync_count_pass();
  momentum_system();
  // The pressure-correction matrix hardly depends on the u and v solves: where its factors are
  // due, they are made beside those solves, off the path of the step.
  {
    const SyncPhase phase("pressure-correction factors ahead");
    PRESSURE_CORRECTION_AHEAD();
  }
  if (!momentum_solves()) return false;
  pressure_correction_system();
  return pressure_correction_solve();
}

void correct_and_refresh() {
  const SyncPhase phase("correction and refresh");
  FLOW_STATE& f = flow;
  // Where the skew corrections do not act, the refresh is the correction's third pass, each run
  // of cells once it and its neighbours are corrected: one region for both (the solve's, where
  // it could take them).
  const bool skew = intp_skew_acts();
  if (!corrected_in_solve && (skew || !pvfc_and_refresh(refresh_cells))) {
    PVFC(true);
    if (skew) {
      // The skew corrections read other cells' faces: every thread its own share, a barrier
      // between.
#pragma omp parallel
      {
        intp_cell2face_in_region(f.p, 1, f.pk, f.dpx, f.dpy);
        face_depth_pass();
        fric_eval_passes();
        eddy_cell_values_pass();
        step_stat_pass();
      }
    } else {
      // By runs of cells, one after another: a thread through its own share takes runs of a
      // slower one's, so that a processor slowed for a moment by other work does not hold the
      // whole team at the region's end.
      StealRanges runs(1, grid.ncells, omp_get_max_threads());
#pragma omp parallel
      runs.run(refresh_cells);
    }
  }
  face_depth_mesh_gradient();
  BOUND_FLUX_DIST();
  BOUND_FLUX_FACES();
  // The viscosity's face values are set by the next pass over the cells: a region fewer.
  eddy_edges_faces_later();
  if (q3d.q3d_on) Q3D_EVAL();
  step_stat_from_pass(0);
}

PassEnd end_pass() {
  const SyncPhase phase("convergence test");
  HYDRO_PARAMS& hp = hydro;
  const int it = hp.iter;
  write_flow_progress(it);
  FLOW_CONV_TEST();
  const int status = run_control.solstatus;
  if (status == STATUS_FAILED) {
    write_flow_closing_line(it, false);
    FLOW_STEP_STAT(1);
    return PassEnd::kFailed;
  }
  if (status == STATUS_CONVERGED) {
    write_flow_closing_line(it, true);
    return PassEnd::kConverged;
  }
  // The last allowed pass ends the step with its status; iter then stands one past maxiter.
  if (it == hp.maxiter) write_flow_closing_line(it, false);
  hp.iter += 1;
  return PassEnd::kGoOn;
}

void step_close() {
  const SyncPhase phase("step close");
  // The friction and the step maxima read the clipped velocities of their own cells only; the
  // boundary work writes dummies, which neither reads. Each cell sets its viscosity faces before
  // it copies them.
  step_stat_begin();
#pragma omp parallel
  {
    const Range r = thread_range(1, grid.ncells);  // the cells velface_eta_pass takes
    eddy_faces_cells(r.first, r.last);
    velface_eta_pass();
    step_stat_cells(r.first, r.last);
    fric_eval_passes();
  }
  eddy_faces_done();
  velface_eta_boundaries();
  STRUCT_WRITE();
  step_stat_from_pass(1);
}

}  // namespace flow_step_detail

namespace {

using namespace flow_step_detail;

// One run of the step at the current dt; true when it failed and must be computed again.
bool flow_step_attempt() {
  sync_count_step();
  step_begin();
  while (hydro.iter <= hydro.maxiter) {
    if (!solve_pass()) return true;  // SOLVE has reported; no iteration or maxima line
    correct_and_refresh();
    const PassEnd e = end_pass();
    if (e == PassEnd::kFailed) return true;
    if (e == PassEnd::kConverged) break;
  }
  step_close();
  return false;
}

}  // namespace

void FLOW_IMP() { flow_step_attempts(flow_step_attempt); }

void watch_machine_from_setup() {
  machine = BusyElsewhere();
  machine_seen = false;
  machine.sample(0.0);
}

}  // namespace tav
