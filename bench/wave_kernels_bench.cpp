// Kernels of the wave march: DISPERSION_CURRENT per call, without and with a current, and one
// sweep of the column solver GSR over a segment of 35 direction bins by 500 and 2500 rows, with
// 1 to 8 threads. Effective GB/s counts the bytes each kernel must move: the nine arguments of a
// dispersion call; per unknown of a sweep its five coefficients, five unknown numbers, right-hand
// side, old and new value and the copy back of the half (60 bytes).
#include <benchmark/benchmark.h>
#include <omp.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "bench_sizes.h"
#include "run/model_main.h"
#include "wave/column_solvers.h"
#include "wave/dispersion.h"
#include "wave/wave.h"

namespace {

using namespace tav;

constexpr int kBins = 35;
constexpr int kCalls = 35 * 64;  // a column of 64 cells, every direction bin

// Per call: one cell and bin of a column at 0.1 Hz, depths from 0.5 to 20 m.
void BM_DispersionCurrent(benchmark::State& state) {
  const float speed = state.range(0) ? 0.8f : 0.0f;
  std::vector<float> theta(kCalls), h(kCalls), out(4 * kCalls);
  for (int n = 0; n < kCalls; ++n) {
    theta[n] = (n % kBins + 1) * 0.0872665f - 1.5707964f;
    h[n] = 0.5f + 0.3f * static_cast<float>(n / kBins);
  }
  const float u = speed * 0.8f, v = speed * 0.6f, omega = 0.62831855f;
  for (auto _ : state) {
    for (int n = 0; n < kCalls; ++n)
      DISPERSION_CURRENT(theta[n], h[n], u, v, omega, out[4 * n], out[4 * n + 1], out[4 * n + 2], out[4 * n + 3]);
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kCalls);
  state.SetBytesProcessed(state.iterations() * kCalls * 9 * static_cast<int64_t>(sizeof(float)));
  state.counters["per_call"] = benchmark::Counter(
      static_cast<double>(kCalls), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// A segment of `rows` rows as the column discretisation lays it out: upwinded couplings to the
// rows and bins around, a diagonal 1.7 times their sum, and reflections from the first and last
// rows to mirror bins.
void column_segment(int rows) {
  reset_modules();
  column_system_alloc(rows, kBins);
  wave.jd1 = 1;
  wave.jd2 = kBins;
  const int N = rows * kBins;
  for (int n = 1; n <= N; ++n) {
    const int q = (n - 1) / kBins, b = (n - 1) % kBins;
    const float c[6] = {0.0f, 0.0f, -0.2f, -0.1f, b > 0 ? -0.15f : 0.0f, b < kBins - 1 ? -0.05f : 0.0f};
    int t[6] = {0, n, n - kBins, n + kBins, b > 0 ? n - 1 : 0, b < kBins - 1 ? n + 1 : 0};
    if (q == 0) t[2] = kBins - b;
    if (q == rows - 1) t[3] = n - b + (kBins - 1 - b) - kBins;
    float off = 0.0f;
    for (int s = 2; s <= 5; ++s) off += std::fabs(c[s]);
    for (int s = 1; s <= 5; ++s) {
      wave.col.amat(s, n) = s == 1 ? 1.7f * off : c[s];
      wave.col.imat(s, n) = t[s];
    }
    wave.col.bvec(n) = 0.5f + 0.4f * std::sin(0.01f * static_cast<float>(n));
    wave.col.xsol(n) = wave.col.bvec(n) / wave.col.amat(1, n);
  }
}

void BM_GSR_Sweep(benchmark::State& state) {
  const int rows = static_cast<int>(state.range(0));
  column_segment(rows);
  omp_set_num_threads(static_cast<int>(state.range(1)));
  const int N = rows * kBins;
  bool malformed = false;
  for (auto _ : state) {
    benchmark::DoNotOptimize(gsr_sweep(wave.col, N, kBins, 1e-3f, malformed));
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * N);
  state.SetBytesProcessed(state.iterations() * N * int64_t{60});
  state.counters["per_unknown"] = benchmark::Counter(
      static_cast<double>(N), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  omp_set_num_threads(1);
}

void register_all() {
  benchmark::RegisterBenchmark("BM_DispersionCurrent", BM_DispersionCurrent)
      ->Arg(0)
      ->Arg(1)
      ->ArgName("current")
      ->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("BM_GSR_Sweep", BM_GSR_Sweep)
      ->ArgsProduct({bench_wave_rows(), {1, 2, 4, 8}})
      ->ArgNames({"rows", "threads"})
      ->UseRealTime()
      ->Unit(benchmark::kMicrosecond);
}

const int registered = (register_all(), 0);

}  // namespace
