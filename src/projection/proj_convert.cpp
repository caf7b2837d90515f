// Conversion of point lists between two projection records. Each point goes from the source
// record's units to geographic degrees (through the inverse of the source projection), then to
// the target projection and the target's units, in double precision; the results replace the
// single-precision points only once every point has converted, so a stop loses nothing.
#include <cmath>
#include <numbers>
#include <string>

#include "core/console.h"
#include "core/stop.h"
#include "core/text.h"
#include "grid/grid.h"
#include "projection/proj_convert.h"
#include "projection/proj_engine.h"
#include "projection/utm_internal.h"

namespace tav {

namespace {

constexpr int kNad27 = 0, kNad83 = 1;
constexpr int kGeographic = 0, kUtm = 1, kStatePlane = 2, kLocalSystem = 22;
// UTM datum codes: Clarke 1866 for NAD27, WGS 84 for NAD83.
constexpr int kClarke1866 = 1, kWgs84 = 3;

bool is_zoned(int hsystem) { return hsystem == kUtm || hsystem == kStatePlane; }

// Record units per degree (geographic) or per metre (projected). A unit code of the wrong kind
// for its system (a geographic record left at the default METERS) is read as degrees or metres.
double unit_scale(int hsystem, int hunits) {
  if (hsystem == kGeographic) {
    if (hunits == 0) return 180.0 / std::numbers::pi;  // RADIANS
    if (hunits == 3) return 1.0 / 3600.0;              // SECONDS
    return 1.0;                                        // DEGREES
  }
  if (hunits == 1 || hunits == 5) return 1200.0 / 3937.0;  // FEET, US_FEET: US survey foot
  if (hunits == 6) return 0.3048;                           // INTL_FEET
  return 1.0;                                               // METERS
}

// The system's word at its full width of 40 characters, trailing blanks included.
std::string system_word(int hsystem) {
  const Array1<std::string>& t = grid.HSYSTEM_TABLE;
  const bool known = t.size() > 0 && hsystem >= t.lbound() && hsystem <= t.ubound();
  return pad(known ? t(hsystem) : std::to_string(hsystem), 40);
}

std::string cannot_convert_line(const PROJECTION_REC& from, const PROJECTION_REC& to) {
  return "ERROR: Cannot convert from " + system_word(from.hsystem) + " to " + system_word(to.hsystem);
}

// The stop of a zone that cannot be converted: the zone, then the reason when there is one.
std::vector<std::string> zone_stop_lines(const char* system, int zone, const std::string& reason) {
  std::vector<std::string> lines{std::string("ERROR: Cannot convert ") + system + " zone " + std::to_string(zone)};
  if (!reason.empty()) lines.push_back("  " + reason);
  return lines;
}

// One record's side of a conversion: its scale to degrees or metres and, for a projected
// system, the operation between geographic coordinates and its grid (null for geographic).
struct Side {
  int hsystem = kGeographic;
  double scale = 1.0;
  const GeoGridOp* op = nullptr;
  bool supported = true;  // geographic, UTM or State Plane
};

// The side of `rec` on datum `hdatum`. A UTM or State Plane zone that cannot be converted stops
// the run; systems without a conversion come back unsupported. NAD83 UTM takes its hemisphere,
// or UPS, from the grid's average latitude; NAD27 UTM from the sign of the zone.
Side make_side(const PROJECTION_REC& rec, int hdatum) {
  Side s;
  s.hsystem = rec.hsystem;
  s.scale = unit_scale(rec.hsystem, rec.hunits);
  if (rec.hsystem == kStatePlane) {
    int status = 0;
    if (hdatum == kNad83) SPCS83_ZONE_CHECK({rec.hzone, 0, 0}, status);
    if (status != 0 || spcs_epsg(hdatum, rec.hzone) == 0)
      fatal_stop(Channel::Both, zone_stop_lines("State Plane", rec.hzone, ""), "");
    s.op = spcs_operation(hdatum, rec.hzone);
    if (s.op == nullptr) fatal_stop(Channel::Both, zone_stop_lines("State Plane", rec.hzone, proj_error()), "");
  } else if (rec.hsystem == kUtm) {
    const int zone = hdatum == kNad27 ? std::abs(rec.hzone) : rec.hzone;
    if (zone < 1 || zone > 60) fatal_stop(Channel::Both, zone_stop_lines("UTM", rec.hzone, ""), "");
    s.op = hdatum == kNad83 ? utm_band_operation(zone, utm_band(grid.avglat), kWgs84)
                            : utm_operation(kClarke1866, utm_zone_meridian(zone), rec.hzone < 0);
    if (s.op == nullptr) fatal_stop(Channel::Both, zone_stop_lines("UTM", rec.hzone, proj_error()), "");
  } else {
    s.supported = rec.hsystem == kGeographic;
  }
  return s;
}

// Converts the points from side s to side t. `west_longitudes`: the NAD83 convention, under which
// longitudes go into State Plane as degrees west (their sign dropped) and come back as -lambda
// west of Greenwich.
void convert_points(const Side& s, const Side& t, int n, Array1<float>& x, Array1<float>& y,
                    bool west_longitudes) {
  Array1<double> xo(n), yo(n);
  for (int i = 1; i <= n; ++i) {
    double u = static_cast<double>(x(i)) * s.scale;
    double v = static_cast<double>(y(i)) * s.scale;
    bool ok = true;
    if (s.op != nullptr) {
      ok = s.op->inverse(u, v);
    } else if (west_longitudes && t.hsystem == kStatePlane) {
      u = -std::fabs(u);
    }
    if (ok && t.op != nullptr) {
      ok = t.op->forward(u, v);
    } else if (ok && west_longitudes && s.hsystem == kStatePlane) {
      const double lambda = -u;  // degrees west
      u = lambda < 180.0 ? -lambda : lambda;
    }
    if (!ok) {
      both("ERROR: Projection conversion failed for point " + std::to_string(i) + ": " +
           proj_error());
      stop_run("", true);
    }
    xo(i) = u / t.scale;
    yo(i) = v / t.scale;
  }
  for (int i = 1; i <= n; ++i) {
    x(i) = static_cast<float>(xo(i));
    y(i) = static_cast<float>(yo(i));
  }
}

}  // namespace

void PROJ_CONVERT(const PROJECTION_REC& from, const PROJECTION_REC& to, int n, Array1<float>& x,
                  Array1<float>& y) {
  auto datum_defined = [](int d) { return d == kNad27 || d == kNad83; };
  if (!datum_defined(from.hdatum) || !datum_defined(to.hdatum)) {
    both("ERROR: All grids must have a coordinate datum defined");
    stop_run("", true);
  }
  if (from.hsystem == kLocalSystem || to.hsystem == kLocalSystem) {
    both("ERROR: All grids must have a coordinate system defined");
    stop_run("", true);
  }
  if (from.hdatum != to.hdatum) {
    both("ERROR: Cannot convert between different Horizontal Projections");
    stop_run("", true);
  }
  // Zones first: a bad zone must stop the run, never leave the points where they were.
  const int datum = from.hdatum;
  make_side(from, datum);
  make_side(to, datum);
  if (from.hsystem == to.hsystem && from.hunits == to.hunits &&
      (!is_zoned(from.hsystem) || from.hzone == to.hzone))
    return;
  if (datum == kNad83) {
    PROJ_CONVERT_NAD83(from, to, n, x, y);
    return;
  }
  if (n <= 0) return;
  PROJ_CONVERT_GCTP(from, to, n, x, y);
}

void PROJ_CONVERT_NAD83(const PROJECTION_REC& from, const PROJECTION_REC& to, int n,
                        Array1<float>& x, Array1<float>& y) {
  const int a = from.hsystem, b = to.hsystem;
  const bool supported = (a == kGeographic && is_zoned(b)) || (b == kGeographic && is_zoned(a)) ||
                         (a == b && is_zoned(a) && from.hzone != to.hzone);
  if (!supported) fatal_stop(Channel::Both, {cannot_convert_line(from, to)});
  const Side s = make_side(from, kNad83), t = make_side(to, kNad83);
  if (n <= 0) return;
  convert_points(s, t, n, x, y, true);
}

void PROJ_CONVERT_GCTP(const PROJECTION_REC& from, const PROJECTION_REC& to, int n,
                       Array1<float>& x, Array1<float>& y) {
  const Side s = make_side(from, kNad27), t = make_side(to, kNad27);
  if (!s.supported || !t.supported) fatal_stop(Channel::Both, {cannot_convert_line(from, to)});
  if (n <= 0) return;
  convert_points(s, t, n, x, y, false);
}

}  // namespace tav
