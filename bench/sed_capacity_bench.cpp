// The capacity kernels of the sediment transport step, per wet cell and size class: the hiding
// factor from the cell's mean surface diameter, the load rates with waves, and the total-load
// correction factor from the profile table, over 10^4 to 10^6 cells with five classes, 1 to 8
// threads. Items are cell-class evaluations. Bytes count the per-cell flow and wave fields read
// (h, U, Uw, T, Cd, z0/h, the mixing coefficient), the surface fractions read and the two rates
// and the factor written per class; the table (48 kB) and the class constants stay in cache.
#include <benchmark/benchmark.h>
#include <omp.h>

#include <algorithm>
#include <cmath>

#include "bench_sizes.h"
#include "core/parallel.h"
#include "sediment/sediment.h"

namespace {

using namespace tav;

constexpr int kClasses = 5;

struct CapacityCase {
  int n = 0;
  Array1<float> h, U, Uw, T, Cd, x, eps;  // per cell
  Array2<float> p, qb, qs, beta;          // per cell and class
  float d[kClasses], dstar[kClasses], ws[kClasses];
  SED_CONSTANTS c{};
};

// Quartz in sea water, classes doubling from 0.1 mm; fields that vary smoothly from cell to cell.
void set_up(CapacityCase& cc, int n) {
  cc.n = n;
  cc.c = {(2650.0f / 1025.0f - 1.0f) * 9.81f, 1025.0f, 1.1812e-6f, 0.5f / 1025.0f / 9.81f};
  for (Array1<float>* a : {&cc.h, &cc.U, &cc.Uw, &cc.T, &cc.Cd, &cc.x, &cc.eps}) a->resize(n);
  for (Array2<float>* a : {&cc.p, &cc.qb, &cc.qs, &cc.beta}) a->resize(n, kClasses);
  const float dfac = std::cbrt(cc.c.sub_gravity) / std::pow(cc.c.viscw, 0.6666667f);
  for (int k = 0; k < kClasses; ++k) {
    cc.d[k] = 1.4e-4f * std::pow(2.0f, static_cast<float>(k));
    cc.dstar[k] = cc.d[k] * dfac;
    cc.ws[k] = FALLVEL_SOULSBY(cc.c.viscw, cc.d[k], cc.dstar[k], 0.0f);
  }
  for (int i = 1; i <= n; ++i) {
    const float s = std::sin(0.001f * static_cast<float>(i)), t = std::cos(0.0007f * static_cast<float>(i));
    cc.h(i) = 5.0f + 4.5f * s;
    cc.U(i) = 0.8f + 0.7f * t;
    cc.Uw(i) = 0.5f + 0.5f * s * t;
    cc.T(i) = 8.0f + 4.0f * t;
    cc.Cd(i) = 0.003f + 0.001f * s;
    cc.x(i) = 0.005f + 0.0049f * t;
    cc.eps(i) = 0.05f + 0.049f * s;
    float sum = 0.0f;
    for (int k = 1; k <= kClasses; ++k) sum += cc.p(i, k) = 1.0f + std::sin(0.01f * static_cast<float>(i * k));
    for (int k = 1; k <= kClasses; ++k) cc.p(i, k) /= sum;
  }
  sedpar = SED_PARAMS{};
  sedpar.corr_method = 1;
  PROFTAB_INIT();
}

using LoadRate = void (*)(const CapacityCase&, int, int, float, float&, float&);

void soulsby_wave(const CapacityCase& cc, int i, int k, float xi, float& qb, float& qs) {
  LOADRATE_SOULSBY_WAVE(cc.c, cc.h(i), cc.U(i), cc.Cd(i), cc.Uw(i), cc.d[k - 1], cc.d[k - 1], cc.dstar[k - 1], xi, qb,
                        qs);
}

void vanrijn_wave(const CapacityCase& cc, int i, int k, float xi, float& qb, float& qs) {
  LOADRATE_VANRIJN_WAVE(cc.c, cc.h(i), cc.U(i), cc.Uw(i), cc.T(i), cc.d[k - 1], 2.0f * cc.d[k - 1], cc.dstar[k - 1],
                        xi, qb, qs);
}

// One pass over the cells: the classes of a cell share its mean diameter and flow values.
template <LoadRate Rate>
void capacity_pass(CapacityCase& cc) {
  parallel_for(1, cc.n, [&](int i) {
    float dm = 0.0f;
    for (int k = 1; k <= kClasses; ++k) dm += cc.d[k - 1] * cc.p(i, k);
    for (int k = 1; k <= kClasses; ++k) {
      const float xi = std::max(std::min(HIDFAC_EGIAZAROFF(cc.d[k - 1], dm), 10.0f), 0.1f);
      Rate(cc, i, k, xi, cc.qb(i, k), cc.qs(i, k));
      const float P = cc.h(i) * cc.ws[k - 1] / std::max(cc.eps(i), 1e-6f);
      cc.beta(i, k) = PROFTAB_LOOKUP_EXP(cc.x(i), P);
    }
  });
}

template <LoadRate Rate>
void BM_Capacity(benchmark::State& state) {
  CapacityCase cc;
  set_up(cc, static_cast<int>(state.range(0)));
  const int saved = omp_get_max_threads();
  omp_set_num_threads(static_cast<int>(state.range(1)));
  for (auto _ : state) {
    capacity_pass<Rate>(cc);
    benchmark::DoNotOptimize(cc.beta.data());
    benchmark::ClobberMemory();
  }
  omp_set_num_threads(saved);
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(cc.n) * kClasses);
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(cc.n) * (7 * 4 + kClasses * 16));
}

// Cells of the square grids of bench_sizes.h, each with 1, 2, 4 and 8 threads.
void cells_and_threads(benchmark::internal::Benchmark* b) {
  for (int64_t side : bench_grid_sides())
    for (int64_t threads : {1, 2, 4, 8}) b->Args({side * side, threads});
}

}  // namespace

BENCHMARK_TEMPLATE(BM_Capacity, soulsby_wave)
    ->Apply(cells_and_threads)
    ->ArgNames({"cells", "threads"})
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(BM_Capacity, vanrijn_wave)
    ->Apply(cells_and_threads)
    ->ArgNames({"cells", "threads"})
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);
