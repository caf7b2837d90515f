// The salinity step: the implicit advection-diffusion system of the depth-integrated salinity
// over the flow step just completed, solved by outer iterations of a deferred correction and one
// linear solve, then a one-line report of the wet cells.
#include <string>

#include "core/console.h"
#include "core/fortran_format.h"
#include "core/parallel.h"
#include "grid/grid.h"
#include "hydro/flow_state.h"
#include "hydro/hydro.h"
#include "hydro/linsys.h"
#include "numerics/advection.h"
#include "numerics/der_lib.h"
#include "processes/salinity.h"
#include "services/run_records.h"
#include "solvers/solvers.h"

namespace tav {

// Storage with the depths of the previous levels, in both the diagonal and the source, and the
// faces' conductances; no other source or sink. Each cell writes only its own row.
void COEFFSOURCESINK_SAL(AcoefFn acoef) {
  const GRID_DATA& g = grid;
  const FLOW_STATE& f = flow;
  const FLOW_TIME& t = flow_time;
  SAL_DATA& s = saldata;
  LINSYS_COEFS& ls = linsys;
  const float dt = t.dt, schmidt = s.schmidt;
  const bool two_level = t.iorder == 1;
  const float w1 = t.ctime2, w2 = t.ctime3;  // 1 + theta, theta / 2
  parallel_for(1, g.ncells, [&](int i) {
    if (two_level) {
      const float c = g.areap(i) * f.h1(i) / dt;
      ls.sp(i) = -c;
      s.susal(i) = c * s.sal1(i);
    } else {
      const float a = g.areap(i) / dt;
      ls.sp(i) = (w2 * f.h2(i) - w1 * f.h1(i)) * a;
      s.susal(i) = (w1 * f.h1(i) * s.sal1(i) - w2 * f.h2(i) * s.sal2(i)) * a;
    }
    const int nf = g.ncface(i);
    for (int k = 1; k <= nf; ++k) {
      const float d = f.visk(i, k) * f.hk(i, k) * g.dsxy(i, k) / schmidt;
      ls.acoef(i, k) = acoef(d, f.flux(i, k));
    }
  });
}

std::string SAL_ITER_LINE(int itersal, float residual) {
  return "     " + fmt_I(itersal, 10) + "  " + fmt_E(residual, 13, 4) + " ";
}

namespace {

// The full-grid ID of an active cell; a mesh, which has none, numbers its cells itself.
int full_grid_id(int i) {
  const Array1<int>& m = grid.idmap;
  return (!m.empty() && i >= m.lbound() && i <= m.ubound()) ? m(i) : i;
}

}  // namespace

std::string SAL_REPORT_LINE() {
  const GRID_DATA& g = grid;
  const SAL_DATA& s = saldata;
  int count = 0, imax = 1, imin = 1;
  float sum = 0.0f, smax = -1.0e6f, smin = 1.0e6f;
  for (int i = 1; i <= g.ncells; ++i) {
    if (flow.iwet(i) != 1) continue;
    const float v = s.sal(i);
    ++count;
    sum += v;
    if (v > smax) {
      smax = v;
      imax = i;
    }
    if (v < smin) {
      smin = v;
      imin = i;
    }
  }
  const float avg = sum / static_cast<float>(count > 1 ? count : 1);
  return "   salavg=" + fmt_F(avg, 6, 3) + ", salmax(" + fmt_I(full_grid_id(imax), 6) + ")=" + fmt_F(smax, 6, 3) +
         ", salmin(" + fmt_I(full_grid_id(imin), 6) + ")=" + fmt_F(smin, 6, 3);
}

void SAL_IMP() {
  SAL_DATA& s = saldata;
  HYDRO_PARAMS& hp = hydro;
  const bool regular = is_regular_grid();
  const AdvectionChoice adv = select_advection(hp.iadvect, EquationKind::kScalar, regular, hp.skewcorr);

  SAL_BND_TIME();
  COEFFSOURCESINK_SAL(adv.acoef);
  BOUND_SAL();
  if (run_control.debugmode) COEF_NAN_CHECK(5);

  con(" Salinity: itersal  ResidueSal");
  hp.rmsres(5) = 100.0f;
  Array1<float>& su = linsys.su;
  int last = 0;
  bool printed = false;
  for (int it = 1; it <= s.maxitersal; ++it) {
    for (int i = 1; i <= su.size(); ++i) su(i) = s.susal(i);
    if (!regular) GRADXY(s.sal, 1, der.dermethod, der.slopelimiter, s.dsalx, s.dsaly);
    switch (adv.defcor) {
      case DefcorRoutine::kDEFCORHLPA: DEFCORHLPA(s.sal, su); break;
      case DefcorRoutine::kDEFCORGAMMA: DEFCORGAMMA(adv.weight, s.sal, su); break;
      case DefcorRoutine::kDEFCORHLPAGRAD: DEFCORHLPAGRAD(s.sal, s.dsalx, s.dsaly, su); break;
      case DefcorRoutine::kDEFCORGAMMAGRAD: DEFCORGAMMAGRAD(adv.weight, s.sal, s.dsalx, s.dsaly, su); break;
      case DefcorRoutine::kDEFCORPARAGRAD: DEFCORPARAGRAD(s.dsalx, s.dsaly, su); break;
      default: break;
    }
    SOLVE(linsys.acoef, su, linsys.sp, s.rsal, s.sal, 5);
    last = it;
    printed = it == 1 || it % 10 == 0;
    if (printed) con(SAL_ITER_LINE(it, hp.rmsres(5)));
    if (hp.rmsres(5) < s.tolsal && it > 5) break;
  }
  const std::string line = SAL_ITER_LINE(last, hp.rmsres(5));
  if (!printed) con(line);
  diag(line);

  both(SAL_REPORT_LINE());
}

}  // namespace tav
