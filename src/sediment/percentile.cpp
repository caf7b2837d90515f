// Percentile diameters of the surface layer: the cumulative fraction over the size classes is
// interpolated linearly on the logarithm of the class limits. A cell whose fractions sum to less
// than the percentile gets the coarsest limit, so does every cell whose fractions are all zero.
#include <cmath>
#include <vector>

#include "core/parallel.h"
#include "grid/grid.h"
#include "sediment/sediment.h"

namespace tav {

void SEDPERCENTILE(int iper, Array1<float>& dper) {
  const SED_STATE& s = sedstate;
  const int nsed = sedpar.nsed;
  const float f = static_cast<float>(iper) / 100.0f;
  parallel_parts(1, grid.ncells, [&](int, int, Range r) {
    std::vector<float> W(static_cast<size_t>(nsed) + 1);  // W[k]: the fraction below dlim(k+1)
    for (int i = r.first; i <= r.last; ++i) {
      float d = s.dlim(1);
      W[0] = 0.0f;
      for (int k = 1; k <= nsed; ++k) W[k] = W[k - 1] + s.pbk(i, k, 1);
      // Every class is examined and the last that holds the percentile wins.
      for (int k = 1; k <= nsed; ++k) {
        if (W[k] >= f && f > W[k - 1]) {
          const float w = (W[k] - f) / (W[k] - W[k - 1]);
          d = std::exp(w * s.lndlim(k) + (1.0f - w) * s.lndlim(k + 1));
        }
      }
      if (f >= W[nsed]) d = s.dlim(nsed + 1);
      dper(i) = d;
    }
  });
}

}  // namespace tav
