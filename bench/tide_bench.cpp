// The constituent sums of the forcing update: one boundary of 10^4 cells and 37 constituents,
// a tidal-constituent record (kind 2: one cosine a term, with the phase lag table) or a
// tidal-database level-and-velocity record (kind 10: three cosines a term, then the rotation and
// the ramp), at 1 to 8 threads. Items are the cell-constituent terms (ns_per_term is their
// inverse rate); the bytes are the per-term tables each call streams once.
#include <benchmark/benchmark.h>
#include <omp.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "bench_sizes.h"
#include "boundary/boundary.h"
#include "services/run_records.h"
#include "support/boundaries.h"

namespace {

using namespace tav;
using support::add_record;

constexpr int kCells = 10000, kCon = 37;

void table(Array2<float>& a, float scale) {
  a.resize(kCells, kCon);
  for (int k = 1; k <= kCon; ++k)
    for (int j = 1; j <= kCells; ++j) a(j, k) = scale * static_cast<float>((j * 7 + k * 13) % 17);
}

void per_constituent(Array1<float>& a, float step) {
  a.resize(kCon);
  for (int k = 1; k <= kCon; ++k) a(k) = step * static_cast<float>(k);
}

// Bytes of the tables a call reads: kind 2 its lag table, kind 10 six amplitude and phase tables.
int64_t set_up(int kind) {
  bnd = BC_RECORDS{};
  const support::Pairs pairs(kCells, {1, 3});
  if (kind == 2) {
    TIDAL_BC& b = add_record<TIDAL_BC>(pairs);
    b.ncon = kCon;
    per_constituent(b.tamp, 0.01f);
    per_constituent(b.tspeed, 0.01f);
    per_constituent(b.tphase, 0.2f);
    per_constituent(b.teqarg, 0.1f);
    b.tnodal.resize(kCon);
    b.tnodal.fill(1.0f);
    table(b.tlag, 0.05f);
    return int64_t{4} * kCells * kCon;
  }
  TIDAL_DB_WSEVEL_BC& b = add_record<TIDAL_DB_WSEVEL_BC>(pairs);
  b.ntdbcon = kCon;
  per_constituent(b.tdbspeed, 0.01f);
  per_constituent(b.tdbeqarg, 0.1f);
  b.tdbnodal.resize(kCon);
  b.tdbnodal.fill(1.0f);
  table(b.tdbamp, 0.01f);
  table(b.tdbphase, 0.3f);
  table(b.tdbuamp, 0.02f);
  table(b.tdbuphase, 0.2f);
  table(b.tdbvamp, 0.03f);
  table(b.tdbvphase, 0.1f);
  b.dbangle = 20.0f;
  return int64_t{6} * 4 * kCells * kCon;
}

void BM_TidalSums(benchmark::State& state) {
  const int kind = static_cast<int>(state.range(0));
  omp_set_num_threads(static_cast<int>(state.range(1)));
  const int64_t bytes = set_up(kind);
  flow_time = FLOW_TIME{};
  flow_time.ramp = 0.7f;
  flow_time.hrsofyear = 1000.0;
  float t = 0.0f;
  for (auto _ : state) {
    flow_time.timehrs = t;
    t += 0.1f;
    BOUND_UPDATE();
    benchmark::ClobberMemory();
  }
  omp_set_num_threads(1);
  const int64_t terms = int64_t{kCells} * kCon;
  state.SetItemsProcessed(state.iterations() * terms);
  state.SetBytesProcessed(state.iterations() * bytes);
  state.counters["ns_per_term"] = benchmark::Counter(static_cast<double>(terms) * 1e-9,
                                                     benchmark::Counter::kIsIterationInvariantRate |
                                                         benchmark::Counter::kInvert);
  bnd = BC_RECORDS{};
}

void kinds_and_threads(benchmark::internal::Benchmark* b) {
  b->ArgNames({"kind", "threads"});
  const std::vector<int64_t> threads = bench_smoke() ? std::vector<int64_t>{1, 2} : std::vector<int64_t>{1, 2, 4, 8};
  for (int64_t kind : {2, 10})
    for (int64_t n : threads) b->Args({kind, n});
}

}  // namespace

BENCHMARK(BM_TidalSums)->Apply(kinds_and_threads)->UseRealTime()->Unit(benchmark::kMicrosecond);
