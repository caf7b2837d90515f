// The flow step's linear solves and one outer iteration on the seiche basin of flow_step_bench
// (flow_case.h) at 10^5 and 10^6 cells, on 1, 2, 4 and 8 threads; 10^4 cells on 1 and 2 threads
// in the smoke run.
//
// BM_Solve/<system>/<solver>: after the real set-up and a few real steps, the next step's first
// outer iteration is run up to the system named (the u momentum system after its assembly; the
// pressure correction after the u and v solves and its own assembly), exactly as FLOW_IMP runs
// it. That system (acoef, source, sink) and the starting phi are kept, and each timed SOLVE
// starts from them again (the source and phi put back with the timing paused; SOLVE reads acoef
// and the sink only). The solution must be bit-identical to the one of a 1-thread run of the same
// size and solver, stored by the first such run, or the benchmark fails with an error; so must
// the assembled system. Reported: the time per solve, the iterations the solve took (GMRES:
// restart cycles of three steps; found once by re-solving with smaller limits until the result
// changes), the bytes per solve as bytes processed (the passes every call makes plus those of
// each iteration: kernel_setup.h), and their rate against a triad the size of one iteration's
// working set, measured in the same run on the same threads.
//
// BM_Factorise/pressure_correction/<solver>: the ILUTP factorisation alone of the CSR matrix of
// the solve above (the solver's fill), on one thread; reported in nanoseconds per row.
//
// BM_OuterIteration: the real steps go on, and each timed iteration is one outer iteration of
// them (the momentum systems and solves, the pressure-correction system and solve, the
// correction and the refresh); the start and end of the steps and the convergence test run with
// the timing paused. Reported: microseconds per outer iteration and cell, the bytes an outer
// iteration must move per cell (flow_case.h) outside SOLVE and in the passes of its three solves
// that do not depend on their iteration counts, the ratio of the time to those bytes over the
// rate of a triad of the same footprint measured in the same run on the same threads (1 would be
// running at the triad's rate; the Krylov iterations are not in the bytes, so this overstates
// the ratio by their share), the same ratio for the part outside SOLVE alone, and the share of
// the time spent in SOLVE.
#include <benchmark/benchmark.h>
#include <omp.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <map>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "bench_sizes.h"
#include "flow_case.h"
#include "hydro/flow_step_internal.h"
#include "kernel_setup.h"
#include "services/run_records.h"
#include "solvers/solvers.h"

namespace {

using namespace tav;
namespace fs = tav::flow_step_detail;

std::vector<int64_t> sides() {
  if (bench_smoke()) return {100};
  return {316, 1000};  // 10^5, 10^6 cells
}

std::vector<int64_t> thread_counts() {
  if (bench_smoke()) return {1, 2};
  return {1, 2, 4, 8};
}

template <typename A>
bool same_bits(const A& a, const A& b) {
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), sizeof(*a.data()) * static_cast<size_t>(a.size())) == 0;
}

// The first cell (1-based) whose bits differ; 0 when none does.
int first_difference(const Array1<float>& a, const Array1<float>& b) {
  for (int i = 1; i <= std::min(a.size(), b.size()); ++i)
    if (std::memcmp(&a(i), &b(i), sizeof(float)) != 0) return i;
  return a.size() == b.size() ? 0 : std::min(a.size(), b.size()) + 1;
}

// ---- The solves ----------------------------------------------------------------------------

enum class System { kMomentumU, kPressureCorrection };

// One system of SOLVE: its equation code, the coefficients, source and sink it is given, and the
// phi it starts from.
struct SystemCopy {
  int code = 0;
  FaceArray<float> acoef;
  Array1<float> source, sink, phi;

  bool operator==(const SystemCopy& o) const {
    return code == o.code && same_bits(acoef, o.acoef) && same_bits(source, o.source) && same_bits(sink, o.sink) &&
           same_bits(phi, o.phi);
  }
};

// What SOLVE works on for the system (the v solve is the u solve's twin and is not timed).
struct SolveTarget {
  Array1<float>* sink;
  Array1<float>* residual;
  Array1<float>* phi;
};
SolveTarget target(System s) {
  if (s == System::kMomentumU) return {&linsys.spu, &flow.resu, &flow.u};
  return {&linsys.sp, &flow.respp, &flow.pp};
}

// The next step's first outer iteration up to the system's solve; false when a solve on the way
// failed.
bool assemble(System s, SystemCopy& copy) {
  TIMESTEP_CONTROL();
  fs::step_begin();
  fs::momentum_system();
  if (s == System::kPressureCorrection) {
    if (!fs::momentum_solves()) return false;
    fs::pressure_correction_system();
  }
  const SolveTarget t = target(s);
  copy.code = s == System::kMomentumU ? 2 : 1;
  copy.acoef = linsys.acoef;
  copy.source = linsys.su;
  copy.sink = *t.sink;
  copy.phi = *t.phi;
  return true;
}

// One SOLVE of the copy with the solver type in force; the result is left in *target.phi.
void solve_copy(System s, const SystemCopy& copy) {
  const SolveTarget t = target(s);
  linsys.su = copy.source;
  *t.phi = copy.phi;
  SOLVE(linsys.acoef, linsys.su, *t.sink, *t.residual, *t.phi, copy.code);
}

// The solver type with the iteration limits of its own defaults and its CSR storage and fill,
// as set-up gives them when a card names it.
void use_solver(int type) {
  HYDRO_PARAMS& h = hydro;
  h.isolver = type;
  for (int c = 1; c <= 5; ++c) h.iterbase(c) = 0;
  hydro_solver_init();
  SOLVER_INIT();
}

// The iterations a solve of the copy takes: the smallest limit whose result is the full solve's
// (a solve stopped before it converged leaves another phi). The limit is put back.
int iterations_taken(System s, const SystemCopy& copy, const Array1<float>& full) {
  int& limit = hydro.iterlim(copy.code);
  const int saved = limit;
  int lo = 1, hi = saved;
  while (lo < hi) {
    const int mid = lo + (hi - lo) / 2;
    limit = mid;
    solve_copy(s, copy);
    if (same_bits(*target(s).phi, full)) hi = mid;
    else lo = mid + 1;
  }
  limit = saved;
  return lo;
}

// The results of the first 1-thread run of each size: the assembled system per (side, system)
// and the solution and its iterations per (side, system, solver).
struct Solution {
  Array1<float> phi;
  int iterations = 0;
};
std::map<std::pair<int, int>, SystemCopy> reference_systems;
std::map<std::tuple<int, int, int>, Solution> reference_solutions;

// After three real steps of the basin, the system of the next step's first outer iteration and
// the solver type in force; false, with the benchmark skipped, when a solve on the way failed.
bool system_for(benchmark::State& state, bench::SeicheBasin& basin, System s, int type, SystemCopy& copy) {
  basin.steps(3);
  if (!assemble(s, copy)) {
    state.SkipWithError("a solve failed while the system was assembled");
    return false;
  }
  use_solver(type);
  return true;
}

void BM_Solve(benchmark::State& state, System s, int type) {
  const int side = static_cast<int>(state.range(0)), threads = static_cast<int>(state.range(1));
  bench::SeicheBasin basin(side, threads);
  SystemCopy copy;
  if (!system_for(state, basin, s, type, copy)) return;
  const SolveTarget t = target(s);
  const auto skey = std::make_pair(side, static_cast<int>(s));
  const auto key = std::make_tuple(side, static_cast<int>(s), type);
  if (threads == 1) {
    if (reference_systems.count(skey) == 0) reference_systems[skey] = copy;
    if (reference_solutions.count(key) == 0) {
      solve_copy(s, copy);
      Solution& ref = reference_solutions[key];
      ref.phi = *t.phi;
      ref.iterations = iterations_taken(s, copy, ref.phi);
    }
  }
  const auto sys_ref = reference_systems.find(skey);
  const auto sol_ref = reference_solutions.find(key);
  if (sys_ref == reference_systems.end() || sol_ref == reference_solutions.end()) {
    state.SkipWithError("no 1-thread result of this size and solver to compare with: run threads:1 first");
    return;
  }
  if (!(copy == sys_ref->second)) {
    const std::string why = "the system assembled on " + std::to_string(threads) +
                            " threads differs from the one assembled on 1 thread";
    state.SkipWithError(why.c_str());
    return;
  }

  // The first factorisation with a solver's fill grows the factor storage (first touch of the
  // pages, slow on virtual machines); a run pays it once, so it stays out of the timing.
  solve_copy(s, copy);
  bench::LoopClock clock(state);
  for (auto _ : state) {
    clock.pause();
    linsys.su = copy.source;
    *t.phi = copy.phi;
    csr.lu().lufrom.valid = false;  // the same matrix again would keep its factors: time a new one's
    clock.resume();
    SOLVE(linsys.acoef, linsys.su, *t.sink, *t.residual, *t.phi, copy.code);
    benchmark::DoNotOptimize(t.phi->data());
  }
  if (run_control.solstatus == STATUS_FAILED) {
    state.SkipWithError("the solve failed");
    return;
  }
  if (const int cell = first_difference(*t.phi, sol_ref->second.phi); cell != 0) {
    const std::string why = "the solution on " + std::to_string(threads) +
                            " threads differs from the 1-thread solution of the same system and solver, first at cell " +
                            std::to_string(cell);
    state.SkipWithError(why.c_str());
    return;
  }
  const int iterations = sol_ref->second.iterations;
  const int64_t per_iteration = bench::krylov_iteration_bytes(type);
  const int64_t bytes = bench::krylov_fixed_bytes(type) + iterations * per_iteration;
  bench::report_bandwidth(state, bytes, bench::triad_rate(per_iteration), clock);
  state.counters["solver_iterations"] = iterations;
  state.counters["MB_per_iteration"] = static_cast<double>(per_iteration) * 1e-6;
  state.counters["omp_threads"] = omp_get_max_threads();
}

// ---- The factorisation alone --------------------------------------------------------------

// BM_Factorise/<system>/<solver>: ILUTP of the CSR matrix that SOLVE with the solver (its fill)
// builds for the system, on one thread: the factorisation cannot run in parallel, and it is the
// largest single cost of a GMRES solve. Only the pressure correction is registered: the basin's
// momentum matrices are diagonal. Reported: nanoseconds per row, rows as items.
void BM_Factorise(benchmark::State& state, System s, int type) {
  const int side = static_cast<int>(state.range(0));
  bench::SeicheBasin basin(side, 1);
  SystemCopy copy;
  if (!system_for(state, basin, s, type, copy)) return;
  // The solve leaves its CSR matrix in place and has grown the factor storage.
  solve_copy(s, copy);
  const int n = grid.ncells;
  int status = 0;
  for (auto _ : state) {
    ILUTP(n, status);
    benchmark::DoNotOptimize(csr.lu().luval.data());
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(n));
  state.counters["ns_per_row"] =
      benchmark::Counter(static_cast<double>(n) * 1e-9, benchmark::Counter::kIsIterationInvariantRate |
                                                            benchmark::Counter::kInvert);
  state.counters["npivots"] = csr.lu().npivots;
  state.counters["factor_entries"] = csr.lu().luidx(n + 1) - csr.lu().luidx(1);
  // How much the triangular sweeps could share among threads: rows per level of their
  // dependencies, a row's level being one more than the highest level of a row it reads
  // (through L going forward, through U going back). LU_SOLVE runs them on one thread below
  // sweeprows rows per level and thread.
  const auto levels = [&](bool forward) {
    std::vector<int> level(static_cast<size_t>(n) + 2, 0);
    int top = 0;
    for (int s = 1; s <= n; ++s) {
      const int i = forward ? s : n + 1 - s;
      const int p0 = forward ? csr.lu().luidx(i) : csr.lu().luupper(i), p1 = forward ? csr.lu().luupper(i) : csr.lu().luidx(i + 1);
      int l = 0;
      for (int p = p0; p < p1; ++p) l = std::max(l, level[static_cast<size_t>(csr.lu().luidx(p))]);
      level[static_cast<size_t>(i)] = l + 1;
      top = std::max(top, l + 1);
    }
    return top;
  };
  state.counters["rows_per_level_L"] = static_cast<double>(n) / levels(true);
  state.counters["rows_per_level_U"] = static_cast<double>(n) / levels(false);
}

// ---- One outer iteration -------------------------------------------------------------------

using Clock = std::chrono::steady_clock;
double seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

void BM_OuterIteration(benchmark::State& state) {
  const int side = static_cast<int>(state.range(0)), threads = static_cast<int>(state.range(1));
  bench::SeicheBasin basin(side, threads);
  basin.steps(2);
  const bench::OuterPassBytes bytes = bench::outer_pass_bytes();
  // Bounded at 1 GiB, far beyond every cache, so that the triad's own arrays stay within reason
  // beside the 10^6-cell model.
  const double triad = bench::triad_rate(std::min<int64_t>(bytes.total(), int64_t{1} << 30));

  TIMESTEP_CONTROL();
  fs::step_begin();
  double total = 0.0, in_solves = 0.0;
  int64_t passes = 0, steps_done = 0, passes_done = 0;
  for (auto _ : state) {
    // solve_pass piece by piece, so that the time in SOLVE can be told apart.
    const auto t0 = Clock::now();
    fs::momentum_system();
    const auto t1 = Clock::now();
    bool good = fs::momentum_solves();
    const auto t2 = Clock::now();
    Clock::time_point t3 = t2, t4 = t2;
    if (good) {
      fs::pressure_correction_system();
      t3 = Clock::now();
      good = fs::pressure_correction_solve();
      t4 = Clock::now();
    }
    if (!good) {
      state.SkipWithError("a solve of the outer iteration failed");
      break;
    }
    fs::correct_and_refresh();
    const auto t5 = Clock::now();
    state.PauseTiming();
    total += seconds(t0, t5);
    in_solves += seconds(t1, t2) + seconds(t3, t4);
    ++passes;
    const fs::PassEnd end = fs::end_pass();
    if (end == fs::PassEnd::kFailed) {
      state.SkipWithError("the step failed its convergence test");
      break;
    }
    // The step ends as FLOW_IMP ends it, and the next one starts as the driver starts it.
    if (end == fs::PassEnd::kConverged || hydro.iter > hydro.maxiter) {
      fs::step_close();
      UPDATE();
      TIMESTEP_CONTROL();
      fs::step_begin();
      ++steps_done;
      passes_done = passes;
    }
    state.ResumeTiming();
  }
  if (passes == 0) return;
  const double cells = grid.ncells;
  const double per_pass = total / static_cast<double>(passes);
  const double outside = (total - in_solves) / static_cast<double>(passes);
  bench::report_bandwidth(state, bytes.total(), triad, total);
  state.counters["us_per_cell"] = per_pass / cells * 1e6;
  state.counters["bytes_per_cell"] = static_cast<double>(bytes.total()) / cells;
  state.counters["assembly_bytes_per_cell"] = static_cast<double>(bytes.assembly) / cells;
  state.counters["time_over_triad"] = per_pass / (static_cast<double>(bytes.total()) / triad);
  state.counters["assembly_time_over_triad"] = outside / (static_cast<double>(bytes.assembly) / triad);
  state.counters["solve_share"] = in_solves / total;
  // Over the completed steps (0 when none completed).
  state.counters["passes_per_step"] =
      steps_done > 0 ? static_cast<double>(passes_done) / static_cast<double>(steps_done) : 0.0;
  state.counters["omp_threads"] = omp_get_max_threads();
}

void register_all() {
  const std::vector<std::pair<const char*, int>> solvers = {{"GMRES", SOLVER_GMRES}, {"BICGSTAB", SOLVER_BICGSTAB}};
  const std::vector<std::pair<const char*, System>> systems = {{"pressure_correction", System::kPressureCorrection},
                                                                {"u_momentum", System::kMomentumU}};
  for (const auto& [sname, system] : systems) {
    for (const auto& [name, type] : solvers) {
      const std::string title = std::string("BM_Solve/") + sname + "/" + name;
      benchmark::RegisterBenchmark(title.c_str(), [system = system, type = type](benchmark::State& st) {
        BM_Solve(st, system, type);
      })
          ->ArgsProduct({sides(), thread_counts()})
          ->ArgNames({"side", "threads"})
          ->Unit(benchmark::kMillisecond)
          ->UseRealTime();
    }
  }
  for (const auto& [name, type] : solvers) {
    const std::string title = std::string("BM_Factorise/pressure_correction/") + name;
    benchmark::RegisterBenchmark(title.c_str(), [type = type](benchmark::State& st) {
      BM_Factorise(st, System::kPressureCorrection, type);
    })
        ->ArgsProduct({sides()})
        ->ArgNames({"side"})
        ->Unit(benchmark::kMillisecond);
  }
  benchmark::RegisterBenchmark("BM_OuterIteration", BM_OuterIteration)
      ->ArgsProduct({sides(), thread_counts()})
      ->ArgNames({"side", "threads"})
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime();
}

const int registered = (register_all(), 0);

}  // namespace
