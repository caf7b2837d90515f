// State Plane points and the FIPS -> EPSG zone tables: published coordinates, zone origins, zone
// lists and messages, every zone resolved in PROJ's database and round-tripped.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <proj.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>
#include <string>

#include "core/text.h"
#include "projection/proj_convert.h"
#include "projection/proj_engine.h"
#include "projection_fixture.h"

namespace tav::testing_projection {
namespace {

using ::testing::ElementsAre;

using SpcsTest = ProjectionTest;

// Degrees and minutes.
constexpr double dm(int d, int m) { return d + m / 60.0; }

TEST_F(SpcsTest, PublishedCoordinates) {
  struct Case {
    int zone;
    double lon_west, lat, easting, northing, tol;
  };
  const Case cases[] = {
      // Washington North, two points of a PROJ-based survey test (metres, printed to mm).
      {4601, 122.288293317482, 47.6685794512116, 390738.989, 75366.803, 1e-3},
      {4601, 122.30502529, 47.65458077, 389452.883, 73834.595, 1e-3},
      // Zone origins: the false easting and northing at the latitude and meridian of origin.
      {101, dm(85, 50), dm(30, 30), 200000.0, 0.0, 1e-3},
      {501, dm(105, 30), dm(39, 20), 914401.8289, 304800.6096, 1e-3},
      {4202, dm(98, 30), dm(31, 40), 600000.0, 2000000.0, 1e-3},
      {5200, dm(66, 26), dm(17, 50), 200000.0, 200000.0, 1e-3},
      {1600, dm(85, 45), dm(36, 20), 1500000.0, 1000000.0, 1e-3},
  };
  for (const Case& c : cases) {
    double n = 0.0, e = 0.0;
    SPCS83_GEO2GRID(c.lon_west, c.lat, {c.zone, 0, 0}, false, n, e);
    EXPECT_NEAR(e, c.easting, c.tol) << c.zone;
    EXPECT_NEAR(n, c.northing, c.tol) << c.zone;
    // And back, in radians with the longitude positive west.
    double lat = 0.0, lon = 0.0;
    SPCS83_GRID2GEO(n, e, {c.zone, 0, 0}, lat, lon);
    EXPECT_NEAR(lat, c.lat * kRad, 1e-12) << c.zone;
    EXPECT_NEAR(lon, c.lon_west * kRad, 1e-12) << c.zone;
  }
  EXPECT_TRUE(console_lines().empty());
}

// NAD27 Texas South Central (EPSG guidance note 7-2): 28 30 N 96 W in US survey feet.
TEST_F(SpcsTest, Nad27TexasSouthCentral) {
  double x = -96.0, y = 28.5;
  ASSERT_TRUE(spcs_operation(0, 4204)->forward(x, y));
  EXPECT_NEAR(x / kUsFoot, 2963503.91, 0.005);
  EXPECT_NEAR(y / kUsFoot, 254759.80, 0.005);
  EXPECT_NEAR(x, 903277.80, 0.005);
  EXPECT_NEAR(y, 77650.94, 0.005);
}

TEST_F(SpcsTest, ZoneListsAndTheEastSwitch) {
  const double lon = 80.0, lat = 27.5;
  double n901 = 0.0, e901 = 0.0, n902 = 0.0, e902 = 0.0;
  SPCS83_GEO2GRID(lon, lat, {901, 0, 0}, false, n901, e901);
  SPCS83_GEO2GRID(lon, lat, {902, 0, 0}, false, n902, e902);
  ASSERT_NE(e901, e902);  // the two zones have different meridians
  double n = 0.0, e = 0.0;
  SPCS83_GEO2GRID(lon, lat, {901, 902, 0}, false, n, e);
  EXPECT_EQ(e, e902);
  EXPECT_EQ(n, n902);
  SPCS83_GEO2GRID(lon, lat, {901, 0, 902}, false, n, e);  // the list ends at its first 0
  EXPECT_EQ(e, e901);
  EXPECT_EQ(n, n901);
  // An east longitude of 280 is 80 degrees west.
  SPCS83_GEO2GRID(280.0, lat, {901, 0, 0}, true, n, e);
  EXPECT_NEAR(e, e901, 1e-6);
  EXPECT_NEAR(n, n901, 1e-6);
  // A bad zone in the list is reported and skipped; the good ones still convert.
  SPCS83_GEO2GRID(lon, lat, {902, 2101, 0}, false, n, e);
  EXPECT_EQ(e, e902);
  EXPECT_THAT(console_lines(), ElementsAre(" IMPROPER STATE ZONE CODE-2101"));
}

TEST_F(SpcsTest, ZonesWithoutConstants) {
  double n = 5.0, e = 6.0, lat = 7.0, lon = 8.0;
  SPCS83_GEO2GRID(80.0, 30.0, {5300, 0, 0}, false, n, e);
  SPCS83_GEO2GRID(80.0, 30.0, {2101, 0, 0}, false, n, e);
  SPCS83_GRID2GEO(1000.0, 1000.0, {2101, 5300, 0}, lat, lon);
  EXPECT_EQ(n, 5.0);
  EXPECT_EQ(e, 6.0);
  EXPECT_EQ(lat, 7.0);
  EXPECT_EQ(lon, 8.0);
  EXPECT_THAT(console_lines(), ElementsAre(" THE ZONE CONSTANTS ARE NOT YET AVAILABLE FOR -5300",
                                           " IMPROPER STATE ZONE CODE-2101",
                                           " IMPROPER STATE ZONE CODE-2101",
                                           " THE ZONE CONSTANTS ARE NOT YET AVAILABLE FOR -5300"));

  clear_console();
  int status = 9;
  SPCS83_ZONE_CHECK({901, 902, 0}, status);
  EXPECT_EQ(status, 0);
  EXPECT_TRUE(console_lines().empty());
  SPCS83_ZONE_CHECK({2101, 901, 5300}, status);
  EXPECT_EQ(status, -1);
  EXPECT_THAT(console_lines(), ElementsAre(" IMPROPER STATE ZONE CODE-2101",
                                           " THE ZONE CONSTANTS ARE NOT YET AVAILABLE FOR -5300"));
  // NAD27 zones that NAD83 never had are not State Plane 1983 zones.
  clear_console();
  SPCS83_ZONE_CHECK({407, 3901, 0}, status);
  EXPECT_EQ(status, -1);
  EXPECT_THAT(console_lines(),
              ElementsAre(" IMPROPER STATE ZONE CODE- 407", " IMPROPER STATE ZONE CODE-3901"));
}

// The projection method of a CRS's defining conversion ("Transverse Mercator", ...).
std::string method_of(PJ* crs) {
  PJ_CONTEXT* ctx = proj_context();
  PJ* conv = proj_crs_get_coordoperation(ctx, crs);
  const char* name = nullptr;
  proj_coordoperation_get_method_info(ctx, conv, &name, nullptr, nullptr);
  std::string method = name != nullptr ? name : "";
  proj_destroy(conv);
  return method;
}

// The State Plane 1983 zones by projection, as the survey defines them.
const std::set<int> kTransverseMercator = {
    101,  102,  201,  202,  203,  700,  901,  902,  1001, 1002, 1101, 1102, 1103, 1201,
    1202, 1301, 1302, 1801, 1802, 2301, 2302, 2401, 2402, 2403, 2701, 2702, 2703, 2800,
    2900, 3001, 3002, 3003, 3101, 3102, 3103, 3800, 4400, 4901, 4902, 4903, 4904, 5002,
    5003, 5004, 5005, 5006, 5007, 5008, 5009, 5101, 5102, 5103, 5104, 5105};
const std::set<int> kLambert = {
    301,  302,  401,  402,  403,  404,  405,  406,  501,  502,  503,  600,  903,  1401,
    1402, 1501, 1502, 1600, 1601, 1602, 1701, 1702, 1703, 1900, 2001, 2002, 2111, 2112,
    2113, 2201, 2202, 2203, 2500, 2600, 3104, 3200, 3301, 3302, 3401, 3402, 3501, 3502,
    3601, 3602, 3701, 3702, 3900, 4001, 4002, 4100, 4201, 4202, 4203, 4204, 4205, 4301,
    4302, 4303, 4501, 4502, 4601, 4602, 4701, 4702, 4801, 4802, 4803, 5010, 5200};

// Every row of both tables names a State Plane CRS of its datum in PROJ's database, of the
// zone's state, and in NAD83 of the zone's projection; the NAD83 table holds every zone of the
// survey and no other.
TEST_F(SpcsTest, EveryZoneResolvesInTheDatabase) {
  std::map<std::string, std::string> state_of;  // FIPS code -> first word of the zone's name
  for (const SPZONE_REC& z : SPZONE_TABLE()) state_of[z.code] = z.name.substr(0, z.name.find(' '));
  for (int datum : {0, 1}) {
    size_t count = 0;
    const SpcsZone* zones = spcs_zones(datum, count);
    std::set<int> codes;
    for (size_t i = 0; i < count; ++i) {
      const SpcsZone z = zones[i];
      codes.insert(z.fips);
      const std::string id = "EPSG:" + std::to_string(z.epsg);
      PJ* crs = proj_create(proj_context(), id.c_str());
      ASSERT_NE(crs, nullptr) << id << ": " << proj_error();
      EXPECT_EQ(proj_get_type(crs), PJ_TYPE_PROJECTED_CRS) << id;
      EXPECT_FALSE(proj_is_deprecated(crs)) << id;
      PJ* base = proj_crs_get_geodetic_crs(proj_context(), crs);
      EXPECT_STREQ(proj_get_id_code(base, 0), datum == 0 ? "4267" : "4269") << id;
      proj_destroy(base);
      const std::string name = to_upper(proj_get_name(crs));
      EXPECT_TRUE(name.starts_with(datum == 0 ? "NAD27 / " : "NAD83 / ")) << z.fips << " " << name;
      char code4[8];
      std::snprintf(code4, sizeof code4, "%04d", z.fips);
      if (auto it = state_of.find(code4); it != state_of.end()) {
        EXPECT_NE(name.find(it->second), std::string::npos) << z.fips << " " << name;
      }
      if (datum == 1) {
        const std::string method = method_of(crs);
        const std::string expected = kTransverseMercator.count(z.fips) ? "Transverse Mercator"
                                     : kLambert.count(z.fips) ? "Lambert Conic Conformal (2SP)"
                                                              : "Hotine Oblique Mercator (variant A)";
        EXPECT_EQ(method, expected) << z.fips;
      }
      proj_destroy(crs);
    }
    EXPECT_TRUE(std::is_sorted(zones, zones + count,
                               [](const SpcsZone& a, const SpcsZone& b) { return a.fips < b.fips; }));
    EXPECT_EQ(codes.size(), count);
    if (datum == 1) {
      std::set<int> survey = kTransverseMercator;
      survey.insert(kLambert.begin(), kLambert.end());
      survey.insert(5001);
      EXPECT_EQ(codes, survey);
    }
  }
}

// Geographic -> grid -> geographic comes back to 1e-9 degrees (0.1 mm) at the centre of every
// zone's area of use, and the operation is the projection alone: no datum step, no grid file.
TEST_F(SpcsTest, EveryZoneRoundTripsWithoutADatumStep) {
  for (int datum : {0, 1}) {
    size_t count = 0;
    const SpcsZone* zones = spcs_zones(datum, count);
    for (size_t i = 0; i < count; ++i) {
      const SpcsZone z = zones[i];
      const GeoGridOp* op = spcs_operation(datum, z.fips);
      ASSERT_NE(op, nullptr) << z.fips << ": " << proj_error();
      const std::string def = op->definition();
      for (const char* step : {"helmert", "gridshift", "molodensky", "cart", "deformation",
                               "push", "pop", "hgrid", "nadgrids"})
        EXPECT_EQ(def.find(step), std::string::npos) << z.fips << " " << def;

      const std::string id = "EPSG:" + std::to_string(z.epsg);
      PJ* crs = proj_create(proj_context(), id.c_str());
      double w = 0, s = 0, e = 0, n = 0;
      ASSERT_TRUE(proj_get_area_of_use(proj_context(), crs, &w, &s, &e, &n, nullptr)) << id;
      proj_destroy(crs);
      if (e < w) e += 360.0;  // across the antimeridian
      double lon = 0.5 * (w + e), lat = 0.5 * (s + n);
      if (lon > 180.0) lon -= 360.0;
      if (datum == 1) {
        // Through the point routines, longitudes positive west.
        double north = 0.0, east = 0.0, lat2 = 0.0, lonw2 = 0.0;
        SPCS83_GEO2GRID(-lon, lat, {z.fips, 0, 0}, false, north, east);
        SPCS83_GRID2GEO(north, east, {z.fips, 0, 0}, lat2, lonw2);
        EXPECT_NEAR(lat2 / kRad, lat, 1e-9) << z.fips;
        EXPECT_NEAR(-lonw2 / kRad, lon, 1e-9) << z.fips;
      } else {
        double x = lon, y = lat;
        ASSERT_TRUE(op->forward(x, y)) << z.fips;
        ASSERT_TRUE(op->inverse(x, y)) << z.fips;
        EXPECT_NEAR(y, lat, 1e-9) << z.fips;
        EXPECT_NEAR(x, lon, 1e-9) << z.fips;
      }
    }
  }
  EXPECT_TRUE(console_lines().empty());
}

TEST_F(SpcsTest, UnknownZonesHaveNoOperation) {
  EXPECT_EQ(spcs_operation(1, 5300), nullptr);
  EXPECT_EQ(spcs_operation(1, 2101), nullptr);
  EXPECT_NE(spcs_operation(0, 2101), nullptr);  // Michigan's old NAD27 zones
  EXPECT_EQ(spcs_operation(0, 5101), nullptr);  // Hawaii was never on NAD27
  EXPECT_EQ(spcs_operation(2, 901), nullptr);
  EXPECT_EQ(spcs_epsg(1, 4204), 32140);
  EXPECT_EQ(spcs_epsg(0, 4204), 32040);
  EXPECT_EQ(spcs_epsg(1, 4601), 32148);
  EXPECT_EQ(spcs_epsg(1, 1600), 3088);
  EXPECT_EQ(spcs_epsg(1, 5001), 26931);
}

// The package never reaches the network, whatever the environment asks for.
TEST_F(SpcsTest, NetworkStaysOff) {
  const char* old = std::getenv("PROJ_NETWORK");
  const std::string saved = old != nullptr ? old : "";
  setenv("PROJ_NETWORK", "ON", 1);
  PJ_CONTEXT* ctx = proj_new_context();
  ASSERT_NE(ctx, nullptr);
  EXPECT_EQ(proj_context_is_network_enabled(ctx), 0);
  proj_context_destroy(ctx);
  if (old != nullptr) setenv("PROJ_NETWORK", saved.c_str(), 1);
  else unsetenv("PROJ_NETWORK");
  EXPECT_EQ(proj_context_is_network_enabled(proj_context()), 0);
}

}  // namespace
}  // namespace tav::testing_projection
