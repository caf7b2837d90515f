// The wave-grid smoothing of the coupling: 10 passes of SMOOTH_WAVEGRID_SCAL (the plain filter)
// over wave grids of 1000 x 1000 and 2500 x 2500 points, on 1 to 8 threads. A pass reads the
// field and writes its scratch (the neighbouring columns are still in cache), 8 bytes a point,
// so a call moves 80 bytes a point; the triad of the same footprint is measured beside it.
#include <benchmark/benchmark.h>
#include <omp.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "bench_sizes.h"
#include "kernel_setup.h"
#include "steering/steering.h"

namespace {

using namespace tav;

constexpr int kPasses = 10;

void BM_SmoothWaveGridScal(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  Array2<float> f(n, n);
  for (int j = 1; j <= n; ++j)
    for (int i = 1; i <= n; ++i) f(i, j) = std::sin(0.01f * static_cast<float>(i)) * std::cos(0.02f * static_cast<float>(j));
  omp_set_num_threads(static_cast<int>(state.range(1)));
  SMOOTH_WAVEGRID_SCAL(f, 1, 0);  // sizes the scratch field before the timing
  const int64_t points = int64_t{n} * n;
  const double triad = bench::triad_rate(points * 8);
  bench::LoopClock clock(state);
  for (auto _ : state) {
    SMOOTH_WAVEGRID_SCAL(f, kPasses, 0);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * points * kPasses);
  bench::report_bandwidth(state, points * 8 * kPasses, triad, clock);
  smooth_work = SMOOTH_WORK{};
  omp_set_num_threads(1);
}

void register_all() {
  const std::vector<int64_t> threads = bench_smoke() ? std::vector<int64_t>{1, 2} : std::vector<int64_t>{1, 2, 4, 8};
  const std::vector<int64_t> sides = bench_smoke() ? std::vector<int64_t>{1000} : std::vector<int64_t>{1000, 2500};
  benchmark::RegisterBenchmark("BM_SmoothWaveGridScal", BM_SmoothWaveGridScal)
      ->ArgsProduct({sides, threads})
      ->ArgNames({"side", "threads"})
      ->UseRealTime()
      ->Unit(benchmark::kMillisecond);
}

const int registered = (register_all(), 0);

}  // namespace
