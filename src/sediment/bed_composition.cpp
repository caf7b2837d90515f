// Bed composition from grain-size statistics: a log-normal grain-size distribution per cell,
// centred on the cell's median diameter, spread either by a geometric standard deviation or by
// the ratio of its 90th to its 35th percentile, integrated over each size class as the density
// at the class diameter times the class width, and scaled so that the fractions of a cell sum
// to 1. A floor of 1e-20 per class keeps a class far out in the tail from vanishing.
#include <algorithm>
#include <cmath>

#include "core/parallel.h"
#include "grid/grid.h"
#include "sediment/sediment.h"
#include "services/math_functions.h"

namespace tav {

namespace {

// spread(i) gives the standard deviation of ln d in cell i. A cell whose median or spread is not
// positive (a null point, equal percentiles, an unset sigma) has no distribution: it keeps the
// fractions it had rather than taking the logarithm of a non-positive number.
template <typename Spread>
void lognormal_fractions(int nsed, const Array1<float>& diam, const Array1<float>& dlim, const Array1<float>& d50,
                         Spread spread, Array2<float>& frac) {
  parallel_parts(1, grid.ncells, [&](int, int, Range r) {
    for (int i = r.first; i <= r.last; ++i) {
      const float s = spread(i);
      if (!(d50(i) > 0.0f) || !(s > 0.0f)) continue;
      const float m = std::log(d50(i));
      float sum = 0.0f;
      for (int k = 1; k <= nsed; ++k) {
        frac(i, k) = std::max(LOGNORMAL_PDF(diam(k), m, s) * (dlim(k + 1) - dlim(k)), 1e-20f);
        sum += frac(i, k);
      }
      for (int k = 1; k <= nsed; ++k) frac(i, k) = frac(i, k) / sum;
    }
  });
}

}  // namespace

void BEDCOMP_D50_SIGMA(int nsed, const Array1<float>& diam, const Array1<float>& dlim, const Array1<float>& d50,
                       float sigma, Array2<float>& frac) {
  const float s = sigma > 0.0f ? std::log(sigma) : 0.0f;
  lognormal_fractions(nsed, diam, dlim, d50, [s](int) { return s; }, frac);
}

void BEDCOMP_D35_D50_D90(int nsed, const Array1<float>& diam, const Array1<float>& dlim, const Array1<float>& d35,
                         const Array1<float>& d50, const Array1<float>& d90, Array2<float>& frac) {
  lognormal_fractions(
      nsed, diam, dlim, d50,
      [&](int i) {
        if (!(d35(i) > 0.0f) || !(d90(i) > 0.0f)) return 0.0f;
        return std::log(std::pow(d90(i) / d35(i), 0.61f));
      },
      frac);
}

}  // namespace tav
