#include "services/math_functions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace tav {
namespace {

constexpr double kPi = 3.14159265358979;

// Reference values: Abramowitz & Stegun, tables 7.1 and 5.1.
TEST(SpecialFunctions, ErrorFunctionSeries) {
  EXPECT_EQ(ERF_SERIES(0.0f), 0.0f);
  EXPECT_EQ(ERF_SERIES(3.5f), 1.0f);
  EXPECT_EQ(ERF_SERIES(-3.5f), -1.0f);
  // The series stops before its first term below 1e-4 / b, so it agrees to about 1e-4.
  EXPECT_NEAR(ERF_SERIES(1.0f), 0.8427008f, 1e-4f);
  EXPECT_NEAR(ERF_SERIES(1.0f), 0.842714f, 2e-6f);
  EXPECT_NEAR(ERF_SERIES(0.5f), 0.5204999f, 1e-4f);
  EXPECT_NEAR(ERF_SERIES(-0.5f), -0.5204999f, 1e-4f);
  EXPECT_LE(ERF_SERIES(2.9f), 1.0f);
}

TEST(SpecialFunctions, InverseErrorFunctionAndLogNormal) {
  EXPECT_EQ(ERF_INV(0.0f), 0.0f);
  for (float x : {-1.5f, -0.3f, 0.2f, 1.0f, 2.0f}) {
    const float y = std::erf(x);
    // about 2e-3 relative in the middle, a little more in the tails
    EXPECT_NEAR(ERF_INV(y), x, 4e-3f * std::fabs(x) + 1e-4f) << x;
  }
  EXPECT_NEAR(LOGNORMAL_QUANTILE(0.5f, 1.3f, 0.7f), std::exp(1.3f), 1e-5f);
  // The density integrates to 1 (midpoint rule on a fine grid).
  double sum = 0.0;
  for (int i = 0; i < 200000; ++i) sum += LOGNORMAL_PDF((i + 0.5f) * 1e-4f, 0.2f, 0.5f) * 1e-4;
  EXPECT_NEAR(sum, 1.0, 1e-4);
}

TEST(SpecialFunctions, ExponentialIntegrals) {
  // The power series (|x| <= 10) ends in -gamma - ln x + x E, whose terms are of order 1: its
  // error is absolute, a few single-precision units. The continued fraction is relative.
  struct Case {
    float x;
    double e1;
    double tol;
  } cases[] = {{0.1f, 1.8229240, 5e-7}, {1.0f, 0.2193839, 5e-7}, {2.0f, 0.0489005, 5e-7},
               {12.0f, 4.751082e-7, 4.751082e-7 * 1e-5}};
  for (const auto& c : cases) {
    const std::complex<float> e = EXPINT_CPLX(c.x);
    EXPECT_NEAR(e.real(), c.e1, c.tol) << c.x;
    EXPECT_EQ(e.imag(), 0.0f) << c.x;
  }
  // Negative arguments: imaginary part -pi in the series (-1, -15) and the fraction (-25) branch;
  // the real part is -Ei(|x|).
  for (float x : {-1.0f, -15.0f, -25.0f}) {
    const std::complex<float> e = EXPINT_CPLX(x);
    EXPECT_NEAR(e.imag(), -3.1415927f, 1e-6f) << x;
    EXPECT_NEAR(e.real() / -EXPINT_EI(-x), 1.0f, 1e-4f) << x;
  }
  EXPECT_EQ(EXPINT_CPLX(0.0f).real(), 1e30f);

  EXPECT_NEAR(EXPINT_EI(1.0f), 1.8951178f, 2e-6f);
  EXPECT_NEAR(EXPINT_EI(50.0f) / 1.0585e20f, 1.0f, 1e-3f);  // asymptotic branch, Ei(50) = 1.0585e20
  EXPECT_EQ(EXPINT_EI(0.0f), -1e25f);

  std::complex<float> r;
  EXPINT_CPLX_ARG({1.0f, 0.0f}, r);
  EXPECT_NEAR(r.real(), 0.2193839f, 1e-6f);
  // E1(i) = -Ci(1) + i(Si(1) - pi/2) = -0.3374039 - 0.6247132 i
  EXPINT_CPLX_ARG({0.0f, 1.0f}, r);
  EXPECT_NEAR(r.real(), -0.3374039f, 2e-6f);
  EXPECT_NEAR(r.imag(), -0.6247132f, 2e-6f);
}

TEST(SpecialFunctions, GammaAndBeta) {
  EXPECT_NEAR(BETA_FUNC(0.5f, 0.5f), kPi, 1e-5);
  EXPECT_NEAR(BETA_FUNC(2.0f, 3.0f), 1.0 / 12.0, 1e-6);
  EXPECT_NEAR(LOG_GAMMA(1.0f), 0.0f, 1e-6f);
  EXPECT_NEAR(LOG_GAMMA(5.0f), std::log(24.0f), 1e-5f);
  EXPECT_NEAR(LOG_GAMMA(0.5f), 0.5f * std::log(static_cast<float>(kPi)), 1e-6f);
}

TEST(SpecialFunctions, SortIndexMeanAndCurvature) {
  std::vector<float> v = {3, 1, 2};
  std::vector<int> idx(3);
  SORT_INDEX(3, v.data(), idx.data());
  EXPECT_EQ(v, (std::vector<float>{1, 2, 3}));
  EXPECT_EQ(idx, (std::vector<int>{2, 3, 1}));

  std::vector<float> w = {5, -1, 5, 0, -1};
  SORT_INDEX(5, w.data());
  EXPECT_EQ(w, (std::vector<float>{-1, -1, 0, 5, 5}));

  const std::vector<float> m = {1, 2, 3, 4};
  EXPECT_EQ(ARRAY_MEAN(4, m.data()), 2.5f);
  EXPECT_EQ(ARRAY_MEAN(0, m.data()), 0.0f);

  EXPECT_EQ(STREAMLINE_CURV(0, 0, 0, 1, 2, 3, 4), 0.0f);
  // Solid rotation u = -y, v = x at (1, 0): speed 1, curvature 1 / radius = 1.
  EXPECT_NEAR(STREAMLINE_CURV(0.0f, 1.0f, 1.0f, 0.0f, -1.0f, 1.0f, 0.0f), 1.0f, 1e-6f);
  // At (0, 2): u = -2, v = 0, curvature 1/2.
  EXPECT_NEAR(STREAMLINE_CURV(-2.0f, 0.0f, 4.0f, 0.0f, -1.0f, 1.0f, 0.0f), 0.5f, 1e-6f);
}

}  // namespace
}  // namespace tav
