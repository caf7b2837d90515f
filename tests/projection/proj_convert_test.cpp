// PROJ_CONVERT: the record checks and their stops, the pairs each datum converts, units, zones,
// the grid's average latitude on the UTM side, and results equal to the point routines'.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <tuple>
#include <vector>

#include "core/text.h"
#include "projection/proj_convert.h"
#include "projection/proj_engine.h"
#include "projection_fixture.h"

namespace tav::testing_projection {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;

Array1<float> pts(std::vector<float> v) {
  Array1<float> a(static_cast<int>(v.size()));
  for (int i = 1; i <= a.size(); ++i) a(i) = v[static_cast<size_t>(i - 1)];
  return a;
}

class ProjConvertTest : public ProjectionTest {
 protected:
  // Converts one point and returns it.
  std::pair<float, float> convert(const PROJECTION_REC& from, const PROJECTION_REC& to, float x,
                                  float y) {
    Array1<float> xs = pts({x}), ys = pts({y});
    PROJ_CONVERT(from, to, 1, xs, ys);
    return {xs(1), ys(1)};
  }
};

std::string word40(const char* w) { return pad(w, 40); }

TEST_F(ProjConvertTest, RecordsThatCannotBeConvertedStopTheRun) {
  struct Case {
    const char* what;
    PROJECTION_REC from, to;
    int n;
    std::vector<std::string> lines;  // console, the pause line included
  };
  const std::string datum = "ERROR: All grids must have a coordinate datum defined";
  const std::string system = "ERROR: All grids must have a coordinate system defined";
  const std::string press = "  Press any key to continue.";
  const Case cases[] = {
      {"local datum", rec(LOCAL_DATUM, GEO, 0, DEGREES), rec(NAD83, UTM, 17, METERS), 2, {datum}},
      {"local datum on the target", rec(NAD83, GEO, 0, DEGREES), rec(LOCAL_DATUM, UTM, 17, METERS),
       2, {datum}},
      {"datum code out of the table", rec(7, GEO, 0, DEGREES), rec(7, GEO, 0, DEGREES), 2, {datum}},
      {"local system, no points", rec(NAD83, GEO, 0, DEGREES), rec(NAD83, LOCAL_SYSTEM, 0, METERS),
       0, {system}},
      {"local datum before local system", rec(LOCAL_DATUM, LOCAL_SYSTEM, 0, METERS),
       rec(NAD83, GEO, 0, DEGREES), 2, {datum}},
      {"two datums", rec(NAD27, GEO, 0, DEGREES), rec(NAD83, GEO, 0, DEGREES), 2,
       {"ERROR: Cannot convert between different Horizontal Projections"}},
      {"NAD83 degrees to radians", rec(NAD83, GEO, 0, DEGREES), rec(NAD83, GEO, 0, RADIANS), 2,
       {"ERROR: Cannot convert from " + word40("GEOGRAPHIC") + " to " + word40("GEOGRAPHIC"),
        press}},
      {"NAD83 UTM to State Plane", rec(NAD83, UTM, 17, METERS), rec(NAD83, SP, 901, METERS), 2,
       {"ERROR: Cannot convert from " + word40("UTM") + " to " + word40("STATE_PLANE"), press}},
      {"NAD83 one zone, two units", rec(NAD83, UTM, 17, METERS), rec(NAD83, UTM, 17, FEET), 0,
       {"ERROR: Cannot convert from " + word40("UTM") + " to " + word40("UTM"), press}},
      {"NAD83 Mercator", rec(NAD83, MERCATOR, 0, METERS), rec(NAD83, GEO, 0, DEGREES), 2,
       {"ERROR: Cannot convert from " + word40("MERCATOR") + " to " + word40("GEOGRAPHIC"),
        press}},
      {"NAD27 Mercator", rec(NAD27, GEO, 0, DEGREES), rec(NAD27, MERCATOR, 0, METERS), 2,
       {"ERROR: Cannot convert from " + word40("GEOGRAPHIC") + " to " + word40("MERCATOR"),
        press}},
      {"NAD83 zone not in the survey", rec(NAD83, GEO, 0, DEGREES), rec(NAD83, SP, 2101, METERS), 2,
       {" IMPROPER STATE ZONE CODE-2101", "ERROR: Cannot convert State Plane zone 2101"}},
      {"NAD83 zone without constants", rec(NAD83, SP, 5300, METERS), rec(NAD83, GEO, 0, DEGREES), 0,
       {" THE ZONE CONSTANTS ARE NOT YET AVAILABLE FOR -5300",
        "ERROR: Cannot convert State Plane zone 5300"}},
      {"NAD83 zone never set", rec(NAD83, GEO, 0, DEGREES), rec(NAD83, SP, 0, METERS), 2,
       {"ERROR: Cannot convert State Plane zone 0"}},
      {"bad zone in an equal pair", rec(NAD83, SP, 2101, METERS), rec(NAD83, SP, 2101, METERS), 2,
       {" IMPROPER STATE ZONE CODE-2101", "ERROR: Cannot convert State Plane zone 2101"}},
      {"NAD27 zone not in its table", rec(NAD27, SP, 1600, FEET), rec(NAD27, GEO, 0, DEGREES), 2,
       {"ERROR: Cannot convert State Plane zone 1600"}},
      {"NAD83 UTM zone 0", rec(NAD83, GEO, 0, DEGREES), rec(NAD83, UTM, 0, METERS), 2,
       {"ERROR: Cannot convert UTM zone 0"}},
      {"NAD83 southern zone number", rec(NAD83, UTM, -17, METERS), rec(NAD83, GEO, 0, DEGREES), 2,
       {"ERROR: Cannot convert UTM zone -17"}},
      {"NAD27 UTM zone 61", rec(NAD27, UTM, 61, METERS), rec(NAD27, GEO, 0, DEGREES), 2,
       {"ERROR: Cannot convert UTM zone 61"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    clear_console();
    Array1<float> x = pts({-80.0f, 1.5f}), y = pts({27.0f, 2.5f});
    const RunStop s = expect_stop([&] { PROJ_CONVERT(c.from, c.to, c.n, x, y); });
    EXPECT_EQ(s.status, 1);
    EXPECT_TRUE(s.wait);
    EXPECT_THAT(console_lines(), ElementsAreArray(c.lines));
    EXPECT_EQ(x, pts({-80.0f, 1.5f}));
    EXPECT_EQ(y, pts({27.0f, 2.5f}));
  }
  // Every ERROR line is in the log too.
  for (const std::string& line : log_lines()) EXPECT_THAT(line, HasSubstr("ERROR: "));
  EXPECT_EQ(log_lines().size(), std::size(cases));
}

// A point the package rejects stops the run with its number and the package's reason, and no
// point of the list is changed.
TEST_F(ProjConvertTest, RejectedPointStopsWithPackageMessage) {
  for (int datum : {NAD27, NAD83}) {
    clear_console();
    Array1<float> x = pts({-75.0f, -75.0f, -75.0f}), y = pts({30.0f, 95.0f, 31.0f});
    const RunStop s = expect_stop(
        [&] { PROJ_CONVERT(rec(datum, GEO, 0, DEGREES), rec(datum, UTM, 18, METERS), 3, x, y); });
    EXPECT_EQ(s.status, 1);
    const auto lines = console_lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_THAT(lines[0], HasSubstr("ERROR: Projection conversion failed for point 2: "));
    EXPECT_GT(lines[0].size(), std::string("ERROR: Projection conversion failed for point 2: ").size());
    EXPECT_EQ(x, pts({-75.0f, -75.0f, -75.0f}));
    EXPECT_EQ(y, pts({30.0f, 95.0f, 31.0f}));
  }
}

TEST_F(ProjConvertTest, EqualRecordsLeaveThePoints) {
  struct Case {
    PROJECTION_REC from, to;
  };
  const Case cases[] = {
      {rec(NAD83, UTM, 17, METERS), rec(NAD83, UTM, 17, METERS)},
      {rec(NAD83, SP, 901, FEET), rec(NAD83, SP, 901, FEET)},
      {rec(NAD27, UTM, -20, FEET), rec(NAD27, UTM, -20, FEET)},
      {rec(NAD83, GEO, 3, DEGREES), rec(NAD83, GEO, 99, DEGREES)},  // a geographic zone means nothing
      {rec(NAD27, MERCATOR, 1, METERS), rec(NAD27, MERCATOR, 2, METERS)},
  };
  for (const Case& c : cases) {
    Array1<float> x = pts({1e9f, -3.0f}), y = pts({7.0f, 1e-9f});
    PROJ_CONVERT(c.from, c.to, 2, x, y);
    EXPECT_EQ(x, pts({1e9f, -3.0f}));
    EXPECT_EQ(y, pts({7.0f, 1e-9f}));
  }
  // NAD27 with no points never looks at the systems.
  Array1<float> x, y;
  PROJ_CONVERT(rec(NAD27, GEO, 0, DEGREES), rec(NAD27, MERCATOR, 0, METERS), 0, x, y);
  EXPECT_TRUE(console_lines().empty());
}

// The float results are the double point routines' results rounded to float.
TEST_F(ProjConvertTest, ResultsAreThePointRoutinesRounded) {
  grid.avglat = 27.0f;
  const auto [e, n] = convert(rec(NAD83, GEO, 0, DEGREES), rec(NAD83, SP, 901, METERS), -80.0f, 27.0f);
  double nd = 0.0, ed = 0.0;
  SPCS83_GEO2GRID(80.0, 27.0, {901, 0, 0}, false, nd, ed);
  EXPECT_EQ(e, static_cast<float>(ed));
  EXPECT_EQ(n, static_cast<float>(nd));

  const auto [ue, un] = convert(rec(NAD83, GEO, 0, DEGREES), rec(NAD83, UTM, 17, METERS), -80.0f, 27.0f);
  double uee = 0.0, unn = 0.0;
  LL2UTM(-80.0, 27.0, uee, unn, -81.0 * kRad, 3);
  EXPECT_NEAR(ue, static_cast<float>(uee), 1e-9);
  EXPECT_EQ(un, static_cast<float>(unn));

  // Grid to geographic: the inverse routines, in degrees.
  const float ef = e, nf = n;
  const auto [lon, lat] = convert(rec(NAD83, SP, 901, METERS), rec(NAD83, GEO, 0, DEGREES), ef, nf);
  double latr = 0.0, lonw = 0.0;
  SPCS83_GRID2GEO(nf, ef, {901, 0, 0}, latr, lonw);
  EXPECT_FLOAT_EQ(lat, static_cast<float>(latr / kRad));
  EXPECT_FLOAT_EQ(lon, static_cast<float>(-lonw / kRad));
  EXPECT_NEAR(lon, -80.0f, 1e-5f);
  EXPECT_NEAR(lat, 27.0f, 1e-5f);
}

// NAD83 State Plane takes longitudes with their sign dropped and gives them back negative west
// of Greenwich; a point west of the antimeridian (Alaska zone 10) comes back east, positive.
TEST_F(ProjConvertTest, Nad83StatePlaneLongitudes) {
  const PROJECTION_REC geo = rec(NAD83, GEO, 0, DEGREES), sp = rec(NAD83, SP, 901, METERS);
  EXPECT_EQ(convert(geo, sp, -80.0f, 27.0f), convert(geo, sp, 80.0f, 27.0f));

  double n = 0.0, e = 0.0;
  SPCS83_GEO2GRID(188.0, 52.0, {5010, 0, 0}, false, n, e);  // 172 degrees east
  const auto [lon, lat] = convert(rec(NAD83, SP, 5010, METERS), geo, static_cast<float>(e),
                                  static_cast<float>(n));
  EXPECT_NEAR(lon, 172.0f, 1e-4f);
  EXPECT_NEAR(lat, 52.0f, 1e-4f);
}

// UTM or State Plane records whose zones differ convert through geographic coordinates.
TEST_F(ProjConvertTest, ZoneChangesGoThroughGeographic) {
  grid.avglat = 35.0f;
  for (int datum : {NAD27, NAD83}) {
    const int ellipsoid = datum == NAD27 ? 1 : 3;
    double e17 = 0.0, n17 = 0.0, e18 = 0.0, n18 = 0.0;
    LL2UTM(-78.0, 35.0, e17, n17, -81.0 * kRad, ellipsoid);
    LL2UTM(-78.0, 35.0, e18, n18, -75.0 * kRad, ellipsoid);
    const auto [e, n] = convert(rec(datum, UTM, 17, METERS), rec(datum, UTM, 18, METERS),
                                static_cast<float>(e17), static_cast<float>(n17));
    // The float input is off by up to half an ulp (0.25 m in the northing).
    EXPECT_NEAR(e, e18, 0.3) << datum;
    EXPECT_NEAR(n, n18, 0.3) << datum;
  }
  // State Plane Florida East to Florida West, NAD83.
  double ne = 0.0, ee = 0.0, nw = 0.0, ew = 0.0;
  SPCS83_GEO2GRID(81.5, 27.5, {901, 0, 0}, false, ne, ee);
  SPCS83_GEO2GRID(81.5, 27.5, {902, 0, 0}, false, nw, ew);
  const auto [e, n] = convert(rec(NAD83, SP, 901, METERS), rec(NAD83, SP, 902, METERS),
                              static_cast<float>(ee), static_cast<float>(ne));
  EXPECT_NEAR(e, ew, 0.1);
  EXPECT_NEAR(n, nw, 0.1);
}

// Both records' units are converted: radians, seconds, US survey feet.
TEST_F(ProjConvertTest, UnitsOfBothRecords) {
  const float lonr = static_cast<float>(-80.5 * kRad), latr = static_cast<float>(27.25 * kRad);
  double nd = 0.0, ed = 0.0;
  SPCS83_GEO2GRID(-lonr / kRad, latr / kRad, {901, 0, 0}, false, nd, ed);
  const auto [ef, nf] = convert(rec(NAD83, GEO, 0, RADIANS), rec(NAD83, SP, 901, FEET), lonr, latr);
  // Feet of 1200/3937 m, to the float's resolution (1/16 ft at 800000 ft).
  EXPECT_NEAR(ef, ed / kUsFoot, 0.04);
  EXPECT_NEAR(nf, nd / kUsFoot, 0.04);
  EXPECT_GT(std::fabs(ef - ed / 0.3048), 1.0);  // not international feet

  const auto [lon, lat] =
      convert(rec(NAD83, SP, 901, FEET), rec(NAD83, GEO, 0, SECONDS), ef, nf);
  EXPECT_NEAR(lon, lonr / kRad * 3600.0, 0.05);
  EXPECT_NEAR(lat, latr / kRad * 3600.0, 0.05);

  // NAD27 converts between any units, geographic ones included.
  const auto [rx, ry] = convert(rec(NAD27, GEO, 0, DEGREES), rec(NAD27, GEO, 0, RADIANS), -96.0f, 28.5f);
  EXPECT_FLOAT_EQ(rx, static_cast<float>(-96.0 * kRad));
  EXPECT_FLOAT_EQ(ry, static_cast<float>(28.5 * kRad));
  const auto [ux, uy] = convert(rec(NAD27, UTM, 14, METERS), rec(NAD27, UTM, 14, FEET), 600000.0f, 3e6f);
  EXPECT_FLOAT_EQ(ux, static_cast<float>(600000.0 / kUsFoot));
  EXPECT_FLOAT_EQ(uy, static_cast<float>(3e6 / kUsFoot));
}

// NAD27 Texas South Central (EPSG guidance note 7-2) in feet and in metres, from geographic and
// from UTM zone 14.
TEST_F(ProjConvertTest, Nad27StatePlane) {
  const PROJECTION_REC geo = rec(NAD27, GEO, 0, DEGREES);
  const auto [xf, yf] = convert(geo, rec(NAD27, SP, 4204, FEET), -96.0f, 28.5f);
  EXPECT_EQ(xf, static_cast<float>(2963503.91));
  EXPECT_EQ(yf, static_cast<float>(254759.80));
  const auto [xm, ym] = convert(geo, rec(NAD27, SP, 4204, METERS), -96.0f, 28.5f);
  EXPECT_NEAR(xm, 903277.80, 0.04);
  EXPECT_NEAR(ym, 77650.94, 0.01);  // half an ulp of the float more than the printed digits

  double e = 0.0, n = 0.0;
  LL2UTM(-96.0, 28.5, e, n, -99.0 * kRad, 1);
  const auto [xu, yu] = convert(rec(NAD27, UTM, 14, METERS), rec(NAD27, SP, 4204, FEET),
                                static_cast<float>(e), static_cast<float>(n));
  EXPECT_NEAR(xu, 2963503.91, 1.0);
  EXPECT_NEAR(yu, 254759.80, 1.0);
  // A negative NAD27 zone is the southern hemisphere, with the false northing 10000000 m.
  double es = 0.0, ns = 0.0;
  LL2UTM(-58.5, -34.5, es, ns, -57.0 * kRad, 1);
  const auto [xs, ys] = convert(geo, rec(NAD27, UTM, -21, METERS), -58.5f, -34.5f);
  EXPECT_EQ(xs, static_cast<float>(es));
  EXPECT_EQ(ys, static_cast<float>(ns));
  EXPECT_GT(ys, 6e6f);
}

// NAD83 UTM takes the hemisphere, and UPS, from the grid's average latitude, so one grid's points
// share one projection even where they straddle the equator.
TEST_F(ProjConvertTest, Nad83UtmFollowsTheAverageLatitude) {
  const PROJECTION_REC geo = rec(NAD83, GEO, 0, DEGREES), utm = rec(NAD83, UTM, 18, METERS);
  double north = 0.0, east = 0.0;
  LL2UTM(-75.0, 0.5, east, north, -75.0 * kRad, 3);  // on its own, a northern point
  ASSERT_GT(north, 55000.0);
  grid.avglat = -2.0f;
  auto [e, n] = convert(geo, utm, -75.0f, 0.5f);
  EXPECT_EQ(n, static_cast<float>(north + 10000000.0));
  auto [lon, lat] = convert(utm, geo, e, n);
  EXPECT_NEAR(lat, 0.5f, 1e-5f);
  EXPECT_NEAR(lon, -75.0f, 1e-5f);

  grid.avglat = 2.0f;
  std::tie(e, n) = convert(geo, utm, -75.0f, -0.5f);
  EXPECT_EQ(n, static_cast<float>(-north));

  // Near the pole the zone's meridian gives way to UPS about the Greenwich meridian.
  grid.avglat = 86.0f;
  double ue = 0.0, un = 0.0;
  LL2UTM(-75.0, 86.0, ue, un, 0.0, 3);
  std::tie(e, n) = convert(geo, utm, -75.0f, 86.0f);
  EXPECT_EQ(e, static_cast<float>(ue));
  EXPECT_EQ(n, static_cast<float>(un));
  std::tie(lon, lat) = convert(utm, geo, e, n);
  EXPECT_NEAR(lat, 86.0f, 1e-5f);
  EXPECT_NEAR(lon, -75.0f, 1e-4f);
}

// Batched conversion in the package gives the per-point results exactly.
TEST_F(ProjConvertTest, BatchMatchesPointByPoint) {
  for (const GeoGridOp* op : {spcs_operation(1, 4601), spcs_operation(0, 4204),
                              utm_operation(3, -123.0, false)}) {
    ASSERT_NE(op, nullptr);
    std::vector<double> x, y;
    for (int i = 0; i < 50; ++i) {
      x.push_back(-122.9 + 0.01 * i);
      y.push_back(47.1 + 0.013 * i);
    }
    x.push_back(-122.0);
    y.push_back(95.0);  // rejected
    std::vector<double> bx = x, by = y;
    EXPECT_EQ(op->forward_batch(bx.data(), by.data(), bx.size()), x.size() - 1);
    for (size_t i = 0; i + 1 < x.size(); ++i) {
      double px = x[i], py = y[i];
      ASSERT_TRUE(op->forward(px, py));
      EXPECT_EQ(bx[i], px) << i;
      EXPECT_EQ(by[i], py) << i;
    }
    EXPECT_EQ(bx.back(), HUGE_VAL);
  }
}

}  // namespace
}  // namespace tav::testing_projection
