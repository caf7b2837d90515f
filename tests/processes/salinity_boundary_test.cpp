// Salinity boundaries: the list built from the flow boundary records and their series, the
// series followed in time, and the wet/dry and boundary terms that BOUND_SAL puts into the
// salinity equation.
#include <gtest/gtest.h>
#include <hdf5.h>
#include <omp.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "boundary/boundary_records.h"
#include "core/console.h"
#include "core/parallel.h"
#include "grid/grid.h"
#include "hydro/hydro.h"
#include "hydro/linsys.h"
#include "processes/salinity.h"
#include "services/run_records.h"
#include "support/boundaries.h"
#include "support/cart_files.h"
#include "support/console.h"
#include "support/grids.h"
#include "support/scratch.h"
#include "support/stops.h"

namespace tav {
namespace {

// One group of a cell-string file: its series datasets, each left out when empty and absent.
struct SeriesGroup {
  std::vector<float> times, values;
  bool has_times = true, has_values = true;
};

// An OLVA cell-string file written with raw HDF5: one group per path.
void write_series_file(const std::string& file, const std::map<std::string, SeriesGroup>& groups) {
  using namespace support::detail;
  hid_t f = H5Fcreate(file.c_str(), H5F_ACC_TRUNC, H5P_DEFAULT, H5P_DEFAULT);
  hid_t s = c_string(5);
  write_1d(f, "File Type", s, s, 1, "Olva");
  H5Tclose(s);
  const float version = 2.0f;
  write_1d(f, "File Version", H5T_IEEE_F32LE, H5T_NATIVE_FLOAT, 1, &version);
  for (const auto& [path, g] : groups) {
    hid_t grp = make_groups(f, path);
    if (g.has_times) write_1d(grp, "Sal_Times", H5T_IEEE_F32LE, H5T_NATIVE_FLOAT, g.times.size(), g.times.data());
    if (g.has_values) write_1d(grp, "Salinity", H5T_IEEE_F32LE, H5T_NATIVE_FLOAT, g.values.size(), g.values.data());
    H5Gclose(grp);
  }
  H5Fclose(f);
}

template <class Rec>
void add(const std::string& file, const std::string& path, const support::Pairs& pairs) {
  Rec& r = support::add_record<Rec>(pairs);
  r.idfile = file;
  r.idpath = path;
}

class SalinityBoundaries : public ::testing::Test {
 protected:
  void SetUp() override {
    saldata = SAL_DATA{};
    bnd = BC_RECORDS{};
    flow_time = FLOW_TIME{};
    support::cart_cells(4, 3);
    diag_set_path(dir.path("TAV_DIAG.txt"));
  }
  void TearDown() override {
    saldata = SAL_DATA{};
    bnd = BC_RECORDS{};
    grid = GRID_DATA{};
    diag_reset();
  }
  std::string log() const { return dir.read("TAV_DIAG.txt"); }

  support::ScratchDir dir{"salbnd"};
  support::ConsoleCapture console;
};

std::vector<int> values_of(const Array1<int>& a) { return std::vector<int>(a.begin(), a.end()); }
std::vector<float> values_of(const Array1<float>& a) { return std::vector<float>(a.begin(), a.end()); }

// Records are made in an order of their own; the list takes them kind by kind in code order and
// in record order within a kind, every kind of boundary alike.
TEST_F(SalinityBoundaries, ListFollowsKindsThenRecords) {
  const std::string file = dir.path("bay.h5");
  std::map<std::string, SeriesGroup> groups;
  const std::vector<std::string> paths = {"Strings/wse", "Strings/flux1", "Strings/flux2", "Strings/tdbvel",
                                          "Strings/nest"};
  for (size_t p = 0; p < paths.size(); ++p) {
    const float v = static_cast<float>(p);
    groups[paths[p]] = {{0.0f, 1.0f + v}, {30.0f + v, 31.0f + v}};
  }
  groups["Strings/flux2"] = {{0.0f, 2.0f, 5.0f}, {10.0f, 11.0f, 12.0f}};
  write_series_file(file, groups);
  add<WSE_BC>(file, "Strings/wse", {{1, 4}, {5, 4}});
  add<FLUX_BC>(file, "Strings/flux1", {{4, 2}});
  add<FLUX_BC>(file, "Strings/flux2", {{9, 1}, {10, 1}, {11, 1}});
  add<TIDAL_DB_WSEVEL_BC>(file, "Strings/tdbvel", {{12, 2}});
  add<NEST_WSE_BC>(file, "Strings/nest", {});
  // Records made by card blocks are replaced.
  SAL_BND_ADD();
  SAL_BND_ADD();
  saldata.salbnd(2).sal = 9.0f;

  SAL_BND_INIT();
  const SAL_DATA& s = saldata;
  ASSERT_EQ(s.nsalbnd, 5);
  ASSERT_EQ(s.salbnd.size(), 5);
  struct Want {
    std::vector<int> cells, faces;
    std::vector<float> times, values;
  };
  const std::vector<Want> want = {
      {{4}, {2}, {0.0f, 2.0f}, {31.0f, 32.0f}},                                    // flux 1
      {{9, 10, 11}, {1, 1, 1}, {0.0f, 2.0f, 5.0f}, {10.0f, 11.0f, 12.0f}},          // flux 2
      {{1, 5}, {4, 4}, {0.0f, 1.0f}, {30.0f, 31.0f}},                               // water level
      {{}, {}, {0.0f, 5.0f}, {34.0f, 35.0f}},                                       // nested
      {{12}, {2}, {0.0f, 4.0f}, {33.0f, 34.0f}},                                    // tidal database
  };
  for (int r = 1; r <= 5; ++r) {
    SCOPED_TRACE(r);
    const SALBND& b = s.salbnd(r);
    const Want& w = want[static_cast<size_t>(r - 1)];
    EXPECT_EQ(b.ncells, static_cast<int>(w.cells.size()));
    EXPECT_EQ(values_of(b.cells), w.cells);
    EXPECT_EQ(values_of(b.faces), w.faces);
    EXPECT_EQ(b.nvalues, static_cast<int>(w.times.size()));
    EXPECT_EQ(values_of(b.times), w.times);
    EXPECT_EQ(values_of(b.values), w.values);
    EXPECT_EQ(b.index, 1);
    EXPECT_EQ(b.sal, 0.0f);
  }
}

// A boundary without a series stops the run: a group without "Sal_Times" or "Salinity", a missing
// group, a file that is no OLVA file (a boundary from a .bid file).
TEST_F(SalinityBoundaries, EveryBoundaryNeedsItsSeries) {
  const std::string file = dir.path("bay.h5");
  SeriesGroup no_times{{}, {30.0f}};
  no_times.has_times = false;
  SeriesGroup no_values{{0.0f}, {}};
  no_values.has_values = false;
  write_series_file(file, {{"ok", {{0.0f}, {30.0f}}}, {"no_times", no_times}, {"no_values", no_values}});
  const std::string bid = dir.write("bay.bid", "1 2 3\n");
  const std::vector<std::pair<std::string, std::string>> rows = {
      {file, "no_times"}, {file, "no_values"}, {file, "missing"}, {bid, "1"}, {dir.path("none.h5"), "ok"}};
  const std::string error = "ERROR: Salinity must be specified at multi-wse boundary conditions";
  size_t logged = 0;
  for (const auto& [f, p] : rows) {
    SCOPED_TRACE(f + " " + p);
    bnd = BC_RECORDS{};
    add<WSE_BC>(file, "ok", {{1, 4}});
    add<CROSS_SHORE_BC>(f, p, {{4, 2}});
    bool waited = false;
    const auto lines = support::lines_of_stop([] { SAL_BND_INIT(); }, &waited);
    EXPECT_TRUE(waited);
    EXPECT_EQ(lines, (std::vector<std::string>{error, "Press any key to continue."}));
    // The log holds one more report.
    size_t n = 0;
    for (const std::string& l : support::split_lines(log())) n += l == error ? 1 : 0;
    EXPECT_EQ(n, ++logged);
  }
}

// A record beyond the list is never written: the counter stops the run without a wait.
TEST_F(SalinityBoundaries, CounterBeyondTheListStops) {
  const std::string file = dir.path("bay.h5");
  write_series_file(file, {{"a", {{0.0f, 1.0f}, {30.0f, 31.0f}}}});
  add<FLUX_BC>(file, "a", {{4, 2}});
  SAL_BND_INIT();
  int counter = 1;
  bool waited = true;
  const auto lines = support::lines_of_stop(
      [&] { SAL_BND_READ(file, "a", 1, saldata.salbnd(1).cells, saldata.salbnd(1).faces, counter); }, &waited);
  EXPECT_FALSE(waited);
  EXPECT_EQ(lines, (std::vector<std::string>{"ERROR: Problem determining the salinity boundary conditions",
                                             "  Press any key to continue."}));
  EXPECT_EQ(counter, 1);
}

// Series that cannot be followed in time stop with the file and the group named.
TEST_F(SalinityBoundaries, BadSeriesStop) {
  const std::string file = dir.path("bay.h5");
  write_series_file(file, {{"short", {{0.0f, 1.0f}, {30.0f}}},
                           {"empty", {{}, {}}},
                           {"back", {{0.0f, 2.0f, 2.0f}, {30.0f, 31.0f, 32.0f}}},
                           {"nan", {{0.0f, 1.0f}, {30.0f, std::nanf("")}}}});
  const std::vector<std::pair<std::string, std::string>> rows = {
      {"short", "ERROR: Dataset Salinity has 1 values; Sal_Times has 2"},
      {"empty", "ERROR: The salinity series has no values"},
      {"back", "ERROR: Sal_Times does not increase at value 3"},
      {"nan", "ERROR: Salinity series value 2 is not a number"},
  };
  for (const auto& [path, error] : rows) {
    SCOPED_TRACE(path);
    bnd = BC_RECORDS{};
    add<WSE_BC>(file, path, {{1, 4}});
    const auto lines = support::lines_of_stop([] { SAL_BND_INIT(); });
    EXPECT_EQ(lines, (std::vector<std::string>{error, " File: " + file, " Path: " + path, "Press any key to continue."}));
  }
}

// The series in time: exact at its times, linear between them, the first interval extended
// backwards, the last value held after the end, and an index that never goes back.
TEST_F(SalinityBoundaries, SeriesInTime) {
  SAL_BND_ADD();
  SAL_BND_ADD();
  SAL_BND_ADD();
  SALBND& a = saldata.salbnd(1);
  a.nvalues = 3;
  a.times = Array1<float>(3);
  a.values = Array1<float>(3);
  const float t[3] = {0.1f, 0.7f, 1.3f}, v[3] = {31.3f, 33.7f, 29.9f};
  for (int k = 1; k <= 3; ++k) {
    a.times(k) = t[k - 1];
    a.values(k) = v[k - 1];
  }
  SALBND& one = saldata.salbnd(2);
  one.nvalues = 1;
  one.times = Array1<float>(1);
  one.values = Array1<float>(1);
  one.times(1) = 5.0f;
  one.values(1) = 22.0f;
  saldata.salbnd(3).sal = 17.0f;  // no series: stays as set

  struct Step {
    float t;
    int index;
    float sal;
  };
  const auto lin = [&](float tt, int i) {
    const float f = (tt - t[i - 1]) / (t[i] - t[i - 1]);
    return (1.0f - f) * v[i - 1] + f * v[i];
  };
  const std::vector<Step> steps = {
      {-0.5f, 1, lin(-0.5f, 1)},  // before the first time: the first interval, extended
      {0.1f, 1, 31.3f},
      {0.4f, 1, lin(0.4f, 1)},
      {0.7f, 2, 33.7f},
      {1.0f, 2, lin(1.0f, 2)},
      {1.3f, 3, 29.9f},
      {8.0f, 3, 29.9f},  // past the end: held
      {0.4f, 3, 29.9f},  // a time going back leaves the index
  };
  EXPECT_LT(steps[0].sal, 31.3f);
  for (const Step& s : steps) {
    SCOPED_TRACE(s.t);
    flow_time.timehrs = s.t;
    SAL_BND_TIME();
    EXPECT_EQ(a.index, s.index);
    EXPECT_EQ(a.sal, s.sal);
    EXPECT_EQ(one.sal, 22.0f);
    EXPECT_EQ(one.index, 1);
    EXPECT_EQ(saldata.salbnd(3).sal, 17.0f);
  }
  // Several times passed in one call.
  a.index = 1;
  flow_time.timehrs = 2.0f;
  SAL_BND_TIME();
  EXPECT_EQ(a.index, 3);
}

// The equation of a cell as BOUND_SAL leaves it, solved for the cell with its neighbours' values:
// (sum of acoef - sp) sal = sum of acoef sal(neighbour) + susal.
float solve_row(int c) {
  float ap = -linsys.sp(c), rhs = saldata.susal(c);
  for (int k = 1; k <= grid.ncface(c); ++k) {
    ap += linsys.acoef(c, k);
    rhs += linsys.acoef(c, k) * saldata.sal(grid.cell2cell(c, k));
  }
  return rhs / ap;
}

// The state BOUND_SAL reads on the grid as it stands: every cell wet, coefficients and sources
// made up, salinity by cell.
void bound_sal_state() {
  HYDRO_ALLOC(grid.ncellsD, grid.nmaxfaces);
  LINSYS_ALLOC(grid.ncellsD, grid.nmaxfaces);
  flow.iwet.fill(1);
  SAL_DATA& s = saldata;
  s.sal_on = true;
  for (Array1<float>* a : {&s.sal, &s.sal1, &s.susal}) a->resize(grid.ncellsD);
  for (int i = 1; i <= grid.ncellsD; ++i) {
    s.sal(i) = 20.0f + 0.5f * static_cast<float>(i);
    s.susal(i) = 0.25f * static_cast<float>(i);
    linsys.sp(i) = -0.125f * static_cast<float>(i);
    for (int k = 1; k <= grid.ncface(i); ++k) linsys.acoef(i, k) = 1.0f + 0.1f * static_cast<float>(i + k);
  }
}

TEST_F(SalinityBoundaries, DryCellsTakeTheMeanOfTheirWetNeighbours) {
  // Columns 1, 2 and 4 m wide, rows 1, 3 and 2 m: dsxy differs from face to face.
  support::make_cart({1.0f, 2.0f, 4.0f}, {1.0f, 3.0f, 2.0f});
  bound_sal_state();
  // Row 1: 1 wet (30), 2 dry, 3 wet (34). Rows 2 and 3: all dry.
  FLOW_STATE& f = flow;
  f.iwet(2) = 0;
  for (int c = 4; c <= 9; ++c) f.iwet(c) = 0;
  f.iwet(grid.cell2cell(1, 4)) = 0;  // the dummy west of cell 1
  f.iwet(grid.cell2cell(2, 3)) = 1;  // a wet dummy below the dry cell does not count
  saldata.sal(1) = 30.0f;
  saldata.sal(3) = 34.0f;
  const FaceArray<float> acoef0 = linsys.acoef;
  BOUND_SAL();

  // The dry cell between wet cells: their plain mean.
  EXPECT_EQ(saldata.susal(2), 0.0f);
  EXPECT_EQ(linsys.sp(2), 0.0f);
  EXPECT_EQ(linsys.acoef(2, 2), 1.0f);  // east, cell 3
  EXPECT_EQ(linsys.acoef(2, 4), 1.0f);  // west, cell 1
  EXPECT_EQ(linsys.acoef(2, 1), 0.0f);  // north, dry cell 5
  EXPECT_EQ(linsys.acoef(2, 3), 0.0f);  // south, a dummy
  EXPECT_EQ(solve_row(2), 32.0f);

  // A wet cell's links to dry neighbours (and to a dry dummy) are cut; the others stay.
  EXPECT_EQ(linsys.acoef(1, 2), 0.0f);  // east, dry cell 2
  EXPECT_EQ(linsys.acoef(1, 1), 0.0f);  // north, dry cell 4
  EXPECT_EQ(linsys.acoef(1, 4), 0.0f);  // west, the dry dummy
  EXPECT_EQ(linsys.acoef(1, 3), acoef0(1, 3));
  EXPECT_EQ(saldata.susal(1), 0.25f);

  // A dry cell with one wet neighbour (cell 4, above cell 1) takes that neighbour's value.
  EXPECT_EQ(linsys.acoef(4, 3), 1.0f);
  for (int k : {1, 2, 4}) EXPECT_EQ(linsys.acoef(4, k), 0.0f);
  EXPECT_EQ(solve_row(4), 30.0f);

  // Dry cells among dry cells: dsxy towards active neighbours, nothing towards dummies.
  for (int c : {5, 7, 8, 9}) {
    SCOPED_TRACE(c);
    EXPECT_EQ(saldata.susal(c), 0.0f);
    EXPECT_EQ(linsys.sp(c), 0.0f);
    float num = 0.0f, den = 0.0f;
    for (int k = 1; k <= 4; ++k) {
      const int nb = grid.cell2cell(c, k);
      const float want = nb <= grid.ncells ? grid.dsxy(c, k) : 0.0f;
      EXPECT_EQ(linsys.acoef(c, k), want) << k;
      num += want * saldata.sal(nb);
      den += want;
    }
    EXPECT_EQ(solve_row(c), num / den);
  }
  EXPECT_NE(grid.dsxy(5, 2), grid.dsxy(5, 4));  // the weights differ

  // A wet flag of neither 0 nor 1 leaves the row alone.
  bound_sal_state();
  flow.iwet(5) = 2;
  const FaceArray<float> before = linsys.acoef;
  BOUND_SAL();
  for (int k = 1; k <= 4; ++k) EXPECT_EQ(linsys.acoef(5, k), before(5, k));
}

// Inflow fixes the outside at the boundary salinity and moves the face onto the diagonal;
// outflow (or no flow) copies the cell outside; the face leaves the system either way. A corner
// cell with two boundary faces takes both.
TEST_F(SalinityBoundaries, BoundaryFacesByTheirFlux) {
  support::make_cart({1.0f, 1.0f, 1.0f}, {1.0f, 1.0f});
  bound_sal_state();
  SAL_BND_ADD();
  SALBND& b = saldata.salbnd(1);
  b.sal = 12.0f;
  b.ncells = 4;
  b.cells = Array1<int>(4);
  b.faces = Array1<int>(4);
  const int pairs[4][2] = {{1, 4}, {1, 3}, {2, 3}, {3, 3}};  // cell 1 west and south, cells 2 and 3 south
  for (int j = 1; j <= 4; ++j) {
    b.cells(j) = pairs[j - 1][0];
    b.faces(j) = pairs[j - 1][1];
  }
  flow.flux(1, 4) = -0.5f;  // in
  flow.flux(1, 3) = 0.25f;  // out
  flow.flux(2, 3) = 0.0f;   // none
  flow.flux(3, 3) = -1e-6f;  // in
  const FaceArray<float> a0 = linsys.acoef;
  const Array1<float> su0 = saldata.susal, sp0 = linsys.sp, sal0 = saldata.sal;
  BOUND_SAL();

  const auto out = [](int c, int k) { return grid.cell2cell(c, k); };
  EXPECT_EQ(saldata.sal(out(1, 4)), 12.0f);
  EXPECT_EQ(saldata.sal(out(1, 3)), sal0(1));
  EXPECT_EQ(saldata.sal(out(2, 3)), sal0(2));
  EXPECT_EQ(saldata.sal(out(3, 3)), 12.0f);
  EXPECT_EQ(saldata.susal(1), su0(1) + a0(1, 4) * 12.0f);
  EXPECT_EQ(linsys.sp(1), sp0(1) - a0(1, 4));
  EXPECT_EQ(saldata.susal(2), su0(2));
  EXPECT_EQ(linsys.sp(2), sp0(2));
  EXPECT_EQ(saldata.susal(3), su0(3) + a0(3, 3) * 12.0f);
  EXPECT_EQ(linsys.sp(3), sp0(3) - a0(3, 3));
  for (const auto& p : pairs) EXPECT_EQ(linsys.acoef(p[0], p[1]), 0.0f);
  EXPECT_EQ(linsys.acoef(1, 2), a0(1, 2));  // an inner face

  // The next step the inflow face runs out: zero gradient, and the dummy follows the cell.
  bound_sal_state();
  flow.flux(1, 4) = 0.5f;
  saldata.sal(1) = 27.0f;
  const Array1<float> su1 = saldata.susal, sp1 = linsys.sp;
  BOUND_SAL();
  EXPECT_EQ(saldata.sal(out(1, 4)), 27.0f);
  EXPECT_EQ(linsys.acoef(1, 4), 0.0f);
  EXPECT_EQ(saldata.susal(1), su1(1));
  EXPECT_EQ(linsys.sp(1), sp1(1));
}

// The wet/dry pass gives the same bits on any number of threads.
TEST_F(SalinityBoundaries, SameRowsOnOneTwoAndFourThreads) {
  support::make_uniform_cart(30, 20, 2.0f);  // 600 cells: enough for a team
  std::vector<std::vector<float>> results;
  for (int nt : {1, 2, 4}) {
    bound_sal_state();
    uint32_t x = 12345;
    for (int i = 1; i <= grid.ncellsD; ++i) {
      x = x * 1103515245u + 12345u;
      flow.iwet(i) = (x >> 16) % 3 == 0 ? 0 : 1;
    }
    omp_set_num_threads(nt);
    BOUND_SAL();
    restore_startup_threads();
    std::vector<float> r(linsys.acoef.data(), linsys.acoef.data() + linsys.acoef.size());
    r.insert(r.end(), saldata.susal.begin(), saldata.susal.end());
    r.insert(r.end(), linsys.sp.begin(), linsys.sp.end());
    results.push_back(r);
  }
  ASSERT_EQ(results[0].size(), results[1].size());
  EXPECT_EQ(0, std::memcmp(results[0].data(), results[1].data(), results[0].size() * sizeof(float)));
  EXPECT_EQ(0, std::memcmp(results[0].data(), results[2].data(), results[0].size() * sizeof(float)));
}

}  // namespace
}  // namespace tav
