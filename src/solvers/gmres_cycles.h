// Restarted GMRES(3) by a team inside its region (not part of the module's interface): PGMRES's
// cycles, SOLVE's whole solve when the equation keeps its factors (the system's relaxation, the
// Arnoldi steps and the correction of phi in one region), and the u and v momentum solves side
// by side. Every thread runs the cycles: the scalars of the Arnoldi steps (the Hessenberg matrix,
// the rotations, the residual estimate) come from the team's sums, the same bits on every thread,
// so every thread takes the same decisions. The kernels and their order are those of the serial
// loop of calls (each product with the basis right after the subtraction before it, each basis
// vector scaled by the solve that first reads it), so each system's result is that loop's to the
// bit.
//
// Several systems share the team's barriers: each is at a stage of its cycles (a cycle's first
// residual, Arnoldi step j, the update of phi), and the stage that comes first runs for every
// system that has reached it, its passes over the cells and its sums taking all of them at once
// (each system's sums formed in its own blocks and order, as alone). A system that needs another
// Arnoldi step waits in its stage while the other finishes; the stages meet again at the update.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

#include "core/parallel.h"
#include "grid/grid.h"
#include "solvers/solvers.h"
#include "solvers/solvers_internal.h"

namespace tav::solvers_detail {

// One system of the cycles: GMRES(limit) on (acoef, ap) for the correction phi of the right-hand
// side su, preconditioned with `factors` (their schedules built), its basis V (n x 4), its
// preconditioned vectors Z (over ncellsD, dummy entries 0), the triangular solves' work row and
// their counts a block, all sized before the region (gmres_work).
struct GmresSystem {
  int limit = 0;
  const FaceArray<float>* acoef = nullptr;
  const Array1<float>* ap = nullptr;
  const Array1<float>* su = nullptr;
  Array1<float>* phi = nullptr;
  bool zero_start = false;
  const ILU_FACTORS* factors = nullptr;
  Array2<float>* V = nullptr;
  std::array<Array1<float>, 3>* Z = nullptr;
  Array1<float>* unpermute = nullptr;
  std::vector<DoneCount>* lu_progress = nullptr;
};

// The system's work sized for n cells (called before the region).
// The counts are sized for the factors in force (csr.lu()).
void gmres_work(int n, Array2<float>& V, std::array<Array1<float>, 3>& Z, Array1<float>& unpermute,
                std::vector<DoneCount>& lu_progress);

// The cycles of N systems (limit >= 1 each) by the team; every thread returns the same outcomes.
// first(s, i), for i = 1..n, runs in system s's first residual pass just before cell i's
// residual, on the thread that forms it: it may write element i of what that residual reads at i,
// and nothing it reads elsewhere (SOLVE forms its system there, with zero_start). last(s, i) runs
// once for every cell after system s's final value (SOLVE adds its correction), in its last
// update pass or, where the solve makes no update, in a pass of its own; no barrier follows it.
template <int N, typename First, typename Last>
std::array<GmresOutcome, N> gmres_cycles(Team& tm, const std::array<GmresSystem, N>& sys, First first, Last last) {
  const int n = grid.ncells;
  // A stage: the cycle's first residual (kResidual), Arnoldi step j (j), or the update (kUpdate).
  constexpr int kResidual = 0, kUpdate = 4;
  struct State {
    int cycle = 1, stage = kResidual, jlast = 0;
    bool ended = false;
    bool only_last = false;  // the residual was within the tolerance: no update, only last()
    float h[5][4] = {}, cs[4] = {}, sn[4] = {}, g[5] = {};  // 1-based: h(1..4, 1..3)
    float eps = 0.0f, rho = 0.0f, scale = 0.0f;
    GmresOutcome out;
  };
  std::array<State, N> st{};
  const auto col = [&](int s, int j) { return &(*sys[static_cast<size_t>(s)].V)(1, j); };
  std::array<NeighbourView, N> nv{};
  for (size_t s = 0; s < static_cast<size_t>(N); ++s) nv[s] = NeighbourView(*sys[s].acoef);

  for (;;) {
    // The stage that comes first among the systems still going, and who is at it.
    int key = 1 << 30;
    for (const State& x : st)
      if (!x.ended) key = std::min(key, x.cycle * 8 + x.stage);
    if (key == 1 << 30) break;
    std::array<bool, N> at{};
    int count = 0;
    for (int s = 0; s < N; ++s) {
      const State& x = st[static_cast<size_t>(s)];
      at[static_cast<size_t>(s)] = !x.ended && x.cycle * 8 + x.stage == key;
      count += at[static_cast<size_t>(s)] ? 1 : 0;
    }
    const int stage = key % 8;
    const auto each = [&](auto fn) {
      for (int s = 0; s < N; ++s)
        if (at[static_cast<size_t>(s)]) fn(s, st[static_cast<size_t>(s)], sys[static_cast<size_t>(s)]);
    };

    if (stage == kResidual) {
      // From phi = 0 every product is a zero and the residual su + 0 (a -0 in su becomes +0, as
      // the sum of the products would make it).
      const std::array<float, N> q = tm.sums<N>(1, n, [&](int lo, int hi, std::array<float, N>& acc) {
        each([&](int s, const State& x, const GmresSystem& y) {
          Array2<float>& V = *y.V;
          const Array1<float>& su = *y.su;
          if (x.cycle == 1)
            for (int i = lo; i <= hi; ++i) first(s, i);
          float a = 0.0f;
          if (y.zero_start && x.cycle == 1) {
            for (int i = lo; i <= hi; ++i) {
              const float r = su(i) + 0.0f;
              V(i, 1) = r;
              a += r * r;
            }
          } else {
            const Array1<float>& ap = *y.ap;
            Array1<float>& phi = *y.phi;
            const auto phis = one_based(phi);
            const NeighbourView& v = nv[static_cast<size_t>(s)];
            for (int i = lo; i <= hi; ++i) {
              const float r = (su(i) - ap(i) * phi(i)) + v.sum(i, phis);
              V(i, 1) = r;
              a += r * r;
            }
          }
          acc[static_cast<size_t>(s)] = a;
        });
      });
      each([&](int s, State& x, const GmresSystem&) {
        const float qs = q[static_cast<size_t>(s)];
        const float beta = std::sqrt(qs + 1e-15f);
        if (x.cycle == 1) x.eps = 0.001f * beta;
        // A residual already within the tolerance ends the solve. The cycles' own test cannot see
        // it once the residual lies below the 1e-15 that keeps beta from 0 (a basin at rest has
        // none at all): they would run to the limit, adding nothing.
        if (std::sqrt(qs) <= x.eps) {  // a NaN does not stop
          x.out.converged = true;
          x.only_last = true;
          x.stage = kUpdate;
          return;
        }
        // Each basis vector is scaled to unit length by the solve that first reads it (the scaling
        // of AESMAK in the same pass): a vector no later step reads is left as it is.
        x.scale = 1.0f / (beta + 1e-15f);
        x.g[1] = beta;
        x.stage = 1;
      });
      continue;
    }

    if (stage != kUpdate) {
      const int j = stage;
      // Each Arnoldi step keeps its preconditioned vector z_j = M^-1 v_j, which the operator
      // product reads anyway, so that a cycle's correction is the sum of g_k z_k: one triangular
      // solve a cycle fewer than M^-1 (sum of g_k v_k), the same correction in exact arithmetic.
      std::array<TeamLuSolve, N> lu{};
      int phases = 0;
      each([&](int s, State& x, const GmresSystem& y) {
        ++x.out.steps;
        x.jlast = j;
        lu[static_cast<size_t>(s)] = TeamLuSolve(*y.factors, n, x.scale, col(s, j),
                                                 (*y.Z)[static_cast<size_t>(j) - 1].data(), y.unpermute->data(),
                                                 tm.size(), y.lu_progress, x.out.steps);
        phases = std::max(phases, lu[static_cast<size_t>(s)].phases());
      });
      // A solve whose blocks count their sweeps ends without the team's barrier: the thread that
      // takes a block of the product's rows waits, just before it, for the blocks of the solve
      // that wrote what those rows read.
      for (int k = 0; k < phases; ++k) {
        bool wait = false;
        each([&](int s, State&, const GmresSystem&) {
          const TeamLuSolve& l = lu[static_cast<size_t>(s)];
          if (k >= l.phases()) return;
          l.phase(k, tm);
          wait |= l.barrier_after(k);
        });
        if (wait) tm.barrier();
      }
      each([&](int s, State&, const GmresSystem&) { lu[static_cast<size_t>(s)].after(tm); });
      // Modified Gram-Schmidt: each product with the basis follows the subtraction before it in
      // the same pass over the vectors (the product, the subtractions and the norm in j + 1
      // passes instead of 2 j + 2, the same operations in the same order).
      std::array<ProductRow, N> prod{};
      each([&](int s, State&, const GmresSystem& y) {
        prod[static_cast<size_t>(s)] = ProductRow(*y.acoef, *y.ap, (*y.Z)[static_cast<size_t>(j) - 1], col(s, j + 1));
      });
      const std::array<float, N> h1 = tm.block_sums_after<5, N>(
          n,
          [&](int first, int last) {
            each([&](int s, State&, const GmresSystem&) { lu[static_cast<size_t>(s)].wait_for_cells({first, last}); });
          },
          [&](int i) { each([&](int s, State&, const GmresSystem&) { prod[static_cast<size_t>(s)](i); }); },
          [&](int i, std::array<float, N>& t) {
            each([&](int s, State&, const GmresSystem&) {
              t[static_cast<size_t>(s)] = col(s, 1)[i - 1] * col(s, j + 1)[i - 1];
            });
          });
      each([&](int s, State& x, const GmresSystem&) { x.h[1][j] = h1[static_cast<size_t>(s)]; });
      std::array<float, N> norm2{};
      for (int k = 1; k <= j; ++k) {
        // w -= h(k, j) v_k, then its product with v_(k+1), or at the last k its square sum; a zero
        // factor leaves w as it is.
        const auto axpy = [&](int i) {
          each([&](int s, State& x, const GmresSystem&) {
            const float f = -x.h[k][j];
            if (f == 0.0f) return;
            float* w = col(s, j + 1);
            w[i - 1] = f * col(s, k)[i - 1] + w[i - 1];
          });
        };
        if (k < j) {
          const std::array<float, N> d = tm.block_sums_after<5, N>(n, axpy, [&](int i, std::array<float, N>& t) {
            each([&](int s, State&, const GmresSystem&) {
              t[static_cast<size_t>(s)] = col(s, k + 1)[i - 1] * col(s, j + 1)[i - 1];
            });
          });
          each([&](int s, State& x, const GmresSystem&) { x.h[k + 1][j] = d[static_cast<size_t>(s)]; });
        } else {
          norm2 = tm.block_sums_after<7, N>(n, axpy, [&](int i, std::array<float, N>& t) {
            each([&](int s, State&, const GmresSystem&) {
              const float w = col(s, j + 1)[i - 1];
              t[static_cast<size_t>(s)] = w * w;
            });
          });
        }
      }
      each([&](int s, State& x, const GmresSystem&) {
        float(&h)[5][4] = x.h;
        h[j + 1][j] = std::sqrt(norm2[static_cast<size_t>(s)] + 1e-15f);
        x.scale = 1.0f / std::max(h[j + 1][j], 1e-15f);
        for (int k = 1; k <= j - 1; ++k) {
          const float t = h[k][j];
          h[k][j] = x.cs[k] * t + x.sn[k] * h[k + 1][j];
          h[k + 1][j] = x.cs[k] * h[k + 1][j] - x.sn[k] * t;
        }
        float gamma = std::sqrt(h[j][j] * h[j][j] + h[j + 1][j] * h[j + 1][j]);
        if (gamma == 0.0f) gamma = 1e-15f;
        x.cs[j] = h[j][j] / gamma;
        x.sn[j] = h[j + 1][j] / gamma;
        x.g[j + 1] = -(x.sn[j] * x.g[j]);
        x.g[j] = x.cs[j] * x.g[j];
        h[j][j] = x.cs[j] * h[j][j] + x.sn[j] * h[j + 1][j];
        x.rho = std::fabs(x.g[j + 1]);
        // A NaN leaves too.
        x.stage = !(x.rho > x.eps) || j == 3 ? kUpdate : j + 1;
      });
      continue;
    }

    // The update of every system at it: the correction sum g_k z_k, sums in ascending l in the
    // back substitution; last() for a system whose solve ends here.
    std::array<bool, N> final{};
    bool more = false;
    each([&](int s, State& x, const GmresSystem& y) {
      if (x.only_last) {
        final[static_cast<size_t>(s)] = true;
        return;
      }
      const int jl = x.jlast;
      x.g[jl] = x.g[jl] / x.h[jl][jl];
      for (int k = jl - 1; k >= 1; --k) {
        float acc = 0.0f;
        for (int l = k + 1; l <= jl; ++l) acc += x.h[k][l] * x.g[l];
        x.g[k] = (x.g[k] - acc) / x.h[k][k];
      }
      const bool converged = x.eps >= x.rho;  // a NaN does not stop
      final[static_cast<size_t>(s)] = converged || x.cycle == y.limit;
      if (final[static_cast<size_t>(s)]) x.out.converged = converged;
      more |= !final[static_cast<size_t>(s)];
    });
    tm.for_each(1, n, [&](int i) {
      each([&](int s, State& x, const GmresSystem& y) {
        if (!x.only_last) {
          const std::array<Array1<float>, 3>& Z = *y.Z;
          float v = x.g[1] * Z[0].data()[i - 1];
          if (x.jlast >= 2) v += x.g[2] * Z[1].data()[i - 1];
          if (x.jlast >= 3) v += x.g[3] * Z[2].data()[i - 1];
          float* phi = y.phi->data();
          phi[i - 1] = phi[i - 1] + v;
        }
        if (final[static_cast<size_t>(s)]) last(s, i);
      });
    });
    each([&](int s, State& x, const GmresSystem&) {
      if (final[static_cast<size_t>(s)]) {
        x.ended = true;
      } else {
        ++x.cycle;
        x.stage = kResidual;
      }
    });
    // The next cycle's residual reads phi at the neighbours.
    if (more) tm.barrier();
  }
  std::array<GmresOutcome, N> out{};
  for (int s = 0; s < N; ++s) out[static_cast<size_t>(s)] = st[static_cast<size_t>(s)].out;
  return out;
}

}  // namespace tav::solvers_detail
