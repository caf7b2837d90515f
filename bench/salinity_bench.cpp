// The wet/dry and boundary terms of the salinity equation (BOUND_SAL) on Cartesian basins of 10^4
// to 10^6 cells with dry islands and a salinity boundary along the west edge, half of it flowing
// in. Bandwidth counts what the wet/dry pass streams per cell: iwet and ncface, four neighbour
// numbers and their wet flags, four coefficients read and written (72 bytes); the dry rows'
// sources, sinks and dsxy are few beside them, and the boundary pass touches one edge only.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>

#include "bench_sizes.h"
#include "hydro/hydro.h"
#include "hydro/linsys.h"
#include "processes/salinity.h"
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
  for (Array1<float>* a : {&saldata.sal, &saldata.sal1, &saldata.susal}) {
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

}  // namespace

BENCHMARK(BM_BOUND_SAL)->Apply(grid_side_args)->UseRealTime()->Unit(benchmark::kMillisecond);
