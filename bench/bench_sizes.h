// Problem sizes shared by the hot-loop benchmarks. The ctest smoke run sets TAV_BENCH_SMOKE so
// that only the smallest size runs: it keeps the benchmarks working without timing anything.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace tav {

inline bool bench_smoke() { return std::getenv("TAV_BENCH_SMOKE") != nullptr; }

// Sides of square grids of about 10^4, 10^5 and 10^6 cells.
inline std::vector<int64_t> bench_grid_sides() {
  if (bench_smoke()) return {100};
  return {100, 316, 1000};
}

// Rows of a wave-grid column: a 500-row and a 2500-row segment (only the first in the smoke run).
inline std::vector<int64_t> bench_wave_rows() {
  if (bench_smoke()) return {500};
  return {500, 2500};
}

// Registers the grid sides as the benchmark's first argument.
inline void grid_side_args(benchmark::internal::Benchmark* b) {
  for (int64_t s : bench_grid_sides()) b->Arg(s);
}

}  // namespace tav
