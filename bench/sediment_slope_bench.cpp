// The bed slope in the sediment step: the bed-load diffusion (BEDSLOPE) on Cartesian basins of
// 10^4 to 10^6 cells with three size classes and 1 to 8 threads, per cell and class and against
// the memory triad; and the avalanching sweeps (SED_AVALANCHE, serial) over a steep cone on the
// same basins, per sweep.
#include <benchmark/benchmark.h>
#include <omp.h>

#include <algorithm>
#include <cmath>

#include "bench_sizes.h"
#include "boundary/boundary_records.h"
#include "grid/grid.h"
#include "hydro/flow_state.h"
#include "hydro/linsys.h"
#include "kernel_setup.h"
#include "numerics/intp_lib.h"
#include "sediment/sediment.h"
#include "support/console.h"
#include "support/grids.h"

namespace {

using namespace tav;

constexpr int kClasses = 3;

// A basin of 1 m cells with its geometry, face weights and coefficient table, every cell wet, a
// rippled bed and bed load that varies from cell to cell in every class.
void set_up_slope(int side) {
  support::make_uniform_cart(side, side, 1.0f);
  const int nd = grid.ncellsD;
  sedpar = SED_PARAMS{};
  sedstate = SED_STATE{};
  sedpar.nsed = kClasses;
  sedpar.nhardbottom = 0;
  bnd = BC_RECORDS{};
  flow = FLOW_STATE{};
  for (Array1<float>* a : {&flow.h, &flow.uv}) a->resize(nd);
  flow.iwet.resize(nd);
  flow.iwet.fill(1);
  LINSYS_ALLOC(nd, grid.nmaxfaces);
  intp = INTP_DATA{};
  INTP_INIT();
  SED_STATE& s = sedstate;
  s.zb1.resize(nd);
  s.hardbottom.resize(nd);
  s.hardbottom.fill(-999.0f);
  for (Array2<float>* a : {&s.rsk, &s.Ctk, &s.bslopek, &s.Sb}) a->resize(nd, kClasses);
  for (int i = 1; i <= nd; ++i) {
    const float a = static_cast<float>(i);
    flow.h(i) = 2.0f + std::sin(1e-3f * a);
    flow.uv(i) = 0.5f + 0.2f * std::cos(2e-3f * a);
    s.zb1(i) = grid.zb(i) = -2.0f + 0.1f * std::sin(0.3f * grid.x(i)) * std::cos(0.2f * grid.y(i));
    for (int k = 1; k <= kClasses; ++k) {
      s.rsk(i, k) = 0.3f;
      s.Ctk(i, k) = 0.1f + 0.05f * std::sin(1e-2f * a * static_cast<float>(k));
    }
  }
}

// Bytes per cell and class: the rate (h, uv, rsk, Ctk read, bslopek written: 20); the two owned
// faces of a cell (owned count, then per face its slot, neighbour, both rates, weight, length
// ratio, both wet flags and the two coefficients written: 40 each); the exchange (face count,
// area, zb1 and Sb, and per slot the coefficient, neighbour and its zb1: 16 + 4 x 12).
constexpr int64_t kBytesPerCellClass = 20 + 4 + 2 * 40 + 16 + 4 * 12;

void BM_BEDSLOPE(benchmark::State& state) {
  set_up_slope(static_cast<int>(state.range(0)));
  const int saved = omp_get_max_threads();
  omp_set_num_threads(static_cast<int>(state.range(1)));
  const double triad = bench::memory_triad_rate();
  bench::LoopClock clock(state);
  for (auto _ : state) {
    BEDSLOPE();
    benchmark::ClobberMemory();
  }
  omp_set_num_threads(saved);
  const int64_t items = static_cast<int64_t>(grid.ncells) * kClasses;
  state.SetItemsProcessed(state.iterations() * items);
  state.counters["ns_per_cell_class"] = benchmark::Counter(static_cast<double>(state.iterations() * items) / 1e9,
                                                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  bench::report_bandwidth(state, items * kBytesPerCellClass, triad, clock);
}

constexpr int kSweeps = 10;

// A cone with 1:1 flanks (1.6 times the slope of repose) over the whole basin: every face avalanches
// in every sweep. Ten sweeps a call; the bed is laid again between calls, outside the timing.
void BM_SED_AVALANCHE(benchmark::State& state) {
  const int side = static_cast<int>(state.range(0));
  support::make_uniform_cart(side, side, 1.0f);
  sedpar = SED_PARAMS{};
  sedstate = SED_STATE{};
  sedpar.REPOSE_ANGLE = 0.624869f;
  sedpar.AVALANCHE_MAX_ITERATIONS = kSweeps;
  sedstate.hardbottom.resize(grid.ncellsD);
  sedstate.hardbottom.fill(-999.0f);
  const float c = 0.5f * static_cast<float>(side);
  Array1<float> cone(grid.ncellsD);
  for (int i = 1; i <= grid.ncellsD; ++i) cone(i) = -1.0f * std::hypot(grid.x(i) - c, grid.y(i) - c);
  support::ConsoleCapture quiet;
  for (auto _ : state) {
    state.PauseTiming();
    grid.zb = cone;
    state.ResumeTiming();
    SED_AVALANCHE();
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kSweeps * static_cast<int64_t>(grid.ncells));
  state.counters["ms_per_sweep"] = benchmark::Counter(static_cast<double>(state.iterations() * kSweeps) / 1e3,
                                                      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void sides_and_threads(benchmark::internal::Benchmark* b) {
  for (int64_t side : bench_grid_sides())
    for (int64_t threads : {1, 2, 4, 8}) b->Args({side, threads});
}

}  // namespace

BENCHMARK(BM_BEDSLOPE)->Apply(sides_and_threads)->ArgNames({"side", "threads"})->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SED_AVALANCHE)->Apply(tav::grid_side_args)->ArgName("side")->UseRealTime()->Unit(benchmark::kMillisecond);
