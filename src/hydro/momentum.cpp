// The area-integrated momentum systems of one outer iteration: one set of neighbour coefficients
// for u and v, their sources and their common linearised sink.
#include <functional>

#include "core/parallel.h"
#include "grid/grid.h"
#include "hydro/hydro.h"
#include "met/wind_data.h"
#include "numerics/der_lib.h"
#include "processes/processes.h"
#include "services/run_records.h"
#include "numerics/advection.h"
#include "steering/coupling_data.h"

namespace tav {
void COEFFSOURCESINK_UV(AcoefFn fn, const std::function<void(int, int)>& run_tail) {
  const GRID_DATA& g = grid;
  FLOW_STATE& f = flow;
  FRIC_ARRAYS& fr = fricarr;
  LINSYS_COEFS& ls = linsys;
  const int n = g.ncells;
  const bool slope = fric.bedslopefric;
  const bool lag = wind.windframe == 1;
  const bool lagcurve = lag && wind.windcurve_on;
  // Met stations fill the per-cell wind like a field.
  const bool lagfield = lag && !wind.windcurve_on && (wind.windfield_on || wind.metsta_on);
  const bool massflux = flow_waves_present() && hydro.waveflux;
  const bool stream = massflux && fric.bblstream;
  const bool pres = wind.presfield_on;
  const bool q3 = q3d.q3d_on && q3d.q3d_to_flow;
  const bool vegon = vegetation_on();
  const float ramp = flow_time.ramp, rhow = hydro.rhow;
  // Each pass below touches only the cells of one run of cells, all passes of a run one after
  // another, so no pass reads what another thread is still writing; threads take what others
  // leave of their parts.
  StealRanges runs(1, n, omp_get_max_threads());
#pragma omp parallel
  runs.run([&](int first, int last) {
    const Range r{first, last};
    eddy_faces_cells(first, last);  // the viscosity's faces, where the last pass left them due
    flow_srcsnk_static_cells(first, last);  // the step's static sources, at its first pass
    // The weighting function is the caller's one choice for the scheme: a stateless function
    // called once per face.
    for (int i = r.first; i <= r.last; ++i) {
      const float a = g.areap(i), h = f.h(i);
      ls.su(i) = f.su0(i) + (f.fc(i) * f.v(i) - f.dpx(i)) * h * a;
      ls.sv(i) = f.sv0(i) + (-f.fc(i) * f.u(i) - f.dpy(i)) * h * a;
      fr.fricsink(i) = fr.cfrict(i) * fr.uelwc(i) * a;
      ls.sp(i) = f.sp0(i) - fr.fricsink(i);
      for (int k = 1; k <= g.ncface(i); ++k)
        ls.acoef(i, k) = fn(f.visk(i, k) * f.hk(i, k) * g.dsxy(i, k), f.flux(i, k));
    }
    if (slope)
      for (int i = r.first; i <= r.last; ++i) fr.fricsink(i) *= fr.bedslopefac(i);
    if (lagcurve || lagfield) {
      for (int i = r.first; i <= r.last; ++i) {
        const float c = wind.windcoef(i);
        const float wx = lagcurve ? wind.uwindc : wind.uwind(i);
        const float wy = lagcurve ? wind.vwindc : wind.vwind(i);
        ls.su(i) += (wx + f.us(i)) * c;
        ls.sv(i) += (wy + f.vs(i)) * c;
        ls.sp(i) -= c;
      }
    }
    if (massflux) {
      for (int i = r.first; i <= r.last; ++i) {
        ls.su(i) += fr.fricsink(i) * f.us(i);
        ls.sv(i) += fr.fricsink(i) * f.vs(i);
      }
      if (stream) {
        for (int i = r.first; i <= r.last; ++i) {
          const float tau = BBL_STREAMING_STRESS(0.0f, wavefields.Worbrep(i), wavefields.Wper(i), wavefields.Wlen(i));
          const float d = tau * g.areap(i) / rhow;
          ls.su(i) += wavefields.wunitx(i) * d;
          ls.sv(i) += wavefields.wunity(i) * d;
        }
      }
    }
    if (pres) {
      for (int i = r.first; i <= r.last; ++i) {
        ls.su(i) -= f.h(i) * g.areap(i) * wind.dpatmx(i);
        ls.sv(i) -= f.h(i) * g.areap(i) * wind.dpatmy(i);
      }
    }
    if (q3) {
      for (int i = r.first; i <= r.last; ++i) {
        float a1 = 0.0f, a2 = 0.0f;
        DERX_CELL(i, q3d.f3dxx, a1);
        DERY_CELL(i, q3d.f3dxy, a2);
        const float fx = a1 + a2;
        DERX_CELL(i, q3d.f3dxy, a1);
        DERY_CELL(i, q3d.f3dyy, a2);
        const float fy = a1 + a2;
        q3d.f3du(i) = -fx;
        q3d.f3dv(i) = -fy;
        ls.su(i) -= ramp * g.areap(i) * fx;
        ls.sv(i) -= ramp * g.areap(i) * fy;
      }
    }
    if (vegon) {
      const float cv = vegetation_drag_coef();
      for (int i = r.first; i <= r.last; ++i) ls.sp(i) -= vegetation_sink(cv, i);
    }
    if (run_tail) run_tail(r.first, r.last);
  });
  eddy_faces_done();
  flow_srcsnk_static_done();
}

}  // namespace tav
