// Whole flow steps (time-step control, FLOW_IMP, shift of the time levels) on a closed basin of
// 100 m cells, 10 m deep, sloshing from a tilted start, with dt 10 s, after the real set-up
// (flow_case.h): 10^4, 10^5, 2.5 10^5 and 10^6 cells at 1, 2, 4 and 8 threads. Reported:
// microseconds per step and cell, outer iterations per step, and the bytes a step moves per outer
// iteration as a rough effective bandwidth: the coefficient assembly, the correction and the
// refresh of gradients, faces, friction and viscosity, and the passes of the two momentum and one
// pressure-correction solve that do not depend on their iteration counts, with the factors kept
// (outer_pass_bytes: about 440 words per cell outside the solves on this grid, whose face tables
// have six slots), without the Krylov iterations themselves (flow_solves_bench counts those) and
// without the factorisations, which come about once a step per equation (ilutp_per_step).
#include <benchmark/benchmark.h>
#include <omp.h>

#include <algorithm>

#include "bench_sizes.h"
#include "flow_case.h"
#include "grid/grid.h"
#include "hydro/hydro.h"
#include "run/run_control.h"
#include "solvers/solvers.h"

namespace {

using namespace tav;

void BM_FlowStep(benchmark::State& state) {
  const int side = static_cast<int>(state.range(0)), threads = static_cast<int>(state.range(1));
  bench::SeicheBasin basin(side, threads);
  // Two steps first, so that the timed ones run at the steady step size.
  basin.steps(2);
  int64_t iterations = 0;
  const long factorised = csr.factorisations, reused = csr.reuses, ahead = csr.ahead_taken,
             krylov = csr.krylov_iterations;
  for (auto _ : state) {
    TIMESTEP_CONTROL();
    FLOW_IMP();
    UPDATE();
    // After a last pass that did not converge, iter stands one above the passes made.
    iterations += std::min(hydro.iter, hydro.maxiter);
  }
  const double cells = grid.ncells;
  state.counters["outer_iter_per_step"] = benchmark::Counter(static_cast<double>(iterations) / state.iterations());
  // ILUTP factorisations made per step, and solves that kept their equation's factors or took
  // held factors of the same matrix instead.
  state.counters["ilutp_per_step"] =
      benchmark::Counter(static_cast<double>(csr.factorisations - factorised) / state.iterations());
  state.counters["ilutp_saved_per_step"] =
      benchmark::Counter(static_cast<double>(csr.reuses - reused) / state.iterations());
  // Of those factorisations, the ones made ahead on a side thread (the pressure correction's).
  state.counters["ilutp_ahead_per_step"] =
      benchmark::Counter(static_cast<double>(csr.ahead_taken - ahead) / state.iterations());
  state.counters["krylov_iter_per_step"] =
      benchmark::Counter(static_cast<double>(csr.krylov_iterations - krylov) / state.iterations());
  state.counters["us_per_step_cell"] =
      benchmark::Counter(cells * 1e-6 * state.iterations(), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(cells));
  state.SetBytesProcessed(iterations * bench::outer_pass_bytes().total());
}

void sizes(benchmark::internal::Benchmark* b) {
  const std::vector<int64_t> sides = bench_smoke() ? std::vector<int64_t>{100} : std::vector<int64_t>{100, 316, 500, 1000};
  b->ArgsProduct({sides, bench_smoke() ? std::vector<int64_t>{1, 2} : std::vector<int64_t>{1, 2, 4, 8}})
      ->ArgNames({"side", "threads"})
      ->UseRealTime()
      ->Unit(benchmark::kMillisecond);
}

// The same steps with the factorisation in a given number of bordered blocks (1: one block, as
// below solver.ilublockmin): where blocks beat one block on 8 threads without losing much on 1
// is where the default break-even belongs.
void BM_FlowStepBlocks(benchmark::State& state) {
  const int side = static_cast<int>(state.range(0)), threads = static_cast<int>(state.range(1));
  bench::SeicheBasin basin(side, threads);
  solver.ilublockmin = 1;
  solver.ilublockrows = 1;
  solver.ilublockmax = static_cast<int>(state.range(2));
  basin.steps(2);
  int64_t iterations = 0;
  const long krylov = csr.krylov_iterations;
  for (auto _ : state) {
    TIMESTEP_CONTROL();
    FLOW_IMP();
    UPDATE();
    iterations += std::min(hydro.iter, hydro.maxiter);
  }
  state.counters["outer_iter_per_step"] = benchmark::Counter(static_cast<double>(iterations) / state.iterations());
  state.counters["krylov_iter_per_step"] =
      benchmark::Counter(static_cast<double>(csr.krylov_iterations - krylov) / state.iterations());
  state.counters["us_per_step_cell"] = benchmark::Counter(grid.ncells * 1e-6 * state.iterations(),
                                                          benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void block_sizes(benchmark::internal::Benchmark* b) {
  if (bench_smoke()) {
    b->Args({100, 2, 4});
  } else {
    b->ArgsProduct({{100, 316, 1000}, {1, 8}, {1, 16}});
  }
  b->ArgNames({"side", "threads", "blocks"})->UseRealTime()->Unit(benchmark::kMillisecond);
}

}  // namespace

BENCHMARK(BM_FlowStep)->Apply(sizes);
BENCHMARK(BM_FlowStepBlocks)->Apply(block_sizes);
