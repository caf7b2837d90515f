// The operator product of the relaxed system, formed from the face coefficients.
#include "solvers/solvers_internal.h"

namespace tav::solvers_detail {

void fv_product(const FaceArray<float>& acoef, const Array1<float>& ap, const Array1<float>& x, float* y) {
  const int n = grid.ncells;
  const NeighbourView nv(acoef);
  const auto xs = one_based(x);
  const auto d = one_based(ap);
  const auto yv = one_based(y);
  parallel_for(1, n, [&](int i) { yv[i] = d[i] * xs[i] - nv.sum(i, xs); });
}

float fv_product_dot(const FaceArray<float>& acoef, const Array1<float>& ap, const Array1<float>& x, float* y,
                     const float* c) {
  const NeighbourView nv(acoef);
  const auto xs = one_based(x);
  const auto d = one_based(ap);
  const auto yv = one_based(y);
  const auto cv = one_based(c);
  return block_sum_after<5>(
      grid.ncells, [&](int i) { yv[i] = d[i] * xs[i] - nv.sum(i, xs); }, [&](int i) { return cv[i] * yv[i]; });
}

}  // namespace tav::solvers_detail
