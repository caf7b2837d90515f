// The initial salinity from a scatter set: reading every point, locating it on the grid's own
// axes, the inverse-distance field, the Laplace fill with its fixed rows, and the stops.
#include <gtest/gtest.h>
#include <omp.h>

#include <cmath>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "boundary/boundary.h"
#include "boundary/boundary_records.h"
#include "core/console.h"
#include "core/fortran_format.h"
#include "core/parallel.h"
#include "core/stop.h"
#include "datafile/olva.h"
#include "grid/grid.h"
#include "hydro/hydro.h"
#include "hydro/linsys.h"
#include "processes/salinity.h"
#include "run/model_main.h"
#include "services/run_records.h"
#include "solvers/solvers.h"
#include "support/console.h"
#include "support/flow_basin.h"
#include "support/grids.h"
#include "support/run_fixture.h"
#include "support/scratch.h"
#include "support/stops.h"

namespace tav {
namespace {

struct Point {
  float x, y, s;
};

class SalScatter : public ::testing::Test {
 protected:
  void SetUp() override {
    saldata = SAL_DATA{};
    bnd = BC_RECORDS{};
    flow_time = FLOW_TIME{};
    run_control = RUN_CONTROL{};
    HYDRO_DEFAULT();
    SOLVER_DEFAULT();
    hydro.isolver = SOLVER_GAUSS_SEIDEL;
    hydro.iterlim(5) = 15;
    diag_set_path(dir.path("TAV_DIAG.txt"));
  }
  void TearDown() override {
    saldata = SAL_DATA{};
    bnd = BC_RECORDS{};
    grid = GRID_DATA{};
    restore_startup_threads();
    diag_reset();
  }
  std::string log() const { return dir.read("TAV_DIAG.txt"); }

  // The state the initialisation leaves on the grid as it stands: every active cell wet, every
  // dummy cell a wall (dry) unless a boundary string opens it.
  void state() {
    support::open_boundary({});
    HYDRO_ALLOC(grid.ncellsD, grid.nmaxfaces);
    LINSYS_ALLOC(grid.ncellsD, grid.nmaxfaces);
    flow.iwet.fill(1);
    for (int i = grid.ncells + 1; i <= grid.ncellsD; ++i) flow.iwet(i) = 0;
    SAL_DATA& s = saldata;
    for (Array1<float>* a : {&s.sal, &s.sal1, &s.susal, &s.dsalx, &s.dsaly, &s.rsal}) {
      a->resize(grid.ncellsD);
      a->fill(0.0f);
    }
    grid.icol.resize(grid.ncellsD);
    grid.jrow.resize(grid.ncellsD);
    for (int i = 1; i <= grid.ncells; ++i) {
      grid.icol(i) = (i - 1) % grid.ni + 1;
      grid.jrow(i) = (i - 1) / grid.ni + 1;
    }
  }
  // A scatter file: a title line, then one point per line (global coordinates).
  std::string write(const std::vector<Point>& pts, const std::string& name = "scatter.txt") {
    std::ostringstream o;
    o << "x y salinity\n";
    o.precision(9);
    for (const Point& p : pts) o << p.x << " " << p.y << " " << p.s << "\n";
    saldata.salic_scatter = dir.write(name, o.str());
    return saldata.salic_scatter;
  }
  // Global coordinates of a point given on the grid's own axes.
  static Point placed(float x, float y, float s) {
    const float a = grid.gridangle * 0.017453292f;
    return {grid.xorigin + std::cos(a) * x - std::sin(a) * y, grid.yorigin + std::sin(a) * x + std::cos(a) * y, s};
  }

  support::ScratchDir dir{"salscatter"};
  support::ConsoleCapture console;
};

// One point: its value everywhere, dummy cells included. The grid is turned and moved, so the
// point is found only through the inverse of the placement; its cell is reported by number,
// column and row.
TEST_F(SalScatter, OnePointFillsEveryCell) {
  support::make_uniform_cart(5, 4, 10.0f);
  grid.gridangle = 30.0f;
  grid.xorigin = 1000.0f;
  grid.yorigin = -500.0f;
  state();
  saldata.maxitersal = 0;
  write({placed(32.0f, 17.0f, 28.5f)});  // column 4, row 2: cell 9
  SAL_IC_SCATTER();
  EXPECT_EQ(saldata.nsalpts, 1);
  EXPECT_NEAR(saldata.salscat(1, 1), 32.0f, 1e-3f);
  EXPECT_NEAR(saldata.salscat(1, 2), 17.0f, 1e-3f);
  EXPECT_EQ(saldata.salscat(1, 4), 9.0f);
  EXPECT_TRUE(console.has_line(list_item(9) + list_item(4) + list_item(2)));
  for (int i = 1; i <= grid.ncellsD; ++i) EXPECT_FLOAT_EQ(saldata.sal(i), 28.5f) << i;

  // With iterations the constant stays.
  state();
  saldata.maxitersal = 5;
  SAL_IC_SCATTER();
  for (int i = 1; i <= grid.ncellsD; ++i) EXPECT_NEAR(saldata.sal(i), 28.5f, 1e-4f) << i;
}

// A point on the edge between two cells goes to the lower index; one on no cell stops the run.
TEST_F(SalScatter, LocationAndThePointOutside) {
  support::make_uniform_cart(4, 3, 2.0f);
  state();
  saldata.maxitersal = 0;
  write({{2.0f, 3.0f, 30.0f}, {4.0f, 4.0f, 31.0f}, {7.9f, 0.1f, 32.0f}});
  SAL_IC_SCATTER();
  EXPECT_EQ(saldata.salscat(1, 4), 5.0f);  // between cells 5 and 6
  EXPECT_EQ(saldata.salscat(2, 4), 6.0f);  // the corner of cells 6, 7, 10 and 11
  EXPECT_EQ(saldata.salscat(3, 4), 4.0f);

  state();
  write({{2.0f, 3.0f, 30.0f}, {8.5f, 1.0f, 31.0f}});
  bool waited = false;
  const std::vector<std::string> lines = support::lines_of_stop([] { SAL_IC_SCATTER(); }, &waited);
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(lines[lines.size() - 3], "ERROR: Measurement point outside of grid: point 2 at (8.5, 1)");
  EXPECT_EQ(lines.back(), "Press any key to continue.");
  EXPECT_TRUE(waited);
}

// Points at the two ends of a channel give the straight line between them.
TEST_F(SalScatter, ChannelEndsGiveALinearProfile) {
  const int n = 21;
  support::make_uniform_cart(n, 1, 1.0f);
  state();
  saldata.maxitersal = 400;
  saldata.tolsal = 1.0e-9f;
  write({{0.5f, 0.5f, 30.0f}, {n - 0.5f, 0.5f, 34.0f}});
  SAL_IC_SCATTER();
  for (int i = 1; i <= n; ++i)
    EXPECT_NEAR(saldata.sal(i), 30.0f + 4.0f * static_cast<float>(i - 1) / static_cast<float>(n - 1), 1e-4f) << i;
}

// Every point of a long file is read (the last one too), and in a cell with two points the
// later one sets the value.
TEST_F(SalScatter, EveryPointIsUsed) {
  support::make_uniform_cart(10, 10, 1.0f);
  state();
  saldata.maxitersal = 20;
  std::vector<Point> pts;
  for (int p = 0; p < 1499; ++p) {
    const float x = 0.05f + 0.9f * static_cast<float>((p * 37) % 1000) / 1000.0f;
    const float y = 0.05f + 0.9f * static_cast<float>((p * 91) % 1000) / 1000.0f;
    pts.push_back({x * 10.0f, y * 10.0f, 30.0f + static_cast<float>(p % 5)});
  }
  pts.push_back({5.5f, 5.5f, 41.0f});  // cell 56, which earlier points also hold
  write(pts);
  SAL_IC_SCATTER();
  ASSERT_EQ(saldata.nsalpts, 1500);
  EXPECT_EQ(saldata.salscat(1500, 4), 56.0f);
  int others = 0;
  for (int p = 1; p < 1500; ++p) others += saldata.salscat(p, 4) == 56.0f;
  EXPECT_GT(others, 0);
  EXPECT_NEAR(saldata.sal(56), 41.0f, 1e-3f);
}

// The fixed rows in their order: dry cells 0, boundary cells their boundary's salinity, point
// cells their point's, a later rule over an earlier one; wet cells cut from dry neighbours.
TEST_F(SalScatter, FixedRowsInTheirOrder) {
  support::make_uniform_cart(4, 3, 1.0f);
  state();
  saldata.maxitersal = 0;
  write({{0.5f, 0.5f, 31.0f}, {2.5f, 2.5f, 33.0f}});
  SAL_IC_SCATTER();  // points in cells 1 and 11
  flow.iwet(11) = 0;  // a dry cell with a point
  flow.iwet(6) = 0;   // a dry cell without
  SAL_BND_ADD();
  SALBND& b = saldata.salbnd(1);
  b.sal = 25.0f;
  b.ncells = 3;
  b.cells = Array1<int>(3);
  b.faces = Array1<int>(3);
  const int cells[3] = {1, 5, 0};  // cell 1 also holds a point; 0 is skipped
  for (int j = 1; j <= 3; ++j) {
    b.cells(j) = cells[j - 1];
    b.faces(j) = 4;
  }
  for (int i = 1; i <= grid.ncells; ++i) {
    for (int k = 1; k <= grid.ncface(i); ++k) linsys.acoef(i, k) = grid.dsxy(i, k);
    linsys.su(i) = linsys.sp(i) = 0.0f;
  }
  saldata.sal(6) = 99.0f;
  SAL_IC_FIXVAL();
  const auto fixed = [](int c, float v) {
    for (int k = 1; k <= grid.nmaxfaces; ++k) EXPECT_EQ(linsys.acoef(c, k), 0.0f) << c << " " << k;
    EXPECT_EQ(linsys.sp(c), -1.0f) << c;
    EXPECT_EQ(linsys.su(c), v) << c;
  };
  fixed(6, 0.0f);
  EXPECT_EQ(saldata.sal(6), 0.0f);
  fixed(11, 33.0f);
  fixed(5, 25.0f);
  fixed(1, 31.0f);
  // Cell 7 is wet beside dry cells 6 and 11: those links are cut, the others kept.
  for (int k = 1; k <= 4; ++k) {
    const int nb = grid.cell2cell(7, k);
    EXPECT_EQ(linsys.acoef(7, k), nb == 6 || nb == 11 || nb > grid.ncells ? 0.0f : grid.dsxy(7, k)) << k;
  }
  EXPECT_EQ(linsys.sp(7), 0.0f);
}

// A point in a dry cell and one in a boundary cell fix their cells' values, even when the wet
// cells' residual ends the fill after its first pass; the boundary cell without a point takes
// its boundary's salinity.
TEST_F(SalScatter, FixedCellsHoldTheirValuesAfterOnePass) {
  support::make_uniform_cart(4, 3, 1.0f);
  state();
  SAL_BND_ADD();
  SALBND& b = saldata.salbnd(1);
  b.sal = 25.0f;
  b.ncells = 2;
  b.cells = Array1<int>(2);
  b.faces = Array1<int>(2);
  b.cells(1) = 5;
  b.cells(2) = 9;
  b.faces.fill(4);
  flow.iwet(7) = 0;
  saldata.maxitersal = 1;
  saldata.tolsal = 1.0e10f;  // the first pass ends it
  write({{2.5f, 1.5f, 31.0f}, {0.5f, 2.5f, 33.0f}});  // cells 7 (dry) and 9 (boundary)
  SAL_IC_SCATTER();
  EXPECT_TRUE(console.lines().back().find("itersal") != std::string::npos);  // no line of pass 5
  EXPECT_EQ(saldata.sal(7), 31.0f);
  EXPECT_EQ(saldata.sal(9), 33.0f);
  EXPECT_EQ(saldata.sal(5), 25.0f);
}

// No iterations: the weighted field, with the dummy cells of the open boundary copied from their
// cells and the others left with their weighted values.
TEST_F(SalScatter, NoIterationsLeaveTheWeightedField) {
  support::make_uniform_cart(4, 3, 1.0f);
  state();
  support::open_boundary({{1, 4}, {5, 4}, {9, 4}});
  saldata.maxitersal = 0;
  const std::vector<Point> pts = {{0.5f, 0.5f, 30.0f}, {3.5f, 2.5f, 34.0f}, {2.2f, 1.1f, 31.0f}};
  write(pts);
  SAL_IC_SCATTER();
  for (int c = 1; c <= grid.ncellsD; ++c) {
    const int from = c > grid.ncells && (c == grid.cell2cell(1, 4) || c == grid.cell2cell(5, 4) ||
                                         c == grid.cell2cell(9, 4))
                         ? grid.cell2cell(c, 2)
                         : c;
    float num = 0.0f, den = 0.0f;
    for (const Point& p : pts) {
      const float dx = grid.x(from) - p.x, dy = grid.y(from) - p.y;
      const float w = 1.0f / (dx * dx + dy * dy + 1.0e-15f);
      num += w * p.s;
      den += w;
    }
    EXPECT_FLOAT_EQ(saldata.sal(c), num / den) << c;
  }
  EXPECT_EQ(saldata.sal(grid.cell2cell(5, 4)), saldata.sal(5));
}

// A missing file: four lines on the console and in the log, then the pause; a file without
// points and one with a value that is not a number stop with their own message.
TEST_F(SalScatter, FilesThatStop) {
  support::make_uniform_cart(4, 3, 1.0f);
  state();
  saldata.salic_scatter = dir.path("nowhere.txt");
  bool waited = false;
  std::vector<std::string> lines = support::lines_of_stop([] { SAL_IC_SCATTER(); }, &waited);
  const std::vector<std::string> four = {" ERROR: Salinity initial condition scatter set: ", " " + dir.path("nowhere.txt"),
                                         "  not found ", "   Check TAV-Flow card: SALINITY_IC_ASCII"};
  std::vector<std::string> want = four;
  want.push_back("Press any key to continue.");
  EXPECT_EQ(lines, want);
  EXPECT_TRUE(waited);
  std::string logged;
  for (const std::string& l : four) logged += l + "\n";
  EXPECT_NE(log().find(logged), std::string::npos);

  for (const std::string& text : {std::string("x y s\n"), std::string("x y s\n\n   \n")}) {
    saldata.salic_scatter = dir.write("empty.txt", text);
    lines = support::lines_of_stop([] { SAL_IC_SCATTER(); });
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front(), "ERROR: Salinity initial condition scatter set holds no points: " + saldata.salic_scatter);
  }

  saldata.salic_scatter = dir.write("bad.txt", "x y s\n1 1 30\n2 x 31\n");
  lines = support::lines_of_stop([] { SAL_IC_SCATTER(); });
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[0], "ERROR: Salinity initial condition scatter set: " + saldata.salic_scatter);
  EXPECT_EQ(lines[1], "  Record 3: value not a number: x");
}

// Records split over lines and extra values: a record short of three values goes on to the next
// line; what follows the third is not read.
TEST_F(SalScatter, RecordsAsAFreeFormReadTakesThem) {
  support::make_uniform_cart(4, 3, 1.0f);
  state();
  saldata.maxitersal = 0;
  saldata.salic_scatter = dir.write("split.txt", "title\n0.5, 0.5\n30.0\n3.5 2.5 34.0 99 99\n");
  SAL_IC_SCATTER();
  ASSERT_EQ(saldata.nsalpts, 2);
  EXPECT_EQ(saldata.salscat(1, 3), 30.0f);
  EXPECT_EQ(saldata.salscat(2, 4), 12.0f);
  EXPECT_EQ(saldata.salscat(2, 3), 34.0f);
}

// The weighted field gives the same bits on one, two and four threads.
TEST_F(SalScatter, SameBitsOnOneTwoAndFourThreads) {
  support::make_uniform_cart(30, 24, 1.0f);  // 720 cells: enough for a team
  std::vector<Point> pts;
  for (int p = 0; p < 60; ++p)
    pts.push_back({0.5f + static_cast<float>((p * 7) % 30), 0.5f + static_cast<float>((p * 5) % 24),
                   30.0f + 0.1f * static_cast<float>(p)});
  std::vector<std::vector<float>> fields;
  for (int nt : {1, 2, 4}) {
    omp_set_num_threads(nt);
    state();
    saldata.maxitersal = 0;
    write(pts);
    SAL_IC_SCATTER();
    fields.emplace_back(saldata.sal.begin(), saldata.sal.end());
  }
  restore_startup_threads();
  for (size_t j = 1; j < 3; ++j)
    EXPECT_EQ(0, std::memcmp(fields[0].data(), fields[j].data(), fields[0].size() * sizeof(float))) << j;
}


// Whole set-ups of a closed 5 x 3 basin, which is wet only once the set-up has switched ponding
// on: the fill must see that state, not the all-dry one before it, or every cell without a point
// would start at 0. A hot start keeps the field of its file.
class SalScatterRun : public support::RunFixture {
 protected:
  void TearDown() override { reset_modules(); }
  // Level 0 and, when given, a uniform salinity: the initial-condition file of a hot start.
  bool write_ic(const support::FlowBasin& b, float sal) {
    const int n = b.nx * b.ny;
    const std::vector<float> eta(n, 0.0f), s(n, sal);
    hid_t file = -1, d1 = -1, d2 = -1;
    bool good = ovCreateFile(path("ic.h5"), true, file) >= 0 &&
                ovCreateScalarDataset(file, "Datasets/Water_Elevation", "m", "hours", 0, d1) >= 0 &&
                ovAppendScalarStep(d1, 0.0, n, eta.data()) >= 0 &&
                ovCreateScalarDataset(file, "Datasets/Salinity", "ppt", "hours", 0, d2) >= 0 &&
                ovAppendScalarStep(d2, 0.0, n, s.data()) >= 0;
    for (hid_t d : {d1, d2})
      if (d >= 0) good = ovCloseGroup(d) >= 0 && good;
    if (file >= 0) good = ovCloseFile(file) >= 0 && good;
    return good;
  }
};

TEST_F(SalScatterRun, FillSeesTheWetStateTheRunStartsFrom) {
  support::FlowBasin b;
  b.nx = 5;
  b.ny = 3;
  // The west column at 30, the east one at 34.
  const std::string pts = write("pts.txt", "x y salinity\n50 50 30\n50 150 30\n50 250 30\n"
                                           "450 50 34\n450 150 34\n450 250 34\n");
  const std::string cards = "TAV_VERSION 1.0\nHYDRO_TIMESTEP 60.0\nCALC_SALINITY ON\nSALINITY_IC_ASCII \"" + pts + "\"\n";
  struct Row {
    std::string extra;  // further cards
    float hot;          // the hot start's salinity; < 0: a cold start
  };
  for (const Row& r : {Row{"", -1.0f}, Row{"INITIAL_CONDITION_FILE ic.h5\n", 33.0f}}) {
    SCOPED_TRACE(r.extra);
    const std::string c = b.write(scratch_, "basin", cards + r.extra + "END_PARAMETERS\n");
    if (r.hot >= 0.0f) {
      ASSERT_TRUE(write_ic(b, r.hot));
    }
    ASSERT_EQ(run({c}), 0) << out();
    ASSERT_EQ(saldata.sal.size(), grid.ncellsD);
    for (int j = 1; j <= b.ny; ++j)
      for (int i = 1; i <= b.nx; ++i) {
        // The Laplace fill between the two columns is the straight line.
        const int c = grid.indmap(b.id(i, j));
        const float want = r.hot >= 0.0f ? r.hot : 30.0f + static_cast<float>(i - 1);
        EXPECT_NEAR(saldata.sal(c), want, 1e-3f) << c;
        EXPECT_EQ(saldata.sal1(c), saldata.sal(c)) << c;
      }
  }
}

}  // namespace
}  // namespace tav
