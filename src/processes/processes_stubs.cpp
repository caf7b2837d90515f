#include "processes/processes.h"

#include <cmath>

#include "core/parallel.h"
#include "grid/grid.h"
#include "hydro/flow_state.h"
#include "met/wind_data.h"
#include "sediment/sed_records.h"
#include "services/run_records.h"
#include "steering/coupling_data.h"

namespace tav {

// Until the quasi-3D evaluation is built, its surface stress lives here, since the sediment step
// needs it whether or not that mode is on.
void Q3D_SURFSTRESS(int i, float taux, float tauy, float& us) {
  const WAVE_FORCING_FIELDS& wf = wavefields;
  const FLOW_STATE& f = flow;
  // Breaking waves push on the surface along their direction, through the roller's share of the
  // dissipation and the rest of it.
  if (run_control.runmode >= RUN_STEERING && wf.Whgt.size() >= grid.ncells) {
    const float h = f.h(i), er = roller.roller_eff;
    const float Tbr = (wf.Whgt(i) * 0.5f / 1.4142135f / h) * q3d.visv_efficiency *
                      (er * 9.81f * roller.roller_diss * wf.Er2_cell(i) + (1.0f - er) * wf.wavediss(i)) /
                      std::sqrt(9.81f * h);
    taux = Tbr * wf.wunitx(i);
    tauy = Tbr * wf.wunity(i);
  }
  const WIND_DATA& w = wind;
  const bool field = w.windfield_on || w.metsta_on;
  if (w.windframe == 0) {
    if (w.windcurve_on) {
      taux += w.tauwindcx;
      tauy += w.tauwindcy;
    } else if (field) {
      taux += w.tauwindx(i);
      tauy += w.tauwindy(i);
    }
  } else if (w.windframe == 1 && (w.windcurve_on || field)) {
    // The wind relative to the current without the wave mass flux.
    const float wx = w.windcurve_on ? w.uwindc : w.uwind(i);
    const float wy = w.windcurve_on ? w.vwindc : w.vwind(i);
    const float c = w.windcoef(i) / grid.areap(i);
    taux += c * (wx - f.u(i) + f.us(i));
    tauy += c * (wy - f.v(i) + f.vs(i));
  }
  us = std::sqrt(std::sqrt(taux * taux + tauy * tauy) / hydro.rhow);
}

void Q3D_EVAL() {}

void Q3D_WAVE_VEL(Array1<float>& uw, Array1<float>& vw) {
  parallel_for(
      1, grid.ncells,
      [&](int i) {
        const bool wet = flow.iwet(i) == 1;
        uw(i) = wet ? flow.u(i) - flow.us(i) : 0.0f;
        vw(i) = wet ? flow.v(i) - flow.vs(i) : 0.0f;
      },
      kCheapItems);
}

void Q3D_PROFILE_POINTS(int i, int n, const Array1<float>& sigma, Q3dProfileScalars& out, Array1<float>& u,
                        Array1<float>& v) {
  (void)sigma;
  out = Q3dProfileScalars{};
  const bool wet = flow.iwet(i) == 1;
  for (int j = 1; j <= n; ++j) {
    u(j) = wet ? flow.u(i) - flow.us(i) : 0.0f;
    v(j) = wet ? flow.v(i) - flow.vs(i) : 0.0f;
  }
}

void Q3D_PROFILE_GLOBAL() {
  for (int i = 1; i <= grid.ncells; ++i) {
    const bool wet = flow.iwet(i) == 1;
    for (int k = 1; k <= q3d.nlayers; ++k) {
      q3d.u_layer(k, i) = wet ? flow.u(i) - flow.us(i) : 0.0f;
      q3d.v_layer(k, i) = wet ? flow.v(i) - flow.vs(i) : 0.0f;
    }
  }
}

}  // namespace tav
