// SPECTRAL_MARCH, the whole march of one spectrum: a plane beach of NI x NJ cells of 5 m (NI = NJ,
// the sides of bench_sizes.h) from 10 m down to 0.1 m, 30 frequency bins, 35 direction bins, on 1
// to 8 threads. Every column is a single step (no water of 25 m), so the march computes NI columns
// of NJ rows. Reported: the time per column and per (frequency x direction) bin of it, the column
// steps per march, the bytes of the wave state per cell, effective GB/s from the bytes the
// column step moves per (row x frequency bin x direction bin) as wave_column_bench counts them
// (100: the spectrum in and out, its wave number, the column system written and read once), a
// checksum of the heights the march leaves (the same at every thread count), and the cores the
// march had on average (what a shared machine leaves it bounds the gain of more threads).
// BM_SpectralMarchReflected: the same beach ending at a seawall (land from column 0.9 NI + 1,
// backward reflection on), so the march is followed by the backward pass from the wall to the
// sea; its column steps count with the forward ones.
#include <benchmark/benchmark.h>
#include <omp.h>

#include <chrono>
#include <cmath>
#include <ctime>
#include <cstdint>
#include <cstring>
#include <sstream>
#include <utility>
#include <vector>

#include "bench_sizes.h"
#include "core/console.h"
#include "core/platform.h"
#include "wave_bench_frame.h"
#include "wave/wave.h"

namespace {

using namespace tav;

// CPU time of the whole process (all its threads), s.
double process_cpu_seconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

constexpr int kBins = 35;
// 30 frequency bins; the smoke run, which only keeps the benchmark working, takes 6 on a grid of
// 50 x 50 (a few seconds in a checked build on a busy machine, not half a minute).
int freqs() { return bench_smoke() ? 6 : 30; }
constexpr int64_t kBytesPerUnknown = 100;

// The marching frame of a plane beach of n x n cells of 5 m, 1:50 when n is 100 (cells of the same
// size at every n, so that the column solvers work to the same tolerance), with the prepared
// spectrum of a 10 s sea of 1 m in `spec` (a Pierson-Moskowitz shape over 0.05 to 0.34 Hz, so
// that every frequency bin carries waves, with cos^2 spreading); with `seawall` land from column
// 0.9 n + 1 on and backward reflection on.
void beach(int n, bool seawall = false) {
  const int land = seawall ? n * 9 / 10 + 1 : n + 1;
  const int nfreq = freqs();
  wave_bench_frame(n, n, 5.0f, kBins, nfreq, 0.05f, 0.01f, [n, land](int i, int) {
    return i >= land ? -1.0f : 10.0f - 9.9f * static_cast<float>(i - 1) / static_cast<float>(n - 1);
  });
  WAVE_STATIC_ARRAYS& w = wave;
  w.fpeak = 0.1f;
  w.tpeak = 10.0f;
  w.wlen0 = 1.56f * (10.0f / 1.05f) * (10.0f / 1.05f);
  w.kpeak = 6;
  w.dbmax = 10.0f;
  w.hsin = 1.0f;
  w.spec.resize(nfreq, kBins);
  float total = 0.0f;
  for (int k = 1; k <= nfreq; ++k)
    for (int m = 1; m <= kBins; ++m) {
      const float r = 0.1f / w.freq(k), c = std::cos(w.theta(m));
      w.spec(k, m) = r * r * r * r * r * std::exp(-1.25f * r * r * r * r) * c * c;
      total += w.spec(k, m);
    }
  for (int k = 1; k <= nfreq; ++k)
    for (int m = 1; m <= kBins; ++m) w.spec(k, m) *= (1.0f / 16.0f) / total;
  w.bndrowfac.fill(1.0f);
  w.hbnd.fill(1.0f);
  w.rowmdir.fill(0.0f);
  w.refl_on = seawall ? 1 : 0;
}

void march(benchmark::State& state, bool seawall) {
  const int n = static_cast<int>(std::lround(std::sqrt(static_cast<double>(state.range(0)))));
  beach(n, seawall);
  omp_set_num_threads(static_cast<int>(state.range(1)));
  // The console lines of every column go nowhere.
  std::ostringstream sink;
  console_attach(Console{&sink, nullptr, false});
  int64_t columns = 0;
  double cpu = 0.0, wall = 0.0;
  for (auto _ : state) {
    state.PauseTiming();
    sink.str("");
    wave.brk_flag.fill(0);
    const double cpu0 = process_cpu_seconds();
    const auto wall0 = std::chrono::steady_clock::now();
    state.ResumeTiming();
    BOUNDARY_SPECTRUM();
    SPECTRAL_MARCH(1);
    columns += wave.march_steps + (seawall ? wave.bwd_steps : 0);
    benchmark::ClobberMemory();
    state.PauseTiming();
    cpu += process_cpu_seconds() - cpu0;
    wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - wall0).count();
    state.ResumeTiming();
  }
  // The cores the march had on average (the CPU time of all its threads over the wall time): on a
  // machine others share, the threads may get fewer cores than they ask for.
  state.counters["cores_used"] = wall > 0.0 ? cpu / wall : 0.0;
  const double per_march = static_cast<double>(columns) / static_cast<double>(state.iterations());
  const double bins = static_cast<double>(freqs()) * kBins;
  state.SetItemsProcessed(columns * n);
  state.SetBytesProcessed(columns * n * freqs() * kBins * kBytesPerUnknown);
  state.counters["column_steps"] = per_march;
  state.counters["per_column_bin"] = benchmark::Counter(per_march * bins, benchmark::Counter::kIsIterationInvariantRate |
                                                                              benchmark::Counter::kInvert);
  state.counters["bytes_per_cell"] = wave_state_bytes() / (static_cast<double>(n) * n);
  // The heights' bits folded into six digits: equal at every thread count.
  uint64_t sum = 0;
  for (int j = 1; j <= n; ++j)
    for (int i = 1; i <= n; ++i) {
      uint32_t b = 0;
      const float h = wave.view_hgt(i, j);
      std::memcpy(&b, &h, sizeof b);
      sum = (sum * 1000003u + b) % 999983u;
    }
  state.counters["checksum"] = static_cast<double>(sum);
  console_attach(Console{});
  omp_set_num_threads(1);
}

// One iteration only: the backward pass leaves the frame's corner depths, currents and cell
// types mirrored until the next spectrum rebuilds them.
void BM_SpectralMarch(benchmark::State& state) { march(state, false); }
void BM_SpectralMarchReflected(benchmark::State& state) { march(state, true); }

void register_all() {
  const std::vector<int64_t> threads = bench_smoke() ? std::vector<int64_t>{1, 2} : std::vector<int64_t>{1, 2, 4, 8};
  std::vector<int64_t> cells;
  for (int64_t s : bench_smoke() ? std::vector<int64_t>{50} : bench_grid_sides()) cells.push_back(s * s);
  using Fn = void (*)(benchmark::State&);
  const std::pair<const char*, Fn> marches[] = {{"BM_SpectralMarch", BM_SpectralMarch},
                                                {"BM_SpectralMarchReflected", BM_SpectralMarchReflected}};
  for (const auto& [name, fn] : marches)
    benchmark::RegisterBenchmark(name, fn)
        ->ArgsProduct({cells, threads})
        ->ArgNames({"cells", "threads"})
        ->UseRealTime()
        ->Iterations(1)
        ->Unit(benchmark::kMillisecond);
}

const int registered = (register_all(), 0);

}  // namespace

// As the program runs the march: with its own wait, the long one on a quiet machine, chosen as it
// starts (the benchmark starts itself again as the program does; a wait of the user's decides).
int main(int argc, char** argv) {
  tav::start_with_bounded_wait(argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
