// Shared set-up of the dataset and series tests: a captured console, a diagnostic log and a
// scratch directory per test, fresh module state, and small grids: a Cartesian full grid whose
// inactive cells are chosen, and a mesh read and measured through the real mesh code.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "boundary/boundary.h"
#include "core/console.h"
#include "core/stop.h"
#include "core/text_input.h"
#include "grid/grid.h"
#include "hydro/hydro.h"
#include "io/io.h"
#include "numerics/intp_lib.h"
#include "services/run_records.h"
#include "support/console.h"
#include "support/scratch.h"
#include "support/stops.h"

namespace tav::testing_io {

class IoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    diag_reset();
    close_all_units();
    run_files = RUN_FILES{};
    run_files.flowdir = dir_ + "/";
    run_files.cardbase = "run";
    run_control = RUN_CONTROL{};
    flow_time = FLOW_TIME{};
    output = OUTPUT_SETTINGS{};
    bnd = BC_RECORDS{};
    grid = GRID_DATA{};
    GRID_DEFAULT();
    flow = FLOW_STATE{};
    intp = INTP_DATA{};
    diag_set_path(path("TAV_DIAG.txt"));
    diag_create();
  }
  void TearDown() override {
    diag_reset();
    close_all_units();
  }

  std::string path(const std::string& name) const { return dir_ + "/" + name; }

  // An ni x nj Cartesian grid, full-grid IDs I fastest; the listed IDs are inactive. Active cells
  // are numbered in ID order, then `ndummy` dummy cells follow. Centres are those of 10 m cells;
  // every cell starts wet.
  void cart_grid(int ni, int nj, const std::set<int>& inactive = {}, int ndummy = 4) {
    grid.igridtype = 0;
    grid.ni = ni;
    grid.nj = nj;
    grid.ncellsfull = ni * nj;
    grid.indmap.resize(grid.ncellsfull);
    std::vector<int> ids;
    for (int m = 1; m <= grid.ncellsfull; ++m) {
      if (inactive.count(m)) continue;
      ids.push_back(m);
      grid.indmap(m) = static_cast<int>(ids.size());
    }
    grid.ncells = static_cast<int>(ids.size());
    grid.ncellsD = grid.ncells + ndummy;
    grid.idmap.resize(grid.ncellsD);
    grid.x.resize(grid.ncellsD);
    grid.y.resize(grid.ncellsD);
    for (int k = 1; k <= grid.ncells; ++k) {
      const int m = ids[static_cast<size_t>(k - 1)];
      grid.idmap(k) = m;
      grid.x(k) = 10.0f * static_cast<float>((m - 1) % ni) + 5.0f;
      grid.y(k) = 10.0f * static_cast<float>((m - 1) / ni) + 5.0f;
    }
    for (int k = grid.ncells + 1; k <= grid.ncellsD; ++k) {
      grid.x(k) = -5.0f;
      grid.y(k) = 10.0f * static_cast<float>(k);
    }
    flow.iwet.resize(grid.ncellsD);
    flow.iwet.fill(1);
  }

  // Dataset points that are the active cells, one for one, on a grid built in memory.
  static void points_are_cells() {
    grid.ncellsfull = grid.ncells;
    grid.indmap.resize(grid.ncellsfull);
    grid.idmap.resize(grid.ncellsD);
    for (int k = 1; k <= grid.ncells; ++k) grid.indmap(k) = grid.idmap(k) = k;
  }

  // A mesh from 2dm text, through the mesh reader, its geometry and the node weights.
  void mesh_grid(const std::string& text) {
    std::ofstream(path("run.2dm")) << text;
    grid.igridtype = 2;
    READ_GRID_2DM();
    GRID_GEOM_MESH();
    INTP_INIT();
    flow.iwet.resize(grid.ncellsD);
    flow.iwet.fill(1);
  }

  // A per-cell array over active and dummy cells: active cell k holds f(k), dummy cells `dummy`.
  template <typename F>
  Array1<float> cell_field(F f, float dummy = 12345.0f) const {
    Array1<float> a(grid.ncellsD);
    for (int k = 1; k <= grid.ncellsD; ++k) a(k) = k <= grid.ncells ? f(k) : dummy;
    return a;
  }

  // Runs `fn`, expecting a fatal stop; returns it.
  template <typename Fn>
  RunStop expect_stop(Fn fn) {
    return support::expect_stop(fn);
  }

  static std::vector<std::string> lines_of(const std::string& text) { return support::split_lines(text); }
  std::vector<std::string> console_lines() const { return console_.lines(); }
  static std::string read_file(const std::string& p) {
    std::ifstream f(p, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
  }
  std::string log_text() const { return read_file(path("TAV_DIAG.txt")); }
  static void write_file(const std::string& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }
  // Names of the files in the test's directory.
  std::set<std::string> files() const {
    std::set<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir_)) names.insert(e.path().filename().string());
    return names;
  }

  support::ConsoleCapture console_;
  support::ScratchDir scratch_{"io"};
  const std::string dir_ = scratch_.path();
};

// One quadrilateral (cell 1, nodes 1-4) and one triangle (cell 2, nodes 2, 5, 3) sharing the edge
// between nodes 2 and 3.
inline const char* kQuadTriangleMesh =
    "MESH2D\n"
    "E4Q 1 1 2 3 4 1\n"
    "E3T 2 2 5 3 1\n"
    "ND 1 0.0 0.0 -2.0\n"
    "ND 2 1.0 0.0 -2.0\n"
    "ND 3 1.0 1.0 -2.0\n"
    "ND 4 0.0 1.0 -2.0\n"
    "ND 5 2.0 0.5 -2.0\n";

}  // namespace tav::testing_io
