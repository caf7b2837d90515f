// Boundary terms of the momentum equations. Placeholder until the open-boundary kinds are built:
// dry cells are fixed at rest and walls next to dry cells take their friction.
#include <cmath>

#include "boundary/boundary.h"
#include "grid/grid.h"
#include "hydro/friction.h"
#include "hydro/hydro.h"

namespace tav {

void BOUND_UV() {
  const GRID_DATA& g = grid;
  FLOW_STATE& f = flow;
  LINSYS_COEFS& L = linsys;
  const bool wallfric = fric.wallfric;
  const float zfac = fric.wallfricfac;
  const int n = g.ncells;
#pragma omp parallel for schedule(static)
  for (int c = 1; c <= n; ++c) {
    if (f.iwet(c) != 1) {
      f.u(c) = f.v(c) = 0.0f;
      L.su(c) = L.sv(c) = 0.0f;
      L.sp(c) = L.spu(c) = L.spv(c) = -1.0f;
      continue;
    }
    L.spu(c) = L.spv(c) = L.sp(c);
    if (!wallfric) continue;
    const float z = zfac * fricarr.z0b(c);
    for (int k = 1; k <= g.ncface(c); ++k) {
      if (f.iwet(g.cell2cell(c, k)) != 0) continue;
      const float a = g.ds(c, k) * f.hk(c, k);
      if (std::fabs(g.fny(c, k)) > 0.999f) {
        L.spu(c) -= DRAGCOEF_LOGLAW(std::fabs(g.ry(c, k)), z) * std::fabs(f.u(c)) * a;
      } else if (std::fabs(g.fnx(c, k)) > 0.999f) {
        L.spv(c) -= DRAGCOEF_LOGLAW(std::fabs(g.rx(c, k)), z) * std::fabs(f.v(c)) * a;
      } else {
        const float cd = DRAGCOEF_LOGLAW(std::sqrt(g.rx(c, k) * g.rx(c, k) + g.ry(c, k) * g.ry(c, k)), z);
        const float un = g.fnx(c, k) * f.u(c) + g.fny(c, k) * f.v(c);
        const float tu = f.u(c) - g.fnx(c, k) * un, tv = f.v(c) - g.fny(c, k) * un;
        const float ut = std::sqrt(tu * tu + tv * tv);
        L.spu(c) -= cd * ut * a;
        L.spv(c) -= cd * ut * a;
      }
    }
  }
}

}  // namespace tav
