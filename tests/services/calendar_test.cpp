/*
 * Checks the conversions between dates, day numbers and times of day, a cosine ramp, and dates
 * packed into one integer. Day 0 is 1899-12-30, and a date-time is a double counting days, so
 * 41585.5625 is 13:30 on day 41585. Tables of known values drive most tests; the day number and
 * date-time conversions are also run back to their inputs. The tests share no state.
 */
#include "services/calendar.h"

#include <gtest/gtest.h>

#include <cmath>

#include "support/stops.h"

namespace tav {
namespace {

using support::lines_of_stop;

TEST(Calendar, DayNumbersAndBack) {
  // 1900-03-01 is 2 + 31 + 28 = 61, which fixes a 28-day February in 1900. Dates before day 0 get
  // negative numbers.
  struct Case {
    int y, m, d, jday;
  } cases[] = {
      {1899, 12, 30, 0},  {1900, 1, 1, 2},      {1900, 3, 1, 61},    {2000, 1, 1, 36526},
      {2000, 2, 29, 36585}, {2100, 3, 1, 73110}, {2013, 11, 7, 41585}, {1899, 12, 1, -29},
      {1600, 3, 1, -109511},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DATE2JDAY(c.y, c.m, c.d), c.jday) << c.y << "-" << c.m << "-" << c.d;
    int y = 0, m = 0, d = 0;
    JDAY2DATE(c.jday, y, m, d);
    EXPECT_EQ(y, c.y) << c.jday;
    EXPECT_EQ(m, c.m) << c.jday;
    EXPECT_EQ(d, c.d) << c.jday;
  }
  // A day past the month's end counts on into the next month.
  EXPECT_EQ(DATE2JDAY(2013, 2, 29), DATE2JDAY(2013, 3, 1));
  // Every day of four centuries turns back into itself.
  for (int n = 0; n <= 146097; ++n) {
    // The loop spans 400 * 365 + 97 = 146097 days, one full Gregorian cycle. ASSERT leaves at the
    // first mismatch, so a break is not reported once per day.
    int y = 0, m = 0, d = 0;
    JDAY2DATE(n, y, m, d);
    ASSERT_EQ(DATE2JDAY(y, m, d), n);
  }
}

TEST(Calendar, DateTimesKeepTheirSeconds) {
  double t = 0.0;
  DATETIME2JDAY(2013, 11, 7, 13, 30, 0, t);
  EXPECT_EQ(t, 41585.5625);
  DATETIME2JDAY(2013, 11, 7, 10, 20, 0, t);
  // 10:20 is 620 minutes, a fraction with no exact binary form, unlike 0.5625 above. Doubles of
  // this size lie about 7e-12 apart, so 1e-10 day leaves room for rounding.
  EXPECT_NEAR(t, 41585.0 + 620.0 / 1440.0, 1e-10);
  int v[6] = {};
  JDAY2DATETIME(t, v[0], v[1], v[2], v[3], v[4], v[5]);
  EXPECT_EQ((std::array<int, 6>{v[0], v[1], v[2], v[3], v[4], v[5]}), (std::array<int, 6>{2013, 11, 7, 10, 20, 0}));

  struct Case {
    int in[6];
  } cases[] = {{{2013, 11, 7, 23, 59, 59}}, {{2013, 11, 7, 1, 0, 0}}, {{1950, 6, 30, 0, 0, 1}},
               {{2079, 6, 4, 12, 34, 56}}, {{1899, 12, 29, 18, 0, 0}}};
  for (const auto& c : cases) {
    DATETIME2JDAY(c.in[0], c.in[1], c.in[2], c.in[3], c.in[4], c.in[5], t);
    JDAY2DATETIME(t, v[0], v[1], v[2], v[3], v[4], v[5]);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(v[i], c.in[i]) << "item " << i << " of " << t;
  }
  // A time a hair before a whole second rounds to it instead of truncating to the one before.
  JDAY2DATETIME(41585.0 + (37200.0 - 1e-4) / 86400.0, v[0], v[1], v[2], v[3], v[4], v[5]);
  EXPECT_EQ(v[3], 10);
  EXPECT_EQ(v[4], 20);
  EXPECT_EQ(v[5], 0);
  // 23:59:59.9999 rounds up to a full 86400 seconds, so the carry has to reach the date and give
  // midnight of 8 November, not hour 24.
  JDAY2DATETIME(41585.0 + (86400.0 - 1e-4) / 86400.0, v[0], v[1], v[2], v[3], v[4], v[5]);
  EXPECT_EQ((std::array<int, 6>{v[0], v[1], v[2], v[3], v[4], v[5]}), (std::array<int, 6>{2013, 11, 8, 0, 0, 0}));
}

TEST(Calendar, YearDayToDate) {
  // Day 60 is expected to be 29 February in 1900 and 2100 as well as in 2012 and -4: these rows
  // take years divisible by four as leap, while the day numbers above give 1900 only 28 days in
  // February.
  struct Case {
    int year, yday, month, day;
  } cases[] = {
      {2013, 1, 1, 1},    {2013, 59, 2, 28},  {2013, 60, 3, 1},   {2012, 60, 2, 29},  {2100, 60, 2, 29},
      {1900, 60, 2, 29},  {2012, 366, 12, 31}, {2013, 365, 12, 31}, {2013, 32, 2, 1},  {-4, 60, 2, 29},
  };
  for (const auto& c : cases) {
    int m = 0, d = 0;
    YEARDAY2DATE(c.year, c.yday, m, d);
    EXPECT_EQ(m, c.month) << c.year << " day " << c.yday;
    EXPECT_EQ(d, c.day) << c.year << " day " << c.yday;
  }
  // Day 0, days below it and days past the year's end are refused the same way.
  for (auto [year, yday] : {std::pair{2013, 0}, {2013, -1}, {2013, 366}, {2012, 367}}) {
    int m = 0, d = 0;
    EXPECT_EQ(lines_of_stop([&] { YEARDAY2DATE(year, yday, m, d); }),
              (std::vector<std::string>{"ERROR: Invalid Julien Day", "  Press any key to continue."}))
        << year << " day " << yday;
  }
}

TEST(Calendar, CosineRamp) {
  EXPECT_EQ(COS_RAMP(0.0f, 6.0f), 0.0f);
  EXPECT_NEAR(COS_RAMP(3.0f, 6.0f), 0.5f, 1e-7f);
  EXPECT_NEAR(COS_RAMP(6.0f, 6.0f), 1.0f, 1e-7f);
  // A bare (1 - cos(pi t / 6)) / 2 would be back at 0 for t = 600, so this value shows that the
  // ramp holds 1 after its end.
  EXPECT_NEAR(COS_RAMP(600.0f, 6.0f), 1.0f, 1e-7f);
  EXPECT_LT(COS_RAMP(1.0f, 6.0f), COS_RAMP(2.0f, 6.0f));
}

TEST(Calendar, DatesWrittenAsOneInteger) {
  struct Case {
    int date;
    int expected[7];  // year, month, day, hour, minute, second, form
  } cases[] = {
      {2012010512, {2012, 1, 5, 12, 0, 0, 0}},  // YYYYMMDDHH
      {201201051, {2012, 1, 5, 1, 0, 0, 0}},    // nine digits, same columns
      {12010512, {2012, 1, 5, 12, 0, 0, 0}},    // YYMMDDHH
      {3010512, {2003, 1, 5, 12, 0, 0, 0}},     // YMMDDHH
      {123118, {2000, 12, 31, 18, 0, 0, 0}},    // MMDDHH
      {10512, {2000, 1, 5, 12, 0, 0, 0}},       // MDDHH
      {1995, {1995, 0, 0, 0, 0, 0, -1}},
      {9999, {9999, 0, 0, 0, 0, 0, -1}},
      {-5, {-5, 0, 0, 0, 0, 0, -1}},
  };
  for (const auto& c : cases) {
    // The -9 marks an output left unset: even the bare years, which come back with form -1, must
    // have their other fields set to 0.
    int v[7] = {-9, -9, -9, -9, -9, -9, -9};
    READ_DATE_INT(c.date, v[0], v[1], v[2], v[3], v[4], v[5], v[6]);
    for (int i = 0; i < 7; ++i) EXPECT_EQ(v[i], c.expected[i]) << c.date << " item " << i;
  }
}

}  // namespace
}  // namespace tav
