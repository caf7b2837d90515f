// The capacity kernels of the sediment transport step, per wet cell and size class: the hiding
// factor from the cell's mean surface diameter, the load rates with waves, and the total-load
// correction factor from the profile table, over 10^4 to 10^6 cells with five classes, 1 to 8
// threads. Items are cell-class evaluations. Bytes count the per-cell flow and wave fields read
// (h, U, Uw, T, Cd, z0/h, the mixing coefficient), the surface fractions read and the two rates
// and the factor written per class; the table (48 kB) and the class constants stay in cache.
//
// Then the routines of the transport step on the module state of a square grid: the LUND-KAVO
// capacity without and with waves (and the wave-induced rate), the Soulsby, Van Rijn, Watanabe
// and Wu capacities without and with waves, the adaptation coefficient (the
// default constant length, and the weighted bed and suspended lengths with Galappatti's time) and
// the total-load correction of the exponential profile. Items are cell-class evaluations
// (adaptation: cells, it has no classes), with the time per item beside them; bytes count the per-cell
// fields read and the per-class (per-cell) arrays read and written once.
#include <benchmark/benchmark.h>
#include <omp.h>

#include <algorithm>
#include <cmath>

#include "bench_sizes.h"
#include "core/parallel.h"
#include "grid/grid.h"
#include "hydro/flow_state.h"
#include "hydro/friction.h"
#include "sediment/sediment.h"
#include "services/run_records.h"
#include "steering/coupling_data.h"
#include "support/grids.h"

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

namespace {

using namespace tav;

// The module state of a side x side grid with five classes doubling from 0.14 mm: smooth flow,
// wave and friction fields, every tenth-odd cell dry, the capacity inputs the set-up would give.
void module_state(int side, bool waves) {
  support::cart_cells(side, side);
  const int nd = grid.ncellsD;
  hydro = HYDRO_PARAMS{};
  flow = FLOW_STATE{};
  fricarr = FRIC_ARRAYS{};
  wavefields = WAVE_FORCING_FIELDS{};
  run_control = RUN_CONTROL{};
  run_control.runmode = waves ? RUN_STEERING : RUN_FLOW_ONLY;
  SED_PARAMS& p = sedpar;
  p = SED_PARAMS{};
  p.nsed = kClasses;
  p.single_grain_size = false;
  p.sub_gravity = (p.SEDIMENT_DENSITY / hydro.rhow - 1.0f) * 9.81f;
  p.dstar_factor = std::cbrt(p.sub_gravity) / std::pow(hydro.viscw, 0.6666667f);
  p.corr_method = 1;
  p.WAVE_INDUCED_SED_TRANS = waves;
  p.wscale_bed_on = p.wscale_susp_on = p.wscale_susp_off = p.wscale_bed_off = 1.0f;
  p.watanabe_factor = p.A_COEFFICIENT_WATANABE / hydro.rhow / 9.81f;
  sedconst = sed_constants(p, hydro);
  PROFTAB_INIT();
  SED_STATE& s = sedstate;
  s = SED_STATE{};
  for (Array1<float>* a : {&s.diam, &s.wsfall, &s.dstar, &s.tau_cr}) a->resize(kClasses);
  for (int k = 1; k <= kClasses; ++k) {
    s.diam(k) = 1.4e-4f * std::pow(2.0f, static_cast<float>(k - 1));
    s.dstar(k) = p.dstar_factor * s.diam(k);
    s.wsfall(k) = FALLVEL_SOULSBY(hydro.viscw, s.diam(k), s.dstar(k), 0.0f);
    s.tau_cr(k) = CRITSHIELDS_SOULSBY(s.dstar(k)) * (p.SEDIMENT_DENSITY - hydro.rhow) * 9.81f * s.diam(k);
  }
  FLOW_STATE& f = flow;
  f.iwet.resize(nd);
  for (Array1<float>* a : {&f.h, &f.uv, &f.u, &f.v}) a->resize(nd);
  FRIC_ARRAYS& fa = fricarr;
  for (Array1<float>* a : {&fa.uelwc, &fa.cfrict, &fa.taub, &fa.cmann, &fa.ustar}) a->resize(nd);
  for (Array1<float>* a : {&s.d50, &s.d90, &s.alphat, &s.dzb, &s.rs, &s.vLbed, &s.vLsus, &s.vLtot}) a->resize(nd);
  for (Array2<float>* a : {&s.CtstarP, &s.rsk, &s.sedmix, &s.capaux, &s.varsigma, &s.btk, &s.bsk}) {
    a->resize(nd, kClasses);
    a->fill(1.0f);
  }
  WAVE_FORCING_FIELDS& w = wavefields;
  if (waves) {
    s.Qwsrate.resize(nd, kClasses);
    for (Array1<float>* a :
         {&w.Worb, &w.Wper, &w.waveangle, &w.wavediss, &w.Whgt, &w.Whgt_next, &w.Wlen, &w.Worbrep})
      a->resize(nd);
  }
  for (int i = 1; i <= nd; ++i) {
    const float x = static_cast<float>(i);
    const float sn = std::sin(0.001f * x), cs = std::cos(0.0007f * x);
    f.iwet(i) = i % 11 == 0 ? 0 : 1;
    f.h(i) = 5.0f + 4.5f * sn;
    f.u(i) = 0.8f + 0.7f * cs;
    f.v(i) = 0.3f * sn;
    f.uv(i) = std::sqrt(f.u(i) * f.u(i) + f.v(i) * f.v(i));
    fa.cfrict(i) = 0.003f + 0.001f * sn;
    fa.uelwc(i) = 1.1f * f.uv(i);
    fa.taub(i) = hydro.rhow * fa.cfrict(i) * f.uv(i) * fa.uelwc(i);
    fa.cmann(i) = 0.025f;
    fa.ustar(i) = std::sqrt(fa.taub(i) / hydro.rhow);
    s.d50(i) = 2.5e-4f + 1e-4f * cs;
    s.d90(i) = 2.0f * s.d50(i);
    s.dzb(i) = 1e-4f * sn;
    s.rs(i) = 0.5f + 0.4f * cs;
    if (waves) {
      w.Worb(i) = 0.4f + 0.3f * sn * cs;
      w.Wper(i) = 8.0f + 4.0f * cs;
      w.waveangle(i) = 0.5f * sn;
      w.wavediss(i) = 20.0f + 20.0f * sn;
      w.Whgt(i) = 0.5f + 0.4f * cs;
      w.Whgt_next(i) = w.Whgt(i);
      w.Wlen(i) = 40.0f + 20.0f * cs;
      w.Worbrep(i) = 0.9f * w.Worb(i);
    }
  }
}

// Runs `routine` on the grid of side state.range(0) with state.range(1) threads; `items` and
// `bytes` per call.
template <typename Routine>
void run_routine(benchmark::State& state, Routine routine, int64_t items, int64_t bytes) {
  const int saved = omp_get_max_threads();
  omp_set_num_threads(static_cast<int>(state.range(1)));
  for (auto _ : state) {
    routine();
    benchmark::ClobberMemory();
  }
  omp_set_num_threads(saved);
  state.SetItemsProcessed(state.iterations() * items);
  state.SetBytesProcessed(state.iterations() * bytes);
  state.counters["time_per_item"] = benchmark::Counter(static_cast<double>(state.iterations()) * items,
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// Per cell iwet, h, U, d50 (and u, v and eight wave fields with waves); per class the hiding
// factor read and CtstarP, rsk, the mixing coefficient and the reference concentration written
// (and the wave-induced rate).
void BM_LundKavo(benchmark::State& state, bool waves) {
  const int side = static_cast<int>(state.range(0));
  module_state(side, waves);
  const int64_t n = grid.ncells;
  run_routine(state, SEDCAPAC_LUNDKAVO, n * kClasses, n * (waves ? 16 + 40 : 16) + n * kClasses * (waves ? 24 : 20));
}

// The Soulsby, Van Rijn, Watanabe and Wu capacities without and with waves: per class the hiding
// factor read and CtstarP, rsk written (12 bytes); per cell what each reads. Soulsby: iwet, h, U
// (and Worbrep). Van Rijn: iwet, h, U (and Worb, T). Watanabe: iwet, h, U, taub, d90 (and u, v,
// the wave direction, d50, Worb, T). Wu: iwet, h, U, taub, Manning, d50 (and without taub:
// u, v, Worbrep, T, the wave direction, d90, cf).
void BM_Formula(benchmark::State& state, void (*routine)(), bool waves, int64_t cell_bytes) {
  module_state(static_cast<int>(state.range(0)), waves);
  const int64_t n = grid.ncells;
  run_routine(state, routine, n * kClasses, n * cell_bytes + n * kClasses * 12);
}

// Constant length: per cell the fall velocity filled (one value per cell of several classes:
// d50 read, w written), then iwet, U, h, w read and alphat written. Weighted lengths: dzb, the
// bed length, the suspended length from h, U, w and u*, then rs, both lengths, iwet, U, h, w
// read and vLtot, alphat written.
void BM_AdaptCoef(benchmark::State& state, bool combined) {
  module_state(static_cast<int>(state.range(0)), false);
  if (combined) {
    sedpar.ADAPTATION_METHOD_TOTAL = 6;
    sedpar.ADAPTATION_METHOD_BED = 4;
    sedpar.ADAPTATION_METHOD_SUSPENDED = 7;
  }
  const int64_t n = grid.ncells;
  run_routine(state, ADAPTCOEF, n, n * (combined ? 72 : 28));
}

// Per cell iwet, U, h, the drag speed and coefficient, d50, Manning and the bed stress; per class
// rsk and the mixing coefficient read, bsk and btk written.
void BM_BtkLogExp(benchmark::State& state) {
  module_state(static_cast<int>(state.range(0)), false);
  const int64_t n = grid.ncells;
  run_routine(state, BTKLOGEXP, n * kClasses, n * 32 + n * kClasses * 16);
}

// Square grids of bench_sizes.h (10^4 to 10^6 cells), each with 1, 2, 4 and 8 threads.
void sides_and_threads(benchmark::internal::Benchmark* b) {
  for (int64_t side : bench_grid_sides())
    for (int64_t threads : {1, 2, 4, 8}) b->Args({side, threads});
}

}  // namespace

BENCHMARK_CAPTURE(BM_LundKavo, current, false)
    ->Apply(sides_and_threads)
    ->ArgNames({"side", "threads"})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_LundKavo, waves, true)
    ->Apply(sides_and_threads)
    ->ArgNames({"side", "threads"})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_AdaptCoef, constant_length, false)
    ->Apply(sides_and_threads)
    ->ArgNames({"side", "threads"})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_AdaptCoef, weighted_lengths, true)
    ->Apply(sides_and_threads)
    ->ArgNames({"side", "threads"})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BtkLogExp)
    ->Apply(sides_and_threads)
    ->ArgNames({"side", "threads"})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

#define TAV_FORMULA_BENCH(name, routine, waves, bytes)  \
  BENCHMARK_CAPTURE(BM_Formula, name, routine, waves, bytes) \
      ->Apply(sides_and_threads)                         \
      ->ArgNames({"side", "threads"})                    \
      ->UseRealTime()                                    \
      ->Unit(benchmark::kMillisecond)
TAV_FORMULA_BENCH(soulsby_current, SEDCAPAC_SOULSBY, false, 12);
TAV_FORMULA_BENCH(soulsby_waves, SEDCAPAC_SOULSBY, true, 16);
TAV_FORMULA_BENCH(vanrijn_current, SEDCAPAC_VANRIJN, false, 12);
TAV_FORMULA_BENCH(vanrijn_waves, SEDCAPAC_VANRIJN, true, 20);
TAV_FORMULA_BENCH(watanabe_current, SEDCAPAC_WATANABE, false, 20);
TAV_FORMULA_BENCH(watanabe_waves, SEDCAPAC_WATANABE, true, 44);
TAV_FORMULA_BENCH(wu_current, SEDCAPAC_WU, false, 24);
TAV_FORMULA_BENCH(wu_waves, SEDCAPAC_WU, true, 48);
