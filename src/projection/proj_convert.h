// Conversion of coordinates between the projections that PROJECTION_REC codes name: geographic,
// UTM (with UPS at the poles) and State Plane, within NAD27 (Clarke 1866) or within NAD83 (GRS 80;
// WGS 84 for UTM). There is no conversion between datums. Every formula is PROJ's (see
// proj_engine.h); these routines map the program's codes onto PROJ definitions.
//
// Conversions run during set-up, on the main thread only.
#pragma once

#include <array>

#include "core/array.h"
#include "projection/projection.h"

namespace tav {

// Converts x(1..n), y(1..n) in place from the projection of `from` to that of `to` (geographic:
// x longitude, y latitude; projected: x easting, y northing; in each record's hunits). Stops the
// run, leaving the points as they were, when either record is not defined, the datums differ, a
// State Plane or UTM zone cannot be converted, the pair of systems has no conversion, or PROJ
// rejects a point. Records of one system, units and zone are left alone.
//
// NAD83 converts geographic to and from UTM or State Plane, and between zones of UTM or of State
// Plane. Its geographic longitudes go into State Plane with their sign dropped (degrees counted
// west) and come back negative west of Greenwich; its UTM side takes the hemisphere, and UPS near
// the poles, from the grid's average latitude. NAD27 converts between any two of geographic, UTM
// (a negative zone is the southern hemisphere) and State Plane, for n > 0.
void PROJ_CONVERT(const PROJECTION_REC& from, const PROJECTION_REC& to, int n, Array1<float>& x,
                  Array1<float>& y);
// The NAD83 part of PROJ_CONVERT, without its record checks.
void PROJ_CONVERT_NAD83(const PROJECTION_REC& from, const PROJECTION_REC& to, int n,
                        Array1<float>& x, Array1<float>& y);
// The general conversion on Clarke 1866 (NAD27 State Plane zones) for any two records of
// geographic, UTM or State Plane systems, without PROJ_CONVERT's checks and early return.
void PROJ_CONVERT_GCTP(const PROJECTION_REC& from, const PROJECTION_REC& to, int n,
                       Array1<float>& x, Array1<float>& y);

// State Plane 1983 zone list: up to three FIPS codes, ended by a 0 when shorter.
using SpcsZoneList = std::array<int, 3>;

// One point, geographic to NAD83 State Plane: longitude in degrees counted positive west (an east
// longitude, as 360 - longitude, when `east`), latitude in degrees; northing and easting in
// metres, from the last zone of the list that converts. A zone without constants writes its
// message on the console and is skipped; outputs are left as they were when no zone converts.
void SPCS83_GEO2GRID(double lon, double lat, const SpcsZoneList& zones, bool east,
                     double& northing, double& easting);
// The inverse: latitude and longitude (positive west) in radians.
void SPCS83_GRID2GEO(double northing, double easting, const SpcsZoneList& zones, double& lat,
                     double& lon);
// Status 0 when every zone of the list has constants; otherwise -1, with the console message of
// each zone that has none (" IMPROPER STATE ZONE CODE-2101", " THE ZONE CONSTANTS ARE NOT YET
// AVAILABLE FOR -5300").
void SPCS83_ZONE_CHECK(const SpcsZoneList& zones, int& status);

// UTM zone designation: zone number (1..61) and latitude band. The band is floor((lat + 80)/8),
// 21 above 84 degrees and -1 below -80 (the polar caps); bands 0 to 9 are southern.
using UtmDesignation = std::array<int, 2>;

// Zone designation and central meridian (radians, east) of a point (degrees, east). Zones are
// the standard ones, with 32V widened west to 3 degrees E and 31X-37X over Svalbard; the central
// meridian of zone z is 6 z - 183 degrees, and 0 in the polar caps.
void UTM_ZONE(double lon, double lat, UtmDesignation& designation, double& cm);
// Geographic (degrees, east) to UTM about the central meridian `cm` (radians), or to UPS above 84
// and below -80 degrees; a southern point gets the false northing 10000000 m. Datum codes: 1
// Clarke 1866, 2 GRS 80, 3 WGS 84; another code writes " Unknown datum: <code>" and leaves the
// outputs. A point PROJ rejects leaves them too.
void LL2UTM(double lon, double lat, double& easting, double& northing, double cm, int datum);
// UTM or UPS to geographic (degrees) in the zone and band of `designation`. A zone outside 1..61
// writes " Invalid grid zone format: <zone> <band>" and " Unable to translate UTM to LL" and
// leaves the outputs, as does an unknown datum.
void UTM2LL(double easting, double northing, double& lon, double& lat,
            const UtmDesignation& designation, int datum);
// Central meridian (radians) of a designation; status -1, with the "Invalid grid zone format"
// line and the meridian left as it was, for a zone outside 1..61.
void UTM_ZONE_MERIDIAN(const UtmDesignation& designation, double& cm, int& status);

}  // namespace tav
