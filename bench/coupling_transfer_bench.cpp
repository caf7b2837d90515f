// The two transfers of a steered run between 10^6 flow cells and a wave grid of 1000 x 1000
// points (100^2 of each in the smoke run), on 1 to 8 threads: SETWAVE with the level, current and
// bed methods all on (MEAN current), and GETWAVE without smoothing passes, NaN scan, mass flux or
// roller (each has its own benchmark), in orientation 1. The planes are filled by hand: the flow
// cells a 1000 x 1000 block of 10 m under a wave grid of the same spacing shifted half a cell, so
// that each wave point interpolates four cells and each cell four points.
//
// Bytes a call must move at least (each array read or written once; the gathers of the
// interpolations counted once, as if every value were reused from the cache):
// - SETWAVE: per wave point the list (n, 4 cells, 4 weights: 36), the depth plane read and
//   written (8), wse/u/v/dep/htot and the three exchange planes written (32); per flow cell the
//   MEAN copy (u, us, v, vs read, ucur, vcur written: 24) and the five gathered fields (wet flag,
//   bed, p, ucur, vcur: 20).
// - GETWAVE: per wave point the seven result planes read and the eight fields written (60), the
//   breaking mask (wxrs1, wyrs1, wbreak read, two written: 20) and the eight fields read by the
//   interpolation (32); per flow cell the stencil (corner and four weights: 24), the eight
//   next-wave-time fields written (32) and the two pairs rotated (read and written: 32).
#include <benchmark/benchmark.h>
#include <omp.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <sstream>
#include <utility>
#include <vector>

#include "bench_sizes.h"
#include "core/console.h"
#include "grid/grid.h"
#include "hydro/flow_state.h"
#include "kernel_setup.h"
#include "processes/processes.h"
#include "steering/steering.h"
#include "wave/wave.h"

namespace {

using namespace tav;

constexpr int64_t kSetBytesPoint = 36 + 8 + 32, kSetBytesCell = 24 + 20;
constexpr int64_t kGetBytesPoint = 60 + 20 + 32, kGetBytesCell = 24 + 32 + 32;

// n x n flow cells (and 4n dummy cells) under n x n wave points.
void make_case(int n) {
  grid = GRID_DATA{};
  coupling = COUPLING_DATA{};
  wavegrid = WAVEGRID_FIELDS{};
  wavefields = WAVE_FORCING_FIELDS{};
  wave = WAVE_STATIC_ARRAYS{};
  hydro = HYDRO_PARAMS{};
  steering = STEERING_SETTINGS{};
  q3d = Q3D_DATA{};
  flow = FLOW_STATE{};
  const int ncells = n * n;
  grid.ncells = ncells;
  grid.ncellsD = ncells + 4 * n;
  grid.nmaxcellnode = 4;
  grid.gridangle = 15.0f;
  grid.zb.resize(grid.ncellsD);
  for (Array1<float>* a : {&flow.p, &flow.u, &flow.v, &flow.us, &flow.vs}) a->resize(grid.ncellsD);
  for (int c = 1; c <= grid.ncellsD; ++c) {
    const float s = static_cast<float>(c % 977) / 977.0f;
    grid.zb(c) = -3.0f - 2.0f * s;
    flow.p(c) = 9.81f * 0.3f * s;
    flow.u(c) = 0.5f - s;
    flow.v(c) = 0.2f * s;
    flow.us(c) = 0.01f;
    flow.vs(c) = 0.0f;
  }
  COUPLING_ALLOC();
  COUPLING_DATA& cp = coupling;
  cp.niw = cp.njw = n;
  cp.nijw = n * n;
  cp.anglew = 40.0f;
  wave_alloc(n, n);
  wave.NI = wave.NJ = n;
  WAVEGRID_ALLOC();
  WAVEGRID_FLOWVARS_ALLOC();
  auto cell = [n](int i, int j) { return std::min(i, n) + (std::min(j, n) - 1) * n; };
  for (int j = 1; j <= n; ++j)
    for (int i = 1; i <= n; ++i) {
      wave.depth0(i, j) = 3.0f + 0.001f * static_cast<float>(i);
      cp.fw_cell(i, j, 0) = 4;
      cp.fw_cell(i, j, 1) = cell(i, j);
      cp.fw_cell(i, j, 2) = cell(i + 1, j);
      cp.fw_cell(i, j, 3) = cell(i + 1, j + 1);
      cp.fw_cell(i, j, 4) = cell(i, j + 1);
      for (int k = 1; k <= 4; ++k) cp.fw_wgt(i, j, k) = 0.25f;
    }
  cp.dep_wav = wave.depth0;
  cp.htot_wav = cp.dep_wav;
  for (int c = 1; c <= grid.ncellsD; ++c) {
    const int i = (c - 1) % n + 1, j = std::min((c - 1) / n + 1, n);
    cp.wf_ij(c, 1) = i;
    cp.wf_ij(c, 2) = j;
    for (int k = 1; k <= 4; ++k) cp.wf_wgt(c, k) = 0.25f;
  }
  steering.wlmethod = 3;
  steering.velmethod = 1;
  steering.bedmethod = 1;
  steering.nsmoothbreak = steering.nsmoothdiss = steering.nsmoothstress = steering.nsmoothper = 0;

  wave_orient(1);
  for (int b = 1; b <= wave.rs_fx.size2(); ++b)
    for (int a = 1; a <= wave.rs_fx.size1(); ++a) {
      const float s = static_cast<float>((a * 31 + b * 17) % 101) / 101.0f;
      wave.rs_fx(a, b) = 0.01f * s;
      wave.rs_fy(a, b) = -0.01f * s;
      wave.wave_hgt(a, b) = 1.0f + s;
      wave.wave_per(a, b) = 8.0f;
      wave.wave_dir(a, b) = 360.0f * s;
      wave.brk_diss(a, b) = s;
      wave.brk_flag(a, b) = s > 0.5f ? 1 : 0;
    }
}

void clear_case() {
  grid = GRID_DATA{};
  coupling = COUPLING_DATA{};
  wavegrid = WAVEGRID_FIELDS{};
  wavefields = WAVE_FORCING_FIELDS{};
  wave = WAVE_STATIC_ARRAYS{};
  flow = FLOW_STATE{};
}

template <void (*Transfer)()>
void BM_Transfer(benchmark::State& state, int64_t bytes_point, int64_t bytes_cell) {
  const int n = static_cast<int>(state.range(0));
  omp_set_num_threads(static_cast<int>(state.range(1)));
  make_case(n);
  // The progress lines go nowhere; no log is open.
  std::ostringstream sink;
  std::istringstream none;
  const Console before = console_current();
  console_attach(Console{&sink, &none, false});
  const int64_t bytes = bytes_point * coupling.nijw + bytes_cell * grid.ncellsD;
  const double triad = bench::triad_rate(bytes);
  bench::LoopClock clock(state);
  for (auto _ : state) {
    Transfer();
    sink.str("");
    benchmark::ClobberMemory();
  }
  console_attach(before);
  state.SetItemsProcessed(state.iterations() * coupling.nijw);
  bench::report_bandwidth(state, bytes, triad, clock);
  clear_case();
}

void BM_SETWAVE(benchmark::State& state) { BM_Transfer<SETWAVE>(state, kSetBytesPoint, kSetBytesCell); }
void BM_GETWAVE(benchmark::State& state) { BM_Transfer<GETWAVE>(state, kGetBytesPoint, kGetBytesCell); }

void register_all() {
  const std::vector<int64_t> sides = bench_smoke() ? std::vector<int64_t>{100} : std::vector<int64_t>{1000};
  const std::vector<int64_t> threads = bench_smoke() ? std::vector<int64_t>{2} : std::vector<int64_t>{1, 2, 4, 8};
  using Fn = void (*)(benchmark::State&);
  for (auto [name, fn] : {std::pair<const char*, Fn>{"BM_SETWAVE", BM_SETWAVE}, std::pair<const char*, Fn>{"BM_GETWAVE", BM_GETWAVE}})
    benchmark::RegisterBenchmark(name, fn)
        ->ArgsProduct({sides, threads})
        ->ArgNames({"side", "threads"})
        ->UseRealTime()
        ->Unit(benchmark::kMillisecond);
}

const int registered = (register_all(), 0);

}  // namespace
