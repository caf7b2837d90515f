// Cell dataset output and input: map the cells of a fully active Cartesian grid to one row of
// full-grid points and append it to an OLVA dataset (every output time, every field), and read
// the last step of the same dataset back onto the cells (hot start, wave fields from datasets).
// Argument: grid side (side^2 cells). Bytes counted: the cell values, the full-grid map, the wet
// flags and the row for a write; the row, the map and the cell values for a read.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "bench_sizes.h"
#include "core/stop.h"
#include "grid/grid.h"
#include "hydro/hydro.h"
#include "io/io.h"
#include "services/run_records.h"
#include "support/scratch.h"

namespace {

// A fully active side x side grid (the maps are the identity) with every cell wet.
void full_grid(int side) {
  using namespace tav;
  grid = GRID_DATA{};
  const int n = side * side;
  grid.ni = grid.nj = side;
  grid.ncellsfull = grid.ncells = grid.ncellsD = n;
  grid.indmap.resize(n);
  for (int m = 1; m <= n; ++m) grid.indmap(m) = m;
  flow = FLOW_STATE{};
  flow.iwet.resize(n);
  flow.iwet.fill(1);
  flow_time.reftime = 2456307.5;
}

tav::Array1<float> field(int n, float base) {
  tav::Array1<float> a(n);
  for (int k = 1; k <= n; ++k) a(k) = base + 0.001f * static_cast<float>(k % 1000);
  return a;
}

void bench_write_scal_dset(benchmark::State& state) {
  const int side = static_cast<int>(state.range(0));
  full_grid(side);
  const int n = side * side;
  const tav::support::ScratchDir dir("dset_bench");
  const std::string file = dir.path("out.h5");
  const tav::Array1<float> values = field(n, 1.0f);
  int step = 0;
  for (auto _ : state) {
    if (step % 16 == 0) {  // keeps the file from growing without bound
      state.PauseTiming();
      std::filesystem::remove(file);
      state.ResumeTiming();
    }
    try {
      tav::WRITE_SCAL_DSET(file, "Sim/", "Water_Elevation", values, "m", 0.5f * static_cast<float>(step++), 0);
    } catch (const tav::RunStop&) {
      state.SkipWithError("write failed");
      break;
    }
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(n) * 16);
}
BENCHMARK(bench_write_scal_dset)->Apply(tav::grid_side_args)->Unit(benchmark::kMillisecond);

void bench_read_scal_dset_last(benchmark::State& state) {
  const int side = static_cast<int>(state.range(0));
  full_grid(side);
  const int n = side * side;
  const tav::support::ScratchDir dir("dset_bench");
  const std::string file = dir.path("in.h5");
  try {
    for (int s = 0; s < 4; ++s) tav::WRITE_SCAL_DSET(file, "Sim/", "Water_Elevation", field(n, static_cast<float>(s)), "m", static_cast<float>(s), 1);
  } catch (const tav::RunStop&) {
    state.SkipWithError("write failed");
    return;
  }
  tav::Array1<float> cells(n);
  int k = 0, status = 0;
  float t = 0.0f;
  for (auto _ : state) {
    tav::READ_SCAL_DSET_LAST(file, "Sim/Water_Elevation", k, cells, t, status);
    if (status < 0 || k != 4) {
      state.SkipWithError("read failed");
      break;
    }
    benchmark::DoNotOptimize(cells.data());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(n) * 12);
}
BENCHMARK(bench_read_scal_dset_last)->Apply(tav::grid_side_args)->Unit(benchmark::kMillisecond);

}  // namespace
