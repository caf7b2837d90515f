// Water properties against published check values of the sea-water equation of state, the secant
// inversion of density for salinity, and the start-up use of both.
#include <gtest/gtest.h>

#include <cmath>

#include "hydro/hydro.h"
#include "hydro/water_properties.h"
#include "support/cards.h"
#include "support/console.h"
#include "support/scratch.h"
#include "support/stops.h"

namespace tav {
namespace {

// Check values of the one-atmosphere equation of state (kg/m^3). Single precision resolves about
// 6e-5 at 1000, so 2e-3 leaves room for the rounding of the polynomial sums only.
TEST(WaterProperties, DensityMatchesPublishedCheckValues) {
  struct Case {
    float t, s;
    double rho;
  };
  for (const Case& c : {Case{5, 0, 999.96675}, Case{5, 35, 1027.67547}, Case{25, 35, 1023.34306},
                        Case{15, 35, 1025.9728}, Case{0, 35, 1028.1063}}) {
    EXPECT_NEAR(DENS_UNESCO_FUNC(c.t, c.s), c.rho, 2e-3) << "T=" << c.t << " S=" << c.s;
  }
}

// The kinematic viscosity at the default water (15 C, 35 ppt) is the parameter's default,
// 1.1812e-6; fresh water at 15 C about 1.1375e-6 (tables give 1.138e-6).
TEST(WaterProperties, KinematicViscosityOfSeaAndFreshWater) {
  const float sea = VISC_SEAWATER(15.0f, 35.0f) / DENS_UNESCO_FUNC(15.0f, 35.0f);
  EXPECT_NEAR(sea, 1.1812e-6, 1.1812e-9);
  const float fresh = VISC_SEAWATER(15.0f, 0.0f) / DENS_UNESCO_FUNC(15.0f, 0.0f);
  EXPECT_NEAR(fresh, 1.138e-6, 1.138e-8);
}

struct SecantRun {
  Array1<float> x{3}, res{2};
  float xtol = 0.001f, ftol = 0.001f;
  int maxit = 100;
  void run(SecantFunction f, float target, float data) { SECANT_SOLVE(f, target, data, x, res, xtol, ftol, maxit); }
  SecantRun(float x1, float x2) {
    x(1) = x1;
    x(2) = x2;
    x(3) = -12345.0f;
  }
};

TEST(SecantSolve, SalinityOfAGivenDensity) {
  struct Case {
    float target;
    double salinity;
    int steps;
  };
  for (const Case& c : {Case{1000.0f, 1.161, 2}, Case{1025.0f, 33.738, 2}}) {
    SecantRun s(25.0f, 35.0f);
    s.run(DENS_UNESCO_FUNC, c.target, 15.0f);
    EXPECT_NEAR(s.x(3), c.salinity, 5e-4) << c.target;
    EXPECT_EQ(s.maxit, c.steps) << c.target;
    // ftol returns the last residual, which is the one that met the tolerance.
    EXPECT_LT(std::fabs(s.ftol), 0.001f);
    EXPECT_FLOAT_EQ(s.ftol, s.res(2));
    EXPECT_NEAR(DENS_UNESCO_FUNC(15.0f, s.x(3)), c.target, 0.001);
  }
}

float line(const float& slope, const float& x) { return slope * x; }
float flat(const float&, const float&) { return 7.0f; }

TEST(SecantSolve, StopsWithoutSteppingOrRunningPastItsLimits) {
  {  // no step allowed: counter 1, step 0, solution untouched
    SecantRun s(1.0f, 2.0f);
    s.maxit = 0;
    s.run(line, 10.0f, 3.0f);
    EXPECT_EQ(s.maxit, 1);
    EXPECT_EQ(s.xtol, 0.0f);
    EXPECT_EQ(s.x(3), -12345.0f);
    EXPECT_FLOAT_EQ(s.res(1), 7.0f);
    EXPECT_FLOAT_EQ(s.res(2), 4.0f);
  }
  {  // a straight line is solved by the first step; the residual test stops it there
    SecantRun s(1.0f, 2.0f);
    s.run(line, 10.0f, 3.0f);
    EXPECT_FLOAT_EQ(s.x(3), 10.0f / 3.0f);
    EXPECT_EQ(s.maxit, 1);
  }
  {  // tolerances that cannot be met: the counter ends one past the limit
    SecantRun s(25.0f, 35.0f);
    s.xtol = 0.0f;
    s.ftol = 0.0f;
    s.maxit = 1;
    s.run(DENS_UNESCO_FUNC, 1000.0f, 15.0f);
    EXPECT_EQ(s.maxit, 2);
  }
  {  // equal residuals: no secant exists, the last point is returned instead of a NaN
    SecantRun s(1.0f, 2.0f);
    s.run(flat, 3.0f, 0.0f);
    EXPECT_EQ(s.x(3), 2.0f);
    EXPECT_EQ(s.maxit, 1);
    EXPECT_EQ(s.xtol, 0.0f);
  }
}

class WaterStartUp : public ::testing::Test {
 protected:
  void SetUp() override { hydro = HYDRO_PARAMS{}; }
  void TearDown() override { hydro = HYDRO_PARAMS{}; }
};

TEST_F(WaterStartUp, DefaultsFollowFromTemperatureAndSalinity) {
  water_properties_init();
  EXPECT_NEAR(hydro.rhow, 1025.9728, 2e-3);
  EXPECT_NEAR(hydro.viscw, 1.1812e-6, 1.2e-9);
  EXPECT_EQ(hydro.salw, 35.0f);
}

TEST_F(WaterStartUp, GivenDensityGivesSalinityAndKeepsItself) {
  hydro.idensity = 0;
  hydro.rhow = 1000.0f;
  water_properties_init();
  EXPECT_EQ(hydro.rhow, 1000.0f);
  EXPECT_NEAR(hydro.salw, 1.161, 5e-4);
  EXPECT_NEAR(hydro.viscw, VISC_SEAWATER(15.0f, hydro.salw) / 1000.0f, 1e-12);
}

TEST_F(WaterStartUp, GivenDensityAndViscosityStayAsGiven) {
  hydro.idensity = 0;
  hydro.rhow = 1020.0f;
  hydro.iviscosity = 0;
  hydro.viscw = 2e-6f;
  water_properties_init();
  EXPECT_EQ(hydro.rhow, 1020.0f);
  EXPECT_EQ(hydro.viscw, 2e-6f);
  EXPECT_NEAR(DENS_UNESCO_FUNC(15.0f, hydro.salw), 1020.0f, 0.001);
}

// Densities at or below fresh water: below it no salinity exists (warning, salinity 0); at it the
// secant overshoots past S = 0, where the S^1.5 term used to give a NaN salinity and viscosity.
TEST_F(WaterStartUp, DensityAtOrBelowFreshWaterGivesZeroSalinity) {
  struct Case {
    float t, drho;
    bool warns;
  };
  for (const Case& c : {Case{15.0f, -9.0f, true}, Case{15.0f, 0.0f, false}, Case{0.0f, 0.0f, false},
                        Case{-2.0f, 0.05f, false}}) {
    hydro = HYDRO_PARAMS{};
    hydro.idensity = 0;
    hydro.tempw = c.t;
    hydro.rhow = DENS_UNESCO_FUNC(c.t, 0.0f) + c.drho;
    const float given = hydro.rhow;
    support::ConsoleCapture con;
    water_properties_init();
    EXPECT_EQ(hydro.rhow, given);
    EXPECT_GE(hydro.salw, 0.0f) << c.t << " " << c.drho;
    EXPECT_LT(hydro.salw, 0.1f) << c.t << " " << c.drho;
    EXPECT_TRUE(std::isfinite(hydro.viscw));
    const bool warned = con.text().find("WARNING: Water density below that of fresh water") != std::string::npos;
    EXPECT_EQ(warned, c.warns);
    if (c.warns) {
      EXPECT_EQ(hydro.salw, 0.0f);
    }
  }
}

}  // namespace
}  // namespace tav
