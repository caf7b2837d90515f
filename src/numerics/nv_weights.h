// The bodies of the normalised-variable weight functions, inline so that the deferred
// corrections' face loops can take them without a call per face; NVWEIGHT_* are these.
// Interval tests are lower < x <= upper, in table order; NaN fails every test and gives 0.
#pragma once

#include <algorithm>

namespace tav {

// Written as a selection so that a face loop takes no branch on x, which follows the field and
// is hard to predict (near 1/2 on a smooth one): on 0 < x <= 1, 2x (exact) is at most 1 up to
// x = 1/2 and above 1 after it, so min(2x, 1) is the two intervals' value.
inline float nv_gamma(float x) {
  const float w = std::min(2.0f * x, 1.0f);
  return (x > 0.0f) & (x <= 1.0f) ? w : 0.0f;
}

inline float nv_cubista(float xf) {
  const double x = xf;
  if (x > 0.0 && x <= 0.375) return static_cast<float>(1.5 * x / (1.0 - x));
  if (x > 0.375 && x <= 0.75) return static_cast<float>((3.0 - 2.0 * x) / (4.0 - 4.0 * x));
  if (x > 0.75 && x <= 1.0) return 1.5f;
  return 0.0f;
}

inline float nv_alvsmart(float xf) {
  const double x = xf;
  if (x > 0.0 && x <= 0.25) return static_cast<float>(2.5 * x / (1.0 - x));
  if (x > 0.25 && x <= 0.75) return static_cast<float>((3.0 - 2.0 * x) / (4.0 - 4.0 * x));
  if (x > 0.75 && x <= 1.0) return 1.5f;
  return 0.0f;
}

inline float nv_hoab(float xf) {
  const double x = xf;
  constexpr double b = static_cast<double>(0.1667f);  // the single-precision breakpoint, not 1/6
  if (x > 0.0 && x <= b) return static_cast<float>(5.0 * x / (1.0 - x));
  if (x > b && x <= 0.5) return 1.0f;
  if (x > 0.5 && x <= 0.75) return static_cast<float>(0.5 / (1.0 - x));
  if (x > 0.75 && x <= 1.0) return 2.0f;
  return 0.0f;
}

}  // namespace tav
