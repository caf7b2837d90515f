// Mesh connectivity and geometry of a structured triangle mesh (two triangles per square) with
// 10^4 and 10^5 elements, set up the way the 2dm reader leaves it before the connectivity.
#include <benchmark/benchmark.h>

#include <cmath>

#include "boundary/boundary.h"
#include "grid/grid.h"

namespace {

using tav::grid;

// An n x n block of squares, each cut into two triangles; corner nodes and elements only.
void mesh_elements(int n) {
  grid = tav::GRID_DATA{};
  tav::GRID_DEFAULT();
  tav::bnd = tav::BC_RECORDS{};
  grid.igridtype = 2;
  grid.nmaxfaces = 3;
  grid.nmaxcellnode = 8;
  grid.nnodes = (n + 1) * (n + 1);
  grid.ncells = grid.npolycells = grid.ncellsD = 2 * n * n;
  grid.xnode.resize(grid.nnodes);
  grid.ynode.resize(grid.nnodes);
  grid.zbnode.resize(grid.nnodes);
  auto nid = [n](int i, int j) { return j * (n + 1) + i + 1; };
  for (int j = 0; j <= n; ++j)
    for (int i = 0; i <= n; ++i) {
      grid.xnode(nid(i, j)) = 10.0f * static_cast<float>(i);
      grid.ynode(nid(i, j)) = 10.0f * static_cast<float>(j);
    }
  grid.ncface.resize(grid.ncells);
  grid.cell2node.resize(grid.ncells, 3);
  int c = 0;
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i) {
      const int a = nid(i, j), b = nid(i + 1, j), d = nid(i + 1, j + 1), e = nid(i, j + 1);
      const int tri[2][3] = {{a, b, d}, {a, d, e}};
      for (const auto& t : tri) {
        ++c;
        grid.ncface(c) = 3;
        for (int k = 0; k < 3; ++k) grid.cell2node(c, k + 1) = t[k];
      }
    }
}

int side(const benchmark::State& state) {
  // The argument is the number of elements, 2 n^2.
  return static_cast<int>(std::lround(std::sqrt(static_cast<double>(state.range(0)) / 2.0)));
}

void bench_mesh_connect(benchmark::State& state) {
  const int n = side(state);
  for (auto _ : state) {
    state.PauseTiming();
    mesh_elements(n);
    state.ResumeTiming();
    tav::mesh_connectivity();
    benchmark::DoNotOptimize(grid.llec2llec.data());
  }
  state.SetItemsProcessed(state.iterations() * 2 * static_cast<int64_t>(n) * n);
}

void bench_mesh_geom(benchmark::State& state) {
  const int n = side(state);
  mesh_elements(n);
  tav::mesh_connectivity();
  for (auto _ : state) {
    tav::GRID_GEOM_MESH();
    benchmark::DoNotOptimize(grid.dsxy.data());
  }
  state.SetItemsProcessed(state.iterations() * 2 * static_cast<int64_t>(n) * n);
}

}  // namespace

BENCHMARK(bench_mesh_connect)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(bench_mesh_geom)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
