/*
 * Evaluates special functions, lognormal statistics and small array helpers in single precision,
 * without shared state. The special functions use closed approximations, truncated series or a
 * continued fraction, chosen by the size of the argument where one method does not suit the whole
 * range. Arguments are largely unchecked, so the domains noted below are the caller's duty.
 */
#include "services/math_functions.h"

#include <algorithm>
#include <cmath>

namespace tav {

namespace {
constexpr float kSqrt2Pi = 2.5066283f;
constexpr float kEulerGamma = 0.5772157f;
constexpr float kPi = 3.1415927f;
}  // namespace

float LOGNORMAL_PDF(float x, float mu, float sigma) {
  // Both x and sigma must be positive; x = 0 ends in 0 / 0.
  const float z = (std::log(x) - mu) / sigma;
  return std::exp(-0.5f * z * z) / (x * sigma * kSqrt2Pi);
}

float ERF_INV(float y) {
  if (y == 0.0f) return 0.0f;
  const float L = std::log(1.0f - y * y);
  const float h = 4.546894f + L / 2.0f;  // 2 / (pi a) + L / 2
  // L is never positive for |y| <= 1, so the inner root is at least |h| and the outer one stays
  // real. Squaring y loses its sign, which the return restores.
  const float r = std::sqrt(std::sqrt(h * h - L / 0.140012f) - h);
  return y < 0.0f ? -r : r;
}

float LOGNORMAL_QUANTILE(float p, float mu, float sigma) {
  // The reversed argument is offset by the minus sign below. p = 0.5 gives exp(mu); with positive
  // sigma, p = 0 gives 0 and p = 1 infinity.
  const float e = ERF_INV(1.0f - 2.0f * p);
  return std::exp(mu - 1.4142135f * sigma * e);
}

float ERF_SERIES(float x) {
  if (x > 3.0f) return 1.0f;
  if (x < -3.0f) return -1.0f;
  const float b = 2.0f * x / 1.7724539f;
  float sum = 1.0f;
  float term = 1.0f;
  for (int k = 1; k <= 40; ++k) {
    // Each term comes from the one before, avoiding powers and factorials: x = 1 gives -1/3, then
    // 1/10.
    term = -term * x * x * static_cast<float>(2 * k - 1) / static_cast<float>(k * (2 * k + 1));
    if (std::fabs(term) <= 0.0001f / b) break;  // the small term is not added
    sum += term;
  }
  return std::min(1.0f, b * sum);
}

float EXPINT_EI(float x) {
  // A large finite value stands in for the logarithm's minus infinity at zero.
  if (x == 0.0f) return -1.0e25f;
  if (x <= 40.0f) {
    float sum = 1.0f;
    float term = 1.0f;
    for (int k = 1;; ++k) {
      const float kp1 = static_cast<float>(k + 1);
      // For x = 2 the terms run 1, 0.5, 0.2222; multiplied by x after the loop, they are x^k / (k
      // k!).
      term = term * x * static_cast<float>(k) / (kp1 * kp1);
      sum += term;
      if (std::fabs(static_cast<double>(term) / static_cast<double>(sum)) <= 1.0e-15) break;
      if (k + 1 > 100) break;
    }
    return x * sum + kEulerGamma + std::log(std::fabs(x));
  }
  float sum = 1.0f;
  float term = 1.0f;
  for (int k = 1; k <= 20; ++k) {
    // This asymptotic series would diverge if carried on without end. With x above 40 and k at
    // most 20, each factor is below 1/2, so the terms keep shrinking.
    term = term * static_cast<float>(k) / x;
    sum += term;
  }
  return std::exp(x) / x * sum;
}

// Lanczos approximation of ln Gamma(x) for x > 0; the division by x in the last line steps down
// from Gamma(x + 1).
float LOG_GAMMA(float x) {
  static const float c[6] = {76.18009172947146f,     -86.50532032941677f,
                             24.01409824083091f,     -1.231739572450155f,
                             0.001208650973866179f,  -0.000005395239384953f};
  float S = 1.0f;
  for (int j = 1; j <= 6; ++j) S += c[j - 1] / (x + static_cast<float>(j));
  const float t = x + 5.5f;
  return (x + 0.5f) * std::log(t) - t + std::log(kSqrt2Pi * S / x);
}

// Working in logarithms keeps large arguments in range: Gamma(40) alone overflows a float. B(2, 3)
// comes out near 1/12.
float BETA_FUNC(float a, float b) { return std::exp(LOG_GAMMA(a) + LOG_GAMMA(b) - LOG_GAMMA(a + b)); }

namespace {

// E1(z) by its power series or its continued fraction; magnitudes in double.
std::complex<float> expint_e1(std::complex<float> z) {
  using C = std::complex<float>;
  const float x = z.real();
  const double az = std::abs(std::complex<double>(z));
  if (az == 0.0) return C(1.0e30f, 0.0f);
  // The series is kept out to 20 in the left half-plane because the continued fraction converges
  // poorly near the negative real axis.
  if (az <= 10.0 || (x < 0.0f && az < 20.0)) {
    C E(1.0f, 0.0f);
    C r(1.0f, 0.0f);
    for (int k = 1; k <= 150; ++k) {
      const float kp1 = static_cast<float>(k + 1);
      r = -r * static_cast<float>(k) * z / (kp1 * kp1);
      E += r;
      if (std::abs(std::complex<double>(E)) * 1.0e-6 >= std::abs(std::complex<double>(r))) break;
    }
    return -kEulerGamma - std::log(z) + z * E;
  }
  C T(0.0f, 0.0f);
  // The fraction is evaluated from its innermost level outward, so its depth is fixed at 120 with
  // no convergence test.
  for (int k = 120; k >= 1; --k) {
    const float fk = static_cast<float>(k);
    T = fk / (1.0f + fk / (z + T));
  }
  C result = std::exp(-z) / (z + T);
  // On the negative real axis the fraction lacks the imaginary part that the series gets from the
  // logarithm; subtracting i pi keeps both on the same branch.
  if (x <= 0.0f && z.imag() == 0.0f) result -= C(0.0f, kPi);
  return result;
}

}  // namespace

std::complex<float> EXPINT_CPLX(float x) { return expint_e1(std::complex<float>(x, 0.0f)); }

void EXPINT_CPLX_ARG(std::complex<float> z, std::complex<float>& result) { result = expint_e1(z); }

// Selection sort into ascending order, in place; index may be null. Otherwise it receives the
// 1-based original positions: 3, 1, 2 becomes 1, 2, 3 with index 2, 3, 1. Equal values may change
// their relative order.
void SORT_INDEX(int n, float* values, int* index) {
  for (int i = 0; i < n && index; ++i) index[i] = i + 1;
  for (int i = 0; i < n - 1; ++i) {
    int jmin = i;
    for (int j = i + 1; j < n; ++j)
      if (values[j] < values[jmin]) jmin = j;
    if (jmin > i) {
      std::swap(values[i], values[jmin]);
      if (index) std::swap(index[i], index[jmin]);
    }
  }
}

float ARRAY_MEAN(int n, const float* values) {
  if (n <= 0) return 0.0f;
  float sum = 0.0f;
  for (int i = 0; i < n; ++i) sum += values[i];
  return sum / static_cast<float>(n);
}

float STREAMLINE_CURV(float u, float v, float s, float a, float b, float c, float d) {
  // The floor keeps a zero or negative s out of the root and the division, limiting q to about
  // 1000.
  const float q = 1.0f / std::sqrt(std::max(s, 0.000001f));
  return ((c * u + (d - a) * v) * u - b * v * v) * q * q * q;
}

}  // namespace tav
