// The level shift at the end of every flow step over 10^4 to 10^6 cells, with 1 to 8 threads.
#include <benchmark/benchmark.h>
#include <omp.h>

#include "hydro/hydro.h"
#include "run/model_main.h"
#include "run/run_control.h"

static void BM_Update(benchmark::State& state) {
  const int ncells = static_cast<int>(state.range(0));
  const int threads = static_cast<int>(state.range(1));
  tav::reset_modules();
  tav::flow_time.iorder = 2;  // three time levels: the most copying
  tav::flow_time.wtime = 1.0f;
  tav::HYDRO_ALLOC(ncells, 4);
  tav::flow_time.dt = 1.0f;
  omp_set_num_threads(threads);
  for (auto _ : state) {
    tav::UPDATE();
    benchmark::DoNotOptimize(tav::flow.u1.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * ncells);
  omp_set_num_threads(1);
}
BENCHMARK(BM_Update)
    ->ArgsProduct({{10000, 1000000}, {1, 2, 4, 8}})
    ->ArgNames({"cells", "threads"})
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);
