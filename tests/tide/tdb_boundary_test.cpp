// The set-up of a tidal-database boundary over databases written here: an EC2001 lattice of
// 3 x 3 nodes (lon -76..-74, lat 35..37) whose constituents carry chosen speeds, and LeProvost
// grids; the grid is geographic NAD83 degrees, so the points reach the databases as given.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/stop.h"
#include "grid/grid.h"
#include "services/run_records.h"
#include "support/console.h"
#include "support/scratch.h"
#include "support/stops.h"
#include "support/tdb_files.h"
#include "tide/tdb_boundary.h"
#include "tide/tidal_const.h"

namespace tav {
namespace {

using support::ConsoleCapture;
using support::lines_of_stop;
using support::ScratchDir;
using Lines = std::vector<std::string>;

constexpr double kDeg = 0.017453292;
constexpr double kRadPerSecPerDegPerHour = M_PI / 180.0 / 3600.0;

PROJECTION_REC geographic() {
  PROJECTION_REC p;
  p.hdatum = 1;
  p.hsystem = 0;
  p.hunits = 4;
  p.vdatum = 9;
  p.vunits = 2;
  return p;
}

// The grid's projection, angle and the start year, put back when the test ends; the test runs in
// its scratch directory (the gridded databases write their check files there).
struct Setting {
  ScratchDir d{"tdbinit"};
  PROJECTION_REC proj = grid.gridproj;
  float angle = grid.gridangle;
  int year = flow_time.startdate[0];
  std::filesystem::path back = std::filesystem::current_path();
  explicit Setting(int start_year = 2010) {
    grid.gridproj = geographic();
    flow_time.startdate[0] = start_year;
    std::filesystem::current_path(d.path());
  }
  ~Setting() {
    grid.gridproj = proj;
    grid.gridangle = angle;
    flow_time.startdate[0] = year;
    std::filesystem::current_path(back);
  }
};

// One boundary's fields, as a record holds them.
struct Boundary {
  std::string dbname, dbpath;
  PROJECTION_REC dbproj = geographic();
  Array1<float> x, y;
  int smoothiter = 0, smoothwidth = 0;
  Array1<std::string> req;
  int ntdbcon = 0;
  Array1<std::string> names;
  Array1<float> speeds, nodal, eqarg;
  Array2<float> amp, pha;
  TDB_VELOCITY vel;
  float dbangle = -1.0f;
  Lines console;

  Boundary(std::string name, std::string path, const std::vector<std::pair<float, float>>& pts,
           const std::vector<std::string>& names_asked = {})
      : dbname(std::move(name)), dbpath(std::move(path)) {
    x.resize(static_cast<int>(pts.size()));
    y.resize(static_cast<int>(pts.size()));
    for (int p = 1; p <= x.size(); ++p) {
      x(p) = pts[static_cast<size_t>(p - 1)].first;
      y(p) = pts[static_cast<size_t>(p - 1)].second;
    }
    req.resize(static_cast<int>(names_asked.size()));
    for (int k = 1; k <= req.size(); ++k) req(k) = names_asked[static_cast<size_t>(k - 1)];
  }
  void run(bool with_vel = false) {
    TdbBoundaryArgs a{dbname, dbpath, dbproj, x.size(), x,     y,     smoothiter, smoothwidth, req.size(),
                      req,    ntdbcon, names, speeds,   nodal, eqarg, amp, pha};
    if (with_vel) {
      a.vel = &vel;
      a.dbangle = &dbangle;
    }
    TDB_BOUNDARY_INIT(a);
  }
  void run_captured(bool with_vel = false) {
    ConsoleCapture c;
    run(with_vel);
    console = c.lines();
  }
};

// The table's values of constituent `name` for a year.
struct TableEntry {
  float speed, nodal, eqarg;
};
TableEntry table_entry(int year, const std::string& name) {
  Array1<std::string> n;
  Array1<float> s, f, e;
  Array1<int> sp;
  TIDAL_CONST_INIT(year, n, s, sp, f, e);
  for (int k = 1; k <= n.size(); ++k)
    if (n(k) == name) return {s(k), f(k), e(k)};
  ADD_FAILURE() << name << " is not in the table";
  return {};
}

// An EC2001 database of the given constituents (names and speeds in degrees per hour); every
// node carries amplitude 0.1 k at phase 30 k degrees for constituent k (1-based), velocities
// 0.01 k at 40 k and 0.02 k at 50 k.
std::string write_ec2001(const ScratchDir& d, const std::vector<std::pair<std::string, double>>& cons) {
  d.write("db/ec2001.grd", support::lattice_mesh_text(3, 3, -76.0, 35.0, 1.0, 1.0));
  std::vector<support::TdbConstituent> tc;
  for (const auto& c : cons) tc.push_back({c.second * kRadPerSecPerDegPerHour, c.first});
  support::write_tdb_file(d.path("db/ec2001.tdb"), tc, 9, [](int, int comp, int k) {
    const double m = comp == 0 ? 0.1 : comp == 1 ? 0.01 : 0.02;
    return std::pair<double, double>{m * (k + 1), (30.0 + 10.0 * comp) * (k + 1)};
  });
  return d.dir() + "db/";
}

bool contains(const Lines& lines, const Lines& run) {
  for (size_t i = 0; i + run.size() <= lines.size(); ++i)
    if (Lines(lines.begin() + static_cast<long>(i), lines.begin() + static_cast<long>(i + run.size())) == run)
      return true;
  return false;
}

TEST(TdbBoundaryInit, MatchesAdcircConstituentsWithTheTable) {
  Setting s;
  grid.gridangle = 30.0f;
  const TableEntry m2 = table_entry(2010, "M2"), k1 = table_entry(2010, "K1");
  const double m2db = m2.speed + 5e-5;
  const std::string path = write_ec2001(s.d, {{"M2", m2db}, {"STEADY", 0.0}, {"MN2", 27.4966873}, {"K1", k1.speed}});
  Boundary b("EC2001", path, {{-75.3f, 35.7f}, {-74.2f, 36.9f}});
  b.run_captured(true);
  ASSERT_EQ(b.ntdbcon, 4);
  // M2 keeps the database's own speed, 5e-5 degrees per hour off the table's.
  EXPECT_NEAR(b.speeds(1) / kDeg, m2db, 1e-5);
  EXPECT_GT(std::fabs(b.speeds(1) / kDeg - m2.speed), 3e-5);
  EXPECT_FLOAT_EQ(b.nodal(1), m2.nodal);
  EXPECT_FLOAT_EQ(b.eqarg(1), m2.eqarg * 0.017453292f);
  EXPECT_NE(b.nodal(1), 1.0f);
  // STEADY: neutral, its speed 0, no message; MN2: neutral, its own speed, after four lines.
  EXPECT_EQ(b.speeds(2), 0.0f);
  for (int k : {2, 3}) {
    EXPECT_EQ(b.nodal(k), 1.0f);
    EXPECT_EQ(b.eqarg(k), 0.0f);
  }
  EXPECT_NEAR(b.speeds(3) / kDeg, 27.4966873, 1e-5);
  EXPECT_TRUE(contains(b.console, {"WARNING: Constituent MN2 not found", "Speed:    27.4966869    ",
                                   "Setting nodal factor to 1.0", "Setting equilibrium argument to 0.0"}))
      << ::testing::PrintToString(b.console);
  for (const std::string& l : b.console) EXPECT_EQ(l.find("STEADY"), std::string::npos) << l;
  EXPECT_NEAR(b.speeds(4) / kDeg, k1.speed, 1e-5);
  // Phases in radians: the water level's 30 k degrees, the velocities' 40 k and 50 k.
  EXPECT_NEAR(b.pha(1, 1), 30.0 * kDeg, 1e-5);
  EXPECT_NEAR(b.pha(2, 4), 120.0 * kDeg, 1e-5);
  EXPECT_NEAR(b.vel.upha(1, 2), 80.0 * kDeg, 1e-5);
  EXPECT_NEAR(b.vel.vpha(2, 4), 200.0 * kDeg, 1e-5);
  EXPECT_NEAR(b.vel.uamp(1, 3), 0.03, 1e-6);
  // The angle of the velocities in degrees, as the rotation takes it.
  EXPECT_EQ(b.dbangle, 30.0f);
  // The projection was given: no warning.
  EXPECT_FALSE(contains(b.console, {"WARNING: Tidal Database Horizontal Projection not specified"}));
}

TEST(TdbBoundaryInit, ABoundaryWithoutPointsGetsEmptyTables) {
  Setting s;
  const std::string path = write_ec2001(s.d, {{"K1", table_entry(2010, "K1").speed}});
  for (const char* name : {"EC2001", "LEPROVOST"}) {
    SCOPED_TRACE(name);
    Boundary b(name, path, {}, {"K1"});
    s.d.write("db/K1.legi", support::grid_file_text({"0. 348.", "-1. 1.", "12. 1.", "30 3", "999.9 999.9"}, 30, 3,
                                                    [](int, int) { return std::pair<double, double>{1.0, 2.0}; }));
    b.run_captured(std::string(name) == "EC2001");
    ASSERT_EQ(b.ntdbcon, 1);
    EXPECT_EQ(b.amp.size1(), 0);
    EXPECT_FLOAT_EQ(b.speeds(1), table_entry(2010, "K1").speed * 0.017453292f);
  }
}

TEST(TdbBoundaryInit, AssumesGeographicWhenTheDatabaseHasNoDatum) {
  Setting s;
  const std::string path = write_ec2001(s.d, {{"K1", table_entry(2010, "K1").speed}});
  Boundary b("EC2001", path, {{-75.3f, 35.7f}});
  PROJ_DEFAULT(b.dbproj);
  b.dbproj.hzone = 18;
  b.run_captured();
  EXPECT_TRUE(contains(b.console, {"WARNING: Tidal Database Horizontal Projection not specified",
                                   " Assuming Projection: Geographic, NAD83, degrees"}));
  PROJECTION_REC want = geographic();
  want.hzone = 18;
  EXPECT_EQ(b.dbproj, want);
  // Only the datum is looked at: a local system under a given datum stays as it is, and the
  // conversion refuses it.
  Boundary c("EC2001", path, {{-75.3f, 35.7f}});
  c.dbproj.hsystem = 22;
  lines_of_stop([&] { c.run(); });
  EXPECT_EQ(c.dbproj.hsystem, 22);
}

TEST(TdbBoundaryInit, StopsOnSpeedsAndNamesItCannotTake) {
  Setting s;
  const TableEntry m2 = table_entry(2010, "M2");
  const std::string path = write_ec2001(s.d, {{"K1", table_entry(2010, "K1").speed}, {"M2", m2.speed + 2e-4}});
  const struct {
    const char* name;
    Lines tail;
  } cases[] = {
      {"EC2001",
       {"ERROR: Invalide Constituent Speed found in Tidal Database", " Constituent Name: M2    ",
        " Tidal Database Speed:    28.9843025    ", " Actual Speed:    28.9841042    ", "Press any key to continue."}},
      {"leprovost", {"ERROR: Invalid Tidal Database Name ", "Press any key to continue."}},
      {"TPXO", {"ERROR: Tidal database TPXO is not supported", "Press any key to continue."}},
      {"TPXO7.2", {"ERROR: Tidal database TPXO is not supported", "Press any key to continue."}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Boundary b(c.name, path, {{-75.3f, 35.7f}});
    const Lines lines = lines_of_stop([&] { b.run(); });
    ASSERT_GE(lines.size(), c.tail.size());
    EXPECT_EQ(Lines(lines.end() - static_cast<long>(c.tail.size()), lines.end()), c.tail);
  }
}

// A global LeProvost grid whose row 2 (latitude 0) has amplitude 100 cm at phases 350, 10 and
// 350 degrees in columns 1 to 3 (longitudes 0, 12, 24); elsewhere 20 cm at 45 degrees.
std::string write_legi(const ScratchDir& d, const std::string& stem) {
  d.write("db/" + stem + ".legi",
          support::grid_file_text({"0. 348.", "-1. 1.", "12. 1.", "30 3", "999.9 999.9"}, 30, 3, [](int i, int j) {
            if (j == 2 && i <= 3) return std::pair<double, double>{100.0, i == 2 ? 10.0 : 350.0};
            return std::pair<double, double>{20.0, 45.0};
          }));
  return d.dir() + "db/";
}

TEST(TdbBoundaryInit, GivesGriddedDatabasesTheTableSpeedsOfTheStartYear) {
  for (int year : {2010, 1849}) {
    SCOPED_TRACE(year);
    Setting s(year);
    std::string path;
    for (const char* stem : {"M2", "L2", "MN2"}) path = write_legi(s.d, stem);
    Boundary b("LEPROVOST", path, {{12.0f, 0.0f}}, {"M2", "L2", "MN2"});
    try {
      b.run_captured();
    } catch (const RunStop&) {
      ADD_FAILURE() << "stopped: " << ::testing::PrintToString(b.console);
    }
    ASSERT_EQ(b.ntdbcon, 3);
    for (int k = 1; k <= 2; ++k) {
      const TableEntry t = table_entry(year, b.names(k));
      EXPECT_FLOAT_EQ(b.speeds(k), t.speed * 0.017453292f) << b.names(k);
      EXPECT_FLOAT_EQ(b.nodal(k), t.nodal) << b.names(k);
      EXPECT_FLOAT_EQ(b.eqarg(k), t.eqarg * 0.017453292f) << b.names(k);
      // A year outside 1850..2050 still has its own values, and L2 forces.
      EXPECT_NE(b.nodal(k), 1.0f) << b.names(k);
      EXPECT_GT(b.nodal(k), 0.0f) << b.names(k);
    }
    // Not in the table: the speed stays the mark.
    EXPECT_EQ(b.speeds(3), -1.0f * 0.017453292f);
    EXPECT_TRUE(contains(b.console, {"WARNING: Constituent MN2 not found", "Speed:   -1.00000000    "}));
    EXPECT_NEAR(b.pha(1, 1), 10.0 * kDeg, 1e-5);
  }
}

TEST(TdbBoundaryInit, SmoothsAmplitudesAndPhasesAsVectors) {
  Setting s;
  const std::string path = write_legi(s.d, "M2");
  const struct {
    int iter, width, width_after;
    bool smoothed;
  } cases[] = {{1, 3, 3, true}, {0, 3, 3, false}, {1, 1, 1, false}, {-999, 5, 5, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.iter) + " passes of width " + std::to_string(c.width));
    Boundary b("LEPROVOST", path, {{0.0f, 0.0f}, {12.0f, 0.0f}, {24.0f, 0.0f}}, {"M2"});
    b.smoothiter = c.iter;
    b.smoothwidth = c.width;
    b.run_captured();
    EXPECT_EQ(b.smoothwidth, c.width_after);
    if (c.smoothed) {
      // The middle point: the mean of the three vectors; the ends as they were (phases now
      // between -pi and pi).
      EXPECT_NEAR(b.amp(2, 1), 0.98651, 1e-5);
      EXPECT_NEAR(b.pha(2, 1), -0.05871, 1e-5);
      for (int p : {1, 3}) {
        EXPECT_NEAR(b.amp(p, 1), 1.0, 1e-5);
        EXPECT_NEAR(b.pha(p, 1), -10.0 * kDeg, 1e-5);
      }
    } else {
      EXPECT_NEAR(b.amp(2, 1), 1.0, 1e-5);
      EXPECT_NEAR(b.pha(2, 1), 10.0 * kDeg, 1e-5);
      EXPECT_NEAR(b.pha(1, 1), 350.0 * kDeg, 1e-4);
    }
  }
}

}  // namespace
}  // namespace tav
