// Cell gradients and face interpolation of a velocity-like field on Cartesian grids of 10^4 to
// 10^6 cells, every cell wet.
#include <benchmark/benchmark.h>

#include "bench_sizes.h"

#include "hydro/hydro.h"
#include "numerics/numerics.h"
#include "support/grids.h"

namespace {

using namespace tav;

void set_up(int n, int limiter) {
  support::make_uniform_cart(n, n, 10.0f);
  flow = FLOW_STATE{};
  HYDRO_ALLOC(grid.ncellsD, grid.nmaxfaces);
  flow.iwet.fill(1);
  der = DER_SETTINGS{};
  der.slopelimiter = limiter;
  INTP_INIT();
  DER_INIT();
}

void gradxyvec(benchmark::State& state, int limiter) {
  const int n = static_cast<int>(state.range(0));
  set_up(n, limiter);
  const Array1<float> u = support::smooth_field(0.01f, 0.02f), v = support::smooth_field(0.03f, 0.01f);
  Array1<float> ux(grid.ncellsD), uy(grid.ncellsD), vx(grid.ncellsD), vy(grid.ncellsD);
  for (auto _ : state) {
    GRADXYVEC(u, v, 1, der.dermethod, der.slopelimiter, ux, uy, vx, vy);
    benchmark::DoNotOptimize(ux.data());
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(grid.ncells));
}

void BM_GRADXYVEC(benchmark::State& state) { gradxyvec(state, 0); }
void BM_GRADXYVEC_BJ(benchmark::State& state) { gradxyvec(state, 5); }

void BM_GRADXY(benchmark::State& state) {
  set_up(static_cast<int>(state.range(0)), 0);
  const Array1<float> p = support::smooth_field(0.01f, 0.02f);
  Array1<float> gx(grid.ncellsD), gy(grid.ncellsD);
  for (auto _ : state) {
    GRADXY(p, 1, der.dermethod, 0, gx, gy);
    benchmark::DoNotOptimize(gx.data());
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(grid.ncells));
}

void BM_INTP_CELL2FACE(benchmark::State& state) {
  set_up(static_cast<int>(state.range(0)), 0);
  const Array1<float> p = support::smooth_field(0.01f, 0.02f);
  Array1<float> gx(grid.ncellsD), gy(grid.ncellsD);
  GRADXY(p, 1, der.dermethod, 0, gx, gy);
  FaceArray<float> pk(grid.ncellsD, grid.nmaxfaces);
  for (auto _ : state) {
    INTP_CELL2FACE(p, 1, pk, gx, gy);
    benchmark::DoNotOptimize(pk.data());
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(grid.ncells));
}

}  // namespace

// 100^2, 316^2 and 1000^2 cells.
BENCHMARK(BM_GRADXY)->Apply(tav::grid_side_args)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GRADXYVEC)->Apply(tav::grid_side_args)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GRADXYVEC_BJ)->Apply(tav::grid_side_args)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_INTP_CELL2FACE)->Apply(tav::grid_side_args)->Unit(benchmark::kMillisecond);
