// The Krylov solvers: restarted GMRES(3) and BiCGSTAB, both preconditioned from the right with
// ILUTP factors of a CSR copy of the matrix, those of the equation in force (csr.equation), kept
// or renewed by the rule of CSR_STORAGE (krylov_factors).
// Residuals read phi at the dummy cells (the boundary values); the products A w and A z use work
// vectors whose dummy entries stay 0. Both are formed from acoef, never from the CSR copy.
#include <algorithm>
#include <cmath>
#include <utility>

#include "grid/grid.h"
#include "solvers/solvers.h"
#include "solvers/gmres_cycles.h"
#include "solvers/solvers_internal.h"

namespace tav {

using solvers_detail::krylov_factors;
using solvers_detail::krylov_factors_used;
using solvers_detail::NeighbourView;
using solvers_detail::sized;

namespace {

// A value row over all ncellsD entries whose dummy entries are 0. Its active entries are never
// read before a triangular solve has written them all, so only the dummies are set (on the
// calling thread: a parallel pass would cost a wake-up of every thread at every solve).
Array1<float>& zeroed_row(Array1<float>& row) {
  Array1<float>& w = sized(row, grid.ncellsD);
  for (int i = grid.ncells + 1; i <= grid.ncellsD; ++i) w(i) = 0.0f;
  return w;
}

Array1<float>& zeroed_w() { return zeroed_row(solver_work.krylov.w); }

}  // namespace

void solvers_detail::gmres_work(int n, Array2<float>& V, std::array<Array1<float>, 3>& Z, Array1<float>& unpermute,
                                std::vector<DoneCount>& lu_progress) {
  if (V.size1() != n || V.size2() != 4) V.resize(n, 4);
  for (Array1<float>& z : Z) zeroed_row(z);
  lu_work_row(unpermute, n);  // the team's triangular solves share it
  const size_t blocks = csr.lu().first.size() >= 2 ? csr.lu().first.size() - 2 : 0;
  if (lu_progress.size() != blocks) lu_progress = std::vector<DoneCount>(blocks);
  for (DoneCount& p : lu_progress) p.done.store(0, std::memory_order_relaxed);  // the region's solves count up
}

void solvers_detail::pgmres(int limit, const FaceArray<float>& acoef, const Array1<float>& ap,
                            const Array1<float>& su, Array1<float>& phi, bool zero_start) {
  const int n = grid.ncells;
  const bool fresh = krylov_factors(acoef, ap, false);
  if (limit < 1) return;
  SOLVER_WORK& w = solver_work;
  gmres_work(n, w.krylov.V, w.krylov.Z, w.unpermute, w.krylov.lu_progress);
  lu_schedules(n);
  const std::array<GmresSystem, 1> sys{
      GmresSystem{limit, &acoef, &ap, &su, &phi, zero_start, &csr.lu(), &w.krylov.V, &w.krylov.Z, &w.unpermute,
                  &w.krylov.lu_progress}};
  GmresOutcome out;
  team_run(n, [&](Team& tm) {
    const auto o = gmres_cycles<1>(tm, sys, [](int, int) {}, [](int, int) {});
    if (tm.lead()) out = o[0];
  });
  krylov_factors_used(fresh, out.steps, out.converged);
}

void PGMRES(int limit, const FaceArray<float>& acoef, const Array1<float>& ap,
            const Array1<float>& su, Array1<float>& phi) {
  solvers_detail::pgmres(limit, acoef, ap, su, phi, false);
}

void PBICGSTAB(int limit, const FaceArray<float>& acoef, const Array1<float>& ap,
               const Array1<float>& su, Array1<float>& phi) {
  const int n = grid.ncells;
  Array1<float>& r = sized(solver_work.krylov.r, n);
  Array1<float>& rhat = sized(solver_work.krylov.rhat, n);
  Array1<float>& p = sized(solver_work.krylov.p, n);
  Array1<float>& v = sized(solver_work.krylov.v, n);
  Array1<float>& t = sized(solver_work.krylov.t, n);

  const NeighbourView nv(acoef);
  const auto phis = one_based(phi);
  // The offset keeps the first residual of a zero source and zero phi from being exactly 0.
  const float n0 = ordered_sums<1>(1, n, [&](int first, int last, std::array<float, 1>& acc) {
    for (int i = first; i <= last; ++i) {
      const float ri = ((su(i) + 1e-15f) - ap(i) * phi(i)) + nv.sum(i, phis);
      r(i) = ri;
      rhat(i) = ri;
      p(i) = 0.0f;
      v(i) = 0.0f;
      t(i) = 0.0f;
      acc[0] += std::fabs(ri);
    }
  })[0];
  const bool fresh = krylov_factors(acoef, ap, true);
  Array1<float>& z = zeroed_w();
  const auto zs = one_based(z);

  float rho_old = 1.0f, alpha = 1.0f, omega = 1.0f;
  if (limit < 1) return;
  // Nothing to reduce: a zero first residual would make every ratio and step not a number.
  if (!(n0 > 0.0f)) {
    krylov_factors_used(fresh, 0, true);
    return;
  }
  // The iterations made; a breakdown or the limit counts as not converged.
  int it = 1;
  const auto done = [&](bool converged) { krylov_factors_used(fresh, it, converged); };

  for (; it <= limit; ++it) {
    const float rho = ADBK(n, r.data(), rhat.data());
    if (rho == 0.0f || !std::isfinite(rho)) return done(false);
    const float beta = (alpha * rho) / (rho_old * omega + 1e-15f);
    rho_old = rho;
    parallel_for(1, n, [&](int i) { p(i) = (p(i) - omega * v(i)) * beta + r(i); }, kCheapItems);

    LU_SOLVE(n, p.data(), z.data());
    const float d = ordered_sums<1>(1, n, [&](int first, int last, std::array<float, 1>& acc) {
      for (int i = first; i <= last; ++i) {
        v(i) = ap(i) * z(i) - nv.sum(i, zs);
        acc[0] += v(i) * rhat(i);
      }
    })[0];
    // A breakdown keeps the last iterate instead of spreading NaN into phi.
    if (d == 0.0f || !std::isfinite(d)) return done(false);
    alpha = rho / d;
    parallel_for(1, n, [&](int i) {
      phi(i) = phi(i) + alpha * z(i);
      r(i) = r(i) - alpha * v(i);
    }, kCheapItems);

    LU_SOLVE(n, r.data(), z.data());
    const auto tsums = ordered_sums<2>(1, n, [&](int first, int last, std::array<float, 2>& acc) {
      for (int i = first; i <= last; ++i) {
        t(i) = ap(i) * z(i) - nv.sum(i, zs);
        acc[0] += t(i) * r(i);
        acc[1] += t(i) * t(i);
      }
    });
    omega = tsums[0] / std::max(tsums[1], 1e-15f);
    const float nres = ordered_sums<1>(1, n, [&](int first, int last, std::array<float, 1>& acc) {
      for (int i = first; i <= last; ++i) {
        r(i) = r(i) - omega * t(i);
        acc[0] += std::fabs(r(i));
      }
      for (int i = first; i <= last; ++i) phi(i) = phi(i) + omega * z(i);
    })[0];
    if (nres / n0 < 0.001f) return done(true);
  }
  it = limit;
  done(false);
}

}  // namespace tav
