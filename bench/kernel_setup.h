// Set-up shared by the kernel benchmarks: the bytes a gradient call must move, the face fluxes of
// a velocity field, the pressure-correction-like system of the solver benchmarks, and the
// STREAM-style triad that the kernels' bandwidth is measured against.
#pragma once

#include <benchmark/benchmark.h>
#include <omp.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <map>
#include <memory>

#include "bench_sizes.h"
#include "grid/grid.h"
#include "hydro/hydro.h"
#include "hydro/linsys.h"
#include "numerics/numerics.h"
#include "solvers/solvers.h"
#include "support/grids.h"

namespace tav::bench {

// Bytes of a per-face table of `bytes_per_slot` per slot: every row of nmaxfaces slots, used or
// not, since the rows are contiguous and a pass over the cells streams them whole.
inline int64_t face_table(int64_t bytes_per_slot) {
  return static_cast<int64_t>(grid.ncellsD) * grid.nmaxfaces * bytes_per_slot;
}

// Bytes of the finite-volume operator product of the relaxed system: the coefficients and
// neighbours of every slot, the face counts, ap, x (gathered over the dummy cells too) and y.
inline int64_t fv_product_bytes() {
  const int64_t n = grid.ncells;
  return face_table(8) + n * 4 + n * 8 + int64_t{grid.ncellsD} * 4;
}

// Bytes of both triangular solves with the factors in force (between solves, when the caller
// names no equation, the pressure correction's): the factor entries and their columns, the row
// starts and U starts, y, and x written by the forward sweep, read and written again by the
// backward one.
inline int64_t lu_solve_bytes() {
  const int64_t n = grid.ncells;
  const ILU_FACTORS& f =
      csr.lu().lufrom.made ? csr.lu() : csr.factors[static_cast<size_t>(csr.use[1].slot)];
  const int64_t entries = f.luidx(grid.ncells + 1) - 1;
  return entries * 8 + n * 4 + n * 16;
}

// Bytes of INTP_CELL2FACE: the owned-face counts and lists, neighbours, twin slots, weights, the
// values and wet flags, and the face values written.
inline int64_t cell2face_bytes() {
  const int64_t n = grid.ncells, nd = grid.ncellsD;
  return n * 4 + face_table(4) * 4 + nd * 8 + face_table(4);
}

// ---- The Krylov solves of SOLVE ------------------------------------------------------------
// What a GMRES or BiCGSTAB solve of SOLVE must move, in two parts: the passes every call makes
// whatever its iteration count, and one iteration (for GMRES one restart cycle of three Arnoldi
// steps; the last cycle may stop after fewer). Vectors are floats over the active cells unless
// said; products and triangular solves are counted as above.

// CSR fill from acoef and ap: the lower and upper counts and slot lists, the position map
// (through which the parallel fill writes; the serial fill of BiCGSTAB writes in storage order
// without it), the coefficients and ap read, the values written.
inline int64_t csr_fill_bytes(bool position_map) {
  const int64_t n = grid.ncells, slots = grid.nmaxfaces;
  return n * 8 + n * slots * 8 + (position_map ? n * (slots + 1) * 4 : 0) + face_table(4) + n * 4 +
         int64_t{csr.csrnnz} * 4;
}

// With renewal false, a solve that keeps its equation's factors: no CSR fill, no factorisation.
inline int64_t krylov_fixed_bytes(int type, bool renewal = true) {
  const int64_t n = grid.ncells, nd = grid.ncellsD;
  // SOLVE's relaxation pass: face counts, the coefficients and neighbours of every slot, phi
  // gathered over the dummy cells too, the sink and the wet flags read, the source read and
  // written, ap and the residual written; then the residual norm.
  const int64_t relax = face_table(8) + n * 28 + nd * 4 + n * 4;
  // ILUTP: the CSR values, columns and row starts read, the factors (as LU_SOLVE reads them) and
  // the U starts written. Then w zeroed over all cells.
  const int64_t factor =
      renewal ? int64_t{csr.csrnnz} * 8 + n * 4 + (lu_solve_bytes() - n * 20) + n * 4 + nd * 4 : nd * 4;
  if (type == SOLVER_BICGSTAB) {
    // The first residual (as the relaxation pass's sum, with su and ap read and r, rhat, p, v, t
    // written) before the serial fill.
    const int64_t first = face_table(8) + n * 4 + nd * 4 + n * 8 + n * 20;
    return relax + first + (renewal ? csr_fill_bytes(false) : 0) + factor;
  }
  return relax + (renewal ? csr_fill_bytes(true) : 0) + factor;
}

inline int64_t krylov_iteration_bytes(int type) {
  const int64_t n = grid.ncells, nd = grid.ncellsD;
  if (type == SOLVER_BICGSTAB) {
    // rho = r.rhat (8); p from p, v, r (16); two preconditioned products, each with the dot
    // product's second vector (rhat, then r: 4 each); phi and r updated from z and v (24); r
    // and phi updated from t and z with the norm (24).
    return 2 * lu_solve_bytes() + 2 * (fv_product_bytes() + n * 4) + n * (8 + 16 + 24 + 24);
  }
  // The residual into V(:,1) (su, ap and the neighbour sum read, the column written) and its
  // scaling (8); per Arnoldi step j a triangular solve and a product, j dot products and j
  // updates against the earlier columns (20 each), the norm (4) and the scaling (8): 156 over
  // the three steps; the combination of the columns into w (16), the last triangular solve and
  // phi += w (12).
  return 4 * lu_solve_bytes() + 3 * fv_product_bytes() + face_table(8) + n * 4 + nd * 4 + n * 12 + n * 8 +
         n * 156 + n * 16 + n * 12;
}

// Bytes a gradient call must move at least once: the lists (counts, an index and a weight per
// term, two weights per correction term) and the wet flag of every listed cell; per field
// component the value or the two entry gradients of every listed cell, with CBGGCR the entry
// copies (read and written), and the results (written, and read and written again by the
// correction).
inline int64_t gradient_bytes(int components) {
  const GRADCOEF& gc = gradcoef;
  const bool recon = !gc.nreconx.empty();
  int64_t terms = 0, rterms = 0;
  for (int c = 1; c <= grid.ncells; ++c) {
    terms += gc.ncoefx(c) + gc.ncoefy(c);
    if (recon) rterms += gc.nreconx(c) + gc.nrecony(c);
  }
  const int64_t ncells = grid.ncells, ncellsD = grid.ncellsD;
  const int64_t shared = ncells * (recon ? 16 : 8) + terms * 8 + rterms * 12 + (terms + rterms) * 4;
  const int64_t per_component = terms * 4 + ncells * 8 + (recon ? rterms * 8 + ncellsD * 16 + ncells * 16 : 0);
  return shared + components * per_component;
}

// Face fluxes of the linear face velocity of (u, v), opposite in the twin slots.
inline void linear_fluxes(const Array1<float>& u, const Array1<float>& v) {
  for (int c = 1; c <= grid.ncells; ++c) {
    for (int j = 1; j <= grid.nfaceown(c); ++j) {
      const int k = grid.kfaceown(c, j), n = grid.cell2cell(c, k);
      const float f = (0.5f * (u(c) + u(n)) * grid.fnx(c, k) + 0.5f * (v(c) + v(n)) * grid.fny(c, k)) * grid.ds(c, k);
      flow.flux(c, k) = f;
      flow.flux(n, grid.llec2llec(c, k)) = -f;
    }
  }
}

// A pressure-correction-like system on an n x n basin with walls on every side: each face's
// coefficient is the harmonic mean of a depth that varies smoothly by a factor of about 30 over
// the basin (the same from both sides), and the storage sink is 1 % of the coefficient sum, as
// in deep water with a long step. Far from diagonally dominant, so that the Krylov solvers need
// several iterations, as on a real case.
inline void pressure_system(int n) {
  support::cart_cells(n, n);
  HYDRO_DEFAULT();
  SOLVER_DEFAULT();
  HYDRO_ALLOC(grid.ncellsD, grid.nmaxfaces);
  flow.iwet.fill(1);
  const float pi = 3.14159265f;
  auto depth = [&](int c) {
    const float x = grid.x(c) / static_cast<float>(n), y = grid.y(c) / static_cast<float>(n);
    return 1.0f + 30.0f * std::sin(pi * x) * std::sin(pi * y) * (0.6f + 0.4f * std::cos(5.0f * x + 3.0f * y));
  };
  for (int i = 1; i <= grid.ncells; ++i) {
    float sum = 0.0f;
    for (int k = 1; k <= grid.ncface(i); ++k) {
      const int nb = grid.cell2cell(i, k);
      float a = 0.0f;
      if (nb >= 1 && nb <= grid.ncells) {
        const float hi = depth(i), hn = depth(nb);
        a = 2.0f * hi * hn / (hi + hn);
      }
      linsys.acoef(i, k) = a;
      sum += a;
    }
    linsys.sp(i) = -0.01f * sum;
    linsys.su(i) = std::sin(0.01f * static_cast<float>(i)) + 0.1f * std::cos(0.37f * static_cast<float>(i));
  }
}

// ---- The triad ------------------------------------------------------------------------------

// Three float arrays of m items, first touched by static parallel loops as the kernels touch
// theirs; pass() runs one triad a = b + 3 c over them.
struct TriadArrays {
  explicit TriadArrays(int64_t items) : m(items) {
#pragma omp parallel for schedule(static)
    for (int64_t i = 0; i < m; ++i) {
      a[i] = 0.0f;
      b[i] = 1.0f;
      c[i] = 2.0f;
    }
  }
  void pass() {
    float* const pa = a.get();
    const float* const pb = b.get();
    const float* const pc = c.get();
#pragma omp parallel for schedule(static)
    for (int64_t i = 0; i < m; ++i) pa[i] = pb[i] + 3.0f * pc[i];
    benchmark::DoNotOptimize(pa);
  }
  int64_t bytes() const { return 12 * m; }
  int64_t m;
  std::unique_ptr<float[]> a{new float[static_cast<size_t>(m)]}, b{new float[static_cast<size_t>(m)]},
      c{new float[static_cast<size_t>(m)]};
};

// The best rate, in bytes per second, of a[i] = b[i] + 3 c[i] over three float arrays that
// together take `bytes` (at least 3 x 4096 floats), on the threads in force: the reference a
// kernel moving as many bytes is measured against. First touch and every pass are static
// parallel loops, as in the kernels.
inline double triad_rate(int64_t bytes) {
  TriadArrays t(std::max<int64_t>(bytes / 12, 4096));
  double best = 1e30;
  for (int rep = 0; rep < 15; ++rep) {
    const auto t0 = std::chrono::steady_clock::now();
    t.pass();
    const auto t1 = std::chrono::steady_clock::now();
    best = std::min(best, std::chrono::duration<double>(t1 - t0).count());
  }
  return static_cast<double>(t.bytes()) / best;
}

// The last-level cache in bytes as the system reports it (32 MiB when it reports none).
inline int64_t llc_bytes() {
  const long l3 = sysconf(_SC_LEVEL3_CACHE_SIZE), l2 = sysconf(_SC_LEVEL2_CACHE_SIZE);
  const long llc = l3 > 0 ? l3 : l2;
  return llc > 0 ? llc : int64_t{32} << 20;
}

// The memory bandwidth the kernels are measured against: the best triad over three arrays that
// together take at least four times the last-level cache, so that it streams from memory, on the
// threads in force; measured once per thread count in the process. (The smoke run takes the
// smallest triad: it times nothing.)
inline double memory_triad_rate() {
  static std::map<int, double> rates;
  const int nt = omp_get_max_threads();
  const auto it = rates.find(nt);
  if (it != rates.end()) return it->second;
  const double r = triad_rate(bench_smoke() ? 0 : 4 * llc_bytes());
  rates[nt] = r;
  return r;
}

// The wall time of a benchmark's timed loop: made just before the loop, paused and resumed with
// the benchmark's timing (pause() and resume() pause and resume the State too). The percentage of
// report_bandwidth needs it: a counter that Google Benchmark divides by the time is printed as a
// rate ("/s"), so the percentage is computed here and reported as a plain number.
class LoopClock {
 public:
  explicit LoopClock(benchmark::State& state) : state_(state), start_(Clock::now()) {}
  void pause() {
    spent_ += std::chrono::duration<double>(Clock::now() - start_).count();
    state_.PauseTiming();
  }
  void resume() {
    state_.ResumeTiming();
    start_ = Clock::now();
  }
  // The time so far, the loop running.
  double seconds() const { return spent_ + std::chrono::duration<double>(Clock::now() - start_).count(); }

 private:
  using Clock = std::chrono::steady_clock;
  benchmark::State& state_;
  Clock::time_point start_;
  double spent_ = 0.0;
};

// Reports a kernel that moves `bytes` a call, its calls having taken `seconds` in all: bytes per
// second, the reference triad rate the caller measured on the same threads (triad_GBps:
// memory_triad_rate, or a triad of the kernel's footprint), and the kernel's rate as a
// percentage of it (pct_triad).
inline void report_bandwidth(benchmark::State& state, int64_t bytes, double triad, double seconds) {
  state.SetBytesProcessed(state.iterations() * bytes);
  state.counters["triad_GBps"] = triad / 1e9;
  const double rate = seconds > 0.0 ? static_cast<double>(state.iterations()) * static_cast<double>(bytes) / seconds : 0.0;
  state.counters["pct_triad"] = rate * 100.0 / triad;
}
inline void report_bandwidth(benchmark::State& state, int64_t bytes, double triad, const LoopClock& clock) {
  report_bandwidth(state, bytes, triad, clock.seconds());
}

}  // namespace tav::bench
