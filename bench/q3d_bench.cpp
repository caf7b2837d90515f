// The quasi-3D evaluation of every outer iteration, Q3D_EVAL, on square Cartesian basins of 10^4
// to 10^6 wet cells, on 1 to 8 threads, for each profile family: the streamwise logarithmic and
// power profiles (with the transverse part) away from breaking waves, and the quadratic and
// logarithmic surf-zone profiles where every cell breaks. Reports nanoseconds per cell and the
// bytes the loop must stream (GB/s beside a triad of the same footprint); the families are bound
// by their logarithms and powers more than by memory.
#include <benchmark/benchmark.h>
#include <omp.h>

#include <cmath>
#include <vector>

#include "bench_sizes.h"
#include "hydro/flow_state.h"
#include "hydro/friction.h"
#include "kernel_setup.h"
#include "met/wind_data.h"
#include "processes/processes.h"
#include "services/run_records.h"
#include "steering/coupling_data.h"
#include "support/grids.h"

namespace {

using namespace tav;

struct Threads {
  explicit Threads(const benchmark::State& state) { omp_set_num_threads(static_cast<int>(state.range(1))); }
  ~Threads() { omp_set_num_threads(1); }
};

void args(benchmark::internal::Benchmark* b) {
  b->ArgNames({"side", "threads"});
  for (int64_t s : bench_grid_sides())
    for (int64_t t : bench_smoke() ? std::vector<int64_t>{1} : std::vector<int64_t>{1, 2, 4, 8}) b->Args({s, t});
}

// A current, bed stress and waves that vary from cell to cell; every cell wet. `breaking` puts
// every cell in the surf zone, else none.
void cells(int side, bool breaking) {
  support::make_uniform_cart(side, side, 10.0f);
  const int nd = grid.ncellsD;
  hydro = HYDRO_PARAMS{};
  wind = WIND_DATA{};
  roller = ROLLER_DATA{};
  fric = FRIC_PARAMS{};
  run_control = RUN_CONTROL{};
  run_control.runmode = RUN_STEERING;
  flow = FLOW_STATE{};
  for (Array1<float>* a : {&flow.h, &flow.u, &flow.v, &flow.us, &flow.vs, &flow.uv, &flow.dux, &flow.duy, &flow.dvx,
                           &flow.dvy, &flow.fc, &fricarr.taub, &fricarr.cfrict, &fricarr.uelwc})
    a->resize(nd);
  flow.iwet.resize(nd);
  flow.iwet.fill(1);
  WAVE_FORCING_FIELDS& w = wavefields;
  w = WAVE_FORCING_FIELDS{};
  for (Array1<float>* a : {&w.Whgt, &w.Wper, &w.Wlen, &w.Worbrep, &w.wunitx, &w.wunity, &w.wavediss, &w.Er2_cell})
    a->resize(nd);
  for (int i = 1; i <= nd; ++i) {
    const float x = grid.x(i) * 0.01f, y = grid.y(i) * 0.013f;
    flow.h(i) = 3.0f + std::sin(x);
    flow.u(i) = 0.5f * std::cos(y);
    flow.v(i) = 0.3f * std::sin(x + y);
    flow.uv(i) = std::hypot(flow.u(i), flow.v(i));
    flow.us(i) = 0.02f;
    flow.dux(i) = 1e-3f * std::cos(x);
    flow.dvy(i) = -1e-3f * std::sin(y);
    flow.fc(i) = 1e-4f;
    fricarr.taub(i) = 0.5f + 0.3f * std::sin(y);
    fricarr.cfrict(i) = 0.003f;
    fricarr.uelwc(i) = flow.uv(i) + 0.1f;
    w.Whgt(i) = 1.0f;
    w.Wper(i) = 8.0f;
    w.Wlen(i) = 60.0f;
    w.Worbrep(i) = 0.3f;
    w.wunitx(i) = std::cos(x);
    w.wunity(i) = std::sin(x);
    w.wavediss(i) = breaking ? 20.0f + 10.0f * std::sin(y) : 0.0f;
    w.Er2_cell(i) = 10.0f;
  }
  q3d = Q3D_DATA{};
  q3d.q3d_on = true;
  q3d.transverse_profile = kTransverseLinear;
  Q3D_ALLOC();
}

void eval(benchmark::State& state, int streamwise, int surfzone, bool breaking) {
  cells(static_cast<int>(state.range(0)), breaking);
  q3d.streamwise_profile = streamwise;
  q3d.surfzone_profile = surfzone;
  // Per cell: iwet, h, u, v, us, vs, taub and the wave dissipation read, three coefficients
  // written; the streamwise families also read uv, uelwc, cfrict, four gradients and fc, the
  // surf-zone ones the wave height, direction and roller energy.
  const int64_t n = grid.ncells;
  const int64_t bytes = n * (4 * (8 + 3) + (breaking ? 4 * 4 : 4 * 9));
  const Threads th(state);
  const double triad = bench::triad_rate(bytes);
  bench::LoopClock clock(state);
  for (auto _ : state) {
    Q3D_EVAL();
    benchmark::DoNotOptimize(q3d.f3dxx.data());
  }
  bench::report_bandwidth(state, bytes, triad, clock);
  state.SetItemsProcessed(state.iterations() * n);
  state.counters["ns_per_cell"] = benchmark::Counter(static_cast<double>(n) * 1e-9,
                                                     benchmark::Counter::kIsIterationInvariantRate |
                                                         benchmark::Counter::kInvert);
}

void BM_Q3D_EVAL_LOG(benchmark::State& state) { eval(state, kStreamLog, kSurfzoneNone, false); }
void BM_Q3D_EVAL_POWER(benchmark::State& state) { eval(state, kStreamPower, kSurfzoneNone, false); }
void BM_Q3D_EVAL_SURF_QUAD(benchmark::State& state) { eval(state, kStreamLog, kSurfzoneQuad, true); }
void BM_Q3D_EVAL_SURF_LOG(benchmark::State& state) { eval(state, kStreamLog, kSurfzoneLog, true); }

}  // namespace

BENCHMARK(BM_Q3D_EVAL_LOG)->Apply(args)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Q3D_EVAL_POWER)->Apply(args)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Q3D_EVAL_SURF_QUAD)->Apply(args)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Q3D_EVAL_SURF_LOG)->Apply(args)->UseRealTime()->Unit(benchmark::kMicrosecond);
