// UTM and UPS point routines: zones, published coordinates, round trips, messages.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <proj.h>

#include <cmath>
#include <string>

#include "projection/proj_convert.h"
#include "projection/proj_engine.h"
#include "projection_fixture.h"

namespace tav::testing_projection {
namespace {

using ::testing::ElementsAre;

using UtmTest = ProjectionTest;

TEST_F(UtmTest, ZoneBandAndCentralMeridian) {
  struct Case {
    double lon, lat;
    int zone, band;
    double cm_deg;
  };
  const Case cases[] = {
      {-75.0, 30.0, 18, 13, -75.0},
      {-75.0, 85.0, 18, 21, 0.0},    // north cap: UPS about the Greenwich meridian
      {-75.0, -80.5, 18, -1, 0.0},   // south cap
      {-75.0, -3.0, 18, 9, -75.0},   // just south of the equator: a southern band
      {-75.0, 0.0, 18, 10, -75.0},
      {-75.0, 84.0, 18, 20, -75.0},  // band X reaches 84 degrees
      {5.0, 60.0, 32, 17, 9.0},      // 32V is widened west to 3 degrees E
      {2.0, 60.0, 31, 17, 3.0},
      {5.0, 55.9, 31, 16, 3.0},      // band U keeps the standard zones
      {0.5, 78.0, 31, 19, 3.0},      // Svalbard: 31X, 33X, 35X, 37X
      {10.0, 75.0, 33, 19, 15.0},
      {25.0, 80.0, 35, 20, 27.0},
      {40.0, 83.0, 37, 20, 39.0},
      {-3.0, 75.0, 30, 19, -3.0},    // west of Greenwich keeps the standard zone
      {180.0, 10.0, 61, 11, 183.0},  // the truncation gives zone 61 on the antimeridian
      {-180.0, 10.0, 1, 11, -177.0},
  };
  for (const Case& c : cases) {
    UtmDesignation d{};
    double cm = -1.0;
    UTM_ZONE(c.lon, c.lat, d, cm);
    EXPECT_EQ(d[0], c.zone) << c.lon << " " << c.lat;
    EXPECT_EQ(d[1], c.band) << c.lon << " " << c.lat;
    EXPECT_DOUBLE_EQ(cm, c.cm_deg * kRad) << c.lon << " " << c.lat;
  }
}

TEST_F(UtmTest, PublishedCoordinates) {
  double e = 0.0, n = 0.0;
  // WGS 84 on the equator at Greenwich, zone 31.
  LL2UTM(0.0, 0.0, e, n, 3.0 * kRad, 3);
  EXPECT_NEAR(e, 166021.443, 1e-3);
  EXPECT_NEAR(n, 0.0, 1e-3);

  // Snyder's transverse Mercator example, Clarke 1866, 40 30 N 73 30 W, zone 18 (printed to dm).
  LL2UTM(-73.5, 40.5, e, n, -75.0 * kRad, 1);
  EXPECT_NEAR(e, 627106.5, 0.05);
  EXPECT_NEAR(n, 4484124.4, 0.05);
  double lon = 0.0, lat = 0.0;
  UtmDesignation d{};
  double cm = 0.0;
  UTM_ZONE(-73.5, 40.5, d, cm);
  UTM2LL(e, n, lon, lat, d, 1);
  EXPECT_NEAR(lon, -73.5, 1e-9);
  EXPECT_NEAR(lat, 40.5, 1e-9);

  // The UPS North definition: EPSG guidance note 7-2, WGS 84, 73 N 44 E.
  double x = 44.0, y = 73.0;
  ASSERT_TRUE(ups_operation(3, 0.0, false)->forward(x, y));
  EXPECT_NEAR(x, 3320416.75, 0.005);
  EXPECT_NEAR(y, 632668.43, 0.005);
}

TEST_F(UtmTest, EquatorPolesAndHemispheres) {
  double e = 0.0, n = 0.0;
  LL2UTM(-75.0, 0.0, e, n, -75.0 * kRad, 3);
  EXPECT_NEAR(e, 500000.0, 1e-6);
  EXPECT_NEAR(n, 0.0, 1e-6);
  LL2UTM(-75.0, -1.0, e, n, -75.0 * kRad, 3);
  EXPECT_NEAR(e, 500000.0, 1e-6);
  EXPECT_LT(n, 10000000.0);
  EXPECT_GT(n, 10000000.0 - 111000.0);
  for (double lat : {90.0, -90.0}) {
    LL2UTM(30.0, lat, e, n, 0.0, 3);
    EXPECT_NEAR(e, 2000000.0, 1e-6) << lat;
    EXPECT_NEAR(n, 2000000.0, 1e-6) << lat;
  }
  // UPS South: the 0 meridian points north of the pole, 90 E east of it.
  LL2UTM(0.0, -85.0, e, n, 0.0, 3);
  EXPECT_NEAR(e, 2000000.0, 1e-6);
  EXPECT_GT(n, 2000000.0);
  LL2UTM(90.0, -85.0, e, n, 0.0, 3);
  EXPECT_GT(e, 2000000.0);
  EXPECT_NEAR(n, 2000000.0, 1e-6);
}

// Forward with UTM_ZONE's meridian, inverse with its designation: back to 1e-9 degrees (0.1 mm)
// on every ellipsoid, in both hemispheres, at the caps and in the special zones.
TEST_F(UtmTest, RoundTripsInBothHemispheres) {
  const double lats[] = {-89.0, -80.5, -79.9, -45.0, -3.9, -0.5, 0.5, 3.9, 30.0, 60.0, 79.0, 83.9, 85.0};
  const double lons[] = {-179.5, -122.3, -75.0, -3.2, 0.1, 5.0, 10.0, 44.0, 151.2, 179.9};
  for (int datum = 1; datum <= 3; ++datum) {
    for (double lat : lats) {
      for (double lon : lons) {
        UtmDesignation d{};
        double cm = 0.0, e = 0.0, n = 0.0, lon2 = 1e9, lat2 = 1e9;
        UTM_ZONE(lon, lat, d, cm);
        LL2UTM(lon, lat, e, n, cm, datum);
        EXPECT_GE(n, 0.0);
        UTM2LL(e, n, lon2, lat2, d, datum);
        EXPECT_NEAR(lat2, lat, 1e-9) << datum << " " << lon << " " << lat;
        EXPECT_NEAR(lon2, lon, 1e-9) << datum << " " << lon << " " << lat;
      }
    }
  }
}

// The zone meridians and false northings agree with PROJ's own UTM zones in every zone.
TEST_F(UtmTest, AgreesWithPackageZonesEverywhere) {
  for (int zone = 1; zone <= 60; ++zone) {
    for (bool south : {false, true}) {
      const std::string def =
          "+proj=utm +zone=" + std::to_string(zone) + (south ? " +south" : "") + " +ellps=WGS84";
      PJ* pj = proj_create(proj_context(), def.c_str());
      ASSERT_NE(pj, nullptr);
      const double lon = 6.0 * zone - 183.0 + 1.7, lat = south ? -33.3 : 33.3;
      const PJ_COORD ref = proj_trans(pj, PJ_FWD, proj_coord(lon * kRad, lat * kRad, 0, 0));
      proj_destroy(pj);
      UtmDesignation d{};
      double cm = 0.0, e = 0.0, n = 0.0;
      UTM_ZONE(lon, lat, d, cm);
      ASSERT_EQ(d[0], zone);
      LL2UTM(lon, lat, e, n, cm, 3);
      EXPECT_NEAR(e, ref.xy.x, 1e-6) << zone;
      EXPECT_NEAR(n, ref.xy.y, 1e-6) << zone;
    }
  }
}

TEST_F(UtmTest, MeridianOfADesignation) {
  struct Case {
    int zone, band;
    double cm_deg;
  };
  const Case cases[] = {{18, 13, -75.0}, {18, 9, -75.0}, {32, 17, 9.0},  {31, 19, 3.0},
                        {1, 10, -177.0}, {61, 10, 183.0}, {18, 21, 0.0}, {18, -1, 0.0}};
  for (const Case& c : cases) {
    double cm = -1.0;
    int status = -5;
    UTM_ZONE_MERIDIAN({c.zone, c.band}, cm, status);
    EXPECT_EQ(status, 0);
    EXPECT_DOUBLE_EQ(cm, c.cm_deg * kRad) << c.zone << " " << c.band;
  }
  EXPECT_TRUE(console_lines().empty());
  for (int zone : {62, 0, -3}) {
    double cm = 1.25;
    int status = 0;
    clear_console();
    UTM_ZONE_MERIDIAN({zone, 13}, cm, status);
    EXPECT_EQ(status, -1);
    EXPECT_EQ(cm, 1.25);
    EXPECT_THAT(console_lines(),
                ElementsAre(" Invalid grid zone format: " + std::to_string(zone) + " 13"));
  }
}

TEST_F(UtmTest, BadDatumOrZoneLeavesTheOutputs) {
  double e = 7.0, n = 8.0;
  LL2UTM(-75.0, 30.0, e, n, -75.0 * kRad, 4);
  EXPECT_EQ(e, 7.0);
  EXPECT_EQ(n, 8.0);
  EXPECT_THAT(console_lines(), ElementsAre(" Unknown datum: 4"));

  clear_console();
  double lon = 7.0, lat = 8.0;
  UTM2LL(500000.0, 0.0, lon, lat, {18, 13}, 0);
  EXPECT_THAT(console_lines(), ElementsAre(" Unknown datum: 0"));
  clear_console();
  UTM2LL(500000.0, 0.0, lon, lat, {62, 13}, 3);
  EXPECT_THAT(console_lines(),
              ElementsAre(" Invalid grid zone format: 62 13", " Unable to translate UTM to LL"));
  EXPECT_EQ(lon, 7.0);
  EXPECT_EQ(lat, 8.0);

  // A latitude beyond the pole is rejected by the package: nothing is written.
  clear_console();
  LL2UTM(-75.0, 95.0, e, n, 0.0, 3);
  EXPECT_EQ(e, 7.0);
  EXPECT_EQ(n, 8.0);
}

}  // namespace
}  // namespace tav::testing_projection
