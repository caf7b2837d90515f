// The flow side's linear-wave formulas against linear theory: orbital velocities and their caps,
// the breaking fraction, the wave-number solvers with and without a current and their fall-backs
// and reports, the mass-flux correction of the wave-grid forcing, the radiation stresses and the
// dissipation of a known wave on either grid, and the formulas nothing calls.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "core/console.h"
#include "grid/grid.h"
#include "hydro/flow_state.h"
#include "run/model_main.h"
#include "steering/steering.h"
#include "support/console.h"
#include "support/grids.h"
#include "support/scratch.h"
#include "wave/dispersion.h"

namespace tav {
namespace {

using support::ConsoleCapture;
using support::ScratchDir;
using support::split_lines;

constexpr double kPiD = 3.14159265358979323846;

// The linear dispersion root k of omega^2 = g k tanh(kh), in double.
double exact_k(double omega, double h, double g = 9.81) {
  double k = omega * omega / g;
  for (int it = 0; it < 100; ++it) {
    const double t = std::tanh(k * h);
    const double f = g * k * t - omega * omega;
    const double df = g * (t + k * h * (1.0 - t * t));
    k -= f / df;
  }
  return k;
}

class WavePhysics : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_modules();
    diag_set_path(dir_.path("TAV_DIAG.txt"));
  }
  void TearDown() override {
    reset_modules();
    diag_set_path("");
  }
  std::vector<std::string> log() const { return split_lines(dir_.read("TAV_DIAG.txt")); }

  ScratchDir dir_{"wave_physics"};
};

// Published linear-theory values for H = 1 m (the wave length given with each case), and the
// caps: a height above 0.78 h, a period below 2 s and a relative depth above 10 enter as the
// capped values.
TEST_F(WavePhysics, OrbitalVelocityAgainstLinearTheoryAndCaps) {
  struct Case {
    float h, T, L, ub;
  };
  for (const Case& c : {Case{5.0f, 8.0f, 53.08f, 0.626f}, Case{10.0f, 10.0f, 92.37f, 0.428f},
                        Case{2.0f, 4.0f, 16.23f, 0.919f}}) {
    EXPECT_NEAR(WAVE_ORBITAL_VELOCITY(c.h, 1.0f, c.T, c.L), c.ub, 1e-3f) << c.h;
    // The published lengths are the dispersion roots.
    EXPECT_NEAR(2.0 * kPiD / exact_k(2.0 * kPiD / c.T, c.h), c.L, 0.01) << c.h;
  }
  EXPECT_EQ(WAVE_ORBITAL_VELOCITY(2.0f, 3.0f, 6.0f, 30.0f), WAVE_ORBITAL_VELOCITY(2.0f, 0.78f * 2.0f, 6.0f, 30.0f));
  EXPECT_LT(WAVE_ORBITAL_VELOCITY(2.0f, 1.0f, 6.0f, 30.0f), WAVE_ORBITAL_VELOCITY(2.0f, 1.5f, 6.0f, 30.0f));
  EXPECT_EQ(WAVE_ORBITAL_VELOCITY(2.0f, 1.0f, 0.5f, 30.0f), WAVE_ORBITAL_VELOCITY(2.0f, 1.0f, 2.0f, 30.0f));
  // 2 pi h / L = 20 and = 10 exactly (h = 10, L = 2 pi).
  EXPECT_EQ(WAVE_ORBITAL_VELOCITY(10.0f, 1.0f, 8.0f, 3.1415927f), WAVE_ORBITAL_VELOCITY(10.0f, 1.0f, 8.0f, 6.2831855f));
}

TEST_F(WavePhysics, RepresentativeOrbitalVelocity) {
  for (const float h : {0.5f, 3.0f, 12.0f}) {
    const double Tn = std::sqrt(h / 9.81);
    const double want = 0.19 * (1.0 + std::tanh(1.34 - 7.76 * Tn / 7.0)) * 1.2 / Tn;
    EXPECT_NEAR(WAVE_ORBITAL_REP(h, 1.2f, 7.0f), want, 1e-5 * want) << h;
  }
}

// Qb = exp(-1) at H = Hmax; towards 1 as H grows; in shallow water Hmax tends to gamma h.
TEST_F(WavePhysics, BreakFraction) {
  const float h = 3.0f, L = 40.0f, gamma = 0.7f;
  const double k = 2.0 * kPiD / L;
  const float Hmax = static_cast<float>((0.88 / k) * std::tanh(gamma * k * h / 0.88));
  float Qb = 0.0f;
  WAVE_BREAK_FRACTION(h, Hmax, L, gamma, Qb);
  EXPECT_NEAR(Qb, std::exp(-1.0), 1e-6);
  float q1 = 0.0f, q2 = 0.0f;
  WAVE_BREAK_FRACTION(h, 5.0f * Hmax, L, gamma, q1);
  WAVE_BREAK_FRACTION(h, 100.0f * Hmax, L, gamma, q2);
  EXPECT_GT(q1, Qb);
  EXPECT_GT(q2, q1);
  EXPECT_NEAR(q2, 1.0f, 1e-3f);
  // Hmax = H sqrt(-ln Qb) with H = 1.
  WAVE_BREAK_FRACTION(1.0f, 1.0f, 1000.0f, 0.78f, Qb);
  EXPECT_NEAR(std::sqrt(-std::log(Qb)), 0.78, 1e-3);
}

// Without current the root of the dispersion relation; a runaway iterate gives exactly twice the
// explicit estimate; a NaN iterate reports six lines on console and log and gives the estimate;
// the default tolerance is 0.001.
TEST_F(WavePhysics, WaveNumberSolver) {
  const float omega = 6.2831855f / 10.0f;
  const float k = wavenumber(omega, 0.4f, 10.0f, 0.0f, 0.0f, 1e-6f);
  EXPECT_NEAR(9.81f * k * std::tanh(k * 10.0f) / (omega * omega), 1.0f, 1e-5f);
  EXPECT_NEAR(k, 0.06802f, 1e-5f);
  EXPECT_NEAR(k, exact_k(omega, 10.0), 1e-6);

  // The explicit estimate k0 as the solver forms it.
  auto k0_of = [](float om, float h) {
    const float x = om * std::sqrt(h / 9.81f);
    return x * x / std::pow(1.0f - std::exp(-std::pow(x, 2.4908f)), 0.4015f) / h;
  };
  // A strong opposing current blocks 10 s waves in 10 m: the Newton iterate leaves the range.
  const float kb = wavenumber(omega, 0.0f, 10.0f, -6.0f, 0.0f);
  EXPECT_EQ(kb, 2.0f * k0_of(omega, 10.0f));
  // The same current across the waves does not enter.
  EXPECT_EQ(wavenumber(omega, 0.0f, 10.0f, 0.0f, -6.0f, 1e-6f), wavenumber(omega, 0.0f, 10.0f, 0.0f, 0.0f, 1e-6f));
  // A following current lengthens the waves: the Doppler root, checked in double.
  const float kf = wavenumber(omega, 0.0f, 10.0f, 1.0f, 0.0f, 1e-6f);
  const double sig = omega - kf * 1.0;
  EXPECT_NEAR(9.81 * kf * std::tanh(kf * 10.0) / (sig * sig), 1.0, 1e-5);
  EXPECT_LT(kf, k);

  // Default tolerance: stops where 0.001 stops (a deep-water start converges in one step less).
  for (const float h : {3.0f, 10.0f, 40.0f}) {
    EXPECT_EQ(wavenumber(2.0f, 0.3f, h, 0.5f, 0.2f), wavenumber(2.0f, 0.3f, h, 0.5f, 0.2f, 0.001f)) << h;
  }
  bool differs = false;
  for (const float h : {3.0f, 10.0f, 40.0f})
    differs = differs || wavenumber(2.0f, 0.3f, h, 0.5f, 0.2f) != wavenumber(2.0f, 0.3f, h, 0.5f, 0.2f, 1e-7f);
  EXPECT_TRUE(differs) << "the tolerance never mattered: the default case proves nothing";

  // NaN: a current that is not a number.
  ConsoleCapture cap;
  const float nan = std::nanf("");
  const float kn = wavenumber(omega, 0.5f, 10.0f, nan, 0.0f);
  EXPECT_EQ(kn, k0_of(omega, 10.0f));
  const std::vector<std::string> lines = cap.lines();
  ASSERT_EQ(lines.size(), 6u);
  EXPECT_EQ(lines[0], "ERROR: Calculated NaN value for wk in wavenumber");
  const char* labels[] = {"wa=", "wd=", "h=", "u=", "v="};
  for (int n = 0; n < 5; ++n) EXPECT_EQ(lines[static_cast<size_t>(n + 1)].rfind(labels[n], 0), 0u) << lines[n + 1];
  EXPECT_NE(lines[4].find("NaN"), std::string::npos);
  EXPECT_EQ(log(), lines);
}

// The blocking solver (gravity 9.806, tolerance 1e-4) and the wave-length solver.
TEST_F(WavePhysics, BlockingAndLengthSolvers) {
  const float omega = 6.2831855f / 8.0f;
  float k = 0, sigma = 0, c = 0, cg = 0;
  {
    ConsoleCapture cap;
    WAVENUMBER_BLOCKING(omega, 0.2f, 6.0f, 0.0f, 0.0f, k, sigma, c, cg);
    EXPECT_TRUE(cap.lines().empty());
  }
  const double ke = exact_k(omega, 6.0, 9.806);
  EXPECT_NEAR(k, ke, 1e-5);
  EXPECT_EQ(sigma, omega);
  EXPECT_NEAR(c, omega / ke, 1e-4);
  EXPECT_NEAR(cg, omega / ke * (0.5 + ke * 6.0 / std::sinh(2.0 * ke * 6.0)), 1e-4);

  {
    ConsoleCapture cap;
    WAVENUMBER_BLOCKING(omega, 0.0f, 6.0f, -6.0f, 0.0f, k, sigma, c, cg);
    const std::vector<std::string> lines = cap.lines();
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(lines[0], "WARNING: Wave blocking detected in wavenumber");
    EXPECT_EQ(lines[5].rfind("v=", 0), 0u);
    const float x = omega * std::sqrt(6.0f / 9.806f);
    const float k0 = x * x / std::pow(1.0f - std::exp(-std::pow(x, 2.4908f)), 0.4015f) / 6.0f;
    EXPECT_EQ(k, 2.5f * k0);
    EXPECT_EQ(log(), lines);
  }

  const float L = WAVE_LENGTH_CURRENT(omega, 0.2f, 6.0f, 0.0f, 0.0f);
  EXPECT_NEAR(L, 2.0 * kPiD / ke, 0.01);
  EXPECT_EQ(L, WAVE_LENGTH_CURRENT(omega, 0.2f, 6.0f, 0.0f, 0.0f, 0.001f));
  // Blocked waves: no convergence, length 0.
  EXPECT_EQ(WAVE_LENGTH_CURRENT(omega, 0.0f, 6.0f, -6.0f, 0.0f), 0.0f);
}

// The spectrum's orbital velocity against the same sum in double with exact wave numbers; the
// cross component of the current does not enter.
TEST_F(WavePhysics, OrbitalVelocityOfASpectrum) {
  const float Hs = 1.5f, Tp = 9.0f, h = 6.0f;
  double sum = 0.0;
  const double fp = 1.0 / Tp;
  for (int n = 0; n <= 96; ++n) {
    const double f = (0.2 + 0.05 * n) * fp;
    const double s = f <= fp ? 0.0098 : 0.0162;
    const double S = 0.20519374 * Hs * Hs * std::pow(fp, 4) * std::pow(f, -5) * std::exp(-1.25 * std::pow(fp / f, 4)) *
                     std::pow(3.3, std::exp(-(f / fp - 1) * (f / fp - 1) / s));
    const double om = 2.0 * kPiD * f;
    const double kh = std::min(exact_k(om, h) * h, 10.0);
    sum += S * std::pow(om / std::sinh(kh), 2);
  }
  const double want = std::sqrt(2.0 * sum * 0.05 * fp);
  float ub = 0.0f, ub2 = 0.0f;
  WAVE_ORBITAL_SPECTRUM(Hs, Tp, h, 0.0f, 0.0f, ub);
  EXPECT_NEAR(ub, want, 2e-3 * want);
  WAVE_ORBITAL_SPECTRUM(Hs, Tp, h, 0.0f, 2.0f, ub2);
  EXPECT_EQ(ub, ub2);
  WAVE_ORBITAL_SPECTRUM(Hs, Tp, h, 0.5f, 0.0f, ub2);
  EXPECT_NE(ub, ub2);
}

// Small waves are nearly sinusoidal (the linear shallow-water length, shape 1/8); high ones are
// sharper and faster; every pass is written; the outputs agree with each other.
TEST_F(WavePhysics, CnoidalWave) {
  struct Case {
    float H, h, T;
  };
  for (const Case& cs : {Case{0.05f, 5.0f, 10.0f}, Case{0.8f, 2.0f, 12.0f}}) {
    ConsoleCapture cap;
    float Ur = 0, L = 0, C = 0, shape = 0;
    CNOIDAL_WAVE(cs.H, cs.h, cs.T, Ur, L, C, shape);
    const std::vector<std::string> lines = cap.lines();
    ASSERT_GE(lines.size(), 1u);
    ASSERT_LE(lines.size(), 10u);
    for (const std::string& l : lines) {
      EXPECT_NE(l.find("i = "), std::string::npos) << l;
      EXPECT_NE(l.find(", em1 = "), std::string::npos) << l;
      EXPECT_NE(l.find(", Ur = "), std::string::npos) << l;
    }
    EXPECT_NEAR(Ur, cs.H * L * L / (cs.h * cs.h * cs.h), 2e-3f * Ur);
    EXPECT_NEAR(C * cs.T, L, 1e-4f * L);
    EXPECT_LE(shape, 0.125f);
    const float c0 = std::sqrt(9.81f * cs.h);
    if (cs.H / cs.h < 0.02f) {
      EXPECT_NEAR(shape, 0.125f, 1e-3f);
      // The long-wave limit keeps the leading dispersion term, c0 (1 - (kh)^2 / 6): the linear
      // length to within a percent.
      const double Llin = 2.0 * kPiD / exact_k(2.0 * kPiD / cs.T, cs.h);
      EXPECT_NEAR(L, Llin, 0.01 * Llin);
      EXPECT_LT(L, c0 * cs.T);
    } else {
      EXPECT_GT(Ur, 100.0f);
      EXPECT_LT(shape, 0.1f);
      EXPECT_GT(C, c0);
      // A solitary wave's speed sqrt(g (h + H)) bounds a cnoidal train's from above.
      EXPECT_LT(C, std::sqrt(9.81f * (cs.h + cs.H)));
    }
  }
}

TEST_F(WavePhysics, BreakDissipation) {
  hydro.rhow = 1025.0f;
  // Small waves do not break (Qb below 0.5).
  EXPECT_EQ(WAVE_BREAK_DISSIPATION(5.0f, 0.5f, 8.0f, 50.0f), 0.0f);
  const double h = 2.0, H = 2.0, T = 8.0, L = 35.0;
  const double Hm = 0.14 * L * std::tanh((2.0 * kPiD * h / L) * (0.78 / 0.88));
  const double b2 = (H / std::sqrt(2.0)) * (H / std::sqrt(2.0)) / (Hm * Hm);
  const double Qb = std::exp((0.9698 * b2 - 1.0) / (0.6574 * b2));
  ASSERT_GE(Qb, 0.5);
  const double want = 0.25 * Qb * 1025.0 * 9.81 * Hm * Hm / T;
  EXPECT_NEAR(WAVE_BREAK_DISSIPATION(2.0f, 2.0f, 8.0f, 35.0f), want, 1e-5 * want);
}

// ---- Wave-grid fields -------------------------------------------------------------------------

// A wave grid of ni x nj points spaced dx by dy, depth h everywhere, waves of height H(i) along
// the direction theta, period T, no current.
void wave_grid(int ni, int nj, float dx, float dy, float h) {
  COUPLING_DATA& c = coupling;
  c.niw = ni;
  c.njw = nj;
  c.nijw = ni * nj;
  WAVEGRID_ALLOC();
  for (Array2<float>* a : {&c.htot_wav, &c.u_wav, &c.v_wav}) a->resize(ni, nj);
  c.htot_wav.fill(h);
  roller.dx2.resize(ni);
  roller.dy2.resize(nj);
  for (int i = 1; i <= ni; ++i) roller.dx2(i) = (i == 1 || i == ni) ? dx : 2.0f * dx;
  for (int j = 1; j <= nj; ++j) roller.dy2(j) = (j == 1 || j == nj) ? dy : 2.0f * dy;
}

void set_waves(float T, float theta, const std::function<float(int, int)>& H) {
  WAVEGRID_FIELDS& g = wavegrid;
  for (int j = 1; j <= coupling.njw; ++j)
    for (int i = 1; i <= coupling.niw; ++i) {
      g.wheight(i, j) = H(i, j);
      g.wperiod(i, j) = T;
      g.wcos(i, j) = std::cos(theta);
      g.wsin(i, j) = std::sin(theta);
    }
}

// The shared wave model's wave number of the point (what the wave grid's formulas use).
float grid_k(float T, float theta, float h) {
  float c = 0, cg = 0, sigma = 0, k = 0;
  DISPERSION_CURRENT(theta, h, 0.0f, 0.0f, 6.2831855f / T, c, cg, sigma, k);
  return k;
}

// Edges and grids below 3 x 3 keep their forcing; uniform waves give no correction; a point
// drier than 0.01 m carries no flux into its neighbours' differences.
TEST_F(WavePhysics, MassFluxForcing) {
  const float h = 3.0f, T = 8.0f, theta = 0.5f;
  for (const auto& [ni, nj] : {std::pair{2, 5}, std::pair{5, 2}, std::pair{1, 1}}) {
    wave_grid(ni, nj, 10.0f, 10.0f, h);
    set_waves(T, theta, [](int i, int j) { return 0.5f + 0.1f * i + 0.05f * j; });
    wavegrid.wxrs1.fill(0.25f);
    wavegrid.wyrs1.fill(-0.5f);
    WAVE_FLUX_FORCING();
    for (float v : std::vector<float>(wavegrid.wxrs1.data(), wavegrid.wxrs1.data() + wavegrid.wxrs1.size()))
      EXPECT_EQ(v, 0.25f);
    for (float v : std::vector<float>(wavegrid.wyrs1.data(), wavegrid.wyrs1.data() + wavegrid.wyrs1.size()))
      EXPECT_EQ(v, -0.5f);
  }

  wave_grid(6, 5, 10.0f, 8.0f, h);
  set_waves(T, theta, [](int, int) { return 1.2f; });
  wavegrid.wxrs1.fill(0.25f);
  wavegrid.wyrs1.fill(-0.5f);
  WAVE_FLUX_FORCING();
  for (int j = 1; j <= 5; ++j)
    for (int i = 1; i <= 6; ++i) {
      EXPECT_EQ(wavegrid.wxrs1(i, j), 0.25f);
      EXPECT_EQ(wavegrid.wyrs1(i, j), -0.5f);
    }

  // Point (4, 3) dry: its neighbours (3, 3) and (5, 3) along i, (4, 2) and (4, 4) along j see a
  // zero flux there. The flux of the others, from linear theory: us = cos 0.613125 H^2 / (c h).
  coupling.htot_wav(4, 3) = 0.009f;
  WAVE_FLUX_FORCING();
  const float k = grid_k(T, theta, h);
  const double cph = (6.2831855 / k) / T;
  const double q = 0.613125 * 1.2 * 1.2 / (cph * h);
  const double us = std::cos(theta) * q, vs = std::sin(theta) * q;
  const double axx = h * us * us, axy = h * us * vs, ayy = h * vs * vs;
  auto near = [](double a, double b) { return std::fabs(a - b) <= 1e-6 + 1e-4 * std::fabs(b); };
  // Behind the dry point along i the difference loses its far term, ahead of it the near one.
  EXPECT_TRUE(near(wavegrid.wxrs1(3, 3), 0.25 + axx / 20.0)) << wavegrid.wxrs1(3, 3);
  EXPECT_TRUE(near(wavegrid.wxrs1(5, 3), 0.25 - axx / 20.0)) << wavegrid.wxrs1(5, 3);
  EXPECT_TRUE(near(wavegrid.wyrs1(3, 3), -0.5 + axy / 20.0)) << wavegrid.wyrs1(3, 3);
  EXPECT_TRUE(near(wavegrid.wxrs1(4, 2), 0.25 + axy / 16.0)) << wavegrid.wxrs1(4, 2);
  EXPECT_TRUE(near(wavegrid.wyrs1(4, 4), -0.5 - ayy / 16.0)) << wavegrid.wyrs1(4, 4);
  // The dry point's own correction uses its neighbours, which are uniform.
  EXPECT_EQ(wavegrid.wxrs1(4, 3), 0.25f);
  EXPECT_EQ(wavegrid.wxrs1(2, 2), 0.25f);

  // A wet point where the wave model left no waves (height and period 0) carries no flux either,
  // instead of a frequency without bound turning its neighbours' forcing into NaN.
  coupling.htot_wav(4, 3) = h;
  wavegrid.wheight(4, 3) = 0.0f;
  wavegrid.wperiod(4, 3) = 0.0f;
  wavegrid.wxrs1.fill(0.25f);
  wavegrid.wyrs1.fill(-0.5f);
  WAVE_FLUX_FORCING();
  EXPECT_TRUE(near(wavegrid.wxrs1(3, 3), 0.25 + axx / 20.0)) << wavegrid.wxrs1(3, 3);
  EXPECT_TRUE(near(wavegrid.wyrs1(4, 4), -0.5 - ayy / 16.0)) << wavegrid.wyrs1(4, 4);
}

// Radiation stresses of a wave along x whose H^2 grows linearly: Fx = -dSxx/dx / rho with
// Sxx = E (2n - 1/2), E = rho g H^2 / 16; Fy = 0. The energy flux's divergence likewise.
TEST_F(WavePhysics, RadiationStressAndDissipationOnTheWaveGrid) {
  const float h = 4.0f, T = 7.0f, dx = 10.0f;
  hydro.rhow = 1025.0f;
  wave_grid(7, 4, dx, 10.0f, h);
  // H^2 = 0.5 + 0.02 x.
  set_waves(T, 0.0f, [&](int i, int) { return std::sqrt(0.5f + 0.02f * dx * static_cast<float>(i)); });
  wavegrid.wbreak.fill(1.0f);
  wavegrid.wbreak(3, 2) = 0.5f;
  WAVE_RADSTRESS_WAVEGRID();
  WAVE_DISS_WAVEGRID();
  const double k = grid_k(T, 0.0f, h), kh = k * h;
  const double n = 0.5 + kh / std::sinh(2.0 * kh);
  const double dE = 0.613125 * 0.02;  // d(E / rho)/dx
  const double cgroup = (2.0 * kPiD / k) / T * n;
  for (int j = 1; j <= 4; ++j)
    for (int i = 2; i <= 6; ++i) {
      EXPECT_NEAR(wavegrid.wxrs1(i, j), -dE * (2.0 * n - 0.5), 2e-4 * dE) << i << " " << j;
      EXPECT_NEAR(wavegrid.wyrs1(i, j), 0.0, 1e-9) << i << " " << j;
      const double diss = 1025.0 * dE * cgroup * wavegrid.wbreak(i, j);
      EXPECT_NEAR(wavegrid.wdissip(i, j), diss, 2e-4 * diss) << i << " " << j;
    }
  // A dry point (below 0.01 m) carries no stress.
  coupling.htot_wav(4, 2) = 0.005f;
  WAVE_RADSTRESS_WAVEGRID();
  const double S2 = 1025.0 * 0.613125 * (0.5 + 0.02 * dx * 2) * (2.0 * n - 0.5);
  EXPECT_NEAR(wavegrid.wxrs1(3, 2), S2 / (2.0 * dx) / 1025.0, 1e-4 * S2 / 1025.0);
}

// Radiation stresses on the flow cells: uniform waves give no force; H^2 growing along x gives
// -dSxx/dx; a force that is not a number is reported, with the pause line, and the run goes on.
TEST_F(WavePhysics, RadiationStressOnTheFlowGrid) {
  support::make_uniform_cart(8, 5, 10.0f);
  support::numerics_state();
  COUPLING_ALLOC();
  WAVE_FORCING_FIELDS& w = wavefields;
  const float h = 3.0f, L = 40.0f;
  const double kh = 2.0 * kPiD / L * h, n = 0.5 + kh / std::sinh(2.0 * kh);
  for (int c = 1; c <= grid.ncellsD; ++c) {
    flow.h(c) = h;
    w.Wlen(c) = L;
    w.Whgt(c) = std::sqrt(0.5f + 0.01f * grid.x(c));
    w.wunitx(c) = 1.0f;
    w.wunity(c) = 0.0f;
  }
  {
    ConsoleCapture cap;
    WAVE_STRESS_FLOWGRID();
    EXPECT_TRUE(cap.lines().empty());
  }
  const double want = -0.613125 * 0.01 * (2.0 * n - 0.5);
  // Cells away from the edges, whose differences span active cells only.
  int checked = 0;
  for (int c = 1; c <= grid.ncells; ++c) {
    bool inner = true;
    for (int k = 1; k <= grid.ncface(c); ++k) inner = inner && grid.cell2cell(c, k) >= 1 && grid.cell2cell(c, k) <= grid.ncells;
    if (!inner) continue;
    EXPECT_NEAR(w.wavestrx(c), want, 1e-4 * std::fabs(want)) << c;
    EXPECT_NEAR(w.wavestry(c), 0.0, 1e-7) << c;
    ++checked;
  }
  EXPECT_EQ(checked, 6 * 3);

  flow.h(12) = std::nanf("");  // the stresses of that cell, and so its neighbours' forces, are not numbers
  ConsoleCapture cap;
  WAVE_STRESS_FLOWGRID();
  const std::vector<std::string> lines = cap.lines();
  ASSERT_GE(lines.size(), 14u);
  EXPECT_EQ(lines[0], "ERROR: Found NaN");
  EXPECT_EQ(lines[1].rfind("i:          ", 0), 0u);
  EXPECT_EQ(lines[12].rfind("Syy(i):     ", 0), 0u);
  EXPECT_EQ(lines[13], "  Press any key to continue");
}

}  // namespace
}  // namespace tav
