// The friction formulas: conversions between drag coefficient, Manning's n and roughness length,
// the mean bottom stress of currents and of waves with currents (quadratic, Soulsby's DATA2 and
// the parametric fits DATA13, HT91, F84, DSK88, GM79), and the small formulas other modules call.
// Single precision with the literal constants and exponents of the model (0.3333, not 1/3).
#include <algorithm>
#include <cmath>
#include <limits>

#include "hydro/friction.h"
#include "hydro/hydro.h"

namespace tav {

MEANSTRESS_COEFS meanstress;

float MANNING_FROM_DRAG(float cd, float h, float hcap) {
  return std::sqrt(cd * std::pow(std::min(hcap, h), 0.3333f) / 9.81f);
}

float DRAG_FROM_MANNING(float n, float h, float hcap) {
  return 9.81f * (n * n) / std::pow(std::min(hcap, h), 0.3333f);
}

float ROUGHLEN_FROM_DRAG(float cd, float h) { return std::max(h / std::exp(1.0f + 0.4f / std::sqrt(cd)), 1e-6f); }

// Depth-averaged log law Cd = (kappa / (ln(h/z0) - 1))^2. Its denominator vanishes at h = e z0 and
// it grows without bound around there; the cap at kappa^2 (a log term of 1) leaves every value for
// h >= e^2 z0 unchanged and keeps the drag finite and continuous for rough, shallow cells.
float DRAG_FROM_ROUGHLEN(float z0, float h) {
  const float a = 0.4f / (std::log(h / std::min(z0, h)) - 1.0f);
  return std::min(a * a, 0.16f);
}

void STRESS_CURRENT(float rho, float cd, float u, float v, float& speed, float& comb, float& stress, float& ustar) {
  const float U = std::sqrt(u * u + v * v);
  speed = U;
  comb = U;
  stress = rho * cd * (U * U);
  ustar = std::sqrt(stress / rho + 1e-15f);
}

void STRESS_QUAD(float rho, float cd, float u, float v, float us, float vs, float uw, float& speed, float& comb,
                 float& stress, float& ustar) {
  const float du = u - us, dv = v - vs;
  const float U = std::sqrt(du * du + dv * dv);
  speed = U;
  comb = std::sqrt(fric.fwcoef * (uw * uw) + U * U);
  stress = rho * cd * U * comb;
  ustar = std::sqrt(stress / rho + 1e-15f);
}

namespace {

// Linear interpolation in a table of nodes at 2, 3, 4, 5; outside it the first or last pair
// extrapolates. The node index is chosen by comparison, which is the integer part limited to
// 2..4 for every finite argument.
float table_value(const Array1<float>& node, float arg) {
  const int k = arg < 3.0f ? 2 : (arg < 4.0f ? 3 : 4);
  const float w = 1.0f - (arg - static_cast<float>(k));
  return w * node(k) + (1.0f - w) * node(k + 1);
}

// The current alone, with the absolute velocity: no waves act in this cell.
bool current_only(float rho, float cd, float u, float v, float uw, float& speed, float& comb, float& stress) {
  if (uw > 0.001f) return false;
  const float U = std::sqrt(u * u + v * v);
  speed = U;
  comb = U;
  stress = rho * cd * (U * U);
  return true;
}

// Mean-stress factor D of the parametric fits, from the current and wave stresses, the angle
// between current and waves and the ratio of the friction factors. The wave direction is the
// coupling's waveangle: radians, already in the flow grid's axes, like the current.
float d_parametric(float tauc, float tauw, float fw, float cd, float u, float v, float waveangle) {
  if (tauc < 1e-15f) return 1.0f;
  const MEANSTRESS_COEFS& m = meanstress;
  const float x = tauc / (tauc + tauw);
  const float phi = std::atan2(v, u) - waveangle;
  const float f = std::pow(std::fabs(std::cos(phi)), m.jexp);
  const float g = std::log10(fw / cd);
  const float b = m.bcoef(1) + m.bcoef(2) * f + (m.bcoef(3) + m.bcoef(4) * f) * g;
  const float p = m.pcoef(1) + m.pcoef(2) * f + (m.pcoef(3) + m.pcoef(4) * f) * g;
  const float q = m.qcoef(1) + m.qcoef(2) * f + (m.qcoef(3) + m.qcoef(4) * f) * g;
  return 1.0f + b * std::pow(x, p) * std::pow(1.0f - x, q);
}

// Relative speed U, orbital excursion A and the current stress of a cell with waves.
struct WaveCurrent {
  float U, a, tauc;
};

WaveCurrent wave_current(float rho, float cd, float u, float v, float us, float vs, float uw, float t) {
  const float du = u - us, dv = v - vs;
  const float U = std::sqrt(du * du + dv * dv);
  return {U, uw * t / (2.0f * 3.1415927f), rho * cd * (U * U)};
}

}  // namespace

float wave_friction_factor_soulsby(float a, float uw, float nu, float z0) {
  const float r = a / (30.0f * z0);
  const float re = a * uw / nu;
  const float fws = re <= 5e5f ? 2.0f * std::pow(re, -0.5f) : 0.0521f * std::pow(re, -0.187f);
  const float fwr = 0.237f * std::pow(r, -0.52f);
  return std::min(std::max(fws, fwr), 0.3f);
}

float wave_friction_factor_table(float a, float z0) {
  return std::min(std::exp(table_value(meanstress.lnfw, std::log10(a / z0))), 0.3f);
}

// DATA2 (Soulsby 1997): tau_m = tau_c (1 + 1.2 (tau_w / (tau_c + tau_w))^3.2).
void STRESS_DATA2(float rho, float nu, float cd, float z0, float u, float v, float us, float vs, float uw, float t,
                  float& speed, float& comb, float& stress) {
  if (current_only(rho, cd, u, v, uw, speed, comb, stress)) return;
  const WaveCurrent w = wave_current(rho, cd, u, v, us, vs, uw, t);
  const float fw = wave_friction_factor_soulsby(w.a, uw, nu, z0);
  const float tauw = 0.5f * rho * fw * (uw * uw);
  const float d = 1.0f + 1.2f * std::pow(tauw / (w.tauc + tauw), 3.2f);
  speed = w.U;
  stress = w.tauc * d;
  comb = d * w.U;
}

// DATA13: the friction factor of DATA2 with the direction-dependent fit.
void STRESS_DATA13(float rho, float nu, float cd, float z0, float u, float v, float us, float vs, float uw, float t,
                   float waveangle, float& speed, float& comb, float& stress) {
  if (current_only(rho, cd, u, v, uw, speed, comb, stress)) return;
  const WaveCurrent w = wave_current(rho, cd, u, v, us, vs, uw, t);
  const float fw = wave_friction_factor_soulsby(w.a, uw, nu, z0);
  const float tauw = 0.5f * rho * fw * (uw * uw);
  const float d = d_parametric(w.tauc, tauw, fw, cd, u, v, waveangle);
  speed = w.U;
  stress = w.tauc * d;
  comb = d * w.U;
}

void STRESS_HT91(float rho, float h, float z0, float u, float v, float us, float vs, float uw, float t,
                 float waveangle, float& speed, float& comb, float& stress) {
  const float cd = std::exp(table_value(meanstress.lncd, std::log10(std::max(h, 1e-5f) / z0)));
  STRESS_FWTABLE(rho, cd, z0, u, v, us, vs, uw, t, waveangle, speed, comb, stress);
}

void STRESS_FWTABLE(float rho, float cd, float z0, float u, float v, float us, float vs, float uw, float t,
                    float waveangle, float& speed, float& comb, float& stress) {
  if (current_only(rho, cd, u, v, uw, speed, comb, stress)) return;
  const WaveCurrent w = wave_current(rho, cd, u, v, us, vs, uw, t);
  const float fw = wave_friction_factor_table(w.a, z0);
  const float tauw = 0.5f * rho * fw * (uw * uw);
  const float d = d_parametric(w.tauc, tauw, fw, cd, u, v, waveangle);
  speed = w.U;
  stress = w.tauc * d;
  comb = d * w.U;
}

float FRIC_WAVCUR_STRESS(float h, float cd, float z0, float u, float v, float us, float vs, float worb,
                         float worbrep, float t, float waveangle) {
  const float rho = hydro.rhow;
  float speed = 0.0f, comb = 0.0f, stress = 0.0f;
  switch (fric.wavcurmodel) {
    case 1: {
      const float du = u - us, dv = v - vs;
      return cd * std::sqrt(fric.fwcoef * (worb * worb) + du * du + dv * dv);
    }
    case 2:
      STRESS_DATA2(rho, hydro.viscw, cd, z0, u, v, us, vs, worbrep, t, speed, comb, stress);
      break;
    case 3:
      STRESS_DATA13(rho, hydro.viscw, cd, z0, u, v, us, vs, worbrep, t, waveangle, speed, comb, stress);
      break;
    case 4:
      STRESS_HT91(rho, h, z0, u, v, us, vs, worbrep, t, waveangle, speed, comb, stress);
      break;
    default:
      STRESS_FWTABLE(rho, cd, z0, u, v, us, vs, worbrep, t, waveangle, speed, comb, stress);
      break;
  }
  return cd * comb;
}

float DRAGCOEF_LOGLAW(float h, float z0) {
  const float a = 0.4f / std::max(std::log(h / std::min(std::max(z0, 1e-6f), h)), 1.0f);
  return a * a;
}

float ROUGHNESS_FROM_DRAG(float a, float b, float c) {
  const float ca = std::max(a / std::max(b, 1e-6f) * c, 1e-5f);
  // Below a drag of about 2e-5 (no friction, or water at rest) exp underflows to 0 in float, and
  // the log and power profiles built on it become NaN: hold it at the smallest normal float.
  return std::clamp(std::exp(-1.0f - 0.4f / std::sqrt(ca)), std::numeric_limits<float>::min(), 0.01f);
}

float NEG2LOG10(float x) { return -2.0f * std::log10(x); }

void VELDIFF_DIR(float m, float a1, float b1, float a2, float b2, float& da, float& db, float& d, float& mx,
                 float& my) {
  da = a1 - a2;
  db = b1 - b2;
  d = std::max(std::sqrt(da * da + db * db), 1e-8f);
  mx = m * da / d;
  my = m * db / d;
}

// A streaming stress scales with 1/c, c = L/T the phase speed; with L/T in its place the result
// would not be a stress at all (kg m s^-4).
float BBL_STREAMING_STRESS(float z, float uw, float t, float l) {
  const float fw = 3.6147f * std::pow(1.25e-5f / (std::max(uw, 1e-6f) * t), 0.52f);
  return 0.0637f * hydro.rhow * fw * (uw * uw * uw) * t / l;
}

void FRIC_MODEL_COEFS() {
  struct Set {
    float b[4], p[4], q[4], j, lnfw[4], lncd[4];
  };
  // Columns 3 DATA13 .. 7 GM79; DATA13 takes no fw or Cd table (zeros are not loaded).
  static const Set kSets[5] = {
      {{0.47f, 0.69f, -0.09f, -0.08f}, {-0.53f, 0.47f, 0.07f, -0.02f}, {2.34f, -2.41f, 0.45f, -0.61f}, 8.8f, {}, {}},
      {{0.27f, 0.51f, -0.10f, -0.24f}, {-0.75f, 0.13f, 0.12f, 0.02f}, {0.89f, 0.40f, 0.50f, -0.28f}, 2.7f,
       {-2.590267f, -3.604538f, -4.41455f, -5.083206f}, {-4.397343f, -5.334981f, -6.044866f, -6.564166f}},
      {{0.29f, 0.55f, -0.10f, -0.14f}, {-0.77f, 0.10f, 0.27f, 0.14f}, {0.91f, 0.25f, 0.50f, 0.45f}, 3.0f,
       {-2.826834f, -3.812178f, -4.585368f, -5.184988f}, {}},
      {{0.22f, 0.73f, -0.05f, -0.35f}, {-0.86f, 0.26f, 0.34f, -0.07f}, {-0.89f, 2.33f, 2.60f, -2.50f}, 2.7f,
       {-2.657832f, -3.868006f, -4.422849f, -5.019172f}, {}},
      {{0.73f, 0.40f, -0.23f, -0.24f}, {-0.68f, 0.13f, 0.24f, -0.07f}, {1.04f, -0.56f, 0.34f, -0.27f}, 0.5f,
       {-2.24715f, -3.454598f, -4.305066f, -4.976234f}, {}},
  };
  const int model = fric.wavcurmodel;
  if (model < 3 || model > 7) return;
  const Set& s = kSets[model - 3];
  MEANSTRESS_COEFS& m = meanstress;
  for (int i = 1; i <= 4; ++i) {
    m.bcoef(i) = s.b[i - 1];
    m.pcoef(i) = s.p[i - 1];
    m.qcoef(i) = s.q[i - 1];
  }
  m.jexp = s.j;
  if (model >= 4) {
    for (int k = 2; k <= 5; ++k) m.lnfw(k) = s.lnfw[k - 2];
  }
  if (model == 4) {
    for (int k = 2; k <= 5; ++k) m.lncd(k) = s.lncd[k - 2];
  }
}

}  // namespace tav
