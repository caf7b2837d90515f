// Building the inter-grid coefficients: flow-to-wave stencils of a Cartesian flow grid (10^4 and
// 10^5 cells of 10 m, boundary strings on its four sides) for a wave grid over it (100 x 100 and
// 500 x 500 points, turned by 20 degrees, reaching beyond the flow grid), and the wave-to-flow
// coefficients of the same pair.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "bench_sizes.h"
#include "core/console.h"
#include "numerics/numerics.h"
#include "support/grids.h"

namespace {

using namespace tav;

struct Pair {
  int niw = 0, njw = 0;
  Array1<float> xw, yw, dxw, dyw;
  Array1<BND_STRING> strings;
};

// Flow grid of `cells` cells (nx x ny, 10 m) and a wave grid of m x m points over it.
Pair set_up(int cells) {
  const int nx = cells == 100000 ? 400 : static_cast<int>(std::lround(std::sqrt(cells)));
  const int ny = cells / nx;
  support::cart_cells(std::vector<float>(static_cast<size_t>(nx), 10.0f), std::vector<float>(static_cast<size_t>(ny), 10.0f), 4);
  Pair p;
  p.niw = p.njw = cells >= 100000 ? 500 : 100;
  const float dw = 1.2f * 10.0f * static_cast<float>(std::max(nx, ny)) / static_cast<float>(p.niw);
  for (auto* a : {&p.xw, &p.dxw}) a->resize(p.niw);
  for (auto* a : {&p.yw, &p.dyw}) a->resize(p.njw);
  p.dxw.fill(dw);
  p.dyw.fill(dw);
  for (int i = 1; i <= p.niw; ++i) p.xw(i) = (static_cast<float>(i) - 0.5f) * dw;
  for (int j = 1; j <= p.njw; ++j) p.yw(j) = (static_cast<float>(j) - 0.5f) * dw;
  p.strings.resize(4);
  for (int c = 1; c <= grid.ncells; ++c) {
    for (int k = 1; k <= 4; ++k) {
      if (grid.cell2cell(c, k) <= grid.ncells) continue;
      BND_STRING& s = p.strings(k);
      s.bcells.resize_keep(++s.nbcells);
      s.bcells(s.nbcells) = c;
    }
  }
  return p;
}

void BM_INTPCOEF_FLOW2WAVE(benchmark::State& state) {
  const Pair p = set_up(static_cast<int>(state.range(0)));
  console_attach(Console{});  // no progress lines in the timings
  Array3<int> cell;
  Array3<float> wgt;
  cell.resize(1, p.niw, 1, p.njw, 0, grid.nmaxcellnode);
  wgt.resize(1, p.niw, 1, p.njw, 1, grid.nmaxcellnode);
  for (auto _ : state) {
    INTPCOEF_FLOW2WAVE(grid.ncells, grid.ncellsD, grid.nmaxfaces, 0.0f, 0.0f, 0.0f, grid.x, grid.y, grid.dx, grid.dy,
                       grid.cell2cell, grid.idirface, grid.ncface, p.niw, p.njw, -300.0f, -500.0f, 20.0f, p.xw, p.yw,
                       20.0f, p.strings.size(), p.strings, cell, wgt);
    benchmark::DoNotOptimize(cell.data());
  }
  console_attach(process_console());
}
// 10^4 cells with 100 x 100 wave points; 10^5 cells with 500 x 500 (not in the smoke run).
void cell_args(benchmark::internal::Benchmark* b) {
  b->ArgNames({"cells"})->Arg(10000)->Unit(benchmark::kMillisecond);
  if (!bench_smoke()) b->Arg(100000);
}
BENCHMARK(BM_INTPCOEF_FLOW2WAVE)->Apply(cell_args);

void BM_INTPCOEF_WAVE2FLOW(benchmark::State& state) {
  const Pair p = set_up(static_cast<int>(state.range(0)));
  console_attach(Console{});
  Array2<int> ij(grid.ncellsD, 2);
  Array2<float> wgt(grid.ncellsD, 4);
  for (auto _ : state) {
    INTPCOEF_WAVE2FLOW(p.niw, p.njw, -300.0f, -500.0f, 20.0f, p.xw, p.yw, p.dxw, p.dyw, grid.ncells, grid.ncellsD,
                       0.0f, 0.0f, 0.0f, grid.x, grid.y, 50.0f, ij, wgt);
    benchmark::DoNotOptimize(ij.data());
  }
  console_attach(process_console());
}
BENCHMARK(BM_INTPCOEF_WAVE2FLOW)->Apply(cell_args);

}  // namespace
