// Wetting and drying, the wall distance and the initial face fluxes on Cartesian basins of 10^4 to
// 10^6 cells: a sloping bed with a dry beach along the east side and dry islands, an open west
// edge, pond removal on. Effective bandwidth counts the arrays each routine streams once per call
// (approximate: repeated passes over the flags are counted once).
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "bench_sizes.h"
#include "boundary/boundary.h"
#include "hydro/hydro.h"
#include "numerics/intp_lib.h"
#include "services/run_records.h"
#include "support/grids.h"

namespace {

using namespace tav;

void set_up(int n, int iturb) {
  support::make_uniform_cart(n, n, 10.0f);
  support::wetdry_state(iturb, false);
  // Bed from -5 m in the west to +1 m in the east, with a pattern of islands.
  for (int i = 1; i <= grid.ncellsD; ++i) {
    const float x = grid.x(i) / (10.0f * n), y = grid.y(i) / (10.0f * n);
    grid.zb(i) = -5.0f + 6.0f * x + (std::sin(40.0f * x) * std::sin(40.0f * y) > 0.9f ? 6.0f : 0.0f);
  }
  std::vector<std::pair<int, int>> west;
  for (int j = 1; j <= n; ++j) west.emplace_back((j - 1) * n + 1, 4);
  support::open_boundary(west);
  flow.p.fill(0.0f);
  FLOW_WETDRY();
  flow.iwet1 = flow.iwet;
}

void BM_FLOW_WETDRY(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  set_up(n, 5);
  for (auto _ : state) {
    FLOW_WETDRY();
    benchmark::DoNotOptimize(flow.iwet.data());
  }
  // Depth test 16, narrow rules 48, pond reach 40, edge flags 32, newly wet sweeps 8,
  // changed faces 48 bytes per cell.
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(grid.ncells) * 192);
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(grid.ncells));
}

void BM_DISTANCE2WALL(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  set_up(n, 4);
  for (auto _ : state) {
    DISTANCE2WALL(flow.dist2wall);
    benchmark::DoNotOptimize(flow.dist2wall.data());
  }
  // Centres, areas and flags of every cell, and the distance written.
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(grid.ncellsD) * 20);
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(grid.ncells));
}

void BM_FLOW_CONVFLUX(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  set_up(n, 5);
  flow.u.fill(0.3f);
  flow.v.fill(-0.1f);
  flow.hk.fill(2.0f);
  for (auto _ : state) {
    FLOW_CONVFLUX();
    benchmark::DoNotOptimize(flow.flux.data());
  }
  // Two owned faces per cell (slot, neighbour, twin slot, weight, length, depth, normal, two
  // flux writes: 40 bytes each), the two cells' u, v, iwet (24), and the copy into flux1 (32).
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(grid.ncells) * 136);
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(grid.ncells));
}

}  // namespace

BENCHMARK(BM_FLOW_WETDRY)->Apply(grid_side_args)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DISTANCE2WALL)->Apply(grid_side_args)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FLOW_CONVFLUX)->Apply(grid_side_args)->UseRealTime()->Unit(benchmark::kMillisecond);
