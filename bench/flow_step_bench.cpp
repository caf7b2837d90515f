// Whole flow steps (time-step control, FLOW_IMP, shift of the time levels) on a closed basin of
// 100 m cells, 10 m deep, sloshing from a tilted start, with dt 10 s, after the real set-up:
// 10^4, 10^5, 2.5 10^5 and 10^6 cells at 1, 2, 4 and 8 threads. Reported: microseconds per step
// and cell, outer iterations per step, and the bytes a step moves per outer iteration as a rough
// effective bandwidth (the coefficient assembly, two momentum and one pressure-correction solve,
// the correction and the refresh of gradients, faces, friction and viscosity read and write about
// 150 words per cell per outer iteration besides the solvers' own passes).
#include <benchmark/benchmark.h>
#include <omp.h>

#include <filesystem>
#include <memory>
#include <ostream>
#include <streambuf>
#include <string>

#include "bench_sizes.h"
#include "core/console.h"
#include "grid/grid.h"
#include "hydro/hydro.h"
#include "run/model_main.h"
#include "run/run_control.h"
#include "support/flow_basin.h"
#include "support/scratch.h"

namespace {

using namespace tav;

// Swallows the console: the step lines are not what is timed.
class NullBuffer : public std::streambuf {
 protected:
  int overflow(int c) override { return c; }
  std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
};

struct Quiet {
  NullBuffer buf;
  std::ostream out{&buf};
  Quiet() { console_attach(Console{&out, nullptr, false}); }
  ~Quiet() { console_attach(Console{}); }
};

void BM_FlowStep(benchmark::State& state) {
  const int side = static_cast<int>(state.range(0)), threads = static_cast<int>(state.range(1));
  support::ScratchDir dir("bench_step");
  support::FlowBasin b;
  b.nx = b.ny = side;
  b.d = 100.0f;
  const std::string cards = b.write(dir, "basin",
                                    "TAV_VERSION 3.8\nHYDRO_TIMESTEP 10\nDURATION_RUN 1000\nDURATION_RAMP 0\n"
                                    "MANNINGS_N_CONSTANT 0.0\nUSE_WALL_FRICTION_TERMS OFF\nUSE_MIXING_TERMS OFF\n"
                                    "INITIAL_CONDITION_FILE ic.h5\nNUM_THREADS " +
                                        std::to_string(threads) + "\nEND_PARAMETERS\n");
  Quiet quiet;
  reset_modules();
  GET_RUN_ARGS({cards});
  FLOW_SETUP();
  // Two steps first, so that the timed ones run at the steady step size.
  for (int s = 0; s < 2; ++s) {
    TIMESTEP_CONTROL();
    FLOW_IMP();
    UPDATE();
  }
  int64_t iterations = 0;
  for (auto _ : state) {
    TIMESTEP_CONTROL();
    FLOW_IMP();
    UPDATE();
    iterations += hydro.iter;
  }
  const double cells = grid.ncells;
  state.counters["outer_iter_per_step"] = benchmark::Counter(static_cast<double>(iterations) / state.iterations());
  state.counters["us_per_step_cell"] =
      benchmark::Counter(cells * 1e-6 * state.iterations(), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(cells));
  state.SetBytesProcessed(static_cast<int64_t>(iterations * cells * 150.0 * 4.0));
  diag_reset();
  reset_modules();
  omp_set_num_threads(1);
}

void sizes(benchmark::internal::Benchmark* b) {
  const std::vector<int64_t> sides = bench_smoke() ? std::vector<int64_t>{100} : std::vector<int64_t>{100, 316, 500, 1000};
  b->ArgsProduct({sides, bench_smoke() ? std::vector<int64_t>{1, 2} : std::vector<int64_t>{1, 2, 4, 8}})
      ->ArgNames({"side", "threads"})
      ->UseRealTime()
      ->Unit(benchmark::kMillisecond);
}

}  // namespace

BENCHMARK(BM_FlowStep)->Apply(sizes);
