// The explicit forcing of the depth-averaged momentum equations at one cell, per unit water
// density and bed area (m^2/s^2): what a boundary value must balance where the boundary takes
// its level or velocity from a local balance (damped water-level faces, set-up and longshore
// current along strings).
//
//   F = [waves: radiation stress + streaming stress cos/sin(dir) / rho - d/dx_j D_ij ramp
//        + bottom friction of the mass flux]  + wind  - grad(p_atm)/rho h
//
// The wave terms arrive ramped from the coupling and the wind carries its own ramp; only the
// quasi-3D dispersion is ramped here. Read-only, so any thread may call it.
#include "boundary/boundary.h"
#include "grid/grid.h"
#include "hydro/hydro.h"
#include "met/wind_data.h"
#include "numerics/der_lib.h"
#include "processes/processes.h"
#include "services/run_records.h"
#include "steering/coupling_data.h"

namespace tav {

namespace {

// The component along x (kX) or y; the y twin reads the y fields and the dispersion divergence
// d Dxy/dx + d Dyy/dy.
template <bool kX>
float flow_force(int i) {
  const FLOW_STATE& f = flow;
  const WIND_DATA& w = wind;
  float F = 0.0f;
  if (flow_waves_present()) {
    const WAVE_FORCING_FIELDS& wf = wavefields;
    F = kX ? wf.wavestrx(i) : wf.wavestry(i);
    if (fric.bblstream)
      F += BBL_STREAMING_STRESS(fricarr.z0b(i), wf.Worbrep(i), wf.Wper(i), wf.Wlen(i)) *
           (kX ? wf.wunitx(i) : wf.wunity(i)) / hydro.rhow;
    if (q3d.q3d_on && q3d.q3d_to_flow) {
      float a = 0.0f, b = 0.0f;
      DERX_CELL(i, kX ? q3d.f3dxx : q3d.f3dxy, a);
      DERY_CELL(i, kX ? q3d.f3dxy : q3d.f3dyy, b);
      F -= (a + b) * flow_time.ramp;
    }
    if (hydro.waveflux) F += fricarr.fricsink(i) * (kX ? f.us(i) : f.vs(i)) / grid.areap(i);
  }
  // Met stations fill the per-cell wind like a field.
  const bool field = w.windfield_on || w.metsta_on;
  if (w.windframe == 0) {
    if (w.windcurve_on) F += kX ? w.tauwindcx : w.tauwindcy;
    if (field) F += kX ? w.tauwindx(i) : w.tauwindy(i);
  } else {
    // Lagrangian frame: the stress follows the wind relative to the current u - us.
    const float u = kX ? f.u(i) : f.v(i), us = kX ? f.us(i) : f.vs(i);
    if (w.windcurve_on) F += ((kX ? w.uwindc : w.vwindc) - u + us) * w.windcoef(i) / grid.areap(i);
    if (field) F += ((kX ? w.uwind(i) : w.vwind(i)) - u + us) * w.windcoef(i) / grid.areap(i);
  }
  // The wind module holds the pressure gradient over the water density (m/s^2); times the depth
  // it is a force per unit area like the rest.
  if (w.presfield_on) F -= (kX ? w.dpatmx(i) : w.dpatmy(i)) * f.h(i);
  return F;
}

}  // namespace

float FLOW_FORCE_X(int i) { return flow_force<true>(i); }
float FLOW_FORCE_Y(int i) { return flow_force<false>(i); }

}  // namespace tav
