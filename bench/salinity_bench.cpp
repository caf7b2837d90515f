// The wet/dry and boundary terms of the salinity equation (BOUND_SAL) on Cartesian basins of 10^4
// to 10^6 cells with dry islands and a salinity boundary along the west edge, half of it flowing
// in. Bandwidth counts what the wet/dry pass streams per cell: iwet and ncface, four neighbour
// numbers and their wet flags, four coefficients read and written (72 bytes); the dry rows'
// sources, sinks and dsxy are few beside them, and the boundary pass touches one edge only.
// Then the step's coefficient build with its boundary terms (COEFFSOURCESINK_SAL + BOUND_SAL) on
// 1 to 8 threads, and, apart, one outer iteration of the step (source reset and solve).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <omp.h>

#include "bench_sizes.h"
#include "hydro/hydro.h"
#include "hydro/linsys.h"
#include "processes/salinity.h"
#include "services/run_records.h"
#include "solvers/solvers.h"
#include "support/grids.h"

namespace {

using namespace tav;

void set_up_basin(int n) {
  support::make_uniform_cart(n, n, 10.0f);
  flow = FLOW_STATE{};
  const int nd = grid.ncellsD;
  HYDRO_ALLOC(nd, grid.nmaxfaces);
  LINSYS_ALLOC(nd, grid.nmaxfaces);
  flow.iwet.fill(1);
  for (int i = 1; i <= grid.ncells; ++i) {
    const float x = grid.x(i) / (10.0f * n), y = grid.y(i) / (10.0f * n);
    if (std::sin(40.0f * x) * std::sin(40.0f * y) > 0.9f) flow.iwet(i) = 0;  // islands
  }
  saldata = SAL_DATA{};
  saldata.sal_on = true;
  for (Array1<float>* a : {&saldata.sal, &saldata.sal1, &saldata.susal, &saldata.rsal}) {
    a->resize(nd);
    a->fill(30.0f);
  }
  SAL_BND_ADD();
  SALBND& b = saldata.salbnd(1);
  b.sal = 20.0f;
  b.ncells = n;
  b.cells = Array1<int>(n);
  b.faces = Array1<int>(n);
  for (int j = 1; j <= n; ++j) {
    b.cells(j) = (j - 1) * n + 1;
    b.faces(j) = 4;
    flow.flux(b.cells(j), 4) = j % 2 == 0 ? -0.5f : 0.5f;
  }
}

void BM_BOUND_SAL(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  set_up_basin(n);
  for (auto _ : state) {
    state.PauseTiming();
    linsys.acoef.fill(1.0f);
    linsys.sp.fill(-1.0f);
    saldata.susal.fill(0.0f);
    state.ResumeTiming();
    BOUND_SAL();
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(grid.ncells) * 72);
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(grid.ncells));
}

// The flow of a finished step over the basin: depths, face depths, eddy viscosity and a current
// to the east, a salinity front across the middle.
void set_up_step(int n) {
  set_up_basin(n);
  FLOW_STATE& f = flow;
  f.h1.resize(grid.ncellsD);
  f.h1.fill(2.0f);
  flow_time.dt = 30.0f;
  flow_time.iorder = 1;
  for (int i = 1; i <= grid.ncells; ++i) {
    saldata.sal1(i) = saldata.sal(i) = grid.x(i) < 5.0f * n ? 30.0f : 34.0f;
    for (int k = 1; k <= grid.ncface(i); ++k) {
      f.hk(i, k) = 2.0f;
      f.visk(i, k) = 0.05f;
      const int d = grid.idirface(i, k);
      f.flux(i, k) = d == 2 ? 1.0f : d == 4 ? -1.0f : 0.0f;
    }
  }
}

// Per cell the build reads areap, h1, sal1 and ncface, and per face visk, hk, dsxy and flux,
// and writes sp, susal and four coefficients (104 bytes); BOUND_SAL then moves its 72.
void BM_SAL_COEFFICIENTS(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  set_up_step(n);
  const int saved = omp_get_max_threads();
  omp_set_num_threads(static_cast<int>(state.range(1)));
  for (auto _ : state) {
    COEFFSOURCESINK_SAL(ACOEF_EXPONENTIAL);
    BOUND_SAL();
    benchmark::ClobberMemory();
  }
  omp_set_num_threads(saved);
  const int64_t cells = grid.ncells;
  state.SetBytesProcessed(state.iterations() * cells * (104 + 72));
  state.SetItemsProcessed(state.iterations() * cells);
  // Seconds per cell, printed with its prefix (n for nanoseconds).
  state.counters["time_per_cell"] = benchmark::Counter(static_cast<double>(state.iterations()) * static_cast<double>(cells),
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// One outer iteration: the source taken from susal and the salinity solve with the solver of the
// run's default settings (GMRES and its salinity limit).
void BM_SAL_OUTER_ITERATION(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  set_up_step(n);
  HYDRO_DEFAULT();
  SOLVER_DEFAULT();
  SOLVER_INIT();
  hydro.iterlim(5) = 3;
  COEFFSOURCESINK_SAL(ACOEF_EXPONENTIAL);
  BOUND_SAL();
  for (auto _ : state) {
    state.PauseTiming();
    saldata.sal = saldata.sal1;
    state.ResumeTiming();
    linsys.su = saldata.susal;
    SOLVE(linsys.acoef, linsys.su, linsys.sp, saldata.rsal, saldata.sal, 5);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(grid.ncells));
}

void sides_and_threads(benchmark::internal::Benchmark* b) {
  for (int64_t side : bench_grid_sides())
    for (int64_t threads : {1, 2, 4, 8}) b->Args({side, threads});
}

}  // namespace

BENCHMARK(BM_SAL_COEFFICIENTS)->Apply(sides_and_threads)->ArgNames({"side", "threads"})->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SAL_OUTER_ITERATION)->Apply(grid_side_args)->ArgName("side")->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BOUND_SAL)->Apply(grid_side_args)->UseRealTime()->Unit(benchmark::kMillisecond);
