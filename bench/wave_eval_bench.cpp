// The wave forcing of each flow step on 10^6 cells (10^4 in the smoke run), 1 to 8 threads:
// WAVE_EVAL's time interpolation and ramp (GB/s against the triad), WAVE_WETDRY with the mass
// flux and the wet record (ns per cell; its wave-number solve per cell dominates, not memory).
#include <benchmark/benchmark.h>
#include <omp.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "bench_sizes.h"
#include "kernel_setup.h"
#include "grid/grid.h"
#include "hydro/flow_state.h"
#include "run/model_main.h"
#include "sediment/sed_records.h"
#include "services/run_records.h"
#include "steering/steering.h"

namespace {

using namespace tav;

// n cells (no dummies), depths 0.5 to 10 m, a current, one cell in ten dry, two wave levels
// that differ, between the two wave times.
void make_case(int n) {
  reset_modules();
  hydro.hdry = 0.05f;
  hydro.waveflux = true;
  sedpar.CALC_SEDIMENT_TRANSPORT = true;
  grid.ncells = n;
  grid.ncellsD = n;
  grid.zb.resize(n);
  grid.zb.fill(-5.0f);
  for (Array1<float>* a : {&flow.p, &flow.u, &flow.v, &flow.us, &flow.vs, &flow.h}) a->resize(n);
  flow.iwet.resize(n);
  COUPLING_ALLOC();
  WAVE_FORCING_FIELDS& w = wavefields;
  for (int i = 1; i <= n; ++i) {
    const float x = static_cast<float>(i % 1000) / 1000.0f;
    flow.h(i) = 0.5f + 9.5f * x;
    flow.u(i) = 0.3f * std::sin(6.0f * x);
    flow.v(i) = 0.2f * std::cos(5.0f * x);
    flow.iwet(i) = i % 10 == 0 ? 0 : 1;
    w.Whgt_prev(i) = 1.0f + x;
    w.Whgt_next(i) = 1.5f - x;
    w.Wper_prev(i) = 6.0f + x;
    w.Wper_next(i) = 8.0f - x;
    w.wunitx_prev(i) = 1.0f;
    w.wunity_next(i) = 1.0f;
    w.wavestrx_prev(i) = 0.01f * x;
    w.wavestry_next(i) = -0.01f * x;
    w.wavediss_next(i) = 20.0f * x;
  }
  run_control.runmode = RUN_STEERING;
  coupling.wave_time_prev = 0.0f;
  coupling.wave_time_next = 10800.0f;
  flow_time.timesec = 3600.0f;
  flow_time.ramp = 0.5f;
}

int cells() { return bench_smoke() ? 10000 : 1000000; }
std::vector<int64_t> thread_args() { return bench_smoke() ? std::vector<int64_t>{2} : std::vector<int64_t>{1, 2, 4, 8}; }

// Interpolation: 16 arrays read, 8 written and the angle; the ramp: 4 read and written again.
constexpr int64_t kEvalBytesCell = 16 * 4 + 9 * 4 + 8 * 4;

void BM_WAVE_EVAL(benchmark::State& state) {
  omp_set_num_threads(static_cast<int>(state.range(0)));
  make_case(cells());
  const int64_t bytes = kEvalBytesCell * grid.ncellsD;
  const double triad = bench::triad_rate(bytes);
  bench::LoopClock clock(state);
  for (auto _ : state) {
    WAVE_EVAL();
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * grid.ncellsD);
  bench::report_bandwidth(state, bytes, triad, clock);
  reset_modules();
}

void BM_WAVE_WETDRY(benchmark::State& state) {
  omp_set_num_threads(static_cast<int>(state.range(0)));
  make_case(cells());
  WAVE_EVAL();
  for (auto _ : state) {
    WAVE_WETDRY();
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * grid.ncells);
  state.counters["ns_per_cell"] = benchmark::Counter(static_cast<double>(grid.ncells) * 1e-9,
                                                     benchmark::Counter::kIsIterationInvariantRate |
                                                         benchmark::Counter::kInvert);
  reset_modules();
}

}  // namespace

BENCHMARK(BM_WAVE_EVAL)->ArgsProduct({thread_args()})->ArgNames({"threads"})->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WAVE_WETDRY)
    ->ArgsProduct({thread_args()})
    ->ArgNames({"threads"})
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);
