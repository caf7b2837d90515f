// Friction evaluation and eddy viscosity on Cartesian basins of 10^4 to 10^6 cells, every cell
// wet: FRIC_EVAL with Manning's n under the quadratic wave-current law and under a tabulated
// parametric model (waves present), FLOW_EDDYVIS under SUBGRID and MIXING-LENGTH.
#include <benchmark/benchmark.h>

#include <cmath>

#include "bench_sizes.h"
#include "boundary/boundary.h"
#include "hydro/hydro.h"
#include "numerics/intp_lib.h"
#include "services/run_records.h"
#include "steering/coupling_data.h"
#include "support/grids.h"

namespace {

using namespace tav;

void set_up(int n, int iturb) {
  support::make_uniform_cart(n, n, 10.0f);
  run_control = RUN_CONTROL{};
  run_control.runmode = RUN_STEERING;
  support::wetdry_state(iturb, false);
  hydro.vishor2 = 4.0f;
  hydro.vishor4 = 16.0f;
  flow.us.resize(grid.ncellsD);
  flow.vs.resize(grid.ncellsD);
  FRIC_DEFAULT();
  fric.frickind = 2;
  fric.fricconst = true;
  fric.fricvalue = 0.025f;
  FRIC_INIT();
  WAVE_FORCING_FIELDS& w = wavefields;
  for (Array1<float>* a : {&w.Whgt, &w.Wper, &w.Worb, &w.Worbrep, &w.waveangle, &w.wavediss}) a->resize(grid.ncellsD);
  for (int i = 1; i <= grid.ncellsD; ++i) {
    const float x = grid.x(i) * 0.01f, y = grid.y(i) * 0.013f;
    flow.h(i) = 3.0f + std::sin(x);
    flow.u(i) = 0.5f * std::cos(y);
    flow.v(i) = 0.3f * std::sin(x + y);
    flow.dux(i) = 1e-3f * std::cos(x);
    flow.dvy(i) = -1e-3f * std::sin(y);
    w.Whgt(i) = 1.0f;
    w.Wper(i) = 8.0f;
    w.Worb(i) = w.Worbrep(i) = 0.3f + 0.2f * std::sin(y);
    w.waveangle(i) = 30.0f;
    w.wavediss(i) = 10.0f;
  }
  if (iturb == 4) flow.dist2wall.fill(50.0f);
}

void fric_eval(benchmark::State& state, int model) {
  set_up(static_cast<int>(state.range(0)), 5);
  fric.wavcurmodel = model;
  FRIC_MODEL_COEFS();
  for (auto _ : state) {
    FRIC_EVAL();
    benchmark::DoNotOptimize(fricarr.taub.data());
  }
  // Per cell: h, u, v, us, vs, three wave fields and cmann read, cfrict, z0b, uv, uelwc, taub,
  // ustar written (15 floats).
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(grid.ncells) * 60);
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(grid.ncells));
}

void BM_FRIC_EVAL_QUAD(benchmark::State& state) { fric_eval(state, 1); }
void BM_FRIC_EVAL_GM79(benchmark::State& state) { fric_eval(state, 7); }

void eddyvis(benchmark::State& state, int iturb) {
  set_up(static_cast<int>(state.range(0)), iturb);
  FRIC_EVAL();
  for (auto _ : state) {
    FLOW_EDDYVIS();
    benchmark::DoNotOptimize(flow.visk.data());
  }
  // Cell pass: iwet, h, ustar, four gradients, three wave fields read, vis written (11 words);
  // edge passes: flags and neighbour slots (24 bytes); faces: two owned faces, weight and both
  // slots written (32 bytes).
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(grid.ncells) * 100);
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(grid.ncells));
}

void BM_FLOW_EDDYVIS_SUBGRID(benchmark::State& state) { eddyvis(state, 5); }
void BM_FLOW_EDDYVIS_MIXING_LENGTH(benchmark::State& state) { eddyvis(state, 4); }

}  // namespace

BENCHMARK(BM_FRIC_EVAL_QUAD)->Apply(grid_side_args)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FRIC_EVAL_GM79)->Apply(grid_side_args)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FLOW_EDDYVIS_SUBGRID)->Apply(grid_side_args)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FLOW_EDDYVIS_MIXING_LENGTH)->Apply(grid_side_args)->UseRealTime()->Unit(benchmark::kMillisecond);
