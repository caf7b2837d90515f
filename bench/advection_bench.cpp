// Deferred corrections of the momentum equations (GAMMA scheme with gradients) on Cartesian
// grids of 10^4 to 10^6 cells, every cell wet, a smooth velocity field and its face fluxes.
#include <benchmark/benchmark.h>

#include "bench_sizes.h"
#include "kernel_setup.h"
#include "hydro/hydro.h"
#include "hydro/linsys.h"
#include "numerics/numerics.h"
#include "support/grids.h"

namespace {

using namespace tav;

void BM_DEFCORGAMMAGRADVEC(benchmark::State& state) {
  support::make_uniform_cart(static_cast<int>(state.range(0)), static_cast<int>(state.range(0)), 10.0f);
  support::numerics_state();
  const Array1<float> u = support::smooth_field(0.01f, 0.02f), v = support::smooth_field(0.03f, 0.01f);
  bench::linear_fluxes(u, v);
  Array1<float> ux(grid.ncellsD), uy(grid.ncellsD), vx(grid.ncellsD), vy(grid.ncellsD);
  GRADXYVEC(u, v, 1, der.dermethod, 0, ux, uy, vx, vy);
  for (auto _ : state) {
    linsys.su.fill(0.0f);
    linsys.sv.fill(0.0f);
    DEFCORGAMMAGRADVEC(NVWEIGHT_GAMMA, u, v, ux, uy, vx, vy, linsys.su, linsys.sv);
    benchmark::DoNotOptimize(linsys.su.data());
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(grid.ncells));
}

}  // namespace

// 100^2, 316^2 and 1000^2 cells.
BENCHMARK(BM_DEFCORGAMMAGRADVEC)->Apply(tav::grid_side_args)->Unit(benchmark::kMillisecond);
