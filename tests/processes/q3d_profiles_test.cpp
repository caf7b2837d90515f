// The vertical current profiles: each family's dispersion, surface deviation and points against a
// Gauss-Legendre quadrature of the family's shape in double precision, the published values, and
// the closed forms of special cases.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "hydro/flow_state.h"
#include "processes/q3d.h"

namespace tav {
namespace {

constexpr double kCw = 0.034921516;
constexpr double kCp = 0.035355337;

// Gauss-Legendre nodes and weights of order n on [-1, 1] (Newton on the Legendre recurrence).
struct GaussRule {
  std::vector<double> x, w;
};
GaussRule gauss_legendre(int n) {
  GaussRule r;
  r.x.resize(n);
  r.w.resize(n);
  for (int i = 0; i < n; ++i) {
    double z = std::cos(M_PI * (i + 0.75) / (n + 0.5));
    double dp = 0.0;
    for (int it = 0; it < 100; ++it) {
      double p0 = 1.0, p1 = z;
      for (int k = 2; k <= n; ++k) {
        const double p2 = ((2.0 * k - 1.0) * z * p1 - (k - 1.0) * p0) / k;
        p0 = p1;
        p1 = p2;
      }
      dp = n * (z * p1 - p0) / (z * z - 1.0);
      const double dz = p1 / dp;
      z -= dz;
      if (std::fabs(dz) < 1e-16) break;
    }
    r.x[i] = z;
    r.w[i] = 2.0 / ((1.0 - z * z) * dp * dp);
  }
  return r;
}

// Composite 64-point Gauss-Legendre over [0, 1] on panels graded geometrically towards both ends,
// where the logarithmic and power shapes are singular.
struct DepthQuadrature {
  std::vector<double> s, w;
  DepthQuadrature() {
    // The grading stops 1e-12 from the ends: within 1e-14 of the surface nodes round to 1 itself,
    // where the wind layer's logarithm is infinite.
    std::vector<double> cuts = {0.0};
    for (int e = -12; e <= -1; ++e) cuts.push_back(std::pow(10.0, e));
    cuts.push_back(0.5);
    for (int e = -1; e >= -12; --e) cuts.push_back(1.0 - std::pow(10.0, e));
    cuts.push_back(1.0);
    const GaussRule g = gauss_legendre(64);
    for (size_t p = 0; p + 1 < cuts.size(); ++p) {
      const double a = cuts[p], b = cuts[p + 1];
      for (size_t i = 0; i < g.x.size(); ++i) {
        s.push_back(0.5 * (a + b) + 0.5 * (b - a) * g.x[i]);
        w.push_back(0.5 * (b - a) * g.w[i]);
      }
    }
    for (double x : s) EXPECT_TRUE(x > 0.0 && x < 1.0) << x;
  }
  double integral(const std::function<double(double)>& f) const {
    double sum = 0.0;
    for (size_t i = 0; i < s.size(); ++i) sum += w[i] * f(s[i]);
    return sum;
  }
};
const DepthQuadrature& quad() {
  static const DepthQuadrature q;
  return q;
}

// One cell's profile: the deviation shapes in double, the routines' results in float.
struct Case {
  std::string name;
  double h = 1.0;
  std::function<double(double)> ux, uy;  // u'(sigma), v'(sigma)
  std::function<double(double)> ax, ay;  // sums of the absolute values of their parts
  float fxx = 0, fxy = 0, fyy = 0;       // the dispersion routine
  float udsx = 0, udsy = 0;              // the surface deviation routine
  double ux1 = 0, uy1 = 0;               // u'(1), v'(1) of the shape
  // Coefficients of a beta-function term in xx, xy, yy (power family), whose float evaluation
  // cancels: (1 + 1/mb)(1 + 1/ms) B - 1 with B = 0.8 or so. BETA_FUNC is good to 5e-7 of B on
  // the exponents drawn here, so that term may be off by 2e-6 of its coefficient.
  double beta_xx = 0, beta_xy = 0, beta_yy = 0;
};

// Checks dispersion = h int u'v', surface deviation = u'(1) and zero depth mean.
void check_case(const Case& c) {
  SCOPED_TRACE(c.name);
  const DepthQuadrature& q = quad();
  const double ixx = c.h * q.integral([&](double s) { return c.ux(s) * c.ux(s); });
  const double ixy = c.h * q.integral([&](double s) { return c.ux(s) * c.uy(s); });
  const double iyy = c.h * q.integral([&](double s) { return c.uy(s) * c.uy(s); });
  // The size of the cross term is that of |u'||v'|: a cross integral near 0 by cancellation is
  // held to the same relative accuracy as the terms it cancels.
  const double sxy = c.h * q.integral([&](double s) { return std::fabs(c.ux(s) * c.uy(s)); });
  ASSERT_TRUE(std::isfinite(ixx) && std::isfinite(ixy) && std::isfinite(iyy) && std::isfinite(sxy));
  // The closed forms add products of the parts in single precision: besides 1e-5 of the result,
  // each may be off by the rounding of its largest products, some ten float epsilons of the
  // integral of the parts' absolute sums (which matters only where the parts cancel).
  constexpr double kRel = 1e-5, kRound = 6e-7, kBeta = 2e-6;
  const double txx = c.h * q.integral([&](double s) { return c.ax(s) * c.ax(s); });
  const double txy = c.h * q.integral([&](double s) { return c.ax(s) * c.ay(s); });
  const double tyy = c.h * q.integral([&](double s) { return c.ay(s) * c.ay(s); });
  EXPECT_NEAR(c.fxx, ixx, kRel * ixx + kRound * txx + kBeta * c.beta_xx);
  EXPECT_NEAR(c.fyy, iyy, kRel * iyy + kRound * tyy + kBeta * c.beta_yy);
  EXPECT_NEAR(c.fxy, ixy, kRel * sxy + kRound * txy + kBeta * c.beta_xy);
  EXPECT_GE(c.fxx, 0.0f);
  EXPECT_GE(c.fyy, 0.0f);
  // Deviations of zero depth mean, to the rounding of the float coefficients.
  const double mx = q.integral(c.ux), my = q.integral(c.uy);
  EXPECT_NEAR(mx, 0.0, 1e-6 * std::sqrt(txx / c.h));
  EXPECT_NEAR(my, 0.0, 1e-6 * std::sqrt(tyy / c.h));
  const double scale = std::sqrt((txx + tyy) / c.h) + std::fabs(c.ux1) + std::fabs(c.uy1);
  EXPECT_NEAR(c.udsx, c.ux1, 1e-6 * scale);
  EXPECT_NEAR(c.udsy, c.uy1, 1e-6 * scale);
}

// Points at heights sigma, as deviations from (du, dv), against the shapes (px, py).
void check_points(const std::string& name, const Array1<float>& sigma, const Array1<float>& u,
                  const Array1<float>& v, double du, double dv, const std::function<double(double)>& px,
                  const std::function<double(double)>& py, double scale) {
  SCOPED_TRACE(name);
  for (int j = 1; j <= sigma.size(); ++j) {
    EXPECT_NEAR(u(j) - du, px(sigma(j)), 2e-6 * scale) << "sigma " << sigma(j);
    EXPECT_NEAR(v(j) - dv, py(sigma(j)), 2e-6 * scale) << "sigma " << sigma(j);
  }
}

Array1<float> station_heights(int n) {
  Array1<float> s(n);
  for (int j = 1; j <= n; ++j) s(j) = static_cast<float>(j) / static_cast<float>(n + 1);
  return s;
}

class Q3dProfiles : public ::testing::Test {
 protected:
  void SetUp() override {
    q3d = Q3D_DATA{};
    hydro = HYDRO_PARAMS{};
  }
  void TearDown() override {
    q3d = Q3D_DATA{};
    hydro = HYDRO_PARAMS{};
  }
};

// Random cells of every family: the routines against the quadrature of their shapes.
TEST_F(Q3dProfiles, FamiliesAgreeWithQuadratureOfTheirShapes) {
  std::mt19937 rng(94);
  auto U = [&](double a, double b) { return static_cast<float>(std::uniform_real_distribution<double>(a, b)(rng)); };
  const int n = 40;
  const Array1<float> sig = station_heights(n);
  Array1<float> u(n), v(n);
  std::vector<Case> cases;
  for (int k = 0; k < 12; ++k) {
    const std::string tag = " #" + std::to_string(k);
    {  // quadratic surf zone
      const float h = U(0.2, 5), nut = U(1e-3, 0.1);
      float Ax, Ay, Bx, By;
      Q3D_QUAD_PARAMS(h, U(-2, 2), U(-2, 2), U(-2, 2), U(-2, 2), nut, Ax, Ay, Bx, By);
      Case c{"QUAD" + tag, h};
      c.ux = [=](double s) { return Ax * (s * s - 1.0 / 3) + Bx * (s - 0.5); };
      c.uy = [=](double s) { return Ay * (s * s - 1.0 / 3) + By * (s - 0.5); };
      c.ax = [=](double s) { return std::fabs(Ax * (s * s - 1.0 / 3)) + std::fabs(Bx * (s - 0.5)); };
      c.ay = [=](double s) { return std::fabs(Ay * (s * s - 1.0 / 3)) + std::fabs(By * (s - 0.5)); };
      Q3D_QUAD_DISP(h, Ax, Ay, Bx, By, c.fxx, c.fxy, c.fyy);
      Q3D_QUAD_SURFDEV(Ax, Ay, Bx, By, c.udsx, c.udsy);
      c.ux1 = c.ux(1.0), c.uy1 = c.uy(1.0);
      cases.push_back(c);
      Q3D_QUAD_POINTS(n, sig, 0.3f, -0.2f, Ax, Ay, Bx, By, u, v);
      check_points(c.name, sig, u, v, 0.3f, -0.2f, c.ux, c.uy, 0.5 + std::fabs(Ax) + std::fabs(Bx) + std::fabs(Ay) + std::fabs(By));
    }
    {  // logarithmic surf zone
      const float h = U(0.5, 5), S = U(0.01, 0.5), nub = U(1e-4, 1e-2);
      float Dx, Dy, Ex, Ey, Cx, Cy, m;
      Q3D_LOGSZ_PARAMS(h, U(-2, 2), U(-2, 2), U(-2, 2), U(-2, 2), nub, S, Dx, Dy, Ex, Ey, Cx, Cy, m);
      ASSERT_GT(m, 0.0f);
      Case c{"LOGSZ m " + std::to_string(m) + tag, h};
      c.ux = [=](double s) { return Dx * s + Ex * std::log(1.0 + double(m) * s) - Cx; };
      c.uy = [=](double s) { return Dy * s + Ey * std::log(1.0 + double(m) * s) - Cy; };
      c.ax = [=](double s) { return std::fabs(Dx * s) + std::fabs(Ex * std::log(1.0 + double(m) * s)) + std::fabs(Cx); };
      c.ay = [=](double s) { return std::fabs(Dy * s) + std::fabs(Ey * std::log(1.0 + double(m) * s)) + std::fabs(Cy); };
      Q3D_LOGSZ_DISP(h, Dx, Dy, Ex, Ey, Cx, Cy, m, c.fxx, c.fxy, c.fyy);
      Q3D_LOGSZ_SURFDEV(Dx, Dy, Ex, Ey, Cx, Cy, m, c.udsx, c.udsy);
      c.ux1 = c.ux(1.0), c.uy1 = c.uy(1.0);
      cases.push_back(c);
      Q3D_LOGSZ_POINTS(n, sig, 0.3f, -0.2f, Dx, Dy, Ex, Ey, Cx, Cy, m, u, v);
      check_points(c.name, sig, u, v, 0.3f, -0.2f, c.ux, c.uy, 0.5 + std::fabs(c.ux1) + std::fabs(c.uy1) + std::fabs(Cx) + std::fabs(Cy));
    }
    // The streamwise families: a bottom layer, the transverse part and a wind layer.
    const float h = U(0.5, 10), du = U(-2, 2), dv = U(-2, 2), Wx = U(-20, 20), Wy = U(-20, 20);
    const float zb = U(1e-4, 1e-2), zs = U(1e-4, 1e-2);
    float Tx, Ty;
    Q3D_TRANSVERSE(h, du, dv, U(-1e-4, 1e-4), zb, U(-0.01, 0.01), Tx, Ty);
    {  // logarithmic
      const double E = 1.0 + std::log(double(zb)), F = 1.0 + std::log(double(zs));
      auto shape = [=](double d, double T, double W, double s, double cw) {
        return -d * (1.0 + std::log(s)) / E + T * (2 * s - 1) + cw * W * (1.0 + std::log(1.0 - s)) / F;
      };
      auto parts = [=](double d, double T, double W, double s) {
        return std::fabs(d * (1.0 + std::log(s)) / E) + std::fabs(T * (2 * s - 1)) +
               std::fabs(kCw * W * (1.0 + std::log(1.0 - s)) / F);
      };
      Case c{"LOG" + tag, h};
      c.ux = [=](double s) { return shape(du, Tx, Wx, s, kCw); };
      c.uy = [=](double s) { return shape(dv, Ty, Wy, s, kCw); };
      c.ax = [=](double s) { return parts(du, Tx, Wx, s); };
      c.ay = [=](double s) { return parts(dv, Ty, Wy, s); };
      Q3D_LOG_DISP(h, du, dv, Tx, Ty, zb, Wx, Wy, zs, c.fxx, c.fxy, c.fyy);
      Q3D_LOG_SURFDEV(du, dv, Tx, Ty, zb, Wx, Wy, zs, c.udsx, c.udsy);
      // ln(1 - sigma) at the surface is taken as -11.511568.
      auto surface = [=](double d, double T, double W) {
        return -d / E + T + kCw * W * (1.0 - 11.511568) / F;
      };
      c.ux1 = surface(du, Tx, Wx), c.uy1 = surface(dv, Ty, Wy);
      cases.push_back(c);
      // The stations lie above zb, so the bottom layer is not clipped; the wind layer takes cp.
      ASSERT_LT(zb, sig(1));
      Q3D_LOG_POINTS(n, sig, du, dv, Tx, Ty, zb, Wx, Wy, zs, u, v);
      check_points(
          c.name, sig, u, v, du, dv, [=](double s) { return shape(du, Tx, Wx, s, kCp); },
          [=](double s) { return shape(dv, Ty, Wy, s, kCp); },
          std::fabs(du) + std::fabs(dv) + std::fabs(Tx) + std::fabs(Ty) + std::fabs(Wx) + std::fabs(Wy));
    }
    {  // power
      const float mb = -2.0f * std::log10(zb), ms = -2.0f * std::log10(zs);
      auto D = [](double s, double e) { return (1 + e) / e * std::pow(s, 1 / e) - 1; };
      auto shape = [=](double d, double T, double W, double s, double cw) {
        return d * D(s, mb) + T * (2 * s - 1) - cw * W * D(1 - s, ms);
      };
      auto parts = [=](double d, double T, double W, double s) {
        return std::fabs(d * D(s, mb)) + std::fabs(T * (2 * s - 1)) + std::fabs(kCw * W * D(1 - s, ms));
      };
      Case c{"POWER" + tag, h};
      c.ux = [=](double s) { return shape(du, Tx, Wx, s, kCw); };
      c.uy = [=](double s) { return shape(dv, Ty, Wy, s, kCw); };
      c.ax = [=](double s) { return parts(du, Tx, Wx, s); };
      c.ay = [=](double s) { return parts(dv, Ty, Wy, s); };
      Q3D_POWER_DISP(h, du, dv, Tx, Ty, mb, Wx, Wy, ms, c.fxx, c.fxy, c.fyy);
      c.beta_xx = h * 2.0 * std::fabs(du * kCw * Wx);
      c.beta_xy = h * (std::fabs(du * kCw * Wy) + std::fabs(dv * kCw * Wx));
      c.beta_yy = h * 2.0 * std::fabs(dv * kCw * Wy);
      Q3D_POWER_SURFDEV(du, dv, Tx, Ty, mb, Wx, Wy, c.udsx, c.udsy);
      c.ux1 = c.ux(1.0), c.uy1 = c.uy(1.0);
      cases.push_back(c);
      Q3D_POWER_POINTS(n, sig, du, dv, Tx, Ty, mb, Wx, Wy, ms, u, v);
      check_points(
          c.name, sig, u, v, du, dv, [=](double s) { return shape(du, Tx, Wx, s, kCp); },
          [=](double s) { return shape(dv, Ty, Wy, s, kCp); },
          std::fabs(du) + std::fabs(dv) + std::fabs(Tx) + std::fabs(Ty) + std::fabs(Wx) + std::fabs(Wy));
    }
  }
  for (const Case& c : cases) check_case(c);
}

// The values the families give for the published inputs.
TEST_F(Q3dProfiles, PublishedValues) {
  {  // logarithmic surf zone with m = 3.12; C from the zero depth mean
    const float m = 3.12f, Dx = 0.3f, Ex = -0.7f, Dy = 0.2f, Ey = 0.5f;
    const float L = std::log(1.0f + m), M = ((L - 1.0f) * (1.0f + m) + 1.0f) / m;
    float fxx, fxy, fyy;
    Q3D_LOGSZ_DISP(1.0f, Dx, Dy, Ex, Ey, 0.5f * Dx + Ex * M, 0.5f * Dy + Ey * M, m, fxx, fxy, fyy);
    EXPECT_NEAR(fxx, 0.0352955, 2e-7);
    EXPECT_NEAR(fxy, -0.0469374, 2e-7);
    EXPECT_NEAR(fyy, 0.0633482, 2e-7);
  }
  {  // streamwise log, du = 1 and Tx = 1: 1/E^2 + 1/3 - 1/E
    float fxx, fxy, fyy;
    Q3D_LOG_DISP(1.0f, 1.0f, 0.0f, 1.0f, 0.0f, 0.001f, 0.0f, 0.0f, 0.001f, fxx, fxy, fyy);
    EXPECT_NEAR(fxx, 0.531254, 1e-6);
    EXPECT_EQ(fyy, 0.0f);
    // With the wind along x only, nothing moves across.
    Q3D_LOG_DISP(1.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.001f, 1.0f, 0.0f, 0.001f, fxx, fxy, fyy);
    EXPECT_EQ(fyy, 0.0f);
    EXPECT_EQ(fxy, 0.0f);
  }
  {  // power, mb 3, ms 5, du 1, Wx 1: the wind layer under the surface (the sum with +Kp would
     // give 0.0641676, which the quadrature of the profile does not)
    float fxx, fxy, fyy;
    Q3D_POWER_DISP(1.0f, 1.0f, 0.0f, 0.0f, 0.0f, 3.0f, 1.0f, 0.0f, 5.0f, fxx, fxy, fyy);
    EXPECT_NEAR(fxx, 0.0692354, 2e-7);
    const DepthQuadrature& q = quad();
    auto D = [](double s, double e) { return (1 + e) / e * std::pow(s, 1 / e) - 1; };
    const double ixx = q.integral([&](double s) {
      const double up = D(s, 3) - kCw * D(1 - s, 5);
      return up * up;
    });
    EXPECT_NEAR(ixx, 0.0692354, 1e-7);
  }
}

// The log surf-zone profile from its physics, for slopes down to none: the shear stress runs
// linearly from taub to taus and the viscosity is nub (1 + m sigma), so du/dsigma =
// h tau / (rho nu). Its parts cancel more and more as m falls; the routines must keep f3dxx
// right (and never negative) there too. Tolerance: below m = 0.002 the routines take the
// quadratic profile of the same mean viscosity, within 0.2 m; above, the rounding of the float
// parameters leaves some 8 eps / m; 5e-4 covers both.
TEST_F(Q3dProfiles, LogSurfZoneWithLittleSlope) {
  const GaussRule g = gauss_legendre(64);
  const float h = 1.3f, S = 0.05f, tsx = 0.5f, tbx = 0.1f, tsy = -0.2f, tby = 0.05f;
  for (double m : {1e-5, 1e-4, 9e-4, 1.1e-3, 2.5e-3, 5e-3, 1e-2, 0.05, 0.1, 0.5, 3.0}) {
    SCOPED_TRACE("m " + std::to_string(m));
    const float nub = static_cast<float>(h * S / m);
    // u(sigma) from the bed, by a 64-point rule on [0, sigma] (the integrand is smooth).
    auto profile = [&](double ts, double tb, double s) {
      double sum = 0.0;
      for (size_t i = 0; i < g.x.size(); ++i) {
        const double t = 0.5 * s * (1.0 + g.x[i]);
        sum += 0.5 * s * g.w[i] * h * (tb + (ts - tb) * t) / (1025.0 * nub * (1.0 + m * t));
      }
      return sum;
    };
    double mx = 0, my = 0;
    std::vector<double> ux(g.x.size()), uy(g.x.size());
    for (size_t i = 0; i < g.x.size(); ++i) {
      const double s = 0.5 * (1.0 + g.x[i]);
      ux[i] = profile(tsx, tbx, s), uy[i] = profile(tsy, tby, s);
      mx += 0.5 * g.w[i] * ux[i], my += 0.5 * g.w[i] * uy[i];
    }
    double ixx = 0, ixy = 0, iyy = 0;
    for (size_t i = 0; i < g.x.size(); ++i) {
      ixx += 0.5 * g.w[i] * h * (ux[i] - mx) * (ux[i] - mx);
      ixy += 0.5 * g.w[i] * h * (ux[i] - mx) * (uy[i] - my);
      iyy += 0.5 * g.w[i] * h * (uy[i] - my) * (uy[i] - my);
    }
    float Dx, Dy, Ex, Ey, Cx, Cy, mm, fxx, fxy, fyy;
    Q3D_LOGSZ_PARAMS(h, tsx, tsy, tbx, tby, nub, S, Dx, Dy, Ex, Ey, Cx, Cy, mm);
    EXPECT_EQ(mm == 0.0f, m < 2e-3);
    Q3D_LOGSZ_DISP(h, Dx, Dy, Ex, Ey, Cx, Cy, mm, fxx, fxy, fyy);
    EXPECT_NEAR(fxx, ixx, 5e-4 * ixx);
    EXPECT_NEAR(fyy, iyy, 5e-4 * iyy);
    EXPECT_NEAR(fxy, ixy, 5e-4 * std::sqrt(ixx * iyy));
    // The surface deviation and a point at mid-depth, against the same profile.
    float usx, usy;
    Q3D_LOGSZ_SURFDEV(Dx, Dy, Ex, Ey, Cx, Cy, mm, usx, usy);
    const double scale = std::sqrt(ixx / h);
    EXPECT_NEAR(usx, profile(tsx, tbx, 1.0) - mx, 1e-3 * scale);
    EXPECT_NEAR(usy, profile(tsy, tby, 1.0) - my, 1e-3 * std::sqrt(iyy / h));
    Array1<float> sig(1), u(1), v(1);
    sig(1) = 0.5f;
    Q3D_LOGSZ_POINTS(1, sig, 0.0f, 0.0f, Dx, Dy, Ex, Ey, Cx, Cy, mm, u, v);
    EXPECT_NEAR(u(1), profile(tsx, tbx, 0.5) - mx, 1e-3 * scale);
  }
}

TEST_F(Q3dProfiles, ClosedForms) {
  const float h = 2.5f;
  float Ax, Ay, Bx, By, fxx, fxy, fyy;
  {  // equal stresses: a linear profile
    Q3D_QUAD_PARAMS(h, 0.4f, -0.3f, 0.4f, -0.3f, 0.01f, Ax, Ay, Bx, By);
    EXPECT_EQ(Ax, 0.0f);
    EXPECT_EQ(Ay, 0.0f);
    Q3D_QUAD_DISP(h, Ax, Ay, Bx, By, fxx, fxy, fyy);
    EXPECT_FLOAT_EQ(fxx, h * Bx * Bx / 12.0f);
  }
  {  // stresses along x only
    Q3D_QUAD_PARAMS(h, 0.9f, 0.0f, 0.2f, 0.0f, 0.01f, Ax, Ay, Bx, By);
    Q3D_QUAD_DISP(h, Ax, Ay, Bx, By, fxx, fxy, fyy);
    EXPECT_GT(fxx, 0.0f);
    EXPECT_EQ(fxy, 0.0f);
    EXPECT_EQ(fyy, 0.0f);
  }
  {  // the lowest point below the roughness height: the bottom layer starts there
    Array1<float> sig(3), u(3), v(3);
    sig(1) = 0.05f, sig(2) = 0.5f, sig(3) = 0.9f;
    Q3D_LOG_POINTS(3, sig, 1.3f, 0.0f, 0.0f, 0.0f, 0.1f, 0.0f, 0.0f, 0.001f, u, v);
    EXPECT_EQ(u(1), 0.0f);
    EXPECT_GT(u(3), u(2));
    EXPECT_GT(u(2), 0.0f);
  }
  {  // no current across: the sign of 0 is +1, so Coriolis alone turns the profile
    const float f = 1.0e-4f, zb = 0.002f;
    float Tx, Ty;
    Q3D_TRANSVERSE(h, 0.8f, 0.0f, f, zb, 0.0f, Tx, Ty);
    const float G = 6.25f * (1.5f - 3.0f / (std::log(1.0f / zb) - 1.0f));
    EXPECT_FLOAT_EQ(Tx, h * G * f / 2.0f);
    EXPECT_FLOAT_EQ(Ty, -h * G * f / 2.0f);
    Q3D_TRANSVERSE(h, -0.8f, 0.0f, f, zb, 0.0f, Tx, Ty);
    EXPECT_FLOAT_EQ(Ty, h * G * f / 2.0f);
  }
  {  // power with the transverse part along x alone: no v anywhere
    const Array1<float> sig = station_heights(20);
    Array1<float> u(20), v(20);
    Q3D_POWER_POINTS(20, sig, 0.0f, 0.0f, 1.0f, 0.0f, 4.0f, 0.0f, 0.0f, 6.0f, u, v);
    for (int j = 1; j <= 20; ++j) EXPECT_EQ(v(j), 0.0f);
    EXPECT_FLOAT_EQ(u(20) - u(1), 2.0f * (sig(20) - sig(1)));
    // dv alone: v follows dv (1 + Db)
    Q3D_POWER_POINTS(20, sig, 0.0f, 1.0f, 0.0f, 0.0f, 4.0f, 0.0f, 0.0f, 6.0f, u, v);
    for (int j = 1; j <= 20; ++j) EXPECT_NEAR(v(j), 1.25 * std::pow(double(sig(j)), 0.25), 1e-6);
  }
  {  // wave-current interaction
    q3d.wc_factor = 0.4f;
    fxx = 1.0f, fxy = 0.5f, fyy = 2.0f;
    const float udsx = 0.3f, udsy = -0.1f, us = 0.2f, vs = 0.05f, F = 0.4f * h;
    Q3D_WAVECUR_CORR(h, udsx, udsy, us, vs, fxx, fxy, fyy);
    EXPECT_FLOAT_EQ(fxx, 1.0f - 2.0f * F * us * udsx);
    EXPECT_FLOAT_EQ(fxy, 0.5f - F * (us * udsy + udsx * vs));
    EXPECT_FLOAT_EQ(fyy, 2.0f - 2.0f * F * vs * udsy);
  }
}

TEST_F(Q3dProfiles, VerticalEddyViscosity) {
  struct Row {
    float celerity, shear, base, h, a, b, expected;
  };
  const std::vector<Row> rows = {
      {0.0f, 0.067f, 1e-4f, 2.0f, 0.5f, 0.02f, (0.067f * 0.52f) * 2.0f + 1e-4f},
      {0.01f, 0.0f, 1e-4f, 4.0f, 0.5f, 0.02f, 0.01f * std::sqrt(9.81f * 4.0f) * 4.0f + 1e-4f},
      // As the sediment step sees the cards with the mode off: both forms count.
      {0.01f, 0.067f, 1e-6f, 1.0f, 1.0f, 0.0f, (0.01f * std::sqrt(9.81f) + 0.067f) * 1.0f + 1e-6f},
  };
  for (const Row& r : rows) {
    q3d.visv_celerity = r.celerity, q3d.visv_shear = r.shear, q3d.visv_base = r.base;
    EXPECT_FLOAT_EQ(Q3D_EDDYVIS_VERT(r.h, r.a, r.b), r.expected);
  }
}

TEST_F(Q3dProfiles, ViscositySlopeAndTheNoSlopeFallback) {
  const float h = 1.5f, nuw = hydro.viscw;
  float nub, S;
  // A small wave height: the cap keeps the bed viscosity at the water's.
  Q3D_VISC_SLOPE(h, 1e-4f, 2e-3f, nub, S);
  EXPECT_FLOAT_EQ(S, 2.0f * (2e-3f - nuw) / h);
  EXPECT_NEAR(nub, nuw, 1e-7f * 2e-3f * 10);
  // A large one: the wave slope, and the mean of the linear viscosity is nut.
  Q3D_VISC_SLOPE(h, 1.0f, 0.2f, nub, S);
  EXPECT_FLOAT_EQ(S, 0.0085f * std::sqrt(9.81f * h) / (0.7071f / h) + 0.05f);
  EXPECT_FLOAT_EQ(nub + S * h / 2.0f, 0.2f);

  // No slope (nut at the water's viscosity, or no waves with no wave coefficient): the log
  // surf-zone profile becomes the quadratic one of the same viscosity, never NaN.
  struct Row {
    std::string name;
    float H, nut, coef;
  };
  for (const Row& r : std::vector<Row>{{"nut = water", 0.5f, nuw, 0.0085f},
                                       {"no waves, nut = water", 0.0f, nuw, 0.0085f},
                                       {"no waves, no coefficient", 0.0f, nuw, 0.0f}}) {
    SCOPED_TRACE(r.name);
    q3d.visv_slope_coef = r.coef;
    Q3D_VISC_SLOPE(h, r.H, r.nut, nub, S);
    EXPECT_EQ(S, 0.0f);
    EXPECT_EQ(nub, r.nut);
    float Dx, Dy, Ex, Ey, Cx, Cy, m, Ax, Ay, Bx, By;
    Q3D_LOGSZ_PARAMS(h, 0.3f, -0.1f, 0.05f, 0.02f, nub, S, Dx, Dy, Ex, Ey, Cx, Cy, m);
    Q3D_QUAD_PARAMS(h, 0.3f, -0.1f, 0.05f, 0.02f, r.nut, Ax, Ay, Bx, By);
    float l[3], qd[3], ls[2], qs[2];
    Q3D_LOGSZ_DISP(h, Dx, Dy, Ex, Ey, Cx, Cy, m, l[0], l[1], l[2]);
    Q3D_QUAD_DISP(h, Ax, Ay, Bx, By, qd[0], qd[1], qd[2]);
    Q3D_LOGSZ_SURFDEV(Dx, Dy, Ex, Ey, Cx, Cy, m, ls[0], ls[1]);
    Q3D_QUAD_SURFDEV(Ax, Ay, Bx, By, qs[0], qs[1]);
    for (int k = 0; k < 3; ++k) {
      EXPECT_FALSE(std::isnan(l[k]));
      EXPECT_EQ(l[k], qd[k]);
    }
    EXPECT_EQ(ls[0], qs[0]);
    EXPECT_EQ(ls[1], qs[1]);
    const Array1<float> sig = station_heights(7);
    Array1<float> lu(7), lv(7), qu(7), qv(7);
    Q3D_LOGSZ_POINTS(7, sig, 0.4f, 0.1f, Dx, Dy, Ex, Ey, Cx, Cy, m, lu, lv);
    Q3D_QUAD_POINTS(7, sig, 0.4f, 0.1f, Ax, Ay, Bx, By, qu, qv);
    for (int j = 1; j <= 7; ++j) {
      EXPECT_FLOAT_EQ(lu(j), qu(j));
      EXPECT_FLOAT_EQ(lv(j), qv(j));
    }
  }
  // Without waves and with a viscosity above the water's the cap gives a finite slope.
  q3d.visv_slope_coef = 0.0085f;
  Q3D_VISC_SLOPE(h, 0.0f, 1e-3f, nub, S);
  EXPECT_FLOAT_EQ(S, 2.0f * (1e-3f - nuw) / h);
  EXPECT_TRUE(std::isfinite(nub));
}

}  // namespace
}  // namespace tav
