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

namespace {

// The storage coefficient of cell i (A h1 / dt, or the three-level weights' sum of the two
// earlier depths), the diagonal's own part: the build and the close of the step both take it
// from here, so that they agree to the bit.
float storage_coef(int i) {
  const FLOW_STATE& f = flow;
  const FLOW_TIME& t = flow_time;
  if (t.iorder == 1) return grid.areap(i) * f.h1(i) / t.dt;
  return -((t.ctime3 * f.h2(i) - t.ctime2 * f.h1(i)) * (grid.areap(i) / t.dt));
}

}  // namespace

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
    const float c = storage_coef(i);
    ls.sp(i) = -c;
    if (two_level) {
      s.susal(i) = c * s.sal1(i);
    } else {
      const float a = g.areap(i) / dt;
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
  return "   salavg=" + fmt_F(avg, 6, 3) + ", salmax(" + fmt_I(shown_cell_id(imax), 6) + ")=" + fmt_F(smax, 6, 3) +
         ", salmin(" + fmt_I(shown_cell_id(imin), 6) + ")=" + fmt_F(smin, 6, 3);
}

namespace {

// The source of an iteration: the step's explicit source and the deferred correction of the
// current field.
void iteration_source(const AdvectionChoice& adv, bool regular) {
  SAL_DATA& s = saldata;
  Array1<float>& su = linsys.su;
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
}

// What the iterations leave undone and what float rounding drops are salt made or lost in every
// row, every step, also in still water: a cell's change below half a unit in the last place of its
// salinity is lost, and the units differ on the two sides of a power of two (32 ppt: sea water),
// so the losses do not cancel and the content drifts, more the longer the run. The close sets each
// wet cell's salinity from its balance in flux form, in double: the salt of the depth the face
// fluxes leave (A h1 / dt less the net outflow) is the salt of the previous level plus what its
// faces carry at the last iterate and the other sources. Each face's transfer is evaluated once,
// from the coefficient of its lower-numbered cell, and given to one cell as it is taken from the
// other, so a step's salt changes by what crossed the boundaries, to the rounding of doubles. The
// part of the result below the float's resolution is kept as the cell's remainder (salrem) and
// counted in the next step's storage: no change is lost. The values differ from the last iterate
// by its residual over the storage, far below the field's changes; a uniform field stays uniform.
}  // namespace

void SAL_CLOSE(const AdvectionChoice& adv) {
  const bool regular = is_regular_grid();
  const GRID_DATA& g = grid;
  const FLOW_STATE& f = flow;
  const FLOW_TIME& t = flow_time;
  SAL_DATA& s = saldata;
  const LINSYS_COEFS& ls = linsys;
  const int n = g.ncells, nD = g.ncellsD;
  // The deferred correction of the last iterate alone (each face's part in one row and its
  // negative in the other).
  Array1<float>& dc = s.saldc;
  if (dc.size() != nD) dc.resize(nD);
  dc.fill(0.0f);
  if (!regular) GRADXY(s.sal, 1, der.dermethod, der.slopelimiter, s.dsalx, s.dsaly);
  switch (adv.defcor) {
    case DefcorRoutine::kDEFCORHLPA: DEFCORHLPA(s.sal, dc); break;
    case DefcorRoutine::kDEFCORGAMMA: DEFCORGAMMA(adv.weight, s.sal, dc); break;
    case DefcorRoutine::kDEFCORHLPAGRAD: DEFCORHLPAGRAD(s.sal, s.dsalx, s.dsaly, dc); break;
    case DefcorRoutine::kDEFCORGAMMAGRAD: DEFCORGAMMAGRAD(adv.weight, s.sal, s.dsalx, s.dsaly, dc); break;
    case DefcorRoutine::kDEFCORPARAGRAD: DEFCORPARAGRAD(s.dsalx, s.dsaly, dc); break;
    default: break;
  }
  for (Array1<float>* a : {&s.salrem, &s.salrem2, &s.salnew, &s.salremnew})
    if (a->size() != n) {
      a->resize(n);
      a->fill(0.0f);
    }
  const bool three = t.iorder != 1;
  const double adt = 1.0 / static_cast<double>(t.dt);
  const double w1 = t.ctime2, w2 = t.ctime3;
  parallel_for(1, n, [&](int i) {
    const float pi = s.sal(i);
    s.salnew(i) = pi;
    s.salremnew(i) = 0.0f;
    if (f.iwet(i) != 1) return;
    const double sp = pi;
    double tr = 0.0, out = 0.0;
    for (int k = 1; k <= g.ncface(i); ++k) {
      const int nb = g.cell2cell(i, k);
      const double F = f.flux(i, k);
      out += F;
      if (nb >= 1 && nb <= n) {
        if (f.iwet(nb) != 1) continue;
        // The face's transfer into the lower-numbered cell, from that cell's coefficient.
        if (i < nb) {
          tr += static_cast<double>(ls.acoef(i, k)) * (static_cast<double>(s.sal(nb)) - sp) - F * sp;
        } else {
          const int kk = g.llec2llec(i, k);
          const double sn = s.sal(nb);
          tr -= static_cast<double>(ls.acoef(nb, kk)) * (sp - sn) - static_cast<double>(f.flux(nb, kk)) * sn;
        }
      } else {
        const double snb = nb >= 1 ? static_cast<double>(s.sal(nb)) : 0.0;
        tr += static_cast<double>(ls.acoef(i, k)) * (snb - sp) - F * sp;
      }
    }
    const double c = storage_coef(i);
    // The boundary faces' inflow, what the structures added after it, the deferred correction.
    tr += (static_cast<double>(s.salbsrc(i)) - static_cast<double>(s.salbin(i)) * sp) +
          (static_cast<double>(s.susal(i)) - static_cast<double>(s.salsus(i))) +
          (static_cast<double>(ls.sp(i)) - static_cast<double>(s.salssp(i))) * sp + static_cast<double>(dc(i));
    double store;
    if (!three) {
      store = c * (static_cast<double>(s.sal1(i)) + static_cast<double>(s.salrem(i)));
    } else {
      const double a = static_cast<double>(g.areap(i)) * adt;
      store = a * (w1 * f.h1(i) * (static_cast<double>(s.sal1(i)) + s.salrem(i)) -
                   w2 * f.h2(i) * (static_cast<double>(s.sal2(i)) + s.salrem2(i)));
    }
    const double ctr = c - out;
    if (!(ctr > 0.0)) return;
    const double v = (store + tr) / ctr;
    const float vf = static_cast<float>(v);
    s.salnew(i) = vf;
    s.salremnew(i) = static_cast<float>(v - static_cast<double>(vf));
  });
  parallel_for(1, n, [&](int i) {
    s.sal(i) = s.salnew(i);
    s.salrem2(i) = s.salrem(i);
    s.salrem(i) = s.salremnew(i);
  });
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
    iteration_source(adv, regular);
    SOLVE(linsys.acoef, su, linsys.sp, s.rsal, s.sal, 5);
    last = it;
    printed = it == 1 || it % 10 == 0;
    if (printed) con(SAL_ITER_LINE(it, hp.rmsres(5)));
    if (hp.rmsres(5) < s.tolsal && it > 5) break;
  }
  if (last > 0) SAL_CLOSE(adv);
  const std::string line = SAL_ITER_LINE(last, hp.rmsres(5));
  if (!printed) con(line);
  diag(line);

  both(SAL_REPORT_LINE());
}

}  // namespace tav
