// Nested boundary forcing: reading one record of an ADCIRC water-level file (10^4 and 10^6
// nodes, one "node level" pair per line, reported in bytes of file per second), and the per-step
// work on a nested boundary of 2,000 cells: one parent record put onto the cells (four parent
// points each) and the boundary's interpolation in time (order 2), reported per cell.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "bench_sizes.h"
#include "hydro/flow_state.h"
#include "services/run_records.h"
#include "support/scratch.h"
#include "tide/nesting.h"

namespace {

using namespace tav;

constexpr int kRecords = 4;

// A fort.63-type file of kRecords records of np nodes; returns the bytes of one record.
long long write_fort63(const std::string& name, int np) {
  std::FILE* f = std::fopen(name.c_str(), "w");
  std::fprintf(f, "bench\n%d %d 3600 1 1\n", kRecords, np);
  long long before = std::ftell(f), bytes = 0;
  for (int r = 1; r <= kRecords; ++r) {
    std::fprintf(f, "  %.7E  %d\n", 3600.0 * r, 10 * r);
    for (int k = 1; k <= np; ++k) std::fprintf(f, "%8d %16.8E\n", k, 0.001 * (k % 1000) - 0.25 * r);
    bytes = std::ftell(f) - before;
    before = std::ftell(f);
  }
  std::fclose(f);
  return bytes;
}

void BM_ReadFort63Step(benchmark::State& state) {
  const int np = static_cast<int>(state.range(0));
  support::ScratchDir d("nest_bench");
  const std::string file = d.path("fort.63");
  const long long bytes = write_fort63(file, np);
  std::vector<float> eta(static_cast<size_t>(np));
  auto in = std::make_unique<AdcircSolutionReader>();
  in->open(file);
  int left = kRecords;
  for (auto _ : state) {
    if (left == 0) {
      state.PauseTiming();
      in = std::make_unique<AdcircSolutionReader>();
      in->open(file);
      left = kRecords;
      state.ResumeTiming();
    }
    float time = 0.0f;
    int status = 0;
    READ_FORT63_STEP(*in, np, time, eta.data(), status);
    --left;
    benchmark::DoNotOptimize(eta.data());
  }
  state.SetBytesProcessed(state.iterations() * bytes);
  state.counters["record_MB"] = static_cast<double>(bytes) / 1.0e6;
}
BENCHMARK(BM_ReadFort63Step)->Arg(10000)->Arg(1000000)->Unit(benchmark::kMillisecond);

void BM_NestBoundaryStep(benchmark::State& state) {
  const int nb = static_cast<int>(state.range(0));
  const int np = 4 * nb, order = 2;
  PARENT_REC p;
  p.npoints = np;
  p.wse_order = order;
  p.wse_times = Array1<float>(order + 1);
  p.wse_values = Array2<float>(np, order + 1);
  for (int k = 1; k <= order + 1; ++k) {
    p.wse_times(k) = static_cast<float>(k);
    for (int i = 1; i <= np; ++i) p.wse_values(i, k) = 0.001f * static_cast<float>(i % 500) + 0.1f * k;
  }
  NEST_WSE_BC b;
  b.nbcells = nb;
  b.bcells = Array1<int>(nb);
  b.npinterp = 4;
  b.intpidx = Array2<int>(nb, 5);
  b.intpwts = Array2<float>(nb, 4);
  for (int c = 1; c <= nb; ++c) {
    b.bcells(c) = c;
    b.intpidx(c, 1) = 4;
    for (int m = 1; m <= 4; ++m) {
      b.intpidx(c, m + 1) = 4 * (c - 1) + m;
      b.intpwts(c, m) = 0.1f * m;
    }
  }
  b.tintorder = order;
  b.tcoef = b.wsewintime = Array1<float>(order + 1);
  b.wsewin = Array2<float>(nb, order + 1);
  b.wsebnd = Array1<float>(nb);
  flow = FLOW_STATE{};
  flow.iwet = Array1<int>(nb);
  flow.iwet.fill(1);
  flow_time.timehrs = 1.5f;
  NEST_WSE_EVAL(b, p);  // fills the window
  for (auto _ : state) {
    PARENT_TO_BND(nb, b.intpidx, b.intpwts, -999.0f, p.wse_values, 3, b.wsewin, 3);
    NEST_WSE_EVAL(b, p);
    benchmark::DoNotOptimize(b.wsebnd.data());
  }
  state.SetItemsProcessed(state.iterations() * nb);
  // Seconds per cell (shown with its SI prefix, "n" for ns).
  state.counters["per_cell"] = benchmark::Counter(
      static_cast<double>(nb), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  flow = FLOW_STATE{};
}
BENCHMARK(BM_NestBoundaryStep)->Arg(2000);

}  // namespace
