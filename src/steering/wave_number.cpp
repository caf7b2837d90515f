// Wave numbers on a current, the flow side's own solvers: Newton's method on the Doppler-shifted
// dispersion relation
//
//   f(k) = g k tanh(kh) - (omega - k Un)^2 = 0,   f'(k) = 2 Un sigma + g (t + kh (1 - t^2)),
//
// with Un the current along the wave direction, sigma = omega - k Un and t = tanh(kh), from the
// explicit estimate without current k0 = x^2 / (1 - exp(-x^2.4908))^0.4015 / h, x = omega
// sqrt(h / g). An opposing current strong enough to block the waves has no root: the iterate
// then runs away, and each solver falls back on a multiple of k0. Nothing of the running system
// calls them (the wave model and the coupling use DISPERSION_CURRENT); they stay single
// precision like the formulas they come from.
#include <cmath>
#include <string>
#include <vector>

#include "core/console.h"
#include "core/fortran_format.h"
#include "solvers/solvers.h"
#include "steering/steering.h"

namespace tav {

namespace {

float k_estimate(float omega, float h, float g) {
  const float x = omega * std::sqrt(h / g);
  return x * x / std::pow(1.0f - std::exp(-std::pow(x, 2.4908f)), 0.4015f) / h;
}

// The first line, then omega, theta, h, u, v each labelled on a line of its own.
std::vector<std::string> report(const char* first, float omega, float theta, float h, float u, float v) {
  return {first,           "wa=" + list_item(omega), "wd=" + list_item(theta), "h=" + list_item(h),
          "u=" + list_item(u), "v=" + list_item(v)};
}

// The Newton scheme of wavenumber for the current un along the waves (also the spectrum's).
float newton_9p81(float omega, float theta, float h, float u, float v, float un, float tolerance) {
  constexpr float g = 9.81f;
  const float k0 = k_estimate(omega, h, g);
  const float sigma0 = omega - k0 * un;
  float k = 0.7f * sigma0 * sigma0 / (g * std::tanh(k0 * h)) + 0.3f * k0;
  float knew = k;
  for (int step = 1; step <= 6; ++step) {
    const float sigma = omega - k * un;
    const float kh = k * h;
    const float t = std::tanh(kh);
    const float f = g * k * t - sigma * sigma;
    knew = k - f / (2.0f * un * sigma + g * (t + kh * (1.0f - t * t)));
    if (knew < 1e-6f || knew > 1e6f) return 2.0f * k0;
    if (is_nan(knew)) {
      both_lines(report("ERROR: Calculated NaN value for wk in wavenumber", omega, theta, h, u, v));
      return k0;
    }
    if (std::fabs(knew - k) < tolerance) return knew;
    k = knew;
  }
  return knew;
}

}  // namespace

float wavenumber(float omega, float theta, float h, float u, float v, float tolerance) {
  const float un = u * std::cos(theta) + v * std::sin(theta);
  return newton_9p81(omega, theta, h, u, v, un, tolerance);
}

void WAVENUMBER_BLOCKING(float omega, float theta, float h, float u, float v, float& k, float& sigma, float& c,
                         float& cg) {
  constexpr float g = 9.806f;
  const float k0 = k_estimate(omega, h, g);
  const float un = u * std::cos(theta) + v * std::sin(theta);
  const float sigma0 = omega - k0 * un;
  k = 0.7f * sigma0 * sigma0 / (g * std::tanh(k0 * h)) + 0.3f * k0;
  for (int step = 1; step <= 10; ++step) {
    const float s = omega - k * un;
    const float kh = k * h;
    const float t = std::tanh(kh);
    const float f = g * k * t - s * s;
    const float knew = k - f / (2.0f * un * s + g * (t + kh * (1.0f - t * t)));
    if (knew < 1e-6f || knew > 1e6f) {
      k = 2.5f * k0;
      both_lines(report("WARNING: Wave blocking detected in wavenumber", omega, theta, h, u, v));
      break;
    }
    if (is_nan(knew)) {
      k = 2.5f * k0;
      both_lines(report("ERROR: Calculated NaN value for wk in wavenumber", omega, theta, h, u, v));
      break;
    }
    const bool done = std::fabs(knew - k) < 1e-4f;
    k = knew;
    if (done) break;
  }
  sigma = omega - k * un;
  c = sigma / k;
  const float kh = k * h;
  cg = c * (kh / std::sinh(2.0f * std::fmin(kh, 10.0f)) + 0.5f);
}

float WAVE_LENGTH_CURRENT(float omega, float theta, float h, float u, float v, float tolerance) {
  constexpr float g = 9.806f;
  const float k0 = k_estimate(omega, h, g);
  const float un = u * std::cos(theta) + v * std::sin(theta);
  const float sigma0 = omega - k0 * un;
  float k = 0.7f * sigma0 * sigma0 / (g * std::tanh(k0 * h)) + 0.3f * k0;
  for (int step = 1; step <= 6; ++step) {
    const float s = omega - k * un;
    const float kh = k * h;
    const float t = std::tanh(kh);
    const float f = g * k * t - s * s;
    float knew = k - f / (2.0f * un * s + g * (t + kh * (1.0f - t * t)));
    if (knew < 1e-8f) {
      knew = 0.5f * k;
      if (knew < 1e-8f) return 0.0f;
    }
    if (std::fabs(knew - k) < tolerance) return 6.2831855f / knew;
    k = knew;
  }
  return 0.0f;
}

void WAVE_ORBITAL_SPECTRUM(float Hs, float Tp, float h, float u, float v, float& ub) {
  constexpr float pi = 3.1415927f;
  const float fp = 1.0f / Tp;
  float sum = 0.0f;
  for (int n = 0; n <= 96; ++n) {
    const float f = (0.2f + 0.05f * static_cast<float>(n)) * fp;
    const float s = f <= fp ? 0.0098f : 0.0162f;
    const float r = f / fp - 1.0f;
    const float q = fp / f;
    const float S = 0.20519374f * Hs * Hs * fp * fp * fp * fp * std::pow(f, -5.0f) * std::exp(-1.25f * q * q * q * q) *
                    std::pow(3.3f, std::exp(-r * r / s));
    const float omega = 2.0f * pi * f;
    // The current counts along the waves only: the spectrum has no direction.
    const float k = newton_9p81(omega, 0.0f, h, u, v, u, 0.001f);
    const float a = omega / std::sinh(std::fmin(k * h, 10.0f));
    sum += S * a * a;
  }
  ub = std::sqrt(2.0f * sum * 0.05f * fp);
}

}  // namespace tav
