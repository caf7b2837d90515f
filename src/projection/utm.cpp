// UTM and UPS points over PROJ. The zone rules here (number, band, special zones, central
// meridian) are the grid convention; the projections themselves are PROJ's.
#include <cmath>
#include <numbers>
#include <string>

#include "core/console.h"
#include "projection/proj_convert.h"
#include "projection/proj_engine.h"
#include "projection/utm_internal.h"

namespace tav {

namespace {

// Points are in degrees in these routines, but the central meridian `cm` is passed in and out in
// radians.
constexpr double kRad = std::numbers::pi / 180.0;

bool known_datum(int datum) {
  if (datum >= 1 && datum <= 3) return true;
  con(" Unknown datum: " + std::to_string(datum));
  return false;
}

// Zone 61 is let through because UTM_ZONE can produce it. The band is printed but not checked.
bool known_zone(const UtmDesignation& d) {
  if (d[0] >= 1 && d[0] <= 61) return true;
  con(" Invalid grid zone format: " + std::to_string(d[0]) + " " + std::to_string(d[1]));
  return false;
}

}  // namespace

// Latitude 0 gives band 10 and -0.5 gives band 9, so a band below kUtmBandEquator means south.
// Exactly 84 gives 20 and exactly -80 gives 0, both still UTM.
int utm_band(double lat) {
  if (lat > 84.0) return kUtmBandNorthCap;
  if (lat < -80.0) return kUtmBandSouthCap;
  return static_cast<int>(std::floor((lat + 80.0) / 8.0));
}

// Zone 18 gives -75, and zone 61 gives 183, the same meridian as zone 1 at -177.
double utm_zone_meridian(int zone) { return 6.0 * zone - 183.0; }

const GeoGridOp* utm_band_operation(int zone, int band, int datum) {
  if (band >= kUtmBandNorthCap || band <= kUtmBandSouthCap)
    return ups_operation(datum, 0.0, band <= kUtmBandSouthCap);
  return utm_operation(datum, utm_zone_meridian(zone), band < kUtmBandEquator);
}

// Nothing wraps the longitude, which is expected within -180 to 180.
void UTM_ZONE(double lon, double lat, UtmDesignation& designation, double& cm) {
  int zone = static_cast<int>((180.0 + lon) / 6.0) + 1;  // truncated: 180 E gives zone 61
  // Band V over south-west Norway and band X over Svalbard have zones of other widths.
  if (lat >= 56.0 && lat < 64.0 && lon >= 3.0 && lon < 12.0) {
    zone = 32;
  } else if (lat >= 72.0 && lat <= 84.0 && lon >= 0.0 && lon < 42.0) {
    // Zones 32, 34 and 36 are not used here: longitude 10 would give 32 by the plain rule and gets
    // 33.
    zone = lon < 9.0 ? 31 : lon < 21.0 ? 33 : lon < 33.0 ? 35 : 37;
  }
  const int band = utm_band(lat);
  designation = {zone, band};
  const bool polar = band == kUtmBandNorthCap || band == kUtmBandSouthCap;
  cm = polar ? 0.0 : utm_zone_meridian(zone) * kRad;
}

// The zone comes in only through `cm`, so a point can be projected about a neighbouring zone's
// meridian. The outputs stay unchanged on failure.
void LL2UTM(double lon, double lat, double& easting, double& northing, double cm, int datum) {
  if (!known_datum(datum)) return;
  const double lon0 = cm / kRad;
  const GeoGridOp* op = lat > 84.0    ? ups_operation(datum, lon0, false)
                        : lat < -80.0 ? ups_operation(datum, lon0, true)
                                      : utm_operation(datum, lon0, lat < 0.0);
  double x = lon, y = lat;
  if (op == nullptr || !op->forward(x, y)) return;
  easting = x;
  northing = y;
}

// The band must be right, since the northing alone does not tell the hemisphere: southern ones
// carry an added 10000000 m.
void UTM2LL(double easting, double northing, double& lon, double& lat,
            const UtmDesignation& designation, int datum) {
  if (!known_datum(datum)) return;
  if (!known_zone(designation)) {
    con(" Unable to translate UTM to LL");
    return;
  }
  const GeoGridOp* op = utm_band_operation(designation[0], designation[1], datum);
  double x = easting, y = northing;
  if (op == nullptr || !op->inverse(x, y)) return;
  lon = x;
  lat = y;
}

// On failure `status` is -1 and `cm` keeps its old value.
void UTM_ZONE_MERIDIAN(const UtmDesignation& designation, double& cm, int& status) {
  if (!known_zone(designation)) {
    status = -1;
    return;
  }
  const int band = designation[1];
  const bool polar = band >= kUtmBandNorthCap || band <= kUtmBandSouthCap;
  cm = polar ? 0.0 : utm_zone_meridian(designation[0]) * kRad;
  status = 0;
}

}  // namespace tav
