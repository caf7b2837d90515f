// The drag law of Hsu (1988) with its upper branch, the surface roughness factor, the second
// drag law and the linear ramp.
#include <gtest/gtest.h>

#include <cmath>
#include <tuple>
#include <vector>

#include "met/met.h"

namespace tav {
namespace {

class WindDrag : public ::testing::Test {
 protected:
  void SetUp() override { wind = WIND_DATA{}; }
  void TearDown() override { wind = WIND_DATA{}; }
};

TEST_F(WindDrag, HsuBelowThirtyAndTheLinearFallAbove) {
  // Published values of the law (0.4 / (14.56 - 2 ln W))^2, W = 0 taken as 0.01; above 30 m/s
  // 0.00386 - 0.00004 W down to its floor.
  // Each value within half a unit of its last digit.
  const std::vector<std::tuple<float, double, double>> rows = {
      {0.0f, 0.000283, 5e-7},    {10.0f, 0.0016146, 5e-8}, {20.0f, 0.0021792, 5e-8}, {30.0f, 0.0026587, 5e-8},
      {40.0f, 0.00226, 1e-9},    {59.0f, 0.0015, 1e-9},    {75.0f, 0.0015, 1e-9},    {200.0f, 0.0015, 1e-9},
  };
  for (const auto& [W, cd, tol] : rows) EXPECT_NEAR(WIND_DRAG_COEF(W), cd, tol) << "W = " << W;
  // The branches meet at 30 m/s.
  EXPECT_NEAR(WIND_DRAG_COEF(30.0f), WIND_DRAG_COEF(30.0001f), 2e-6);
}

TEST_F(WindDrag, DragKappaScalesTheLowerBranchOnly) {
  std::vector<float> base;
  const std::vector<float> speeds = {0.0f, 5.0f, 10.0f, 30.0f, 31.0f, 45.0f, 70.0f};
  for (float W : speeds) base.push_back(WIND_DRAG_COEF(W));
  wind.dragkappa = 0.4f * 1.5f;
  for (size_t k = 0; k < speeds.size(); ++k) {
    const float W = speeds[k];
    if (W <= 30.0f)
      EXPECT_NEAR(WIND_DRAG_COEF(W), 2.25f * base[k], 2e-6f * base[k]) << W;
    else
      EXPECT_EQ(WIND_DRAG_COEF(W), base[k]) << W;
  }
}

TEST_F(WindDrag, SurfaceRoughness) {
  const std::vector<std::tuple<float, float, double>> rows = {
      {0.0f, 0.0f, 1.291e-10}, {10.0f, 0.0f, 1.291e-4}, {30.0f, 0.0f, 0.001162},
      {50.0f, 0.0f, 0.000255}, {0.0f, -10.0f, 1.291e-4}, {6.0f, 8.0f, 1.291e-4},
  };
  for (const auto& [u, v, z] : rows) EXPECT_NEAR(WIND_SURFACE_ROUGHNESS(u, v), z, 1e-3 * z) << u << " " << v;
  // Below 30 m/s with the default constant: e^-13.56 W^2.
  EXPECT_NEAR(WIND_SURFACE_ROUGHNESS(7.0f, 0.0f), std::exp(-13.56) * 49.0, 1e-4 * std::exp(-13.56) * 49.0);
  // The 0.4 of the roughness is von Karman's, not dragkappa: doubling both leaves it unchanged.
  wind.dragkappa = 0.8f;
  const double z = std::exp(1.0 - 0.4 / (0.8 / (14.56 - 2.0 * std::log(10.0))));
  EXPECT_NEAR(WIND_SURFACE_ROUGHNESS(10.0f, 0.0f), z, 1e-4 * z);
}

TEST_F(WindDrag, SecondLaw) {
  const auto law = [](double W, double b) {
    const double d = 0.4 / (16.11 - 0.5 * std::log(std::max(b, 0.001)) - 2.48 * std::log(std::max(W, 0.01)));
    return d * d;
  };
  for (float W : {0.0f, 5.0f, 20.0f})
    for (float b : {0.0f, 0.01f, 2.0f}) EXPECT_NEAR(WIND_DRAG_COEF2(W, b), law(W, b), 1e-5 * law(W, b)) << W << " " << b;
}

TEST_F(WindDrag, LinearRampIsExactAtBothEnds) {
  const std::vector<std::pair<float, float>> ends = {{0.1f, 0.3f}, {0.3f, 0.1f}, {1e-7f, 7.3f}, {-2.5f, 1.0f / 3.0f}};
  for (const auto& [y0, y1] : ends) {
    EXPECT_EQ(RAMP_LINEAR(0.7f, 0.7f, 1.9f, y0, y1), y0);
    EXPECT_EQ(RAMP_LINEAR(1.9f, 0.7f, 1.9f, y0, y1), y1);
    EXPECT_EQ(RAMP_LINEAR(-5.0f, 0.7f, 1.9f, y0, y1), y0);
    EXPECT_EQ(RAMP_LINEAR(5.0f, 0.7f, 1.9f, y0, y1), y1);
    EXPECT_NEAR(RAMP_LINEAR(1.3f, 0.7f, 1.9f, y0, y1), 0.5f * (y0 + y1), 1e-6f * (std::fabs(y0) + std::fabs(y1)));
  }
  // x0 = x1: a step, no division.
  EXPECT_EQ(RAMP_LINEAR(1.0f, 1.0f, 1.0f, 2.0f, 3.0f), 2.0f);
  EXPECT_EQ(RAMP_LINEAR(1.0001f, 1.0f, 1.0f, 2.0f, 3.0f), 3.0f);
}

}  // namespace
}  // namespace tav
