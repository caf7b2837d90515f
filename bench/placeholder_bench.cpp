/*
 * Times filling a float Array1 with a constant, at 10^4 and 10^6 elements.
 */
#include <benchmark/benchmark.h>

#include "core/array.h"

static void BM_ArrayFill(benchmark::State& state) {
  tav::Array1<float> a(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    a.fill(1.0f);
    benchmark::DoNotOptimize(a.data());
  }
}
BENCHMARK(BM_ArrayFill)->Arg(10000)->Arg(1000000);
