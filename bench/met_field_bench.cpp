// Met fields on the flow cells.
//
// BM_MetFieldCells: the per-cell work of WINDPRESFIELD_EVAL when a record of wind and pressure
// has just been read, without the read: the record interpolated to the cells (wind pair and
// pressure, the pressure to pascals), the wind turned into the grid's axes (a grid angle of 15
// degrees), the time interpolation and ramp of both, the stress and the pressure gradient over
// the density. Square basins of 10^4 to 10^6 cells of 10 m under a met grid of 100 x 100 points
// that covers them. Bytes a call must move at least (each array once; the met-grid values
// gathered by the interpolation counted once, as if cached):
// - record to cells: per cell the met cell and four weights, twice (48), the later levels copied
//   into the earlier (wind pair and pressure: read 12, written 12), the interpolated values
//   written (12), the pressure scaled (read and written: 8), the wind turned (16);
// - time interpolation: both levels read and the result written, for the wind pair and the
//   pressure (36); the stress from the wind (read 8, written 8); the pressure's gradient
//   (gradient_bytes) and its division by the density (read and written: 16).
//
// BM_WNDFL_INTPCOEF: the set-up of the coefficients for 10^6 cells on a 500 x 500 met grid,
// computed and saved (no cache in place), and read back from the cache.
#include <benchmark/benchmark.h>
#include <omp.h>

#include <cstdint>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "bench_sizes.h"
#include "core/console.h"
#include "core/platform.h"
#include "grid/grid.h"
#include "hydro/flow_state.h"
#include "kernel_setup.h"
#include "met/met.h"
#include "met/met_fields.h"
#include "numerics/intp_curvilinear.h"
#include "projection/projection.h"
#include "support/grids.h"
#include "support/scratch.h"

namespace {

using namespace tav;

constexpr int64_t kRecordBytesCell = 48 + 12 + 12 + 12 + 8 + 16;
constexpr int64_t kTimeBytesCell = 36 + 16 + 16;

// An n x n basin of 10 m cells under a met grid of m x m points 1.2 n x 10 m / (m - 1) apart
// that starts 5 % of the basin outside it on every side.
void make_case(int n, int m) {
  support::make_uniform_cart(n, n, 10.0f);
  support::numerics_state();
  PROJ_DEFAULT(grid.gridproj);
  grid.gridangle = 15.0f;
  WIND_DEFAULT();
  metfield = MET_FIELD_DATA{};
  WIND_DATA& w = wind;
  w.windfield_on = w.presfield_on = true;
  w.WINDFIELD_TYPE = 6;
  w.nrowwind = w.ncolwind = m;
  const float side = 10.0f * static_cast<float>(n);
  w.dxwind = w.dywind = 1.1f * side / static_cast<float>(m - 1);
  w.xwind0 = -0.05f * side;
  w.ywind0 = 1.05f * side;
  w.xwind.resize(m, m);
  w.ywind.resize(m, m);
  w.umet.resize(m, m);
  w.vmet.resize(m, m);
  w.pmet.resize(m, m);
  for (int j = 1; j <= m; ++j)
    for (int i = 1; i <= m; ++i) {
      w.xwind(i, j) = w.xwind0 + static_cast<float>(j - 1) * w.dxwind;
      w.ywind(i, j) = w.ywind0 - static_cast<float>(i - 1) * w.dywind;
      const float s = static_cast<float>((i * 31 + j * 17) % 101) / 101.0f;
      w.umet(i, j) = 5.0f + 10.0f * s;
      w.vmet(i, j) = -3.0f + 4.0f * s;
      w.pmet(i, j) = 990.0f + 20.0f * s;
    }
  const int nD = grid.ncellsD;
  w.iwndcell.resize(nD, 2);
  w.iwndcell.fill(0);
  w.wndwgt.resize(nD, 2, 2);
  w.wndwgt.fill(0.0f);
  for (Array1<float>* a : {&w.uwind, &w.vwind, &w.tauwindx, &w.tauwindy, &w.pressatm, &w.dpatmx, &w.dpatmy,
                           &metfield.uwind1, &metfield.vwind1, &metfield.uwind2, &metfield.vwind2, &metfield.patm1,
                           &metfield.patm2}) {
    a->resize(nD);
    a->fill(0.0f);
  }
  w.twind1 = w.tpres1 = 0.0f;
  w.twind2 = w.tpres2 = 1.0f;
}

// Console lines go nowhere while a benchmark runs.
struct QuietConsole {
  std::ostringstream sink;
  std::istringstream none;
  Console before = console_current();
  QuietConsole() { console_attach(Console{&sink, &none, false}); }
  ~QuietConsole() { console_attach(before); }
};

void BM_MetFieldCells(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  omp_set_num_threads(static_cast<int>(state.range(1)));
  make_case(n, 100);
  const WIND_DATA& w = wind;
  INTPCOEF_WIND2FLOW(w.nrowwind, w.ncolwind, w.xwind, w.ywind, grid.ncellsD, grid.ncells, grid.xg, grid.yg,
                     wind.iwndcell, wind.wndwgt);
  const int64_t bytes = (kRecordBytesCell + kTimeBytesCell) * grid.ncells + bench::gradient_bytes(1);
  const double triad = bench::triad_rate(bytes);
  bench::LoopClock clock(state);
  for (auto _ : state) {
    met_wind_record_to_cells();
    met_pres_record_to_cells();
    met_field_cells(0.4f, 0.9f);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * grid.ncells);
  state.counters["ns_per_cell"] = benchmark::Counter(static_cast<double>(grid.ncells),
                                                     benchmark::Counter::kIsIterationInvariantRate |
                                                         benchmark::Counter::kInvert);
  bench::report_bandwidth(state, bytes, triad, clock);
}

// Computed and saved (the cache removed before each pass), or read from the cache.
void BM_WNDFL_INTPCOEF(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const bool cached = state.range(1) != 0;
  omp_set_num_threads(1);
  make_case(n, bench_smoke() ? 50 : 500);
  support::ScratchDir dir("metbench");
  wind.wndflcoeffile = dir.path("Intpcoef_wndfl.bin");
  QuietConsole quiet;
  if (cached) WNDFL_INTPCOEF();
  for (auto _ : state) {
    if (!cached) remove_file(wind.wndflcoeffile);
    WNDFL_INTPCOEF();
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * grid.ncells);
}

void register_all() {
  const std::vector<int64_t> sides = bench_grid_sides();
  const std::vector<int64_t> threads = bench_smoke() ? std::vector<int64_t>{2} : std::vector<int64_t>{1, 2, 4};
  benchmark::RegisterBenchmark("BM_MetFieldCells", BM_MetFieldCells)
      ->ArgsProduct({sides, threads})
      ->ArgNames({"side", "threads"})
      ->UseRealTime()
      ->Unit(benchmark::kMillisecond);
  const std::vector<int64_t> coef_sides = bench_smoke() ? std::vector<int64_t>{100} : std::vector<int64_t>{1000};
  benchmark::RegisterBenchmark("BM_WNDFL_INTPCOEF", BM_WNDFL_INTPCOEF)
      ->ArgsProduct({coef_sides, {0, 1}})
      ->ArgNames({"side", "cached"})
      ->Iterations(bench_smoke() ? 1 : 2)
      ->UseRealTime()
      ->Unit(benchmark::kMillisecond);
}

const int registered = (register_all(), 0);

}  // namespace
