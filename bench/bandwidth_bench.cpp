// Effective bandwidth of the flow step's hot kernels against the memory bandwidth: every
// benchmark reports the bytes its kernel must move per call as bytes per second, the rate of a
// STREAM-style triad over arrays that together take four times the last-level cache, measured
// once per thread count in the same process (triad_GBps), and its own rate as a percentage of
// that triad (pct_triad; a kernel whose data fits in cache may pass 100). BM_TRIAD is the triad
// at each kernel size, for the cache's share. Cartesian grids of 10^4 to 10^6 cells, every cell
// wet, on 1 and 8 threads.
#include <benchmark/benchmark.h>
#include <omp.h>

#include "bench_sizes.h"
#include "kernel_setup.h"
#include "numerics/intp_lib.h"
#include "solvers/solvers_internal.h"

namespace {

using namespace tav;
using bench::face_table;
using bench::report_bandwidth;

// Sets the thread count of a benchmark for its run and puts it back after.
struct Threads {
  explicit Threads(const benchmark::State& state) { omp_set_num_threads(static_cast<int>(state.range(1))); }
  ~Threads() { omp_set_num_threads(1); }
};

void BM_TRIAD(benchmark::State& state) {
  const Threads th(state);
  bench::TriadArrays t(state.range(0) * state.range(0));
  const double triad = bench::memory_triad_rate();
  bench::LoopClock clock(state);
  for (auto _ : state) t.pass();
  report_bandwidth(state, t.bytes(), triad, clock);
}

void BM_CEAAMBK(benchmark::State& state) {
  bench::pressure_system(static_cast<int>(state.range(0)));
  const int n = grid.ncells;
  Array1<float> ap(n), x(n), y(n);
  for (int i = 1; i <= n; ++i) {
    ap(i) = -linsys.sp(i);
    for (int k = 1; k <= grid.ncface(i); ++k) ap(i) += linsys.acoef(i, k);
    x(i) = 1.0f / static_cast<float>(i);
  }
  CSR_PATTERN();
  COEF2CSR(linsys.acoef, ap);
  const int64_t bytes = static_cast<int64_t>(csr.csrnnz) * 8 + static_cast<int64_t>(n + 1) * 4 + int64_t{n} * 8;
  const Threads th(state);
  const double triad = bench::memory_triad_rate();
  bench::LoopClock clock(state);
  for (auto _ : state) {
    CEAAMBK(n, csr.csrval.data(), csr.csrcol.data(), csr.csrrow.data(), x.data(), y.data());
    benchmark::DoNotOptimize(y.data());
  }
  report_bandwidth(state, bytes, triad, clock);
}

void BM_fv_product(benchmark::State& state) {
  bench::pressure_system(static_cast<int>(state.range(0)));
  const int n = grid.ncells;
  Array1<float> x(grid.ncellsD), y(n);
  for (int i = 1; i <= n; ++i) x(i) = 1.0f / static_cast<float>(i);
  const int64_t bytes = bench::fv_product_bytes();
  const Threads th(state);
  const double triad = bench::memory_triad_rate();
  bench::LoopClock clock(state);
  for (auto _ : state) {
    solvers_detail::fv_product(linsys.acoef, linsys.sp, x, y.data());
    benchmark::DoNotOptimize(y.data());
  }
  report_bandwidth(state, bytes, triad, clock);
}

void cartesian(benchmark::State& state, int limiter) {
  const int side = static_cast<int>(state.range(0));
  support::make_uniform_cart(side, side, 10.0f);
  support::numerics_state(limiter);
}

void BM_GRADXY(benchmark::State& state) {
  cartesian(state, 0);
  const Array1<float> p = support::smooth_field(0.01f, 0.02f);
  Array1<float> gx(grid.ncellsD), gy(grid.ncellsD);
  const int64_t bytes = bench::gradient_bytes(1);
  const Threads th(state);
  const double triad = bench::memory_triad_rate();
  bench::LoopClock clock(state);
  for (auto _ : state) {
    GRADXY(p, 1, der.dermethod, 0, gx, gy);
    benchmark::DoNotOptimize(gx.data());
  }
  report_bandwidth(state, bytes, triad, clock);
}

void BM_GRADXYVEC(benchmark::State& state) {
  cartesian(state, 0);
  const Array1<float> u = support::smooth_field(0.01f, 0.02f), v = support::smooth_field(0.03f, 0.01f);
  Array1<float> ux(grid.ncellsD), uy(grid.ncellsD), vx(grid.ncellsD), vy(grid.ncellsD);
  const int64_t bytes = bench::gradient_bytes(2);
  const Threads th(state);
  const double triad = bench::memory_triad_rate();
  bench::LoopClock clock(state);
  for (auto _ : state) {
    GRADXYVEC(u, v, 1, der.dermethod, 0, ux, uy, vx, vy);
    benchmark::DoNotOptimize(ux.data());
  }
  report_bandwidth(state, bytes, triad, clock);
}

// The gradients with the BJ limiter: the gradient sums plus the limiter's neighbour, owned-face
// and offset tables.
void BM_GRADXYVEC_BJ(benchmark::State& state) {
  cartesian(state, 5);
  const Array1<float> u = support::smooth_field(0.01f, 0.02f), v = support::smooth_field(0.03f, 0.01f);
  Array1<float> ux(grid.ncellsD), uy(grid.ncellsD), vx(grid.ncellsD), vy(grid.ncellsD);
  const int64_t n = grid.ncells;
  const int64_t bytes = bench::gradient_bytes(2) + face_table(4) + n * 8 +
                        static_cast<int64_t>(grid.ncellsD) * grid.nmaxfacesx * 8 + face_table(8);
  const Threads th(state);
  const double triad = bench::memory_triad_rate();
  bench::LoopClock clock(state);
  for (auto _ : state) {
    GRADXYVEC(u, v, 1, der.dermethod, 5, ux, uy, vx, vy);
    benchmark::DoNotOptimize(ux.data());
  }
  report_bandwidth(state, bytes, triad, clock);
}

// The BJ limiter alone on the unlimited gradients of a velocity field (put back before every
// call, outside the timing, so that the factors stay those of the first call).
void BM_BJLIMVEC(benchmark::State& state) {
  cartesian(state, 0);
  const Array1<float> u = support::smooth_field(0.01f, 0.02f), v = support::smooth_field(0.03f, 0.01f);
  Array1<float> ux(grid.ncellsD), uy(grid.ncellsD), vx(grid.ncellsD), vy(grid.ncellsD);
  GRADXYVEC(u, v, 1, der.dermethod, 0, ux, uy, vx, vy);
  const Array1<float> ux0 = ux, uy0 = uy, vx0 = vx, vy0 = vy;
  const int64_t nd = grid.ncellsD, n = grid.ncells;
  // The cell list and counts, the neighbours, the owned-face lists and offsets of both
  // directions, u and v, the four gradients read and written.
  const int64_t bytes = n * 4 + face_table(4) + n * 8 + static_cast<int64_t>(grid.ncellsD) * grid.nmaxfacesx * 8 +
                        face_table(8) + nd * 8 + n * 32;
  const Threads th(state);
  const double triad = bench::memory_triad_rate();
  bench::LoopClock clock(state);
  for (auto _ : state) {
    clock.pause();
    ux = ux0;
    uy = uy0;
    vx = vx0;
    vy = vy0;
    clock.resume();
    BJLIMVEC(SLOPE_BJ, u, v, ux, uy, vx, vy);
    benchmark::DoNotOptimize(ux.data());
  }
  report_bandwidth(state, bytes, triad, clock);
}

void BM_INTP_CELL2FACE(benchmark::State& state) {
  cartesian(state, 0);
  const Array1<float> p = support::smooth_field(0.01f, 0.02f);
  Array1<float> gx(grid.ncellsD), gy(grid.ncellsD);
  GRADXY(p, 1, der.dermethod, 0, gx, gy);
  FaceArray<float> pk(grid.ncellsD, grid.nmaxfaces);
  const int64_t bytes = bench::cell2face_bytes();
  const Threads th(state);
  const double triad = bench::memory_triad_rate();
  bench::LoopClock clock(state);
  for (auto _ : state) {
    INTP_CELL2FACE(p, 1, pk, gx, gy);
    benchmark::DoNotOptimize(pk.data());
  }
  report_bandwidth(state, bytes, triad, clock);
}

void BM_DEFCORGAMMAGRADVEC(benchmark::State& state) {
  cartesian(state, 0);
  const Array1<float> u = support::smooth_field(0.01f, 0.02f), v = support::smooth_field(0.03f, 0.01f);
  bench::linear_fluxes(u, v);
  Array1<float> ux(grid.ncellsD), uy(grid.ncellsD), vx(grid.ncellsD), vy(grid.ncellsD);
  GRADXYVEC(u, v, 1, der.dermethod, 0, ux, uy, vx, vy);
  linsys.su.fill(0.0f);
  linsys.sv.fill(0.0f);
  const int64_t nd = grid.ncellsD, n = grid.ncells;
  // Per face: fluxes, neighbours, twin slots, directions, the two offset components and the
  // interpolation weights; the owned-face lists and counts of both directions and the regular
  // cell list; per cell u, v, the four gradients and the wet flags; the two sources read and
  // written.
  const int64_t bytes = face_table(4) * 7 + static_cast<int64_t>(grid.ncellsD) * grid.nmaxfacesx * 8 + n * 12 +
                        nd * 4 * 7 + n * 16;
  const Threads th(state);
  const double triad = bench::memory_triad_rate();
  bench::LoopClock clock(state);
  for (auto _ : state) {
    DEFCORGAMMAGRADVEC(NVWEIGHT_GAMMA, u, v, ux, uy, vx, vy, linsys.su, linsys.sv);
    benchmark::DoNotOptimize(linsys.su.data());
  }
  report_bandwidth(state, bytes, triad, clock);
}

// Both triangular solves with the ILUTP factors (the fill of GMRES) of the pressure system: as
// the defaults make them (bordered blocks on these grids, their interiors swept side by side),
// or in one block, whose sweeps stay serial on these grids unless `scheduled` runs them by their
// parallel schedules however thin the levels (sweeprows 1): the groups and levels of the forward
// schedule are reported beside the time.
void lu_solve(benchmark::State& state, bool one_block, bool scheduled) {
  bench::pressure_system(static_cast<int>(state.range(0)));
  const int n = grid.ncells;
  Array1<float> ap(n);
  for (int i = 1; i <= n; ++i) {
    ap(i) = -linsys.sp(i);
    for (int k = 1; k <= grid.ncface(i); ++k) ap(i) += linsys.acoef(i, k);
  }
  CSR_PATTERN();
  COEF2CSR(linsys.acoef, ap);
  int status = 0;
  if (one_block) solver.ilublockmin = 1 << 30;
  ILUTP(n, status);
  solver.ilublockmin = SOLVER_DATA{}.ilublockmin;
  Array1<float> y(n), x(n);
  for (int i = 1; i <= n; ++i) y(i) = std::sin(0.01f * static_cast<float>(i));
  const int64_t bytes = bench::lu_solve_bytes();
  const Threads th(state);
  if (scheduled) solver.sweeprows = 1;
  LU_SOLVE(n, y, x);  // builds the schedules
  const double triad = bench::memory_triad_rate();
  bench::LoopClock clock(state);
  for (auto _ : state) {
    LU_SOLVE(n, y, x);
    benchmark::DoNotOptimize(x.data());
  }
  report_bandwidth(state, bytes, triad, clock);
  const solvers_detail::SweepSchedule& f = csr.lu().sweeps.forward;
  state.counters["blocks"] = one_block ? 1 : ilu_blocks(n);
  state.counters["scheduled"] = f.usable();
  state.counters["groups_per_level"] = f.levels() > 0 ? static_cast<double>(f.groups()) / f.levels() : 0.0;
  state.counters["rows_per_level"] = f.levels() > 0 ? static_cast<double>(n) / f.levels() : 0.0;
}

void BM_LU_SOLVE(benchmark::State& state) { lu_solve(state, false, false); }
void BM_LU_SOLVE_ONE_BLOCK(benchmark::State& state) { lu_solve(state, true, false); }
void BM_LU_SOLVE_SCHEDULED(benchmark::State& state) { lu_solve(state, true, true); }

void args(benchmark::internal::Benchmark* b) {
  b->ArgsProduct({bench_grid_sides(), {1, 8}})
      ->ArgNames({"side", "threads"})
      ->UseRealTime()
      ->Unit(benchmark::kMicrosecond);
}

void scheduled_args(benchmark::internal::Benchmark* b) {
  b->ArgsProduct({bench_grid_sides(), {2, 4, 8}})
      ->ArgNames({"side", "threads"})
      ->UseRealTime()
      ->Unit(benchmark::kMicrosecond);
}

}  // namespace

BENCHMARK(BM_TRIAD)->Apply(args);
BENCHMARK(BM_CEAAMBK)->Apply(args);
BENCHMARK(BM_fv_product)->Apply(args);
BENCHMARK(BM_GRADXY)->Apply(args);
BENCHMARK(BM_GRADXYVEC)->Apply(args);
BENCHMARK(BM_GRADXYVEC_BJ)->Apply(args);
BENCHMARK(BM_BJLIMVEC)->Apply(args);
BENCHMARK(BM_INTP_CELL2FACE)->Apply(args);
BENCHMARK(BM_DEFCORGAMMAGRADVEC)->Apply(args);
BENCHMARK(BM_LU_SOLVE)->Apply(args);
BENCHMARK(BM_LU_SOLVE_ONE_BLOCK)->Apply(args);
BENCHMARK(BM_LU_SOLVE_SCHEDULED)->Apply(scheduled_args);
