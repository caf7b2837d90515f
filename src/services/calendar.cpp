/*
 * Converts between day numbers, dates and clock times, returning results through reference
 * arguments and keeping no state between calls. JDAY2DATETIME splits a real day number and hands
 * its whole days to JDAY2DATE; DATETIME2JDAY goes back through DATE2JDAY. The day-of-year and
 * one-integer readers yield date fields without passing through a day number.
 */
#include "services/calendar.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "core/console.h"
#include "core/stop.h"
#include "core/text_input.h"

namespace tav {

// The inverse of DATE2JDAY (Fliegel and Van Flandern), with the epoch offset folded into its
// constants (2483588 = 2415019 + 68569).
void JDAY2DATE(int jday, int& year, int& month, int& day) {
  const long long n = jday;
  const long long b = (4 * n + 9934352) / 146097;
  long long c = n + 2483588 - (146097 * b + 3) / 4;
  const long long e = (4000 * c + 4000) / 1461001;
  c = c - 1461 * e / 4 + 31;
  const long long j = 80 * c / 2447;
  day = static_cast<int>(c - 2447 * j / 80);
  // Months count from March here, so j = 11 is January and k carries it into the next year: day
  // 36526 gives b = 68, e = 99, j = 11, k = 1, hence 2000-01-01.
  const long long k = j / 11;
  month = static_cast<int>(j + 2 - 12 * k);
  year = static_cast<int>(100 * (b - 49) + e + k);
}

// Rounding to whole seconds before the split: truncating 10:19:59.9999 would give 10:19:59.
void JDAY2DATETIME(double jday, int& year, int& month, int& day, int& hour, int& minute, int& second) {
  const long long total = std::llround(jday * 86400.0);
  long long days = total / 86400;
  long long secs = total % 86400;
  // Division truncates toward zero, so times before day 0 leave a negative remainder: -0.25 gives
  // -21600 s, which becomes 18:00 on day -1.
  if (secs < 0) {
    secs += 86400;
    days -= 1;
  }
  JDAY2DATE(static_cast<int>(days), year, month, day);
  hour = static_cast<int>(secs / 3600);
  minute = static_cast<int>(secs % 3600 / 60);
  second = static_cast<int>(secs % 60);
}

void DATETIME2JDAY(int year, int month, int day, int hour, int minute, int second, double& jday) {
  const double d = DATE2JDAY(year, month, day);
  jday = ((hour / 24.0 + minute / 1440.0) + second / 86400.0) + d;
}

void YEARDAY2DATE(int year, int yearday, int& month, int& day) {
  static const int kCommon[12] = {31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334, 365};
  static const int kLeap[12] = {31, 60, 91, 121, 152, 182, 213, 244, 274, 305, 335, 366};
  const int* ends = (year % 4 == 0) ? kLeap : kCommon;
  // This check also bounds the search below, which has no limit of its own.
  if (yearday < 1 || yearday > ends[11]) {
    fatal_stop(Channel::Console, {"ERROR: Invalid Julien Day"});
  }
  int m = 0;
  while (ends[m] < yearday) ++m;
  month = m + 1;
  // Day 60 is 60 - 31 = 29 February in a leap year, but 60 - 59 = 1 March otherwise.
  day = m == 0 ? yearday : yearday - ends[m - 1];
}

float COS_RAMP(float t, float T) {
  // T must be positive, since it divides; at t = T / 2 the ramp is 0.5.
  return 0.5f - 0.5f * std::cos((std::min(t, T) * 3.1415927f) / T);
}

void READ_DATE_INT(int date, int& year, int& month, int& day, int& hour, int& minute, int& second,
                   int& form) {
  minute = 0;
  second = 0;
  if (date < 10000) {
    year = date;
    month = day = hour = 0;
    form = -1;
    return;
  }
  // The digits from the first column of a 10-character field, read in fixed columns.
  std::string f = std::to_string(date);
  f.resize(10, ' ');
  const auto col = [&](size_t from, size_t width) {
    int v = 0;
    read_fixed_int(std::string_view(f).substr(from - 1, width), v);
    return v;
  };
  form = 0;
  // The short forms read like YYMMDDHH with its leading zeros dropped: 12306 is 23 January 2000,
  // 06 h. Field ranges are not checked here.
  if (date < 100000) {
    year = 2000;
    month = col(1, 1);
    day = col(2, 2);
    hour = col(4, 2);
  } else if (date < 1000000) {
    year = 2000;
    month = col(1, 2);
    day = col(3, 2);
    hour = col(5, 2);
  } else if (date < 10000000) {
    year = 2000 + col(1, 1);
    month = col(2, 2);
    day = col(4, 2);
    hour = col(6, 2);
  } else if (date < 100000000) {
    year = 2000 + col(1, 2);
    month = col(3, 2);
    day = col(5, 2);
    hour = col(7, 2);
  } else {
    year = col(1, 4);
    month = col(5, 2);
    day = col(7, 2);
    hour = col(9, 2);
  }
}

}  // namespace tav
