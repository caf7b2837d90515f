// The outside cell of a water-level boundary carries the unit discharge of its inside cell, so
// that the outputs and the next step's face values see no jump in discharge across the boundary.
#include "boundary/boundary.h"
#include "grid/grid.h"
#include "hydro/flow_state.h"

namespace tav {

void BOUND_EXTRAP_UV(int n, const Array1<int>& cells, const Array1<int>& faces) {
  FLOW_STATE& f = flow;
  for (int j = 1; j <= n; ++j) {
    const int c = cells(j);
    const int o = grid.cell2cell(c, faces(j));
    // An outside cell without depth carries no velocity rather than an infinite one.
    const float ratio = f.h(o) > 0.0f ? f.h(c) / f.h(o) : 0.0f;
    const float wet = static_cast<float>(f.iwet(c));
    f.u(o) = f.u(c) * ratio * wet;
    f.v(o) = wet * (f.v(c) * ratio);
  }
}

}  // namespace tav
