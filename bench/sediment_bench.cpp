// The per-step bed quantities of a graded bed on Cartesian basins of 10^4 to 10^6 cells with five
// size classes: the surface percentile diameters and the hiding and exposure factors. Bytes
// count the surface fractions read and the factors or diameters written once per call.
#include <benchmark/benchmark.h>

#include <cmath>

#include "bench_sizes.h"
#include "grid/grid.h"
#include "sediment/sediment.h"
#include "support/grids.h"

namespace {

using namespace tav;

constexpr int kClasses = 5;

// Classes doubling from 0.1 mm; surface fractions that vary from cell to cell and sum to 1.
void set_up(int n) {
  support::cart_cells(n, n);
  sedpar = SED_PARAMS{};
  sedstate = SED_STATE{};
  sedpar.nsed = kClasses;
  sedpar.HIDING_EXPOSURE_COEFFICIENT = 0.6f;
  SED_STATE& s = sedstate;
  s.dlim.resize(kClasses + 1);
  s.lndlim.resize(kClasses + 1);
  for (int k = 1; k <= kClasses + 1; ++k) {
    s.dlim(k) = 1e-4f * std::pow(2.0f, static_cast<float>(k - 1));
    s.lndlim(k) = std::log(s.dlim(k));
  }
  s.diam.resize(kClasses);
  for (int k = 1; k <= kClasses; ++k) s.diam(k) = std::sqrt(s.dlim(k) * s.dlim(k + 1));
  s.pbk.resize(grid.ncellsD, kClasses, 1);
  for (int i = 1; i <= grid.ncellsD; ++i) {
    float sum = 0.0f;
    for (int k = 1; k <= kClasses; ++k) {
      s.pbk(i, k, 1) = 1.0f + std::sin(0.01f * static_cast<float>(i * k));
      sum += s.pbk(i, k, 1);
    }
    for (int k = 1; k <= kClasses; ++k) s.pbk(i, k, 1) /= sum;
  }
  s.d50.resize(grid.ncellsD);
  SEDPERCENTILE(50, s.d50);
}

void BM_SEDPERCENTILE(benchmark::State& state) {
  set_up(static_cast<int>(state.range(0)));
  Array1<float> d(grid.ncellsD);
  for (auto _ : state) {
    SEDPERCENTILE(90, d);
    benchmark::DoNotOptimize(d.data());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(grid.ncells) * (kClasses + 1) * 4);
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(grid.ncells));
}

template <void (*Hiding)()>
void BM_Hiding(benchmark::State& state) {
  set_up(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    Hiding();
    benchmark::DoNotOptimize(sedstate.varsigma.data());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(grid.ncells) * kClasses * 8);
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(grid.ncells));
}

}  // namespace

BENCHMARK(BM_SEDPERCENTILE)->Apply(tav::grid_side_args)->ArgName("side")->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(BM_Hiding, tav::HIDEXPEGIAZAROFF)
    ->Apply(tav::grid_side_args)
    ->ArgName("side")
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(BM_Hiding, tav::HIDEXPWU)->Apply(tav::grid_side_args)->ArgName("side")->UseRealTime()->Unit(benchmark::kMicrosecond);
