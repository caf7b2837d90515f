// The end of a flow run, and the one-dimensional flow of a Cartesian channel: every column's
// active cells share the column's mean current and pressure.
#include <cmath>

#include "grid/grid.h"
#include "hydro/hydro.h"
#include "run/run_control.h"

namespace tav {

void FLOW_FINISH() { HYDRO_DEALLOC(); }

void FLOW_MAKE_1D(float& value) {
  (void)value;
  if (hydro.makeflow1d != 1 || grid.ni <= 0) return;
  FLOW_STATE& f = flow;
  for (int i = 1; i <= grid.ni; ++i) {
    // Inactive cells of the column take no part.
    float su = 0.0f, sv = 0.0f, sp = 0.0f;
    int n = 0;
    for (int j = 1; j <= grid.nj; ++j) {
      const int k = grid.indmap((j - 1) * grid.ni + i);
      if (k == 0) continue;
      su += f.u(k);
      sv += f.v(k);
      sp += f.p(k);
      ++n;
    }
    if (n == 0) continue;
    const float um = su / static_cast<float>(n), vm = sv / static_cast<float>(n), pm = sp / static_cast<float>(n);
    const float uvm = std::sqrt(um * um + vm * vm);
    for (int j = 1; j <= grid.nj; ++j) {
      const int k = grid.indmap((j - 1) * grid.ni + i);
      if (k == 0) continue;
      f.u(k) = um;
      f.v(k) = vm;
      f.p(k) = pm;
      f.uv(k) = uvm;
    }
  }
}

}  // namespace tav
