// Total-load quantities from the size-class results, once per step after the bed update: what
// output, statistics and the step report read.
//
//   Ct = sum_k Ctk,   Ctstar = sum_k Ctkstar,   rs = sum_k rsk Ctk / max(Ct, 1e-15)
//   Qtx = u h Ct - D sum_k rsk dCtk/dx - eps_s dzb/dx sum_k bslopek  [+ wunitx sum_k Qws]
//
// with D = h vis / SCHMIDT_NUMBER and eps_s = BEDSLOPE_DIFFUSION_COEFFICIENT; likewise Qty. Only
// the suspended share of a class diffuses. Dry cells keep their totals but carry no transport.
// Each cell writes only its own entries and sums its classes in order k = 1..nsed, so the result
// does not depend on the thread count.
#include <algorithm>

#include "core/parallel.h"
#include "grid/grid.h"
#include "hydro/flow_state.h"
#include "sediment/sediment.h"
#include "steering/coupling_data.h"

namespace tav {

void SED_TOTAL() {
  const SED_PARAMS& p = sedpar;
  SED_STATE& s = sedstate;
  const GRID_DATA& g = grid;
  const FLOW_STATE& f = flow;
  const WAVE_FORCING_FIELDS& w = wavefields;
  const int nsed = p.nsed;
  const bool waves = p.WAVE_INDUCED_SED_TRANS;
  const float schmidt = p.SCHMIDT_NUMBER;
  const float eps_slope = p.BEDSLOPE_DIFFUSION_COEFFICIENT;

  parallel_for(1, g.ncells, [&](int i) {
    float ct = 0.0f, ctstar = 0.0f, rsct = 0.0f, b = 0.0f, difx = 0.0f, dify = 0.0f;
    for (int k = 1; k <= nsed; ++k) {
      const float ctk = s.Ctk(i, k), rsk = s.rsk(i, k);
      ct += ctk;
      ctstar += s.Ctkstar(i, k);
      rsct += rsk * ctk;
      b += s.bslopek(i, k);
      difx += rsk * s.dCtkdx(i, k);
      dify += rsk * s.dCtkdy(i, k);
    }
    s.Ct(i) = ct;
    s.Ctstar(i) = ctstar;
    s.rs(i) = rsct / std::max(ct, 1e-15f);
    const float h = f.h(i);
    const float d = h * f.vis(i) / schmidt;
    float qx = f.u(i) * h * ct - d * difx - eps_slope * g.dzbx(i) * b;
    float qy = f.v(i) * h * ct - d * dify - eps_slope * g.dzby(i) * b;
    if (waves) {
      float qw = 0.0f;
      for (int k = 1; k <= nsed; ++k) qw += s.Qws(i, k);
      qx += w.wunitx(i) * qw;
      qy += w.wunity(i) * qw;
    }
    // A dry cell's transport is 0 even where its depth or viscosity is not a number.
    const bool wet = f.iwet(i) == 1;
    s.Qtx(i) = wet ? qx : 0.0f;
    s.Qty(i) = wet ? qy : 0.0f;
  });
}

}  // namespace tav
