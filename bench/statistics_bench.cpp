// The statistics: one flow sample of every cell (the per-step hot loop while a window is open)
// on Cartesian grids of 10^4 to 10^6 cells at 1, 2, 4 and 8 threads, and the O(ncells^2) area
// smoothness written at a window's end on about 2 x 10^4 cells. Arguments: grid side, threads.
// Bytes counted for a sample: the 17 input fields read once, the 29 accumulators read and
// written, and per gradient term of the two DERXY_CELL calls the index, weight, value and wet
// flag (16 bytes).
#include <benchmark/benchmark.h>
#include <omp.h>

#include <cmath>

#include "bench_sizes.h"
#include "hydro/hydro.h"
#include "io/io.h"
#include "numerics/numerics.h"
#include "services/run_records.h"
#include "support/grids.h"

namespace {

using namespace tav;

void sample_state(int side) {
  support::make_uniform_cart(side, side, 10.0f);
  support::numerics_state();
  FLOW_STATE& f = flow;
  const int n = grid.ncellsD;
  for (Array1<float>* a : {&f.resu, &f.resv, &f.respp}) a->resize(n);
  for (int i = 1; i <= n; ++i) {
    const float k = static_cast<float>(i % 1013);
    f.u(i) = 0.3f + 0.001f * k;
    f.v(i) = -0.2f + 0.0007f * k;
    f.uv(i) = std::sqrt(f.u(i) * f.u(i) + f.v(i) * f.v(i));
    f.h(i) = 2.0f + 0.003f * k;
    f.eta(i) = 0.1f + 0.0001f * k;
    for (Array1<float>* a : {&f.dux, &f.duy, &f.dvx, &f.dvy, &f.dpx, &f.dpy, &f.resu, &f.resv, &f.respp})
      (*a)(i) = 1e-4f * k;
  }
  flow_time = FLOW_TIME{};
  flow_time.dt = flow_time.dtbase = 60.0f;
  STAT_DATA& s = stat_data;
  s = STAT_DATA{};
  s.stat_flow = STAT_WINDOW{true, 0, 0.0f, 1e9f, 60.0f};
  STAT_INIT();
}

int64_t sample_bytes() {
  int64_t terms = 0;
  for (int c = 1; c <= grid.ncells; ++c) terms += gradcoef.ncoefx(c) + gradcoef.ncoefy(c);
  return static_cast<int64_t>(grid.ncells) * (17 + 2 * 29) * 4 + 2 * terms * 16;
}

void bench_flow_stat_sample(benchmark::State& state) {
  const int side = static_cast<int>(state.range(0));
  omp_set_num_threads(static_cast<int>(state.range(1)));
  sample_state(side);
  flow_time.timesec = 0.0f;  // on the sampling grid, far from the window end
  for (auto _ : state) {
    FLOW_STAT();
    benchmark::DoNotOptimize(stat_data.flowacc.curv.data());
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(grid.ncells));
  state.SetBytesProcessed(state.iterations() * sample_bytes());
}

void sample_args(benchmark::internal::Benchmark* b) {
  for (int64_t side : bench_grid_sides())
    for (int64_t nt : {1, 2, 4, 8}) b->Args({side, nt});
}
BENCHMARK(bench_flow_stat_sample)->Apply(sample_args)->Unit(benchmark::kMillisecond)->UseRealTime();

// Per pair: the other cell's area, its root and its centre (16 bytes), from cache in practice;
// counted so that the rate compares with the sample's.
void bench_area_smoothness(benchmark::State& state) {
  const int side = static_cast<int>(state.range(0));
  omp_set_num_threads(static_cast<int>(state.range(1)));
  // Columns of growing width, so that the areas differ.
  std::vector<float> w(static_cast<size_t>(side)), h(static_cast<size_t>(side), 10.0f);
  for (int i = 0; i < side; ++i) w[static_cast<size_t>(i)] = 10.0f + 0.1f * static_cast<float>(i);
  support::make_cart(w, h);
  Array1<float> S;
  for (auto _ : state) {
    AREA_SMOOTHNESS(S);
    benchmark::DoNotOptimize(S.data());
  }
  const int64_t n = grid.ncells;
  state.SetItemsProcessed(state.iterations() * n * n);
  state.SetBytesProcessed(state.iterations() * n * n * 16);
}

void smoothness_args(benchmark::internal::Benchmark* b) {
  const int64_t side = bench_smoke() ? 40 : 141;  // about 2 x 10^4 cells
  for (int64_t nt : {1, 2, 4, 8}) b->Args({side, nt});
}
BENCHMARK(bench_area_smoothness)->Apply(smoothness_args)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
