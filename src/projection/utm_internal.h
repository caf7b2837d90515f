// Zone rules shared by the UTM point routines and PROJ_CONVERT.
#pragma once

namespace tav {

class GeoGridOp;

// Latitude bands of the polar caps, and the first northern band.
constexpr int kUtmBandNorthCap = 21;
constexpr int kUtmBandSouthCap = -1;
constexpr int kUtmBandEquator = 10;

// floor((lat + 80)/8), or a cap band above 84 and below -80 degrees.
int utm_band(double lat);
// Central meridian of a zone, degrees east.
double utm_zone_meridian(int zone);
// UPS in a cap band (at or beyond 21, at or below -1), else UTM about the zone's meridian,
// southern below band 10; on the ellipsoid of a UTM datum code (null for another code).
const GeoGridOp* utm_band_operation(int zone, int band, int datum);

}  // namespace tav
