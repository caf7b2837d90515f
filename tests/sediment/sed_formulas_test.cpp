// The sediment formula library against published values (quartz in fresh water: rho_w 1000,
// s = 2.65, nu = 1e-6, g = 9.81) and values worked out by hand from the formulas' published forms.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "sediment/sediment.h"

namespace tav {
namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// The constants as the set-up derives them for quartz in fresh water, with A = 0.5 for Watanabe.
SED_CONSTANTS quartz() {
  SED_PARAMS p;
  p.sub_gravity = (2650.0f / 1000.0f - 1.0f) * 9.81f;
  p.watanabe_factor = 0.5f / 1000.0f / 9.81f;
  HYDRO_PARAMS hp;
  hp.rhow = 1000.0f;
  hp.viscw = 1e-6f;
  return sed_constants(p, hp);
}

const SED_CONSTANTS c = quartz();

// The dimensionless grain size of a diameter, as the set-up forms it.
float dstar(float d) { return d * std::cbrt(c.sub_gravity) / std::pow(c.viscw, 0.6666667f); }

float rel(float got, float want) { return std::abs(got - want) / std::abs(want); }

TEST(SedConstants, TakenFromTheSettingsAndTheWater) {
  EXPECT_FLOAT_EQ(c.sub_gravity, 16.1865f);
  EXPECT_EQ(c.rhow, 1000.0f);
  EXPECT_EQ(c.viscw, 1e-6f);
  EXPECT_FLOAT_EQ(c.watanabe_factor, 0.5f / 9810.0f);
}

// ---- Settling --------------------------------------------------------------------------------

// Columns: Soulsby (1997), Wu and Wang (2006) at Sp 0.7, Van Rijn (1984), Ferguson and Church
// (2004, C1 = 18, C2 = 1).
TEST(FallVelocity, PublishedColumns) {
  struct Row {
    float d, soulsby, wu, vanrijn, ferguson;
  };
  for (const Row& r : {Row{0.0001f, 0.00789f, 0.00598f, 0.00899f, 0.00753f},
                       Row{0.0002f, 0.02617f, 0.02001f, 0.02574f, 0.02324f},
                       Row{0.0005f, 0.0737f, 0.0651f, 0.0722f, 0.0711f},
                       Row{0.001f, 0.1204f, 0.1188f, 0.1176f, 0.1263f}}) {
    const float D = dstar(r.d);
    const float ws = FALLVEL_SOULSBY(c.viscw, r.d, D, 0.0f);
    EXPECT_LT(rel(ws, r.soulsby), 0.005f) << r.d;
    EXPECT_LT(rel(FALLVEL_WU(c, 0.7f, r.d, D), r.wu), 0.005f) << r.d;
    EXPECT_LT(rel(FALLVEL_VANRIJN(c, c.viscw, r.d), r.vanrijn), 0.005f) << r.d;
    EXPECT_LT(rel(ws, r.vanrijn), 0.15f) << r.d;
    EXPECT_LT(rel(ws, r.ferguson), 0.15f) << r.d;
  }
}

// Soulsby: for small grains sqrt(107.3296 + 1.049 D*^3) - 10.36 -> D*^3 / 19.75, that is 18/19.75
// of Stokes' velocity; for large ones ws -> sqrt(1.049 (s-1) g d) = 1.024 sqrt((s-1) g d).
// Hindering: (1 - cv)^4.7 slows the fall.
TEST(FallVelocity, SoulsbyLimits) {
  const float d_small = 0.5f / dstar(1.0f);  // D* = 0.5
  const float stokes = c.sub_gravity * d_small * d_small / (18.0f * c.viscw);
  EXPECT_NEAR(FALLVEL_SOULSBY(c.viscw, d_small, 0.5f, 0.0f) / stokes, 18.0f / 19.75f, 1e-3f);
  const float d_large = 1e4f / dstar(1.0f);  // D* = 1e4
  EXPECT_NEAR(FALLVEL_SOULSBY(c.viscw, d_large, 1e4f, 0.0f) / std::sqrt(c.sub_gravity * d_large),
              std::sqrt(1.049f), 1e-4f);
  EXPECT_NEAR(std::sqrt(1.049f), 1.024f, 5e-4f);
  const float D = dstar(0.0002f);
  EXPECT_LT(FALLVEL_SOULSBY(c.viscw, 0.0002f, D, 0.1f), FALLVEL_SOULSBY(c.viscw, 0.0002f, D, 0.0f));
}

TEST(FallVelocity, WuShapeCoefficients) {
  const WuShape s = wu_shape(0.7f);
  EXPECT_NEAR(s.M, 33.94f, 0.005f);
  EXPECT_NEAR(s.N, 0.982f, 0.0005f);
  EXPECT_NEAR(s.n, 1.33f, 1e-6f);
  // Rounder grains fall faster.
  const float D = dstar(0.0005f);
  EXPECT_GT(FALLVEL_WU(c, 1.0f, 0.0005f, D), FALLVEL_WU(c, 0.5f, 0.0005f, D));
}

// Stokes' law for every silt and very fine sand, 0.05 mm included (1.1 sqrt((s-1) g d) there
// would be 0.031 m/s, fourteen times too fast); 1.1 sqrt((s-1) g d) above 1 mm.
TEST(FallVelocity, VanRijnBranches) {
  for (float d : {1e-5f, 5e-5f, 6.5e-5f, 1e-4f}) {
    EXPECT_LT(rel(FALLVEL_VANRIJN(c, c.viscw, d), c.sub_gravity * d * d / (18.0f * c.viscw)), 1e-6f) << d;
  }
  EXPECT_NEAR(FALLVEL_VANRIJN(c, c.viscw, 5e-5f), 0.0022481f, 1e-6f);
  EXPECT_LT(rel(FALLVEL_VANRIJN(c, c.viscw, 0.002f), 1.1f * std::sqrt(c.sub_gravity * 0.002f)), 1e-6f);
}

// ---- Threshold of motion -----------------------------------------------------------------------

// Values quoted to four decimals: within half a unit of the last.
TEST(CriticalShields, Soulsby) {
  EXPECT_NEAR(CRITSHIELDS_SOULSBY(1.0f), 0.1375f, 5e-5f);
  EXPECT_NEAR(CRITSHIELDS_SOULSBY(10.0f), 0.0330f, 5e-5f);
  struct VanRijn {
    float D, theta;
  };
  for (const VanRijn& v : {VanRijn{4.0f, 0.0600f}, VanRijn{10.0f, 0.0321f}, VanRijn{20.0f, 0.0296f},
                           VanRijn{100.0f, 0.0494f}}) {
    EXPECT_LT(rel(CRITSHIELDS_SOULSBY(v.D), v.theta), 0.10f) << v.D;
  }
  EXPECT_NEAR(CRITSHIELDS_SOULSBY(1e5f), 0.055f, 1e-5f);
}

TEST(CriticalShields, WuBranches) {
  EXPECT_EQ(CRITSHIELDS_WU(1.5f), 0.131f * std::pow(1.5f, -0.55f));  // the second branch
  EXPECT_EQ(CRITSHIELDS_WU(1.0f), 0.126f);
  EXPECT_EQ(CRITSHIELDS_WU(150.0f), 0.052f);
  EXPECT_EQ(CRITSHIELDS_WU(1e4f), 0.052f);
  EXPECT_EQ(CRITSHIELDS_WU(kNaN), 0.052f);
  // Each switch point against the value just below it: the curve's pieces meet within 1%.
  for (float D : {1.5f, 10.0f, 20.0f, 40.0f, 150.0f}) {
    const float below = CRITSHIELDS_WU(std::nextafter(D, 0.0f));
    EXPECT_LT(rel(CRITSHIELDS_WU(D), below), 0.01f) << D;
    EXPECT_NE(CRITSHIELDS_WU(D), below) << D;  // a different branch, not the same one continued
  }
}

// Hand-worked at h = 2 m: Soulsby for 0.2 mm (D* = 5.0592, theta_cr = 0.0532); Van Rijn for 0.2 mm
// under d90 0.4 mm and for 0.5 mm (the coarse branch, though the fine one differs only by 4e-4 of
// it there) under d90 1 mm; the wave threshold at T = 8 s.
TEST(CriticalVelocity, HandWorked) {
  EXPECT_LT(rel(CRITVEL_SOULSBY(c, 0.0002f, dstar(0.0002f), 2.0f), 0.3243140f), 2e-6f);
  EXPECT_LT(rel(CRITVEL_VANRIJN(0.0002f, 0.0004f, 2.0f), 0.3486816f), 2e-6f);
  EXPECT_LT(rel(CRITVEL_VANRIJN(0.0005f, 0.001f, 2.0f), 0.3469041f), 2e-6f);
  EXPECT_LT(rel(CRITVEL_WAVE_VANRIJN(c, 0.0002f, 8.0f), 0.1801407f), 2e-6f);
  EXPECT_LT(rel(CRITVEL_WAVE_VANRIJN(c, 0.0005f, 8.0f), 0.2365541f), 2e-6f);  // fine form: 0.2437
}

// ---- Load rates --------------------------------------------------------------------------------

// Every routine writes both its outputs, whatever the case: start them as NaN.
struct Rates {
  float qb = kNaN, qs = kNaN;
};

TEST(LoadRates, NoCurrentMovesNothing) {
  const float d = 0.0002f, D = dstar(d);
  Rates a, b, e, f;
  LOADRATE_SOULSBY_WAVE(c, 2.0f, 0.0f, 0.003f, 1.5f, d, d, D, 1.0f, a.qb, a.qs);
  LOADRATE_SOULSBY(c, 2.0f, 0.0f, d, d, D, 1.0f, b.qb, b.qs);
  LOADRATE_VANRIJN_WAVE(c, 2.0f, 0.0f, 1.5f, 8.0f, d, d, D, 1.0f, e.qb, e.qs);
  LOADRATE_VANRIJN(c, 2.0f, 0.0f, d, d, D, 1.0f, f.qb, f.qs);
  for (const Rates& r : {a, b, e, f}) {
    EXPECT_EQ(r.qb, 0.0f);
    EXPECT_EQ(r.qs, 0.0f);
  }
  float tau = 0.0f, q = kNaN;
  WAVESTRESS_WATANABE(c, d, 0.0f, 0.0f, 1.5f, 8.0f, tau);
  EXPECT_GT(tau, 1.0f);  // the waves alone exceed the threshold
  LOADRATE_WATANABE(c, 0.0f, tau, 0.1f, 1.0f, q);
  EXPECT_EQ(q, 0.0f);
}

// At exactly sqrt(xi) Ucr nothing moves (the test is >=), just above it both loads do; xi = 4
// doubles the critical velocity. 0.5 mm sand takes the coarse threshold.
TEST(LoadRates, Threshold) {
  for (float d : {0.0002f, 0.0005f}) {
    const float D = dstar(d), h = 2.0f, xi = 1.7f;
    const float ucr = std::sqrt(xi) * CRITVEL_VANRIJN(d, d, h);
    Rates at, above, vat, vabove;
    LOADRATE_SOULSBY(c, h, ucr, d, d, D, xi, at.qb, at.qs);
    LOADRATE_SOULSBY(c, h, std::nextafter(ucr, 1.0f), d, d, D, xi, above.qb, above.qs);
    LOADRATE_VANRIJN(c, h, ucr, d, d, D, xi, vat.qb, vat.qs);
    LOADRATE_VANRIJN(c, h, std::nextafter(ucr, 1.0f), d, d, D, xi, vabove.qb, vabove.qs);
    EXPECT_EQ(at.qb, 0.0f);
    EXPECT_EQ(at.qs, 0.0f);
    EXPECT_EQ(vat.qb, 0.0f);
    EXPECT_EQ(vat.qs, 0.0f);
    EXPECT_GT(above.qb, 0.0f);
    EXPECT_GT(above.qs, 0.0f);
    EXPECT_GT(vabove.qb, 0.0f);
    EXPECT_GT(vabove.qs, 0.0f);
  }
  const float d = 0.0002f, U = 1.5f * CRITVEL_VANRIJN(d, d, 2.0f);
  Rates one, four;
  LOADRATE_SOULSBY(c, 2.0f, U, d, d, dstar(d), 1.0f, one.qb, one.qs);
  LOADRATE_SOULSBY(c, 2.0f, U, d, d, dstar(d), 4.0f, four.qb, four.qs);
  EXPECT_GT(one.qb, 0.0f);
  EXPECT_EQ(four.qb, 0.0f);
  EXPECT_EQ(four.qs, 0.0f);
}

// Hand-worked, h = 2 m, 0.2 mm. Soulsby for U = 1 m/s (Ucr 0.37309, X = 11.0229): qb 5.02435e-5
// and qs 2.87635e-4 m^2/s. Van Rijn with waves for U 0.5, Uw 0.4, T 8 s, d90 0.3 mm: Ucr,c 0.35881
// and Ucr,w 0.18014 blend with beta = 5/9 to 0.27940, Ue = 0.66: qb 4.11296e-6, qs 4.34144e-5.
TEST(LoadRates, HandWorked) {
  const float d = 0.0002f, D = dstar(d);
  Rates s, v;
  LOADRATE_SOULSBY(c, 2.0f, 1.0f, d, d, D, 1.0f, s.qb, s.qs);
  EXPECT_LT(rel(s.qb, 5.024348e-5f), 1e-5f);
  EXPECT_LT(rel(s.qs, 2.876354e-4f), 1e-5f);
  LOADRATE_VANRIJN_WAVE(c, 2.0f, 0.5f, 0.4f, 8.0f, d, 0.0003f, D, 1.0f, v.qb, v.qs);
  EXPECT_LT(rel(v.qb, 4.112960e-6f), 1e-5f);
  EXPECT_LT(rel(v.qs, 4.341440e-5f), 1e-5f);
}

// Waves stir, the current carries: the Soulsby rates with waves are U/Ue times the current-only
// rates at the speed Ue = sqrt(U^2 + 0.018/Cd Urms^2). Van Rijn without wave motion is the
// current-only routine, to the bit.
TEST(LoadRates, WaveForms) {
  const float d = 0.0003f, D = dstar(d), h = 1.5f, U = 0.6f, Cd = 0.003f, Urms = 0.3f;
  const float Ue = std::sqrt(U * U + 0.018f / Cd * Urms * Urms);
  Rates w, s;
  LOADRATE_SOULSBY_WAVE(c, h, U, Cd, Urms, d, d, D, 1.0f, w.qb, w.qs);
  LOADRATE_SOULSBY(c, h, Ue, d, d, D, 1.0f, s.qb, s.qs);
  EXPECT_LT(rel(w.qb, s.qb * U / Ue), 1e-6f);
  EXPECT_LT(rel(w.qs, s.qs * U / Ue), 1e-6f);
  Rates vw, v;
  LOADRATE_VANRIJN_WAVE(c, h, U, 0.0f, 8.0f, d, 0.0004f, D, 1.3f, vw.qb, vw.qs);
  LOADRATE_VANRIJN(c, h, U, d, 0.0004f, D, 1.3f, v.qb, v.qs);
  EXPECT_GT(v.qb, 0.0f);
  EXPECT_EQ(vw.qb, v.qb);
  EXPECT_EQ(vw.qs, v.qs);
}

// Watanabe: a small orbital excursion is held at a = 1, fw = exp(-0.8); 0.2 mm, Uw 0.5 m/s, T 8 s
// gives a = 1273.24, fw = 0.0068492, tau_w = 0.85615 Pa, combined with tau_c 0.5 Pa at 0.6 rad
// to 1.29985 Pa. The rate is (tau - xi tau_cr) A/(rho_w g) U, nothing below xi tau_cr.
TEST(LoadRates, Watanabe) {
  float tau = kNaN;
  WAVESTRESS_WATANABE(c, 0.001f, 0.0f, 0.0f, 0.001f, 1.0f, tau);
  EXPECT_LT(rel(tau, 0.5f * 1000.0f * std::exp(-0.8f) * 1e-6f), 1e-6f);
  WAVESTRESS_WATANABE(c, 0.0002f, 0.5f, 0.6f, 0.5f, 8.0f, tau);
  EXPECT_LT(rel(tau, 1.2998490f), 1e-5f);
  float q = kNaN;
  LOADRATE_WATANABE(c, 0.7f, 1.3f, 0.2f, 2.0f, q);
  EXPECT_LT(rel(q, 3.2110092e-5f), 1e-6f);
  LOADRATE_WATANABE(c, 0.7f, 1.3f, 0.7f, 2.0f, q);
  EXPECT_EQ(q, 0.0f);
}

// ---- Adaptation --------------------------------------------------------------------------------

// Lin: 3.25 + 0.55 ln(0.0315 / 0.02) = 3.4998; raised to 0.1 for slow settling, capped at 30
// with no shear to speak of.
TEST(Adaptation, Lin) {
  EXPECT_NEAR(ADAPTCOEF_LIN(0.0315f, 0.05f), 3.49984f, 2e-5f);
  EXPECT_EQ(ADAPTCOEF_LIN(1e-6f, 0.05f), 0.1f);
  EXPECT_EQ(ADAPTCOEF_LIN(0.0f, 0.05f), 0.1f);
  EXPECT_EQ(ADAPTCOEF_LIN(0.1f, 1e-30f), 30.0f);
}

// Galappatti: h 5, U 1, ws 0.0315, u* 0.05 give E = -1.84213 and T = 100 exp(E) = 15.849 s; never
// below 0.2 s, also in still water, where the fit is not a number.
TEST(Adaptation, Galappatti) {
  EXPECT_NEAR(ADAPTTIME_GALLAPPATTI(5.0f, 1.0f, 0.0315f, 0.05f), 15.849f, 0.002f);
  EXPECT_EQ(ADAPTTIME_GALLAPPATTI(1e-4f, 1.0f, 0.0315f, 0.05f), 0.2f);
  EXPECT_EQ(ADAPTTIME_GALLAPPATTI(5.0f, 0.0f, 0.0315f, 0.05f), 0.2f);
  for (float h : {0.01f, 0.3f, 2.0f, 20.0f})
    for (float U : {0.01f, 0.2f, 1.0f, 3.0f})
      for (float ws : {1e-4f, 0.01f, 0.1f})
        for (float us : {0.001f, 0.02f, 0.2f}) EXPECT_GE(ADAPTTIME_GALLAPPATTI(h, U, ws, us), 0.2f);
}

// Armanini and Di Silvio with the natural logarithm: delta 3.2e-10 at h 5 m over d90 0.5 mm puts
// alpha at 3e9 before the cap of 30. With 4h/d90 = 2 (Ch = 12.477, delta = 2.46727) and ws/u* =
// 0.5, alpha = 0.58907; from a level z = 0.01 m in 5 m (delta = 0.066), ws 0.02, u* 0.05: 2.32872.
TEST(Adaptation, Armanini) {
  EXPECT_EQ(ADAPTCOEF_ARMANINI(5.0f, 0.0005f, 0.0315f, 0.05f), 30.0f);
  EXPECT_LT(rel(ADAPTCOEF_ARMANINI(0.0005f, 0.001f, 0.025f, 0.05f), 0.5890722f), 2e-5f);
  EXPECT_LT(rel(ADAPTCOEF_ARMANINI_Z0(5.0f, 0.01f, 0.02f, 0.05f), 2.3287197f), 2e-5f);
  for (float h : {1e-5f, 1e-4f, 0.001f, 0.1f, 1.0f, 10.0f, 100.0f})
    for (float ratio : {0.0f, 0.01f, 0.1f, 0.5f, 1.0f, 5.0f, 50.0f}) {
      const float a = ADAPTCOEF_ARMANINI(h, 0.0004f, ratio * 0.05f, 0.05f);
      EXPECT_GE(a, 0.1f) << h << " " << ratio;
      EXPECT_LE(a, 30.0f) << h << " " << ratio;
      const float z = ADAPTCOEF_ARMANINI_Z0(1.0f, h, ratio * 0.05f, 0.05f);
      EXPECT_GE(z, 0.1f) << h << " " << ratio;
      EXPECT_LE(z, 30.0f) << h << " " << ratio;
    }
}

// ---- Geometry ----------------------------------------------------------------------------------

TEST(SizeClasses, DiametersAndLimits) {
  Array1<float> lim(2), d(1);
  lim(1) = 0.1f;
  lim(2) = 0.4f;
  SIZE_DIAM_FROM_LIMITS(1, lim, d);
  EXPECT_FLOAT_EQ(d(1), 0.2f);
  // A geometric series of diameters (ratio 2): limits at the half steps, and back.
  const int n = 5;
  Array1<float> dk(n), dl(n + 1), back(n);
  for (int k = 1; k <= n; ++k) dk(k) = 0.1f * std::pow(2.0f, static_cast<float>(k - 1));
  SIZE_LIMITS_FROM_DIAM(n, dk, dl);
  for (int k = 1; k <= n + 1; ++k) EXPECT_LT(rel(dl(k), 0.1f * std::pow(2.0f, k - 1.5f)), 1e-6f) << k;
  SIZE_DIAM_FROM_LIMITS(n, dl, back);
  for (int k = 1; k <= n; ++k) EXPECT_LT(rel(back(k), dk(k)), 1e-6f) << k;
  // One class: a class of zero width at its diameter; no class: nothing written.
  Array1<float> one(1), l1(2);
  one(1) = 0.3f;
  SIZE_LIMITS_FROM_DIAM(1, one, l1);
  EXPECT_EQ(l1(1), 0.3f);
  EXPECT_EQ(l1(2), 0.3f);
  d(1) = -1.0f;
  SIZE_DIAM_FROM_LIMITS(0, lim, d);
  EXPECT_EQ(d(1), -1.0f);
}

// Limits 0.1, 0.2, 0.4, 0.8 mm holding 0.2, 0.5, 0.3: the 45th percentile lies halfway (in the
// cumulative fraction) through the second class, at sqrt(0.2 0.4) = 0.28284 mm; 20% is the top of
// the first class; outside the material the outer limits.
TEST(SizeClasses, PercentileDiameter) {
  Array1<float> dl(4), p(3), d(3);
  const float lim[4] = {0.1f, 0.2f, 0.4f, 0.8f}, frac[3] = {0.2f, 0.5f, 0.3f};
  for (int k = 1; k <= 4; ++k) dl(k) = lim[k - 1];
  for (int k = 1; k <= 3; ++k) p(k) = frac[k - 1];
  SIZE_DIAM_FROM_LIMITS(3, dl, d);
  float dP = kNaN;
  SIZE_PERCENTILE_DIAM(3, d, dl, p, 0.45f, dP);
  EXPECT_LT(rel(dP, 0.2828427f), 1e-6f);
  SIZE_PERCENTILE_DIAM(3, d, dl, p, 0.2f, dP);
  EXPECT_LT(rel(dP, 0.2f), 1e-6f);
  SIZE_PERCENTILE_DIAM(3, d, dl, p, 0.0f, dP);
  EXPECT_EQ(dP, 0.1f);
  SIZE_PERCENTILE_DIAM(3, d, dl, p, 1.5f, dP);
  EXPECT_EQ(dP, 0.8f);
}

// ---- Bed slope, bed-load velocity, fits --------------------------------------------------------

// Dey with tan 32 degrees = 0.6249: a flat bed gives 1; a slope of 0.1 along and 0.2 across gives
// (1.16003)^0.75 (0.67995)^0.37 = 0.96910. The bed-load speed of 0.2 mm sand at four times the
// critical stress is 1.64 sqrt(16.1865 0.0002 3) = 0.16162 m/s; below the critical stress
// 1.64 sqrt(16.1865 0.0002 1e-15) = 2.95e-9, not zero.
TEST(OtherFormulas, DeyAndBedLoadVelocity) {
  EXPECT_EQ(BEDSLOPE_DEY_FACTOR(0.0f, 0.0f, 0.6249f), 1.0f);
  EXPECT_LT(rel(BEDSLOPE_DEY_FACTOR(0.1f, 0.2f, 0.6249f), 0.9690962f), 1e-5f);
  EXPECT_EQ(BEDSLOPE_DEY_FACTOR(0.1f, -0.2f, 0.6249f), BEDSLOPE_DEY_FACTOR(0.1f, 0.2f, 0.6249f));
  EXPECT_LT(rel(BEDLOAD_VELOCITY(c, 2.0f, 0.5f, 0.0002f), 0.1616203f), 1e-6f);
  const float creep = BEDLOAD_VELOCITY(c, 0.1f, 0.5f, 0.0002f);
  EXPECT_GT(creep, 0.0f);
  EXPECT_LT(rel(creep, 2.9507697e-9f), 1e-5f);
}

// 0.21 / 0.052^0.21 + 0.13 = 0.520714; sine ratio r = sin 0.5 / sin 1 = 0.569747 with c 0.3, e 0.8:
// 1.026303 for a > 0, and c + e r = -0.155798 for a = -0.5.
TEST(OtherFormulas, Fits) {
  EXPECT_LT(rel(INVERSE_POWER_FIT(0.05f), 0.5207137f), 1e-6f);
  EXPECT_LT(rel(SINE_RATIO_FIT(0.5f, 1.0f, 0.3f, 0.8f), 1.0263026f), 1e-5f);
  EXPECT_LT(rel(SINE_RATIO_FIT(-0.5f, 1.0f, 0.3f, 0.8f), -0.1557976f), 1e-5f);
}

}  // namespace
}  // namespace tav
