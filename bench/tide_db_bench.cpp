// The tidal-database look-up's two costly steps: the forward pass over a ".tdb" file (records x
// 23 constituents, 500 wanted nodes spread to the last record, so the whole file is passed
// over), reported in bytes of file per second; and the sub-mesh cut of a lattice mesh of about
// 5 x 10^5 elements (a box holding a quarter of its nodes), reported per element.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench_sizes.h"
#include "core/console.h"
#include "support/console.h"
#include "support/scratch.h"
#include "support/tdb_files.h"
#include "tide/adcirc_mesh.h"
#include "tide/tdb_adcirc.h"

namespace {

using namespace tav;

void BM_TdbReadTdb(benchmark::State& state) {
  const int npdb = static_cast<int>(state.range(0));
  support::ScratchDir d("tdb_bench");
  std::vector<support::TdbConstituent> cons;
  for (int k = 1; k <= 23; ++k) cons.push_back({1.0e-5 * k, "C" + std::to_string(k)});
  const long long bytes = support::write_tdb_file(d.path("db.tdb"), cons, npdb, [](int n, int comp, int k) {
    return std::pair<double, double>{0.001 * (n % 997) + 0.1 * comp, 3.0 * k + 0.5};
  });
  const int nwant = 500;
  Array1<int> nodemap(nwant);
  for (int j = 1; j <= nwant; ++j) nodemap(j) = static_cast<int>(static_cast<long long>(npdb) * j / nwant);
  int nused = 0;
  Array1<std::string> req, names;
  Array1<float> speeds;
  Array2<float> amp, pha;
  TDB_VELOCITY vel;
  support::ConsoleCapture quiet;  // the progress lines
  for (auto _ : state) {
    TDB_READ_TDB(d.path("db.tdb"), nwant, nodemap, 0, req, nused, names, speeds, amp, pha, &vel);
    benchmark::DoNotOptimize(amp.data());
    quiet.clear();
  }
  state.SetBytesProcessed(state.iterations() * bytes);
  state.counters["file_MB"] = static_cast<double>(bytes) / 1.0e6;
}
BENCHMARK(BM_TdbReadTdb)->Arg(2000)->Arg(200000)->Unit(benchmark::kMillisecond);

void BM_AdcircSubgrid(benchmark::State& state) {
  const int side = static_cast<int>(state.range(0));
  support::ScratchDir d("subgrid_bench");
  ADCIRC_MESH mesh;
  READ_ADCIRC_GRID(d.write("mesh.grd", support::lattice_mesh_text(side, side, 0.0, 0.0, 1.0, 1.0)), mesh);
  const float lo = 0.25f * static_cast<float>(side), hi = 0.75f * static_cast<float>(side);
  ADCIRC_MESH sub;
  Array1<int> nodemap;
  for (auto _ : state) {
    ADCIRC_SUBGRID(mesh, lo, hi, lo, hi, sub, nodemap);
    benchmark::DoNotOptimize(sub.elnodes.data());
  }
  state.counters["elements"] = mesh.ne;
  state.counters["s/element"] = benchmark::Counter(static_cast<double>(mesh.ne),
                                                   benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
// 71 and 501 nodes a side: about 10^4 and 5 x 10^5 elements (the first only in the smoke run).
BENCHMARK(BM_AdcircSubgrid)->Apply([](benchmark::internal::Benchmark* b) {
  b->Arg(71);
  if (!bench_smoke()) b->Arg(501);
})->Unit(benchmark::kMillisecond);

}  // namespace
