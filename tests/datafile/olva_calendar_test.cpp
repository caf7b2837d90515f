// Calendar dates and Julian dates, against published values.
#include <gtest/gtest.h>

#include "datafile/olva.h"

namespace tav {

struct Date {
  bool era;
  int y, mo, d, h, mi, s;
  double jd;
};

// Meeus, Astronomical Algorithms, ch. 7 (examples 7.a, 7.b and the table after them), plus the
// epoch, the Gregorian reform and a BC date.
const Date kDates[] = {
    {true, 2000, 1, 1, 12, 0, 0, 2451545.0},   {true, 1999, 1, 1, 0, 0, 0, 2451179.5},
    {true, 1987, 6, 19, 12, 0, 0, 2446966.0},  {true, 1600, 12, 31, 0, 0, 0, 2305812.5},
    {true, 837, 4, 10, 7, 12, 0, 2026871.8},   {false, 1001, 7, 12, 12, 0, 0, 1356001.0},
    {false, 4713, 1, 1, 12, 0, 0, 0.0},        {true, 2013, 1, 1, 0, 0, 0, 2456293.5},
    {true, 1858, 11, 17, 0, 0, 0, 2400000.5},  {true, 1582, 10, 4, 0, 0, 0, 2299159.5},
    {true, 1582, 10, 15, 0, 0, 0, 2299160.5},  {false, 2013, 1, 1, 0, 0, 0, 986174.5},
    {true, 1957, 10, 4, 19, 26, 24, 2436116.31},
};

TEST(OlvaCalendar, CalendarToJulianMatchesPublishedDates) {
  for (const Date& c : kDates) {
    double jd = -1;
    ASSERT_EQ(ovCalendarToJulian(c.era, c.y, c.mo, c.d, c.h, c.mi, c.s, jd), 1);
    // Exact dates to rounding; 837-04-10.3 and the Sputnik time are given to 0.1 and 0.01 day
    // fractions of a minute-resolution time.
    EXPECT_NEAR(jd, c.jd, 1e-6) << c.y << "-" << c.mo << "-" << c.d;
  }
}

TEST(OlvaCalendar, JulianToCalendarRoundTrips) {
  for (const Date& c : kDates) {
    // The inverse switches calendars at noon of 15 October 1582 (see GregorianSwitch...).
    if (c.jd == 2299160.5) continue;
    int era, y, mo, d, h, mi, s;
    ASSERT_EQ(ovJulianToCalendar(c.jd, era, y, mo, d, h, mi, s), 1);
    SCOPED_TRACE(c.jd);
    EXPECT_EQ(era, c.era ? 1 : 0);
    EXPECT_EQ(y, c.y);
    EXPECT_EQ(mo, c.mo);
    EXPECT_EQ(d, c.d);
    EXPECT_EQ(h * 3600 + mi * 60 + s, c.h * 3600 + c.mi * 60 + c.s);
  }
}

TEST(OlvaCalendar, DatesThatDoNotExistAreRefused) {
  double jd = 123.0;
  EXPECT_EQ(ovCalendarToJulian(true, 0, 1, 1, 0, 0, 0, jd), -1);
  EXPECT_EQ(ovCalendarToJulian(false, 0, 1, 1, 0, 0, 0, jd), -1);
  EXPECT_EQ(ovCalendarToJulian(true, 1582, 10, 10, 0, 0, 0, jd), -1);
  EXPECT_EQ(ovCalendarToJulian(true, 1582, 10, 5, 0, 0, 0, jd), -1);
  EXPECT_EQ(ovCalendarToJulian(true, 1582, 10, 14, 0, 0, 0, jd), -1);
  EXPECT_EQ(jd, 123.0);
}

TEST(OlvaCalendar, GregorianSwitchAndSecondRounding) {
  int era, y, mo, d, h, mi, s;
  // Midnight starting 15 October 1582 still converts in the Julian calendar (the switch is at noon).
  ovJulianToCalendar(2299160.5, era, y, mo, d, h, mi, s);
  EXPECT_EQ(mo * 100 + d, 1005);
  ovJulianToCalendar(2299161.0, era, y, mo, d, h, mi, s);
  EXPECT_EQ(mo * 100 + d, 1015);
  // 1/256 day past noon is 12:05:37.5 exactly: the half second rounds down.
  ovJulianToCalendar(2451545.0 + 1.0 / 256.0, era, y, mo, d, h, mi, s);
  EXPECT_EQ(h * 10000 + mi * 100 + s, 120537);
  // Rounding the last half second of 31 January carries into 1 February, not "32 January".
  ovJulianToCalendar(2451575.5 - 0.4 / 86400.0, era, y, mo, d, h, mi, s);
  EXPECT_EQ(y * 10000 + mo * 100 + d, 20000201);
  EXPECT_EQ(h + mi + s, 0);
  // And the last one of the year into the next year.
  double jd = 0;
  ovCalendarToJulian(true, 2001, 1, 1, 0, 0, 0, jd);
  ovJulianToCalendar(jd - 0.3 / 86400.0, era, y, mo, d, h, mi, s);
  EXPECT_EQ(y * 10000 + mo * 100 + d, 20010101);
}

}  // namespace tav
