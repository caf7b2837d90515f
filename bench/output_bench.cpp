// The per-step output: one WRITE_OUTPUT call in which the water-level group writes ten datasets
// (every switch of the group on), and one Tecplot snapshot. Argument: grid side (side^2 cells
// of a fully active Cartesian grid). Bytes counted: for the output call, per dataset the cell
// values read, the full-grid map, the wet flags and the row written (16 bytes a cell); for the
// snapshot, the text written. Rates are per wall-clock second (the snapshot formats on all
// threads). The plain-text copy of the water-level datasets is timed the same way.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "bench_sizes.h"
#include "core/console.h"
#include "core/stop.h"
#include "core/text.h"
#include "grid/grid.h"
#include "hydro/hydro.h"
#include "io/io.h"
#include "services/run_records.h"
#include "support/scratch.h"

namespace {

// A fully active side x side grid with a filled flow state, and the output settings of one run.
void output_state(int side, const std::string& dir) {
  using namespace tav;
  grid = GRID_DATA{};
  const int n = side * side;
  grid.ni = grid.nj = side;
  grid.ncellsfull = grid.ncells = grid.ncellsD = n;
  grid.indmap.resize(n);
  grid.x.resize(n);
  grid.y.resize(n);
  grid.zb.resize(n);
  for (int m = 1; m <= n; ++m) {
    grid.indmap(m) = m;
    grid.x(m) = 10.0f * static_cast<float>((m - 1) % side) + 5.0f;
    grid.y(m) = 10.0f * static_cast<float>((m - 1) / side) + 5.0f;
    grid.zb(m) = -3.0f - 0.001f * static_cast<float>(m % 977);
  }
  flow = FLOW_STATE{};
  HYDRO_ALLOC(n, 4);
  for (Array1<float>* a : {&flow.eta, &flow.p, &flow.h, &flow.u, &flow.v, &flow.uv, &flow.vis, &flow.dpx, &flow.dpy,
                           &flow.pp, &flow.dppx, &flow.dppy}) {
    for (int i = 1; i <= n; ++i) (*a)(i) = 0.25f + 0.0013f * static_cast<float>(i % 1013);
  }
  flow.iwet.fill(1);
  run_files = RUN_FILES{};
  run_files.flowdir = dir + "/";
  run_files.cardbase = "bench";
  run_control = RUN_CONTROL{};
  run_control.inputversion = 3.8f;
  run_control.runmode = RUN_FLOW_ONLY;
  flow_time = FLOW_TIME{};
  flow_time.dt = 60.0f;
  flow_time.reftime = 2456307.5;
  HOTSTART_DEFAULT();
  OUTPUT_DEFAULT();
}

void bench_write_output_ten_datasets(benchmark::State& state) {
  using namespace tav;
  const int side = static_cast<int>(state.range(0));
  const tav::support::ScratchDir dir("output_bench");
  output_state(side, dir.path());
  OUTPUT_SETTINGS& o = output;
  o.PRESSURE_OUTPUT = o.TOTAL_DEPTH_OUTPUT = o.WATER_LEVEL_GRADIENT_OUTPUT = o.PRESSURE_GRADIENT_OUTPUT = true;
  o.PRESSURE_CORRECTION_OUTPUT = o.PRESSURE_CORRECTION_GRADIENT_OUTPUT = true;
  // A list long enough for every iteration; each call is one output time.
  OUTPUT_GROUP& g = o.group(GROUP_WSE);
  g.is_on = true;
  g.ntimes = 100000;
  g.times.resize(g.ntimes);
  for (int k = 1; k <= g.ntimes; ++k) g.times(k) = static_cast<double>(k - 1);
  g.next_index = 1;
  const std::string file = rtrim(g.file_name);
  int step = 0;
  for (auto _ : state) {
    if (step % 8 == 0) {  // keeps the file from growing without bound
      state.PauseTiming();
      std::filesystem::remove(file);
      state.ResumeTiming();
    }
    flow_time.timehrs = static_cast<float>(step);
    flow_time.timesec = flow_time.timehrs * 3600.0f;
    flow_time.nstep = 1;  // odd: no Tecplot file even if it were on
    ++step;
    try {
      WRITE_OUTPUT();
    } catch (const RunStop&) {
      state.SkipWithError("write failed");
      break;
    }
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(side) * side * 16 * 10);
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(side) * side);
}
BENCHMARK(bench_write_output_ten_datasets)->Apply(tav::grid_side_args)->Unit(benchmark::kMillisecond)->UseRealTime();

void bench_tecplot_snapshot(benchmark::State& state) {
  using namespace tav;
  const int side = static_cast<int>(state.range(0));
  const tav::support::ScratchDir dir("output_bench");
  output_state(side, dir.path());
  const std::string file = rtrim(output.tecplot_dat_file);
  int64_t bytes = 0;
  for (auto _ : state) {
    try {
      WRITE_TECPLOT_SNAPSHOT();
    } catch (const RunStop&) {
      state.SkipWithError("write failed");
      break;
    }
    state.PauseTiming();
    bytes += static_cast<int64_t>(std::filesystem::file_size(file));
    state.ResumeTiming();
  }
  state.SetBytesProcessed(bytes);
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(side) * side);
}
BENCHMARK(bench_tecplot_snapshot)->Apply(tav::grid_side_args)->Unit(benchmark::kMillisecond)->UseRealTime();

// The plain-text copy of the same ten water-level datasets (GLOBAL_SUPER_FILES): one output call
// of WRITE_ASCII_GLOBAL. Bytes counted: the text written, 13 bytes a cell and dataset.
void bench_ascii_global_ten_datasets(benchmark::State& state) {
  using namespace tav;
  const int side = static_cast<int>(state.range(0));
  const tav::support::ScratchDir dir("output_bench");
  output_state(side, dir.path());
  OUTPUT_SETTINGS& o = output;
  o.super_on = true;
  o.PRESSURE_OUTPUT = o.TOTAL_DEPTH_OUTPUT = o.WATER_LEVEL_GRADIENT_OUTPUT = o.PRESSURE_GRADIENT_OUTPUT = true;
  o.PRESSURE_CORRECTION_OUTPUT = o.PRESSURE_CORRECTION_GRADIENT_OUTPUT = true;
  OUTPUT_GROUP& g = o.group(GROUP_WSE);
  g.is_on = true;
  g.ntimes = 100000;
  g.times.resize(g.ntimes);
  for (int k = 1; k <= g.ntimes; ++k) g.times(k) = static_cast<double>(k - 1);
  const std::string prefix = rtrim(run_files.flowdir) + rtrim(run_files.cardbase);
  int step = 0;
  for (auto _ : state) {
    if (step % 8 == 0) {  // keeps the files from growing without bound
      state.PauseTiming();
      for (const auto& e : std::filesystem::directory_iterator(dir.path()))
        if (e.path().extension() == ".dat") std::filesystem::remove(e.path());
      state.ResumeTiming();
    }
    flow_time.timehrs = static_cast<float>(step);
    flow_time.timesec = flow_time.timehrs * 3600.0f;
    ++step;
    output_work.ncall += 1;  // one output call: the group's time is decided once
    bool announced = false;
    try {
      WRITE_ASCII_GLOBAL(announced);
    } catch (const RunStop&) {
      state.SkipWithError("write failed");
      break;
    }
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(side) * side * 13 * 10);
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(side) * side);
}
BENCHMARK(bench_ascii_global_ten_datasets)->Apply(tav::grid_side_args)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
