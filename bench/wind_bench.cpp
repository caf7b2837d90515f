// The per-cell wind kernels on square Cartesian basins of 10^4 to 10^6 cells, on 1 and 4 threads:
// the Lagrangian coefficient of every outer iteration, and the per-step evaluation of 20 met
// stations (interpolation in time, the weighted sum over the stations, the Eulerian stress).
// Both report nanoseconds per cell and the bytes they must stream (GB/s beside a triad of the
// same footprint).
#include <benchmark/benchmark.h>
#include <omp.h>

#include <cmath>
#include <string>
#include <vector>

#include "bench_sizes.h"
#include "hydro/flow_state.h"
#include "kernel_setup.h"
#include "met/met.h"
#include "services/run_records.h"
#include "support/grids.h"
#include "support/scratch.h"

namespace {

using namespace tav;

struct Threads {
  explicit Threads(const benchmark::State& state) { omp_set_num_threads(static_cast<int>(state.range(1))); }
  ~Threads() { omp_set_num_threads(1); }
};

void args(benchmark::internal::Benchmark* b) {
  b->ArgNames({"side", "threads"});
  for (int64_t s : bench_grid_sides())
    for (int64_t t : bench_smoke() ? std::vector<int64_t>{1} : std::vector<int64_t>{1, 4}) b->Args({s, t});
}

void per_cell(benchmark::State& state, int64_t cells) {
  state.SetItemsProcessed(state.iterations() * cells);
  state.counters["ns_per_cell"] = benchmark::Counter(static_cast<double>(cells) * 1e-9,
                                                     benchmark::Counter::kIsIterationInvariantRate |
                                                         benchmark::Counter::kInvert);
}

// A wind and a current that vary from cell to cell.
void cells(int side) {
  support::make_uniform_cart(side, side, 10.0f);
  WIND_DEFAULT();
  flow = FLOW_STATE{};
  const int nd = grid.ncellsD;
  for (Array1<float>* a : {&flow.u, &flow.v, &flow.us, &flow.vs, &wind.uwind, &wind.vwind, &wind.windcoef}) {
    a->resize(nd);
    a->fill(0.0f);
  }
  for (int i = 1; i <= nd; ++i) {
    wind.uwind(i) = 12.0f * std::sin(0.001f * static_cast<float>(i));
    wind.vwind(i) = 8.0f * std::cos(0.0007f * static_cast<float>(i));
    flow.u(i) = 0.4f * std::sin(0.01f * static_cast<float>(i));
    flow.v(i) = 0.2f;
  }
  flow_time.ramp = 0.8f;
}

void BM_WIND_LAGRANGIAN_UPDATE(benchmark::State& state) {
  cells(static_cast<int>(state.range(0)));
  wind.windframe = 1;
  wind.metsta_on = true;
  // Wind, current, mass flux and area read, the coefficient written: 8 floats a cell.
  const int64_t n = grid.ncells, bytes = n * 32;
  const Threads th(state);
  const double triad = bench::triad_rate(bytes);
  bench::LoopClock clock(state);
  for (auto _ : state) {
    WIND_LAGRANGIAN_UPDATE();
    benchmark::DoNotOptimize(wind.windcoef.data());
  }
  bench::report_bandwidth(state, bytes, triad, clock);
  per_cell(state, n);
}

// 20 stations on and around the basin with day-long hourly series, read and weighted by the
// set-up itself.
void stations(int nsta) {
  static const support::ScratchDir dir("wind_bench");
  run_files.flowdir = dir.dir();
  flow_time.startjday = 41791.0;
  flow_time.durrun = 24.0f;
  const float L = 10.0f * static_cast<float>(grid.ni);
  wind.metsta_on = true;
  wind.nmetsta = nsta;
  wind.metsta.resize(nsta);
  wind.tauwindx.resize(grid.ncellsD);
  wind.tauwindy.resize(grid.ncellsD);
  for (int k = 1; k <= nsta; ++k) {
    std::string speed = "XYS 1 25 \"speed\"\n", dirn = "XYS 2 25 \"dir\"\n";
    for (int h = 0; h <= 24; ++h) {
      speed += std::to_string(h) + " " + std::to_string(5.0 + 0.3 * k + 2.0 * std::sin(0.3 * h + k)) + "\n";
      dirn += std::to_string(h) + " " + std::to_string(std::fmod(17.0 * k + 5.0 * h, 360.0)) + "\n";
    }
    METSTA_REC& s = wind.metsta(k);
    s.staname = "S" + std::to_string(k);
    s.stafile = dir.write(s.staname + "_speed.xys", speed);
    s.stapath = dir.write(s.staname + "_dir.xys", dirn);
    s.xsta = L * (0.05f * static_cast<float>(k) - 0.1f) + 3.0f;
    s.ysta = L * std::fmod(0.37f * static_cast<float>(k), 1.2f) - 0.1f * L + 7.0f;
    s.power = 1.0f + static_cast<float>(k % 3);
  }
  METSTA_INIT();
}

void BM_METSTA_EVAL(benchmark::State& state) {
  cells(static_cast<int>(state.range(0)));
  const int nsta = 20;
  stations(nsta);
  flow_time.timehrs = 7.3f;
  // The weights of a cell's stations read, its wind and stress written.
  const int64_t n = grid.ncells, bytes = n * (4 * nsta + 16);
  const Threads th(state);
  const double triad = bench::triad_rate(bytes);
  bench::LoopClock clock(state);
  for (auto _ : state) {
    METSTA_EVAL();
    benchmark::DoNotOptimize(wind.tauwindx.data());
  }
  bench::report_bandwidth(state, bytes, triad, clock);
  per_cell(state, n);
  state.counters["stations"] = nsta;
}

}  // namespace

BENCHMARK(BM_WIND_LAGRANGIAN_UPDATE)->Apply(args)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_METSTA_EVAL)->Apply(args)->UseRealTime()->Unit(benchmark::kMicrosecond);
