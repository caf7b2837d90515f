// The outside cell of a water-level boundary carries the unit discharge of its inside cell, so
// that the outputs and the next step's face values see no jump in discharge across the boundary.
#include "boundary/boundary.h"
#include "grid/grid.h"
#include "hydro/flow_state.h"

namespace tav {

float depth_scaled_copy(int c, int nb, float value) {
  const FLOW_STATE& f = flow;
  const float wet = static_cast<float>(f.iwet(c));
  // An outside cell without depth has no unit discharge to match: it takes the value itself
  // rather than an infinite one.
  if (!(f.h(nb) > 0.0f)) return wet * value;
  return wet * value * f.h(c) / f.h(nb);
}

void BOUND_EXTRAP_UV(int n, const Array1<int>& cells, const Array1<int>& faces) {
  FLOW_STATE& f = flow;
  for (int j = 1; j <= n; ++j) {
    const int c = cells(j);
    const int o = grid.cell2cell(c, faces(j));
    f.u(o) = depth_scaled_copy(c, o, f.u(c));
    f.v(o) = depth_scaled_copy(c, o, f.v(c));
  }
}

}  // namespace tav
