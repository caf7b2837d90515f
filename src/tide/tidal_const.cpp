// Tidal constituent table: the constant columns, and Schureman's astronomical arguments, nodal
// factors and nodal corrections, from which the values of any year are formed.
#include "tide/tidal_const.h"

#include <array>
#include <cmath>
#include <numbers>

namespace tav {
namespace {

constexpr double kDeg = std::numbers::pi / 180.0;

// Angles of the lunar node cycle, in degrees, and the nodal factors that depend on them.
struct Nodal {
  double xi, nu, nu1, nu2, Q, R;
  double fM2, fO1, fK1, fK2, fJ1, fOO1, fMF, fMM, fM3, fM1, fL2;
  double uM2, uO1, uK1, uK2;
};

using NodalTerm = double (*)(const Nodal&);

// One constituent: V0 = cT T + cs s + ch h + cp p + cp1 p1 + c0 (the coefficients of the
// published V0 expressions, compound tides expanded), and its u and f.
struct ConstituentDef {
  const char* name;
  float speed;
  int species;
  std::array<int, 6> v0;  // cT, cs, ch, cp, cp1, c0 (degrees)
  NodalTerm u;
  NodalTerm f;
};

double zero(const Nodal&) { return 0.0; }
double one(const Nodal&) { return 1.0; }
double u_M2(const Nodal& n) { return n.uM2; }
double f_M2(const Nodal& n) { return n.fM2; }
double u_O1(const Nodal& n) { return n.uO1; }
double f_O1(const Nodal& n) { return n.fO1; }

// clang-format off
const ConstituentDef kConst[kNumTidalConst] = {
  {"M2",   28.9841042f,  2, { 2, -2,  2,  0,  0,    0}, u_M2, f_M2},
  {"S2",   30.0f,        2, { 2,  0,  0,  0,  0,    0}, zero, one},
  {"N2",   28.4397297f,  2, { 2, -3,  2,  1,  0,    0}, u_M2, f_M2},
  {"K1",   15.041069f,   1, { 1,  0,  1,  0,  0,  -90},
   [](const Nodal& n) { return n.uK1; }, [](const Nodal& n) { return n.fK1; }},
  {"M4",   57.9682083f,  4, { 4, -4,  4,  0,  0,    0},
   [](const Nodal& n) { return 2 * n.uM2; }, [](const Nodal& n) { return n.fM2 * n.fM2; }},
  {"O1",   13.9430351f,  1, { 1, -2,  1,  0,  0,   90}, u_O1, f_O1},
  {"M6",   86.9523163f,  6, { 6, -6,  6,  0,  0,    0},
   [](const Nodal& n) { return 3 * n.uM2; }, [](const Nodal& n) { return std::pow(n.fM2, 3); }},
  {"MK3",  44.0251732f,  3, { 3, -2,  3,  0,  0,  -90},
   [](const Nodal& n) { return n.uM2 + n.uK1; }, [](const Nodal& n) { return n.fM2 * n.fK1; }},
  {"S4",   60.0f,        4, { 4,  0,  0,  0,  0,    0}, zero, one},
  {"MN4",  57.4238319f,  4, { 4, -5,  4,  1,  0,    0},
   [](const Nodal& n) { return 2 * n.uM2; }, [](const Nodal& n) { return n.fM2 * n.fM2; }},
  {"NU2",  28.5125828f,  2, { 2, -3,  4, -1,  0,    0}, u_M2, f_M2},
  {"S6",   90.0f,        6, { 6,  0,  0,  0,  0,    0}, zero, one},
  {"MU2",  27.9682083f,  2, { 2, -4,  4,  0,  0,    0}, u_M2, f_M2},
  {"2N2",  27.8953552f,  2, { 2, -4,  2,  2,  0,    0}, u_M2, f_M2},
  {"OO1",  16.139101f,   1, { 1,  2,  1,  0,  0,  -90},
   [](const Nodal& n) { return -2 * n.xi - n.nu; }, [](const Nodal& n) { return n.fOO1; }},
  {"LDA2", 29.4556255f,  2, { 2, -1,  0,  1,  0,  180}, u_M2, f_M2},
  {"S1",   15.0f,        1, { 1,  0,  0,  0,  0,    0}, zero, one},
  {"M1",   14.4966936f,  1, { 1, -1,  1,  0,  0,  -90},
   [](const Nodal& n) { return n.xi - n.nu + n.Q; }, [](const Nodal& n) { return n.fM1; }},
  {"J1",   15.5854435f,  1, { 1,  1,  1, -1,  0,  -90},
   [](const Nodal& n) { return -n.nu; }, [](const Nodal& n) { return n.fJ1; }},
  {"MM",   0.5443747f,   0, { 0,  1,  0, -1,  0,    0}, zero, [](const Nodal& n) { return n.fMM; }},
  {"SSA",  0.0821373f,   0, { 0,  0,  2,  0,  0,    0}, zero, one},
  {"SA",   0.0410686f,   0, { 0,  0,  1,  0,  0,    0}, zero, one},
  {"MSF",  1.0158958f,   0, { 0,  2, -2,  0,  0,    0}, zero, f_M2},
  {"MF",   1.0980331f,   0, { 0,  2,  0,  0,  0,    0},
   [](const Nodal& n) { return -2 * n.xi; }, [](const Nodal& n) { return n.fMF; }},
  {"RHO1", 13.4715147f,  1, { 1, -3,  3, -1,  0,   90}, u_O1, f_O1},
  {"Q1",   13.3986607f,  1, { 1, -3,  1,  1,  0,   90}, u_O1, f_O1},
  {"T2",   29.9589329f,  2, { 2,  0, -1,  0,  1,    0}, zero, one},
  {"R2",   30.0410671f,  2, { 2,  0,  1,  0, -1,  180}, zero, one},
  {"2Q1",  12.8542862f,  1, { 1, -4,  1,  2,  0,   90}, u_O1, f_O1},
  {"P1",   14.958931f,   1, { 1,  0, -1,  0,  0,   90}, zero, one},
  {"2SM2", 31.0158958f,  2, { 2,  2, -2,  0,  0,    0},
   [](const Nodal& n) { return -n.uM2; }, f_M2},
  {"M3",   43.4761581f,  3, { 3, -3,  3,  0,  0,    0},
   [](const Nodal& n) { return 3 * n.xi - 3 * n.nu; }, [](const Nodal& n) { return n.fM3; }},
  {"L2",   29.5284786f,  2, { 2, -1,  2, -1,  0,  180},
   [](const Nodal& n) { return n.uM2 - n.R; }, [](const Nodal& n) { return n.fL2; }},
  {"2MK3", 42.9271393f,  3, { 3, -4,  3,  0,  0,   90},
   [](const Nodal& n) { return 2 * n.uM2 - n.uK1; },
   [](const Nodal& n) { return n.fM2 * n.fM2 * n.fK1; }},
  {"K2",   30.0821381f,  2, { 2,  0,  2,  0,  0,    0},
   [](const Nodal& n) { return n.uK2; }, [](const Nodal& n) { return n.fK2; }},
  {"M8",  115.9364166f,  8, { 8, -8,  8,  0,  0,    0},
   [](const Nodal& n) { return 4 * n.uM2; }, [](const Nodal& n) { return std::pow(n.fM2, 4); }},
  {"MS4",  58.9841042f,  4, { 4, -2,  2,  0,  0,    0}, u_M2, f_M2},
};
// clang-format on

int floor_div(int a, int b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

// 29 Februaries in years 1..y of the Gregorian calendar.
int leap_days_through(int y) { return floor_div(y, 4) - floor_div(y, 100) + floor_div(y, 400); }

// x reduced to [lo, lo + 360).
double wrap(double x, double lo) {
  double r = std::fmod(x - lo, 360.0);
  if (r < 0.0) r += 360.0;
  return r + lo;
}

Nodal nodal_terms(double N_deg, double p_deg) {
  Nodal n{};
  const double N = wrap(N_deg, 0.0) * kDeg;
  const double cosI = 0.9136949 - 0.0356926 * std::cos(N);
  const double I = std::acos(cosI);
  const double sinI = std::sin(I), sin2I = std::sin(2 * I);
  const double nu = std::asin(0.0897056 * std::sin(N) / sinI);
  // N - 2 arctan(0.64412 tan(N/2)) jumps by 360 degrees where N passes 180; xi is kept near zero
  // so that the corrections u stay small angles.
  const double xi = wrap((N - 2 * std::atan(0.64412 * std::tan(N / 2)) - nu) / kDeg, -180.0) * kDeg;
  const double nu1 = std::atan(std::sin(nu) / (0.334766 / sin2I + std::cos(nu)));
  const double nu2 = std::atan(std::sin(2 * nu) / (0.0726184 / (sinI * sinI) + std::cos(2 * nu)));
  const double P = p_deg * kDeg - xi;
  const double cotHalfI = 1.0 / std::tan(I / 2);
  const double R = std::atan(std::sin(2 * P) / (cotHalfI * cotHalfI / 6.0 - std::cos(2 * P)));
  const double Q = std::atan2((5 * cosI - 1) * std::sin(P), (7 * cosI + 1) * std::cos(P));

  const double cosHalfI = std::cos(I / 2), sinHalfI = std::sin(I / 2);
  n.fM2 = std::pow(cosHalfI, 4) / 0.91544;
  n.fO1 = sinI * cosHalfI * cosHalfI / 0.37988;
  n.fK1 = std::sqrt(0.8965 * sin2I * sin2I + 0.6001 * sin2I * std::cos(nu) + 0.1006);
  n.fK2 = std::sqrt(19.0444 * std::pow(sinI, 4) + 2.7702 * sinI * sinI * std::cos(2 * nu) + 0.0981);
  n.fJ1 = sin2I / 0.7214;
  n.fOO1 = sinI * sinHalfI * sinHalfI / 0.0164;
  n.fMF = sinI * sinI / 0.1578;
  n.fMM = (2.0 / 3.0 - sinI * sinI) / 0.5021;
  n.fM3 = std::pow(cosHalfI, 6) / 0.8758;
  // M1 and L2 are each a pair of lines whose sum swings with the perigee (P) as well as with the
  // node; their factors are O1's and M2's times that swing (1/Qa and 1/Ra of Schureman).
  const double tanHalfI2 = sinHalfI * sinHalfI / (cosHalfI * cosHalfI);
  const double secHalfI2 = 1.0 / (cosHalfI * cosHalfI);
  n.fL2 = n.fM2 * std::sqrt(1.0 - 12.0 * tanHalfI2 * std::cos(2 * P) + 36.0 * tanHalfI2 * tanHalfI2);
  n.fM1 = n.fO1 * std::sqrt(0.25 + 1.5 * cosI * std::cos(2 * P) * secHalfI2 +
                            2.25 * cosI * cosI * secHalfI2 * secHalfI2);

  n.xi = xi / kDeg;
  n.nu = nu / kDeg;
  n.nu1 = nu1 / kDeg;
  n.nu2 = nu2 / kDeg;
  n.Q = Q / kDeg;
  n.R = R / kDeg;
  n.uM2 = 2 * n.xi - 2 * n.nu;
  n.uO1 = 2 * n.xi - n.nu;
  n.uK1 = -n.nu1;
  n.uK2 = -n.nu2;
  return n;
}

float three_decimals(double x) { return static_cast<float>(std::round(x * 1000.0) / 1000.0); }

TIDAL_CONST_TABLE build_table() {
  TIDAL_CONST_TABLE t;
  t.name.resize(kNumTidalConst);
  t.speed.resize(kNumTidalConst);
  t.species.resize(kNumTidalConst);
  for (int k = 1; k <= kNumTidalConst; ++k) {
    t.name(k) = kConst[k - 1].name;
    t.speed(k) = kConst[k - 1].speed;
    t.species(k) = kConst[k - 1].species;
  }
  return t;
}

}  // namespace

// Schureman's mean arguments at the start of the year, counted from 1900 in whole years of 365
// days plus i leap days. The published rule takes i = (Y - 1901)/4 truncated toward zero, which
// is the count of 29 Februaries only from 1901 to 2099: for 1853, 1857, ..., 1897 it counts one
// day too many and puts V0 of M2 24 degrees off. Counting the 29 Februaries between 1900-01-01
// and the year's start gives the same i wherever the rule is right and mends those years.
TidalAstroArgs tidal_astro_args(int year) {
  const double dy = year - 1900;
  const double i = leap_days_through(year - 1) - leap_days_through(1899);
  TidalAstroArgs a;
  a.s = 277.02563 + 129.38483 * dy + 13.176396 * i;
  a.h = 280.1895 - 0.23872499 * dy + 0.9856473 * i;
  a.p = 334.38373 + 40.662464 * dy + 0.11140402 * i;
  a.p1 = 281.22086 + 0.01717836 * dy + 0.000047064 * i;
  a.N = 259.15607 - 19.328186 * dy - 0.052953932 * i;
  a.T = 180.0;
  return a;
}

TidalYearValues tidal_year_values(int year) {
  const TidalAstroArgs a = tidal_astro_args(year);
  const Nodal n = nodal_terms(a.N, a.p);
  const double arg[5] = {a.T, a.s, a.h, a.p, a.p1};
  TidalYearValues v;
  for (int k = 1; k <= kNumTidalConst; ++k) {
    const ConstituentDef& c = kConst[k - 1];
    double V0 = c.v0[5];
    for (int j = 0; j < 5; ++j) V0 += c.v0[j] * arg[j];
    v.V0(k) = V0;
    v.u(k) = c.u(n);
    v.f(k) = c.f(n);
  }
  return v;
}

const TIDAL_CONST_TABLE& tidal_const_table() {
  static const TIDAL_CONST_TABLE table = build_table();
  return table;
}

void TIDAL_CONST_INIT(int year, Array1<std::string>& names, Array1<float>& speeds,
                      Array1<int>& species, Array1<float>& nodal, Array1<float>& eqarg) {
  const TIDAL_CONST_TABLE& t = tidal_const_table();
  names.resize(kNumTidalConst);
  speeds.resize(kNumTidalConst);
  species.resize(kNumTidalConst);
  nodal.resize(kNumTidalConst);
  eqarg.resize(kNumTidalConst);
  for (int k = 1; k <= kNumTidalConst; ++k) {
    nodal(k) = 1.0f;
    eqarg(k) = 0.0f;
    names(k) = t.name(k);
    speeds(k) = t.speed(k);
    species(k) = t.species(k);
  }
  if (year < 1) return;  // no start date: neutral corrections
  const TidalYearValues v = tidal_year_values(year);
  for (int k = 1; k <= kNumTidalConst; ++k) {
    nodal(k) = three_decimals(v.f(k));
    // Reduced again after rounding, so that 359.9996 comes back as 0.0, not 360.0.
    eqarg(k) = three_decimals(wrap(v.V0(k) + v.u(k), 0.0));
    if (eqarg(k) >= 360.0f) eqarg(k) = 0.0f;
  }
}

}  // namespace tav
