// DISPERSION_CURRENT against exact linear theory (g = 9.806), solved here in double precision.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>

#include "wave/dispersion.h"

namespace tav {
namespace {

constexpr double kG = 9.806;
constexpr double kTwoPi = 6.283185307179586;

struct Result {
  float c = 0, cg = 0, sigma = 0, k = 0;
  bool operator==(const Result& o) const { return std::memcmp(this, &o, sizeof(Result)) == 0; }
};

Result disp(float theta, float h, float u, float v, float omega) {
  Result r;
  DISPERSION_CURRENT(theta, h, u, v, omega, r.c, r.cg, r.sigma, r.k);
  return r;
}

float omega_of(double period) { return static_cast<float>(kTwoPi / period); }

// The root of (omega - k Ua)^2 = g k tanh(kh) that belongs to waves travelling forward
// (omega - k Ua > 0) with the smallest k, by a fine scan and bisection.
double exact_k(double omega, double h, double ua) {
  const auto f = [&](double k) { return (omega - k * ua) * (omega - k * ua) - kG * k * std::tanh(k * h); };
  for (double a = 1e-7; a < 1e4; a *= 1.001) {
    const double b = a * 1.001;
    if (omega - b * ua <= 0.0) break;
    if (f(a) * f(b) > 0.0) continue;
    double lo = a, hi = b;
    for (int it = 0; it < 200; ++it) {
      const double m = 0.5 * (lo + hi);
      (f(lo) * f(m) <= 0.0 ? hi : lo) = m;
    }
    return 0.5 * (lo + hi);
  }
  return -1.0;
}

// Group velocity relative to the current, cg = n sigma / k.
double exact_cg(double k, double h) {
  const double kh = k * h;
  return (0.5 + kh / std::sinh(2.0 * kh)) * std::sqrt(kG * k * std::tanh(kh)) / k;
}

// The group-velocity ratio with only the sinh argument capped at 10.
double capped_n(double k, double h) {
  const double kh = k * h;
  return 0.5 + kh / std::sinh(std::min(2.0 * kh, 10.0));
}

TEST(Dispersion, WithoutCurrentTheExplicitWaveNumberIsWithinItsAccuracy) {
  struct Case {
    double period, h;
    double listed;  // published value where there is one, else 0
  } cases[] = {
      {10.0, 10.0, 0.06803}, {10.0, 5.0, 0.09286}, {10.0, 2.0, 0.14381},
      // The shallowest depth a caller passes, a short wave in deep water, a long one on a shelf.
      {10.0, 0.01, 0.0},     {2.0, 50.0, 0.0},     {20.0, 30.0, 0.0},
  };
  for (const Case& t : cases) {
    SCOPED_TRACE("T " + std::to_string(t.period) + " h " + std::to_string(t.h));
    const float omega = omega_of(t.period);
    const Result r = disp(0.3f, static_cast<float>(t.h), 0.0f, 0.0f, omega);
    const double k = exact_k(omega, t.h, 0.0);
    if (t.listed > 0.0) {
      EXPECT_NEAR(k, t.listed, 6e-6);
    }
    EXPECT_NEAR(r.k / k, 1.0, 0.008);
    // Intrinsic and absolute frequency are the same without current.
    EXPECT_EQ(r.sigma, omega);
    EXPECT_FLOAT_EQ(r.c, omega / r.k);
    EXPECT_NEAR(r.cg / r.c, capped_n(r.k, t.h), 1e-5);
    EXPECT_NEAR(r.cg / exact_cg(k, t.h), 1.0, 0.012);
  }
}

// On a current the Doppler shift sigma = omega - k Ub is solved together with the explicit
// relation at sigma, so that the result is the one without current plus the change the current
// makes; that change follows exact theory (a current at any angle to the waves shifts them).
TEST(Dispersion, OnACurrentTheChangeFollowsTheDopplerRoot) {
  struct Case {
    double period, h, theta, u, v;
    double listed;  // published root where there is one
    double tol;     // of the relative change of k against exact theory's
  } cases[] = {
      {10.0, 10.0, 0.0, 1.0, 0.0, 0.06066, 0.02},
      {10.0, 10.0, 0.0, -1.0, 0.0, 0.07796, 0.02},
      {8.0, 5.0, 0.0, -1.5, 0.0, 0.16122, 0.02},
      // Oblique waves on a current with both components, following and opposing.
      {6.0, 3.0, 0.3, 0.8, 0.6, 0.0, 0.02},
      {6.0, 3.0, 3.5, 0.8, 0.6, 0.0, 0.02},
      {12.0, 0.8, -1.0, 0.3, -1.2, 0.0, 0.02},
      // A current at more than 60 degrees to the waves, either way: a longshore current under
      // waves near normal incidence.
      {10.0, 10.0, 1.0646508, 0.5, 0.0, 0.0, 0.02},
      {10.0, 10.0, 2.0769418, 0.5, 0.0, 0.0, 0.02},
      {8.0, 10.0, 0.35, 0.0, 0.6, 0.0, 0.02},
      // Deep water, kh near and beyond 30.
      {4.0, 100.0, 0.0, 1.0, 0.0, 0.0, 0.02},
      {4.0, 200.0, 0.0, 1.0, 0.0, 0.0, 0.02},
      // Close to blocking (cg - |U| = 0.86 m/s): the root of waves that still travel forward, where
      // the explicit relation's slope is off by more.
      {8.0, 1.0, 0.0, -1.75, 0.0, 0.0, 0.04},
      // A strong following current in shallow water.
      {2.0, 0.5, 0.0, 3.5, 0.0, 0.0, 0.02},
  };
  for (const Case& t : cases) {
    SCOPED_TRACE("T " + std::to_string(t.period) + " h " + std::to_string(t.h) + " theta " +
                 std::to_string(t.theta) + " u " + std::to_string(t.u) + " v " + std::to_string(t.v));
    const float omega = omega_of(t.period);
    const float theta = static_cast<float>(t.theta), h = static_cast<float>(t.h);
    const Result still = disp(theta, h, 0.0f, 0.0f, omega);
    const Result r = disp(theta, h, static_cast<float>(t.u), static_cast<float>(t.v), omega);
    const double ua = t.u * std::cos(t.theta) + t.v * std::sin(t.theta);
    const double k = exact_k(omega, t.h, ua), k0 = exact_k(omega, t.h, 0.0);
    ASSERT_GT(k, 0.0);
    if (t.listed > 0.0) {
      EXPECT_NEAR(k / t.listed, 1.0, 1e-4);
    }
    EXPECT_NEAR(r.sigma / (omega - r.k * ua), 1.0, 1e-5);
    EXPECT_FLOAT_EQ(r.k, dispersion_kh0(r.sigma, h) / h);
    EXPECT_FLOAT_EQ(r.c, r.sigma / r.k);
    EXPECT_NEAR(r.cg / r.c, capped_n(r.k, t.h), 1e-5);
    EXPECT_GT(r.cg + ua, 0.0);
    const double change = k / k0 - 1.0;
    EXPECT_NEAR(r.k / still.k - 1.0, change, t.tol * std::fabs(change));
  }
}

// Where the current cannot be taken into account the result is exactly the one without current;
// and as a current fades the result goes over into that one, without a jump.
TEST(Dispersion, WeakCurrentsAndBlockedWavesGiveTheResultWithoutCurrent) {
  struct Case {
    const char* what;
    double period, h, theta, u, v;
  } cases[] = {
      {"0.009 m/s along the waves", 10.0, 10.0, 0.0, 0.009, 0.0},
      // No component along the waves: no shift.
      {"0.5 m/s across the waves", 10.0, 10.0, 0.0, 0.0, 0.5},
      // 5 m/s against waves in 0.5 m, whose speed is 2.2 m/s: no root, blocked.
      {"blocking current", 2.0, 0.5, 0.0, -5.0, 0.0},
  };
  for (const Case& t : cases) {
    SCOPED_TRACE(t.what);
    const float omega = omega_of(t.period);
    const float theta = static_cast<float>(t.theta), h = static_cast<float>(t.h);
    const Result still = disp(theta, h, 0.0f, 0.0f, omega);
    const Result r = disp(theta, h, static_cast<float>(t.u), static_cast<float>(t.v), omega);
    EXPECT_TRUE(r == still) << "k " << r.k << " / " << still.k << ", sigma " << r.sigma << " / " << still.sigma;
    EXPECT_EQ(r.sigma, omega);
  }
  // Just above 0.01 m/s the current changes k by its own tenth of a percent, not by the 0.4 % that
  // lies between the explicit relation and the exact one at this depth.
  const float omega = omega_of(10.0);
  const Result still = disp(0.0f, 10.0f, 0.0f, 0.0f, omega);
  const Result r = disp(0.0f, 10.0f, 0.0101f, 0.0f, omega);
  const double change = exact_k(omega, 10.0, 0.0101) / exact_k(omega, 10.0, 0.0) - 1.0;
  EXPECT_LT(change, -5e-4);
  EXPECT_NEAR(r.k / still.k - 1.0, change, 2e-5);
}

// Past kh = 5 only the arguments of tanh and sinh are capped at 10: n = 1/2 + kh / sinh(10)
// approaches 1/2 while the numerator keeps growing.
TEST(Dispersion, DeepWaterCapsOnlyTheHyperbolicArguments) {
  struct Case {
    double period, h, u;
  } cases[] = {{4.0, 30.0, 0.0}, {4.0, 30.0, 0.5}, {4.0, 100.0, 0.0}, {4.0, 100.0, 1.0}, {3.0, 60.0, 0.0}};
  for (const Case& t : cases) {
    SCOPED_TRACE("T " + std::to_string(t.period) + " h " + std::to_string(t.h) + " u " + std::to_string(t.u));
    const Result r = disp(0.0f, static_cast<float>(t.h), static_cast<float>(t.u), 0.0f, omega_of(t.period));
    const double kh = static_cast<double>(r.k) * t.h;
    ASSERT_GT(kh, 5.0);
    const double n = r.cg / r.c;
    EXPECT_NEAR(n, 0.5 + kh / std::sinh(10.0), 1e-5);
    EXPECT_LT(n - 0.5, 0.003);
    if (t.u != 0.0) {
      EXPECT_NEAR(r.sigma * r.sigma / (kG * r.k * std::tanh(std::min(kh, 10.0))), 1.0, 1e-5);
    }
  }
}

}  // namespace
}  // namespace tav
