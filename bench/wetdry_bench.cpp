// Wetting and drying, the wall distance and the initial face fluxes on Cartesian basins of 10^4 to
// 10^6 cells: a sloping bed with a dry beach along the east side and dry islands, an open west
// edge, pond removal on. Effective bandwidth counts the arrays each routine streams once per call
// (approximate: repeated passes over the flags are counted once).
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "bench_grids.h"
#include "bench_sizes.h"
#include "boundary/boundary.h"
#include "hydro/hydro.h"
#include "numerics/intp_lib.h"
#include "run/run_control.h"

namespace {

using namespace tav;

void set_up(int n, int iturb) {
  bench::make_cart_grid(n);
  hydro = HYDRO_PARAMS{};
  hydro.iturb = iturb;
  hydro.hnarrow1 = 5.0f * hydro.hdry;
  hydro.hnarrow2 = 2.0f * hydro.hdry;
  flow_time.iorder = 1;
  HYDRO_ALLOC(grid.ncellsD, grid.nmaxfaces);
  intp = INTP_DATA{};
  INTP_INIT();
  // Bed from -5 m in the west to +1 m in the east, with a pattern of islands.
  for (int i = 1; i <= grid.ncellsD; ++i) {
    const float x = grid.x(i) / (10.0f * n), y = grid.y(i) / (10.0f * n);
    grid.zb(i) = -5.0f + 6.0f * x + (std::sin(40.0f * x) * std::sin(40.0f * y) > 0.9f ? 6.0f : 0.0f);
  }
  bnd = BC_RECORDS{};
  BND_STRING s;
  s.bckind = kWseBC;
  for (int j = 1; j <= n; ++j) {
    s.bcells.resize_keep(++s.nbcells);
    s.bfaces.resize_keep(s.nbcells);
    s.bcells(s.nbcells) = (j - 1) * n + 1;
    s.bfaces(s.nbcells) = 4;
  }
  bnd.nbndstr = 1;
  bnd.bndstr = Array1<BND_STRING>(1);
  bnd.bndstr(1) = s;
  bound_wall_faces();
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
