// The close of a completed flow step. A wet cell's velocity is bounded by the normal velocities
// through its own faces, which removes the overshoot that momentum interpolation leaves at sharp
// fronts; polygon meshes keep theirs, their faces do not span the velocity components. The
// water level follows from p; dry cells (h = hdry included) carry no velocity and the level -999.
#include <algorithm>
#include <cmath>

#include "boundary/boundary.h"
#include "core/parallel.h"
#include "grid/grid.h"
#include "hydro/hydro.h"

namespace tav {

void flux_boundary_check() {
  const FLOW_STATE& f = flow;
  for (int b = 1; b <= bnd.nflux; ++b) {
    const FLUX_BC& r = bnd.fluxbc(b);
    float qc = 0.0f;
    for (int j = 1; j <= r.nbcells; ++j) qc -= f.flux(r.bcells(j), r.bfaces(j));
    const float q = r.qcur;
    // No specified discharge: 0/0 says nothing, any calculated flow is a mismatch.
    const bool mismatch = q == 0.0f ? qc != 0.0f : std::fabs((qc - q) / q) > 0.001f;
    if (mismatch) flux_distribution_warning(r.bndid, q, qc);
  }
}

void velface_eta_pass() {
  const GRID_DATA& g = grid;
  FLOW_STATE& f = flow;
  const float hdry = hydro.hdry;
  const int n = g.ncells;
  const bool clip = g.npolycells < 1;
  const bool stokes = f.us.size() >= n && f.vs.size() >= n;
  // Each loop reads and writes only its own cells, each thread the same ones: no barrier.
  for (const int i : share_of(1, n))
    for (int k = 1; k <= g.ncface(i); ++k) f.viskflow(i, k) = f.visk(i, k);
  for (const int i : share_of(1, n)) {
    if (f.h(i) > hdry && f.iwet(i) == 1) {
      if (clip) {
        float xmin = 1e6f, xmax = -1e6f, ymin = 1e6f, ymax = -1e6f;
        for (int k = 1; k <= g.ncface(i); ++k) {
          const float uk = f.flux(i, k) / f.hk(i, k) / g.ds(i, k);
          const float xk = g.fnx(i, k) * uk, yk = g.fny(i, k) * uk;
          xmin = std::min(xmin, xk);
          xmax = std::max(xmax, xk);
          ymin = std::min(ymin, yk);
          ymax = std::max(ymax, yk);
        }
        f.u(i) = std::min(std::max(f.u(i), xmin), xmax);
        f.v(i) = std::min(std::max(f.v(i), ymin), ymax);
      }
      f.eta(i) = f.p(i) / 9.81f;
    } else {
      f.u(i) = 0.0f;
      f.v(i) = 0.0f;
      if (stokes) {
        f.us(i) = 0.0f;
        f.vs(i) = 0.0f;
      }
      f.eta(i) = -999.0f;
    }
  }
}

void velface_eta_boundaries() {
  flux_boundary_check();
  for (int b = 1; b <= bnd.ntidal; ++b) {
    const TIDAL_BC& r = bnd.tidalbc(b);
    BOUND_EXTRAP_UV(r.nbcells, r.bcells, r.bfaces);
  }
  for (int b = 1; b <= bnd.nwse; ++b) {
    const WSE_BC& r = bnd.wsebc(b);
    BOUND_EXTRAP_UV(r.nbcells, r.bcells, r.bfaces);
  }
  for (int b = 1; b <= bnd.nmultiwse; ++b) {
    const MULTI_WSE_BC& r = bnd.multiwsebc(b);
    BOUND_EXTRAP_UV(r.nbcells, r.bcells, r.bfaces);
  }
}

void VELFACE_ETA() {
#pragma omp parallel
  velface_eta_pass();
  velface_eta_boundaries();
}

}  // namespace tav
