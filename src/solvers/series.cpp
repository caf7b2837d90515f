// Smoothing of time series, the mean of a set of vectors and the rotation of vector components.
// Series are passed by their element 1 and read through the 1-based view. Negative widths and
// lengths change nothing.
#include <algorithm>
#include <cmath>
#include <vector>

#include "core/parallel.h"
#include "solvers/solvers.h"

namespace tav {

namespace {

// One centred moving average of half-width m; windows shrink symmetrically at the ends
// (half-width min(k-1, n-k, m)), so the end values never change.
void centred_average(int m, int n, float* values, std::vector<float>& tmp) {
  tmp.assign(static_cast<size_t>(n), 0.0f);
  const auto v = one_based(values);
  const auto t = one_based(tmp.data());
  for (int k = 1; k <= n; ++k) {
    const int f = std::min({k - 1, n - k, m});
    float s = 0.0f;
    for (int j = k - f; j <= k + f; ++j) s += v[j];
    t[k] = s / static_cast<float>(2 * f + 1);
  }
  std::copy(tmp.begin(), tmp.end(), values);
}

// An even width becomes odd (also in the caller's variable, even when no pass follows).
void odd_width(int& width) {
  if (width % 2 == 0) width += 1;
}

}  // namespace

void SMOOTH_SERIES_SCAL(int passes, int& width, int n, float* values) {
  if (width < 0 || n < 0) return;
  odd_width(width);
  const int m = (width - 1) / 2;
  std::vector<float> tmp;
  for (int p = 1; p <= passes; ++p) centred_average(m, n, values, tmp);
}

void SMOOTH_SERIES_VEC(int passes, int& width, int n, float* mag, float* dir) {
  if (width < 0 || n < 0) return;
  std::vector<float> a(static_cast<size_t>(n)), b(static_cast<size_t>(n));
  const auto av = one_based(a.data()), bv = one_based(b.data());
  const auto mv = one_based(mag), dv = one_based(dir);
  for (int i = 1; i <= n; ++i) {
    av[i] = mv[i] * std::sin(dv[i]);
    bv[i] = mv[i] * std::cos(dv[i]);
  }
  SMOOTH_SERIES_SCAL(passes, width, n, b.data());
  SMOOTH_SERIES_SCAL(passes, width, n, a.data());
  for (int i = 1; i <= n; ++i) {
    const float ai = av[i], bi = bv[i];
    mv[i] = std::sqrt(ai * ai + bi * bi);
    dv[i] = std::atan2(ai, bi);
  }
}

void SMOOTH_SERIES_BOX(int passes, int width, int n, float* values) {
  if (width < 1 || n < 1) return;
  const std::vector<float> w(static_cast<size_t>(width), 1.0f / static_cast<float>(width));
  for (int p = 1; p <= passes; ++p) CONVOLVE_SERIES(width, w.data(), n, values);
}

// y_k = sum w_j x(k+1-j) / sum w_j over the weights that meet the series, then x_i = y(i + m/2).
// A window whose weights sum to zero keeps the value it would replace.
void CONVOLVE_SERIES(int m, const float* weights, int n, float* values) {
  if (m < 1 || n < 1) return;
  std::vector<float> y(static_cast<size_t>(n + m - 1));
  const auto w = one_based(weights);
  const auto x = one_based(values);
  const auto yv = one_based(y.data());
  for (int k = 1; k <= n + m - 1; ++k) {
    float s = 0.0f, ws = 0.0f;
    for (int j = std::max(1, k - n + 1); j <= std::min(m, k); ++j) {
      s += w[j] * x[k + 1 - j];
      ws += w[j];
    }
    const int i = k - m / 2;
    yv[k] = ws != 0.0f ? s / ws : (i >= 1 && i <= n ? x[i] : 0.0f);
  }
  for (int i = 1; i <= n; ++i) x[i] = yv[i + m / 2];
}

// An empty set has the zero vector as its mean.
void VECTOR_MEAN(int n, const float* mag, const float* dir, float& magmean, float& dirmean) {
  if (n < 1) {
    magmean = 0.0f;
    dirmean = 0.0f;
    return;
  }
  const auto mv = one_based(mag), dv = one_based(dir);
  float ssin = 0.0f, scos = 0.0f;
  for (int i = 1; i <= n; ++i) {
    ssin += mv[i] * std::sin(dv[i]);
    scos += mv[i] * std::cos(dv[i]);
  }
  const float fn = static_cast<float>(n);
  const float ms = ssin / fn, mc = scos / fn;
  magmean = std::sqrt(mc * mc + ms * ms);
  dirmean = std::atan2(ms, mc);
  if (dirmean < 0.0f) dirmean += 6.2831855f;
}

void ROTATE_VECTOR(int len, int n, float angle, float* x, float* y) {
  if (std::fabs(angle) < 1e-4f) return;
  const float s = std::sin(angle * 0.017453292f), c = std::cos(angle * 0.017453292f);
  const int m = std::min(n, len);
  const auto xv = one_based(x), yv = one_based(y);
  parallel_for(1, m, [&](int i) {
    const float xi = xv[i], yi = yv[i];
    xv[i] = c * xi + s * yi;
    yv[i] = -s * xi + c * yi;
  }, kCheapItems);
}

}  // namespace tav
