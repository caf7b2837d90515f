// Yearly station files: "<dir><name>h<YYYY>.txt", two header lines, then one observation per line
// (year month day hour minute, wind direction, wind speed, gust, three wave items, mean wave
// direction, pressure, and whatever follows, which is not read) in the standard layout of the
// buoy centre's yearly meteorological files.
//
// Every year from the start's to the end's is read, in order and unsorted; duplicate times stay.
// An observation counts from an hour before the start to an hour after the end; a file is left at
// its first observation past that. The series grow with the file, so sub-hourly records are kept
// whole and a 10-minute file is read past any line count until the period ends.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "core/console.h"
#include "core/platform.h"
#include "core/stop.h"
#include "core/text.h"
#include "met/met.h"
#include "services/calendar.h"

namespace tav {

namespace {

struct Observation {
  int year, month, day, hour, minute;
  float dir, speed, pressure;
};

// The first 13 blank-separated items of a line: five integers and eight reals. False when the
// line holds fewer or one of them is not a number.
bool parse_observation(const std::string& line, Observation& o) {
  const char* p = line.c_str();
  long ints[5];
  for (long& v : ints) {
    char* end = nullptr;
    v = std::strtol(p, &end, 10);
    if (end == p || (*end != '\0' && *end != ' ' && *end != '\t' && *end != '\r')) return false;
    p = end;
  }
  float reals[8];
  for (float& v : reals) {
    char* end = nullptr;
    v = std::strtof(p, &end);
    if (end == p || (*end != '\0' && *end != ' ' && *end != '\t' && *end != '\r')) return false;
    p = end;
  }
  o = {static_cast<int>(ints[0]), static_cast<int>(ints[1]), static_cast<int>(ints[2]), static_cast<int>(ints[3]),
       static_cast<int>(ints[4]), reals[0], reals[1], reals[7]};
  return true;
}

std::string year_file(const std::string& dir, const std::string& name, int year) {
  char y[16];
  std::snprintf(y, sizeof y, "%04d", year);
  return rtrim(dir) + rtrim(name) + "h" + y + ".txt";
}

}  // namespace

void READ_METSTA_FILE(const std::string& name, const std::string& dir, double startjday, double endjday, int& n,
                      Array1<float>& times, Array1<float>& speeds, Array1<float>& dirs, Array1<float>* pressures) {
  int ys = 0, ye = 0, mo = 0, dy = 0, hr = 0, mi = 0, se = 0;
  JDAY2DATETIME(startjday, ys, mo, dy, hr, mi, se);
  JDAY2DATETIME(endjday, ye, mo, dy, hr, mi, se);
  const double first = startjday - 1.0 / 24.0, last = endjday + 1.0 / 24.0;
  std::vector<float> t, s, d, p;
  for (int year = ys; year <= ye; ++year) {
    const std::string file = year_file(dir, name, year);
    if (!file_exists(file))
      fatal_stop(Channel::Both, {"ERROR: Could not find Met Station File:", file});
    con("Reading Met Station File: " + file);
    std::ifstream in(file);
    std::string line;
    std::getline(in, line);
    std::getline(in, line);
    while (std::getline(in, line)) {
      Observation o{};
      // A line that cannot be read ends this year's file.
      if (!parse_observation(line, o)) break;
      if (std::abs(o.dir - 999.0f) < 0.0001f || std::abs(o.speed - 99.0f) < 0.0001f) continue;
      double jday = 0.0;
      DATETIME2JDAY(o.year, o.month, o.day, o.hour, o.minute, 0, jday);
      if (jday > last) break;
      if (jday < first) continue;
      t.push_back(static_cast<float>(std::max(24.0 * (jday - startjday), 0.0)));
      s.push_back(o.speed);
      d.push_back(o.dir);
      p.push_back(o.pressure);
    }
  }
  n = static_cast<int>(t.size());
  if (n == 0)
    fatal_stop(Channel::Both, {"ERROR: No valid data found for Met Station:", rtrim(name),
                               " Remove station or replace with another"});
  times.resize(n);
  speeds.resize(n);
  dirs.resize(n);
  std::copy(t.begin(), t.end(), times.data());
  std::copy(s.begin(), s.end(), speeds.data());
  std::copy(d.begin(), d.end(), dirs.data());
  if (pressures) {
    pressures->resize(n);
    std::copy(p.begin(), p.end(), pressures->data());
  }
}

}  // namespace tav
