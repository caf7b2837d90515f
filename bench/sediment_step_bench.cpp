// The sediment step on Cartesian channels of 10^4 to 10^6 cells of 10 m, 2 m deep, flowing east at
// 0.5 m/s, open at both ends, with a capacity that varies from cell to cell:
//   - the concentration system of one class (COEFFSOURCESINK_C, then BOUND_SED) and the bed
//     change of one grain size (BEDCHANGE), beside the memory triad of the same threads: both
//     stream per-cell and per-face arrays (bytes below);
//   - one outer iteration of the whole step (SED_IMP) with three size classes, the class solves
//     with the default solver included, the bed held.
#include <benchmark/benchmark.h>
#include <omp.h>

#include <cmath>
#include <cstdint>

#include "bench_sizes.h"
#include "grid/grid.h"
#include "hydro/flow_state.h"
#include "hydro/friction.h"
#include "hydro/hydro.h"
#include "hydro/linsys.h"
#include "kernel_setup.h"
#include "numerics/advection.h"
#include "sediment/sediment.h"
#include "services/run_records.h"
#include "solvers/solvers.h"
#include "support/console.h"
#include "support/grids.h"

namespace {

using namespace tav;

void set_up(int side, int nsed) {
  support::make_uniform_cart(side, side, 10.0f);
  support::numerics_state();
  HYDRO_DEFAULT();
  hydro.iterlim(4) = hydro.iterbase(4) = 20;
  SOLVER_INIT();
  run_control.debugmode = false;
  run_control.runmode = RUN_FLOW_ONLY;
  run_control.solstatus = STATUS_ITERATING;
  flow_time.dt = 60.0f;
  flow_time.timehrs = 1.0f;
  flow_time.iorder = 1;
  std::vector<std::pair<int, int>> open;
  for (int j = 1; j <= side; ++j) {
    open.emplace_back((j - 1) * side + 1, 4);
    open.emplace_back(j * side, 2);
  }
  support::open_boundary(open);
  LINSYS_ALLOC(grid.ncellsD, grid.nmaxfaces);
  fricarr.taub.resize(grid.ncellsD);
  fricarr.taub.fill(0.5f);

  GRID_DATA& g = grid;
  FLOW_STATE& f = flow;
  g.zb.resize(g.ncellsD);
  g.dzbx.resize(g.ncellsD);
  g.dzby.resize(g.ncellsD);
  g.zbk.resize(g.ncellsD, g.nmaxfaces);
  for (int i = 1; i <= g.ncellsD; ++i) {
    g.zb(i) = -2.0f;
    f.h(i) = f.h1(i) = 2.0f;
    f.p(i) = 0.0f;
    f.u(i) = f.uv(i) = 0.5f;
    f.vis(i) = 0.01f;
    for (int k = 1; k <= g.nmaxfaces; ++k) {
      f.hk(i, k) = 2.0f;
      f.viskflow(i, k) = 0.01f;
      const int dir = g.idirface(i, k);
      f.flux(i, k) = dir == 2 ? 10.0f : dir == 4 ? -10.0f : 0.0f;
    }
  }

  sedpar = SED_PARAMS{};
  SED_PARAMS& p = sedpar;
  p.CALC_SEDIMENT_TRANSPORT = true;
  p.nsed = nsed;
  p.nlay = 2;
  p.single_grain_size = nsed == 1;
  p.constant_grain_size = nsed == 1;
  p.solid_fraction = 1.0f - p.SEDIMENT_POROSITY;
  p.TRANSPORT_FORMULA = 0;  // the capacities below stand
  p.HIDING_EXPOSURE_FORMULA = 0;
  p.BEDSLOPE_TRANSPORT_FORMULATION = 0;
  p.corr_method = 0;
  p.ADAPTATION_METHOD_TOTAL = 1;
  p.ADAPTATION_LENGTH_TOTAL = 50.0f;
  p.SEDIMENT_INFLOW_LOADING_FACTOR = 0.0f;
  p.WAVE_INDUCED_SED_TRANS = false;
  p.CALC_BED_COMPOSITION = false;
  p.MORPH_START_TIME = 1e6f;
  p.SEDIMENT_MAX_ITERATIONS = 1;
  sedstate = SED_STATE{};
  sed_state_class_arrays();
  sed_state_cell_arrays();
  sed_state_layer_arrays();
  sed_state_cell_class_arrays();
  SED_STATE& s = sedstate;
  for (int k = 1; k <= nsed; ++k) s.wsfall(k) = 0.01f * static_cast<float>(k);
  if (nsed > 1) {
    for (int k = 1; k <= nsed + 1; ++k) {
      s.dlim(k) = 1e-4f * std::pow(2.0f, static_cast<float>(k - 1));
      s.lndlim(k) = std::log(s.dlim(k));
    }
    for (int k = 1; k <= nsed; ++k) s.diam(k) = std::sqrt(s.dlim(k) * s.dlim(k + 1));
    // The representative fall velocity of the adaptation follows the median diameter.
    p.dstar_factor = std::cbrt(9.81f * 1.65f) / std::pow(hydro.viscw, 0.6666667f);
    s.d50.fill(std::sqrt(s.dlim(1) * s.dlim(nsed + 1)));
  }
  s.pbk.fill(1.0f / static_cast<float>(nsed));
  for (int i = 1; i <= g.ncellsD; ++i)
    for (int k = 1; k <= nsed; ++k) {
      s.CtstarP(i, k) = 0.2f + 0.1f * std::sin(0.013f * static_cast<float>(i * k));
      s.Ctk(i, k) = s.Ctk1(i, k) = 0.15f;
      s.Ctkstar(i, k) = s.CtstarP(i, k) * s.pbk(i, k, 1);
      s.rsk(i, k) = 0.8f;
    }
  s.alphat.fill(0.5f);
}

// Bytes one COEFFSOURCESINK_C + BOUND_SED call streams: the storage pass (wet flag, area, h,
// h1, Ctk1, btk, btk1 read, su and sp written), the cell pass (CtstarP, pbk, alphat, rsk, area,
// face count, wet flag read, Ctkstar written, su and sp read and written) and per slot of the
// face tables the neighbour, face weight, viscosity, depth, dsxy and flux read, the coefficient
// and the mixing written; the serial pass reads the wet flags and neighbours once more. The
// boundary faces are one column of the grid.
int64_t coefficient_bytes() {
  const int64_t n = grid.ncells;
  return n * 36 + n * 44 + n * 8 + bench::face_table(36);
}

void BM_COEFFSOURCESINK_C_BOUND_SED(benchmark::State& state) {
  set_up(static_cast<int>(state.range(0)), 1);
  const AdvectionChoice adv = select_advection(hydro.iadvect, EquationKind::kScalar, is_regular_grid(), hydro.skewcorr);
  const AcoefFn acoef = adv.acoef ? adv.acoef : ACOEF_UPWIND;
  const double triad = bench::memory_triad_rate();
  bench::LoopClock clock(state);
  for (auto _ : state) {
    COEFFSOURCESINK_C(acoef, 1);
    BOUND_SED(1);
    benchmark::DoNotOptimize(linsys.su.data());
  }
  bench::report_bandwidth(state, coefficient_bytes(), triad, clock);
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(grid.ncells));
  state.counters["ns_per_cell"] = benchmark::Counter(static_cast<double>(state.iterations()) * grid.ncells,
                                                     benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// BEDCHANGE streams alphat, Ctk, Ctkstar and Sb of class 1 and writes dzb: 20 bytes a cell.
void BM_BEDCHANGE(benchmark::State& state) {
  set_up(static_cast<int>(state.range(0)), 1);
  const double triad = bench::memory_triad_rate();
  bench::LoopClock clock(state);
  for (auto _ : state) {
    BEDCHANGE();
    benchmark::DoNotOptimize(sedstate.dzb.data());
  }
  bench::report_bandwidth(state, int64_t{grid.ncells} * 20, triad, clock);
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(grid.ncells));
  state.counters["ns_per_cell"] = benchmark::Counter(static_cast<double>(state.iterations()) * grid.ncells,
                                                     benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// One outer iteration of the step with three classes: capacity cap, inflow, adaptation, three
// class systems and their solves, gradients, bed change and the totals. The step's console
// lines go to a captured console.
void BM_SED_IMP_three_classes(benchmark::State& state) {
  set_up(static_cast<int>(state.range(0)), 3);
  support::ConsoleCapture quiet;
  for (auto _ : state) {
    SED_IMP();
    benchmark::DoNotOptimize(sedstate.Ctk.data());
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(grid.ncells));
  state.counters["ns_per_cell"] = benchmark::Counter(static_cast<double>(state.iterations()) * grid.ncells,
                                                     benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

}  // namespace

BENCHMARK(BM_COEFFSOURCESINK_C_BOUND_SED)->Apply(grid_side_args)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BEDCHANGE)->Apply(grid_side_args)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SED_IMP_three_classes)->Apply(grid_side_args)->UseRealTime()->Unit(benchmark::kMillisecond);
