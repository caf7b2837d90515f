// The per-step bed quantities of a graded bed on Cartesian basins of 10^4 to 10^6 cells with five
// size classes: the surface percentile diameters and the hiding and exposure factors. Bytes
// count the surface fractions read and the factors or diameters written once per call.
// Then the total load (SED_TOTAL) and the wave-induced transport (SED_WAVE_TRANS) on the same
// basins with 1 to 8 threads; their bytes are the streams each call must move (below). Last the
// graded bed's kernels with 1 to 8 threads: the mixing layer, the bed change with sorting (eight
// classes) and the layer stack (eight classes, ten layers), with ns per cell and the bandwidth
// against a triad from memory.
#include <benchmark/benchmark.h>
#include <omp.h>

#include <cmath>

#include "bench_sizes.h"
#include "kernel_setup.h"
#include "grid/grid.h"
#include "hydro/flow_state.h"
#include "hydro/linsys.h"
#include "numerics/intp_lib.h"
#include "sediment/sediment.h"
#include "services/run_records.h"
#include "steering/coupling_data.h"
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

// A basin of square 10 m cells with its geometry and face weights, five classes with waves
// towards a direction that turns across the grid, every cell wet. Only the arrays the two
// routines touch are sized.
void set_up_transport(int side) {
  set_up(side);
  GRID_GEOM_TEL();
  const int nd = grid.ncellsD;
  grid.dzbx.resize(nd);
  grid.dzby.resize(nd);
  sedpar.WAVE_INDUCED_SED_TRANS = true;
  sedpar.nhardbottom = 0;
  flow = FLOW_STATE{};
  for (Array1<float>* a : {&flow.h, &flow.vis, &flow.u, &flow.v}) a->resize(nd);
  flow.iwet.resize(nd);
  flow.iwet.fill(1);
  wavefields = WAVE_FORCING_FIELDS{};
  wavefields.wunitx.resize(nd);
  wavefields.wunity.resize(nd);
  LINSYS_ALLOC(nd, grid.nmaxfaces);
  intp = INTP_DATA{};
  INTP_INIT();
  SED_STATE& s = sedstate;
  for (Array1<float>* a : {&s.Ct, &s.Ctstar, &s.rs, &s.Qtx, &s.Qty}) a->resize(nd);
  for (Array2<float>* a : {&s.Ctk, &s.Ctkstar, &s.rsk, &s.dCtkdx, &s.dCtkdy, &s.bslopek, &s.Qws, &s.Qwsrate, &s.Sb})
    a->resize(nd, kClasses);
  for (int i = 1; i <= nd; ++i) {
    const float a = static_cast<float>(i);
    flow.h(i) = 3.0f + std::sin(1e-3f * a);
    flow.vis(i) = 0.1f;
    flow.u(i) = 0.5f * std::cos(2e-3f * a);
    flow.v(i) = 0.3f * std::sin(3e-3f * a);
    grid.dzbx(i) = 0.01f * std::sin(5e-3f * a);
    grid.dzby(i) = 0.01f * std::cos(5e-3f * a);
    wavefields.wunitx(i) = std::cos(1e-4f * a);
    wavefields.wunity(i) = std::sin(1e-4f * a);
    for (int k = 1; k <= kClasses; ++k) {
      const float b = 1e-2f * a * static_cast<float>(k);
      s.Ctk(i, k) = 0.1f + 0.05f * std::sin(b);
      s.Ctkstar(i, k) = 0.1f + 0.05f * std::cos(b);
      s.rsk(i, k) = 0.5f;
      s.dCtkdx(i, k) = 1e-3f * std::cos(b);
      s.dCtkdy(i, k) = 1e-3f * std::sin(b);
      s.bslopek(i, k) = 1e-3f;
      s.Qwsrate(i, k) = 1e-4f * (1.5f + std::sin(b));
    }
  }
}

// Runs one routine per iteration on `threads` threads.
template <void (*Routine)()>
void run_on_threads(benchmark::State& state, int64_t bytes_per_cell) {
  set_up_transport(static_cast<int>(state.range(0)));
  const int saved = omp_get_max_threads();
  omp_set_num_threads(static_cast<int>(state.range(1)));
  for (auto _ : state) {
    Routine();
    benchmark::ClobberMemory();
  }
  omp_set_num_threads(saved);
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(grid.ncells));
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(grid.ncells) * bytes_per_cell);
}

// SED_TOTAL per cell: seven class fields read (Ctk, Ctkstar, rsk, bslopek, both gradients, Qws),
// nine cell fields read (h, vis, u, v, two slopes, two wave components, iwet), five written.
void BM_SED_TOTAL(benchmark::State& state) { run_on_threads<SED_TOTAL>(state, kClasses * 7 * 4 + 9 * 4 + 5 * 4); }

// SED_WAVE_TRANS per cell: the rates (pbk and Qwsrate read, Qws written); the face factors (the
// wave direction and wet flag of the cell and its face count, then per slot the neighbour,
// weight, length, normal and the factor written); the divergence (face count, area, per slot the
// factor and neighbour, Qws read again and Sb read and written per class).
void BM_SED_WAVE_TRANS(benchmark::State& state) {
  const int64_t slots = 4;
  run_on_threads<SED_WAVE_TRANS>(state, kClasses * 12 + 16 + slots * 24 + 8 + slots * 8 + kClasses * 12);
}

// The square grids of bench_sizes.h, each with 1, 2, 4 and 8 threads.
void sides_and_threads(benchmark::internal::Benchmark* b) {
  for (int64_t side : bench_grid_sides())
    for (int64_t threads : {1, 2, 4, 8}) b->Args({side, threads});
}

// ---- A graded bed ----------------------------------------------------------------------------

constexpr int kGradedClasses = 8, kGradedLayers = 10;

// Every cell wet, its mixing layer 2 cm over the same at the previous level; surface fractions
// that vary from cell to cell, capacities, concentrations and exchange rates of every class;
// waves. The bed change of the entry cycles through the cases of the layer stack by cell: five of
// eight cells add a deposit to layer 2, one starts a new layer, one splits layer 2 and one merges
// it with layer 3, so that each call takes the same branches and keeps its values bounded.
void set_up_graded(int side) {
  support::cart_cells(side, side);
  const int nd = grid.ncellsD, ns = kGradedClasses, nl = kGradedLayers;
  sedpar = SED_PARAMS{};
  sedpar.nsed = ns;
  sedpar.nlay = nl;
  sedpar.single_grain_size = false;
  sedpar.solid_fraction = 1.0f - sedpar.SEDIMENT_POROSITY;
  sedpar.sub_gravity = (2650.0f / 1025.0f - 1.0f) * 9.81f;
  flow_time.dt = 60.0f;
  run_control.runmode = RUN_STEERING;
  flow = FLOW_STATE{};
  flow.iwet.resize(nd);
  flow.iwet.fill(1);
  wavefields = WAVE_FORCING_FIELDS{};
  wavefields.Worb.resize(nd);
  wavefields.Wper.resize(nd);
  sedstate = SED_STATE{};
  SED_STATE& s = sedstate;
  s.wsfall.resize(ns);
  for (Array1<float>* a : {&s.dzb, &s.alphat, &s.d50}) a->resize(nd);
  for (Array2<float>* a : {&s.pbk1, &s.sortwork, &s.dzbk, &s.Ctk, &s.Ctkstar, &s.CtstarP, &s.Sb}) a->resize(nd, ns);
  s.db.resize(nd, nl);
  s.db1.resize(nd, nl);
  s.pbk.resize(nd, ns, nl);
  for (int k = 1; k <= ns; ++k) s.wsfall(k) = 0.005f * static_cast<float>(k);
  for (int i = 1; i <= nd; ++i) {
    const float a = static_cast<float>(i);
    wavefields.Worb(i) = 0.3f + 0.2f * std::sin(1e-3f * a);
    wavefields.Wper(i) = 8.0f;
    s.alphat(i) = 0.5f;
    s.d50(i) = 2e-4f + 1e-4f * std::cos(1e-3f * a);
    for (int j = 1; j <= nl; ++j) s.db(i, j) = s.db1(i, j) = j == 1 ? 0.02f : 0.05f;
    const float x[8] = {-0.005f, -0.002f, -0.001f, -0.004f, -0.003f, -0.5f, -0.02f, 0.045f};
    const int c = i % 8;
    if (c == 6) s.db(i, 2) = s.db1(i, 2) = 0.49f;
    s.dzb(i) = -x[c];
    for (int j = 1; j <= nl; ++j) {
      float sum = 0.0f;
      for (int k = 1; k <= ns; ++k) sum += s.pbk(i, k, j) = 1.0f + std::sin(0.01f * a * k + j);
      for (int k = 1; k <= ns; ++k) s.pbk(i, k, j) /= sum;
    }
    for (int k = 1; k <= ns; ++k) {
      s.pbk1(i, k) = s.pbk(i, k, 1);
      s.sortwork(i, k) = s.pbk(i, k, 2);
      s.CtstarP(i, k) = 0.3f + 0.2f * std::cos(0.003f * a * k);
      s.Ctkstar(i, k) = s.CtstarP(i, k) * s.pbk(i, k, 1);
      s.Ctk(i, k) = 0.2f + 0.1f * std::sin(0.005f * a * k);
      s.Sb(i, k) = 1e-6f * std::cos(a);
    }
  }
}

// One routine per iteration on state.range(1) threads; bytes a cell moves per call; ns per cell
// beside the bandwidth against a memory triad on the same threads.
template <void (*Routine)()>
void run_graded(benchmark::State& state, int64_t bytes_per_cell) {
  set_up_graded(static_cast<int>(state.range(0)));
  const int saved = omp_get_max_threads();
  omp_set_num_threads(static_cast<int>(state.range(1)));
  const double triad = bench::memory_triad_rate();
  bench::LoopClock clock(state);
  for (auto _ : state) {
    Routine();
    benchmark::ClobberMemory();
  }
  omp_set_num_threads(saved);
  const int64_t n = grid.ncells;
  state.SetItemsProcessed(state.iterations() * n);
  state.counters["time_per_cell"] = benchmark::Counter(static_cast<double>(state.iterations()) * static_cast<double>(n),
                                                     benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  bench::report_bandwidth(state, n * bytes_per_cell, triad, clock);
}

// MIXING_LAYER with waves: d50, Worb and Wper read, the thickness written.
void BM_MIXING_LAYER(benchmark::State& state) { run_graded<MIXING_LAYER>(state, 16); }

// BEDCHANGESORT: per cell the wet flag, both mixing-layer thicknesses, alphat and dzb read, dzb
// written; per class pbk1, layers 1 and 2 of pbk, Ctkstar, Ctk and Sb read, the surface fraction,
// sortwork and dzbk written.
void BM_BEDCHANGESORT(benchmark::State& state) { run_graded<BEDCHANGESORT>(state, 24 + kGradedClasses * 36); }

// BEDGRAD: the case mix touches every line of every plane, so each call streams the wet flag and
// dzb, both thickness planes (db read and written but layer 1), pbk1 and sortwork, and every
// class's layers 2..nlay read and written.
void BM_BEDGRAD(benchmark::State& state) {
  run_graded<BEDGRAD>(state, 8 + kGradedLayers * 4 + (2 * kGradedLayers - 1) * 4 + kGradedClasses * 8 +
                                 (kGradedLayers - 1) * kGradedClasses * 8);
}

}  // namespace

BENCHMARK(BM_SED_TOTAL)->Apply(sides_and_threads)->ArgNames({"side", "threads"})->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SED_WAVE_TRANS)
    ->Apply(sides_and_threads)
    ->ArgNames({"side", "threads"})
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SEDPERCENTILE)->Apply(tav::grid_side_args)->ArgName("side")->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(BM_Hiding, tav::HIDEXPEGIAZAROFF)
    ->Apply(tav::grid_side_args)
    ->ArgName("side")
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(BM_Hiding, tav::HIDEXPWU)->Apply(tav::grid_side_args)->ArgName("side")->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MIXING_LAYER)->Apply(sides_and_threads)->ArgNames({"side", "threads"})->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BEDCHANGESORT)->Apply(sides_and_threads)->ArgNames({"side", "threads"})->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BEDGRAD)->Apply(sides_and_threads)->ArgNames({"side", "threads"})->UseRealTime()->Unit(benchmark::kMicrosecond);
