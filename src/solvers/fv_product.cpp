// The operator product of the relaxed system, formed from the face coefficients.
#include "solvers/solvers_internal.h"

namespace tav::solvers_detail {

void fv_product(const FaceArray<float>& acoef, const Array1<float>& ap, const Array1<float>& x, float* y) {
  parallel_for(1, grid.ncells, ProductRow(acoef, ap, x, y));
}

}  // namespace tav::solvers_detail
