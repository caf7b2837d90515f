// The radiation-stress side of the wave model: RADSTRESS_COLUMN (once per column of the march:
// every row, frequency bin and direction bin of a column of 500 or 2500 rows, 20 x 35 bins) and
// WAVE_FORCING over a whole grid (the surface roller, the four stress derivatives and the forcing
// with its dry-neighbour limiter) of the sides in bench_sizes.h, on 1 to 8 threads. Effective GB/s
// counts the bytes each must move: per (row x bin) of a column its energy and wave number (8); per
// cell of the forcing about 35 floats (the roller's celerity, energy, directions, dissipation,
// flags and stress updates; three stresses read and four derivatives written; four derivatives and
// the depth read and two forcing components written): 140 bytes.
#include <benchmark/benchmark.h>
#include <omp.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "bench_sizes.h"
#include "wave_bench_frame.h"

namespace {

using namespace tav;

constexpr int kBins = 35, kFreqs = 20;

void BM_RadstressColumn(benchmark::State& state) {
  const int rows = static_cast<int>(state.range(0));
  wave_bench_frame(4, rows, 10.0f, kBins, kFreqs, 0.05f, 0.01f,
                   [](int, int j) { return 3.0f + 2.0f * std::sin(static_cast<float>(j) / 25.0f); });
  WAVE_STATIC_ARRAYS& w = wave;
  wave_column_alloc(rows, kFreqs, kBins);
  for (int m = 1; m <= kBins; ++m)
    for (int k = 1; k <= kFreqs; ++k)
      for (int j = 1; j <= rows; ++j) {
        w.colspec(j, k, m) = 1e-3f * std::cos(w.theta(m)) * std::cos(w.theta(m));
        w.colwk(j, k, m) = 0.05f + 0.01f * static_cast<float>(k);
      }
  omp_set_num_threads(static_cast<int>(state.range(1)));
  for (auto _ : state) {
    RADSTRESS_COLUMN(2, 2);
    benchmark::ClobberMemory();
  }
  const int64_t unknowns = int64_t{rows} * kFreqs * kBins;
  state.SetItemsProcessed(state.iterations() * unknowns);
  state.SetBytesProcessed(state.iterations() * unknowns * 8);
  omp_set_num_threads(1);
}

void BM_WaveForcing(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  // A 1:50 beach with a breaking band and waves at 20 degrees; stresses that vary along both axes.
  wave_bench_frame(n, n, 500.0f / static_cast<float>(n), 5, 1, 0.1f, 0.01f,
                   [n](int i, int) { return 10.0f - 10.5f * static_cast<float>(i - 1) / static_cast<float>(n - 1); });
  WAVE_STATIC_ARRAYS& w = wave;
  w.opt.ibk = 2;
  w.opt.iroll = 1;
  for (int j = 1; j <= n; ++j)
    for (int i = 1; i <= n; ++i) {
      const float x = static_cast<float>(i) / static_cast<float>(n), y = static_cast<float>(j) / static_cast<float>(n);
      w.view_hgt(i, j) = std::max(0.0f, w.dep(i, j)) * 0.4f;
      w.wave_dir(i, j) = 20.0f;
      const bool brk = x > 0.7f;
      w.brk_flag(i, j) = brk ? 1 : 0;
      w.brk_diss(i, j) = brk ? -0.01f : 0.0f;
      w.rs_xx(i, j) = 1.0f + x + 0.1f * std::sin(7.0f * y);
      w.rs_xy(i, j) = 0.2f * x * y;
      w.rs_yy(i, j) = 0.5f + 0.1f * std::cos(5.0f * y);
    }
  const Array2<float> xx = w.rs_xx, xy = w.rs_xy, yy = w.rs_yy;
  omp_set_num_threads(static_cast<int>(state.range(1)));
  for (auto _ : state) {
    state.PauseTiming();
    w.rs_xx = xx;
    w.rs_xy = xy;
    w.rs_yy = yy;
    state.ResumeTiming();
    WAVE_FORCING();
    benchmark::ClobberMemory();
  }
  const int64_t cells = int64_t{n} * n;
  state.SetItemsProcessed(state.iterations() * cells);
  state.SetBytesProcessed(state.iterations() * cells * 140);
  omp_set_num_threads(1);
}

void register_all() {
  const std::vector<int64_t> threads = bench_smoke() ? std::vector<int64_t>{1, 2} : std::vector<int64_t>{1, 2, 4, 8};
  benchmark::RegisterBenchmark("BM_RadstressColumn", BM_RadstressColumn)
      ->ArgsProduct({bench_wave_rows(), threads})
      ->ArgNames({"rows", "threads"})
      ->UseRealTime()
      ->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("BM_WaveForcing", BM_WaveForcing)
      ->ArgsProduct({bench_grid_sides(), threads})
      ->ArgNames({"side", "threads"})
      ->UseRealTime()
      ->Unit(benchmark::kMillisecond);
}

const int registered = (register_all(), 0);

}  // namespace
