// The per-pass step maxima and the close of a step (face-velocity clipping, water level) on
// Cartesian basins of 10^4 to 10^6 cells at 1 to 8 threads. Bytes are the arrays each loop
// streams, so that the rate reads as effective memory bandwidth.
#include <benchmark/benchmark.h>
#include <omp.h>

#include <cmath>

#include "bench_sizes.h"
#include "grid/grid.h"
#include "hydro/hydro.h"
#include "support/grids.h"

namespace {

void basin(int side) {
  tav::support::make_uniform_cart(side, side, 10.0f);
  tav::hydro = tav::HYDRO_PARAMS{};
  tav::flow = tav::FLOW_STATE{};
  tav::HYDRO_ALLOC(tav::grid.ncellsD, tav::grid.nmaxfaces);
  tav::FLOW_STATE& f = tav::flow;
  f.us.resize(tav::grid.ncellsD);
  f.vs.resize(tav::grid.ncellsD);
  for (int i = 1; i <= tav::grid.ncellsD; ++i) {
    const float x = tav::grid.x(i), y = tav::grid.y(i);
    f.iwet(i) = (i % 17) != 0;
    f.h(i) = 2.0f;
    f.p(i) = 9.81f * 0.01f * std::sin(0.001f * x);
    f.u(i) = 0.5f * std::cos(0.002f * y);
    f.v(i) = 0.3f * std::sin(0.003f * x);
    for (int k = 1; k <= 4; ++k) {
      f.hk(i, k) = 2.0f;
      f.flux(i, k) = 0.1f * static_cast<float>(k) - 0.25f;
    }
  }
  tav::bnd = tav::BC_RECORDS{};
}

void BM_StepStat(benchmark::State& state) {
  basin(static_cast<int>(state.range(0)));
  omp_set_num_threads(static_cast<int>(state.range(1)));
  const int64_t n = tav::grid.ncells;
  for (auto _ : state) {
    tav::FLOW_STEP_STAT(0);
    benchmark::DoNotOptimize(tav::hydro.ustepmax);
  }
  state.SetItemsProcessed(state.iterations() * n);
  state.SetBytesProcessed(state.iterations() * n * 3 * 8);  // iwet and one field per search
  omp_set_num_threads(1);
}

void BM_VelfaceEta(benchmark::State& state) {
  basin(static_cast<int>(state.range(0)));
  omp_set_num_threads(static_cast<int>(state.range(1)));
  const int64_t n = tav::grid.ncells;
  for (auto _ : state) {
    tav::VELFACE_ETA();
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * n);
  // visk, viskflow, flux, hk, ds, fnx, fny per slot; h, iwet, p, u, v, eta per cell
  state.SetBytesProcessed(state.iterations() * n * (4 * 7 * 4 + 6 * 4));
  omp_set_num_threads(1);
}

void args(benchmark::internal::Benchmark* b) {
  for (int64_t s : tav::bench_grid_sides())
    for (int64_t t : {1, 2, 4, 8}) b->Args({s, t});
  b->ArgNames({"side", "threads"});
}

}  // namespace

BENCHMARK(BM_StepStat)->Apply(args)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_VelfaceEta)->Apply(args)->UseRealTime()->Unit(benchmark::kMicrosecond);
