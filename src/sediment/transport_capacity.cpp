// Transport capacities by formula: LUND-KAVO, Van Rijn, Watanabe, Soulsby-Van Rijn and Wu. Each
// fills CtstarP (kg/m^3, for a bed of one class alone) and the suspended fraction rsk of every
// active cell and class, with the wave terms from run mode 3 on.
//
// LUND-KAVO: the bed roughness (ripples, mobile bed, grains) gives current and wave friction
// factors and ten bed stresses per cell, with and without the ripple roughness. The stresses with
// ripples stir sediment into suspension (a reference concentration at the bed and a mixing
// coefficient that spreads it over the depth); the skin stresses without them drive the bed load.
// With waves the undertow, the roller and the wave asymmetry add a cross-shore rate qwsk.
#include <algorithm>
#include <cmath>

#include "core/parallel.h"
#include "grid/grid.h"
#include "hydro/flow_state.h"
#include "hydro/friction.h"
#include "sediment/sed_formulas.h"
#include "sediment/sediment.h"
#include "services/run_records.h"
#include "steering/coupling_data.h"
#include "steering/steering.h"

namespace tav {

namespace {

constexpr float kG = 9.81f;
constexpr float kPi = 3.1415927f;
constexpr float kTwoPi = 6.2831855f;

// Friction factor of the log law for a roughness length z over the depth h, at most 0.3.
float current_friction(float z, float h) {
  const float a = 0.4f / (1.0f + std::log(z / h));
  return std::min(2.0f * a * a, 0.3f);
}

// Wave friction factor for an orbital amplitude A over a roughness height ks, at most 0.3.
float wave_friction(float A, float ks) {
  return std::min(std::exp(5.2f * std::pow(std::max(A / ks, 1.0f), -0.194f) - 5.98f), 0.3f);
}

// Combined mean or maximum stress of a current and a wave stress at |cos phi|.
float combined(float tc, float tw, float cphi) { return std::sqrt(tc * tc + 2.0f * tc * tw * cphi + tw * tw); }

// Diffusivity factor of the current (a 0.4, b 3.5, c 2.9) or the waves (0.15, 1.5, 0.65) for a
// fall velocity ws and shear velocity us.
float diffusivity_factor(float ws, float us, float a, float b, float c) {
  if (us == 0.0f) return 0.0f;
  const float r = ws / us;
  if (r <= 1.0f) {
    const float s = std::sin(0.5f * kPi * r);
    return a + b * s * s;
  }
  const float s = std::sin(0.5f * kPi * us / ws);
  return 1.0f + c * s * s;
}

// The undertow rates shared by both undertow forms: H the height that sets the trough and the
// roller, Uu the undertow velocity already known.
void undertow_rates(float h, float H, float Uu, float rhos, float rhow, float d, float ws, float fc, float tau_cr,
                    float tau_cwm_s, float tau_cwmax_s, float cR, float eps, float& qus, float& qrs, float& qub) {
  if (!(Uu >= 1e-4f)) {
    qus = qrs = qub = 0.0f;
    return;
  }
  const float t = h - 0.5f * H;
  const float el = eps / ws;
  const float ex = std::exp(-t * ws / eps);
  qus = Uu * cR * el * (1.0f - ex);
  qrs = (Uu * t / H) * cR * el * ex * 2.0f * std::sinh(std::min(0.5f * H * ws / eps, 10.0f));
  // Without a skin stress there is no grain movement (and no 0/0 of a class at rest).
  if (tau_cwmax_s > 0.0f) {
    const float theta = tau_cwm_s / ((rhos - rhow) * kG * d);
    qub = std::sqrt(0.5f * fc) * 12.0f * d * Uu * theta * std::exp(-4.5f * tau_cr / tau_cwmax_s);
  } else {
    qub = 0.0f;
  }
}

// The wave asymmetry as a function of the Ursell number.
float asymmetry(float Ur) {
  if (Ur < 290.0f) {
    const float x = Ur / 10.0f;
    return 0.049211383f + 0.046810836f * x - 0.0050567635f * x * x + 0.00028412385f * x * x * x -
           7.9351275e-6f * x * x * x * x + 8.6494616e-8f * x * x * x * x * x;
  }
  if (Ur < 2000.0f) {
    const float x = Ur / 100.0f;
    return 0.24426563f + 0.0023223518f * x - 0.0009955405f * x * x + 9.043785e-5f * x * x * x -
           3.6777149e-6f * x * x * x * x + 5.6885128e-8f * x * x * x * x * x;
  }
  return 0.21f;
}

}  // namespace

float lundkavo_wave_ripple_roughness(float psi, float A) {
  float eta, lambda;
  if (psi <= 10.0f) {
    eta = 0.22f * A;
    lambda = 1.25f * A;
  } else if (psi < 250.0f) {
    const float r = 250.0f - psi;
    eta = 2.8e-13f * std::pow(r, 5.0f) * A;
    lambda = 1.4e-6f * std::pow(r, 2.5f) * A;
  } else {
    return 0.0f;
  }
  return 7.5f * eta * (eta / lambda);
}

void LUNDKAVO_BEDSTRESS(int ripple, float h, float U, float Uw, float T, float phi, float rhos, float rhow, float dg,
                        LundKavoStress& st) {
  const float sg = (rhos / rhow - 1.0f) * kG;
  const float A = Uw > 0.0f ? Uw * T / kTwoPi : 0.0f;
  // Ripple roughness under waves and under the current.
  const float krw = ripple == 1 && Uw > 0.0f ? lundkavo_wave_ripple_roughness(Uw * Uw / (sg * dg), A) : 0.0f;
  float krc = 0.0f;
  if (ripple == 1 && U > 0.0f) {
    const float lc = 1000.0f * dg, ec = lc / 7.0f;
    krc = 7.5f * ec * (ec / lc);
  }
  // Mobile-bed (sheet-flow) roughness of the waves and of the current.
  float kmw = 0.0f;
  if (Uw > 0.0f && T > 0.0f) {
    const float x = std::log(Uw / (sg * T));
    float M;
    if (x < -5.0f)
      M = (0.03004f * x + 1.62956f) * x + 0.58184f;
    else if (x < -3.0f)
      M = (0.1411f * x + 2.70983f) * x + 3.23319f;
    else
      M = ((2.43875f * x + 19.85308f) * x + 56.02861f) * x + 51.59618f;
    kmw = std::exp(M) * A;
  }
  float kmc = 0.0f;
  if (U > 0.001f && h >= 0.001f) {
    const float y = std::log(U * U / (sg * h));
    float N;
    if (y < -4.0f)
      N = (0.0083f * y + 1.269405f) * y - 4.167248f;
    else if (y < -1.0f)
      N = (0.022333f * y + 1.376399f) * y - 3.95803f;
    else
      N = ((0.028461f * y + 0.086438f) * y + 1.461098f) * y - 3.907731f;
    kmc = std::exp(N) * h;
  }
  const float kg = 2.0f * dg;

  float fcs = 0.0f;
  st.fc = 0.0f;
  if (h > 0.0f) {
    st.fc = current_friction((krc + kg + kmc) / 30.0f, h);
    fcs = current_friction((kg + kmc) / 30.0f, h);
  }
  float fws = 0.0f;
  st.fw = 0.0f;
  if (A > 0.0f) {
    st.fw = wave_friction(A, krw + kg + kmw);
    fws = wave_friction(A, kg + kmw);
  }

  const float cphi = std::abs(std::cos(phi));
  const float U2 = U * U, Uw2 = Uw * Uw;
  st.tau_c = 0.5f * rhow * st.fc * U2;
  st.tau_c_s = 0.5f * rhow * fcs * U2;
  st.tau_wm = 0.25f * rhow * st.fw * Uw2;
  st.tau_wmax = 0.5f * rhow * st.fw * Uw2;
  const float tau_wm_s = 0.25f * rhow * fws * Uw2;
  const float tau_wmax_s = 0.5f * rhow * fws * Uw2;
  st.tau_cwm = combined(st.tau_c, st.tau_wm, cphi);
  st.tau_cwmax = combined(st.tau_c, st.tau_wmax, cphi);
  st.tau_cwm_s = combined(st.tau_c_s, tau_wm_s, cphi);
  st.tau_cwmax_s = combined(st.tau_c_s, tau_wmax_s, cphi);
}

void LUNDKAVO_SUSPLOAD(float h, float U, float Uw, float rhos, float rhow, float d, float ws, float Dstar, float tau_c,
                       float tau_wmax, float tau_cwm, float tau_cwmax, float fc, float fw, float Db, float tau_cr,
                       float& cR, float& eps, float& qs) {
  const float usc = std::sqrt(0.5f * fc * U * U);
  const float usw = std::sqrt(0.5f * fw * Uw * Uw);
  float kc, kw;
  if (tau_c > 0.0f && tau_wmax > 0.0f) {
    const float E = tau_c / (tau_c + tau_wmax);
    const float sigma = E * diffusivity_factor(ws, usc, 0.4f, 3.5f, 2.9f) +
                        (1.0f - E) * diffusivity_factor(ws, usw, 0.15f, 1.5f, 0.65f);
    kc = 0.4f * sigma / 6.0f;
    kw = 0.4f * sigma / 9.42f;
  } else {
    kc = 0.4f * diffusivity_factor(ws, usc, 0.4f, 3.5f, 2.9f) / 6.0f;
    kw = 0.4f * diffusivity_factor(ws, usw, 0.15f, 1.5f, 0.65f) / 9.42f;
  }
  const float flux = 1e-6f * Db + kc * kc * kc * tau_c * usc + kw * kw * kw * tau_wmax * usw;
  eps = std::max(h * std::cbrt(flux / rhow), 1e-6f);

  const float G = (rhos - rhow) * kG * d;
  const float theta_cr = tau_cr / G, theta_cwm = tau_cwm / G, theta_cwmax = tau_cwmax / G;
  cR = theta_cwmax > 0.2f * theta_cr
           ? 0.0035f * std::exp(-0.3f * Dstar) * theta_cwm * std::exp(-4.5f * theta_cr / theta_cwmax)
           : 0.0f;
  qs = h > 0.0f && eps > 0.0f && ws > 0.0f ? U * cR * (eps / ws) * (1.0f - std::exp(-ws * h / eps)) : 0.0f;
}

void LUNDKAVO_BEDLOAD(float rhos, float rhow, float tau_c_s, float tau_cwm_s, float tau_cwmax_s, float tau_cr,
                      float& qb) {
  qb = tau_cwmax_s > 0.2f * tau_cr
           ? 12.0f * std::sqrt(tau_c_s / rhow) * tau_cwm_s * std::exp(-4.5f * tau_cr / tau_cwmax_s) /
                 ((rhos - rhow) * kG)
           : 0.0f;
}

void LUNDKAVO_UNDERTOW(float h, float H, float T, float L, float Qb, float rhos, float rhow, float d, float ws,
                       float fc, float tau_cr, float tau_cwm_s, float tau_cwmax_s, float cR, float eps, float& qus,
                       float& qrs, float& qub) {
  const float Hrms = H / 1.4142135f;
  const float t = h - 0.5f * Hrms;
  const float c = L / T;
  const float Uu = (0.596448f * Hrms * Hrms / c) / t + (0.0896f * c * (0.78f * h) / t) * Qb;
  undertow_rates(h, Hrms, Uu, rhos, rhow, d, ws, fc, tau_cr, tau_cwm_s, tau_cwmax_s, cR, eps, qus, qrs, qub);
}

void LUNDKAVO_UNDERTOW_FLUX(float h, float H, float T, float L, float q, float rhos, float rhow, float d, float ws,
                            float fc, float tau_cr, float tau_cwm_s, float tau_cwmax_s, float cR, float eps, float& qus,
                            float& qrs, float& qub) {
  const float c = L / T;
  const float Uu = (0.596448f * H * H / c + 1.12f * q) / (h - 0.5f * H);
  undertow_rates(h, H, Uu, rhos, rhow, d, ws, fc, tau_cr, tau_cwm_s, tau_cwmax_s, cR, eps, qus, qrs, qub);
}

void LUNDKAVO_ASYMLOAD(float h, float Hrms, float T, float Worbrep, float rhos, float rhow, float d, float fw,
                       float tau_cr, float tau_cwm_s, float tau_cwmax_s, float& qa) {
  if (!(tau_cwmax_s > 0.0f)) {
    qa = 0.0f;
    return;
  }
  const float Ur = kG * Hrms * T * T / (h * h);
  const float theta = tau_cwm_s / ((rhos - rhow) * kG * d);
  qa = std::sqrt(0.5f * fw) * 6.0f * d * (2.0f * (1.0f - 0.4f * Hrms / h) * Worbrep) * asymmetry(Ur) * theta *
       std::exp(-4.5f * tau_cr / tau_cwmax_s);
}

// The fit runs from 0 at x = 0.13 to 1 at x = 1; its last three coefficients are carried in
// double, as it was fitted.
void BREAK_FRACTION_POLY(float a, float b, float c, float& Q) {
  const float r = b / (c * a);
  const float x = r * r;
  if (x < 0.13f) {
    Q = 0.0f;
  } else if (x >= 1.0f) {
    Q = 1.0f;
  } else {
    const float x2 = x * x, x3 = x2 * x, x4 = x3 * x, x5 = x4 * x;
    const float head = 0.028625855f - 0.40087873f * x + 1.2953117f * x2;
    Q = static_cast<float>(static_cast<double>(head) + 0.9925638881 * x3 - 1.420121016 * x4 + 0.5046975858 * x5);
  }
}

void SEDCAPAC_LUNDKAVO() {
  const SED_PARAMS& p = sedpar;
  SED_STATE& s = sedstate;
  const FLOW_STATE& f = flow;
  const WAVE_FORCING_FIELDS& wf = wavefields;
  const int nsed = p.nsed;
  const float rhos = p.SEDIMENT_DENSITY, rhow = hydro.rhow, hdry = hydro.hdry;
  const float fb = p.BED_LOAD_SCALE_FACTOR, fsus = p.SUSP_LOAD_SCALE_FACTOR;
  // Waves are present from run mode 3 on; the wave arrays are read only then (and only where the
  // coupling has sized them).
  const bool waves = run_control.runmode >= RUN_STEERING && wf.Whgt.size() >= grid.ncells;
  const bool wave_trans = waves && p.WAVE_INDUCED_SED_TRANS && s.Qwsrate.size() > 0;
  const bool has_qws = s.Qwsrate.size() > 0;
  const bool has_hiding = s.varsigma.size() > 0;
  // The wave height of the latest wave run, before interpolation in time.
  const Array1<float>& Hlatest = wf.Whgt_next.size() >= grid.ncells ? wf.Whgt_next : wf.Whgt;
  const int ncap = s.CtstarP.size2();

  parallel_for(1, grid.ncells, [&](int i) {
    if (f.iwet(i) == 0) {
      for (int k = 1; k <= ncap; ++k) {
        s.CtstarP(i, k) = 0.0f;
        s.rsk(i, k) = 1.0f;
      }
      // A dried cell feeds no old wave-induced transport.
      if (has_qws)
        for (int k = 1; k <= nsed; ++k) s.Qwsrate(i, k) = 0.0f;
      return;
    }
    const float h = f.h(i), U = f.uv(i);
    float Uw = 0.0f, T = 10.0f, phi = 0.0f, Db = 0.0f;
    if (waves) {
      Uw = wf.Worb(i);
      T = wf.Wper(i);
      Db = wf.wavediss(i);
      phi = std::abs(wf.waveangle(i) - std::atan2(f.v(i), f.u(i)));
    }
    LundKavoStress st;
    LUNDKAVO_BEDSTRESS(1, h, U, Uw, T, phi, rhos, rhow, s.d50(i), st);
    const float D = waves ? U * h + 1e-15f : std::max(U * h, 1e-15f);

    // Wave-induced transport: only with waves of some height over water of some depth.
    const bool step7 = wave_trans && wf.Whgt(i) > 2.0f * hdry && h > 3.0f * hdry;
    float H = 0.0f, Hrms = 0.0f, Qb = 0.0f, e = 0.0f, L = 0.0f, Worbrep = 0.0f;
    if (step7) {
      H = wf.Whgt(i);
      Hrms = H / 1.4142135f;
      L = wf.Wlen(i);
      Worbrep = wf.Worbrep(i);
      WAVE_BREAK_FRACTION(h, Hrms, L, 0.78f, Qb);
      const float Hl = Hlatest(i);
      e = 0.5f + 0.5f * std::cos(kPi * std::min(0.5f * std::max(h / std::max(Hl, 0.01f) - 1.0f, 0.0f), 1.0f));
    }

    for (int k = 1; k <= nsed; ++k) {
      const float d = s.diam(k), ws = s.wsfall(k), tcr = s.tau_cr(k);
      float cR, eps, qs, qb;
      LUNDKAVO_SUSPLOAD(h, U, Uw, rhos, rhow, d, ws, s.dstar(k), st.tau_c, st.tau_wmax, st.tau_cwm, st.tau_cwmax,
                        st.fc, st.fw, Db, tcr, cR, eps, qs);
      s.sedmix(i, k) = eps;
      s.capaux(i, k) = cR;
      LUNDKAVO_BEDLOAD(rhos, rhow, st.tau_c_s, st.tau_cwm_s, st.tau_cwmax_s, tcr, qb);
      const float vs = has_hiding ? s.varsigma(i, k) : 1.0f;
      const float Sb = fb * qb / vs, Ss = fsus * qs / vs;
      s.CtstarP(i, k) = rhos * (Sb + Ss) / D;
      s.rsk(i, k) = std::max(Ss, 1e-15f) / std::max(Sb + Ss, 1e-15f);

      if (step7) {
        float qus, qrs, qub, qa;
        LUNDKAVO_UNDERTOW(h, H, T, L, Qb, rhos, rhow, d, ws, st.fc, tcr, st.tau_cwm_s, st.tau_cwmax_s, cR, eps, qus,
                          qrs, qub);
        LUNDKAVO_ASYMLOAD(h, Hrms, T, Worbrep, rhos, rhow, d, st.fw, tcr, st.tau_cwm_s, st.tau_cwmax_s, qa);
        s.Qwsrate(i, k) = rhos * (p.wscale_bed_on * qa +
                                  e * (p.wscale_susp_on * qrs - p.wscale_susp_off * qus - p.wscale_bed_off * qub));
      } else if (has_qws) {
        s.Qwsrate(i, k) = 0.0f;
      }
    }
  });
}

namespace {

// The wave terms apply from run mode 3 on, where the coupling has sized the wave field read.
bool waves_for(const Array1<float>& field) {
  return run_control.runmode >= RUN_STEERING && field.size() >= grid.ncells;
}

// A dry cell carries nothing and is all suspended load.
void dry_cell(SED_STATE& s, int i, int ncap) {
  for (int k = 1; k <= ncap; ++k) {
    s.CtstarP(i, k) = 0.0f;
    s.rsk(i, k) = 1.0f;
  }
}

// The capacity of class k from its scaled bed and suspended loads Sb and Ss (m^2/s)
// and the discharge per width D.
void store_capacity(SED_STATE& s, int i, int k, float rhos, float Sb, float Ss, float D) {
  s.CtstarP(i, k) = rhos * (Sb + Ss) / D;
  s.rsk(i, k) = Ss / (Sb + Ss + 1e-15f);
}

}  // namespace

void SEDCAPAC_SOULSBY() {
  const SED_PARAMS& p = sedpar;
  SED_STATE& s = sedstate;
  const FLOW_STATE& f = flow;
  const WAVE_FORCING_FIELDS& wf = wavefields;
  const SED_CONSTANTS& c = sedconst;
  const bool waves = waves_for(wf.Worbrep);
  const bool has_hiding = s.varsigma.size() > 0;
  const float rhos = p.SEDIMENT_DENSITY, fb = p.BED_LOAD_SCALE_FACTOR, fsus = p.SUSP_LOAD_SCALE_FACTOR;
  const int nsed = p.nsed, ncap = s.CtstarP.size2();
  parallel_for(1, grid.ncells, [&](int i) {
    if (f.iwet(i) == 0) {
      dry_cell(s, i, ncap);
      return;
    }
    const float h = f.h(i), U = f.uv(i);
    float Cd = 0.0f, Urms = 0.0f;
    if (waves) {
      // In water shallower than the roughness length the log law gives its limit, (0.4 / -1)^2.
      const float z0 = std::min(kSoulsbyZ0, h);
      const float a = 0.4f / (std::log(h / z0) - 1.0f);
      Cd = a * a;
      Urms = wf.Worbrep(i) / 1.4142135f;
    }
    const float D = std::max(U * h, 1e-5f);
    for (int k = 1; k <= nsed; ++k) {
      const float d = s.diam(k), xi = has_hiding ? s.varsigma(i, k) : 1.0f;
      float qb, qs;
      if (waves)
        LOADRATE_SOULSBY_WAVE(c, h, U, Cd, Urms, d, d, s.dstar(k), xi, qb, qs);
      else
        LOADRATE_SOULSBY(c, h, U, d, d, s.dstar(k), xi, qb, qs);
      store_capacity(s, i, k, rhos, fb * qb, fsus * qs, D);
    }
  });
}

void SEDCAPAC_VANRIJN() {
  const SED_PARAMS& p = sedpar;
  SED_STATE& s = sedstate;
  const FLOW_STATE& f = flow;
  const WAVE_FORCING_FIELDS& wf = wavefields;
  const SED_CONSTANTS& c = sedconst;
  const bool waves = waves_for(wf.Worb);
  const bool has_hiding = s.varsigma.size() > 0;
  const float rhos = p.SEDIMENT_DENSITY, fb = p.BED_LOAD_SCALE_FACTOR, fsus = p.SUSP_LOAD_SCALE_FACTOR;
  const int nsed = p.nsed, ncap = s.CtstarP.size2();
  parallel_for(1, grid.ncells, [&](int i) {
    if (f.iwet(i) == 0) {
      dry_cell(s, i, ncap);
      return;
    }
    const float h = f.h(i), U = f.uv(i);
    const float D = std::max(U * h, 1e-15f);
    for (int k = 1; k <= nsed; ++k) {
      const float d = s.diam(k), xi = has_hiding ? s.varsigma(i, k) : 1.0f;
      float qb, qs;
      if (waves)
        LOADRATE_VANRIJN_WAVE(c, h, U, wf.Worb(i), wf.Wper(i), d, d, s.dstar(k), xi, qb, qs);
      else
        LOADRATE_VANRIJN(c, h, U, d, d, s.dstar(k), xi, qb, qs);
      store_capacity(s, i, k, rhos, fb * qb, fsus * qs, D);
    }
  });
}

// The capacity comes from the bed stress alone (the scale factors do not enter it); only the
// split into bed and suspended load follows Van Rijn, on the cell's own d90.
void SEDCAPAC_WATANABE() {
  const SED_PARAMS& p = sedpar;
  SED_STATE& s = sedstate;
  const FLOW_STATE& f = flow;
  const FRIC_ARRAYS& fa = fricarr;
  const WAVE_FORCING_FIELDS& wf = wavefields;
  const SED_CONSTANTS& c = sedconst;
  const bool waves = waves_for(wf.Worb);
  const bool has_hiding = s.varsigma.size() > 0;
  const float rhos = p.SEDIMENT_DENSITY, fb = p.BED_LOAD_SCALE_FACTOR, fsus = p.SUSP_LOAD_SCALE_FACTOR;
  const int nsed = p.nsed, ncap = s.CtstarP.size2();
  parallel_for(1, grid.ncells, [&](int i) {
    const float U = f.uv(i);
    // A cell whose current hardly moves counts as dry.
    if (static_cast<float>(f.iwet(i)) * U <= 1e-4f) {
      dry_cell(s, i, ncap);
      return;
    }
    const float h = f.h(i);
    float tau = fa.taub(i);
    if (waves) {
      const float phi = std::abs(wf.waveangle(i) - std::atan2(f.v(i), f.u(i)));
      WAVESTRESS_WATANABE(c, s.d50(i), fa.taub(i), phi, wf.Worb(i), wf.Wper(i), tau);
    }
    const float D = std::max(U * h, 1e-15f);
    const float d90 = s.d90(i);
    for (int k = 1; k <= nsed; ++k) {
      const float d = s.diam(k), xi = has_hiding ? s.varsigma(i, k) : 1.0f;
      float q;
      LOADRATE_WATANABE(c, U, tau, s.tau_cr(k), xi, q);
      s.CtstarP(i, k) = rhos * q / D;
      float qb, qs;
      if (waves)
        LOADRATE_VANRIJN_WAVE(c, h, U, wf.Worb(i), wf.Wper(i), d, d90, s.dstar(k), xi, qb, qs);
      else
        LOADRATE_VANRIJN(c, h, U, d, d90, s.dstar(k), xi, qb, qs);
      const float Sb = fb * qb, Ss = fsus * qs;
      s.rsk(i, k) = Ss / std::max(Sb + Ss, 1e-15f);
    }
  });
}

namespace {

constexpr float kWuPi = 3.14159f;

// What the Wu formula needs of a cell under waves, shared by its classes: the half-cycle skin
// stresses, the angles of their combined velocities to the current and the total (rippled)
// stress that keeps sediment in suspension.
struct WuWaveCell {
  float tau_c, tau_t;      // crest and trough half-cycle bed stresses (N/m^2)
  float alpha_c, alpha_t;  // angles between the current and the half-cycle velocities
  float tau_cw;            // combined current and wave stress with ripples (N/m^2)
  float frac_c, frac_t;    // half-cycle durations over the period
};

// Angle at the current's vertex of the triangle of the current U, an orbital velocity uw and
// their sum Ucw, by the half-angle formula; the semi-perimeter is kept at least the longest of
// U and Ucw, so that rounding leaves no negative under the root.
float wu_angle(float U, float uw, float Ucw) {
  const float sp = std::max(0.5f * (uw + U + Ucw), std::max(Ucw, U));
  return 2.0f * std::asin(std::min(1.0f, std::sqrt((sp - U) * (sp - Ucw) / ((Ucw + 1e-15f) * (U + 1e-15f)))));
}

WuWaveCell wu_wave_cell(float U, float Uw, float T, float phi, float d50, float d90, float cmann, float cfrict,
                        float rhow) {
  WuWaveCell w;
  if (phi < 0.0f) phi += 2.0f * kWuPi;
  const float A = std::max(0.01f, Uw * T / (2.0f * kWuPi));
  const float ks = 3.0f * d90;
  // Ripples of the orbital excursion.
  const float x = 2e-4f * A / d50;
  const float lambda = A / (1.0f + 0.00187f * (A / d50) * (1.0f - std::exp(-std::pow(x, 1.5f))));
  const float eta = 0.15f * lambda * (1.0f - std::exp(-std::pow(5000.0f * d50 / A, 3.5f)));
  const float r = std::min(std::pow(d50, 0.166667f) / 20.0f / cmann, 1.0f);
  const float U2 = U * U, Uw2 = Uw * Uw;
  const float wc = U2 / (U2 + 0.5f * Uw2 + 1e-15f);
  // Two equal half cycles.
  const float Tc = 0.5f * T, Tt = 0.5f * T;
  w.frac_c = Tc / T;
  w.frac_t = Tt / T;
  const float th_c = kWuPi * w.frac_c, th_t = kWuPi * w.frac_t;
  const float uwc = std::sqrt(0.5f * Uw2 * std::abs(1.0f + std::sin(2.0f * th_c) / (12.0f * th_c)));
  const float uwt = std::sqrt(0.5f * Uw2 * std::abs(-1.0f - std::sin(2.0f * th_t) / (12.0f * th_t)));
  const float Uc = std::sqrt(uwc * uwc + U2 + 2.0f * U * uwc * std::cos(phi));
  const float Ut = std::sqrt(U2 + uwt * uwt + 2.0f * U * uwt * std::cos(kWuPi - phi));
  w.alpha_c = wu_angle(U, uwc, Uc);
  w.alpha_t = wu_angle(U, uwt, Ut);
  const float fs = 0.5f * rhow * (2.0f * std::pow(r, 1.5f) * cfrict * wc + 0.237f * std::pow(A / ks, -0.52f) * (1.0f - wc));
  w.tau_c = fs * Uc * Uc;
  w.tau_t = fs * Ut * Ut;
  const float tau_cur = rhow * cfrict * U2;
  const float tau_w = 0.05925f * rhow * std::pow(A / (ks + 12.0f * eta * eta / lambda), -0.52f) * Uw2;
  w.tau_cw = std::sqrt(tau_cur * tau_cur + 2.0f * tau_cur * tau_w * std::cos(phi) + tau_w * tau_w);
  return w;
}

}  // namespace

// Wu's non-uniform sediment: every class against its own critical stress, corrected by the
// hiding factor. The cells are independent, so they run in parallel.
void SEDCAPAC_WU() {
  const SED_PARAMS& p = sedpar;
  SED_STATE& s = sedstate;
  const FLOW_STATE& f = flow;
  const FRIC_ARRAYS& fa = fricarr;
  const WAVE_FORCING_FIELDS& wf = wavefields;
  const SED_CONSTANTS& c = sedconst;
  const bool waves = waves_for(wf.Worbrep);
  const bool has_hiding = s.varsigma.size() > 0;
  const float rhos = p.SEDIMENT_DENSITY, rhow = hydro.rhow, sg = c.sub_gravity;
  const float fb = p.BED_LOAD_SCALE_FACTOR, fsus = p.SUSP_LOAD_SCALE_FACTOR, hmin = 3.0f * hydro.hdry;
  const int nsed = p.nsed;
  parallel_for(1, grid.ncells, [&](int i) {
    const float U = f.uv(i), h = f.h(i);
    const float Dv = std::max(h, hmin) * U + 1e-15f;
    const bool wet = f.iwet(i) != 0;
    const float iw = wet ? 1.0f : 0.0f;
    // A dry cell moves nothing: its loads are 0 (and its rsk 0, not 1 as elsewhere), whatever
    // the stresses it was left with.
    WuWaveCell w{};
    float r = 0.0f;
    if (wet) {
      if (waves) {
        w = wu_wave_cell(U, wf.Worbrep(i), wf.Wper(i), wf.waveangle(i) - std::atan2(f.v(i), f.u(i)), s.d50(i),
                         s.d90(i), fa.cmann(i), fa.cfrict(i), rhow);
      } else {
        r = std::pow(s.d50(i), 0.166667f) / 20.0f / fa.cmann(i);  // not limited
      }
    }
    for (int k = 1; k <= nsed; ++k) {
      const float d = s.diam(k), xi = has_hiding ? s.varsigma(i, k) : 1.0f;
      const float Q = std::sqrt(sg * d * d * d);
      const float tau_ck = 0.2943f * (rhos - rhow) * d * xi;
      float qb = 0.0f, qs = 0.0f;
      if (wet) {
        const float cs = 2.62e-5f * fsus * iw;
        if (waves) {
          const float qc = 0.0053f * w.frac_c * std::pow(std::max(w.tau_c / tau_ck - 1.0f, 0.0f), 2.2f);
          const float qt = 0.0053f * w.frac_t * std::pow(std::max(w.tau_t / tau_ck - 1.0f, 0.0f), 2.2f);
          float phib = std::sqrt(std::max(0.0f, qc * qc + 2.0f * qc * qt * std::cos(w.alpha_c + w.alpha_t) + qt * qt));
          if (std::isnan(phib)) phib = 0.0f;
          qb = fb * iw * Q * phib;
          qs = cs * Q * std::pow(std::max(w.tau_cw / tau_ck - 1.0f, 0.0f) * U / s.wsfall(k), 1.74f);
        } else {
          const float taub = fa.taub(i);
          const float cb = 0.0053f * fb * iw;
          qb = cb * Q * std::pow(std::max(std::pow(r, 1.5f) * taub / tau_ck - 1.0f, 0.0f), 2.2f);
          qs = cs * Q * std::pow(std::max(taub / tau_ck - 1.0f, 0.0f) * U / s.wsfall(k), 1.74f);
        }
      }
      s.rsk(i, k) = qs / (qb + qs + 1e-15f);
      s.CtstarP(i, k) = std::min(200.0f, rhos * (qb + qs) / Dv);
    }
  });
}
}  // namespace tav
