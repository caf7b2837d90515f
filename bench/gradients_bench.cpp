// Cell gradients and face interpolation of a velocity-like field on Cartesian grids of 10^4 to
// 10^6 cells, and the corrected gradients on distorted triangle meshes of the same sizes; every
// cell wet.
#include <benchmark/benchmark.h>

#include <cmath>

#include "bench_sizes.h"
#include "kernel_setup.h"
#include "hydro/hydro.h"
#include "numerics/numerics.h"
#include "support/grids.h"

namespace {

using namespace tav;

// A Cartesian grid of side n, or a triangle mesh of about n elements whose interior nodes are
// moved by up to 0.3 of the spacing (CBGGCR then corrects every cell, and bounds the rows of
// the most distorted ones).
enum class Grid { cartesian, mesh };

void set_up(Grid kind, int64_t n, int limiter) {
  if (kind == Grid::cartesian) {
    support::make_uniform_cart(static_cast<int>(n), static_cast<int>(n), 10.0f);
  } else {
    support::make_jittered_tri_mesh(static_cast<int>(std::lround(std::sqrt(static_cast<double>(n) / 2.0))), 10.0f,
                                    0.3f);
  }
  support::numerics_state(limiter);
}

void gradxyvec(benchmark::State& state, Grid kind, int limiter) {
  set_up(kind, state.range(0), limiter);
  const Array1<float> u = support::smooth_field(0.01f, 0.02f), v = support::smooth_field(0.03f, 0.01f);
  Array1<float> ux(grid.ncellsD), uy(grid.ncellsD), vx(grid.ncellsD), vy(grid.ncellsD);
  for (auto _ : state) {
    GRADXYVEC(u, v, 1, der.dermethod, der.slopelimiter, ux, uy, vx, vy);
    benchmark::DoNotOptimize(ux.data());
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(grid.ncells));
  if (limiter == 0) state.SetBytesProcessed(state.iterations() * bench::gradient_bytes(2));
}

void gradxy(benchmark::State& state, Grid kind) {
  set_up(kind, state.range(0), 0);
  const Array1<float> p = support::smooth_field(0.01f, 0.02f);
  Array1<float> gx(grid.ncellsD), gy(grid.ncellsD);
  for (auto _ : state) {
    GRADXY(p, 1, der.dermethod, 0, gx, gy);
    benchmark::DoNotOptimize(gx.data());
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(grid.ncells));
  state.SetBytesProcessed(state.iterations() * bench::gradient_bytes(1));
}

void BM_GRADXY(benchmark::State& state) { gradxy(state, Grid::cartesian); }
void BM_GRADXYVEC(benchmark::State& state) { gradxyvec(state, Grid::cartesian, 0); }
void BM_GRADXYVEC_BJ(benchmark::State& state) { gradxyvec(state, Grid::cartesian, 5); }
void BM_GRADXY_MESH(benchmark::State& state) { gradxy(state, Grid::mesh); }
void BM_GRADXYVEC_MESH(benchmark::State& state) { gradxyvec(state, Grid::mesh, 0); }

void BM_INTP_CELL2FACE(benchmark::State& state) {
  set_up(Grid::cartesian, state.range(0), 0);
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
// Distorted triangle meshes of 10^4, 10^5 and 10^6 elements.
BENCHMARK(BM_GRADXY_MESH)->ArgName("cells")->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GRADXYVEC_MESH)->ArgName("cells")->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
