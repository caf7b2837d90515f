// Depth-induced breaking. The limit height is the one of a wave at its steepest in depth h,
// Hmax = (0.88/k) tanh(gamma kh / 0.88) with the breaker index gamma = 0.29 + 0.76 kh. The two
// formulas the model runs take the fraction of breaking waves Qb of a Rayleigh distribution
// cut at Hmax: implicitly (Qb from 1 - Qb = -ln Qb (Hrms/Hmax)^2, here in its fitted form) or
// from the error function, and dissipate (g/4) fp Qb Hmax^2 per unit density; divided by the wave
// energy (g/8) Hrms^2 it is the sink rate the column system takes. The three others stay, as the
// options never select them.
#include "wave/breaking.h"

#include <algorithm>
#include <cmath>

#include "grid/grid.h"
#include "services/math_functions.h"
#include "services/run_records.h"
#include "steering/steering.h"
#include "wave/wave.h"

namespace tav {

namespace {

constexpr float kG = 9.806f;
constexpr float kPi = 3.1415927f;
constexpr float kTwoPi = 6.2831855f;
constexpr float kSqrt2 = 1.4142135f;

// Probability that a wave of a Rayleigh distribution exceeds x times its mean height.
float exceedance(float x) {
  const float a = kPi * x * x / 4.0f;
  return x * x <= 25.0f ? (1.0f + a) * std::exp(-a) : 0.0f;
}

// The breaking planes of cell (i, j) and the sink rate, cleared.
void clear_cell(float& dbr, int i, int j) {
  dbr = 0.0f;
  wave.brk_diss(i, j) = 0.0f;
  wave.brk_flag(i, j) = 0;
}

// Sink rate of the two breaker-height formulas: the fraction of waves that exceed the breaker
// height at the end of the step and not at its start, over the travel time of the step.
float breaker_band_rate(float hb, float delta, float H, float cp) {
  const float g1 = exceedance(1.6f * (hb + delta) / H);
  const float g2 = exceedance(1.6f * (hb - delta) / H);
  return (g2 - g1) / (1.0f - g1) * cp / wave.stepdist;
}

}  // namespace

float WAVE_HMAX(float h, float /*s*/, float k) {
  const float x = k * h;
  const float gamma = 0.76f * x + 0.29f;
  return 0.88f / std::max(k, 1e-6f) * std::tanh(gamma * x / 0.88f);
}

namespace {

// No waves to break (hrms below 1e-4): everything 0, the fraction left as it was.
bool no_waves(float hrms, float& d, int& flag, float& dbr) {
  if (hrms >= 1e-4f) return false;
  d = 0.0f;
  flag = 0;
  dbr = 0.0f;
  return true;
}

// The waves break where the fraction q exceeds `threshold`: the dissipation dd and the sink rate
// it gives the wave energy (g/8) hrms^2, -(8/g) dd / hrms^2; zeros otherwise.
void breaking_result(float q, float threshold, float dd, float hrms, float& qb, float& d, int& flag, float& dbr) {
  if (q > threshold) {
    qb = q;
    dbr = -0.8154944f * dd / (hrms * hrms);
    d = dd;
    flag = 1;
  } else {
    qb = 0.0f;
    d = 0.0f;
    flag = 0;
    dbr = 0.0f;
  }
}

// The limit height, the rms height and the peak frequency of segment row q and grid row j.
struct PeakWaves {
  bool any = false;  // a peak wave number of at least 1e-6
  float hmax = 0.0f, hrms = 0.0f, fp = 0.0f;
};
PeakWaves peak_waves(int q, int j) {
  const WAVE_STATIC_ARRAYS& w = wave;
  PeakWaves p;
  const float kp = kTwoPi / w.lpk(q);
  if (kp < 1e-6f) return p;
  p.any = true;
  p.hmax = WAVE_HMAX(w.hpk(q), w.slopepk(q), kp);
  p.hrms = w.rowhgt(j) / kSqrt2;
  p.fp = w.sigpk(q) / kTwoPi;
  return p;
}

}  // namespace

void BREAK_QB_DISS(float hmax, float hrms, float fp, float& qb, float& d, int& flag, float& dbr) {
  if (no_waves(hrms, d, flag, dbr)) return;
  const float q = hrms >= hmax ? 1.0f : 15.7053f * std::exp(-2.754f / std::pow(hrms / hmax, 1.342f));
  // -(g/4) fp qb hmax^2 with g/4 rounded to 2.4525.
  breaking_result(q, 0.02f, -2.4525f * fp * q * hmax * hmax, hrms, qb, d, flag, dbr);
}

void BREAK_ERF_DISS(float h, float hmax, float hrms, float fp, float& qb, float& d, int& flag, float& dbr) {
  if (no_waves(hrms, d, flag, dbr)) return;
  const float R = hmax / hrms;
  float q = 1.0f + 0.942809f * (R * R * R + 1.5f * R) * std::exp(-R * R) - ERF_SERIES(R);
  q = std::clamp(q, 0.0f, 1.0f);
  breaking_result(q, 0.05f, -2.601269f * fp * q * hrms * hrms * hrms / std::max(h, 1e-4f), hrms, qb, d, flag, dbr);
}

void WAVE_BREAK_QB(float& dbr, int /*t*/, int i, int q, int j) {
  WAVE_STATIC_ARRAYS& w = wave;
  clear_cell(dbr, i, j);
  const PeakWaves p = peak_waves(q, j);
  if (!p.any) return;
  float qb = 0.0f;
  BREAK_QB_DISS(p.hmax, p.hrms, p.fp, qb, w.brk_diss(i, j), w.brk_flag(i, j), dbr);
}

void WAVE_BREAK_ERF(float& dbr, int t, int i, int q, int j) {
  WAVE_STATIC_ARRAYS& w = wave;
  clear_cell(dbr, i, j);
  if (w.bwd_done == 1 || t >= 6) return;
  const PeakWaves p = peak_waves(q, j);
  if (!p.any) return;
  float qb = 0.0f;
  BREAK_ERF_DISS(w.hpk(q), p.hmax, p.hrms, p.fp, qb, w.brk_diss(i, j), w.brk_flag(i, j), dbr);
}

void WAVE_BREAK_LIMIT(float& dbr, int t, int i, int q, int j, float /*f*/) {
  WAVE_STATIC_ARRAYS& w = wave;
  clear_cell(dbr, i, j);
  if (w.lpk(q) <= 0.0f || w.bwd_done == 1 || t >= 6) return;
  const float H = w.rowhgt(j), hrms = H / kSqrt2;
  const float s = w.slopepk(q);
  const float gamma = s > 0.1f ? 1.3f : 5.0f * s + 0.8f;
  const float a = std::min(10.0f, 7.14f * gamma * w.hpk(q) / w.lpk(q));
  const float hb = 0.14f * w.lpk(q) * std::tanh(a);
  // Below the breaker height the waves break on only where the previous column broke.
  if (hb >= hrms) {
    w.brk_flag(i, j) = 0;
    if (w.brk_flag(std::max(i - 1, 1), j) == 0) return;
  }
  const float ca = std::cosh(a);
  const float delta = 0.5f * s * w.stepdist * gamma / (ca * ca);
  dbr = breaker_band_rate(hb, delta, H, w.cpk(q));
  w.brk_diss(i, j) = -dbr * kG * hrms * hrms / 8.0f;
  w.brk_flag(i, j) = 1;
}

void WAVE_BREAK_KH(float& dbr, int /*t*/, int i, int q, int j) {
  WAVE_STATIC_ARRAYS& w = wave;
  clear_cell(dbr, i, j);
  const float k = kTwoPi / w.lpk(q);
  if (k < 0.0f) return;
  const float hrms = w.rowhgt(j) / kSqrt2;
  const float kp = k / std::tanh(k * w.hpk(q));
  const float r = hrms * kp / 0.6f;
  const float m = 1.0f + r * r;
  const float h2 = hrms * hrms;
  const float dd = 0.02116f * k * std::sqrt(kG * kp) * (kp / 0.6f) * (kp / 0.6f) * (1.0f - std::pow(m, -2.5f)) *
                   (h2 * h2 * hrms);
  dbr = 8.0f * dd / kG / h2;
  w.brk_diss(i, j) = -dd;
  w.brk_flag(i, j) = dd > 1e-6f ? 1 : 0;
}

void WAVE_BREAK_GODA(float& dbr, int /*t*/, int i, int q, int j, float u, float v, float /*f*/) {
  WAVE_STATIC_ARRAYS& w = wave;
  clear_cell(dbr, i, j);
  const float s = w.slopepk(q);
  if (s < 0.0f) return;
  const float L0 = w.wlen0;
  float gf = 1.0f;
  if (u < 0.0f) {
    const float tp = w.tpeak;
    const float x = std::sqrt(u * u + v * v) / 96.15763f / (tp * tp * tp) * std::pow(s, 0.25f) * L0;
    gf = x < 0.0005f ? 1.0f : x < 0.0024f ? 1.13f - 260.0f * x : 0.506f;
  }
  const float slope_term = 1.0f + 15.0f * std::pow(s, 4.0f / 3.0f);
  const float e = std::exp(-1.5f * kPi * w.hpk(q) * slope_term / L0);
  const float hb = 0.17f * L0 * (1.0f - e) * gf;
  const float delta = 0.1275f * kPi * w.stepdist * slope_term * s * e * gf;
  const float H = w.rowhgt(j), hrms = H / kSqrt2;
  dbr = breaker_band_rate(hb, delta, H, w.cpk(q));
  if (dbr > 1e-10f) {
    w.brk_diss(i, j) = -dbr * kG * hrms * hrms / 8.0f;
    w.brk_flag(i, j) = 1;
  }
}

namespace {

// The first forward-reflection entry of cell (i, j); 0 when there is none.
int fref_entry(int i, int j) {
  const WAVE_STATIC_ARRAYS& w = wave;
  for (int n = 1; n <= w.nfref; ++n)
    if (w.ifref(1, n) == i && w.ifref(2, n) == j) return n;
  return 0;
}

}  // namespace

float FREF_ANGLE(int i, int j) {
  const int n = fref_entry(i, j);
  return n > 0 ? wave.fref_ang(n) : 0.0f;
}

float FREF_COEF(int i, int j) {
  const int n = fref_entry(i, j);
  return n > 0 ? wave.fref_coef(n) : 0.0f;
}

void FLOW_CELL_BREAKING(const Array1<float>& H, const Array1<float>& T, const Array1<float>& dir,
                        const Array1<float>& h, const Array1<float>& a, const Array1<float>& b, Array1<float>& qb,
                        Array1<float>& dbr) {
  const int n = grid.ncells;
  const float ramp = std::sqrt(std::max(flow_time.ramp, 1e-5f));
#pragma omp parallel for schedule(static)
  for (int c = 1; c <= n; ++c) {
    const float omega = kTwoPi / T(c);
    const float k = wavenumber(omega, dir(c), h(c), a(c), b(c));
    const float slope = std::cos(dir(c)) * grid.dzbx(c) + std::sin(dir(c)) * grid.dzby(c);
    const float hmax = WAVE_HMAX(h(c), slope, k);
    const float hrms = H(c) / (kSqrt2 * ramp);
    float d = 0.0f;
    int flag = 0;
    BREAK_QB_DISS(hmax, hrms, 1.0f / T(c), qb(c), d, flag, dbr(c));
  }
}

}  // namespace tav
