// The sediment formula library but the hiding factors (hiding_exposure.cpp). Literals are kept
// as the formulas were fitted (1.333333, -0.1667, 3.132092 for sqrt(9.81), 6.2831855, 0.1428571):
// replacing them by exact values would move results in their last bits.
#include "sediment/sed_formulas.h"

#include <algorithm>
#include <cmath>

namespace tav {

SED_CONSTANTS sedconst;

SED_CONSTANTS sed_constants(const SED_PARAMS& p, const HYDRO_PARAMS& hp) {
  return {p.sub_gravity, hp.rhow, hp.viscw, p.watanabe_factor};
}

// ---- Size classes ------------------------------------------------------------------------------

void SIZE_DIAM_FROM_LIMITS(int n, const Array1<float>& dlim, Array1<float>& d) {
  for (int k = 1; k <= n; ++k) d(k) = std::sqrt(dlim(k) * dlim(k + 1));
}

// One class has no neighbour to give a spacing: both its limits are its diameter.
void SIZE_LIMITS_FROM_DIAM(int n, const Array1<float>& d, Array1<float>& dlim) {
  if (n <= 0) return;
  if (n == 1) {
    dlim(1) = d(1);
    dlim(2) = d(1);
    return;
  }
  for (int k = 2; k <= n; ++k) dlim(k) = std::sqrt(d(k - 1) * d(k));
  dlim(1) = d(1) * d(1) / dlim(2);
  dlim(n + 1) = d(n) * d(n) / dlim(n);
}

// A percentile that no class brackets (at or below 0, or above the total) takes the nearer outer
// limit.
void SIZE_PERCENTILE_DIAM(int n, const Array1<float>& /*d*/, const Array1<float>& dlim, const Array1<float>& p,
                          float P, float& dP) {
  if (n <= 0) return;
  float F0 = 0.0f;
  for (int k = 1; k <= n; ++k) {
    const float F1 = F0 + p(k);
    if (F0 < P && P <= F1) {
      const float w = (F1 - P) / (F1 - F0);
      dP = std::exp((1.0f - w) * std::log(dlim(k + 1)) + w * std::log(dlim(k)));
      return;
    }
    F0 = F1;
  }
  dP = P <= 0.0f ? dlim(1) : dlim(n + 1);
}

// ---- Settling velocity -------------------------------------------------------------------------

float FALLVEL_SOULSBY(float nu, float d, float Dstar, float cv) {
  const float D3 = Dstar * Dstar * Dstar;
  return nu / d * (std::sqrt(107.3296f + 1.049f * std::pow(1.0f - cv, 4.7f) * D3) - 10.36f);
}

WuShape wu_shape(float Sp) {
  return {53.5f * std::exp(-0.65f * Sp), 5.65f * std::exp(-2.5f * Sp), 0.7f + 0.9f * Sp};
}

float FALLVEL_WU(const SED_CONSTANTS& c, float Sp, float d, float Dstar) {
  const WuShape s = wu_shape(Sp);
  const float D3 = Dstar * Dstar * Dstar;
  const float t = std::pow(1.333333f * s.N * D3 / (s.M * s.M), 1.0f / s.n);
  return s.M * c.viscw / (s.N * d) * std::pow(std::sqrt(0.25f + t) - 0.5f, s.n);
}

// Silt settles by Stokes' law: for every d up to 0.1 mm, not only above 65 microns (1.1
// sqrt((s-1) g d) there would be ten times too fast).
float FALLVEL_VANRIJN(const SED_CONSTANTS& c, float nu, float d) {
  const float sg = c.sub_gravity;
  if (d <= 1e-4f) return sg * d * d / (18.0f * nu);
  if (d <= 0.001f) return 10.0f * nu / d * (std::sqrt(1.0f + 0.01f * sg * d * d * d / (nu * nu)) - 1.0f);
  return 1.1f * std::sqrt(sg * d);
}

// ---- Threshold of motion -----------------------------------------------------------------------

float CRITSHIELDS_SOULSBY(float Dstar) {
  return 0.30f / (1.0f + 1.2f * Dstar) + 0.055f * (1.0f - std::exp(-0.02f * Dstar));
}

// The intervals are tested in double; anything that fits none (150 and above, or not a number)
// takes the coarse-grain limit 0.052.
float CRITSHIELDS_WU(float Dstar) {
  const double D = Dstar;
  if (D < 1.5) return 0.126f * std::pow(Dstar, -0.44f);
  if (D >= 1.5 && D < 10.0) return 0.131f * std::pow(Dstar, -0.55f);
  if (D >= 10.0 && D < 20.0) return 0.0685f * std::pow(Dstar, -0.27f);
  if (D >= 20.0 && D < 40.0) return 0.0173f * std::pow(Dstar, 0.19f);
  if (D >= 40.0 && D < 150.0) return 0.0115f * std::pow(Dstar, 0.3f);
  return 0.052f;
}

float CRITVEL_SOULSBY(const SED_CONSTANTS& c, float d, float Dstar, float h) {
  return 7.0f * std::pow(h / d, 0.1428571f) * std::sqrt(c.sub_gravity * d * CRITSHIELDS_SOULSBY(Dstar));
}

// 0.5 mm itself is coarse.
float CRITVEL_VANRIJN(float d, float d90, float h) {
  const float l = std::log10(4.0f * h / d90);
  if (d < 0.0005f) return 0.19f * std::pow(d, 0.1f) * l;
  return 8.5f * std::pow(d, 0.6f) * l;
}

float CRITVEL_WAVE_VANRIJN(const SED_CONSTANTS& c, float d, float T) {
  const float sg = c.sub_gravity;
  if (d < 0.0005f) return 0.24f * std::pow(sg, 0.66f) * std::pow(d, 0.33f) * std::pow(T, 0.33f);
  return 0.95f * std::pow(sg, 0.57f) * std::pow(d, 0.43f) * std::pow(T, 0.14f);
}

// ---- Load rates --------------------------------------------------------------------------------

namespace {

// Soulsby-Van Rijn for an effective (wave-stirred) velocity Ue. The rates scale with the current
// U, not Ue: waves stir the sediment, the current carries it. The threshold test is >=, so a
// velocity exactly at threshold moves nothing.
void soulsby_rates(const SED_CONSTANTS& c, float h, float U, float Ue, float d, float d90, float Dstar, float xi,
                   float& qb, float& qs) {
  const float ucr = std::sqrt(xi) * CRITVEL_VANRIJN(d, d90, h);
  if (ucr >= Ue) {
    qb = 0.0f;
    qs = 0.0f;
    return;
  }
  const float X = (Ue - ucr) / std::sqrt(c.sub_gravity * d);
  const float X24 = std::pow(X, 2.4f);
  qb = 0.005f * U * h * std::pow(d / h, 1.2f) * X24;
  qs = 0.012f * U * d * std::pow(Dstar, -0.6f) * X24;
}

// Van Rijn's rates for a critical velocity ucr and an effective velocity Ue, carried by U.
void vanrijn_rates(const SED_CONSTANTS& c, float h, float U, float Ue, float ucr, float d, float Dstar, float& qb,
                   float& qs) {
  if (ucr >= Ue) {
    qb = 0.0f;
    qs = 0.0f;
    return;
  }
  const float Me = (Ue - ucr) / std::sqrt(c.sub_gravity * d);
  qb = 0.015f * U * h * std::pow(d / h, 1.2f) * std::pow(Me, 1.5f);
  qs = 0.012f * U * d * std::pow(Me, 2.4f) * std::pow(Dstar, -0.6f);
}

}  // namespace

void LOADRATE_SOULSBY_WAVE(const SED_CONSTANTS& c, float h, float U, float Cd, float Urms, float d, float d90,
                           float Dstar, float xi, float& qb, float& qs) {
  const float Ue = std::sqrt(U * U + 0.018f / Cd * Urms * Urms);
  soulsby_rates(c, h, U, Ue, d, d90, Dstar, xi, qb, qs);
}

void LOADRATE_SOULSBY(const SED_CONSTANTS& c, float h, float U, float d, float d90, float Dstar, float xi, float& qb,
                      float& qs) {
  soulsby_rates(c, h, U, U, d, d90, Dstar, xi, qb, qs);
}

// The critical velocity blends the current's and the waves' in proportion to U and Uw.
void LOADRATE_VANRIJN_WAVE(const SED_CONSTANTS& c, float h, float U, float Uw, float T, float d, float d90,
                           float Dstar, float xi, float& qb, float& qs) {
  const float ucrc = CRITVEL_VANRIJN(d, d90, h);
  const float ucrw = CRITVEL_WAVE_VANRIJN(c, d, T);
  const float beta = U / (U + Uw + 1e-20f);
  const float ucr = std::sqrt(xi) * (beta * ucrc + (1.0f - beta) * ucrw);
  vanrijn_rates(c, h, U, U + 0.4f * Uw, ucr, d, Dstar, qb, qs);
}

void LOADRATE_VANRIJN(const SED_CONSTANTS& c, float h, float U, float d, float d90, float Dstar, float xi, float& qb,
                      float& qs) {
  vanrijn_rates(c, h, U, U, std::sqrt(xi) * CRITVEL_VANRIJN(d, d90, h), d, Dstar, qb, qs);
}

// Wave friction from the orbital excursion over 2.5 d50 (at least 1, where fw = exp(-0.8)), then
// the wave and current stresses added as vectors.
void WAVESTRESS_WATANABE(const SED_CONSTANTS& c, float d50, float tau_c, float phi, float Uw, float T, float& tau) {
  const float a = std::max(Uw * T / 6.2831855f / (2.5f * d50), 1.0f);
  const float fw = std::exp(5.5f * std::pow(a, -0.2f) - 6.3f);
  const float tau_w = 0.5f * c.rhow * fw * Uw * Uw;
  const float x = tau_c + tau_w * std::cos(phi);
  const float y = tau_w * std::sin(phi);
  tau = std::sqrt(x * x + y * y);
}

void LOADRATE_WATANABE(const SED_CONSTANTS& c, float U, float tau, float tau_cr, float xi, float& q) {
  q = std::max(0.0f, tau - xi * tau_cr) * c.watanabe_factor * U;
}

// ---- Adaptation --------------------------------------------------------------------------------

namespace {

// Capped at 30 first, then raised to 0.1; a coefficient that is not a number (no shear and no
// settling, 0/0) takes the lower limit rather than poison the concentrations.
float adapt_limits(float alpha) {
  if (alpha > 30.0f) alpha = 30.0f;
  if (!(alpha >= 0.1f)) alpha = 0.1f;
  return alpha;
}

float armanini_alpha(float delta, float ws, float ustar) {
  const float e = std::exp(-1.5f * std::pow(delta, -0.1667f) * ws / ustar);
  return adapt_limits(1.0f / (delta + (1.0f - delta) * e));
}

}  // namespace

// Ch is 18 ln(4h/d90), the natural logarithm where the Chezy form has log10: delta is then so
// small that alpha nearly always sits at its cap.
float ADAPTCOEF_ARMANINI(float h, float d90, float ws, float ustar) {
  const float Ch = 18.0f * std::log(4.0f * h / d90);
  const float delta = 33.0f / std::exp(1.0f + 0.4f * Ch / 3.132092f);
  return armanini_alpha(delta, ws, ustar);
}

float ADAPTCOEF_ARMANINI_Z0(float h, float z, float ws, float ustar) {
  return armanini_alpha(33.0f * z / h, ws, ustar);
}

float ADAPTCOEF_LIN(float ws, float ustar) { return adapt_limits(3.25f + 0.55f * std::log(ws / (0.4f * ustar))); }

float ADAPTTIME_GALLAPPATTI(float h, float U, float ws, float ustar) {
  const float ur = ustar / U, wr = ws / ustar;
  const float E = (0.5467f * ur + 2.1963f) +
                  wr * ((0.1385f * std::log(ur) - 6.4061f) +
                        wr * ((326.832f * std::pow(ur, 2.2047f) - 0.2f) + wr * (1.547f - 20.12f * ur)));
  const float Ts = h / ustar * std::exp(E);
  return Ts >= 0.2f ? Ts : 0.2f;  // also when Ts is not a number (still water)
}

// ---- Other -------------------------------------------------------------------------------------

float BEDSLOPE_DEY_FACTOR(float Sl, float St, float tanrep) {
  return std::pow(1.0f + Sl / tanrep, 0.75f) * std::pow(1.0f - std::abs(St) / tanrep, 0.37f);
}

float BEDLOAD_VELOCITY(const SED_CONSTANTS& c, float tau, float tau_cr, float d) {
  return 1.64f * std::sqrt(c.sub_gravity * d * std::max(tau / tau_cr - 1.0f, 1e-15f));
}

float INVERSE_POWER_FIT(float x) { return 0.21f / std::pow(x + 0.002f, 0.21f) + 0.13f; }

float SINE_RATIO_FIT(float a, float b, float c, float e) {
  const float r = std::sin(a) / std::sin(b);
  if (a > 0.0f) return c + e * r * (1.0f + 0.22f * std::pow(c / e, 0.15f) * std::exp(2.0f * r));
  return c + e * r;
}

}  // namespace tav
