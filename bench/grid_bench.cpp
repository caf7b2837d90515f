// Geometry of a Cartesian-like telescoping grid of n x n active cells (10^4 and 10^6) with dummy cells around it,
// set up the way the telescoping reader leaves it.
#include <benchmark/benchmark.h>

#include <cmath>

#include <vector>

#include "grid/grid.h"
#include "support/grids.h"

namespace {

using tav::grid;

void make_grid(int n) {
  const std::vector<float> w(static_cast<size_t>(n), 10.0f);
  tav::support::cart_cells(w, w, 6);
}

void bench_grid_geom(benchmark::State& state) {
  // The argument is the number of active cells, a square of n x n.
  const int n = static_cast<int>(std::lround(std::sqrt(static_cast<double>(state.range(0)))));
  make_grid(n);
  for (auto _ : state) {
    tav::GRID_GEOM_TEL();
    benchmark::DoNotOptimize(grid.dsxy.data());
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(n) * n);
}

}  // namespace

BENCHMARK(bench_grid_geom)->Arg(10000)->Arg(1000000)->Unit(benchmark::kMillisecond);
