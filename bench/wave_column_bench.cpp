// COLUMN_STEP, the wave march's inner loop: one column of 500 rows, 35 direction bins and 20
// frequency bins, without and with a current, on 1 to 8 threads (the frequency bins run side by
// side). Reported: the time per (row x frequency bin x direction bin), the dispersion evaluations
// per step (without current one per cell or corner and frequency bin, with current one per bin),
// and effective GB/s from the bytes the step must move per (row x frequency bin x direction bin):
// its spectrum in and out and its wave number (12), the column system written and read once (88).
#include <benchmark/benchmark.h>
#include <omp.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "bench_sizes.h"
#include "wave_bench_frame.h"
#include "wave/column_step.h"
#include "wave/wave.h"

namespace {

using namespace tav;

constexpr int kRows = 500, kCols = 4, kBins = 35, kFreqs = 20;
constexpr int64_t kBytesPerUnknown = 100;

// A column of kRows rows, the depth and current varying across the march and not along it, so that
// every repeated step sees the same column; a spectrum peaked at 0.1 Hz around the march's axis.
void column(bool current) {
  wave_bench_frame(kCols, kRows, 10.0f, kBins, kFreqs, 0.05f, 0.02f,
                   [](int, int j) { return 8.0f + 3.0f * std::sin(static_cast<float>(j) / 25.0f); });
  WAVE_STATIC_ARRAYS& w = wave;
  if (current) {
    for (int i = 1; i <= kCols + 1; ++i)
      for (int j = 1; j <= kRows + 1; ++j) {
        const float y = static_cast<float>(j);
        w.curu(i, j) = 0.4f + 0.2f * std::sin(y / 40.0f);
        w.curv(i, j) = 0.1f * std::cos(y / 30.0f);
        w.ucorn(i, j) = 0.4f + 0.2f * std::sin((y - 0.5f) / 40.0f);
        w.vcorn(i, j) = 0.1f * std::cos((y - 0.5f) / 30.0f);
      }
  }
  w.fpeak = 0.1f;
  w.tpeak = 10.0f;
  w.dbmax = 10.0f;
  w.hsin = 1.0f;
  w.wave_per.fill(10.0f);
  w.view_hgt.fill(1.0f);
  wave_column_alloc(kRows, kFreqs, kBins);
  w.rowhgt.fill(1.0f);
  for (int j = 1; j <= kRows; ++j)
    for (int k = 1; k <= kFreqs; ++k)
      for (int m = 1; m <= kBins; ++m) {
        const float a = (w.freq(k) - 0.1f) / 0.03f, c = std::cos(w.theta(m));
        w.colspec(j, k, m) = 0.01f * std::exp(-a * a) * c * c;
      }
  w.stepdist = 10.0f;
}

long long dispersion_calls() {
  long long n = wave.col.disp_calls;
  for (const ColumnWork& c : wave.col_more) n += c.disp_calls;
  return n;
}

void BM_ColumnStep(benchmark::State& state) {
  column(state.range(0) != 0);
  omp_set_num_threads(static_cast<int>(state.range(1)));
  COLUMN_STEP(2, 1);  // sizes the work of every thread
  const long long before = dispersion_calls();
  for (auto _ : state) {
    COLUMN_STEP(2, 1);
    benchmark::ClobberMemory();
  }
  const int64_t unknowns = int64_t{kRows} * kFreqs * kBins;
  state.SetItemsProcessed(state.iterations() * unknowns);
  state.SetBytesProcessed(state.iterations() * unknowns * kBytesPerUnknown);
  state.counters["per_unknown"] = benchmark::Counter(
      static_cast<double>(unknowns), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  state.counters["dispersion_per_step"] =
      static_cast<double>(dispersion_calls() - before) / static_cast<double>(state.iterations());
  omp_set_num_threads(1);
}

void register_all() {
  const std::vector<int64_t> threads = bench_smoke() ? std::vector<int64_t>{1, 2} : std::vector<int64_t>{1, 2, 4, 8};
  benchmark::RegisterBenchmark("BM_ColumnStep", BM_ColumnStep)
      ->ArgsProduct({{0, 1}, threads})
      ->ArgNames({"current", "threads"})
      ->UseRealTime()
      ->Unit(benchmark::kMillisecond);
}

const int registered = (register_all(), 0);

}  // namespace
