// The operator product of the relaxed system, formed from the face coefficients.
#include "solvers/solvers_internal.h"

namespace tav::solvers_detail {

namespace {

// Row i of the product into y, as a function of i.
auto product_row(const FaceArray<float>& acoef, const Array1<float>& ap, const Array1<float>& x, float* y) {
  return [nv = NeighbourView(acoef), xs = one_based(x), d = one_based(ap), yv = one_based(y)](int i) {
    yv[i] = d[i] * xs[i] - nv.sum(i, xs);
  };
}

}  // namespace

void fv_product(const FaceArray<float>& acoef, const Array1<float>& ap, const Array1<float>& x, float* y) {
  parallel_for(1, grid.ncells, product_row(acoef, ap, x, y));
}

float fv_product_dot(const FaceArray<float>& acoef, const Array1<float>& ap, const Array1<float>& x, float* y,
                     const float* c) {
  const auto yv = one_based(y);
  const auto cv = one_based(c);
  return block_sum_after<5>(grid.ncells, product_row(acoef, ap, x, y), [&](int i) { return cv[i] * yv[i]; });
}

}  // namespace tav::solvers_detail
