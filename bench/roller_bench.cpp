// The surface roller's pseudo-time iteration: 200 Gauss-Seidel sweeps over wave grids of
// 1000 x 1000 and 2500 x 2500 points (100 x 100 in the smoke run), UPWIND1 as GETWAVE runs it by
// default and the two other schemes beside it. The sweep runs on one thread: each point reads the
// new values of the points before it, and that order is part of the result.
//
// A beach: depth falling from 8 m to dry land along i, waves of 0.78 h (at most 2 m) travelling
// towards it at 10 to 30 degrees, breaking dissipation where the depth is below 3 m, a weak
// alongshore current. A swept point moves E (read and written), cx, cy, c and the source (read),
// its mask byte and Drw (written): 29 bytes. Reported: ns per point and sweep, and the bytes per
// second beside a one-thread triad of the same footprint.
#include <benchmark/benchmark.h>
#include <omp.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "bench_sizes.h"
#include "kernel_setup.h"
#include "hydro/flow_state.h"
#include "steering/roller_internal.h"
#include "steering/steering.h"

namespace {

using namespace tav;

constexpr int kSweeps = 200;
constexpr int64_t kBytesPerPoint = 29;

void beach(int n) {
  COUPLING_DATA& c = coupling;
  c = COUPLING_DATA{};
  wavegrid = WAVEGRID_FIELDS{};
  roller = ROLLER_DATA{};
  hydro = HYDRO_PARAMS{};
  c.niw = c.njw = n;
  c.nijw = n * n;
  WAVEGRID_ALLOC();
  for (int i = 1; i <= n; ++i) {
    c.dxw(i) = 10.0f;
    c.xw(i) = 10.0f * (static_cast<float>(i) - 0.5f);
  }
  for (int j = 1; j <= n; ++j) {
    c.dyw(j) = 10.0f;
    c.yw(j) = 10.0f * (static_cast<float>(j) - 0.5f);
  }
  for (Array2<float>* a : {&c.htot_wav, &c.u_wav, &c.v_wav}) a->resize(n, n);
  WAVEGRID_FIELDS& g = wavegrid;
  for (int j = 1; j <= n; ++j) {
    const float y = static_cast<float>(j) / static_cast<float>(n);
    for (int i = 1; i <= n; ++i) {
      const float x = static_cast<float>(i) / static_cast<float>(n);
      const float h = 8.0f * (0.98f - x) + 0.3f * std::sin(12.0f * y);
      const float a = 0.0174533f * (10.0f + 20.0f * y);
      c.htot_wav(i, j) = h;
      c.v_wav(i, j) = 0.2f * std::sin(6.0f * y);
      g.wheight(i, j) = std::max(0.0f, std::min(0.78f * h, 2.0f));
      g.wcos(i, j) = std::cos(a);
      g.wsin(i, j) = std::sin(a);
      g.wdissip(i, j) = h > 0.0f && h < 3.0f ? 0.05f * (3.0f - h) : 0.0f;
    }
  }
  roller.roller_on = true;
  ROLLER_INIT();
}

void BM_RollerSweeps(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  omp_set_num_threads(1);
  beach(n);
  roller.roller_scheme = static_cast<int>(state.range(1));
  roller_detail::prepare();
  const int64_t points = int64_t{n - 2} * n;
  const double triad = bench::triad_rate(points * kBytesPerPoint);
  float s = 0.0f;
  bench::LoopClock clock(state);
  for (auto _ : state) {
    for (int k = 0; k < kSweeps; ++k) s += roller_detail::sweep();
    benchmark::DoNotOptimize(s);
  }
  state.SetItemsProcessed(state.iterations() * points * kSweeps);
  state.counters["ns_point_sweep"] = benchmark::Counter(static_cast<double>(points * kSweeps) * 1e-9,
                                                        benchmark::Counter::kIsIterationInvariantRate |
                                                            benchmark::Counter::kInvert);
  bench::report_bandwidth(state, points * kBytesPerPoint * kSweeps, triad, clock);
  roller_work = ROLLER_WORK{};
  wavegrid = WAVEGRID_FIELDS{};
  coupling = COUPLING_DATA{};
  roller = ROLLER_DATA{};
}

void register_all() {
  const std::vector<int64_t> sides = bench_smoke() ? std::vector<int64_t>{100} : std::vector<int64_t>{1000, 2500};
  const std::vector<int64_t> schemes = bench_smoke() ? std::vector<int64_t>{1} : std::vector<int64_t>{1, 2, 3};
  benchmark::RegisterBenchmark("BM_RollerSweeps", BM_RollerSweeps)
      ->ArgsProduct({sides, schemes})
      ->ArgNames({"side", "scheme"})
      ->UseRealTime()
      ->Unit(benchmark::kMillisecond);
}

const int registered = (register_all(), 0);

}  // namespace
