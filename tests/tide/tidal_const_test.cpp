// Tidal constituent table: the speeds against the published list, the published yearly values,
// the years against the speeds and the calendar, the nodal terms against an independent series,
// and TIDAL_CONST_INIT's values for any year.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <set>
#include <string>

#include "tide/tidal_const.h"

namespace tav {
namespace {

// Signed difference a - b of two angles in degrees, in (-180, 180].
double angle_diff(double a, double b) {
  double d = std::fmod(a - b, 360.0);
  if (d > 180.0) d -= 360.0;
  if (d <= -180.0) d += 360.0;
  return d;
}

bool gregorian_leap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int index_of(const TIDAL_CONST_TABLE& t, const std::string& name) {
  for (int k = 1; k <= kNumTidalConst; ++k)
    if (t.name(k) == name) return k;
  ADD_FAILURE() << "no constituent " << name;
  return 1;
}

struct Returned {
  Array1<std::string> names;
  Array1<float> speeds, nodal, eqarg;
  Array1<int> species;
};

Returned init(int year) {
  Returned r;
  TIDAL_CONST_INIT(year, r.names, r.speeds, r.species, r.nodal, r.eqarg);
  return r;
}

// ---------------------------------------------------------------------------------------------
// Speeds: the published list (NOAA CO-OPS, deg/h; its "LAM2" is "LDA2" here and its "RHO" is
// "RHO1"). The table keeps single precision: every speed is the float nearest the published
// value, and the seven-digit figures printed for the table name the same floats.

struct Speed {
  const char* name;
  double published;  // deg/h
  double printed;    // the table's seven significant digits
  int species;
};

const Speed kSpeeds[kNumTidalConst] = {
    {"M2", 28.9841042, 28.9841042, 2},    {"S2", 30.0, 30.0, 2},
    {"N2", 28.4397295, 28.4397297, 2},    {"K1", 15.0410686, 15.041069, 1},
    {"M4", 57.9682084, 57.9682083, 4},    {"O1", 13.9430356, 13.9430351, 1},
    {"M6", 86.9523127, 86.9523163, 6},    {"MK3", 44.0251729, 44.0251732, 3},
    {"S4", 60.0, 60.0, 4},                {"MN4", 57.4238337, 57.4238319, 4},
    {"NU2", 28.5125831, 28.5125828, 2},   {"S6", 90.0, 90.0, 6},
    {"MU2", 27.9682084, 27.9682083, 2},   {"2N2", 27.8953548, 27.8953552, 2},
    {"OO1", 16.1391017, 16.139101, 1},    {"LDA2", 29.4556253, 29.4556255, 2},
    {"S1", 15.0, 15.0, 1},                {"M1", 14.4966939, 14.4966936, 1},
    {"J1", 15.5854433, 15.5854435, 1},    {"MM", 0.5443747, 0.5443747, 0},
    {"SSA", 0.0821373, 0.0821373, 0},     {"SA", 0.0410686, 0.0410686, 0},
    {"MSF", 1.0158958, 1.0158958, 0},     {"MF", 1.0980331, 1.0980331, 0},
    {"RHO1", 13.4715145, 13.4715147, 1},  {"Q1", 13.3986609, 13.3986607, 1},
    {"T2", 29.9589333, 29.9589329, 2},    {"R2", 30.0410667, 30.0410671, 2},
    {"2Q1", 12.8542862, 12.8542862, 1},   {"P1", 14.9589314, 14.958931, 1},
    {"2SM2", 31.0158958, 31.0158958, 2},  {"M3", 43.4761563, 43.4761581, 3},
    {"L2", 29.5284789, 29.5284786, 2},    {"2MK3", 42.9271398, 42.9271393, 3},
    {"K2", 30.0821373, 30.0821381, 2},    {"M8", 115.9364166, 115.9364166, 8},
    {"MS4", 58.9841042, 58.9841042, 4},
};

TEST(TidalConstTable, SpeedsAreThePublishedSpeedsInSinglePrecision) {
  const TIDAL_CONST_TABLE& t = tidal_const_table();
  ASSERT_EQ(t.name.size(), kNumTidalConst);
  for (int k = 1; k <= kNumTidalConst; ++k) {
    const Speed& s = kSpeeds[k - 1];
    SCOPED_TRACE(s.name);
    EXPECT_EQ(t.name(k), s.name);
    EXPECT_EQ(t.speed(k), static_cast<float>(s.published));
    EXPECT_EQ(static_cast<float>(s.printed), static_cast<float>(s.published));
    EXPECT_EQ(t.species(k), s.species);
  }
}

// ---------------------------------------------------------------------------------------------
// Published values: the row of 2000 for every constituent, more years of M2, K1, O1, and 2010 of
// the main four from the standard formulas. Both sides are rounded to three decimals, so an
// entry the rule reproduces agrees to float precision. The published rows were made with
// slightly different arithmetic, and some entries come out one or a few thousandths off; for
// those the bounds within which the rule is stated to hold (0.002 for f, 0.012 degrees for
// V0 + u) apply instead. The table of 2000 printed f = 0 for M1 and L2 (they had no formula);
// their factors of 2000, 2010 and 2013 come from Schureman's 1/Qa and 1/Ra, within 0.002.

constexpr float kSame = 1e-4f;
constexpr float kStatedF = 0.002f, kStatedArg = 0.012f;

struct Printed {
  int year;
  int index;
  const char* name;
  float f, arg;  // arg NaN: f alone is published
  float ftol = kSame, argtol = kSame;
};

const Printed kPrinted[] = {
    {2000, 1, "M2", 1.022f, 134.705f},    {2000, 2, "S2", 1.0f, 0.0f},
    {2000, 3, "N2", 1.022f, 6.267f},      {2000, 4, "K1", 0.944f, 2.06f},
    {2000, 5, "M4", 1.044f, 269.41f},     {2000, 6, "O1", 0.908f, 136.61f},
    {2000, 7, "M6", 1.066f, 44.115f},     {2000, 8, "MK3", 0.964f, 136.765f},
    {2000, 9, "S4", 1.0f, 0.0f},          {2000, 10, "MN4", 1.044f, 140.972f},
    {2000, 11, "NU2", 1.022f, 39.604f},   {2000, 12, "S6", 1.0f, 0.0f},
    {2000, 13, "MU2", 1.022f, 271.166f},  {2000, 14, "2N2", 1.022f, 237.828f},
    {2000, 15, "OO1", 0.716f, 39.582f, kSame, kStatedArg},  // rule 39.581
    {2000, 16, "LDA2", 1.022f, 49.806f},  {2000, 17, "S1", 1.0f, 180.0f},
    {2000, 18, "M1", 0.982f, 214.117f, kStatedF, kSame},
    {2000, 19, "J1", 0.924f, 126.534f},
    {2000, 20, "MM", 1.074f, 128.438f},   {2000, 21, "SSA", 1.0f, 199.945f},
    {2000, 22, "SA", 1.0f, 279.973f},     {2000, 23, "MSF", 1.022f, 223.539f},
    {2000, 24, "MF", 0.807f, 41.486f},    {2000, 25, "RHO1", 0.908f, 41.509f},
    {2000, 26, "Q1", 0.908f, 8.171f},     {2000, 27, "T2", 1.0f, 2.967f},
    {2000, 28, "R2", 1.0f, 177.033f},     {2000, 29, "2Q1", 0.908f, 239.733f},
    {2000, 30, "P1", 1.0f, 350.027f},     {2000, 31, "2SM2", 1.022f, 225.295f},
    {2000, 32, "M3", 1.033f, 22.058f},
    {2000, 33, "L2", 1.198f, 77.357f, kStatedF, kStatedArg},  // rule 77.356
    {2000, 34, "2MK3", 0.985f, 267.35f},
    {2000, 35, "K2", 0.855f, 184.777f, kStatedF, kSame},      // rule 0.854
    {2000, 36, "M8", 1.09f, 178.82f},     {2000, 37, "MS4", 1.022f, 134.705f},
    {1850, 1, "M2", 1.031f, 300.07f},     {1850, 4, "K1", 0.907f, 4.66f},
    {1850, 6, "O1", 0.849f, 298.422f},    {1900, 1, "M2", 1.007f, 8.44f},
    {1900, 4, "K1", 0.993f, 19.087f},     {1900, 6, "O1", 0.988f, 345.227f},
    {1950, 1, "M2", 0.964f, 70.939f},     {1950, 4, "K1", 1.111f, 8.465f},
    {1950, 6, "O1", 1.18f, 63.118f},
    {2013, 1, "M2", 1.022f, 270.449f, kSame, kStatedArg},     // rule 270.448
    {2013, 4, "K1", 0.941f, 18.618f},
    {2013, 6, "O1", 0.904f, 247.903f, kSame, kStatedArg},     // rule 247.902
    {2050, 1, "M2", 1.02f, 178.968f, kSame, kStatedArg},      // rule 178.965
    {2050, 4, "K1", 0.95f, 18.982f},
    {2050, 6, "O1", 0.918f, 155.952f, kSame, kStatedArg},     // rule 155.949
    {2010, 1, "M2", 0.986f, 352.853f, kStatedF, kStatedArg},
    {2010, 3, "N2", 0.986f, 17.996f, kStatedF, kStatedArg},
    {2010, 4, "K1", 1.054f, 18.295f, kStatedF, kStatedArg},
    {2010, 6, "O1", 1.088f, 331.253f, kStatedF, kStatedArg},
    {2010, 18, "M1", 1.731f, NAN, kStatedF},
    {2010, 33, "L2", 0.978f, NAN, kStatedF},
    {2013, 18, "M1", 0.877f, NAN, kStatedF},
    {2013, 33, "L2", 1.224f, NAN, kStatedF},
};

TEST(TidalConstTable, ReturnsThePublishedRowsOfTheYear) {
  for (const Printed& p : kPrinted) {
    SCOPED_TRACE(std::to_string(p.year) + " " + p.name);
    const Returned r = init(p.year);
    ASSERT_EQ(r.names.size(), kNumTidalConst);
    EXPECT_EQ(r.names(p.index), p.name);
    EXPECT_NEAR(r.nodal(p.index), p.f, p.ftol);
    if (!std::isnan(p.arg)) {
      EXPECT_NEAR(angle_diff(r.eqarg(p.index), p.arg), 0.0, p.argtol);
    }
  }
}

// ---------------------------------------------------------------------------------------------
// From one 1 January to the next, V0 of every constituent must advance by its speed times the
// hours of that Gregorian year (mod 360): this ties each V0 expression to the tabulated speed
// and the leap-day count to the calendar, over eight centuries (1600 and 2000 are leap years,
// 1700, 1800, 1900, 2100, 2200 and 2300 are not). Two things part them slightly: the
// single-precision speed (up to half its ulp times 8784 hours: 0.033 degrees for M6) and the
// rule's yearly rates, a few thousandths of a degree off the exact speeds. "M1" is left out: its
// tabulated speed belongs to another definition of M1 (T - s + h runs at 14.4920521 degrees per
// hour, 40 degrees a year apart).
constexpr int kFirstYear = 1600, kLastYear = 2399;

double year_step_tolerance(float speed, double hours) {
  const double half_ulp = (std::nextafter(speed, 1e30f) - speed) / 2.0;
  return 0.005 + hours * half_ulp;
}

TEST(TidalConstTable, EquilibriumArgumentsAdvanceWithSpeedAndCalendar) {
  const TIDAL_CONST_TABLE& t = tidal_const_table();
  for (int year = kFirstYear; year < kLastYear; ++year) {
    const TidalYearValues a = tidal_year_values(year), b = tidal_year_values(year + 1);
    const double hours = (gregorian_leap(year) ? 366.0 : 365.0) * 24.0;
    for (int k = 1; k <= kNumTidalConst; ++k) {
      if (t.name(k) == "M1") continue;
      const double expected = static_cast<double>(t.speed(k)) * hours;
      ASSERT_NEAR(angle_diff(b.V0(k) - a.V0(k), expected), 0.0,
                  year_step_tolerance(t.speed(k), hours))
          << t.name(k) << " from " << year << " to " << year + 1;
    }
  }
}

// What TIDAL_CONST_INIT returns, for the constituents without nodal correction (u = 0): the
// same step, with the three-decimal rounding of both years besides. A leap-day count of
// (Y - 1901)/4 truncated would miss here by a whole day of motion in 1853, 1857, ..., 1897,
// and 1700, 1800, 2100 ... would count 29 Februaries that never were.
TEST(TidalConstInit, ArgumentsOfUncorrectedConstituentsStepByOneYearOfMotion) {
  const TIDAL_CONST_TABLE& t = tidal_const_table();
  const char* names[] = {"S2", "S4", "S6", "S1", "MM", "SSA", "SA", "MSF", "T2", "R2", "P1"};
  Returned a = init(kFirstYear);
  for (int year = kFirstYear; year < kLastYear; ++year) {
    const Returned b = init(year + 1);
    const double hours = (gregorian_leap(year) ? 366.0 : 365.0) * 24.0;
    for (const char* name : names) {
      const int k = index_of(t, name);
      const double step = static_cast<double>(b.eqarg(k)) - a.eqarg(k);
      ASSERT_NEAR(angle_diff(step, t.speed(k) * hours), 0.0, year_step_tolerance(t.speed(k), hours) + 0.001)
          << name << " from " << year << " to " << year + 1;
    }
    a = b;
  }
}

// ---------------------------------------------------------------------------------------------
// The nodal terms against Doodson's harmonic series in N (Pugh, Tides, Surges and Mean Sea-Level,
// 1987, table 4.3), an independent expansion of the same astronomy: they agree with Schureman's
// closed forms to 0.0016 in f and 0.11 degrees in u over 1850 to 2050, and over any other
// stretch of years, which only runs the node through the same cycle again.

struct Series {
  const char* name;
  double f[4];  // f = f0 + f1 cos N + f2 cos 2N + f3 cos 3N
  double u[3];  // u = u1 sin N + u2 sin 2N + u3 sin 3N (degrees)
};

const Series kDoodson[] = {
    {"M2", {1.0004, -0.0373, 0.0002, 0.0}, {-2.14, 0.0, 0.0}},
    {"O1", {1.0089, 0.1871, -0.0147, 0.0014}, {10.80, -1.34, 0.19}},
    {"K1", {1.0060, 0.1150, -0.0088, 0.0006}, {-8.86, 0.68, -0.07}},
    {"K2", {1.0241, 0.2863, 0.0083, -0.0015}, {-17.74, 0.68, -0.04}},
    {"MF", {1.0429, 0.4135, -0.004, 0.0}, {-23.74, 2.68, -0.38}},
    {"MM", {1.0000, -0.1300, 0.0013, 0.0}, {0.0, 0.0, 0.0}},
};

TEST(TidalConstTable, NodalFactorsAndCorrectionsMatchDoodsonSeries) {
  const TIDAL_CONST_TABLE& t = tidal_const_table();
  for (int year = 1700; year <= 2300; ++year) {
    const double N = tidal_astro_args(year).N * std::numbers::pi / 180.0;
    const TidalYearValues v = tidal_year_values(year);
    for (const Series& s : kDoodson) {
      const int k = index_of(t, s.name);
      const double f = s.f[0] + s.f[1] * std::cos(N) + s.f[2] * std::cos(2 * N) +
                       s.f[3] * std::cos(3 * N);
      const double u = s.u[0] * std::sin(N) + s.u[1] * std::sin(2 * N) + s.u[2] * std::sin(3 * N);
      ASSERT_NEAR(v.f(k), f, 0.002) << s.name << " " << year;
      ASSERT_NEAR(angle_diff(v.u(k), u), 0.0, 0.15) << s.name << " " << year;
    }
  }
}

// M1's correction u = xi - nu + Q takes Q in the quadrant of P = p - xi (the coefficients of its
// tangent are positive); xi and nu come back out of u of O1 (2 xi - nu) and M2 (2 xi - 2 nu).
TEST(TidalConstTable, M1CorrectionTakesQInTheQuadrantOfP) {
  const TIDAL_CONST_TABLE& t = tidal_const_table();
  const int m1 = index_of(t, "M1"), m2 = index_of(t, "M2"), o1 = index_of(t, "O1");
  int quadrants_seen = 0;
  for (int year = 1850; year <= 2050; ++year) {
    const TidalYearValues v = tidal_year_values(year);
    const double nu = v.u(o1) - v.u(m2), xi = (v.u(o1) + nu) / 2.0;
    const double Q = (v.u(m1) - xi + nu) * std::numbers::pi / 180.0;
    const double P = (tidal_astro_args(year).p - xi) * std::numbers::pi / 180.0;
    EXPECT_GT(std::cos(Q) * std::cos(P), 0.0) << year;
    EXPECT_GE(std::sin(Q) * std::sin(P), 0.0) << year;
    quadrants_seen |= 1 << ((std::cos(P) < 0) * 2 + (std::sin(P) < 0));
  }
  EXPECT_EQ(quadrants_seen, 15);  // P passes through all four quadrants within the table
}

// Mean elements of Meeus (Astronomical Algorithms) at 1 January 00:00; the linear rule keeps
// within 0.02 degrees of them.
TEST(TidalConstTable, AstronomicalArgumentsMatchMeanElements) {
  struct Case {
    int year;
    double s, h, p, N, p1;
  };
  // The solar perigee p1 is checked in 2000 only (NaN: no published value at hand).
  const Case cases[] = {{2000, 211.728, 279.974, 83.297, 125.071, 282.937},
                        {2010, 105.105, 280.543, 130.254, 291.631, NAN}};
  for (const Case& c : cases) {
    const TidalAstroArgs a = tidal_astro_args(c.year);
    SCOPED_TRACE(c.year);
    EXPECT_NEAR(angle_diff(a.s, c.s), 0.0, 0.02);
    EXPECT_NEAR(angle_diff(a.h, c.h), 0.0, 0.02);
    EXPECT_NEAR(angle_diff(a.p, c.p), 0.0, 0.02);
    EXPECT_NEAR(angle_diff(a.N, c.N), 0.0, 0.02);
    if (!std::isnan(c.p1)) {
      EXPECT_NEAR(angle_diff(a.p1, c.p1), 0.0, 0.02);
    }
    EXPECT_EQ(a.T, 180.0);
  }
}

// ---------------------------------------------------------------------------------------------
// The values' shape in every year: angles in [0, 360), three decimals, factors within the swing
// the node gives each constituent (M1's, which swings with the perigee besides, reaches 2.24),
// S1 at 180 degrees; and the constant columns: names unique, upper case, and species that fit the speeds.

TEST(TidalConstInit, EveryYearsValuesHoldTheirStatedForm) {
  const TIDAL_CONST_TABLE& t = tidal_const_table();
  const int m1 = index_of(t, "M1"), s1 = index_of(t, "S1");
  for (int year = kFirstYear; year <= kLastYear; ++year) {
    const Returned r = init(year);
    EXPECT_EQ(r.eqarg(s1), 180.0f) << year;
    for (int k = 1; k <= kNumTidalConst; ++k) {
      const float arg = r.eqarg(k), f = r.nodal(k);
      ASSERT_TRUE(arg >= 0.0f && arg < 360.0f) << t.name(k) << " " << year << ": " << arg;
      ASSERT_EQ(arg, static_cast<float>(std::round(arg * 1000.0) / 1000.0)) << t.name(k) << year;
      ASSERT_EQ(f, static_cast<float>(std::round(f * 1000.0) / 1000.0)) << t.name(k) << year;
      ASSERT_TRUE(f > 0.3f && f < (k == m1 ? 2.5f : 2.0f)) << t.name(k) << " " << year << ": " << f;
    }
  }
  std::set<std::string> seen;
  for (int k = 1; k <= kNumTidalConst; ++k) {
    const std::string& name = t.name(k);
    EXPECT_TRUE(seen.insert(name).second) << name << " twice";
    EXPECT_TRUE(!name.empty() && name.size() <= 6 && name.back() != ' ') << name;
    for (char c : name) EXPECT_FALSE(c >= 'a' && c <= 'z') << name;
    // The species is the number of cycles per day, to the nearest whole.
    EXPECT_EQ(t.species(k), static_cast<int>(std::lround(t.speed(k) * 24.0 / 360.0))) << name;
  }
}

// ---------------------------------------------------------------------------------------------
// TIDAL_CONST_INIT

// Year 0 is what the readers pass while no start date is known; no date card makes a year
// before 1.
TEST(TidalConstInit, YearZeroGivesNeutralValuesAndTheConstantColumns) {
  const TIDAL_CONST_TABLE& t = tidal_const_table();
  for (int year : {0, -1}) {
    SCOPED_TRACE(year);
    const Returned r = init(year);
    ASSERT_EQ(r.nodal.size(), kNumTidalConst);
    for (int k = 1; k <= kNumTidalConst; ++k) {
      EXPECT_EQ(r.nodal(k), 1.0f) << t.name(k);
      EXPECT_EQ(r.eqarg(k), 0.0f) << t.name(k);
      EXPECT_EQ(r.names(k), t.name(k));
      EXPECT_EQ(r.speeds(k), t.speed(k));
      EXPECT_EQ(r.species(k), t.species(k));
    }
  }
}

// Every other year gets the rule's values, rounded, the years of old tables' edges and far
// beyond them included; the arguments are reduced after rounding, so none comes back as 360.
TEST(TidalConstInit, AnyYearGetsTheRulesValues) {
  const TIDAL_CONST_TABLE& t = tidal_const_table();
  for (int year : {1, 1582, 1700, 1849, 1850, 2050, 2051, 2200, 3000, 9999}) {
    SCOPED_TRACE(year);
    const Returned r = init(year);
    const TidalYearValues v = tidal_year_values(year);
    int neutral = 0;
    for (int k = 1; k <= kNumTidalConst; ++k) {
      const double arg = std::fmod(std::fmod(v.V0(k) + v.u(k), 360.0) + 360.0, 360.0);
      EXPECT_NEAR(r.nodal(k), v.f(k), 0.0005 + 1e-6) << t.name(k);
      EXPECT_NEAR(angle_diff(r.eqarg(k), arg), 0.0, 0.0005 + 1e-4) << t.name(k);
      EXPECT_EQ(r.names(k), t.name(k));
      EXPECT_EQ(r.speeds(k), t.speed(k));
      neutral += r.nodal(k) == 1.0f && r.eqarg(k) == 0.0f;
    }
    EXPECT_LE(neutral, 3) << "S2, S4, S6 only";
    EXPECT_EQ(r.eqarg(index_of(t, "S1")), 180.0f);
  }
}

TEST(TidalConstInit, ASecondCallLeavesOnlyTheSecondYear) {
  // The caller's arrays come in with another size and stale contents.
  Returned r;
  r.nodal.resize(5);
  r.nodal.fill(7.0f);
  r.eqarg.resize(40);
  r.eqarg.fill(7.0f);
  TIDAL_CONST_INIT(2000, r.names, r.speeds, r.species, r.nodal, r.eqarg);
  TIDAL_CONST_INIT(0, r.names, r.speeds, r.species, r.nodal, r.eqarg);
  ASSERT_EQ(r.eqarg.size(), kNumTidalConst);
  for (int k = 1; k <= kNumTidalConst; ++k) {
    EXPECT_EQ(r.nodal(k), 1.0f);
    EXPECT_EQ(r.eqarg(k), 0.0f);
  }
  TIDAL_CONST_INIT(2051, r.names, r.speeds, r.species, r.nodal, r.eqarg);
  TIDAL_CONST_INIT(1850, r.names, r.speeds, r.species, r.nodal, r.eqarg);
  const Returned first = init(1850);
  for (int k = 1; k <= kNumTidalConst; ++k) {
    EXPECT_EQ(r.nodal(k), first.nodal(k));
    EXPECT_EQ(r.eqarg(k), first.eqarg(k));
  }
  EXPECT_NE(init(1850).eqarg(1), init(2051).eqarg(1));
}

}  // namespace
}  // namespace tav
