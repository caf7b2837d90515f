// One sediment step after the flow step: the capacities and the other per-step quantities, outer
// iterations of one concentration solve per size class with the bed change, then the bed update,
// the new depth and the totals of the step.
#include <algorithm>
#include <cmath>
#include <string>

#include "core/console.h"
#include "core/fortran_format.h"
#include "core/parallel.h"
#include "core/stop.h"
#include "grid/grid.h"
#include "hydro/flow_state.h"
#include "hydro/friction.h"
#include "hydro/hydro.h"
#include "hydro/linsys.h"
#include "io/io.h"
#include "numerics/advection.h"
#include "numerics/der_lib.h"
#include "numerics/intp_lib.h"
#include "processes/processes.h"
#include "sediment/sediment.h"
#include "services/run_records.h"
#include "solvers/solvers.h"

namespace tav {

namespace {

constexpr float kMaxConc = 200.0f;  // kg/m^3, cap of CtstarP and Ctk

bool two_columns() { return sedpar.nsed > 1 && sedpar.SEDIMENT_COUPLING; }

std::string header() {
  return two_columns() ? " Sediment: iter      Ctk_res       errpbk" : " Sediment: iter      Ctk_res";
}

std::string iteration_line(int n) { return SED_ITER_LINE(n, sedstep.Ctk_res, sedstep.errpbk, two_columns()); }

// The vertical mixing of the formulas that do not give it themselves: the water column's eddy
// viscosity over the Schmidt number, the same for every class. Serial: one surface-stress call
// per cell.
void vertical_mixing() {
  SED_STATE& s = sedstate;
  const float schmidt = sedpar.SCHMIDT_NUMBER;
  for (int i = 1; i <= grid.ncells; ++i) {
    float tx = 0.0f, ty = 0.0f, us = 0.0f;
    Q3D_SURFSTRESS(i, tx, ty, us);
    const float eps = Q3D_EDDYVIS_VERT(flow.h(i), fricarr.taub(i), us) / schmidt;
    for (int k = 1; k <= sedpar.nsed; ++k) s.sedmix(i, k) = eps;
  }
}

void cap_potential_capacity() {
  Array2<float>& c = sedstate.CtstarP;
  parallel_for(1, c.size1(), [&](int i) {
    for (int k = 1; k <= c.size2(); ++k) c(i, k) = std::min(c(i, k), kMaxConc);
  });
}

// Class ks's concentration and gradients in and out of the solver's one-dimensional arrays.
void column_out(const Array2<float>& a, int ks, Array1<float>& col) {
  const int n = a.size1();
  if (col.size() != n) col.resize(n);
  for (int i = 1; i <= n; ++i) col(i) = a(i, ks);
}
void column_in(const Array1<float>& col, int ks, Array2<float>& a) {
  for (int i = 1; i <= col.size(); ++i) a(i, ks) = col(i);
}

void deferred_correction(const AdvectionChoice& c, const Array1<float>& phi, const Array1<float>& gx,
                         const Array1<float>& gy) {
  Array1<float>& su = linsys.su;
  switch (c.defcor) {
    case DefcorRoutine::kDEFCORHLPA: DEFCORHLPA(phi, su); break;
    case DefcorRoutine::kDEFCORGAMMA: DEFCORGAMMA(c.weight, phi, su); break;
    case DefcorRoutine::kDEFCORHLPAGRAD: DEFCORHLPAGRAD(phi, gx, gy, su); break;
    case DefcorRoutine::kDEFCORGAMMAGRAD: DEFCORGAMMAGRAD(c.weight, phi, gx, gy, su); break;
    case DefcorRoutine::kDEFCORPARAGRAD: DEFCORPARAGRAD(gx, gy, su); break;
    default: break;
  }
}

// One class's solve; false when the solver failed.
bool solve_class(int ks, const AdvectionChoice& adv) {
  SED_STATE& s = sedstate;
  SED_STEP_DATA& st = sedstep;
  COEFFSOURCESINK_C(adv.acoef, ks);
  column_out(s.Ctk, ks, st.phi);
  column_out(s.dCtkdx, ks, st.gx);
  column_out(s.dCtkdy, ks, st.gy);
  deferred_correction(adv, st.phi, st.gx, st.gy);
  BOUND_SED(ks);
  // The boundary copies reach the outside cells: take them into the solve's values.
  column_out(s.Ctk, ks, st.phi);
  if (run_control.debugmode) COEF_NAN_CHECK(4);
  SOLVE(linsys.acoef, linsys.su, linsys.sp, s.rsCtk, st.phi, 4);
  if (run_control.solstatus == STATUS_FAILED) return false;
  st.Ctk_res = std::max(st.Ctk_res, hydro.rmsres(4));
  for (int i = 1; i <= grid.ncells; ++i) s.rsCt(i) = std::max(s.rsCt(i), s.rsCtk(i));
  for (int i = 1; i <= st.phi.size(); ++i) st.phi(i) = std::min(std::max(st.phi(i), 0.0f), kMaxConc);
  column_in(st.phi, ks, s.Ctk);
  GRADXY(st.phi, 1, der.dermethod, der.slopelimiter, st.gx, st.gy);
  column_in(st.gx, ks, s.dCtkdx);
  column_in(st.gy, ks, s.dCtkdy);
  return true;
}

// The convergence test of an outer iteration; updates the previous-iteration values when it
// fails.
bool converged() {
  SED_STEP_DATA& st = sedstep;
  const SED_PARAMS& p = sedpar;
  const bool done = SED_CONV_TEST(p.single_grain_size, st.Ctk_res, st.Ctk_res_prev, st.errpbk, st.errpbk_prev,
                                  p.sed_conc_tol, p.sed_bed_tol);
  if (!done) {
    st.Ctk_res_prev = st.Ctk_res;
    if (!p.single_grain_size) st.errpbk_prev = st.errpbk;
  }
  return done;
}

// The bed of the step: zb = zb1 + dzb with the large-change warning, avalanching, the bed's
// gradients and face values, and the new depth with the suspended mass kept.
void bed_update() {
  SED_STATE& s = sedstate;
  GRID_DATA& g = grid;
  FLOW_STATE& f = flow;
  for (int i = 1; i <= g.ncells; ++i) {
    if (std::fabs(s.dzb(i)) > 0.5f * f.h(i)) {
      both("");
      both("WARNING: Large bed change");
      SED_CELL_DUMP(i, 1);
    }
    // The sum since the start in double, so that changes below zb's float spacing add up.
    s.dzbsum(i) = held_bed_change(s.zb1(i), s.zb0(i), s.dzbsum1(i)) + static_cast<double>(s.dzb(i));
    g.zb(i) = static_cast<float>(static_cast<double>(s.zb0(i)) + s.dzbsum(i));
  }
  if (sedpar.USE_AVALANCHING) {
    SED_AVALANCHE();
    for (int i = 1; i <= g.ncells; ++i) s.dzbsum(i) = held_bed_change(g.zb(i), s.zb0(i), s.dzbsum(i));
  }
  GRADXY(g.zb, 0, der.dermethod, 0, g.dzbx, g.dzby);
  INTP_CELL2FACE(g.zb, 0, g.zbk, g.dzbx, g.dzby);
  const float hdry = hydro.hdry;
  parallel_for(1, g.ncells, [&](int i) {
    const float hold = f.h(i);
    f.h(i) = std::max(hdry, f.p(i) / 9.81f - g.zb(i));
    if (f.h(i) > 2.0f * hdry && hold > 2.0f * hdry) {
      const float r = hold / f.h(i);
      for (int k = 1; k <= sedpar.nsed; ++k) s.Ctk(i, k) *= r;
    }
  });
}

}  // namespace

void SED_HIDING() {
  switch (sedpar.HIDING_EXPOSURE_FORMULA) {
    case 1: HIDEXPEGIAZAROFF(); break;
    case 2: HIDEXPPARKER(); break;
    case 3: HIDEXPWU(); break;
    case 4: HIDEXPASHIDAMICHIUE(); break;
    case 5: HIDEXPHAYASHI(); break;
    default: break;
  }
}

void SED_CAPACITY() {
  switch (sedpar.TRANSPORT_FORMULA) {
    case 1: SEDCAPAC_LUNDKAVO(); break;
    case 2: SEDCAPAC_VANRIJN(); break;
    case 3: SEDCAPAC_WATANABE(); break;
    case 4: SEDCAPAC_SOULSBY(); break;
    case 5: SEDCAPAC_WU(); break;
    default: break;
  }
}

std::string SED_ITER_LINE(int n, float res, float err, bool two) {
  std::string l = "     " + fmt_I(n, 10) + " " + fmt_E(res, 13, 4) + " ";
  if (two) l += fmt_E(err, 13, 4) + " ";
  return l;
}

bool SED_CONV_TEST(bool single, float r, float rp, float e, float ep, float tr, float te) {
  if (single) return r <= tr || std::fabs(r - rp) <= 1e-8f || std::fabs(r - rp) / std::max(rp, tr) <= 0.01f;
  // Several classes: the residual and the surface-fraction change must both pass, first
  // absolutely, then by their change, then by their relative change (the fractions only once
  // the residual has passed).
  bool a = r <= tr, b = e <= te;
  if (a && b) return true;
  a = a || std::fabs(r - rp) <= 1e-7f;
  b = b || std::fabs(e - ep) <= 1e-6f;
  if (a && b) return true;
  a = a || std::fabs(r - rp) / std::max(rp, tr) <= 0.01f;
  if (a) b = b || std::fabs(e - ep) / std::max(ep, te) <= 0.01f;
  return a && b;
}

void SED_IMP() {
  SED_PARAMS& p = sedpar;
  SED_STATE& s = sedstate;
  SED_STEP_DATA& st = sedstep;
  const float time = flow_time.timehrs;

  SED_HIDING();
  if (p.BEDSLOPE_TRANSPORT_FORMULATION == 1) BEDSLOPECOR_DEY();
  SED_CAPACITY();
  if (p.TRANSPORT_FORMULA != 1) vertical_mixing();
  if (p.BEDSLOPE_TRANSPORT_FORMULATION == 2) BEDSLOPECOR_BAILARD();
  cap_potential_capacity();
  SED_INFLOW_BC();
  // The morphology flag is kept where the friction reads it; the composition's card stays as read.
  p.CALC_MORPH_DURING_RAMP = !(p.MORPH_START_TIME > time || 1e-6f > p.MORPH_ACCEL_FACTOR);
  const bool morph = p.CALC_MORPH_DURING_RAMP;
  st.bedcomp_active = p.CALC_BED_COMPOSITION && p.BED_COMPOSITION_START_TIME <= time;
  ADAPTCOEF();
  if (p.corr_method == 1)
    BTKLOGEXP();
  else if (p.corr_method == 2)
    BTKLOGROUSE();
  if (p.nsed > 1) MIXING_LAYER();
  con(header());

  const int code = hydro.iadvect;
  AdvectionChoice adv = select_advection(code, EquationKind::kScalar, is_regular_grid(), hydro.skewcorr);
  if (adv.acoef == nullptr) adv.acoef = ACOEF_UPWIND;
  st.Ctk_res_prev = 0.0f;
  st.errpbk_prev = 0.0f;
  const int nmax = p.SEDIMENT_MAX_ITERATIONS;
  int n = 0;
  for (n = 1; n <= nmax; ++n) {
    st.Ctk_res = 0.0f;
    st.errpbk = 0.0f;
    s.rsCt.fill(0.0f);
    for (int ks = 1; ks <= p.nsed; ++ks) {
      if (!solve_class(ks, adv)) {
        WRITE_DEBUG();
        stop_run("", false);
      }
    }
    if (p.bedslope_diffusion_on) BEDSLOPE();
    if (p.WAVE_INDUCED_SED_TRANS) SED_WAVE_TRANS();
    if (p.single_grain_size)
      BEDCHANGE();
    else
      BEDCHANGESORT();
    STRUCT_SEDFIX();
    HARDBOTTOM_LIMIT();
    if (n == 1 || n % 10 == 0) con(iteration_line(n));
    const bool test = n >= nmax / 2 || st.Ctk_res < 1e-12f;
    if (test && converged()) break;
  }
  const int last = std::min(n, nmax);
  hydro.rmsres(4) = st.Ctk_res;
  if (!p.single_grain_size && st.bedcomp_active) BEDGRAD();
  {
    DiagBlock log;
    diag(header());
    diag(iteration_line(last));
  }
  // The loop has shown the first and every tenth iteration already.
  if (last != 1 && last % 10 != 0 && last < nmax - 1) con(iteration_line(last));
  if (!p.single_grain_size) {
    SEDPERCENTILE(50, s.d50);
    SEDPERCENTILE(90, s.d90);
  }

  if (morph) {
    bed_update();
  } else {
    parallel_for(1, grid.ncells, [&](int i) {
      s.dzb(i) = 0.0f;
      if (!p.single_grain_size)
        for (int k = 1; k <= p.nsed; ++k) s.dzbk(i, k) = 0.0f;
    });
  }
  SED_TOTAL();
  SED_STEP_STAT();
  if (p.GLOBAL_SEDIMENT_BUDGET && morph) SED_BUDGET();
  BOUND_BED();
}

}  // namespace tav
