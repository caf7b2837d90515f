// DISPERSION_CURRENT: the linear dispersion relation with a Doppler shift,
//
//   sigma = omega - k Ub,   k = K(sigma, h),   cg = n c,  n = 1/2 + kh / sinh(2kh),
//
// with Ub the current along the wave direction and K the explicit form of sigma^2 = g k tanh(kh),
// kh = (sigma^2 h / g) / (1 - exp(-x^2.5))^0.4, x = sigma sqrt(h/g), good to 0.8 %. Without current
// that form alone gives the wave number. With a current Newton's method solves
// F(sigma) = sigma + Ub K(sigma) - omega = 0 from sigma = omega, with
//
//   dK/dsigma = (K / sigma) (2 - x^2.5 exp(-x^2.5) / (1 - exp(-x^2.5))),
//
// so that the current only adds its own change to the waves: a current that fades to nothing
// leaves exactly the waves without current, where solving the exact relation instead would make
// them jump by the 0.8 % of the explicit form (half a percent in height), as much as a longshore
// current of 0.6 m/s changes them. A current at any angle to the waves shifts them by k Ub.
// Hyperbolic arguments are capped at 10, numerators are not. Everything is single precision with
// g = 9.806.
#include "wave/dispersion.h"

#include <algorithm>
#include <cmath>

namespace tav {

namespace {

constexpr float kG = 9.806f;
constexpr int kMaxNewtonSteps = 40;

}  // namespace

float dispersion_kh0(float omega, float h) {
  const float x = omega * std::sqrt(h / kG);
  return (omega * omega * h / kG) / std::pow(1.0f - std::exp(-std::pow(x, 2.5f)), 0.4f);
}

bool dispersion_without_current(float u, float v) { return std::sqrt(u * u + v * v) < 0.01f; }

void DISPERSION_CURRENT(float theta, float h, float u, float v, float omega, float& c, float& cg, float& sigma,
                        float& k) {
  // The waves of relative frequency s, from their kh.
  const auto waves = [&](float s, float kh) {
    k = kh / h;
    sigma = s;
    c = s / k;
    cg = (0.5f + kh / std::sinh(std::min(2.0f * kh, 10.0f))) * c;
  };
  const auto no_current = [&] { waves(omega, dispersion_kh0(omega, h)); };

  // A weak current is ignored.
  if (dispersion_without_current(u, v)) {
    no_current();
    return;
  }
  const float ub = u * std::cos(theta) + v * std::sin(theta);

  // Newton on F(s) = s + Ub K(s) - omega. Its error squares each step (relative to s, times a
  // factor of order one): a step below 1e-4 of s leaves about 1e-8, beyond single precision.
  const float hg = std::sqrt(h / kG);
  float s = omega;
  bool converged = false;
  for (int step = 1; step <= kMaxNewtonSteps; ++step) {
    const float x = s * hg;
    const float x25 = x * x * std::sqrt(x);
    const float e = std::exp(-x25);
    const float K = (s * s / kG) / std::pow(1.0f - e, 0.4f);
    const float F = s + ub * K - omega;
    const float Fp = 1.0f + ub * (K / s) * (2.0f - x25 * e / (1.0f - e));
    if (!(std::fabs(Fp) >= 1e-10f)) break;
    const float s1 = s - F / Fp;
    // A relative frequency of zero or less belongs to waves the current has turned round.
    if (!(s1 > 0.0f)) break;
    const bool small = std::fabs(s1 - s) <= 1e-4f * s1;
    s = s1;
    if (small) {
      converged = true;
      break;
    }
  }
  // The wave number of the root is the explicit relation's, as without current.
  const float kh = converged ? dispersion_kh0(s, h) : 0.0f;
  if (!converged || !(kh / h >= 1e-5f)) {
    no_current();
    return;
  }
  waves(s, kh);
  // A current that carries the energy backwards blocks the component.
  if (ub + cg <= 0.0f) no_current();
}

}  // namespace tav
