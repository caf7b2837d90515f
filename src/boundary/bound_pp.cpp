// Boundary terms of the pressure-correction equation. Placeholder until the open-boundary kinds
// are built: a dry cell carries the corrected level of its wet neighbours.
#include "boundary/boundary.h"
#include "grid/grid.h"
#include "hydro/hydro.h"

namespace tav {

void BOUND_PP() {
  const GRID_DATA& g = grid;
  const FLOW_STATE& f = flow;
  LINSYS_COEFS& L = linsys;
  const int n = g.ncells;
#pragma omp parallel for schedule(static)
  for (int i = 1; i <= n; ++i) {
    if (f.iwet(i) != 0) continue;
    bool wetnb = false;
    for (int k = 1; k <= g.ncface(i); ++k) {
      const int nb = g.cell2cell(i, k);
      if (nb > 0 && nb <= n && f.iwet(nb) == 1) wetnb = true;
    }
    float s = 0.0f;
    for (int k = 1; k <= g.ncface(i); ++k) {
      const int nb = g.cell2cell(i, k);
      if (nb <= 0) {
        L.acoef(i, k) = 0.0f;
        continue;
      }
      if (wetnb) {
        L.acoef(i, k) = static_cast<float>(f.iwet(nb));
        s += static_cast<float>(f.iwet(nb)) * (f.p(nb) - f.p(i));
      } else if (nb <= n) {
        L.acoef(i, k) = g.dsxy(i, k);
        s += g.dsxy(i, k) * (f.p(nb) - f.p(i));
      } else {
        L.acoef(i, k) = 0.0f;
      }
    }
    L.su(i) = s;
    L.sp(i) = 0.0f;
  }
}

}  // namespace tav
