// Boundary set-up: what BOUND_INIT makes of the records the cards leave. The per-kind steps run
// on pairs set by hand (as the string reader would leave them); BOUND_INIT itself runs on
// strings read from .bid files, series from .xys and OLVA files.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "boundary_files_fixture.h"
#include "solvers/solvers.h"
#include "support/tdb_files.h"
#include "support/tel_fixtures.h"
#include "tide/tidal_const.h"

namespace tav::testing_boundary {
namespace {

constexpr int N = 1, E = 2, S = 3, W = 4;  // Cartesian slots are the compass directions
using Pairs = std::vector<std::pair<int, int>>;

std::vector<float> vec(const Array1<float>& a) { return {a.begin(), a.end()}; }

void set_pairs(BoundaryHead& h, const Pairs& p, int idtype = 1) {
  h.idtype = idtype;
  h.nbcells = static_cast<int>(p.size());
  h.bcells.resize(h.nbcells);
  h.bfaces.resize(h.nbcells);
  for (int i = 1; i <= h.nbcells; ++i) {
    h.bcells(i) = p[static_cast<size_t>(i - 1)].first;
    h.bfaces(i) = p[static_cast<size_t>(i - 1)].second;
  }
}

Pairs pairs_of(const Array1<int>& cells, const Array1<int>& faces) {
  Pairs p;
  for (int i = 1; i <= cells.size(); ++i) p.emplace_back(cells(i), faces(i));
  return p;
}

class BoundSetup : public BoundaryFilesTest {
 protected:
  // Cartesian cells of the given widths and heights with their geometry, full-grid IDs equal to
  // the cell numbers (cell 1 south-west, I fastest).
  static void sized(const std::vector<float>& w, const std::vector<float>& h) {
    make_cart(w, h);
    grid.ncellsfull = grid.ncells;
    grid.indmap.resize(grid.ncellsfull);
    grid.idmap.resize(grid.ncellsD);
    for (int k = 1; k <= grid.ncells; ++k) {
      grid.indmap(k) = k;
      grid.idmap(k) = k;
    }
  }
  static float m2_speed() {
    const TIDAL_CONST_TABLE& t = tidal_const_table();
    for (int k = 1; k <= kNumTidalConst; ++k)
      if (t.name(k) == "M2") return t.speed(k) * 0.017453292f;
    ADD_FAILURE() << "no M2";
    return 0.0f;
  }
};

// ---- Flux boundaries ---------------------------------------------------------------------

TEST_F(BoundSetup, FluxUnitsMakeCubicMetresPerSecondForTheWholeBoundary) {
  sized({1, 1, 1, 1}, {1, 1, 1});
  const std::string xys = dir_.write("q.xys", "XYS 1 6\n0 1\n1 7\n2 3\n3 10\n4 2\n5 6\n");
  struct Case {
    const char* what;
    int qunits, qsource, iter, width;
    float factor;
  };
  const std::vector<Case> cases = {
      {"per cell: times the 7 pairs", 0, 1, 0, 0, 7.0f},
      {"for the boundary", 1, 1, 0, 0, 1.0f},
      {"cubic feet per second", 2, 1, 0, 0, 0.028316848f},
      {"series per cell", 0, 2, 0, 0, 7.0f},
      {"series in cubic feet, smoothed", 2, 2, 2, 4, 0.028316848f},
      {"series smoothed with width 0 stays as read", 0, 2, 2, 0, 7.0f},
  };
  const Pairs seven = {{1, S}, {2, S}, {3, S}, {4, E}, {4, S}, {8, E}, {12, E}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FLUX_BC b;
    set_pairs(b, seven);
    b.qunits = c.qunits;
    b.qsource = c.qsource;
    b.qconst = 10.0f;
    b.datafile = xys;
    b.smoothiter = c.iter;
    b.smoothwidth = c.width;
    flux_bc_setup(b, 1);
    if (c.qsource == 1) {
      EXPECT_EQ(b.qconst, 10.0f * c.factor);
      EXPECT_EQ(b.nser, 0);
      continue;
    }
    // The smoothing works on the values as read; the unit factor comes after it.
    std::vector<float> want = {1, 7, 3, 10, 2, 6};
    int width = c.width;
    if (c.iter > 0 && c.width > 0) SMOOTH_SERIES_SCAL(c.iter, width, 6, want.data());
    for (float& v : want) v *= c.factor;
    EXPECT_EQ(b.nser, 6);
    EXPECT_EQ(vec(b.fser), want);
    EXPECT_EQ(b.smoothwidth, c.width == 4 ? 5 : c.width);
    EXPECT_EQ(b.qconst, 10.0f);
  }
}

TEST_F(BoundSetup, FluxWithoutDirectionFlowsStraightIntoTheGrid) {
  sized({1, 1, 1, 1}, {1, 1, 1});  // cells 1-4 south row, 4-8-12 east column
  struct Case {
    const char* what;
    Pairs pairs;
    int idtype;
    float given, want;
  };
  const std::vector<Case> cases = {
      {"south edge", {{1, S}, {2, S}, {3, S}}, 1, -999.0f, 90.0f},
      {"north edge", {{9, N}, {10, N}, {11, N}, {12, N}}, 1, -999.0f, 270.0f},
      {"east edge", {{4, E}, {8, E}, {12, E}}, 1, -999.0f, 180.0f},
      {"west edge", {{1, W}, {5, W}, {9, W}}, 1, -999.0f, 0.0f},
      {"four pairs: the second is the reference", {{4, S}, {4, E}, {8, E}, {12, E}}, 1, -999.0f, 180.0f},
      {"three pairs: the first is the reference", {{4, S}, {4, E}, {8, E}}, 1, -999.0f, 90.0f},
      {"one pair is its own reference", {{8, E}}, 1, -999.0f, 180.0f},
      {"node string: the outward face vector turned round", {{4, E}, {8, E}, {12, E}}, 2, -999.0f, -180.0f},
      {"node string on a north face", {{9, N}, {10, N}}, 2, -999.0f, -90.0f},
      {"a given direction stays", {{1, S}, {2, S}}, 1, 45.0f, 45.0f},
      {"exactly -900 is a given direction", {{1, S}, {2, S}}, 1, -900.0f, -900.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FLUX_BC b;
    set_pairs(b, c.pairs, c.idtype);
    b.qsource = 1;
    b.inflowdir = c.given;
    flux_bc_setup(b, 1);
    EXPECT_NEAR(b.inflowdir, c.want, 1e-4f);
  }
}

// Across a 2:1 step the slot numbers say nothing about direction: the face's own does.
TEST_F(BoundSetup, TelescopingStringsTakeTheirDirectionFromTheFace) {
  make_tel(kRefinedQuadrant);  // 10 m cells 1, 2, 3; cell 4 refined into 4, 5, 6, 7
  struct Case {
    std::vector<int> cells;
    float inflow;
    std::vector<float> grad;  // 0.1 m/m along x from the reference cell
  };
  const std::vector<Case> cases = {
      {{2, 5, 7}, 180.0f, {0.0f, 0.25f, 0.25f}},  // up the east side; reference cell 2 (x 15)
      {{3, 6, 7}, 270.0f, {0.0f, 0.75f, 1.25f}},  // along the north side; reference cell 3 (x 5)
  };
  for (const Case& c : cases) {
    int m = static_cast<int>(c.cells.size());
    Array1<int> cells(m), faces;
    for (int i = 1; i <= m; ++i) cells(i) = c.cells[static_cast<size_t>(i - 1)];
    CELLSTRING_FACES(m, cells, faces);
    ASSERT_EQ(m, 3);
    FLUX_BC f;
    f.idtype = 1;
    f.nbcells = m;
    f.bcells = cells;
    f.bfaces = faces;
    f.qsource = 1;
    flux_bc_setup(f, 1);
    EXPECT_EQ(f.inflowdir, c.inflow);
    WSE_BC w;
    static_cast<BoundaryHead&>(w) = static_cast<const BoundaryHead&>(f);
    w.wsegradx = 0.1f;
    wse_bc_setup(w, 1);
    for (int i = 1; i <= m; ++i) EXPECT_NEAR(w.wsegrad(i), c.grad[static_cast<size_t>(i - 1)], 1e-6f) << i;
  }
}

// A string without pairs is warned about and forces nothing; nothing reads a pair it has not.
TEST_F(BoundSetup, BoundariesWithoutPairsAreWarnedAbout) {
  sized({1, 1}, {1});
  FLUX_BC f;
  f.qsource = 1;
  f.qconst = 5.0f;
  flux_bc_setup(f, 2);
  EXPECT_EQ(f.inflowdir, -999.0f);
  EXPECT_EQ(f.qconst, 0.0f);  // per cell over no cell
  const std::vector<std::string> warning = {"WARNING: No cell faces on the string of flux boundary 2",
                                            "         The boundary forces nothing."};
  EXPECT_EQ(console_.lines(), warning);
  EXPECT_NE(log_text().find(warning[0]), std::string::npos);

  console_.clear();
  WSE_BC w;
  w.wsegradx = 0.01f;
  wse_bc_setup(w, 1);
  TIDAL_BC t;
  t.ncon = 1;
  t.tspeed = Array1<float>(1);
  t.incangle = 0.0f;  // a depth over no cell is no depth, but there is nothing to lag
  tidal_bc_setup(t, 3);
  CROSS_SHORE_BC x;
  cross_shore_bc_setup(x, 1);
  EXPECT_TRUE(w.wsegrad.empty() && t.tlag.empty() && x.xswse.empty());
  EXPECT_FALSE(w.windwave || t.windwave);
  EXPECT_TRUE(console_.has_line("WARNING: No cell faces on the string of water-level boundary 1"));
  EXPECT_TRUE(console_.has_line("WARNING: No cell faces on the string of tidal boundary 3"));
  EXPECT_TRUE(console_.has_line("WARNING: No cell faces on the string of cross-shore boundary 1"));

  // It keeps its entry in the list; every outer face stays a wall.
  FLUX_BC_ADD();
  bnd.fluxbc(1) = f;
  bound_string_list();
  bound_wall_faces();
  ASSERT_EQ(bnd.nbndstr, 1);
  EXPECT_EQ(bnd.bndstr(1).bckind, kFluxBC);
  EXPECT_EQ(bnd.bndstr(1).nbcells, 0);
  EXPECT_TRUE(bnd.bndstr(1).bcells.empty());
  EXPECT_EQ(bnd.nwallfaces, 6);
}

// A series source that yields no point would leave the boundary without forcing.
TEST_F(BoundSetup, SeriesWithoutPointsStop) {
  sized({1, 1, 1}, {1});
  const std::string empty = dir_.write("none.xys", "XYS 1 0\n");
  FLUX_BC f;
  set_pairs(f, {{1, S}, {2, S}});
  f.datafile = empty;
  EXPECT_EQ(lines_of_stop([&] { flux_bc_setup(f, 1); }),
            (std::vector<std::string>{"ERROR: The series of flux boundary 1 has no points", " File: " + empty,
                                      " Path: ", " Press any key to continue."}));
  WSE_BC w;
  set_pairs(w, {{1, S}, {2, S}, {3, S}});
  w.datafile = empty;
  w.datapath = "Tide";
  EXPECT_EQ(lines_of_stop([&] { wse_bc_setup(w, 2); }),
            (std::vector<std::string>{"ERROR: The series of water-level boundary 2 has no points",
                                      " File: " + empty, " Path: Tide", " Press any key to continue."}));
}

// ---- Single water-level boundaries --------------------------------------------------------

TEST_F(BoundSetup, WaterLevelGradientsAreMeasuredFromTheMiddlePair) {
  sized({100, 100, 100, 100}, {100});  // centres 100 m apart along x
  struct Case {
    const char* what;
    int n;
    float gx, gy;
    std::vector<float> want;
  };
  const std::vector<Case> cases = {
      {"four pairs: reference is the second cell", 4, 0.001f, 0.0f, {-0.1f, 0.0f, 0.1f, 0.2f}},
      {"three pairs: reference is the first cell", 3, 0.001f, 0.0f, {0.0f, 0.1f, 0.2f}},
      {"one pair", 1, 0.001f, 0.0f, {0.0f}},
      {"gradients of 1e-21 are none", 4, 1.0e-21f, 1.0e-21f, {0, 0, 0, 0}},
      {"a y gradient along an x string adds nothing", 4, 0.0f, 0.5f, {0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WSE_BC b;
    Pairs p;
    for (int i = 1; i <= c.n; ++i) p.emplace_back(i, S);
    set_pairs(b, p);
    b.wsegradx = c.gx;
    b.wsegrady = c.gy;
    wse_bc_setup(b, 1);
    ASSERT_EQ(b.wsegrad.size(), c.n);
    for (int i = 1; i <= c.n; ++i) EXPECT_NEAR(b.wsegrad(i), c.want[static_cast<size_t>(i - 1)], 1e-6f) << i;
    EXPECT_EQ(vec(b.wsebnd), std::vector<float>(static_cast<size_t>(c.n), 0.0f));
    EXPECT_EQ(vec(b.wsestart), std::vector<float>(static_cast<size_t>(c.n), 0.0f));
    EXPECT_EQ(b.nser, 0);  // no series file: the constant level
  }
}

TEST_F(BoundSetup, WaterLevelWindWaveCorrectionNeedsThreePairsAndTheSeriesIsSmoothed) {
  sized({1, 1, 1}, {1});
  const std::string xys = dir_.write("h.xys", "XYS 1 5\n0 0\n1 1\n2 0\n3 1\n4 0\n");
  for (int n : {2, 3}) {
    SCOPED_TRACE(n);
    WSE_BC b;
    Pairs p;
    for (int i = 1; i <= n; ++i) p.emplace_back(i, S);
    set_pairs(b, p);
    b.datafile = xys;
    b.smoothiter = 1;
    b.smoothwidth = 2;
    wse_bc_setup(b, 1);
    EXPECT_EQ(b.windwave, n >= 3);
    EXPECT_EQ(b.wsecorr.size(), n >= 3 ? n : 0);
    std::vector<float> want = {0, 1, 0, 1, 0};
    int width = 3;
    SMOOTH_SERIES_SCAL(1, width, 5, want.data());
    EXPECT_EQ(b.nser, 5);
    EXPECT_EQ(vec(b.fser), want);
    EXPECT_EQ(b.smoothwidth, 3);
  }
}

// ---- Multiple water-level boundaries ------------------------------------------------------

TEST_F(BoundSetup, EveryMultipleWaterLevelDuplicateOfAVelocityBoundaryIsRemoved) {
  for (const char* path : {"a", "a", "b", "a", "c"}) {
    MULTI_WSE_BC_ADD();
    bnd.multiwsebc(bnd.nmultiwse).idpath = path;
    bnd.multiwsebc(bnd.nmultiwse).idfile = std::string("file_") + path + std::to_string(bnd.nmultiwse);
  }
  for (const char* path : {"a", "c"}) {
    MULTI_WSEVEL_BC_ADD();
    bnd.multiwsevelbc(bnd.nmultiwsevel).idpath = path;
    bnd.multiwsevelbc(bnd.nmultiwsevel).idfile = "other.h5";  // the file is not compared
  }
  remove_duplicate_multi_wse();
  ASSERT_EQ(bnd.nmultiwse, 1);
  EXPECT_EQ(bnd.multiwsebc(1).idpath, "b");
  EXPECT_EQ(bnd.multiwsebc(1).idfile, "file_b3");
  EXPECT_EQ(bnd.nmultiwsevel, 2);
}

class MultiSeries : public BoundSetup {
 protected:
  // Cells 1 and 2 of a 2 x 1 grid, both on the south edge, with their series in group "bc".
  void SetUp() override {
    BoundSetup::SetUp();
    sized({1, 1}, {1});
    file_ = dir_.path("cells.h5");
    OlvaWriter w(file_);
    w.floats("bc", "Times", {0, 1, 2, 3, 4});
    w.floats("bc/WSE", "WaterLevel_1", {0, 1, 0, 1, 0});
    w.floats("bc/WSE", "WaterLevel_2", {2, 2, 2, 2, 2});
    for (const char* side : {"Left", "Right"}) {
      w.floats(std::string("bc/") + side, "Velocity_1", {1, 0, 1, 0, 1});
      w.floats(std::string("bc/") + side, "Velocity_2", {0, 0, 0, 0, 0});
    }
    for (const char* side : {"Top", "Bottom"}) {
      w.floats(std::string("bc/") + side, "Velocity_1", {0, 0, 0, 0, 0});
      w.floats(std::string("bc/") + side, "Velocity_2", {3, 0, 3, 0, 3});
    }
    w.floats("late", "Times", {0, 1, 2, 3, 4.01f});
    w.floats("late/WSE", "WaterLevel_1", {0, 0, 0, 0, 0});
    w.floats("late/WSE", "WaterLevel_2", {0, 0, 0, 0, 0});
  }
  static std::vector<float> smoothed(std::vector<float> v) {
    int width = 3;
    SMOOTH_SERIES_SCAL(2, width, static_cast<int>(v.size()), v.data());
    return v;
  }
  static std::vector<float> column(const Array2<float>& t, int j) {
    std::vector<float> c;
    for (int k = 1; k <= t.size1(); ++k) c.push_back(t(k, j));
    return c;
  }
  std::string file_;
};

TEST_F(MultiSeries, LevelsPerCellAreReadFromTheStringsFileAndSmoothedCellByCell) {
  MULTI_WSE_BC b;
  set_pairs(b, {{1, S}, {2, S}});
  b.idfile = file_;
  b.idpath = "bc";
  b.smoothiter = 2;
  b.smoothwidth = 2;
  multi_wse_bc_setup(b, 1);
  EXPECT_EQ(b.datafile, file_);
  EXPECT_EQ(b.datapath, "bc");
  ASSERT_EQ(b.nser, 5);
  EXPECT_EQ(column(b.wser, 1), smoothed({0, 1, 0, 1, 0}));
  EXPECT_EQ(column(b.wser, 2), smoothed({2, 2, 2, 2, 2}));
  EXPECT_EQ(b.smoothwidth, 3);
  EXPECT_EQ(vec(b.wsebnd), (std::vector<float>{0, 0}));
  EXPECT_EQ(vec(b.wsestart), (std::vector<float>{0, 0}));
}

TEST_F(MultiSeries, LevelsAndVelocitiesPerCellAreSmoothedAndTheirTimesMustAgree) {
  MULTI_WSEVEL_BC b;
  set_pairs(b, {{1, S}, {2, S}});
  b.idfile = file_;
  b.idpath = "bc";
  b.smoothiter = 2;
  b.smoothwidth = 3;
  multi_wsevel_bc_setup(b, 1);
  ASSERT_EQ(b.nser, 5);
  EXPECT_EQ(column(b.wser, 1), smoothed({0, 1, 0, 1, 0}));
  EXPECT_EQ(column(b.user, 1), smoothed({1, 0, 1, 0, 1}));
  EXPECT_EQ(column(b.vser, 2), smoothed({3, 0, 3, 0, 3}));
  EXPECT_EQ(column(b.user, 2), smoothed({0, 0, 0, 0, 0}));
  for (const Array1<float>* a : {&b.wsebnd, &b.wsestart, &b.ubnd, &b.ustart, &b.vbnd, &b.vstart})
    EXPECT_EQ(vec(*a), (std::vector<float>{0, 0}));

  // Levels whose last time is 36 s off the velocities' cannot share their time axis.
  MULTI_WSEVEL_BC late;
  set_pairs(late, {{1, S}, {2, S}});
  late.wsefile = file_;
  late.wsepath = "late";
  late.velfile = file_;
  late.velpath = "bc";
  const std::vector<std::string> lines = lines_of_stop([&] { multi_wsevel_bc_setup(late, 1); });
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines[0], "ERROR: The water-level and velocity series of a boundary have different times");
}

// ---- Tidal boundaries ---------------------------------------------------------------------

TEST_F(BoundSetup, TidalPhaseLagsFollowTheIncidentDirection) {
  sized({1000, 1000, 1000, 1000}, {1000, 1000});  // centres 1000 m apart
  for (int c = 1; c <= grid.ncellsD; ++c) grid.zb(c) = -10.0f;
  const float m2 = m2_speed();
  const float one = 0.0141873f;  // M2 over 1000 m at sqrt(9.81 * 10) m/s
  struct Case {
    const char* what;
    Pairs pairs;
    float incangle;
    std::vector<float> want;  // lag of M2 per pair; S2 at half speed lags half as much
  };
  const std::vector<Case> cases = {
      {"along x, reference the second cell", {{1, S}, {2, S}, {3, S}, {4, S}}, 0.0f, {-one, 0, one, 2 * one}},
      {"tide from the other side", {{1, S}, {2, S}, {3, S}, {4, S}}, 3.1415927f, {one, 0, -one, -2 * one}},
      {"along y, the string along x is in phase", {{1, S}, {2, S}, {3, S}, {4, S}}, 1.5707964f, {0, 0, 0, 0}},
      {"along y up the west side", {{1, W}, {5, W}}, 1.5707964f, {0, one}},
      {"one pair", {{3, S}}, 0.0f, {0}},
      {"no incident angle: all in phase", {{1, S}, {2, S}, {3, S}, {4, S}}, -999.0f, {0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TIDAL_BC b;
    set_pairs(b, c.pairs);
    b.ncon = 2;
    b.tspeed = Array1<float>(2);
    b.tspeed(1) = m2;
    b.tspeed(2) = 0.5f * m2;
    b.incangle = c.incangle;
    tidal_bc_setup(b, 1);
    ASSERT_EQ(b.tlag.size1(), b.nbcells);
    ASSERT_EQ(b.tlag.size2(), 2);
    for (int i = 1; i <= b.nbcells; ++i) {
      EXPECT_NEAR(b.tlag(i, 1), c.want[static_cast<size_t>(i - 1)], 2e-7f) << i;
      EXPECT_NEAR(b.tlag(i, 2), 0.5f * c.want[static_cast<size_t>(i - 1)], 2e-7f) << i;
    }
  }
}

TEST_F(BoundSetup, TidalLevelArraysGradientsAndWindWaveCorrection) {
  sized({100, 100, 100, 100}, {100});
  for (int n : {2, 4}) {
    SCOPED_TRACE(n);
    TIDAL_BC b;
    Pairs p;
    for (int i = 1; i <= n; ++i) p.emplace_back(i, S);
    set_pairs(b, p);
    b.wsegradx = 0.001f;
    tidal_bc_setup(b, 1);
    EXPECT_EQ(b.windwave, n >= 3);
    EXPECT_EQ(b.wsecorr.size(), n >= 3 ? n : 0);
    EXPECT_EQ(b.tlag.size1(), n);
    EXPECT_EQ(b.tlag.size2(), 0);
    EXPECT_NEAR(b.wsegrad(n), 0.001f * 100.0f * static_cast<float>(n - n / 2), 1e-6f);
    EXPECT_EQ(vec(b.wsebnd), std::vector<float>(static_cast<size_t>(n), 0.0f));
  }
}

// An incident angle over a boundary that is dry on average has no travel time.
TEST_F(BoundSetup, TidalLagWithoutWaterStops) {
  sized({1000, 1000, 1000}, {1000});
  for (float zb : {0.0f, 2.5f}) {
    SCOPED_TRACE(zb);
    for (int c = 1; c <= grid.ncellsD; ++c) grid.zb(c) = zb;
    TIDAL_BC b;
    set_pairs(b, {{1, S}, {2, S}, {3, S}});
    b.ncon = 1;
    b.tspeed = Array1<float>(1);
    b.incangle = 0.0f;
    b.wseoffset = 0.0f;
    EXPECT_EQ(lines_of_stop([&] { tidal_bc_setup(b, 2); }),
              (std::vector<std::string>{"ERROR: Tidal boundary 2 has an incident angle but its mean",
                                        zb == 0.0f ? "       still-water depth is not positive: 0.0000 m"
                                                   : "       still-water depth is not positive: -2.5000 m",
                                        "       Give a positive depth along the boundary or no incident angle.",
                                        "  Press any key to continue."}));
  }
  // The offset raises the still water above the bed: then the lags are defined.
  TIDAL_BC b;
  set_pairs(b, {{1, S}, {2, S}, {3, S}});
  b.ncon = 1;
  b.tspeed = Array1<float>(1);
  b.tspeed(1) = 1.0f;
  b.incangle = 0.0f;
  b.wseoffset = 12.5f;  // 10 m over a bed at 2.5 m
  tidal_bc_setup(b, 1);
  EXPECT_NEAR(b.tlag(2, 1), 1000.0f / std::sqrt(98.1f) / 3600.0f, 1e-8f);
}

// ---- Cross-shore strings ------------------------------------------------------------------

TEST_F(BoundSetup, CrossShoreStringsStartAtTheirDeeperEnd) {
  sized({1, 1, 1}, {1});
  struct Case {
    const char* what;
    std::vector<float> zb;
    Pairs want;
  };
  const Pairs given = {{1, W}, {1, S}, {2, S}, {3, S}};
  const Pairs reversed = {{3, S}, {2, S}, {1, S}, {1, W}};
  const std::vector<Case> cases = {
      {"from the shore: bed falls towards the last cell", {1.0f, -2.0f, -5.0f}, reversed},
      {"from the sea: bed rises towards the last cell", {-5.0f, -2.0f, 1.0f}, given},
      {"equal beds at both ends", {-3.0f, -8.0f, -3.0f}, given},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (int i = 1; i <= 3; ++i) grid.zb(i) = c.zb[static_cast<size_t>(i - 1)];
    CROSS_SHORE_BC b;
    set_pairs(b, given);
    cross_shore_bc_setup(b, 1);
    EXPECT_EQ(pairs_of(b.bcells, b.bfaces), c.want);
    for (const Array1<float>* a : {&b.xswse, &b.xsu, &b.xsv}) EXPECT_EQ(vec(*a), std::vector<float>(4, 0.0f));
  }
}

TEST_F(BoundSetup, CrossShoreOnAMeshStops) {
  sized({1, 1}, {1});
  CROSS_SHORE_BC_ADD();
  cross_shore_grid_check();  // a Cartesian grid takes it
  grid.igridtype = 2;
  EXPECT_EQ(lines_of_stop([] { cross_shore_grid_check(); }),
            (std::vector<std::string>{"ERROR: Cross-shore boundary condition not supported", "  by unstructured meshes",
                                      "  Press any key to continue."}));
  bnd = BC_RECORDS{};
  cross_shore_grid_check();  // a mesh without cross-shore strings is fine
}

// ---- BOUND_INIT: strings read, the lists, the start hours ---------------------------------

TEST_F(BoundSetup, WithoutBoundariesEveryOuterFaceIsAWall) {
  sized({1, 1}, {1});  // cell 1 west of cell 2
  BOUND_INIT();
  EXPECT_EQ(bnd.nbndstr, 0);
  EXPECT_TRUE(bnd.bndstr.empty());
  EXPECT_EQ(bnd.nwallfaces, 6);
  EXPECT_EQ(pairs_of(bnd.wallcell, bnd.wallface), (Pairs{{1, N}, {1, S}, {1, W}, {2, N}, {2, E}, {2, S}}));
}

// Strings of every kind read from one .bid file on a 4 x 3 grid; a record's faces are never
// walls, the list follows the kinds' order whatever the order of the cards.
TEST_F(BoundSetup, BoundInitReadsEveryStringAndBuildsTheLists) {
  sized({1, 1, 1, 1}, {1, 1, 1});
  const std::string bid = dir_.write("strings.bid",
                                     "3\n"
                                     "6\n1 2 3 4 8 12\n"  // south edge round the corner up the east
                                     "3\n1 5 9\n"          // west edge
                                     "2\n10 11\n");        // part of the north edge
  const std::string xys = dir_.write("h.xys", "XYS 1 2\n0 0.5\n10 1.5\n");
  auto string = [&](BoundaryHead& h, int id) {
    h.idfile = bid;
    h.idtype = 1;
    h.bndid = id;
  };
  NEST_WSE_BC_ADD();  // added before the others: the list still puts it after them
  string(bnd.nestwsebc(1), 3);
  // Its parent: an ADCIRC mesh over the grid in the grid's projection, started with the run.
  grid.gridproj = PROJECTION_REC{1, 1, 18, 2, 9, 2, 0.0f};
  PARENT_REC_ADD();
  bnd.parentrec(1).ctl_file = dir_.write("fort.15");
  bnd.parentrec(1).grid_file = dir_.write("fort.14", support::lattice_mesh_text(3, 3, -100.0, -100.0, 500.0, 500.0));
  bnd.parentrec(1).proj = grid.gridproj;
  bnd.parentrec(1).time_offset = 0.0f;
  bnd.nestwsebc(1).parent = 1;
  grid.xg = grid.x;  // an unturned grid at the origin
  grid.yg = grid.y;
  WSE_BC_ADD();
  string(bnd.wsebc(1), 1);
  bnd.wsebc(1).datafile = xys;
  FLUX_BC_ADD();
  string(bnd.fluxbc(1), 1);
  bnd.fluxbc(1).qsource = 1;
  bnd.fluxbc(1).qconst = 10.0f;  // per cell
  TIDAL_BC_ADD();
  string(bnd.tidalbc(1), 2);
  {
    // One harmonic constituent: a tidal string without any stops the set-up.
    TIDAL_BC& t = bnd.tidalbc(1);
    t.tidal = false;
    t.ncon = 1;
    for (Array1<float>* a : {&t.tamp, &t.tspeed, &t.tphase, &t.teqarg}) *a = Array1<float>(1);
    t.tnodal = Array1<float>(1);
    t.tnodal.fill(1.0f);
    t.tname = Array1<std::string>(1);
  }
  BOUND_INIT();

  const Pairs seven = {{1, S}, {2, S}, {3, S}, {4, E}, {4, S}, {8, E}, {12, E}};
  EXPECT_EQ(pairs_of(bnd.fluxbc(1).bcells, bnd.fluxbc(1).bfaces), seven);
  EXPECT_EQ(bnd.fluxbc(1).qconst, 70.0f);  // the corner cell counts twice
  EXPECT_EQ(bnd.fluxbc(1).inflowdir, 90.0f);  // reference pair 3: a south face
  EXPECT_EQ(bnd.wsebc(1).nser, 2);
  EXPECT_TRUE(bnd.wsebc(1).windwave);
  EXPECT_EQ(bnd.tidalbc(1).nbcells, 3);
  EXPECT_EQ(bnd.nestwsebc(1).nbcells, 2);
  // Its current and start levels wait at zero, one per pair, for the forcing update.
  EXPECT_EQ(bnd.nestwsebc(1).wsebnd, Array1<float>(2));
  EXPECT_EQ(bnd.nestwsebc(1).wsestart, Array1<float>(2));
  EXPECT_EQ(bnd.nestwsebc(1).npinterp, 3);
  EXPECT_EQ(bnd.nestwsebc(1).intpidx.size1(), 2);
  EXPECT_EQ(bnd.nestwsebc(1).intpidx(1, 1), 3);  // inside a parent triangle

  ASSERT_EQ(bnd.nbndstr, 4);
  std::vector<int> kinds;
  for (int s = 1; s <= 4; ++s) kinds.push_back(bnd.bndstr(s).bckind);
  EXPECT_EQ(kinds, (std::vector<int>{kFluxBC, kTidalBC, kWseBC, kNestWseBC}));
  EXPECT_EQ(pairs_of(bnd.bndstr(3).bcells, bnd.bndstr(3).bfaces), seven);
  EXPECT_EQ(pairs_of(bnd.bndstr(4).bcells, bnd.bndstr(4).bfaces), (Pairs{{10, N}, {11, N}}));
  // Outer faces: 14; open: the 7 of the south-east string, 3 west (corner 1 shares its south
  // face with the first string), 2 north.
  EXPECT_EQ(pairs_of(bnd.wallcell, bnd.wallface), (Pairs{{9, N}, {12, N}}));
  EXPECT_EQ(bnd.nwallfaces, 2);
}

// A node-string segment that no face joins is stopped when the string is read, before any
// later step could index cell 0.
TEST_F(BoundSetup, NodeStringSegmentWithoutAFaceStopsTheSetUp) {
  dir_.write("run.2dm",
             "MESH2D\n"
             "E3T 1 1 2 5 1\nE3T 2 1 5 4 1\nE3T 3 2 3 6 1\nE3T 4 2 6 5 1\n"
             "ND 1 0 0 -2\nND 2 1 0 -2\nND 3 2 0 -2\nND 4 0 1 -2\nND 5 1 1 -2\nND 6 2 1 -2\n");
  grid.igridtype = 2;
  READ_GRID_2DM();
  const std::string bid = dir_.write("nodes.bid", "1\n3\n1 2 4\n");
  FLUX_BC_ADD();
  bnd.fluxbc(1).idfile = bid;
  bnd.fluxbc(1).idtype = 2;
  bnd.fluxbc(1).bndid = 1;
  bnd.fluxbc(1).qsource = 1;
  const std::vector<std::string> lines = lines_of_stop([] { BOUND_INIT(); });
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines[0], "ERROR: Segment 2 of the node string (nodes 2 4) is not a face of an active cell");
}

}  // namespace
}  // namespace tav::testing_boundary
