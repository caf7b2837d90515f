/*
 * Checks the Lagrange interpolation of a time series: plagr_fit picks a window of samples around a
 * time and fills its weights, and plagr_eval applies them to the values. The window start s is
 * 1-based and goes in as well as out, so a call begins its search where the last one ended unless
 * the test resets s.
 */
#include "run/lagrange.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "card_test_support.h"

namespace tav {
namespace {

using testing::CapturedConsole;
using testing::lines_of_stop;

const std::vector<float> kSix = {0, 1, 2, 3, 4, 5};

TEST(Lagrange, QuadraticDataIsReproducedExactly) {
  const std::vector<float> x = {0.0f, 0.7f, 1.5f, 2.0f, 3.2f, 4.1f, 5.0f};
  const auto f = [](float t) { return 2.0f * t * t - 3.0f * t + 1.0f; };
  std::vector<float> y;
  for (float t : x) y.push_back(f(t));
  // s is carried through the loop; as t only grows, no window found earlier starts beyond the next
  // time.
  int s = 1;
  for (float t = 0.0f; t <= 5.0f; t += 0.13f) {
    float w[3];
    int d = -1;
    plagr_fit(7, x.data(), t, 3, w, 2, d, s);
    ASSERT_EQ(d, 2);
    EXPECT_LE(x[s - 1], t);
    EXPECT_GE(x[s + 1], t);
    EXPECT_NEAR(plagr_eval(y.data(), w, d, s), f(t), 2e-5f * (1.0f + std::fabs(f(t)))) << t;
    EXPECT_NEAR(w[0] + w[1] + w[2], 1.0f, 1e-6f);
  }
}

TEST(Lagrange, WindowsAndEnds) {
  CapturedConsole con;
  float w[3];
  int d = -1, s = 1;
  // One sample: order 0 and the weight 1 at any time.
  const float one = 4.0f;
  for (float t : {-1.0f, 4.0f, 9.0f}) {
    plagr_fit(1, &one, t, 3, w, 2, d, s);
    EXPECT_EQ(d, 0);
    EXPECT_EQ(s, 1);
    EXPECT_EQ(w[0], 1.0f);
  }
  // Before and after the series.
  plagr_fit(6, kSix.data(), -0.5f, 3, w, 1, d, s);
  EXPECT_EQ(s, 1);
  EXPECT_EQ((std::vector<float>{w[0], w[1], w[2]}), (std::vector<float>{1, 0, 0}));
  // Times outside the series take the end value: here s = 5 covers samples 5 and 6, and the whole
  // weight falls on sample 6.
  plagr_fit(6, kSix.data(), 7.0f, 3, w, 1, d, s);
  EXPECT_EQ(s, 5);
  EXPECT_EQ((std::vector<float>{w[0], w[1], w[2]}), (std::vector<float>{0, 1, 0}));
  // The last time belongs to the series.
  s = 1;
  plagr_fit(6, kSix.data(), 5.0f, 3, w, 1, d, s);
  EXPECT_EQ(s, 5);
  EXPECT_EQ(w[1], 1.0f);
  // A sample time with p = 2 gives that sample the whole weight.
  s = 1;
  // With p = 2 the window is samples 2 to 4, at times 1, 2 and 3, so t = 3 is its last point.
  plagr_fit(6, kSix.data(), 3.0f, 3, w, 2, d, s);
  EXPECT_EQ(s, 2);
  EXPECT_EQ((std::vector<float>{w[0], w[1], w[2]}), (std::vector<float>{0, 0, 1}));
  // Forward search: the window ends at the first sample at or after t.
  s = 1;
  plagr_fit(6, kSix.data(), 2.5f, 3, w, 1, d, s);
  EXPECT_EQ(s, 3);
  EXPECT_EQ((std::vector<float>{w[0], w[1], w[2]}), (std::vector<float>{0.5f, 0.5f, 0.0f}));
  EXPECT_TRUE(con.lines().empty());
}

TEST(Lagrange, StartBeyondTheTimeFallsBackToBisection) {
  CapturedConsole con;
  float w[3];
  // Sample 5 is at time 4, already past 2.5, so a forward search cannot reach the window; the
  // result must still equal that of a start at 1.
  int d = -1, s = 5;
  plagr_fit(6, kSix.data(), 2.5f, 3, w, 1, d, s);
  EXPECT_EQ(con.lines(), (std::vector<std::string>{"WARNING: Problem calculating starting location in plagr_fit",
                                                   "  Using Bisection search"}));
  EXPECT_EQ(s, 3);
  EXPECT_EQ((std::vector<float>{w[0], w[1], w[2]}), (std::vector<float>{0.5f, 0.5f, 0.0f}));
}

TEST(Lagrange, RefusesEmptySeriesAndNonIncreasingTimes) {
  float w[3];
  int d = 0, s = 1;
  EXPECT_FALSE(lines_of_stop([&] { plagr_fit(0, kSix.data(), 1.0f, 3, w, 1, d, s); }).empty());
  EXPECT_FALSE(lines_of_stop([&] { plagr_fit(6, kSix.data(), 1.0f, 0, w, 1, d, s); }).empty());

  // Samples 2 and 3 share time 1, so equal times are refused too, not just decreasing ones.
  const std::vector<float> flat = {0.0f, 1.0f, 1.0f, 2.0f};
  const auto lines = lines_of_stop([&] { check_series_times("inflow.xys", 4, flat.data()); });
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines[0], "ERROR: Times of a series must increase: inflow.xys");
  // Attached only now because lines_of_stop puts the process console back when it returns, which
  // would end an earlier capture.
  CapturedConsole con;
  check_series_times("ok.xys", 6, kSix.data());
  EXPECT_TRUE(con.lines().empty());
}

}  // namespace
}  // namespace tav
