// The Lagrangian frame: the stress acts on the wind relative to the moving water, which changes
// within a step, so instead of a stress each outer iteration leaves the coefficient
// windcoef = ramp rhoratio Wr Cd(Wr) areap, with Wr the speed of the wind minus the current (the
// velocity less the wave mass-flux velocity). The momentum equations multiply it by the relative
// wind themselves and keep the current's part implicit. A wind curve's constant wind takes
// precedence over a per-cell one; the dummy cells keep their initial 0.001.
//
// Also the face-sum gradient of the atmospheric pressure over the water density, with the cells of
// the open boundaries given the mean of their inner neighbours' gradient across the boundary's
// direction.
#include <cmath>

#include "boundary/boundary_records.h"
#include "core/parallel.h"
#include "grid/grid.h"
#include "hydro/flow_state.h"
#include "met/met.h"
#include "numerics/intp_lib.h"
#include "services/run_records.h"

namespace tav {

namespace {

// The coefficient of every active cell for the wind wind_at(i).
template <typename Wind>
void lagrangian_coefficients(Wind wind_at) {
  WIND_DATA& w = wind;
  FLOW_STATE& f = flow;
  const float a = flow_time.ramp * w.rhoratio;
  const auto coef = one_based(w.windcoef);
  const auto u = one_based(f.u), v = one_based(f.v), us = one_based(f.us), vs = one_based(f.vs);
  const auto area = one_based(grid.areap);
  parallel_for(1, grid.ncells, [&](int i) {
    float wx = 0.0f, wy = 0.0f;
    wind_at(i, wx, wy);
    const float rx = wx - u[i] + us[i], ry = wy - v[i] + vs[i];
    const float Wr = std::sqrt(rx * rx + ry * ry);
    coef[i] = a * Wr * WIND_DRAG_COEF(Wr) * area[i];
  });
}

}  // namespace

void WIND_LAGRANGIAN_UPDATE() {
  const WIND_DATA& w = wind;
  if (w.windcurve_on) {
    const float wx = w.uwindc, wy = w.vwindc;
    lagrangian_coefficients([wx, wy](int, float& x, float& y) {
      x = wx;
      y = wy;
    });
  } else if (w.windfield_on || w.metsta_on) {
    const auto uw = one_based(w.uwind), vw = one_based(w.vwind);
    lagrangian_coefficients([uw, vw](int i, float& x, float& y) {
      x = uw[i];
      y = vw[i];
    });
  }
}

void PRESATM_GRAD_FACES() {
  WIND_DATA& w = wind;
  const GRID_DATA& g = grid;
  const int nc = g.ncells;
  const float rho = hydro.rhow;
  Array1<float> gx(nc), gy(nc);
  for (int i = 1; i <= nc; ++i) {
    float ex = 0.0f, wx = 0.0f, ny = 0.0f, sy = 0.0f;
    for (int k = 1; k <= g.ncface(i); ++k) {
      const int n = g.cell2cell(i, k);
      const float fi = intp.fintp(i, k);
      const float pn = n > 0 ? w.pressatm(n) : w.pressatm(i);
      const float pf = fi * pn + (1.0f - fi) * w.pressatm(i);
      switch (g.idirface(i, k)) {
        case 1: ny += pf * g.ds(i, k); break;
        case 2: ex += pf * g.ds(i, k); break;
        case 3: sy += pf * g.ds(i, k); break;
        case 4: wx += pf * g.ds(i, k); break;
        default: break;
      }
    }
    gx(i) = (ex - wx) / rho;
    gy(i) = (ny - sy) / rho;
  }
  // A boundary cell's own sum leans on its dummy neighbour: it takes the mean over its neighbours
  // on the inner side, in string order (a later cell sees the values replaced before it). With no
  // such neighbour it keeps its own.
  const BC_RECORDS& b = bnd;
  for (int r = 1; r <= b.nbndstr; ++r) {
    const BND_STRING& str = b.bndstr(r);
    for (int j = 1; j <= str.nbcells; ++j) {
      const int c = str.bcells(j);
      const int d = g.idirface(c, str.bfaces(j));
      if (d < 1 || d > 4) continue;
      const int opposite = d <= 2 ? d + 2 : d - 2;
      Array1<float>& gr = (d == 1 || d == 3) ? gy : gx;
      float sum = 0.0f;
      int count = 0;
      for (int k = 1; k <= g.ncface(c); ++k) {
        const int n = g.cell2cell(c, k);
        if (g.idirface(c, k) != opposite || n < 1 || n > nc) continue;
        sum += gr(n);
        ++count;
      }
      if (count > 0) gr(c) = sum / static_cast<float>(count);
    }
  }
  for (Array1<float>* a : {&w.dpatmx, &w.dpatmy})
    if (a->size() != g.ncellsD) a->resize(g.ncellsD);
  for (int i = 1; i <= nc; ++i) {
    w.dpatmx(i) = gx(i) / g.areap(i);
    w.dpatmy(i) = gy(i) / g.areap(i);
  }
}

}  // namespace tav
