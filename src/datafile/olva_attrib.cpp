// Small attributes of dataset groups (reference time, location codes, local coordinates) and of
// the "Coordinates" group (projection codes and text), and the calendar <-> Julian date
// conversion that makes reference times.
#include <cmath>

#include "datafile/olva_private.h"

namespace tav {

namespace {
// Passes the by-value parameter's address, as the attribute writer takes an array; a single value
// is an array of length 1.
int write_int(hid_t g, const char* name, int v) { return ovpWriteIntAttribute(g, name, 1, &v); }
// The caller's value changes only when the read succeeds.
template <typename T>
int read_one(hid_t g, const char* name, T& v, int (*read)(hid_t, std::string_view, int, T*)) {
  T x{};
  // The reader is handed in as a function pointer, so the int and double variants share this one
  // rule: a negative result means failure, and the caller's default stays in place.
  int r = read(g, name, 1, &x);
  if (r >= 0) v = x;
  return r;
}
int read_int(hid_t g, const char* name, int& v) { return read_one(g, name, v, ovpReadIntAttribute); }
int write_double(hid_t g, const char* name, double v) { return ovpWriteDoubleAttribute(g, name, 1, &v); }
int read_double(hid_t g, const char* name, double& v) {
  return read_one(g, name, v, ovpReadDoubleAttribute);
}
}  // namespace

// ---- Dataset groups ----------------------------------------------------------------------------

int ovWriteReftime(hid_t group, double julian) { return write_double(group, "Reftime", julian); }
// Same operation as ovWriteReftime under a second name; the Get and Has forms below forward in the
// same way, so a change to the Write, Read or Exists form reaches both names.
int ovSetReftime(hid_t group, double julian) { return ovWriteReftime(group, julian); }
int ovReadReftime(hid_t group, double& julian) { return read_double(group, "Reftime", julian); }
int ovGetReftime(hid_t group, double& julian) { return ovReadReftime(group, julian); }
int ovReftimeExists(hid_t group, bool& exists) { return ovpAttributeExists(group, "Reftime", exists); }
int ovHasReftime(hid_t group, bool& exists) { return ovReftimeExists(group, exists); }

int ovWriteDatasetLocation(hid_t group, int code) { return write_int(group, "DatasetLocation", code); }
int ovWriteDatasetLocationIJ(hid_t group, int code_i, int code_j) {
  int r = write_int(group, "DatasetLocationI", code_i);
  return r < 0 ? r : write_int(group, "DatasetLocationJ", code_j);
}
// Builds on the IJ form, which gives the order I, J, K; a negative result may mean that one or two
// of the codes are already stored.
int ovWriteDatasetLocationIJK(hid_t group, int code_i, int code_j, int code_k) {
  int r = ovWriteDatasetLocationIJ(group, code_i, code_j);
  return r < 0 ? r : write_int(group, "DatasetLocationK", code_k);
}
int ovReadDatasetLocation(hid_t group, int& code) { return read_int(group, "DatasetLocation", code); }
// After a failure on J, code_i already holds the value from the file while code_j keeps the
// caller's value.
int ovReadDatasetLocationIJ(hid_t group, int& code_i, int& code_j) {
  int r = read_int(group, "DatasetLocationI", code_i);
  return r < 0 ? r : read_int(group, "DatasetLocationJ", code_j);
}
int ovReadDatasetLocationIJK(hid_t group, int& code_i, int& code_j, int& code_k) {
  int r = ovReadDatasetLocationIJ(group, code_i, code_j);
  return r < 0 ? r : read_int(group, "DatasetLocationK", code_k);
}

int ovWriteLocalCoords(hid_t group) { return write_int(group, "LocalCoords", 1); }
// Unlike the plain readers, this one resets the output first, so flag is 0 after a failed read. A
// stored value other than 1 also gives 0, for example 2, though the call then still reports
// success.
int ovReadLocalCoords(hid_t group, int& flag) {
  flag = 0;
  int v = 0;
  int r = read_int(group, "LocalCoords", v);
  if (r >= 0 && v == 1) flag = 1;
  return r;
}

// ---- Coordinates group -------------------------------------------------------------------------

int ovReadCoordVersion(hid_t coords, int& version) {
  // A version that cannot be read is taken as 1 and reported as success with 0, so callers never
  // see a negative result from here.
  int r = read_int(coords, "Version", version);
  if (r < 0) {
    version = 1;
    return 0;
  }
  return r;
}

// Reads the whole text just to measure it. The length counts the characters of the std::string,
// without a terminating zero, so a caller filling a C buffer needs one more byte.
int ovGetWktLength(hid_t coords, int& length) {
  std::vector<std::string> text;
  int r = ovpReadStringAttribute(coords, "WKT", 1, text);
  // text[0] is touched only after a successful read; after a failure the vector may be empty, and
  // length keeps the caller's value.
  if (r >= 0) length = static_cast<int>(text[0].size());
  return r;
}

int ovReadWkt(hid_t coords, std::string& wkt) {
  std::vector<std::string> text;
  int r = ovpReadStringAttribute(coords, "WKT", 1, text);
  if (r >= 0) wkt = text[0];
  return r;
}

int ovWriteWkt(hid_t coords, std::string_view wkt) { return ovpWriteStringAttribute(coords, "WKT", wkt); }

// Sets local in every case: a failed read gives false along with the negative result, so a caller
// that ignores the result sees a group that is not local.
int ovReadCoordLocal(hid_t coords, bool& local) {
  int v = 0;
  int r = read_int(coords, "Local", v);
  local = r >= 0 && v == 1;
  return r;
}
int ovWriteCoordLocal(hid_t coords, bool local) { return write_int(coords, "Local", local ? 1 : 0); }

int ovWriteHorizontalDatum(hid_t c, int v) { return write_int(c, "HorizontalDatum", v); }
int ovWriteHorizontalUnits(hid_t c, int v) { return write_int(c, "HorizontalUnits", v); }
int ovWriteVerticalDatum(hid_t c, int v) { return write_int(c, "VerticalDatum", v); }
int ovWriteVerticalUnits(hid_t c, int v) { return write_int(c, "VerticalUnits", v); }
int ovWriteUtmZone(hid_t c, int v) { return write_int(c, "UtmZone", v); }
int ovWriteSpcZone(hid_t c, int v) { return write_int(c, "SpcZone", v); }
int ovWriteHpgnArea(hid_t c, int v) { return write_int(c, "HpgnArea", v); }
int ovWriteEllipse(hid_t c, int v) { return write_int(c, "Ellipse", v); }
// The int and double forms of latitude and longitude use the same attribute names, so "Latitude"
// is one attribute whichever form writes it, not two that can exist side by side.
int ovWriteLatitudeInt(hid_t c, int v) { return write_int(c, "Latitude", v); }
int ovWriteLongitudeInt(hid_t c, int v) { return write_int(c, "Longitude", v); }
int ovWriteLatitudeDouble(hid_t c, double v) { return write_double(c, "Latitude", v); }
int ovWriteLongitudeDouble(hid_t c, double v) { return write_double(c, "Longitude", v); }
int ovWriteMajorR(hid_t c, double v) { return write_double(c, "MajorR", v); }
int ovWriteMinorR(hid_t c, double v) { return write_double(c, "MinorR", v); }
int ovReadHorizontalDatum(hid_t c, int& v) { return read_int(c, "HorizontalDatum", v); }
int ovReadHorizontalUnits(hid_t c, int& v) { return read_int(c, "HorizontalUnits", v); }
int ovReadVerticalDatum(hid_t c, int& v) { return read_int(c, "VerticalDatum", v); }
int ovReadVerticalUnits(hid_t c, int& v) { return read_int(c, "VerticalUnits", v); }
int ovReadUtmZone(hid_t c, int& v) { return read_int(c, "UtmZone", v); }
int ovReadSpcZone(hid_t c, int& v) { return read_int(c, "SpcZone", v); }
int ovReadHpgnArea(hid_t c, int& v) { return read_int(c, "HpgnArea", v); }
int ovReadEllipse(hid_t c, int& v) { return read_int(c, "Ellipse", v); }
int ovReadLatitudeInt(hid_t c, int& v) { return read_int(c, "Latitude", v); }
int ovReadLongitudeInt(hid_t c, int& v) { return read_int(c, "Longitude", v); }
int ovReadLatitudeDouble(hid_t c, double& v) { return read_double(c, "Latitude", v); }
int ovReadLongitudeDouble(hid_t c, double& v) { return read_double(c, "Longitude", v); }
int ovReadMajorR(hid_t c, double& v) { return read_double(c, "MajorR", v); }
int ovReadMinorR(hid_t c, double& v) { return read_double(c, "MinorR", v); }

// ---- Calendar ----------------------------------------------------------------------------------

// The classic day-number formula: Julian calendar before the reform, with the Gregorian
// correction from 15 October 1582 on. Years are astronomical inside (1 BC is year 0), and the
// reform test uses that signed year. All in double with floor towards minus infinity.
int ovCalendarToJulian(bool era, int year, int month, int day, int hour, int minute, int second,
                       double& julian) {
  // The calendar has no year 0: 1 BC is followed directly by 1 AD.
  if (year == 0) return -1;
  // The reform dropped 5 to 14 October 1582, so these ten dates name no day and are refused. The
  // other fields are not checked against their ranges and enter the arithmetic as given.
  if (era && year == 1582 && month == 10 && day > 4 && day < 15) return -1;
  // Maps BC years onto a continuous count: 1 BC becomes 0 and 2 BC becomes -1.
  double y = era ? year : 1 - year;
  double jy, jm;
  // January and February count as months 13 and 14 of the year before, which puts the leap day at
  // the end of the counting year. March gives jm = 4, January gives jm = 14.
  if (month > 2) {
    jy = y;
    jm = month + 1;
  } else {
    jy = y - 1;
    jm = month + 13;
  }
  // For 1 January 2000, jy = 1999 and jm = 14, so this is 730134 + 428 + 1 + 1720995 = 2451558,
  // still without the Gregorian correction.
  double j = std::floor(std::floor(365.25 * jy) + std::floor(30.6001 * jm) + day + 1720995.0);
  // Packs the date into one number that grows with year, month and day. 15 October 1582 gives 15 +
  // 31 * (10 + 12 * 1582) = 588829, the first date to get the correction.
  if (day + 31.0 * (month + 12.0 * y) >= 588829.0) {
    double a = std::floor(0.01 * jy);
    // Takes out the century leap days that the Gregorian calendar skips and puts back those of
    // years divisible by 400. With jy = 1999, a is 19, and 2451558 + 2 - 19 + 4 = 2451545.
    j = j + 2.0 - a + std::floor(0.25 * a);
  }
  // Julian days start at noon, so midnight lies half a day before the whole number. Hour 6 gives
  // -0.25, which becomes 0.75 of the previous day; hour 12 gives exactly 0.
  double f = hour / 24.0 - 0.5;
  if (f < 0.0) {
    f += 1.0;
    j -= 1.0;
  }
  julian = j + f + (minute + second / 60.0) / 60.0 / 24.0;
  return 1;
}

// The inverse. The time of day is rounded to whole seconds (a half rounds down) before the date
// is formed, so that a carry into the next day moves month and year with it.
int ovJulianToCalendar(double julian, int& era, int& year, int& month, int& day, int& hour, int& minute,
                       int& second) {
  double i = std::floor(julian);
  double f = julian - i;
  double k1 = i;
  // 2299161 is the day number that ovCalendarToJulian gives for 15 October 1582 at noon. From
  // there on the Gregorian correction is undone, so that the steps below can count plain Julian
  // calendar years.
  if (i >= 2299161.0) {
    double a = std::floor(((i - 1867216.0) - 0.25) / 36524.25);
    // For 2451545, a is 15 and k1 becomes 2451545 + 1 + 15 - 3 = 2451558, the uncorrected number
    // that the forward conversion passes through.
    k1 = i + 1.0 + a - std::floor(0.25 * a);
  }
  // Moves the start of the day from noon to midnight; a fraction of 0.5 or more belongs to the
  // next calendar day. 2451545.0 gives f = 0.5, which is 12:00 on the same day.
  f += 0.5;
  if (f >= 1.0) {
    f -= 1.0;
    k1 += 1.0;
  }
  double t = f * 86400.0;
  double whole = std::floor(t);
  if (t - whole > 0.5) whole += 1.0;
  // Rounding can reach a full day: 86399.7 seconds becomes 86400, which turns into 0 seconds of
  // the next day instead of hour 24.
  if (whole >= 86400.0) {
    whole -= 86400.0;
    k1 += 1.0;
  }
  // Splits the day count into years of 365.25 days and months of 30.6001 days. With k1 = 2451558,
  // k2 is 2453082, k3 is 6715, k4 is 2452653 and k5 is 14, which leaves day 429 - 428 = 1.
  double k2 = k1 + 1524.0;
  double k3 = std::floor(6680.0 + ((k2 - 2439870.0) - 122.1) / 365.25);
  double k4 = std::floor(365.25 * k3);
  double k5 = std::floor((k2 - k4) / 30.6001);
  day = static_cast<int>(std::floor(k2 - k4 - std::floor(30.6001 * k5)));
  month = static_cast<int>(k5) - 1;
  // k5 runs on past December for January and February, the reverse of the shift in
  // ovCalendarToJulian: k5 = 14 gives 13, hence month 1.
  if (month > 12) month -= 12;
  year = static_cast<int>(k3) - 4715;
  // From March on, the counting year is one ahead of the wanted year at this point; January and
  // February already fit, so 6715 - 4715 stays 2000 in the example.
  if (month > 2) --year;
  // Steps over the missing year 0: astronomical 0 becomes -1, which the end of the function turns
  // into year 1 with era 0.
  if (year <= 0) --year;
  int secs = static_cast<int>(whole);
  hour = secs / 3600;
  minute = (secs % 3600) / 60;
  second = secs % 60;
  if (year < 0) {
    year = -year;
    era = 0;
  } else {
    era = 1;
  }
  return 1;
}

}  // namespace tav
