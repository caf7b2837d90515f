// Wind and pressure curves: their sources, the conversion to grid-axis wind at 10 m, the
// interpolation in time with its forward-only index, the ramped Eulerian stress, and the
// inverse barometer on the tidal and water-level boundaries.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "boundary/boundary.h"
#include "datafile/olva.h"
#include "services/calendar.h"
#include "support/boundaries.h"
#include "support/stops.h"
#include "wind_fixture.h"

namespace tav::testing_met {
namespace {

// An XY series file of (time, value) pairs.
std::string xys(const std::vector<std::pair<float, float>>& points) {
  std::string s = "XYS 1 " + std::to_string(points.size()) + " \"series\"\n";
  for (const auto& [t, v] : points) s += std::to_string(t) + " " + std::to_string(v) + "\n";
  return s;
}

class WindCurve : public WindTest {
 protected:
  // A curve of speeds and directions at the given times, from two XY files; read and evaluated
  // at time t (hours) with ramp r.
  void read_xys(const std::vector<float>& t, const std::vector<float>& speed, const std::vector<float>& dir) {
    std::vector<std::pair<float, float>> s, d;
    for (size_t k = 0; k < t.size(); ++k) {
      s.emplace_back(t[k], speed[k]);
      d.emplace_back(t[k], dir[k]);
    }
    wind.windfile = write("speed.xys", xys(s));
    wind.windpath = write("dir.xys", xys(d));
    wind.windcurve_on = true;
    WIND_CURVE_INIT();
  }
  void at(float t, float r = 1.0f) {
    flow_time.timehrs = t;
    flow_time.ramp = r;
    WIND_CURVE_EVAL();
  }
  float speed() const { return std::hypot(wind.uwindc, wind.vwindc); }
};

// Three points, at 0, 1 and 2 h, from the north (the wind blows towards -y on an unrotated grid).
TEST_F(WindCurve, InterpolatesForwardAndHoldsTheEnds) {
  const std::vector<float> t = {0.0f, 1.0f, 2.0f}, s = {10.0f, 20.0f, 30.0f}, d = {0.0f, 0.0f, 0.0f};
  struct Row {
    float t;
    float speed;
    int interval;
  };
  const std::vector<Row> rows = {
      {0.5f, 15.0f, 1},         // the mean of the first two points
      {1.0f, 20.0f, 2},         // the interval 1-2 exactly at its start
      {1.0f - 5e-7f, 20.0f, 2}, // and just before it
      {1.0f - 2e-6f, 20.0f, 1}, // not earlier
      {1.5f, 25.0f, 2},
      {3.0f, 30.0f, 2},         // the last point after the curve
      {-1.0f, 10.0f, 1},        // the first before it
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.t);
    read_xys(t, s, d);
    at(r.t);
    EXPECT_EQ(wind.iwindcurve, r.interval);
    EXPECT_NEAR(speed(), r.speed, 1e-4f);
    EXPECT_NEAR(wind.vwindc, -r.speed, 1e-4f);
  }
  // Only forward: going back in time keeps the interval and clamps to its start.
  read_xys(t, s, d);
  at(1.5f);
  at(0.5f);
  EXPECT_EQ(wind.iwindcurve, 2);
  EXPECT_NEAR(speed(), 20.0f, 1e-4f);
}

TEST_F(WindCurve, DirectionsTurnIntoGridAxes) {
  struct Row {
    float dir, stored_angle;
    float u, v;  // per unit speed
  };
  const std::vector<Row> rows = {
      {0.0f, 0.0f, 0.0f, -1.0f},    // from the north: towards -y
      {90.0f, 0.0f, -1.0f, 0.0f},   // from the east: towards -x
      {270.0f, 0.0f, 1.0f, 0.0f},   // from the west: towards +x
      {180.0f, 360.0f, 0.0f, 1.0f}, // GRID_ANGLE 0 stores 360
      {0.0f, 90.0f, -1.0f, 0.0f},   // theta = direction + 180 + stored angle
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(std::to_string(r.dir) + " on " + std::to_string(r.stored_angle));
    grid.gridangle = r.stored_angle;
    read_xys({0.0f, 1.0f}, {10.0f, 10.0f}, {r.dir, r.dir});
    at(0.5f);
    EXPECT_NEAR(wind.uwindc, 10.0f * r.u, 1e-5f);
    EXPECT_NEAR(wind.vwindc, 10.0f * r.v, 1e-5f);
  }
}

TEST_F(WindCurve, AnemometerHeightAndWindFactorScaleOnce) {
  struct Row {
    float height, factor;
    double scale;
  };
  const std::vector<Row> rows = {
      {10.0f, 1.0f, 1.0}, {5.0f, 1.0f, 1.10409}, {10.0f, 1.1f, 1.1}, {5.0f, 1.1f, 1.1 * 1.10409}, {20.0f, 1.0f, 0.905724},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.height);
    wind.anemheight = r.height;
    wind.windfactor = r.factor;
    read_xys({0.0f, 1.0f}, {10.0f, 10.0f}, {270.0f, 270.0f});
    at(0.25f);
    EXPECT_NEAR(speed(), 10.0 * r.scale, 1e-4);
    EXPECT_NEAR(wind.uwindc, 10.0 * r.scale, 1e-4);
  }
}

TEST_F(WindCurve, EulerianStressIsRampedAndTheWindIsNot) {
  read_xys({0.0f, 1.0f}, {10.0f, 10.0f}, {270.0f, 270.0f});
  at(0.5f, 1.0f);
  // 0.0012 Cd(10) W^2 along +x.
  EXPECT_NEAR(wind.tauwindcx, 0.0012 * 0.0016146 * 100.0, 1e-4 * 1.9375e-4);
  EXPECT_NEAR(wind.tauwindcy, 0.0, 1e-9);  // cos(450 degrees) in float
  at(0.6f, 0.25f);
  EXPECT_NEAR(wind.tauwindcx, 0.25 * 1.9375e-4, 1e-4 * 1.9375e-4);
  at(0.7f, 0.0f);
  EXPECT_EQ(wind.tauwindcx, 0.0f);
  EXPECT_EQ(wind.tauwindcy, 0.0f);
  EXPECT_NEAR(wind.uwindc, 10.0f, 1e-5f);
}

TEST_F(WindCurve, LagrangianFrameLeavesTheStressAtZero) {
  wind.windframe = 1;
  read_xys({0.0f, 1.0f}, {10.0f, 12.0f}, {270.0f, 200.0f});
  at(0.5f);
  EXPECT_GT(speed(), 5.0f);
  EXPECT_EQ(wind.tauwindcx, 0.0f);
  EXPECT_EQ(wind.tauwindcy, 0.0f);
}

TEST_F(WindCurve, OnePointIsAConstantWind) {
  read_xys({3.0f}, {8.0f}, {270.0f});
  for (float t : {0.0f, 3.0f, 9.0f}) {
    at(t);
    EXPECT_NEAR(wind.uwindc, 8.0f, 1e-5f);
  }
}

TEST_F(WindCurve, OlvaAndTsdSources) {
  // OLVA: datasets "Times", "Magnitude", "Direction" of a group.
  {
    const std::string file = dir_.path("wind.h5");
    hid_t f = -1, g = -1;
    ASSERT_GE(ovCreateFile(file, true, f), 0);
    ASSERT_GE(ovCreateGenericGroup(f, "Winds/Buoy", g), 0);
    const std::vector<float> t = {0.0f, 2.0f}, m = {4.0f, 8.0f}, d = {90.0f, 90.0f};
    ASSERT_GE(ovWriteFloatProperty(g, "Times", 2, t.data(), -1), 0);
    ASSERT_GE(ovWriteFloatProperty(g, "Magnitude", 2, m.data(), -1), 0);
    ASSERT_GE(ovWriteFloatProperty(g, "Direction", 2, d.data(), -1), 0);
    ovCloseGroup(g);
    ovCloseFile(f);
    wind.windfile = file;
    wind.windpath = "Winds/Buoy";
    WIND_CURVE_INIT();
    EXPECT_EQ(wind.nwindcurve, 2);
    at(1.0f);
    EXPECT_NEAR(wind.uwindc, -6.0f, 1e-5f);
  }
  // ".tsd": seconds after the file's own start, 06:30 on the run's start day.
  {
    WIND_DEFAULT();
    double start = 0.0;
    DATETIME2JDAY(2013, 1, 15, 0, 0, 0, start);
    flow_time.startjday = start;
    wind.windfile = write("wind.tsd",
                          "TIME_SERIES\n\"Wind\" \"Buoy\" 3 2 \"01/15/2013 06:30:00\"\n"
                          "0.0 5.0 270.0\n3600.0 7.0 270.0\n");
    WIND_CURVE_INIT();
    ASSERT_EQ(wind.nwindcurve, 2);
    EXPECT_FLOAT_EQ(wind.windcurve_t(1), 6.5f);
    EXPECT_FLOAT_EQ(wind.windcurve_t(2), 7.5f);
    at(7.0f);
    EXPECT_NEAR(wind.uwindc, 6.0f, 1e-5f);
  }
}

// Yearly station files keep repeated times: the observation half an hour before the start and
// the start's own both stand at time 0, and a file may list one time twice. The curve takes the
// later of two there, also as its last interval, instead of dividing 0 by 0.
TEST_F(WindCurve, StationFilesWithRepeatedTimes) {
  DATETIME2JDAY(2014, 6, 1, 0, 0, 0, flow_time.startjday);
  flow_time.durrun = 2.0f;
  write("42040h2014.txt",
        "#YY  MM DD hh mm WDIR WSPD GST  WVHT   DPD   APD MWD   PRES\n#yr  mo dy hr mn degT m/s  m/s     m   sec   sec degT   hPa\n"
        "2014 05 31 23 30 270  2.0  3.0 99.00 99.00 99.00 999 1010.0\n"
        "2014 06 01 00 00 270  3.0  3.0 99.00 99.00 99.00 999 1010.0\n"
        "2014 06 01 01 00 270  5.0  3.0 99.00 99.00 99.00 999 1010.0\n"
        "2014 06 01 01 00 270  6.0  3.0 99.00 99.00 99.00 999 1010.0\n");
  wind.windfile = "42040.txt";
  wind.windpath = dir_.dir();
  {
    support::ConsoleCapture quiet;
    WIND_CURVE_INIT();
  }
  ASSERT_EQ(wind.nwindcurve, 4);
  at(0.0f);
  EXPECT_NEAR(wind.uwindc, 3.0f, 1e-5f);
  at(0.5f);
  EXPECT_NEAR(wind.uwindc, 4.0f, 1e-5f);
  at(1.0f);
  EXPECT_NEAR(wind.uwindc, 6.0f, 1e-5f);
}

// A curve that reads nothing, or cannot be interpolated, stops instead of leaving the run
// without its wind.
TEST_F(WindCurve, UnreadableCurvesStop) {
  const std::string speed = write("speed.xys", xys({{0.0f, 5.0f}, {1.0f, 6.0f}}));
  const std::string dir3 = write("dir3.xys", xys({{0.0f, 90.0f}, {1.0f, 90.0f}, {2.0f, 90.0f}}));
  const std::string onecol = write("one.tsd", "\"Wind\" \"Buoy\" 2 2 \"01/15/2013 06:30:00\"\n0.0 5.0\n60.0 6.0\n");
  const std::string unknown = write("wind.dat", "0 5 90\n");
  const std::string upper = write("wind.XYS", xys({{0.0f, 5.0f}}));
  hid_t f = -1;
  const std::string empty_h5 = dir_.path("empty.h5");
  ASSERT_GE(ovCreateFile(empty_h5, true, f), 0);
  ovCloseFile(f);
  struct Row {
    std::string file, path;
    std::vector<std::string> lines;
  };
  const std::vector<Row> rows = {
      {speed, dir3,
       {"ERROR: Time series length in wind speed and direction ", "  files do not match.",
        "  Press any key to continue."}},
      {onecol, "",
       {onecol + " read succesfully", "ERROR: Wind curve file " + onecol + " needs speed and direction columns",
        "  Press any key to continue."}},
      {unknown, "", {"ERROR: Could not read wind curve: " + unknown, "  Press any key to continue."}},
      {upper, speed, {"ERROR: Could not read wind curve: " + upper, "  Press any key to continue."}},
      {empty_h5, "Winds/None", {"ERROR: Could not read wind curve: " + empty_h5, "  Press any key to continue."}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.file);
    WIND_DEFAULT();
    wind.windfile = r.file;
    wind.windpath = r.path;
    EXPECT_EQ(support::lines_of_stop([] { WIND_CURVE_INIT(); }), r.lines);
  }
}

// ---- Pressure curve -----------------------------------------------------------------------------

class PressureCurve : public WindTest {
 protected:
  void read(const std::vector<std::pair<float, float>>& points) {
    write("pres.xys", xys(points));
    wind.presfile = "pres.xys";  // beside the control file
    wind.prescurve_on = true;
    PRES_CURVE_INIT();
  }
  // The boundary update, then the pressure curve, as a flow step begins.
  void step(float t, float r) {
    flow_time.timehrs = t;
    flow_time.ramp = r;
    BOUND_UPDATE();
    PRES_CURVE_EVAL();
  }
};

TEST_F(PressureCurve, InverseBarometerOnTidalAndWaterLevelBoundariesOnly) {
  // Two records of each kind: every cell of every record is raised.
  support::add_record<TIDAL_BC>({{1, 3}, {5, 3}}).wseoffset = 0.25f;
  support::add_record<WSE_BC>({{4, 1}, {8, 1}}).wseconst = -0.5f;
  support::add_record<TIDAL_BC>({{2, 1}}).wseoffset = 0.25f;
  support::add_record<WSE_BC>({{3, 1}, {7, 1}}).wseconst = -0.5f;
  struct Row {
    float p;        // mb, the whole curve
    float ramp;
    double rise;    // m
  };
  // (1010 - p) 100 / (1025 9.81): 1 cm per millibar.
  const std::vector<Row> rows = {{1000.0f, 1.0f, 0.0994505}, {1020.0f, 1.0f, -0.0994505}, {1000.0f, 0.0f, 0.0},
                                 {1000.0f, 0.5f, 0.0497253}, {1010.0f, 1.0f, 0.0}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.p);
    read({{0.0f, r.p}, {10.0f, r.p}});
    for (float t : {0.1f, 0.2f, 0.3f}) {
      // Every step from the level the boundary update sets (ramped from 0): the rise does not
      // accumulate.
      step(t, r.ramp);
      for (int k = 1; k <= 2; ++k) {
        ASSERT_EQ(bnd.tidalbc(k).wsebnd.size(), bnd.tidalbc(k).nbcells);
        ASSERT_EQ(bnd.wsebc(k).wsebnd.size(), bnd.wsebc(k).nbcells);
        for (float x : bnd.tidalbc(k).wsebnd) EXPECT_NEAR(x, 0.25 * r.ramp + r.rise, 1e-6) << "tidal " << k;
        for (float x : bnd.wsebc(k).wsebnd) EXPECT_NEAR(x, -0.5 * r.ramp + r.rise, 1e-6) << "level " << k;
      }
    }
  }
  // Another kind is left alone.
  MULTI_WSE_BC& multi = support::add_record<MULTI_WSE_BC>({{2, 3}});
  multi.wsebnd.fill(0.75f);
  read({{0.0f, 1000.0f}});
  flow_time.ramp = 1.0f;
  PRES_CURVE_EVAL();
  EXPECT_EQ(multi.wsebnd(1), 0.75f);
}

TEST_F(PressureCurve, LinearInTimeAndHeldAtTheEnds) {
  WSE_BC& level = support::add_record<WSE_BC>({{4, 1}});
  read({{1.0f, 1000.0f}, {3.0f, 1020.0f}, {5.0f, 1010.0f}});
  const double cm = 100.0 / 1025.0 / 9.81;  // m per mb
  const std::vector<std::pair<float, double>> rows = {{0.0f, 10 * cm}, {2.0f, 0.0}, {3.0f, -10 * cm},
                                                      {4.0f, -5 * cm}, {9.0f, 0.0}};
  for (const auto& [t, eta] : rows) {
    step(t, 1.0f);
    EXPECT_NEAR(level.wsebnd(1), eta, 1e-6) << t;
  }
}

TEST_F(PressureCurve, PressureOutputIsTheCurvesWhereNoFieldGivesOne) {
  read({{0.0f, 1000.0f}});
  wind.pressatm.resize(grid.ncellsD);
  flow_time.ramp = 1.0f;
  PRES_CURVE_EVAL();
  for (float p : wind.pressatm) EXPECT_NEAR(p, 100000.0f, 0.05f);
  flow_time.ramp = 0.5f;
  PRES_CURVE_EVAL();
  for (float p : wind.pressatm) EXPECT_NEAR(p, 100500.0f, 0.05f);
}

TEST_F(PressureCurve, MissingFileStops) {
  wind.presfile = "nowhere.xys";
  const auto lines = support::lines_of_stop([] { PRES_CURVE_INIT(); });
  EXPECT_EQ(lines, (std::vector<std::string>{"ERROR: Atmospheric Pressure Curve File: " + dir_.dir() +
                                                 "nowhere.xys not found",
                                             "  Press any key to continue."}));
  // The error reaches the log as well.
  EXPECT_NE(log_text().find("ERROR: Atmospheric Pressure Curve File: "), std::string::npos);
}

}  // namespace
}  // namespace tav::testing_met
