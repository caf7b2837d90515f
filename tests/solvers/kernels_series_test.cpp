// Vector kernels against double-precision references, the not-a-number test, series smoothing
// and vector rotation.
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "solver_fixture.h"
#include "solvers/solvers_internal.h"

namespace tav::testing_solvers {
namespace {

// The parameter is the length n handed to the kernels. It may be zero or negative, and both must
// act as an empty vector.
class KernelTest : public SolverTest, public ::testing::WithParamInterface<int> {};

// The same n and seed give the same values, so the check below can rebuild the seed 9 spare
// instead of storing it. All values are positive: the sums cannot cancel, and a relative error
// stays meaningful.
std::vector<float> random_vector(int n, unsigned seed) {
  std::mt19937 gen(seed);
  std::uniform_real_distribution<float> d(0.5f, 1.5f);
  std::vector<float> v(static_cast<size_t>(std::max(n, 0)) + 1);  // one spare: never touched
  for (auto& x : v) x = d(gen);
  return v;
}

// Relative error of a float result against a double reference (absolute near zero).
double rel(double got, double want) { return std::fabs(got - want) / std::max(1.0, std::fabs(want)); }

TEST_P(KernelTest, MatchDoublePrecisionOnOneAndFourThreads) {
  const int n = GetParam();
  // Clamped length: for n = -1 or 0 the loops do nothing and index m = 0 is the spare itself.
  const int m = std::max(n, 0);
  for (int threads : {1, 4}) {
    omp_set_num_threads(threads);
    auto a = random_vector(n, 1), b = random_vector(n, 2);
    double dot = 0.0, sq = 0.0, sabs = 0.0;
    for (int i = 0; i < m; ++i) {
      // The cast comes before the product, so the product is formed in double and the reference
      // carries no float rounding.
      dot += static_cast<double>(a[i]) * b[i];
      sq += static_cast<double>(a[i]) * a[i];
      sabs += std::fabs(static_cast<double>(a[i]));
    }
    EXPECT_LE(rel(ADBK(n, a.data(), b.data()), dot), 1e-6) << n;
    EXPECT_LE(rel(ADAK(n, a.data()), sq), 1e-6) << n;
    EXPECT_LE(rel(SUMABSK(n, a.data()), sabs), 1e-6) << n;

    // Element-wise kernels: each element once, the spare element after n never.
    auto check = [&](const char* what, const std::vector<float>& got, auto want) {
      // A failed ASSERT leaves only this lambda, so the kernels after it are still tested.
      for (int i = 0; i < m; ++i) ASSERT_LE(rel(got[i], want(i)), 1e-6) << what << " n=" << n << " i=" << i;
      // Compared exactly, since even a write of a nearly equal value past the end is an error.
      EXPECT_EQ(got[static_cast<size_t>(m)], random_vector(n, 9)[static_cast<size_t>(m)]) << what;
    };
    // Takes its vector by value, so a keeps the inputs that the expected values are computed from.
    // Each kernel needs a new copy, because the one before has overwritten x.
    auto spare = [&](std::vector<float> v) {
      v[static_cast<size_t>(m)] = random_vector(n, 9)[static_cast<size_t>(m)];
      return v;
    };
    auto x = spare(a);
    AESMBPAK(n, 0.75f, b.data(), x.data());
    check("AESMBPAK", x, [&](int i) { return 0.75 * b[i] + a[i]; });
    x = spare(a);
    CEAMBK(n, a.data(), b.data(), x.data());
    check("CEAMBK", x, [&](int i) { return static_cast<double>(a[i]) * b[i]; });
    x = spare(a);
    AEAMBK(n, x.data(), b.data());
    check("AEAMBK", x, [&](int i) { return static_cast<double>(a[i]) * b[i]; });
    x = spare(a);
    AEAPBK(n, x.data(), b.data());
    check("AEAPBK", x, [&](int i) { return static_cast<double>(a[i]) + b[i]; });
    x = spare(a);
    AESMAK(n, -1.25f, x.data());
    check("AESMAK", x, [&](int i) { return -1.25 * a[i]; });
    x = spare(a);
    AESMBK(n, 3.0f, b.data(), x.data());
    check("AESMBK", x, [&](int i) { return 3.0 * b[i]; });
    // Three columns of B with coefficients (2, -1, 0.5).
    std::vector<float> B(static_cast<size_t>(3 * m) + 1);
    // Column j starts at j * m and holds a + j * b. The expected sum is 2a - (a + b) + 0.5(a + 2b)
    // = 1.5a, so a kernel that added to x instead of overwriting it would give 2.5a.
    for (int j = 0; j < 3; ++j)
      for (int i = 0; i < m; ++i) B[static_cast<size_t>(j * m + i)] = a[i] + static_cast<float>(j) * b[i];
    const float c[3] = {2.0f, -1.0f, 0.5f};
    x = spare(a);
    AESUMBMCK(n, 3, B.data(), c, x.data());
    check("AESUMBMCK", x, [&](int i) {
      return 2.0 * B[i] - 1.0 * B[static_cast<size_t>(m + i)] + 0.5 * B[static_cast<size_t>(2 * m + i)];
    });
  }
}

// 1001 = 4 * 250 + 1 leaves a remainder when split over four threads, while 4 and 12 divide
// evenly.
INSTANTIATE_TEST_SUITE_P(Lengths, KernelTest, ::testing::Values(-1, 0, 4, 12, 1001));

TEST_F(SolverTest, KernelScalarAndNanCases) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  // s = 0 (or -0) zeroes a, NaNs included; a NaN scalar spreads.
  std::vector<float> a = {1.0f, nan, -inf, 4.0f, nan, 6.0f, 7.0f, 8.0f, nan, 10.0f, 11.0f, 12.0f};
  // A plain product would keep the NaNs and turn -inf * 0 into NaN, so a zero scalar has to act as
  // a fill. The comparison accepts either sign of zero.
  AESMAK(12, -0.0f, a.data());
  for (float x : a) EXPECT_EQ(x, 0.0f);
  std::vector<float> b(12, 1.0f);
  AESMAK(12, nan, b.data());
  for (float x : b) EXPECT_TRUE(is_nan(x));
  // AESMBPAK with s = 0 leaves a untouched even where b holds NaN.
  std::vector<float> c(12, 2.0f), d(12, nan);
  AESMBPAK(12, 0.0f, d.data(), c.data());
  for (float x : c) EXPECT_EQ(x, 2.0f);
  // One NaN makes the sum of squares NaN.
  std::vector<float> e(1001, 1.0f);
  e[500] = nan;
  EXPECT_TRUE(is_nan(ADAK(1001, e.data())));
  // An infinity has the exponent bits of a NaN and differs only in its zero fraction, so the test
  // must look at both. The sign bit must not matter.
  EXPECT_FALSE(is_nan(inf));
  EXPECT_FALSE(is_nan(-inf));
  EXPECT_FALSE(is_nan(std::numeric_limits<float>::denorm_min()));
  EXPECT_TRUE(is_nan(nan));
  EXPECT_TRUE(is_nan(std::numeric_limits<float>::signaling_NaN()));
  EXPECT_TRUE(is_nan(-nan));
}

TEST(SeriesTest, MovingAverage) {
  // The window shrinks evenly on both sides near an end: one value at v[0], three at v[1] (10 /
  // 3), all five at v[2] (10 / 5).
  std::vector<float> v = {0, 0, 10, 0, 0};
  int width = 5;
  SMOOTH_SERIES_SCAL(1, width, 5, v.data());
  EXPECT_FLOAT_EQ(v[0], 0.0f);
  EXPECT_FLOAT_EQ(v[1], 10.0f / 3.0f);
  EXPECT_FLOAT_EQ(v[2], 2.0f);
  EXPECT_FLOAT_EQ(v[3], 10.0f / 3.0f);
  EXPECT_FLOAT_EQ(v[4], 0.0f);
  // An even width is raised by one, in the caller's variable too.
  v = {0, 0, 10, 0, 0};
  width = 4;
  SMOOTH_SERIES_SCAL(1, width, 5, v.data());
  EXPECT_EQ(width, 5);
  EXPECT_FLOAT_EQ(v[2], 2.0f);
  // Zero counts as even and becomes 1. A window of one value changes nothing, so v[1] is still 10
  // / 3 after three passes.
  width = 0;
  SMOOTH_SERIES_SCAL(3, width, 5, v.data());
  EXPECT_EQ(width, 1);
  EXPECT_FLOAT_EQ(v[1], 10.0f / 3.0f);
  width = 6;
  SMOOTH_SERIES_SCAL(0, width, 5, v.data());  // raised even without a pass
  EXPECT_EQ(width, 7);
  // A series shorter than the width: windows shrink to fit.
  std::vector<float> s = {3, 6, 9};
  width = 9;
  SMOOTH_SERIES_SCAL(2, width, 3, s.data());
  EXPECT_FLOAT_EQ(s[0], 3.0f);
  EXPECT_FLOAT_EQ(s[1], 6.0f);
  EXPECT_FLOAT_EQ(s[2], 9.0f);
  // Negative widths and lengths change nothing.
  std::vector<float> t = {1, 5, 1};
  width = -4;
  // -4 is even but is not raised: the rounding up applies from zero on.
  SMOOTH_SERIES_SCAL(1, width, 3, t.data());
  EXPECT_EQ(width, -4);
  width = 3;
  SMOOTH_SERIES_SCAL(1, width, -3, t.data());
  EXPECT_EQ(t, (std::vector<float>{1, 5, 1}));
}

TEST(SeriesTest, VectorSmoothingNormalisesDirections) {
  float mag = -2.0f, dir = 1.5707964f;
  int width = 3;
  // Even with no pass the pair is rewritten: length -2 towards pi/2 is the same vector as length 2
  // towards -pi/2.
  SMOOTH_SERIES_VEC(0, width, 1, &mag, &dir);
  EXPECT_NEAR(mag, 2.0f, 1e-6f);
  EXPECT_NEAR(dir, -1.5707964f, 1e-6f);
  // Smoothing a constant vector keeps it.
  std::vector<float> m = {1, 1, 1, 1}, d = {0.5f, 0.5f, 0.5f, 0.5f};
  width = 3;
  SMOOTH_SERIES_VEC(2, width, 4, m.data(), d.data());
  for (int i = 0; i < 4; ++i) {
    EXPECT_NEAR(m[i], 1.0f, 1e-6f);
    EXPECT_NEAR(d[i], 0.5f, 1e-6f);
  }
}

TEST(SeriesTest, BoxConvolutionAndVectorMean) {
  std::vector<float> v = {0, 0, 9, 0, 0};
  SMOOTH_SERIES_BOX(1, 3, 5, v.data());
  EXPECT_FLOAT_EQ(v[0], 0.0f);
  EXPECT_FLOAT_EQ(v[1], 3.0f);
  EXPECT_FLOAT_EQ(v[2], 3.0f);
  EXPECT_FLOAT_EQ(v[3], 3.0f);
  std::vector<float> e = {4, 0, 0, 8};  // width 2: mean of i and i + 1, cut at the end
  // Unlike the moving average, an even width is used as given. The last window holds only the 8
  // and is divided by one, not two.
  SMOOTH_SERIES_BOX(1, 2, 4, e.data());
  EXPECT_FLOAT_EQ(e[0], 2.0f);
  EXPECT_FLOAT_EQ(e[1], 0.0f);
  EXPECT_FLOAT_EQ(e[2], 4.0f);
  EXPECT_FLOAT_EQ(e[3], 8.0f);
  const float mags[2] = {1, 1}, dirs[2] = {0, 1.5707964f};
  float mm = 0, dm = 0;
  // The mean is taken over components, (0.5, 0.5) here, which gives length sqrt(0.5) and direction
  // pi/4.
  VECTOR_MEAN(2, mags, dirs, mm, dm);
  EXPECT_NEAR(mm, std::sqrt(0.5f), 1e-6f);
  EXPECT_NEAR(dm, 0.78539816f, 1e-6f);
  const float south[1] = {-1.5707964f}, one[1] = {1};
  VECTOR_MEAN(1, one, south, mm, dm);
  // The direction comes back as 3 pi/2, not as the -pi/2 passed in, whereas SMOOTH_SERIES_VEC
  // returns -pi/2 for such a vector.
  EXPECT_NEAR(dm, 3.0f * 1.5707964f, 1e-6f);
  // With no vectors the magnitude must be set to 0, not left at the previous result. The direction
  // is not checked.
  VECTOR_MEAN(0, one, south, mm, dm);
  EXPECT_EQ(mm, 0.0f);
}

TEST(SeriesTest, RotationIsClockwise) {
  float x[2] = {1, 0}, y[2] = {0, 1};
  // The angle is in degrees: (1, 0) turns to (0, -1) and (0, 1) to (1, 0).
  ROTATE_VECTOR(2, 2, 90.0f, x, y);
  EXPECT_NEAR(x[0], 0.0f, 1e-6f);
  EXPECT_NEAR(y[0], -1.0f, 1e-6f);
  EXPECT_NEAR(x[1], 1.0f, 1e-6f);
  EXPECT_NEAR(y[1], 0.0f, 1e-6f);
  float p[2] = {0.3f, -7.1f}, q[2] = {1e-3f, 5.5f};
  const float p0[2] = {0.3f, -7.1f}, q0[2] = {1e-3f, 5.5f};
  // So small an angle must leave every bit alone. A real turn by 0.00005 degrees, about 8.7e-7
  // radians, would move q[0] by about 2.6e-7, far more than the float spacing near 1e-3.
  ROTATE_VECTOR(2, 2, 0.00005f, p, q);
  EXPECT_EQ(std::memcmp(p, p0, sizeof p), 0);
  EXPECT_EQ(std::memcmp(q, q0, sizeof q), 0);
}

}  // namespace
}  // namespace tav::testing_solvers
