// The profile-factor table and its lookups.
//
// Each value is the correction factor of 100 levels eta_k from ea = 30 x (the level 30 z0) up to
// the surface, with the velocity weight ln(eta/x) and the concentration weight exp(-P eta) or
// ((1 - eta)/eta ea/(1 - ea))^R:
//   beta = sum(u_k c_k) / ((ln(1/x) - 1) sum(c_k)),
// ln(1/x) - 1 being the depth-averaged velocity of the same profile. The sum lies below the exact
// integral (BTK_EXP_EXACT) by up to 13% where the concentration hugs the bed; the table is the
// sum, rounded to three decimals, as the transport was calibrated with it.
#include "sediment/profile_table.h"

#include <algorithm>
#include <cmath>

#include "sediment/sed_records.h"

namespace tav {

PROFILE_TABLE proftable;

namespace {

constexpr int kRows = 120;     // relative roughness 0.0001 .. 0.012
constexpr int kColumns = 100;  // profile parameter
constexpr int kLevels = 100;

// Row i of the table (roughness x = i 1e-4): the factor of every parameter value, summed in
// double, then min(1, beta) rounded to three decimals.
void fill_row(int kind, int i, Array2<float>& t) {
  const double x = 1e-4 + (i - 1) * 1e-4;
  const double ea = 30.0 * x;
  double eta[kLevels], u[kLevels], g[kLevels];
  for (int k = 0; k < kLevels; ++k) {
    // The top level is the surface itself: ea + 99 (1 - ea)/99 rounds to 1 + 2e-16 on some rows,
    // where the Rouse weight would be a negative number to a fractional power.
    eta[k] = k == kLevels - 1 ? 1.0 : ea + k * (1.0 - ea) / (kLevels - 1);
    u[k] = std::log(eta[k] / x);
    g[k] = (1.0 - eta[k]) / eta[k] * ea / (1.0 - ea);
  }
  const double ubar = std::log(1.0 / x) - 1.0;
  for (int j = 1; j <= kColumns; ++j) {
    double s1 = 0.0, s2 = 0.0;
    if (kind == 1) {
      const double P = 0.01 + (j - 1) * 1.01;
      for (int k = 0; k < kLevels; ++k) {
        const double c = std::exp(-P * eta[k]);
        s1 += u[k] * c;
        s2 += c;
      }
    } else {
      const double R = 0.001 + (j - 1) * 0.05;
      for (int k = 0; k < kLevels; ++k) {
        const double c = std::pow(g[k], R);  // 0 at the surface
        s1 += u[k] * c;
        s2 += c;
      }
    }
    const double beta = std::min(1.0, s1 / (ubar * s2));
    t(i, j) = static_cast<float>(std::round(beta * 1000.0) / 1000.0);
  }
}

// Bilinear interpolation at table coordinates a (row) and b (column). Positions are clamped to
// the axes first, so that beyond an end the edge value holds (rather than the weights of the
// unclamped position, which would saw-tooth between the two edge entries); a coordinate that is
// not a number takes the first node.
float interpolate(const PROFILE_TABLE& t, float a, float b) {
  if (!(a >= 1.0f)) a = 1.0f;
  if (a > static_cast<float>(t.nx)) a = static_cast<float>(t.nx);
  if (!(b >= 1.0f)) b = 1.0f;
  if (b > static_cast<float>(t.ny)) b = static_cast<float>(t.ny);
  const int i = std::max(std::min(static_cast<int>(a), t.nx - 1), 1);
  const int j = std::max(std::min(static_cast<int>(b), t.ny - 1), 1);
  const float fa = a - static_cast<float>(i), fb = b - static_cast<float>(j);
  const Array2<float>& T = t.proftab;
  return (1.0f - fb) * ((1.0f - fa) * T(i, j) + fa * T(i + 1, j)) +
         fb * ((1.0f - fa) * T(i, j + 1) + fa * T(i + 1, j + 1));
}

float lookup(float x, float y) {
  const PROFILE_TABLE& t = proftable;
  return interpolate(t, (x - t.xorig) / t.xstep + 1.0f, (y - t.yorig) / t.ystep + 1.0f);
}

}  // namespace

void PROFTAB_INIT() {
  PROFILE_TABLE& t = proftable;
  t = PROFILE_TABLE{};
  const int method = sedpar.corr_method;
  if (method <= 0) return;
  t.kind = method == 1 ? 1 : 2;
  t.nx = kRows;
  t.xorig = 0.0001f;
  t.xstep = 0.0001f;
  t.ny = kColumns;
  if (t.kind == 1) {
    t.yorig = 0.01f;
    t.ystep = 1.01f;
  } else {
    t.yorig = 0.001f;
    t.ystep = 0.05f;
  }
  t.proftab.resize(kRows, kColumns);
  for (int i = 1; i <= kRows; ++i) fill_row(t.kind, i, t.proftab);
  // The one stored value that the published table holds apart from the sum (which, with the
  // surface level exact, gives it too).
  if (t.kind == 2) t.proftab(7, 2) = 0.999f;
}

// Both lookups read the one table; the correction routine that runs is always the one whose
// profile kind was built, since the same card chooses both.
float PROFTAB_LOOKUP_EXP(float x, float P) { return lookup(x, P); }
float PROFTAB_LOOKUP_ROUSE(float x, float R) { return lookup(x, R); }

// With L = ln(1/x), d = exp(30 x P) and m = exp(P), the integral of ln(eta/x) exp(-P eta) from
// 30 x to 1 over (L - 1) times that of exp(-P eta) is
//   d / (L - 1) / (1 - d/m) (E1(30 x P) - E1(P) - L/m + ln 30 / d).
// Evaluated in double: E1(30 x P) is multiplied by d, up to e^36, so single precision (and a
// single-precision E1, whose power series cancels badly near 10) would leave nothing of it.
float BTK_EXP_EXACT(float x, float P) {
  const double L = std::log(1.0 / x);
  const double xp = 30.0 * x * P;
  const double d = std::exp(xp);
  const double m = std::exp(static_cast<double>(P));
  const double e1a = -std::expint(-xp), e1b = -std::expint(-static_cast<double>(P));
  const double beta = d / (L - 1.0) / (1.0 - d / m) * (e1a - e1b - L / m + 3.4011974 / d);
  return static_cast<float>(std::min(std::max(beta, 0.1), 1.0));
}

}  // namespace tav
