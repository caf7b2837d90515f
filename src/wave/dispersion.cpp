// DISPERSION_CURRENT: the linear dispersion relation with a Doppler shift,
//
//   (omega - k Ua)^2 = g k tanh(kh),   sigma = omega - k Ua,   cg = n c,  n = 1/2 + kh / sinh(2kh),
//
// with Ua the current along the wave direction. The start value is the explicit no-current
// approximation kh0 = (omega^2 h / g) / (1 - exp(-x^2.5))^0.4, x = omega sqrt(h/g), good to
// 0.8 %; Newton's method then solves the Doppler relation with tanh and cosh taken at every
// iterate, so the result satisfies it exactly. Hyperbolic arguments are capped at 10, numerators
// are not. Everything is single precision with g = 9.806.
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
  const float kh0 = dispersion_kh0(omega, h);
  const float k0 = kh0 / h;

  // Without current the intrinsic and absolute frequencies are the same.
  const auto no_current = [&] {
    k = k0;
    sigma = omega;
    c = omega / k0;
    cg = (0.5f + kh0 / std::sinh(std::min(2.0f * kh0, 10.0f))) * c;
  };

  // A weak current, or one more across the waves than along them, is ignored.
  if (dispersion_without_current(u, v)) {
    no_current();
    return;
  }
  const float speed = std::sqrt(u * u + v * v);
  const float ub = u * std::cos(theta) + v * std::sin(theta);
  const float cd = std::cos(theta - std::atan2(v, u));
  const float ua = speed * cd;
  if (std::fabs(cd) < 0.5f) {
    no_current();
    return;
  }

  // Newton on f(k) = (k Ua - omega)^2 - g k tanh(kh).
  float kn = k0;
  bool converged = false;
  for (int step = 1; step <= kMaxNewtonSteps; ++step) {
    const float kh = std::min(kn * h, 10.0f);
    const float t = std::tanh(kh);
    const float ch = std::cosh(kh);
    const float d = kn * ua - omega;
    const float f = d * d - kG * kn * t;
    const float fp = 2.0f * ua * d - kG * t - kG * h * kn / (ch * ch);
    if (std::fabs(fp) < 1e-10f) break;
    const float k1 = kn - f / fp;
    if (std::fabs(k1 - kn) / k1 < 1e-5f) {
      kn = k1;
      converged = true;
      break;
    }
    kn = k1;
    if (std::fabs(h * k1) >= 30.0f || h * k1 <= 0.0f) break;
  }
  // A root with omega - k Ua <= 0 belongs to waves running against their own direction.
  if (!converged || kn < 1e-5f || omega - kn * ua <= 0.0f) {
    no_current();
    return;
  }

  const float kh = kn * h;
  const float s = std::sqrt(kG * kn * std::tanh(std::min(kh, 10.0f)));
  const float cs = s / kn;
  const float n = 0.5f + kh / std::sinh(std::min(2.0f * kh, 10.0f));
  const float cgs = n * cs;
  // A current that carries the energy backwards blocks the component.
  if (ub + cgs <= 0.0f) {
    no_current();
    return;
  }
  k = kn;
  sigma = s;
  c = cs;
  cg = cgs;
}

}  // namespace tav
