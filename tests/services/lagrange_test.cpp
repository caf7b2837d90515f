/*
 * Checks the fitting of Lagrange weights to a window of a time series and their use for
 * interpolation. plagr_fit picks the window around t and returns its order d, its 1-based first
 * sample s and the weights; plagr_eval then applies these to the values. Since s is both input and
 * output, a caller can carry it from one time to the next as the starting point of the search. The
 * last tests cover a bad start and refused input.
 */
#include "services/lagrange.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "support/console.h"
#include "support/stops.h"

namespace tav {
namespace {

using support::ConsoleCapture;
using support::lines_of_stop;

// Whole-number times make the expected weights exact in float, so the tests below compare them
// with == and no tolerance.
const std::vector<float> kSix = {0, 1, 2, 3, 4, 5};

TEST(Lagrange, QuadraticDataIsReproducedExactly) {
  const std::vector<float> x = {0.0f, 0.7f, 1.5f, 2.0f, 3.2f, 4.1f, 5.0f};
  const auto f = [](float t) { return 2.0f * t * t - 3.0f * t + 1.0f; };
  std::vector<float> y;
  for (float t : x) y.push_back(f(t));
  // s is carried through the loop. The times only rise, so the window found for one t is a valid
  // start for the next.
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
  const float one = 4.0f;
  // With three weights the order is at most 2, so a request for 5 gives 2. At t = 2.5 the window
  // is then the times 1, 2, 3, and the first weight is (0.5 * -0.5) / (-1 * -2) = -0.125.
  struct Case {
    const char* what;
    int n;
    const float* x;
    float t;
    int p, s_in;
    int d, s;
    std::vector<float> w;
  } cases[] = {
      {"one sample, before", 1, &one, -1.0f, 2, 1, 0, 1, {1, 0, 0}},
      {"one sample, at it", 1, &one, 4.0f, 2, 1, 0, 1, {1, 0, 0}},
      {"one sample, after", 1, &one, 9.0f, 2, 1, 0, 1, {1, 0, 0}},
      {"before the series", 6, kSix.data(), -0.5f, 1, 3, 1, 1, {1, 0, 0}},
      {"after the series", 6, kSix.data(), 7.0f, 1, 1, 1, 5, {0, 1, 0}},
      {"the last time is inside", 6, kSix.data(), 5.0f, 1, 1, 1, 5, {0, 1, 0}},
      {"a sample time takes the whole weight", 6, kSix.data(), 3.0f, 2, 1, 2, 2, {0, 0, 1}},
      {"window ends at the first sample at or after t", 6, kSix.data(), 2.5f, 1, 1, 1, 3, {0.5f, 0.5f, 0}},
      {"order limited by the weights", 6, kSix.data(), 2.5f, 5, 1, 2, 2, {-0.125f, 0.75f, 0.375f}},
  };
  ConsoleCapture con;
  for (const auto& c : cases) {
    // The 9s show that weights beyond the order used are set to 0 and not left as they were.
    float w[3] = {9, 9, 9};
    int d = -1, s = c.s_in;
    EXPECT_EQ(plagr_fit(c.n, c.x, c.t, 3, w, c.p, d, s), c.d) << c.what;
    EXPECT_EQ(d, c.d) << c.what;
    EXPECT_EQ(s, c.s) << c.what;
    EXPECT_EQ((std::vector<float>{w[0], w[1], w[2]}), c.w) << c.what;
  }
  EXPECT_TRUE(con.lines().empty());
}

TEST(Lagrange, StartBeyondTheTimeFallsBackToBisection) {
  ConsoleCapture con;
  float w[3];
  // Sample 5 is at time 4, already past 2.5. Bisection must still end at s = 3, the window from 2
  // to 3.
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

  // Two equal times are enough for a refusal: the series has to increase strictly.
  const std::vector<float> flat = {0.0f, 1.0f, 1.0f, 2.0f};
  const auto lines = lines_of_stop([&] { check_series_times("inflow.xys", 4, flat.data()); });
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines[0], "ERROR: Times of a series must increase: inflow.xys");
  ConsoleCapture con;
  check_series_times("ok.xys", 6, kSix.data());
  EXPECT_TRUE(con.lines().empty());
}

}  // namespace
}  // namespace tav
