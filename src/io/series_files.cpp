// Forcing series in text files. ".xys": a first line "<word> <id> n", then n pairs "time value"
// anywhere over the following lines. ".tsd": an optional "TIME_SERIES" line, a header
// "name1" "name2" columns records "MM/DD/YYYY HH:MM:SS", then one record per line (a time and
// columns - 1 values, continuing on further lines when long).
//
// Both readers are fed files written by hand, so everything is checked before it is used: the
// announced counts against what the file can hold (no allocation from a count alone), every
// number, and that times increase. Any fault stops the run naming the file. The start date of a
// ".tsd" file is a day number in double: in float a 06:30 start would come back as 06:28.
#include <cmath>
#include <fstream>
#include <initializer_list>
#include <string>
#include <type_traits>
#include <utility>

#include "core/console.h"
#include "core/fortran_format.h"
#include "core/platform.h"
#include "core/stop.h"
#include "core/text.h"
#include "core/text_input.h"
#include "io/datasets.h"
#include "services/calendar.h"
#include "services/lagrange.h"

namespace tav {

namespace {

TextUnit open_series(const std::string& name) {
  if (!file_exists(name))
    fatal_stop(Channel::Both, {"ERROR: File " + name + " does not exist"}, kPressAnyKeyAtMargin);
  TextUnit unit;
  if (!unit.open(name)) fatal_stop(Channel::Both, {"ERROR: Could not open file " + name}, kPressAnyKeyAtMargin);
  return unit;
}

// Upper bound of the items the unit holds after its cursor: each item takes at least one
// character and one separator (a record end counts as one).
long long items_left(const TextUnit& unit) {
  long long chars = 0;
  for (int k = unit.position() + 1; k <= unit.nrecords(); ++k) chars += static_cast<long long>(unit.record(k).size()) + 1;
  return chars / 2;
}

// One number of a free-form read; what went wrong, or "" when it was read.
template <typename T>
std::string read_number(ListReader& r, T& v) {
  r.read(v);
  if (r.status() == kReadEnd || r.slash_seen()) return "ends early";
  if (!r.ok() || r.last_null()) return "has an item that is not a number";
  if constexpr (std::is_floating_point_v<T>) {
    if (!std::isfinite(v)) return "has a value that is not a finite number";
  }
  return "";
}

// Fw.d, widened to the number's own length where Fortran would write asterisks.
std::string wide_F(double x, int w, int d) {
  const std::string s = fmt_F(x, w, d);
  if (s.find('*') == std::string::npos) return s;
  return trim(fmt_F(x, 64, d));
}

// A value of a record: F11.4, with a blank kept before a number that fills or overflows the
// field, so that neighbouring values never run together.
std::string value_field(double x) {
  const std::string s = trim(fmt_F(x, 64, 4));
  return s.size() >= 11 ? " " + s : fmt_F(x, 11, 4);
}

}  // namespace

void READ_XYS(const std::string& file, int& n, Array1<float>& times, Array1<float>& values) {
  const std::string name = rtrim(file);
  TextUnit unit = open_series(name);
  std::string rec, word;
  int id = 0, count = 0;
  bool head_ok = unit.read_record(rec);
  if (head_ok) {
    ListReader head(rec);
    head.read(word, 3).read(id).read(count);
    head_ok = head.ok() && !head.slash_seen() && !head.last_null();
  }
  if (!head_ok)
    fatal_stop(Channel::Both, {"ERROR: Could not read the first line of XY series file " + name},
               kPressAnyKeyAtMargin);
  if (count < 0 || 2LL * count > items_left(unit))
    fatal_stop(
        Channel::Both,
        {"ERROR: XY series file " + name + " cannot hold the " + std::to_string(count) + " points it announces"},
        kPressAnyKeyAtMargin);
  Array1<float> t(count), v(count);
  if (count > 0) {
    ListReader r(unit);
    for (int i = 1; i <= count; ++i) {
      std::string fault = read_number(r, t(i));
      if (fault.empty()) fault = read_number(r, v(i));
      if (!fault.empty())
        fatal_stop(Channel::Both, {"ERROR: XY series file " + name + " " + fault + " at point " + std::to_string(i)},
                   kPressAnyKeyAtMargin);
    }
  }
  check_series_times(name, count, t.data());
  times = std::move(t);
  values = std::move(v);
  n = count;
}

void READ_TSD(const std::string& file, std::string& name1, std::string& name2, int& nval, int& nrec,
              double& startjday, Array1<float>& times, Array2<float>& table) {
  const std::string name = rtrim(file);
  TextUnit unit = open_series(name);
  std::string rec;
  if (unit.read_record(rec)) {
    std::string first;
    ListReader(rec).read(first);
    if (first_chars(first, 11) != "TIME_SERIES") unit.backspace();
  }
  std::string n1, n2, when;
  int ncol = 0, count = 0;
  ListReader head(unit);
  head.read(n1).read(n2).read(ncol).read(count).read(when, 19);
  if (!head.ok() || head.slash_seen() || head.last_null())
    fatal_stop(Channel::Both, {"ERROR: Could not read the header of time-series file " + name}, kPressAnyKeyAtMargin);
  if (ncol < 1 || count < 0)
    fatal_stop(Channel::Both,
               {"ERROR: Time-series file " + name + " announces " + std::to_string(ncol) + " columns and " +
                std::to_string(count) + " records"},
               kPressAnyKeyAtMargin);
  if (static_cast<long long>(ncol) * count > items_left(unit))
    fatal_stop(Channel::Both,
               {"ERROR: Time-series file " + name + " cannot hold " + std::to_string(count) + " records of " +
                std::to_string(ncol) + " columns"},
               kPressAnyKeyAtMargin);

  // MM/DD/YYYY HH:MM:SS, taken apart by position.
  int f[6] = {};
  static const int kStart[6] = {0, 3, 6, 11, 14, 17}, kLen[6] = {2, 2, 4, 2, 2, 2};
  bool date_ok = when.size() == 19;
  for (int i = 0; i < 6 && date_ok; ++i) date_ok = read_fixed_int(std::string_view(when).substr(kStart[i], kLen[i]), f[i]);
  const int month = f[0], day = f[1], year = f[2], hour = f[3], minute = f[4], second = f[5];
  date_ok = date_ok && month >= 1 && month <= 12 && day >= 1 && day <= 31 && hour >= 0 && hour <= 23 &&
            minute >= 0 && minute <= 59 && second >= 0 && second <= 59;
  if (!date_ok)
    fatal_stop(Channel::Both,
               {"ERROR: Could not read the start date and time of time-series file " + name,
                " Date and time: \"" + when + "\" (MM/DD/YYYY HH:MM:SS expected)"},
               kPressAnyKeyAtMargin);

  const int nv = ncol - 1;
  Array1<float> t(count);
  Array2<float> tab(count, nv);
  for (int i = 1; i <= count; ++i) {
    ListReader r(unit);
    std::string fault = read_number(r, t(i));
    for (int j = 1; j <= nv && fault.empty(); ++j) fault = read_number(r, tab(i, j));
    if (!fault.empty())
      fatal_stop(Channel::Both, {"ERROR: Time-series file " + name + " " + fault + " in record " + std::to_string(i)},
                 kPressAnyKeyAtMargin);
  }
  check_series_times(name, count, t.data());

  DATETIME2JDAY(year, month, day, hour, minute, second, startjday);
  name1 = n1;
  name2 = n2;
  nval = nv;
  nrec = count;
  times = std::move(t);
  table = std::move(tab);
  con(name + " read succesfully");
}

void WRITE_TSD_HEADER(const std::string& file, const std::string& name1, const std::string& name2, int ncol,
                      int nrec, double startjday) {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  JDAY2DATETIME(startjday, year, month, day, hour, minute, second);
  const std::string when = fmt_I(month, 2, 2) + "/" + fmt_I(day, 2, 2) + "/" + fmt_I(year, 4) + " " +
                           fmt_I(hour, 2, 2) + ":" + fmt_I(minute, 2, 2) + ":" + fmt_I(second, 2, 2);
  const std::string text = "TIME_SERIES\n\"" + name1 + "\"  \"" + name2 + "\"  " + fmt_I(ncol, 6) + "  " +
                           fmt_I(nrec, 6) + "  \"" + when + "\"\n";
  const std::string name = rtrim(file);
  if (!write_file_atomically(name, text))
    fatal_stop(Channel::Both, {"ERROR: Could not write time-series file " + name}, kPressAnyKeyAtMargin);
}

void WRITE_TSD_RECORD(const std::string& file, int n, float time, const Array1<float>& values) {
  const std::string name = rtrim(file);
  if (!file_exists(name))
    fatal_stop(Channel::Both, {"ERROR: Could not find output file: ", name}, kPressAnyKeyAtMargin);
  // The time, then the values, 10000 to a line.
  std::string line = wide_F(time, 10, 4) + " ";
  fmt_records(
      n, 10000, [&](int i) { return value_field(values(i)); },
      [&](const std::string& rec) { line += rec + "\n"; });
  std::ofstream f(name, std::ios::out | std::ios::app | std::ios::binary);
  f.write(line.data(), static_cast<std::streamsize>(line.size()));
  f.close();
  if (!f) fatal_stop(Channel::Both, {"ERROR: Could not write time-series file " + name}, kPressAnyKeyAtMargin);
}

}  // namespace tav
