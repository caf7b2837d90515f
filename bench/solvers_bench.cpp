// The linear solvers on pressure-correction-like systems of 10^4 to 10^6 cells (variable
// coefficients, a weak sink: several iterations, as on a real case): one SOLVE of the pressure
// correction per solver type with the type's default limit, the ILUTP factorisation (fill 8 and
// 35), the triangular solves, the finite-volume operator product and the dot product kernel.
// In the smoke run (TAV_BENCH_SMOKE set) only the smallest size runs, so that the smoke run stays
// short.
#include <benchmark/benchmark.h>

#include "bench_sizes.h"
#include "kernel_setup.h"
#include <omp.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "hydro/hydro.h"
#include "services/run_records.h"
#include "solvers/solvers.h"
#include "solvers/solvers_internal.h"
#include "support/grids.h"

namespace {

using namespace tav;

std::vector<int64_t> sides() {
  if (tav::bench_smoke()) return {100};
  return {100, 316, 1000};  // 10^4, 10^5, 10^6 cells
}

Array1<float> diagonal;
void relax_diagonal() {
  diagonal.resize(grid.ncells);
  for (int i = 1; i <= grid.ncells; ++i) {
    diagonal(i) = -linsys.sp(i);
    for (int k = 1; k <= grid.ncface(i); ++k) diagonal(i) += linsys.acoef(i, k);
  }
}

void BM_Solve(benchmark::State& state, int type) {
  const int n = static_cast<int>(state.range(0));
  bench::pressure_system(n);
  omp_set_num_threads(static_cast<int>(state.range(1)));
  hydro.isolver = type;
  const int limits[9][3] = {{40, 10, 10}, {100, 30, 15}, {80, 20, 15}, {15, 5, 5}, {20, 5, 3},
                            {20, 5, 3},   {30, 7, 5},    {30, 7, 5},   {30, 10, 3}};
  hydro.iterlim(1) = hydro.iterbase(1) = limits[type][0];
  const Array1<float> su = linsys.su;
  Array1<float> res(grid.ncellsD);
  SOLVER_INIT();
  for (auto _ : state) {
    state.PauseTiming();
    linsys.su = su;
    flow.pp.fill(0.0f);
    csr.lu().lufrom.valid = false;  // the same matrix again would keep its factors: time a new one's
    state.ResumeTiming();
    SOLVE(linsys.acoef, linsys.su, linsys.sp, res, flow.pp, 1);
    benchmark::DoNotOptimize(flow.pp.data());
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(grid.ncells));
  omp_set_num_threads(1);
}

void BM_SpMV_FV(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  bench::pressure_system(n);
  omp_set_num_threads(static_cast<int>(state.range(1)));
  Array1<float> x(grid.ncellsD), y(grid.ncells);
  for (int i = 1; i <= grid.ncells; ++i) x(i) = 1.0f / static_cast<float>(i);
  for (auto _ : state) {
    solvers_detail::fv_product(linsys.acoef, linsys.sp, x, y.data());
    benchmark::DoNotOptimize(y.data());
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(grid.ncells));
  omp_set_num_threads(1);
}

void BM_ADBK(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  omp_set_num_threads(static_cast<int>(state.range(1)));
  std::vector<float> a(static_cast<size_t>(n) * n, 0.5f), b(a.size(), 1.5f);
  for (auto _ : state) benchmark::DoNotOptimize(ADBK(n * n, a.data(), b.data()));
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(n) * n);
  omp_set_num_threads(1);
}

// The refill of the CSR values from the face coefficients and the diagonal, as every Krylov solve
// starts; the values alternate between two diagonals so that each pass changes them. Bytes: the
// row pointers, diagonal positions and slots, the coefficient rows, the diagonal, and the values
// read (for the change test) and written.
void BM_COEF2CSR(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  bench::pressure_system(n);
  relax_diagonal();
  CSR_PATTERN();
  omp_set_num_threads(static_cast<int>(state.range(1)));
  Array1<float> other = diagonal;
  for (int i = 1; i <= grid.ncells; ++i) other(i) = diagonal(i) * 1.01f;
  bool flip = false;
  for (auto _ : state) {
    COEF2CSR(linsys.acoef, flip ? other : diagonal);
    flip = !flip;
    benchmark::DoNotOptimize(csr.csrval.data());
  }
  const int64_t rows = grid.ncells, nnz = csr.csrnnz;
  const int64_t bytes = rows * (4 + 4 + 4 + 4 * grid.nmaxfaces) + nnz * (4 + 4 + 4);
  state.SetBytesProcessed(state.iterations() * bytes);
  state.SetItemsProcessed(state.iterations() * rows);
  omp_set_num_threads(1);
}

// The factorisation alone, with the fill of GMRES (8) or of BiCGSTAB (35).
void BM_ILUTP(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  bench::pressure_system(n);
  relax_diagonal();
  CSR_PATTERN();
  COEF2CSR(linsys.acoef, diagonal);
  solver.ilufill = static_cast<int>(state.range(1));
  for (auto _ : state) {
    int status = 0;
    ILUTP(grid.ncells, status);
    benchmark::DoNotOptimize(csr.lu().luval.data());
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(grid.ncells));
}

void BM_LU_SOLVE(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  omp_set_num_threads(static_cast<int>(state.range(1)));
  bench::pressure_system(n);
  relax_diagonal();
  CSR_PATTERN();
  COEF2CSR(linsys.acoef, diagonal);
  int status = 0;
  ILUTP(grid.ncells, status);
  Array1<float> y(grid.ncells), x(grid.ncells);
  y.fill(1.0f);
  for (auto _ : state) {
    LU_SOLVE(grid.ncells, y, x);
    benchmark::DoNotOptimize(x.data());
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(grid.ncells));
  omp_set_num_threads(1);
}

void register_all() {
  const std::vector<std::pair<const char*, int>> types = {
      {"GAUSS_SEIDEL", 1}, {"GAUSS_SEIDEL_SOR", 2}, {"BICGSTAB", 3}, {"GMRES", 4}, {"HYBRID", 5},
      {"SIP", 6},          {"ICCG", 7},             {"ICCGSTAB", 8}};
  for (const auto& [name, type] : types) {
    auto* b = benchmark::RegisterBenchmark((std::string("BM_Solve/") + name).c_str(),
                                           [type = type](benchmark::State& s) { BM_Solve(s, type); });
    b->ArgsProduct({sides(), {1, 8}})->ArgNames({"side", "threads"})->Unit(benchmark::kMillisecond)->UseRealTime();
  }
  // The factorisation and the triangular solves at 10^5 and 10^6 cells (10^4 in the smoke run).
  const std::vector<int64_t> large = tav::bench_smoke() ? std::vector<int64_t>{100}
                                                                  : std::vector<int64_t>{316, 1000};
  benchmark::RegisterBenchmark("BM_ILUTP", BM_ILUTP)
      ->ArgsProduct({large, {8, 35}})
      ->ArgNames({"side", "fill"})
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("BM_LU_SOLVE", BM_LU_SOLVE)
      ->ArgsProduct({large, {1, 8}})
      ->ArgNames({"side", "threads"})
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime();
  benchmark::RegisterBenchmark("BM_COEF2CSR", BM_COEF2CSR)
      ->ArgsProduct({large, {1, 8}})
      ->ArgNames({"side", "threads"})
      ->Unit(benchmark::kMicrosecond)
      ->UseRealTime();
  auto* spmv = benchmark::RegisterBenchmark("BM_SpMV_FV", BM_SpMV_FV);
  auto* dot = benchmark::RegisterBenchmark("BM_ADBK", BM_ADBK);
  for (auto* b : {spmv, dot})
    b->ArgsProduct({sides(), {1, 8}})->ArgNames({"side", "threads"})->Unit(benchmark::kMicrosecond)->UseRealTime();
}

const int registered = (register_all(), 0);

}  // namespace
