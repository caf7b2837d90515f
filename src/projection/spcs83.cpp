// State Plane 1983 points over PROJ: each zone is its NAD83 EPSG CRS (spcs_zones.cpp). The zone
// lists and the longitude conventions (positive west, the east switch) are the program's own.
#include <numbers>
#include <string>

#include "core/console.h"
#include "core/fortran_format.h"
#include "projection/proj_convert.h"
#include "projection/proj_engine.h"

namespace tav {

namespace {

constexpr int kNad83 = 1;
// American Samoa: a zone code that State Plane 1983 names but never defined.
constexpr int kZoneWithoutConstants = 5300;

// False, after the zone's console message, for a code without a NAD83 zone.
bool zone_defined(int code) {
  if (code == kZoneWithoutConstants) {
    con(" THE ZONE CONSTANTS ARE NOT YET AVAILABLE FOR -" + fmt_I(code, 4));
    return false;
  }
  if (spcs_epsg(kNad83, code) == 0) {
    con(" IMPROPER STATE ZONE CODE-" + fmt_I(code, 4));
    return false;
  }
  return true;
}

const GeoGridOp* zone_operation(int code) {
  return zone_defined(code) ? spcs_operation(kNad83, code) : nullptr;
}

// The list's codes up to the first 0, in order.
template <typename Fn>
void for_each_zone(const SpcsZoneList& zones, Fn fn) {
  for (int code : zones) {
    if (code == 0) return;
    fn(code);
  }
}

}  // namespace

void SPCS83_GEO2GRID(double lon, double lat, const SpcsZoneList& zones, bool east,
                     double& northing, double& easting) {
  const double lon_west = east ? 360.0 - lon : lon;
  for_each_zone(zones, [&](int code) {
    const GeoGridOp* op = zone_operation(code);
    double x = -lon_west, y = lat;
    if (op == nullptr || !op->forward(x, y)) return;
    easting = x;
    northing = y;
  });
}

void SPCS83_GRID2GEO(double northing, double easting, const SpcsZoneList& zones, double& lat,
                     double& lon) {
  constexpr double kRad = std::numbers::pi / 180.0;
  for_each_zone(zones, [&](int code) {
    const GeoGridOp* op = zone_operation(code);
    double x = easting, y = northing;
    if (op == nullptr || !op->inverse(x, y)) return;
    lat = y * kRad;
    lon = -x * kRad;
  });
}

void SPCS83_ZONE_CHECK(const SpcsZoneList& zones, int& status) {
  status = 0;
  for_each_zone(zones, [&](int code) {
    if (!zone_defined(code)) status = -1;
  });
}

}  // namespace tav
