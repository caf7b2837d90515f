// Appending time steps to an OLVA dataset group: the output path of every solution writer.
// Arguments: values per step, deflate level.
#include <benchmark/benchmark.h>

#include <cmath>
#include <string>
#include <vector>

#include "datafile/olva.h"
#include "support/scratch.h"

// Every iteration writes a whole file of 100 steps, so creating and closing it count in the
// measured time.
static void bench_ov_append(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const int deflate = static_cast<int>(state.range(1));
  const int steps = 100;
  const tav::support::ScratchDir dir("ov_bench");
  const std::string file = dir.path("append.h5");
  std::vector<float> base(static_cast<size_t>(n)), values(static_cast<size_t>(n));
  // The sine is computed once, outside the timing; the timed loop only adds the step number, so
  // successive steps differ.
  for (int i = 0; i < n; ++i) base[i] = std::sin(0.001f * i);
  for (auto _ : state) {
    hid_t f = -1, g = -1;
    tav::ovCreateFile(file, true, f);
    tav::ovCreateScalarDataset(f, "Depth", "m", "Hours", deflate, g);
    for (int s = 0; s < steps; ++s) {
      for (int i = 0; i < n; ++i) values[i] = base[i] + static_cast<float>(s);
      if (tav::ovAppendScalarStep(g, s, n, values.data()) < 0) state.SkipWithError("append failed");
    }
    // Reached after a failed append too; the group is closed before the file that holds it.
    tav::ovCloseGroup(g);
    tav::ovCloseFile(f);
  }
  // Four bytes per float before any compression: 10000 values make 4 MB an iteration.
  state.SetBytesProcessed(state.iterations() * steps * static_cast<int64_t>(n) * 4);
}
BENCHMARK(bench_ov_append)
    ->Args({10000, 0})
    ->Args({10000, 1})
    ->Args({1000000, 0})
    ->Args({1000000, 1})
    ->Unit(benchmark::kMillisecond);
