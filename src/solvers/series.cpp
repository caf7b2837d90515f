// Smoothing of time series, the mean of a set of vectors and the rotation of vector components.
// Series are passed by their element 1 (v[k-1] is value k). Negative widths and lengths change
// nothing.
#include <algorithm>
#include <cmath>
#include <vector>

#include "solvers/solvers.h"

namespace tav {

namespace {

// One centred moving average of half-width m; windows shrink symmetrically at the ends
// (half-width min(k-1, n-k, m)), so the end values never change.
void centred_average(int m, int n, float* v, std::vector<float>& tmp) {
  tmp.assign(static_cast<size_t>(n), 0.0f);
  for (int k = 1; k <= n; ++k) {
    const int f = std::min({k - 1, n - k, m});
    float s = 0.0f;
    for (int j = k - f; j <= k + f; ++j) s += v[j - 1];
    tmp[static_cast<size_t>(k - 1)] = s / static_cast<float>(2 * f + 1);
  }
  std::copy(tmp.begin(), tmp.end(), v);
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
  for (int i = 1; i <= n; ++i) {
    a[static_cast<size_t>(i - 1)] = mag[i - 1] * std::sin(dir[i - 1]);
    b[static_cast<size_t>(i - 1)] = mag[i - 1] * std::cos(dir[i - 1]);
  }
  SMOOTH_SERIES_SCAL(passes, width, n, b.data());
  SMOOTH_SERIES_SCAL(passes, width, n, a.data());
  for (int i = 1; i <= n; ++i) {
    const float ai = a[static_cast<size_t>(i - 1)], bi = b[static_cast<size_t>(i - 1)];
    mag[i - 1] = std::sqrt(ai * ai + bi * bi);
    dir[i - 1] = std::atan2(ai, bi);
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
  for (int k = 1; k <= n + m - 1; ++k) {
    float s = 0.0f, ws = 0.0f;
    for (int j = std::max(1, k - n + 1); j <= std::min(m, k); ++j) {
      s += weights[j - 1] * values[k - j];
      ws += weights[j - 1];
    }
    const int i = k - m / 2;
    y[static_cast<size_t>(k - 1)] = ws != 0.0f ? s / ws : (i >= 1 && i <= n ? values[i - 1] : 0.0f);
  }
  for (int i = 1; i <= n; ++i) values[i - 1] = y[static_cast<size_t>(i + m / 2 - 1)];
}

// An empty set has the zero vector as its mean.
void VECTOR_MEAN(int n, const float* mag, const float* dir, float& magmean, float& dirmean) {
  if (n < 1) {
    magmean = 0.0f;
    dirmean = 0.0f;
    return;
  }
  float ssin = 0.0f, scos = 0.0f;
  for (int i = 1; i <= n; ++i) {
    ssin += mag[i - 1] * std::sin(dir[i - 1]);
    scos += mag[i - 1] * std::cos(dir[i - 1]);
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
#pragma omp parallel for schedule(static)
  for (int i = 1; i <= m; ++i) {
    const float xi = x[i - 1], yi = y[i - 1];
    x[i - 1] = c * xi + s * yi;
    y[i - 1] = -s * xi + c * yi;
  }
}

}  // namespace tav
