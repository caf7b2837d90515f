// The quasi-3D mode in the running model: per wet cell the profile family and its inputs (flow
// state, bed friction, waves, roller, wind), and the services built on them: the dispersion
// coefficients, the surface stress, the current handed to the wave model and the profiles of the
// output. Cells are independent of each other, so every loop over them is divided statically
// among the threads and gives the same bits on any number of them.
#include <cmath>

#include "core/console.h"
#include "core/parallel.h"
#include "grid/grid.h"
#include "hydro/flow_state.h"
#include "hydro/friction.h"
#include "hydro/hydro.h"
#include "met/met.h"
#include "met/wind_data.h"
#include "processes/processes.h"
#include "processes/q3d_internal.h"
#include "services/math_functions.h"
#include "steering/coupling_data.h"

namespace tav {

bool q3d_waves_present() { return flow_waves_present(); }

Q3dCell q3d_cell_setup(int i, bool waves) {
  const FLOW_STATE& f = flow;
  Q3dCell c;
  c.h = f.h(i);
  float d = 0.0f;
  VELDIFF_DIR(fricarr.taub(i), f.u(i), f.v(i), f.us(i), f.vs(i), c.du, c.dv, d, c.taubx, c.tauby);
  if (waves) {
    const WAVE_FORCING_FIELDS& w = wavefields;
    if (fric.bblstream) {
      // The streaming of the wave boundary layer pushes the bed along the waves, against the
      // bed's resistance.
      const float tst = BBL_STREAMING_STRESS(0.0f, w.Worbrep(i), w.Wper(i), w.Wlen(i));
      c.taubx -= w.wunitx(i) * tst;
      c.tauby -= w.wunity(i) * tst;
    }
    c.surf = w.wavediss(i) > 0.001f;
  }
  return c;
}

void q3d_surface_stress(int i, bool breaking, float& tausx, float& tausy, float& ustars) {
  const FLOW_STATE& f = flow;
  tausx = 0.0f;
  tausy = 0.0f;
  if (breaking) {
    // Breaking waves push on the surface along their direction, through the roller's share of the
    // dissipation and the rest of it.
    const WAVE_FORCING_FIELDS& w = wavefields;
    const float h = f.h(i), er = roller.roller_eff;
    const float Tbr = (w.Whgt(i) * 0.5f / 1.4142135f / h) * q3d.visv_efficiency *
                      (er * 9.81f * roller.roller_diss * w.Er2_cell(i) + (1.0f - er) * w.wavediss(i)) /
                      std::sqrt(9.81f * h);
    tausx = Tbr * w.wunitx(i);
    tausy = Tbr * w.wunity(i);
  }
  const WIND_DATA& w = wind;
  // Met stations fill the per-cell wind like a field.
  const bool field = w.windfield_on || w.metsta_on;
  if (w.windframe == 0) {
    if (w.windcurve_on) {
      tausx += w.tauwindcx;
      tausy += w.tauwindcy;
    } else if (field) {
      tausx += w.tauwindx(i);
      tausy += w.tauwindy(i);
    }
  } else if (w.windframe == 1 && (w.windcurve_on || field)) {
    // The wind relative to the current without the wave mass flux.
    const float wx = w.windcurve_on ? w.uwindc : w.uwind(i);
    const float wy = w.windcurve_on ? w.vwindc : w.vwind(i);
    const float c = w.windcoef(i) / grid.areap(i);
    tausx += c * (wx - f.u(i) + f.us(i));
    tausy += c * (wy - f.v(i) + f.vs(i));
  }
  ustars = std::sqrt(std::sqrt(tausx * tausx + tausy * tausy) / hydro.rhow);
}

Q3dFamily q3d_family(int i, const Q3dCell& c) {
  const Q3D_DATA& q = q3d;
  Q3dFamily fam;
  Q3dProfileScalars& s = fam.s;
  s.du = c.du;
  s.dv = c.dv;
  if (c.surf) {
    float tx = 0.0f, ty = 0.0f, ustars = 0.0f;
    q3d_surface_stress(i, true, tx, ty, ustars);
    // The eddy viscosity takes the bed stress before the streaming stress is taken off it.
    s.nut = Q3D_EDDYVIS_VERT(c.h, fricarr.taub(i), ustars);
    if (q.surfzone_profile == kSurfzoneQuad) {
      Q3D_QUAD_PARAMS(c.h, tx, ty, c.taubx, c.tauby, s.nut, fam.Ax, fam.Ay, fam.Bx, fam.By);
      s.nub = s.nut;
      s.S = 0.0f;
      s.kind = 3;
    } else {
      Q3D_VISC_SLOPE(c.h, wavefields.Whgt(i), s.nut, s.nub, s.S);
      Q3D_LOGSZ_PARAMS(c.h, tx, ty, c.taubx, c.tauby, s.nub, s.S, fam.Dx, fam.Dy, fam.Ex, fam.Ey, fam.Cx, fam.Cy,
                       fam.m);
      s.kind = 4;
    }
    return fam;
  }

  const WIND_DATA& w = wind;
  // Without a wind field the curve's wind counts, also when no curve is given (then 0).
  if (w.windfield_on || w.metsta_on) {
    s.Wx = w.uwind(i) - c.du;
    s.Wy = w.vwind(i) - c.dv;
  } else {
    s.Wx = w.uwindc - c.du;
    s.Wy = w.vwindc - c.dv;
  }
  s.zs = WIND_SURFACE_ROUGHNESS(s.Wx, s.Wy);
  const FLOW_STATE& f = flow;
  s.zb = ROUGHNESS_FROM_DRAG(fricarr.uelwc(i), f.uv(i), fricarr.cfrict(i));
  if (q.transverse_profile == kTransverseLinear) {
    s.kappa = STREAMLINE_CURV(c.du, c.dv, f.uv(i), f.dux(i), f.duy(i), f.dvx(i), f.dvy(i));
    Q3D_TRANSVERSE(c.h, c.du, c.dv, f.fc(i), s.zb, s.kappa, s.Tx, s.Ty);
  }
  if (q.streamwise_profile == kStreamLog) {
    s.kind = 1;
  } else if (q.streamwise_profile == kStreamPower) {
    fam.mb = NEG2LOG10(s.zb);
    fam.ms = NEG2LOG10(s.zs);
    s.kind = 2;
  }
  return fam;
}

void q3d_family_disp(const Q3dFamily& f, float h, float& fxx, float& fxy, float& fyy) {
  const Q3dProfileScalars& s = f.s;
  switch (s.kind) {
    case 1:
      Q3D_LOG_DISP(h, s.du, s.dv, s.Tx, s.Ty, s.zb, s.Wx, s.Wy, s.zs, fxx, fxy, fyy);
      break;
    case 2:
      Q3D_POWER_DISP(h, s.du, s.dv, s.Tx, s.Ty, f.mb, s.Wx, s.Wy, f.ms, fxx, fxy, fyy);
      break;
    case 3:
      Q3D_QUAD_DISP(h, f.Ax, f.Ay, f.Bx, f.By, fxx, fxy, fyy);
      break;
    case 4:
      Q3D_LOGSZ_DISP(h, f.Dx, f.Dy, f.Ex, f.Ey, f.Cx, f.Cy, f.m, fxx, fxy, fyy);
      break;
    default:
      break;
  }
}

void q3d_family_surfdev(const Q3dFamily& f, float& ux, float& uy) {
  const Q3dProfileScalars& s = f.s;
  switch (s.kind) {
    case 1:
      Q3D_LOG_SURFDEV(s.du, s.dv, s.Tx, s.Ty, s.zb, s.Wx, s.Wy, s.zs, ux, uy);
      break;
    case 2:
      Q3D_POWER_SURFDEV(s.du, s.dv, s.Tx, s.Ty, f.mb, s.Wx, s.Wy, ux, uy);
      break;
    case 3:
      Q3D_QUAD_SURFDEV(f.Ax, f.Ay, f.Bx, f.By, ux, uy);
      break;
    case 4:
      Q3D_LOGSZ_SURFDEV(f.Dx, f.Dy, f.Ex, f.Ey, f.Cx, f.Cy, f.m, ux, uy);
      break;
    default:
      break;
  }
}

void q3d_family_points(const Q3dFamily& f, int n, const Array1<float>& sigma, Array1<float>& u, Array1<float>& v) {
  const Q3dProfileScalars& s = f.s;
  switch (s.kind) {
    case 1:
      Q3D_LOG_POINTS(n, sigma, s.du, s.dv, s.Tx, s.Ty, s.zb, s.Wx, s.Wy, s.zs, u, v);
      break;
    case 2:
      Q3D_POWER_POINTS(n, sigma, s.du, s.dv, s.Tx, s.Ty, f.mb, s.Wx, s.Wy, f.ms, u, v);
      break;
    case 3:
      Q3D_QUAD_POINTS(n, sigma, s.du, s.dv, f.Ax, f.Ay, f.Bx, f.By, u, v);
      break;
    case 4:
      Q3D_LOGSZ_POINTS(n, sigma, s.du, s.dv, f.Dx, f.Dy, f.Ex, f.Ey, f.Cx, f.Cy, f.m, u, v);
      break;
    default:
      // No shape outside the surf zone: the depth mean at every height, rather than whatever an
      // earlier cell left in the caller's arrays.
      for (int j = 1; j <= n; ++j) {
        u(j) = s.du;
        v(j) = s.dv;
      }
      break;
  }
}

void Q3D_EVAL() {
  Q3D_DATA& q = q3d;
  const bool waves = q3d_waves_present();
  const bool wc = q.wave_current;
  parallel_for(1, grid.ncells, [&](int i) {
    if (flow.iwet(i) == 0) {
      q.f3dxx(i) = 0.0f;
      q.f3dxy(i) = 0.0f;
      q.f3dyy(i) = 0.0f;
      return;
    }
    const Q3dCell c = q3d_cell_setup(i, waves);
    const Q3dFamily fam = q3d_family(i, c);
    if (fam.s.kind == 0) return;  // no profile: the cell keeps its coefficients
    float fxx = 0.0f, fxy = 0.0f, fyy = 0.0f;
    q3d_family_disp(fam, c.h, fxx, fxy, fyy);
    if (wc) {
      float ux = 0.0f, uy = 0.0f;
      q3d_family_surfdev(fam, ux, uy);
      q.udsx(i) = ux;
      q.udsy(i) = uy;
      Q3D_WAVECUR_CORR(c.h, ux, uy, flow.us(i), flow.vs(i), fxx, fxy, fyy);
    }
    q.f3dxx(i) = fxx;
    q.f3dxy(i) = fxy;
    q.f3dyy(i) = fyy;
  });
}

void Q3D_SURFSTRESS(int i, float& tausx, float& tausy, float& ustars) {
  q3d_surface_stress(i, q3d_waves_present(), tausx, tausy, ustars);
}

void Q3D_WAVE_VEL(Array1<float>& uw, Array1<float>& vw) {
  Q3D_DATA& q = q3d;
  const bool waves = q3d_waves_present();
  parallel_for(1, grid.ncells, [&](int i) {
    if (flow.iwet(i) == 0) {
      uw(i) = 0.0f;
      vw(i) = 0.0f;
      return;
    }
    const Q3dCell c = q3d_cell_setup(i, waves);
    const Q3dFamily fam = q3d_family(i, c);
    if (fam.s.kind != 0) q3d_family_surfdev(fam, q.udsx(i), q.udsy(i));
    uw(i) = c.du + q.udsx(i);
    vw(i) = c.dv + q.udsy(i);
  });
}

void Q3D_PROFILE_POINTS(int i, int n, const Array1<float>& sigma, Q3dProfileScalars& out, Array1<float>& u,
                        Array1<float>& v) {
  if (flow.iwet(i) == 0) {
    out = Q3dProfileScalars{};
    for (int j = 1; j <= n; ++j) {
      u(j) = 0.0f;
      v(j) = 0.0f;
    }
    return;
  }
  const Q3dFamily fam = q3d_family(i, q3d_cell_setup(i, q3d_waves_present()));
  out = fam.s;
  q3d_family_points(fam, n, sigma, u, v);
}

void Q3D_PROFILE_GLOBAL() {
  Q3D_DATA& q = q3d;
  const int nl = q.nlayers;
  const bool waves = q3d_waves_present();
  parallel_parts(1, grid.ncells, [&](int, int, Range r) {
    Array1<float> u(nl), v(nl);
    for (int i = r.first; i <= r.last; ++i) {
      if (flow.iwet(i) == 0) {
        u.fill(0.0f);
        v.fill(0.0f);
      } else {
        q3d_family_points(q3d_family(i, q3d_cell_setup(i, waves)), nl, q.sig_layer, u, v);
      }
      for (int k = 1; k <= nl; ++k) {
        q.u_layer(k, i) = u(k);
        q.v_layer(k, i) = v(k);
      }
    }
  });
}

void Q3D_EFFVEL_CHECK() {
  Q3D_DATA& q = q3d;
  if (q.eff_velocity == kWaveVelWeighted) {
    // No weighting over the depth is defined for the waves' current.
    both("WARNING: WAVE_EFFECTIVE_VELOCITY WEIGHTED is not available; MEAN is used");
    q.eff_velocity = kWaveVelMean;
    return;
  }
  if (q.q3d_on || q.eff_velocity != kWaveVelSurface) return;
  // The surface current comes from the profiles, which exist only in the quasi-3D mode.
  both("WARNING: WAVE_EFFECTIVE_VELOCITY SURFACE needs QUASI3D_MODE ON; MEAN is used");
  q.eff_velocity = kWaveVelMean;
}

}  // namespace tav
