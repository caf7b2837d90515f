// The friction formulas against published values (Manning, the depth-averaged log law, Soulsby's
// wave-current stresses) and against the fits written out in double precision here.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "grid/grid.h"
#include "hydro/friction.h"
#include "hydro/hydro.h"

namespace tav {
namespace {

class FrictionFormulas : public ::testing::Test {
 protected:
  void SetUp() override {
    fric = FRIC_PARAMS{};
    meanstress = MEANSTRESS_COEFS{};
    hydro = HYDRO_PARAMS{};
    grid = GRID_DATA{};
  }
  void TearDown() override { SetUp(); }
};

// Chow's Cd = g n^2 / h^(1/3) with the model's exponent 0.3333 and its 10 m depth cap; the
// depth-averaged log law of Soulsby (1997), Cd = (0.4 / (ln(h/z0) - 1))^2.
TEST_F(FrictionFormulas, ConversionsMatchPublishedValues) {
  EXPECT_NEAR(DRAG_FROM_MANNING(0.025f, 2.0f, 10.0f), 0.0048665, 2e-7);
  EXPECT_NEAR(DRAG_FROM_MANNING(0.025f, 20.0f, 10.0f), 0.0028461, 2e-7);
  EXPECT_EQ(DRAG_FROM_MANNING(0.025f, 20.0f, 10.0f), DRAG_FROM_MANNING(0.025f, 10.0f, 10.0f));
  EXPECT_NEAR(MANNING_FROM_DRAG(0.0048665f, 2.0f, 10.0f), 0.025, 2e-6);
  EXPECT_NEAR(DRAG_FROM_ROUGHLEN(0.001f, 5.0f), 2.832e-3, 1e-6);
  // Uncapped depth (the linear kind): 20 m counts in full.
  EXPECT_NEAR(DRAG_FROM_MANNING(0.025f, 20.0f, 20.0f), 9.81 * 0.025 * 0.025 / std::pow(20.0, 0.3333), 1e-8);
}

TEST_F(FrictionFormulas, RoughnessAndDragRoundTrips) {
  for (float h : {0.1f, 1.0f, 5.0f, 40.0f}) {
    for (float z0 : {1e-5f, 1e-4f, 1e-3f, 0.01f}) {
      if (h < 7.389f * z0) continue;
      const float cd = DRAG_FROM_ROUGHLEN(z0, h);
      EXPECT_NEAR(ROUGHLEN_FROM_DRAG(cd, h), z0, 2e-4 * z0) << h << " " << z0;
      const float n = MANNING_FROM_DRAG(cd, h, 10.0f);
      EXPECT_NEAR(DRAG_FROM_MANNING(n, h, 10.0f), cd, 1e-5 * cd) << h << " " << z0;
    }
  }
  // No drag: the roughness length floor.
  EXPECT_EQ(ROUGHLEN_FROM_DRAG(0.0f, 3.0f), 1e-6f);
}

// The log law's denominators pass through zero for rough, shallow cells (h = e z0 in the
// depth-averaged form, z0 >= h in the point form): the drag is capped at 0.16 instead of going
// infinite, continuously, and nothing changes for h >= e^2 z0.
TEST_F(FrictionFormulas, LogLawDragStaysFiniteWhereItsLogarithmVanishes) {
  const float h = 0.5f;
  for (float z0 : {h / 2.7182817f, h / 2.0f, h, 2.0f * h}) {
    EXPECT_EQ(DRAG_FROM_ROUGHLEN(z0, h), 0.16f) << z0;
    EXPECT_FLOAT_EQ(DRAGCOEF_LOGLAW(h, z0), 0.16f) << z0;
  }
  // Just past the cap the formula takes over without a jump.
  const float z_edge = h / 7.3890561f;
  EXPECT_NEAR(DRAG_FROM_ROUGHLEN(z_edge * 0.999f, h), 0.16, 1e-3);
  EXPECT_NEAR(DRAG_FROM_ROUGHLEN(z_edge * 0.5f, h), std::pow(0.4 / (std::log(2.0 * 7.3890561) - 1.0), 2), 1e-6);
  // Point log law: z0 = 0 takes 1e-6; an ordinary cell follows (0.4 / ln(h/z0))^2.
  EXPECT_NEAR(DRAGCOEF_LOGLAW(1.0f, 0.0f), std::pow(0.4 / std::log(1e6), 2), 1e-8);
  EXPECT_NEAR(DRAGCOEF_LOGLAW(2.0f, 0.002f), std::pow(0.4 / std::log(1000.0), 2), 1e-8);
}

TEST_F(FrictionFormulas, CurrentAndQuadraticStresses) {
  float speed, comb, stress, ustar;
  STRESS_CURRENT(1025.0f, 0.003f, 3.0f, 4.0f, speed, comb, stress, ustar);
  EXPECT_FLOAT_EQ(speed, 5.0f);
  EXPECT_FLOAT_EQ(comb, 5.0f);
  EXPECT_FLOAT_EQ(stress, 1025.0f * 0.003f * 25.0f);
  EXPECT_FLOAT_EQ(ustar, std::sqrt(0.075f));
  // Still water: the shear velocity is the floor sqrt(1e-15), not 0.
  STRESS_CURRENT(1025.0f, 0.003f, 0.0f, 0.0f, speed, comb, stress, ustar);
  EXPECT_FLOAT_EQ(ustar, std::sqrt(1e-15f));
  // QUAD subtracts the wave mass flux and adds fw Uw^2 to the speed of the friction law.
  fric.fwcoef = 0.65f;
  STRESS_QUAD(1000.0f, 0.002f, 1.0f, 0.0f, 0.4f, 0.0f, 1.0f, speed, comb, stress, ustar);
  EXPECT_FLOAT_EQ(speed, 0.6f);
  EXPECT_FLOAT_EQ(comb, std::sqrt(0.65f + 0.36f));
  EXPECT_FLOAT_EQ(stress, 1000.0f * 0.002f * 0.6f * comb);
}

// Soulsby's friction factors: smooth laminar 2 Re^-0.5, smooth turbulent 0.0521 Re^-0.187, rough
// 0.237 r^-0.52 with r = A / ks, ks = 30 z0; the largest applies, at most 0.3.
TEST_F(FrictionFormulas, SoulsbyWaveFrictionFactor) {
  const float nu = 1.0e-6f;
  // Rough: A = 1 m, z0 = 1 mm: r = 33.3; Re = 5e5 (laminar smooth value 2.8e-3 is smaller).
  EXPECT_NEAR(wave_friction_factor_soulsby(1.0f, 0.5f, nu, 0.001f), 0.237 * std::pow(1.0 / 0.03, -0.52), 1e-6);
  // Smooth: a tiny roughness leaves the Reynolds-number factor; Re = 1e4 is laminar, 1e6 not.
  EXPECT_NEAR(wave_friction_factor_soulsby(0.1f, 0.1f, nu, 1e-9f), 2.0 * std::pow(1e4, -0.5), 1e-6);
  EXPECT_NEAR(wave_friction_factor_soulsby(1.0f, 1.0f, nu, 1e-12f), 0.0521 * std::pow(1e6, -0.187), 1e-6);
  // A very rough bed for the excursion is capped.
  EXPECT_EQ(wave_friction_factor_soulsby(0.01f, 0.1f, nu, 0.01f), 0.3f);
}

// The tabulated factor is linear in log10(A/z0) between nodes 2..5 and extrapolates outside
// them from the end pairs; it never exceeds 0.3.
TEST_F(FrictionFormulas, TabulatedFrictionFactorExtrapolatesAndIsCapped) {
  fric.wavcurmodel = 7;  // GM79
  FRIC_MODEL_COEFS();
  const double n2 = -2.24715, n3 = -3.454598, n4 = -4.305066, n5 = -4.976234;
  struct Case {
    double l, lnfw;
  };
  for (const Case& c : {Case{1.5, n2 + 0.5 * (n2 - n3)}, Case{2.5, 0.5 * (n2 + n3)}, Case{4.0, n4},
                        Case{4.25, 0.75 * n4 + 0.25 * n5}, Case{6.0, n5 + (n5 - n4)}}) {
    const float a = static_cast<float>(std::pow(10.0, c.l)) * 1e-3f;
    EXPECT_NEAR(wave_friction_factor_table(a, 1e-3f), std::exp(c.lnfw), 2e-4 * std::exp(c.lnfw)) << c.l;
  }
  // log10(A/z0) = 0 would give exp(0.17) > 1.
  EXPECT_EQ(wave_friction_factor_table(1e-3f, 1e-3f), 0.3f);
}

// Reference mean stress of the parametric fits (Soulsby et al. 1993), in double.
struct Fit {
  double b[4], p[4], q[4], j;
};
double fit_stress(const Fit& f, double rho, double cd, double fw, double U, double uw, double phi) {
  const double tauc = rho * cd * U * U, tauw = 0.5 * rho * fw * uw * uw;
  const double x = tauc / (tauc + tauw);
  const double F = std::pow(std::fabs(std::cos(phi)), f.j), G = std::log10(fw / cd);
  const double b = f.b[0] + f.b[1] * F + (f.b[2] + f.b[3] * F) * G;
  const double p = f.p[0] + f.p[1] * F + (f.p[2] + f.p[3] * F) * G;
  const double q = f.q[0] + f.q[1] * F + (f.q[2] + f.q[3] * F) * G;
  return tauc * (1.0 + b * std::pow(x, p) * std::pow(1.0 - x, q));
}

// Each model against the fit written out here, for a current at 30 degrees to the waves (the
// wave direction in radians in the flow grid's axes, as the coupling delivers it: a grid angle
// must not enter again), so that a swapped coefficient or a wrong angle shows.
TEST_F(FrictionFormulas, ParametricModelsFollowTheirFits) {
  const float rho = 1025.0f, z0 = 0.0005f, uw = 0.6f, t = 8.0f, h = 4.0f;
  const float u = 0.5f * std::cos(0.7f), v = 0.5f * std::sin(0.7f);
  grid.gridangle = 20.0f;
  // Current direction 0.7 rad; waves at 0.7 rad - 30 deg.
  const float waveangle = 0.7f - 30.0f * 0.017453292f;
  const double phi = 30.0 * 0.017453292;
  const double a = uw * t / (2.0 * 3.1415927);
  const Fit data13{{0.47, 0.69, -0.09, -0.08}, {-0.53, 0.47, 0.07, -0.02}, {2.34, -2.41, 0.45, -0.61}, 8.8};
  const Fit ht91{{0.27, 0.51, -0.10, -0.24}, {-0.75, 0.13, 0.12, 0.02}, {0.89, 0.40, 0.50, -0.28}, 2.7};
  const Fit f84{{0.29, 0.55, -0.10, -0.14}, {-0.77, 0.10, 0.27, 0.14}, {0.91, 0.25, 0.50, 0.45}, 3.0};
  const Fit dsk88{{0.22, 0.73, -0.05, -0.35}, {-0.86, 0.26, 0.34, -0.07}, {-0.89, 2.33, 2.60, -2.50}, 2.7};
  const Fit gm79{{0.73, 0.40, -0.23, -0.24}, {-0.68, 0.13, 0.24, -0.07}, {1.04, -0.56, 0.34, -0.27}, 0.5};
  const double cd = 0.0025;
  float speed, comb, stress;
  {  // DATA13 with Soulsby's friction factor
    fric.wavcurmodel = 3;
    FRIC_MODEL_COEFS();
    const double fw = std::max(0.237 * std::pow(a / (30.0 * z0), -0.52), 2.0 * std::pow(a * uw / 1.1812e-6, -0.5));
    STRESS_DATA13(rho, 1.1812e-6f, 0.0025f, z0, u, v, 0.0f, 0.0f, uw, t, waveangle, speed, comb, stress);
    const double want = fit_stress(data13, rho, cd, std::min(fw, 0.3), 0.5, uw, phi);
    EXPECT_NEAR(stress, want, 2e-4 * want);
    EXPECT_NEAR(comb / speed, want / (rho * cd * 0.25), 2e-4 * want / (rho * cd * 0.25));
  }
  struct Table {
    int model;
    const Fit* fit;
    double lnfw[4];
  };
  for (const Table& c : {Table{5, &f84, {-2.826834, -3.812178, -4.585368, -5.184988}},
                         Table{6, &dsk88, {-2.657832, -3.868006, -4.422849, -5.019172}},
                         Table{7, &gm79, {-2.24715, -3.454598, -4.305066, -4.976234}}}) {
    fric.wavcurmodel = c.model;
    FRIC_MODEL_COEFS();
    const double l = std::log10(a / z0);  // between 2 and 5 here
    const int k = static_cast<int>(l);
    const double fw = std::exp(c.lnfw[k - 2] + (l - k) * (c.lnfw[k - 1] - c.lnfw[k - 2]));
    STRESS_FWTABLE(rho, 0.0025f, z0, u, v, 0.0f, 0.0f, uw, t, waveangle, speed, comb, stress);
    const double want = fit_stress(*c.fit, rho, cd, fw, 0.5, uw, phi);
    EXPECT_NEAR(stress, want, 5e-4 * want) << c.model;
  }
  {  // HT91 takes its own drag from ln Cd at log10(h/z0) = 3.9
    fric.wavcurmodel = 4;
    FRIC_MODEL_COEFS();
    const double m = std::log10(h / z0);
    const double cd91 = std::exp(-5.334981 + (m - 3.0) * (-6.044866 + 5.334981));
    const double l = std::log10(a / z0);
    const double fw = std::exp(-3.604538 + (l - 3.0) * (-4.41455 + 3.604538));
    STRESS_HT91(rho, h, z0, u, v, 0.0f, 0.0f, uw, t, waveangle, speed, comb, stress);
    const double want = fit_stress(ht91, rho, cd91, fw, 0.5, uw, phi);
    EXPECT_NEAR(stress, want, 5e-4 * want);
  }
}

// Still water: the parametric fits give D = 1 (stress 0), DATA2 its limit 2.2; the ratio of
// combined speed to speed shows D for a current too weak to give a stress above 1e-15.
TEST_F(FrictionFormulas, StillWaterMeanStressFactor) {
  const float u = 1e-9f;
  float speed, comb, stress;
  STRESS_DATA2(1025.0f, 1e-6f, 0.003f, 0.001f, u, 0.0f, 0.0f, 0.0f, 0.5f, 6.0f, speed, comb, stress);
  EXPECT_NEAR(comb / speed, 2.2, 1e-5);
  for (int model : {3, 5, 6, 7}) {
    fric.wavcurmodel = model;
    FRIC_MODEL_COEFS();
    if (model == 3) {
      STRESS_DATA13(1025.0f, 1e-6f, 0.003f, 0.001f, u, 0.0f, 0.0f, 0.0f, 0.5f, 6.0f, 0.0f, speed, comb, stress);
    } else {
      STRESS_FWTABLE(1025.0f, 0.003f, 0.001f, u, 0.0f, 0.0f, 0.0f, 0.5f, 6.0f, 0.0f, speed, comb, stress);
    }
    EXPECT_FLOAT_EQ(comb, speed) << model;
    EXPECT_LT(stress, 1e-14f) << model;
  }
}

// Without waves in the cell (Worbrep <= 0.001) the parametric models act on the absolute
// velocity; QUAD always subtracts the wave mass flux.
TEST_F(FrictionFormulas, CellsWithoutWavesTakeTheAbsoluteVelocity) {
  float speed, comb, stress, ustar;
  fric.wavcurmodel = 7;
  FRIC_MODEL_COEFS();
  STRESS_DATA2(1000.0f, 1e-6f, 0.002f, 0.001f, 1.0f, 0.0f, 0.4f, 0.0f, 0.001f, 6.0f, speed, comb, stress);
  EXPECT_FLOAT_EQ(speed, 1.0f);
  EXPECT_FLOAT_EQ(stress, 2.0f);
  STRESS_FWTABLE(1000.0f, 0.002f, 0.001f, 1.0f, 0.0f, 0.4f, 0.0f, 0.0005f, 6.0f, 0.0f, speed, comb, stress);
  EXPECT_FLOAT_EQ(comb, 1.0f);
  STRESS_QUAD(1000.0f, 0.002f, 1.0f, 0.0f, 0.4f, 0.0f, 0.0f, speed, comb, stress, ustar);
  EXPECT_FLOAT_EQ(speed, 0.6f);
}

TEST_F(FrictionFormulas, SingleCellStressForBoundaries) {
  hydro.rhow = 1025.0f;
  fric.fwcoef = 0.5f;
  fric.wavcurmodel = 1;
  EXPECT_FLOAT_EQ(FRIC_WAVCUR_STRESS(2.0f, 0.003f, 0.001f, 1.0f, 0.5f, 0.2f, 0.5f, 0.8f, 0.7f, 8.0f, 0.0f),
                  0.003f * std::sqrt(0.5f * 0.64f + 0.64f));
  // The other models: Cd times the combined speed of their own routine.
  fric.wavcurmodel = 2;
  float speed, comb, stress;
  STRESS_DATA2(1025.0f, hydro.viscw, 0.003f, 0.001f, 1.0f, 0.5f, 0.2f, 0.5f, 0.7f, 8.0f, speed, comb, stress);
  EXPECT_FLOAT_EQ(FRIC_WAVCUR_STRESS(2.0f, 0.003f, 0.001f, 1.0f, 0.5f, 0.2f, 0.5f, 0.8f, 0.7f, 8.0f, 0.0f),
                  0.003f * comb);
}

TEST_F(FrictionFormulas, SmallFormulasForProfilesAndOutput) {
  EXPECT_NEAR(ROUGHNESS_FROM_DRAG(0.003f, 1.0f, 1.0f), std::exp(-1.0 - 0.4 / std::sqrt(0.003)), 1e-9);
  EXPECT_EQ(ROUGHNESS_FROM_DRAG(1.0f, 1.0f, 1.0f), 0.01f);                                  // capped
  // Floored: water at rest or without friction still gives a roughness whose logarithm (the
  // log and power profiles take it) is finite, though exp(-1 - 0.4/sqrt(1e-5)) is below float.
  for (const float a : {0.0f, 1e-7f, 1.5e-5f}) {
    const float z = ROUGHNESS_FROM_DRAG(a, 1.0f, 1.0f);
    EXPECT_GE(z, std::numeric_limits<float>::min()) << a;
    EXPECT_TRUE(std::isfinite(std::log(z)) && std::isfinite(NEG2LOG10(z))) << a;
  }
  EXPECT_FLOAT_EQ(NEG2LOG10(0.01f), 4.0f);
  float da, db, d, mx, my;
  VELDIFF_DIR(2.0f, 4.0f, 3.0f, 1.0f, -1.0f, da, db, d, mx, my);
  EXPECT_FLOAT_EQ(d, 5.0f);
  EXPECT_FLOAT_EQ(mx, 1.2f);
  EXPECT_FLOAT_EQ(my, 1.6f);
  VELDIFF_DIR(2.0f, 1.0f, 1.0f, 1.0f, 1.0f, da, db, d, mx, my);
  EXPECT_EQ(d, 1e-8f);
  EXPECT_EQ(mx, 0.0f);
}

// The streaming stress is 0.0637 rho fw Uw^3 T / L (N/m^2): it falls as the waves get longer at a
// given period, as a stress over the phase speed must.
TEST_F(FrictionFormulas, StreamingStressScalesWithTheInversePhaseSpeed) {
  hydro.rhow = 1025.0f;
  const double fw = 3.6147 * std::pow(1.25e-5 / (1.0 * 10.0), 0.52);
  const double want = 0.0637 * 1025.0 * fw * 1.0 * 10.0 / 100.0;
  EXPECT_NEAR(BBL_STREAMING_STRESS(0.0f, 1.0f, 10.0f, 100.0f), want, 1e-5 * want);
  EXPECT_NEAR(BBL_STREAMING_STRESS(0.0f, 1.0f, 10.0f, 200.0f), want / 2.0, 1e-5 * want);
}

}  // namespace
}  // namespace tav
