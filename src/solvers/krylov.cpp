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
#include "solvers/solvers_internal.h"

namespace tav {

using solvers_detail::axpy_dot;
using solvers_detail::axpy_square_sum;
using solvers_detail::fv_product_dot;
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

void solvers_detail::pgmres(int limit, const FaceArray<float>& acoef, const Array1<float>& ap,
                            const Array1<float>& su, Array1<float>& phi, bool zero_start) {
  const int n = grid.ncells;
  const bool fresh = krylov_factors(acoef, ap, false);
  if (limit < 1) return;
  int steps = 0;  // Arnoldi steps
  bool converged = false;

  Array2<float>& V = solver_work.krylov.V;
  if (V.size1() != n || V.size2() != 4) V.resize(n, 4);
  auto col = [&](int j) { return &V(1, j); };
  // Each Arnoldi step keeps its preconditioned vector z_j = M^-1 v_j, which the operator product
  // reads anyway, so that a cycle's correction is the sum of g_k z_k: one triangular solve a
  // cycle fewer than M^-1 (sum of g_k v_k), the same correction in exact arithmetic. (A solve
  // of the pressure correction makes one or two Arnoldi steps, those of u and v one.)
  auto& Z = solver_work.krylov.Z;
  for (Array1<float>& z : Z) zeroed_row(z);
  float h[5][4] = {}, cs[4] = {}, sn[4] = {}, g[5] = {};  // 1-based: h(1..4, 1..3)
  float eps = 0.0f, rho = 0.0f;
  const NeighbourView nv(acoef);
  const auto phis = one_based(phi);

  for (int cycle = 1; cycle <= limit; ++cycle) {
    // From phi = 0 every product is a zero and the residual su + 0 (a -0 in su becomes +0, as the
    // sum of the products would make it).
    const bool from_zero = zero_start && cycle == 1;
    const float q = ordered_sums<1>(1, n, [&](int first, int last, std::array<float, 1>& acc) {
      if (from_zero) {
        for (int i = first; i <= last; ++i) {
          const float r = su(i) + 0.0f;
          V(i, 1) = r;
          acc[0] += r * r;
        }
        return;
      }
      for (int i = first; i <= last; ++i) {
        const float r = (su(i) - ap(i) * phi(i)) + nv.sum(i, phis);
        V(i, 1) = r;
        acc[0] += r * r;
      }
    })[0];
    const float beta = std::sqrt(q + 1e-15f);
    if (cycle == 1) eps = 0.001f * beta;
    // A residual already within the tolerance ends the solve. The cycles' own test cannot see it
    // once the residual lies below the 1e-15 that keeps beta from 0 (a basin at rest has none
    // at all): they would run to the limit, adding nothing.
    if (std::sqrt(q) <= eps) {  // a NaN does not stop
      converged = true;
      break;
    }
    // Each basis vector is scaled to unit length by the solve that first reads it (the scaling of
    // AESMAK in the same pass): a vector no later step reads is left as it is.
    float scale = 1.0f / (beta + 1e-15f);
    g[1] = beta;

    int jlast = 0;
    for (int j = 1; j <= 3; ++j) {
      jlast = j;
      ++steps;
      Array1<float>& zj = Z[static_cast<size_t>(j) - 1];
      solvers_detail::lu_solve_scaled(n, scale, col(j), zj.data());
      // Modified Gram-Schmidt: each product with the basis follows the subtraction before it in
      // the same pass over the vectors (the product, the subtractions and the norm in j + 1
      // passes instead of 2 j + 2, the same operations in the same order).
      h[1][j] = fv_product_dot(acoef, ap, zj, col(j + 1), col(1));
      float norm2 = 0.0f;
      for (int k = 1; k <= j; ++k) {
        if (k < j)
          h[k + 1][j] = axpy_dot(n, -h[k][j], col(k), col(j + 1), col(k + 1));
        else
          norm2 = axpy_square_sum(n, -h[k][j], col(k), col(j + 1));
      }
      h[j + 1][j] = std::sqrt(norm2 + 1e-15f);
      scale = 1.0f / std::max(h[j + 1][j], 1e-15f);
      for (int k = 1; k <= j - 1; ++k) {
        const float t = h[k][j];
        h[k][j] = cs[k] * t + sn[k] * h[k + 1][j];
        h[k + 1][j] = cs[k] * h[k + 1][j] - sn[k] * t;
      }
      float gamma = std::sqrt(h[j][j] * h[j][j] + h[j + 1][j] * h[j + 1][j]);
      if (gamma == 0.0f) gamma = 1e-15f;
      cs[j] = h[j][j] / gamma;
      sn[j] = h[j + 1][j] / gamma;
      g[j + 1] = -(sn[j] * g[j]);
      g[j] = cs[j] * g[j];
      h[j][j] = cs[j] * h[j][j] + sn[j] * h[j + 1][j];
      rho = std::fabs(g[j + 1]);
      if (!(rho > eps)) break;  // a NaN leaves too
    }

    // Back substitution in place of g, sums in ascending l.
    g[jlast] = g[jlast] / h[jlast][jlast];
    for (int k = jlast - 1; k >= 1; --k) {
      float s = 0.0f;
      for (int l = k + 1; l <= jlast; ++l) s += h[k][l] * g[l];
      g[k] = (g[k] - s) / h[k][k];
    }
    const auto z1 = one_based(std::as_const(Z[0]).data()), z2 = one_based(std::as_const(Z[1]).data()),
               z3 = one_based(std::as_const(Z[2]).data());
    parallel_for(1, n, [&](int i) {
      float s = g[1] * z1[i];
      if (jlast >= 2) s += g[2] * z2[i];
      if (jlast >= 3) s += g[3] * z3[i];
      phi(i) = phi(i) + s;
    }, kCheapItems);
    if (eps >= rho) {  // a NaN does not stop
      converged = true;
      break;
    }
  }
  krylov_factors_used(fresh, steps, converged);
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
