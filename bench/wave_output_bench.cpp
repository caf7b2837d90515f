// One record of the wave field file: the height, period and direction of every cell of a square
// grid formatted (16F7.3, 16F5.1, 16F6.1) row by row in the user's orientation and written to the
// null device, for grids of 10^4 to 10^6 cells in orientations 0 and 1. Values are counted per
// second; effective GB/s counts the three planes read (4 bytes a value) and the characters written
// (18 for the three fields of a cell) plus the line ends.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "bench_sizes.h"
#include "run/model_main.h"
#include "wave/wave.h"

namespace {

using namespace tav;

void BM_WaveFieldRecord(benchmark::State& state) {
  const int side = static_cast<int>(state.range(0));
  const int code = static_cast<int>(state.range(1));
  reset_modules();
  WAVE_STATIC_ARRAYS& w = wave;
  w.NI = w.NJ = side;
  w.dmax = 20.0f;
  wave_alloc(side, side);
  w.grid_orient = code;
  for (int j = 1; j <= side; ++j) {
    for (int i = 1; i <= side; ++i) {
      w.wave_hgt(i, j) = 0.001f * static_cast<float>((i * 7 + j * 13) % 5000);
      w.wave_per(i, j) = 2.0f + 0.01f * static_cast<float>((i + 3 * j) % 1500);
      w.wave_dir(i, j) = -90.0f + 0.1f * static_cast<float>((5 * i + j) % 1800);
    }
  }
  w.spec_stamp = {20131, 10712};
  w.wave_out.open("/dev/null");
  w.wave_out.commit();
  for (auto _ : state) {
    wave_field_record();
    w.wave_out.flush();
  }
  const int64_t cells = static_cast<int64_t>(side) * side;
  const int64_t lines = 3 * static_cast<int64_t>(side) * ((side + 15) / 16);
  state.SetItemsProcessed(state.iterations() * 3 * cells);
  state.SetBytesProcessed(state.iterations() * (cells * (3 * 4 + 18) + lines));
  state.counters["values_per_s"] = benchmark::Counter(static_cast<double>(3 * cells), benchmark::Counter::kIsIterationInvariantRate);
  w.wave_out.close();
  reset_modules();
}

void sizes(benchmark::internal::Benchmark* b) {
  for (int64_t s : bench_grid_sides())
    for (int64_t code : {0, 1}) b->Args({s, code});
}

BENCHMARK(BM_WaveFieldRecord)->Apply(sizes)->Unit(benchmark::kMillisecond);

}  // namespace
