// Geometry of a Cartesian-like telescoping grid of n x n active cells (10^4 and 10^6) with dummy cells around it,
// set up the way the telescoping reader leaves it.
#include <benchmark/benchmark.h>

#include <cmath>

#include "grid/grid.h"

namespace {

using tav::grid;

void make_grid(int n) {
  grid = tav::GRID_DATA{};
  tav::GRID_DEFAULT();
  grid.igridtype = 1;
  grid.nmaxfaces = 6;
  grid.nmaxfacesx = 4;
  grid.nmaxfacesy = 4;
  grid.ncells = n * n;
  grid.ncellsD = n * n + 4 * n;
  const int nd = grid.ncellsD;
  for (auto* a : {&grid.x, &grid.y, &grid.dx, &grid.dy, &grid.zb}) a->resize(nd);
  grid.ncface.resize(nd);
  grid.cell2cell.resize(nd, 6);
  grid.idirface.resize(nd, 6);
  auto id = [n](int i, int j) { return (j - 1) * n + i; };
  int d = grid.ncells;
  for (int j = 1; j <= n; ++j) {
    for (int i = 1; i <= n; ++i) {
      const int k = id(i, j);
      grid.x(k) = 10.0f * static_cast<float>(i) - 5.0f;
      grid.y(k) = 10.0f * static_cast<float>(j) - 5.0f;
      grid.dx(k) = grid.dy(k) = 10.0f;
      grid.ncface(k) = 4;
      const int di[5] = {0, 0, 1, 0, -1}, dj[5] = {0, 1, 0, -1, 0};
      for (int f = 1; f <= 4; ++f) {
        grid.idirface(k, f) = f;
        const int ii = i + di[f], jj = j + dj[f];
        if (ii >= 1 && ii <= n && jj >= 1 && jj <= n) {
          grid.cell2cell(k, f) = id(ii, jj);
          continue;
        }
        ++d;
        grid.cell2cell(k, f) = d;
        grid.cell2cell(d, grid.iopface(f)) = k;
        grid.ncface(d) = 4;
        grid.x(d) = grid.x(k) + 10.0f * static_cast<float>(di[f]);
        grid.y(d) = grid.y(k) + 10.0f * static_cast<float>(dj[f]);
        grid.dx(d) = grid.dy(d) = 10.0f;
      }
    }
  }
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
