// The record readers of the met field files: Oceanweather wind and pressure, met single and fleet
// files, blended sea-wind day files. Each reads one record; none scales, converts or rotates.
#include <cmath>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "core/console.h"
#include "core/record_file.h"
#include "core/stop.h"
#include "core/text.h"
#include "met/met_fields.h"
#include "services/calendar.h"
#include "services/run_records.h"

namespace tav {

float met_record_time(int year, int month, int day, int hour, int minute) {
  const double D = DATE2JDAY(year, month, day);
  return static_cast<float>(((hour + minute / 60.0) - flow_time.starthrs) + 24.0 * D);
}

namespace {

// A non-fatal error line: on both channels, and the console goes on alone afterwards.
void error_line(std::string_view line) {
  con(line);
  report_end();
}

// Columns first..last (1-based) of a record, blank beyond its end as a formatted read pads it.
std::string columns(const std::string& rec, size_t first, size_t last) {
  std::string f = first <= rec.size() ? rec.substr(first - 1, last - first + 1) : std::string();
  f.resize(last - first + 1, ' ');
  return f;
}

// The date and time of columns 69-80 of an Oceanweather header (YYYYMMDDHHMM). False when the
// record does not hold one: letters, blanks, or a month, day, hour or minute no date has.
bool owi_header_date(const std::string& rec, int& year, int& month, int& day, int& hour, int& minute) {
  const std::string d = columns(rec, 69, 80);
  for (char c : d)
    if (c < '0' || c > '9') return false;
  if (!read_fixed_int(std::string_view(d).substr(0, 4), year) || !read_fixed_int(std::string_view(d).substr(4, 2), month) ||
      !read_fixed_int(std::string_view(d).substr(6, 2), day) || !read_fixed_int(std::string_view(d).substr(8, 2), hour) ||
      !read_fixed_int(std::string_view(d).substr(10, 2), minute))
    return false;
  return month >= 1 && month <= 12 && day >= 1 && day <= 31 && hour <= 24 && minute <= 59;
}

// One free-format block of nrow x ncol values, column index fastest, row 1 first.
bool read_block(TextUnit& unit, int nrow, int ncol, Array2<float>& a) {
  if (unit.at_eof()) return false;
  ListReader r(unit);
  for (int i = 1; i <= nrow && r.ok(); ++i)
    for (int j = 1; j <= ncol && r.ok(); ++j) r.read(a(i, j));
  return r.ok();
}

// The header of an Oceanweather record and its time; false (the unit closed, the warning
// written) when it cannot be read.
bool owi_header(TextUnit& unit, float& time, const char* warning, bool blank_first) {
  std::string rec;
  int year = 0, month = 0, day = 0, hour = 0, minute = 0;
  if (!unit.read_record(rec) || !owi_header_date(rec, year, month, day, hour, minute)) {
    unit.close();
    if (blank_first) con("");
    con(warning);
    return false;
  }
  time = met_record_time(year, month, day, hour, minute);
  return true;
}

}  // namespace

void READ_OWI_WIND(TextUnit& unit, int nrowwind, int ncolwind, float& time, Array2<float>& umet,
                   Array2<float>& vmet, int& status) {
  if (!owi_header(unit, time, "WARNING: End of Oceanweather Wind File Reached", true)) {
    status = -1;
    return;
  }
  if (!read_block(unit, nrowwind, ncolwind, umet) || !read_block(unit, nrowwind, ncolwind, vmet)) {
    unit.close();
    error_line("ERROR: Missing data in Oceanweather Wind File");
    status = -2;
    return;
  }
  status = 0;
}

void READ_OWI_PRES(TextUnit& unit, int nrowwind, int ncolwind, float& time, Array2<float>& pmet, int& status) {
  if (!owi_header(unit, time, "WARNING: End of Oceanweather Pressure File Reached", false)) {
    status = -1;
    return;
  }
  if (!read_block(unit, nrowwind, ncolwind, pmet)) {
    unit.close();
    error_line("ERROR: Missing data in Oceanweather Pressure File");
    status = -2;
    return;
  }
  status = 0;
}

void READ_MET_SINGLE(TextUnit& unit, int nrowwind, int ncolwind, float& time, Array2<float>& umet,
                     Array2<float>& vmet, Array2<float>& pmet, float dtwind, int& status) {
  status = 0;
  time += dtwind;
  // One free-format read per point: a line of more values gives its first three, a line of fewer
  // takes the rest from the next line.
  for (int i = 1; i <= nrowwind && status == 0; ++i) {
    for (int j = 1; j <= ncolwind && status == 0; ++j) {
      if (unit.at_eof()) {
        status = kReadEnd;
        break;
      }
      ListReader r(unit);
      r.read(umet(i, j)).read(vmet(i, j)).read(pmet(i, j));
      status = r.status();
    }
  }
  if (status < 0) {
    unit.close();
    con("");
    con("WARNING: End of Meteorologic Single File Reached");
  } else if (status > 0) {
    unit.close();
    error_line("ERROR: Invalid format for Meteorologic Single File");
  }
}

void READ_MET_FLEET(TextUnit& unit, int nrowwind, int ncolwind, float& time, Array2<float>& umet,
                    Array2<float>& vmet, int& status) {
  status = 0;
  std::string rec;
  // A blank line after the last record ends the file like its end.
  if (!unit.read_record(rec) || rtrim(rec).empty()) {
    status = kReadEnd;
  } else {
    // YYYYMMDDHH in columns 1-10; minutes are not read.
    const std::string d = columns(rec, 1, 10);
    int year = 0, month = 0, day = 0, hour = 0;
    const std::string_view v(d);
    if (!read_fixed_int(v.substr(0, 4), year) || !read_fixed_int(v.substr(4, 2), month) ||
        !read_fixed_int(v.substr(6, 2), day) || !read_fixed_int(v.substr(8, 2), hour) || month < 1 || month > 12 ||
        day < 1 || day > 31 || hour < 0 || hour > 24)
      status = kReadBadValue;
    else
      time = met_record_time(year, month, day, hour, 0);
  }
  // Speeds into umet, then each direction turns its point's speed into components.
  for (int pass = 1; pass <= 2 && status == 0; ++pass) {
    for (int i = 1; i <= nrowwind && status == 0; ++i) {
      for (int j = 1; j <= ncolwind && status == 0; ++j) {
        if (unit.at_eof()) {
          status = kReadEnd;
          break;
        }
        ListReader r(unit);
        float value = 0.0f;
        r.read(value);
        status = r.status();
        if (status != 0) break;
        if (pass == 1) {
          umet(i, j) = value;
        } else {
          const float W = umet(i, j), a = value * 0.01745329f;
          umet(i, j) = -W * std::sin(a);
          vmet(i, j) = -W * std::cos(a);
        }
      }
    }
  }
  if (status < 0) {
    unit.close();
    con("");
    con("WARNING: End of Meteorologic Fleet File Reached");
  } else if (status > 0) {
    unit.close();
    error_line("ERROR: Invalid format for Meteorologic Fleet File");
  }
}

std::string blended_day_file(const std::string& name_pattern, int year, int month, int day) {
  char date[16];
  std::snprintf(date, sizeof date, "%04d%02d%02d", year, month, day);
  std::string name = rtrim(name_pattern);
  const size_t k = name.find("YYYYMMDD");
  if (k != std::string::npos) return name.replace(k, 8, date);
  // No place for the date: it goes in front of the file's own name.
  const size_t s = name.find_last_of("/\\");
  return s == std::string::npos ? date + name : name.insert(s + 1, date);
}

void READ_BLENDED_SEAWINDS(const std::string& name_pattern, float t, Array2<float>& umet, Array2<float>& vmet,
                           int& status) {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  JDAY2DATETIME(t / 24.0 + flow_time.startjday, year, month, day, hour, minute, second);
  const std::string name = blended_day_file(name_pattern, year, month, day);
  con(" Reading Blended Sea Winds File: " + name);
  RecordReader r(name, ByteOrder::Big);
  if (!r.is_open()) fatal_stop(Channel::Both, {"ERROR: Wind/Pressure File: " + name + " not found"});
  // Records are longitude fastest: each is turned into the rows of the met grid.
  const int n = kBlendedRows * kBlendedCols;
  std::vector<float> rec(static_cast<size_t>(n));
  auto take = [&](Array2<float>& a) {
    if (!r.reals(rec.data(), n)) fatal_stop(Channel::Both, {"ERROR: Could not read " + name});
    for (int i = 1; i <= kBlendedRows; ++i)
      for (int j = 1; j <= kBlendedCols; ++j)
        a(i, j) = rec[static_cast<size_t>(i - 1) * kBlendedCols + static_cast<size_t>(j - 1)];
  };
  for (int k = 1; k <= 4; ++k) {
    take(umet);
    take(vmet);
    if (6 * (k - 1) >= hour) break;
  }
  r.close();
  status = 0;
}

}  // namespace tav
