/*
 * Interpolates a time series in two steps: plagr_fit picks a window and its weights, and
 * plagr_eval applies them to the values. The same weights serve any series sampled at the same
 * times. Sample times must already increase strictly, which check_series_times enforces.
 */
#include "services/lagrange.h"

#include <algorithm>
#include <string>

#include "core/console.h"
#include "core/fortran_format.h"
#include "core/stop.h"

namespace tav {

int plagr_fit(int n, const float* x, float t, int m, float* w, int p, int& d, int& s) {
  if (n < 1 || m < 1) {
    fatal_stop(Channel::Console, {"ERROR: Interpolation in time needs at least one sample and one weight"});
  }
  const auto X = [x](int i) { return x[i - 1]; };
  const auto W = [w](int i) -> float& { return w[i - 1]; };
  d = std::max(0, std::min({p, n - 1, m - 1}));

  if (t < X(1)) {
    std::fill(w, w + m, 0.0f);
    W(1) = 1.0f;
    s = 1;
    return d;
  }
  if (t > X(n)) {
    std::fill(w, w + m, 0.0f);
    // The last weight falls on the last sample: with n = 10 and d = 2, s = 8 and W(3) weighs value
    // 10.
    W(d + 1) = 1.0f;
    s = n - d;
    return d;
  }

  // The forward search ends the window at the first sample at or after t.
  int l = std::max(s, 1);
  while (l <= n - d && X(l + d) < t) ++l;
  // With d = 0 the window is one sample, so a t between two samples also fails this test and gets
  // the earlier one.
  if (!(l >= 1 && l <= n - d && X(l) <= t && t <= X(l + d))) {
    // The start lay beyond t (the time went back): bisect for the last start not after t.
    both("WARNING: Problem calculating starting location in plagr_fit");
    both("  Using Bisection search");
    int lo = 1, hi = n - d + 1;
    while (lo + 1 < hi) {
      const int mid = (lo + hi) / 2;
      if (X(mid) <= t)
        lo = mid;
      else
        hi = mid;
    }
    // For times 0, 1, 2, 3, 4 with d = 2 and t = 1.5, bisection starts the window at sample 2,
    // whereas a forward search from 1 stays at 1.
    l = lo;
  }
  s = l;

  for (int i = d + 2; i <= m; ++i) W(i) = 0.0f;
  for (int i = 0; i <= d; ++i) {
    float wi = 1.0f;
    for (int j = 0; j <= d; ++j) {
      if (j == i) continue;
      // For samples at 0 and 10 and t = 2.5, the weights are 0.75 and 0.25.
      wi = wi * (t - X(s + j)) / (X(s + i) - X(s + j));
    }
    W(i + 1) = wi;
  }
  // Normalised so that the weights sum to 1 despite rounding.
  float sum = 0.0f;
  for (int i = 1; i <= d + 1; ++i) sum += W(i);
  for (int i = 1; i <= m; ++i) W(i) = W(i) / sum;
  return d;
}

float plagr_eval(const float* values, const float* w, int d, int s) {
  float v = 0.0f;
  for (int i = 1; i <= d + 1; ++i) v += w[i - 1] * values[s + i - 2];
  return v;
}

void check_series_times(std::string_view series, int n, const float* x) {
  for (int i = 2; i <= n; ++i) {
    // The negated test also stops on NaN, which a plain <= would let through.
    if (!(x[i - 1] > x[i - 2])) {
      fatal_stop(Channel::Both, {"ERROR: Times of a series must increase: " + std::string(series),
                                 "  Time" + list_item(i - 1) + ":" + list_item(x[i - 2]),
                                 "  Time" + list_item(i) + ":" + list_item(x[i - 1])});
    }
  }
}

}  // namespace tav
