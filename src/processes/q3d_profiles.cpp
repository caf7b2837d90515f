// The vertical current profiles of the quasi-3D mode: for each family its parameters, the depth
// integrals of products of its deviations (dispersion), its deviation at the surface, and its
// values at given heights. The literal constants are those of the family formulas as rounded to
// single precision; the profile points take the wind layer with cp where the integrals take cw.
#include <algorithm>
#include <cmath>
#include <limits>

#include "hydro/flow_state.h"
#include "processes/q3d.h"
#include "services/math_functions.h"

namespace tav {

namespace {

constexpr float kCw = 0.034921516f;  // wind layer of the dispersion and the surface deviation
constexpr float kCp = 0.035355337f;  // wind layer of the profile points
constexpr float kThird = 0.33333334f;
// ln(1 - sigma) at the surface, where the wind layer's logarithm has no value.
constexpr float kLnSurface = -11.511568f;

float sign_of(float x) { return x < 0.0f ? -1.0f : 1.0f; }

// The logarithmic surf-zone profile for a small m is the difference of two large parts (Dx
// sigma and Ex ln(1 + m sigma) nearly cancel), and the integrals below lose about m^-2 in
// relative precision. In single precision f3dxx would be 7% off at m = 0.1 and negative at
// m = 0.001, so this family's sums run in double (ln(1 + x) through log1p). What remains is the
// rounding of the float parameters, some 8 eps / m of f3dxx; below m = 0.002, where that passes
// 2e-4, the profile is the quadratic one of the same mean viscosity, within 0.2 m of it.
constexpr float kLogszMinM = 2.0e-3f;

// Depth integrals of the logarithmic surf-zone shape with m > 0: P - 1 = M is the mean of
// ln(1 + m sigma), Q twice the mean of sigma ln(1 + m sigma), R the mean of ln^2(1 + m sigma).
struct LogszIntegrals {
  double P, Q, R;
};
LogszIntegrals logsz_integrals(double m) {
  const double L = std::log1p(m);
  const double P = (1.0 + 1.0 / m) * L;
  const double Q = (1.0 - 1.0 / (m * m)) * L - 0.5 + 1.0 / m;
  const double R = L * (P - 2.0 - 2.0 / m) + 2.0;
  return {P, Q, R};
}
double logsz_mean_log(double m) { return ((std::log1p(m) - 1.0) * (1.0 + m) + 1.0) / m; }

// Power-law shape of zero depth mean: ((1 + e)/e) sigma^(1/e) - 1.
float power_shape(float sigma, float e) { return (1.0f + e) / e * std::pow(sigma, 1.0f / e) - 1.0f; }

}  // namespace

float Q3D_EDDYVIS_VERT(float h, float a, float b) {
  const Q3D_DATA& q = q3d;
  return (q.visv_celerity * std::sqrt(9.81f * h) + q.visv_shear * (a + b)) * h + q.visv_base;
}

void Q3D_VISC_SLOPE(float h, float H, float nut, float& nub, float& S) {
  const Q3D_DATA& q = q3d;
  // Without waves the wave-driven slope is unbounded (0/0 when its coefficient is 0 too, which
  // leaves the base): the cap decides.
  const float wave = 0.7071f * H / h;
  float first = q.visv_slope_base;
  if (q.visv_slope_coef > 0.0f)
    first = wave > 0.0f ? q.visv_slope_coef * std::sqrt(9.81f * h) / wave + q.visv_slope_base
                        : std::numeric_limits<float>::infinity();
  S = std::min(first, 2.0f * (nut - hydro.viscw) / h);
  // A mean viscosity at (or below) the water's own leaves no slope: a constant viscosity.
  S = std::max(S, 0.0f);
  nub = std::max(nut - S * h / 2.0f, 1.0e-6f);
}

// ---- Quadratic surf-zone profile

void Q3D_QUAD_PARAMS(float h, float tausx, float tausy, float taubx, float tauby, float nut, float& Ax, float& Ay,
                     float& Bx, float& By) {
  const float A = h / (hydro.rhow * nut);
  Ax = (tausx - taubx) * A / 2.0f;
  Ay = (tausy - tauby) * A / 2.0f;
  Bx = taubx * A;
  By = tauby * A;
}

void Q3D_QUAD_DISP(float h, float Ax, float Ay, float Bx, float By, float& fxx, float& fxy, float& fyy) {
  constexpr float c1 = 0.088888891f;   // mean of (sigma^2 - 1/3)^2
  constexpr float c2 = 0.0833333358f;  // mean of (sigma^2 - 1/3)(sigma - 1/2) and of (sigma - 1/2)^2
  fxx = h * (c1 * Ax * Ax + c2 * (2.0f * Ax + Bx) * Bx);
  fxy = h * (c1 * Ax * Ay + c2 * (Ax * By + Ay * Bx + Bx * By));
  fyy = h * (c1 * Ay * Ay + c2 * (2.0f * Ay + By) * By);
}

void Q3D_QUAD_SURFDEV(float Ax, float Ay, float Bx, float By, float& udsx, float& udsy) {
  udsx = 0.6666667f * Ax + 0.5f * Bx;
  udsy = 0.6666667f * Ay + 0.5f * By;
}

void Q3D_QUAD_POINTS(int n, const Array1<float>& sigma, float du, float dv, float Ax, float Ay, float Bx, float By,
                     Array1<float>& u, Array1<float>& v) {
  for (int j = 1; j <= n; ++j) {
    const float s = sigma(j);
    u(j) = du + Ax * (s * s - kThird) + Bx * (s - 0.5f);
    v(j) = dv + Ay * (s * s - kThird) + By * (s - 0.5f);
  }
}

// ---- Logarithmic surf-zone profile

void Q3D_LOGSZ_PARAMS(float h, float tausx, float tausy, float taubx, float tauby, float nub, float S, float& Dx,
                      float& Dy, float& Ex, float& Ey, float& Cx, float& Cy, float& m) {
  m = S > 0.0f ? h * S / nub : 0.0f;
  if (!(m >= kLogszMinM)) {
    // No slope, or too little: the quadratic profile of the same mean viscosity,
    // u' = Dx sigma + Ex sigma^2 - Cx.
    m = 0.0f;
    Q3D_QUAD_PARAMS(h, tausx, tausy, taubx, tauby, S > 0.0f ? nub + S * h / 2.0f : nub, Ex, Ey, Dx, Dy);
    Cx = Ex * kThird + 0.5f * Dx;
    Cy = Ey * kThird + 0.5f * Dy;
    return;
  }
  const float rs = hydro.rhow * S;
  Dx = (tausx - taubx) / rs;
  Dy = (tausy - tauby) / rs;
  Ex = taubx / rs - Dx / m;
  Ey = tauby / rs - Dy / m;
  const double M = logsz_mean_log(m);
  Cx = static_cast<float>(0.5 * Dx + Ex * M);
  Cy = static_cast<float>(0.5 * Dy + Ey * M);
}

void Q3D_LOGSZ_DISP(float h, float Dx, float Dy, float Ex, float Ey, float Cx, float Cy, float m, float& fxx,
                    float& fxy, float& fyy) {
  if (!(m > 0.0f)) {
    Q3D_QUAD_DISP(h, Ex, Ey, Dx, Dy, fxx, fxy, fyy);
    return;
  }
  const LogszIntegrals I = logsz_integrals(m);
  auto B = [&](double C1, double D1, double E1, double C2, double D2, double E2) {
    return C1 * C2 + D1 * D2 / 3.0 + E1 * E2 * I.R + 0.5 * (E1 * D2 + D1 * E2) * I.Q +
           (C1 * E2 + E1 * C2) * (1.0 - I.P) - 0.5 * (C1 * D2 + D1 * C2);
  };
  fxx = static_cast<float>(h * B(Cx, Dx, Ex, Cx, Dx, Ex));
  fxy = static_cast<float>(h * B(Cx, Dx, Ex, Cy, Dy, Ey));
  fyy = static_cast<float>(h * B(Cy, Dy, Ey, Cy, Dy, Ey));
}

void Q3D_LOGSZ_SURFDEV(float Dx, float Dy, float Ex, float Ey, float Cx, float Cy, float m, float& udsx,
                       float& udsy) {
  if (!(m > 0.0f)) {
    Q3D_QUAD_SURFDEV(Ex, Ey, Dx, Dy, udsx, udsy);
    return;
  }
  const double L = std::log1p(static_cast<double>(m));
  udsx = static_cast<float>(static_cast<double>(Dx) - Cx + Ex * L);
  udsy = static_cast<float>(static_cast<double>(Dy) - Cy + Ey * L);
}

void Q3D_LOGSZ_POINTS(int n, const Array1<float>& sigma, float du, float dv, float Dx, float Dy, float Ex, float Ey,
                      float Cx, float Cy, float m, Array1<float>& u, Array1<float>& v) {
  if (!(m > 0.0f)) {
    Q3D_QUAD_POINTS(n, sigma, du, dv, Ex, Ey, Dx, Dy, u, v);
    return;
  }
  for (int j = 1; j <= n; ++j) {
    const double s = sigma(j);
    const double l = std::log1p(m * s);
    u(j) = du + static_cast<float>(Dx * s + Ex * l - Cx);
    v(j) = dv + static_cast<float>(Dy * s + Ey * l - Cy);
  }
}

// ---- Streamwise families

void Q3D_TRANSVERSE(float h, float du, float dv, float f, float zb, float kappa, float& Tx, float& Ty) {
  const float G = 6.25f * (1.5f - 3.0f / (std::log(1.0f / zb) - 1.0f));
  Tx = h * G * (std::fabs(dv) * kappa + sign_of(dv) * f / 2.0f);
  Ty = h * G * (-std::fabs(du) * kappa - sign_of(du) * f / 2.0f);
}

void Q3D_LOG_DISP(float h, float du, float dv, float Tx, float Ty, float zb, float Wx, float Wy, float zs,
                  float& fxx, float& fxy, float& fyy) {
  constexpr float K = 0.64493406f;  // pi^2/6 - 1
  const float E = 1.0f + std::log(zb);
  const float F = 1.0f + std::log(zs);
  auto B = [&](float d1, float T1, float W1, float d2, float T2, float W2) {
    const float C1 = kCw * W1, C2 = kCw * W2;
    return d1 * d2 / (E * E) + T1 * T2 / 3.0f + C1 * C2 / (F * F) - (d1 * T2 + T1 * d2) / (2.0f * E) -
           (C1 * T2 + T1 * C2) / (2.0f * F) + K * (d1 * C2 + C1 * d2) / (E * F);
  };
  fxx = h * B(du, Tx, Wx, du, Tx, Wx);
  fxy = h * B(du, Tx, Wx, dv, Ty, Wy);
  fyy = h * B(dv, Ty, Wy, dv, Ty, Wy);
}

void Q3D_LOG_SURFDEV(float du, float dv, float Tx, float Ty, float zb, float Wx, float Wy, float zs, float& udsx,
                     float& udsy) {
  const float E = 1.0f + std::log(zb);
  const float lzs = std::log(zs);
  const float wind = 1.0f + (kLnSurface - lzs) / (1.0f + lzs);
  udsx = -du / E + Tx + kCw * Wx * wind;
  udsy = -dv / E + Ty + kCw * Wy * wind;
}

void Q3D_LOG_POINTS(int n, const Array1<float>& sigma, float du, float dv, float Tx, float Ty, float zb, float Wx,
                    float Wy, float zs, Array1<float>& u, Array1<float>& v) {
  const float zstar = std::min(zb, sigma(1));
  const float bottom_den = std::log(1.0f / zstar) - 1.0f;
  const float wind_den = 1.0f + std::log(zs);
  for (int j = 1; j <= n; ++j) {
    const float s = sigma(j);
    const float bottom = std::log(s / zstar) / bottom_den - 1.0f;
    const float trans = 2.0f * s - 1.0f;
    const float wind = 1.0f + std::log((1.0f - s) / zs) / wind_den;
    u(j) = du + du * bottom + Tx * trans + kCp * Wx * wind;
    v(j) = dv + dv * bottom + Ty * trans + kCp * Wy * wind;
  }
}

void Q3D_POWER_DISP(float h, float du, float dv, float Tx, float Ty, float mb, float Wx, float Wy, float ms,
                    float& fxx, float& fxy, float& fyy) {
  // Kp is the mean of Db(sigma) Ds(1 - sigma); the wind part is -Ds(1 - sigma), hence -Kp.
  const float Kp = ((mb + 1.0f + ms + mb * ms) * BETA_FUNC(1.0f / mb + 1.0f, 1.0f / ms + 1.0f) - mb * ms) / (mb * ms);
  auto B = [&](float d1, float T1, float W1, float d2, float T2, float W2) {
    const float C1 = kCw * W1, C2 = kCw * W2;
    return d1 * d2 / ((2.0f + mb) * mb) + T1 * T2 / 3.0f + C1 * C2 / ((2.0f + ms) * ms) +
           (d1 * T2 + T1 * d2) / (2.0f * mb + 1.0f) + (C1 * T2 + T1 * C2) / (2.0f * ms + 1.0f) -
           Kp * (d1 * C2 + C1 * d2);
  };
  fxx = h * B(du, Tx, Wx, du, Tx, Wx);
  fxy = h * B(du, Tx, Wx, dv, Ty, Wy);
  fyy = h * B(dv, Ty, Wy, dv, Ty, Wy);
}

void Q3D_POWER_SURFDEV(float du, float dv, float Tx, float Ty, float mb, float Wx, float Wy, float& udsx,
                       float& udsy) {
  udsx = du / mb + Tx + kCw * Wx;
  udsy = dv / mb + Ty + kCw * Wy;
}

void Q3D_POWER_POINTS(int n, const Array1<float>& sigma, float du, float dv, float Tx, float Ty, float mb, float Wx,
                      float Wy, float ms, Array1<float>& u, Array1<float>& v) {
  for (int j = 1; j <= n; ++j) {
    const float s = sigma(j);
    const float bottom = power_shape(s, mb);
    const float trans = 2.0f * s - 1.0f;
    const float wind = -power_shape(1.0f - s, ms);
    u(j) = du + du * bottom + Tx * trans + kCp * Wx * wind;
    v(j) = dv + dv * bottom + Ty * trans + kCp * Wy * wind;
  }
}

void Q3D_WAVECUR_CORR(float h, float udsx, float udsy, float us, float vs, float& fxx, float& fxy, float& fyy) {
  const float F = q3d.wc_factor * h;
  fxx -= 2.0f * F * us * udsx;
  fxy -= F * (us * udsy + udsx * vs);
  fyy -= 2.0f * F * vs * udsy;
}

}  // namespace tav
