// The projection package behind the conversion routines: one PROJ context for the run, and the
// few kinds of operation the routines need, each between geographic coordinates (longitude
// positive east, latitude, degrees) and grid coordinates (easting, northing, metres).
//
// Every projection formula is PROJ's; this file only chooses definitions. State Plane zones are
// EPSG projected CRSs looked up by FIPS code, converted from the CRS's own geographic CRS so that
// no datum shift can enter; UTM and UPS are PROJ definitions on the ellipsoid of a datum code.
// The context never reaches the network: nothing is downloaded at run time.
//
// Main thread only: the context and the cached operations are shared, unguarded state.
#pragma once

#include <cstddef>
#include <string>

struct PJconsts;
struct pj_ctx;

namespace tav {

// One set-up operation. forward() and inverse() convert one point in place and return false,
// leaving it untouched, when PROJ rejects it (proj_error() then says why).
class GeoGridOp {
 public:
  GeoGridOp(PJconsts* pj, double to_metres) : pj_(pj), to_metres_(to_metres) {}
  ~GeoGridOp();
  GeoGridOp(const GeoGridOp&) = delete;
  GeoGridOp& operator=(const GeoGridOp&) = delete;

  // (longitude, latitude) in degrees to (easting, northing) in metres.
  bool forward(double& x, double& y) const;
  // (easting, northing) in metres to (longitude, latitude) in degrees.
  bool inverse(double& x, double& y) const;
  // forward() over n points in one call; returns how many converted (failed points hold HUGE_VAL).
  size_t forward_batch(double* x, double* y, size_t n) const;
  // PROJ's text of the operation (its pipeline), for inspection.
  std::string definition() const;

 private:
  bool run(int direction, double& x, double& y) const;
  PJconsts* pj_;
  double to_metres_;  // grid unit of the operation, in metres
};

// A new PROJ context set up the way this program uses one: network off, PROJ's own log captured
// for proj_error() instead of written to standard error. The caller destroys it.
pj_ctx* proj_new_context();
// The run's context (created on first use).
pj_ctx* proj_context();
// PROJ's message for the last failure of a set-up or a point ("" when none is known).
std::string proj_error();

// State Plane zone `fips` of datum `hdatum` (0 NAD27, 1 NAD83); null when the zone has no EPSG
// CRS of that datum (see spcs_epsg) or PROJ cannot set it up (proj_error() says why).
const GeoGridOp* spcs_operation(int hdatum, int fips);
// The EPSG code of the projected CRS of a State Plane zone (0 when the datum has no such zone).
int spcs_epsg(int hdatum, int fips);
// Every zone of a datum's table, in code order.
struct SpcsZone {
  int fips;
  int epsg;
};
const SpcsZone* spcs_zones(int hdatum, size_t& count);

// Transverse Mercator with the UTM constants (k 0.9996, false easting 500000 m, false northing
// 0, or 10000000 m when `south`) about the central meridian `lon0` (degrees east), on the
// ellipsoid of a UTM datum code (1 Clarke 1866, 2 GRS 80, 3 WGS 84). Null for another code.
const GeoGridOp* utm_operation(int datum, double lon0, bool south);
// Polar stereographic with the UPS constants (k 0.994, false easting and northing 2000000 m)
// about the pole of `south`, with `lon0` (degrees east) as the meridian along the grid's y axis.
const GeoGridOp* ups_operation(int datum, double lon0, bool south);

}  // namespace tav
