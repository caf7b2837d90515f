// Linear-wave formulas of the flow side: orbital velocities and the breaking fraction per cell
// (pure: called inside the parallel loops over cells), the wave mass-flux correction of the
// wave-grid forcing, and two formulas nothing calls (Battjes-Janssen dissipation, cnoidal waves).
// Gravity is 9.81 here; wave numbers on the wave grid come from the wave model's own
// DISPERSION_CURRENT (gravity 9.806), so that both sides see the same waves.
#include <algorithm>
#include <cmath>
#include <string>

#include "core/console.h"
#include "core/fortran_format.h"
#include "core/parallel.h"
#include "hydro/flow_state.h"
#include "steering/steering.h"
#include "wave/dispersion.h"

namespace tav {

TRANSFER_WORK transfer_work;

namespace {

constexpr float kPi = 3.1415927f;
constexpr float kTwoPi = 6.2831855f;

// Below this many points a wave-grid loop stays on the calling thread.
constexpr int kParallelPoints = 4096;

void fit(Array2<float>& a, int ni, int nj) {
  if (a.size1() != ni || a.size2() != nj) a.resize(ni, nj);
}

}  // namespace

float WAVE_ORBITAL_VELOCITY(float h, float H, float T, float L) {
  const float kh = std::min(kTwoPi * h / L, 10.0f);
  return kPi * std::min(H, 0.78f * h) / (std::max(T, 2.0f) * std::sinh(kh));
}

float WAVE_ORBITAL_REP(float h, float H, float T) {
  const float Tn = std::sqrt(h / 9.81f);
  return 0.19f * (1.0f + std::tanh(1.34f - 7.76f * Tn / T)) * H / Tn;
}

void WAVE_BREAK_FRACTION(float h, float H, float L, float gamma, float& Qb) {
  const float k = kTwoPi / L;
  const float Hmax = (0.88f / k) * std::tanh(gamma * k * h / 0.88f);
  const float r = Hmax / H;
  Qb = std::exp(-(r * r));
}

// The momentum flux of the depth-mean mass-flux velocity (us, vs), h us us, h vs vs and h us vs,
// is taken out of the forcing: what the wave model delivers includes it, and the flow model
// carries it itself once its currents include the mass flux. The flux terms are formed at every
// point first (Axx, Ayy, Axy in transfer_work), then differenced at the interior points; the
// edge rows and columns keep their forcing.
void WAVE_FLUX_FORCING() {
  const COUPLING_DATA& cp = coupling;
  WAVEGRID_FIELDS& g = wavegrid;
  const int ni = cp.niw, nj = cp.njw;
  if (ni < 3 || nj < 3) return;
  TRANSFER_WORK& w = transfer_work;
  fit(w.axx, ni, nj);
  fit(w.ayy, ni, nj);
  fit(w.axy, ni, nj);
  const int min_cols = ni * nj >= kParallelPoints ? 2 : 1 << 30;
  parallel_for(
      1, nj,
      [&](int j) {
        for (int i = 1; i <= ni; ++i) {
          const float h = cp.htot_wav(i, j), H = g.wheight(i, j), T = g.wperiod(i, j);
          // No waves, no mass flux: a point the wave model left without a period would otherwise
          // turn the flux into NaN through an infinite frequency.
          if (h < 0.01f || !(T > 0.0f) || H == 0.0f) {
            w.axx(i, j) = 0.0f;
            w.ayy(i, j) = 0.0f;
            w.axy(i, j) = 0.0f;
            continue;
          }
          const float theta = std::atan2(g.wsin(i, j), g.wcos(i, j));
          float c = 0.0f, cg = 0.0f, sigma = 0.0f, k = 0.0f;
          DISPERSION_CURRENT(theta, h, cp.u_wav(i, j), cp.v_wav(i, j), kTwoPi / T, c, cg, sigma, k);
          const float L = kTwoPi / k;
          c = L / T;
          const float q = 0.613125f * H * H / (c * h);
          const float us = g.wcos(i, j) * q, vs = g.wsin(i, j) * q;
          w.axx(i, j) = h * us * us;
          w.ayy(i, j) = h * vs * vs;
          w.axy(i, j) = h * us * vs;
        }
      },
      min_cols);
  const ROLLER_DATA& r = roller;
  parallel_for(
      2, nj - 1,
      [&](int j) {
        for (int i = 2; i <= ni - 1; ++i) {
          g.wxrs1(i, j) = g.wxrs1(i, j) - (w.axx(i + 1, j) - w.axx(i - 1, j)) / r.dx2(i) -
                          (w.axy(i, j + 1) - w.axy(i, j - 1)) / r.dy2(j);
          g.wyrs1(i, j) = g.wyrs1(i, j) - (w.axy(i + 1, j) - w.axy(i - 1, j)) / r.dx2(i) -
                          (w.ayy(i, j + 1) - w.ayy(i, j - 1)) / r.dy2(j);
        }
      },
      min_cols);
}

float WAVE_BREAK_DISSIPATION(float h, float H, float T, float L) {
  const float Hm = 0.14f * L * std::tanh((kTwoPi * h / L) * (0.78f / 0.88f));
  const float a = H / std::sqrt(2.0f);
  const float b2 = a * a / (Hm * Hm);
  const float Qb = std::exp((0.9698f * b2 - 1.0f) / (0.6574f * b2));
  if (Qb < 0.5f) return 0.0f;
  return 0.25f * Qb * hydro.rhow * 9.81f * Hm * Hm / T;
}

// Cnoidal waves (first order): with m the elliptic parameter, m1 = 1 - m, K and E the complete
// elliptic integrals,
//
//   Ur = H L^2 / h^3 = (16/3) m K^2,   C = sqrt(g h) (1 + (H / (m h)) (1 - m/2 - 3E / (2K))),
//
// and L = C T. Each pass takes the Ursell number of the current length, solves the first
// relation for m by Newton's method (in ln m1, which stays well scaled as m nears 1), and
// forms the celerity and the new length, until the Ursell number settles. K and E are the
// polynomial approximations in m1 of Abramowitz and Stegun (17.3.34, 17.3.36; error 2e-8). The
// shape value is the variance of the surface over H^2, <cn^4> - <cn^2>^2: 1/8 for a sine, falling
// towards 0 as the crests sharpen into solitary waves.
namespace {

void elliptic_KE(float m1, float& K, float& E) {
  const float l = std::log(1.0f / m1);
  K = (1.38629436f + m1 * (0.09666344f + m1 * (0.03590092f + m1 * (0.03742564f + m1 * 0.01451196f)))) +
      (0.5f + m1 * (0.12498594f + m1 * (0.06880249f + m1 * (0.03328355f + m1 * 0.00441787f)))) * l;
  E = (1.0f + m1 * (0.44325141f + m1 * (0.06260601f + m1 * (0.04757384f + m1 * 0.01736506f)))) +
      m1 * (0.24998368f + m1 * (0.09200180f + m1 * (0.04069698f + m1 * 0.00526450f))) * l;
}

// ln m1 of the parameter whose (16/3) m K^2 is Ur, from the start s.
float solve_m1(float Ur, float s) {
  constexpr float smax = -1e-6f;  // m of 1e-6: a sine
  constexpr float smin = -69.0f;  // m1 of 1e-30: a solitary wave
  for (int it = 0; it < 50; ++it) {
    const float m1 = std::exp(s), m = 1.0f - m1;
    float K = 0.0f, E = 0.0f;
    elliptic_KE(m1, K, E);
    const float F = (16.0f / 3.0f) * m * K * K - Ur;
    // dF/ds = m1 dF/dm1, with dK/dm = (E - m1 K) / (m m1).
    const float dF = -(16.0f / 3.0f) * K * (2.0f * E - m1 * K);
    const float snew = std::clamp(s - F / dF, smin, smax);
    if (std::fabs(snew - s) < 1e-6f) return snew;
    s = snew;
  }
  return s;
}

}  // namespace

void CNOIDAL_WAVE(float H, float h, float T, float& Ur, float& L, float& C, float& shape) {
  const float c0 = std::sqrt(9.81f * h);
  L = T * c0 * std::sqrt(1.0f + H / h);
  Ur = H * L * L / (h * h * h);
  float s = std::log(0.5f);
  float m = 0.5f, K = 0.0f, E = 0.0f;
  for (int pass = 1; pass <= 10; ++pass) {
    s = solve_m1(Ur, s);
    const float m1 = std::exp(s);
    m = 1.0f - m1;
    elliptic_KE(m1, K, E);
    // H / (m h) = (16/3) K^2 h^2 / L^2 by the Ursell relation, which keeps a small m harmless.
    const float hl = K * h / L;
    C = c0 * (1.0f + (16.0f / 3.0f) * hl * hl * (1.0f - 0.5f * m - 1.5f * E / K));
    L = C * T;
    con(" i = " + list_item(pass) + ", em1 = " + list_item(m1) + ", Ur = " + list_item(Ur));
    const float Urnew = H * L * L / (h * h * h);
    const bool settled = std::fabs(Urnew - Ur) <= 0.001f * Ur;
    Ur = Urnew;
    if (settled) break;
  }
  // <cn^2> = (E - m1 K) / (m K); 3 m <cn^4> = m1 + 2 (m - m1) <cn^2> from the derivative of
  // sn cn dn over a half period. Near a sine both lose their digits to cancellation: the value
  // there is the sine's.
  if (m < 1e-3f) {
    shape = 0.125f;
    return;
  }
  const float m1 = 1.0f - m;
  const float c2 = (E - m1 * K) / (m * K);
  const float c4 = (m1 + 2.0f * (m - m1) * c2) / (3.0f * m);
  shape = std::min(c4 - c2 * c2, 0.125f);
}

}  // namespace tav
