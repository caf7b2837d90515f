// The profile-factor tables against their published entries and an independent evaluation of the
// 100-level sum, the bilinear lookups, and the closed form against quadrature.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>
#include <utility>

#include "sediment/sediment.h"

namespace tav {
namespace {

class ProfileTable : public ::testing::Test {
 protected:
  void SetUp() override {
    sedpar = SED_PARAMS{};
    proftable = PROFILE_TABLE{};
  }
  void TearDown() override { proftable = PROFILE_TABLE{}; }
  static void build(int corr_method) {
    sedpar.corr_method = corr_method;
    PROFTAB_INIT();
  }
  static float T(int i, int j) { return proftable.proftab(i, j); }
};

// The published entries, rows 1, 10 and 100 at columns 1, 2, 11, 51 and 100.
TEST_F(ProfileTable, PublishedEntries) {
  struct Row {
    int i;
    float v[5];
  };
  const int cols[5] = {1, 2, 11, 51, 100};
  const Row exponential[3] = {{1, {0.999f, 0.966f, 0.763f, 0.565f, 0.492f}},
                              {10, {1.0f, 0.98f, 0.771f, 0.633f, 0.601f}},
                              {100, {1.0f, 1.0f, 1.0f, 0.958f, 0.95f}}};
  const Row rouse[3] = {{1, {0.998f, 0.988f, 0.844f, 0.422f, 0.414f}},
                        {10, {1.0f, 1.0f, 0.906f, 0.645f, 0.595f}},
                        {100, {1.0f, 1.0f, 1.0f, 1.0f, 0.979f}}};
  build(1);
  ASSERT_EQ(proftable.kind, 1);
  ASSERT_EQ(proftable.proftab.size1(), 120);
  ASSERT_EQ(proftable.proftab.size2(), 100);
  for (const Row& r : exponential)
    for (int c = 0; c < 5; ++c) EXPECT_EQ(T(r.i, cols[c]), r.v[c]) << "exponential " << r.i << "," << cols[c];
  build(2);
  ASSERT_EQ(proftable.kind, 2);
  for (const Row& r : rouse)
    for (int c = 0; c < 5; ++c) EXPECT_EQ(T(r.i, cols[c]), r.v[c]) << "Rouse " << r.i << "," << cols[c];
  EXPECT_EQ(T(7, 2), 0.999f);
  for (int i = 116; i <= 120; ++i)
    for (int j = 1; j <= 100; ++j) EXPECT_EQ(T(i, j), 1.0f) << i << "," << j;
}

// The rule evaluated again in long double, the levels written as the surface minus the remaining
// steps so that the top level is exactly 1. Every stored entry agrees to the bit, but for nine
// that lie within 1.2e-7 of a rounding half (where another evaluation may round the other way:
// a tolerance of 0.001) and the published Rouse (7, 2).
long double reference(int kind, int i, int j) {
  const long double x = i * 1e-4L, ea = 30.0L * x, y = kind == 1 ? 0.01L + (j - 1) * 1.01L : 0.001L + (j - 1) * 0.05L;
  long double s1 = 0.0L, s2 = 0.0L;
  for (int k = 0; k < 100; ++k) {
    const long double eta = 1.0L - (99 - k) * (1.0L - ea) / 99.0L;
    const long double c = kind == 1 ? std::exp(-y * eta) : std::pow((1.0L - eta) / eta * ea / (1.0L - ea), y);
    s1 += std::log(eta / x) * c;
    s2 += c;
  }
  const long double beta = std::min(1.0L, s1 / ((std::log(1.0L / x) - 1.0L) * s2));
  return std::round(beta * 1000.0L) / 1000.0L;
}

TEST_F(ProfileTable, WholeTablesFollowTheRule) {
  const std::set<std::pair<int, int>> near_half[3] = {
      {}, {{34, 72}, {56, 91}, {83, 11}, {89, 28}, {90, 37}, {90, 87}}, {{21, 86}, {35, 77}, {43, 42}}};
  for (int kind : {1, 2}) {
    build(kind);
    int differing = 0;
    for (int i = 1; i <= 120; ++i) {
      for (int j = 1; j <= 100; ++j) {
        const float want = static_cast<float>(reference(kind, i, j));
        ASSERT_TRUE(std::isfinite(T(i, j))) << kind << ": " << i << "," << j;
        if (kind == 2 && i == 7 && j == 2) continue;
        if (near_half[kind].count({i, j})) {
          EXPECT_NEAR(T(i, j), want, 0.001f) << kind << ": " << i << "," << j;
        } else {
          EXPECT_EQ(T(i, j), want) << kind << ": " << i << "," << j;
          differing += T(i, j) != want;
        }
      }
    }
    EXPECT_EQ(differing, 0);
  }
  // Row 23 of the Rouse table is where the plain sum ea + 99 (1 - ea)/99 overshoots 1: the top
  // level must still be the surface, with zero concentration, not a weight that is not a number.
  EXPECT_EQ(T(23, 11), 0.946f);
}

// With a constant correction factor no table exists, also after one was built.
TEST_F(ProfileTable, ConstantFactorBuildsNone) {
  build(1);
  ASSERT_EQ(proftable.proftab.size(), 12000);
  build(0);
  EXPECT_EQ(proftable.kind, 0);
  EXPECT_EQ(proftable.proftab.size(), 0);
}

TEST_F(ProfileTable, Lookups) {
  build(1);
  // A node, up to the rounding of its table coordinates; halfway between two columns of row 100
  // (x = 0.01) the mean.
  EXPECT_NEAR(PROFTAB_LOOKUP_EXP(0.0005f, 1.02f), T(5, 2), 1e-5f);
  EXPECT_NEAR(PROFTAB_LOOKUP_EXP(0.01f, 0.01f + 40.5f * 1.01f), 0.5f * (T(100, 41) + T(100, 42)), 1e-5f);
  // Beyond the axes the edge value holds: row 1 below x = 1e-4, row 120 above 0.012, column 1
  // below the first P, column 100 above 100; a coordinate that is not a number takes the first.
  const float nan = std::numeric_limits<float>::quiet_NaN();
  EXPECT_NEAR(PROFTAB_LOOKUP_EXP(1e-5f, 10.11f), T(1, 11), 1e-5f);
  EXPECT_EQ(PROFTAB_LOOKUP_EXP(0.02f, 0.01f), T(120, 1));
  EXPECT_EQ(PROFTAB_LOOKUP_EXP(0.0131f, 0.01f), T(120, 1));
  EXPECT_EQ(PROFTAB_LOOKUP_EXP(0.0001f, -5.0f), T(1, 1));
  EXPECT_EQ(PROFTAB_LOOKUP_EXP(0.0001f, 150.0f), T(1, 100));
  EXPECT_EQ(PROFTAB_LOOKUP_EXP(0.0001f, 131.0f), T(1, 100));
  EXPECT_EQ(PROFTAB_LOOKUP_EXP(nan, nan), T(1, 1));
  build(2);
  EXPECT_NEAR(PROFTAB_LOOKUP_ROUSE(1e-4f, 4.951f), 0.414f, 1e-6f);
  EXPECT_EQ(PROFTAB_LOOKUP_ROUSE(1e-4f, 9.0f), T(1, 100));
}

// A table that is linear in both indices is reproduced anywhere inside, to rounding.
TEST_F(ProfileTable, BilinearInside) {
  PROFILE_TABLE& t = proftable;
  t.kind = 1;
  t.nx = 120;
  t.xorig = 0.0001f;
  t.xstep = 0.0001f;
  t.ny = 100;
  t.yorig = 0.01f;
  t.ystep = 1.01f;
  t.proftab.resize(120, 100);
  for (int i = 1; i <= 120; ++i)
    for (int j = 1; j <= 100; ++j) t.proftab(i, j) = 0.5f + 0.003f * static_cast<float>(i) - 0.002f * static_cast<float>(j);
  for (float a : {1.0f, 1.3f, 57.25f, 119.9f, 120.0f})
    for (float b : {1.0f, 2.5f, 63.7f, 99.99f, 100.0f}) {
      const float x = 0.0001f + (a - 1.0f) * 0.0001f, P = 0.01f + (b - 1.0f) * 1.01f;
      EXPECT_NEAR(PROFTAB_LOOKUP_EXP(x, P), 0.5f + 0.003f * a - 0.002f * b, 2e-5f) << a << "," << b;
    }
}

// The exact integral of ln(eta/x) exp(-P eta) from 30 x to 1 over (ln(1/x) - 1) times that of
// exp(-P eta), by Simpson's rule on 20000 intervals in double.
double quadrature(double x, double P) {
  const int n = 20000;
  const double a = 30.0 * x, h = (1.0 - a) / n;
  double s1 = 0.0, s2 = 0.0;
  for (int k = 0; k <= n; ++k) {
    const double eta = a + k * h, w = (k == 0 || k == n) ? 1.0 : (k % 2 ? 4.0 : 2.0);
    const double c = std::exp(-P * eta);
    s1 += w * std::log(eta / x) * c;
    s2 += w * c;
  }
  return s1 / ((std::log(1.0 / x) - 1.0) * s2);
}

TEST_F(ProfileTable, ClosedFormAgainstQuadrature) {
  EXPECT_NEAR(BTK_EXP_EXACT(1e-3f, 10.1f), 0.78157f, 1e-5f);
  struct Point {
    float x, P;
  };
  for (const Point& p : {Point{1e-3f, 10.1f}, Point{1e-4f, 100.0f}, Point{5e-3f, 20.0f}, Point{2e-4f, 3.04f},
                         Point{0.01f, 50.0f}}) {
    EXPECT_NEAR(BTK_EXP_EXACT(p.x, p.P), quadrature(p.x, p.P), 1e-5) << p.x << " " << p.P;
  }
  // Kept in [0.1, 1]: nearly uniform concentration gives about the mean velocity, above 1.
  EXPECT_EQ(BTK_EXP_EXACT(0.01f, 0.01f), 1.0f);
}

// The stored sum lies below the exact factor, by up to 13% (x = 1e-4, P = 100: 0.492 against
// 0.563), and stays so.
TEST_F(ProfileTable, TableBelowClosedForm) {
  build(1);
  float worst = 0.0f;
  for (int i = 1; i <= 120; ++i) {
    for (int j = 1; j <= 100; ++j) {
      const float x = static_cast<float>(i) * 1e-4f, P = 0.01f + static_cast<float>(j - 1) * 1.01f;
      const float exact = BTK_EXP_EXACT(x, P);
      EXPECT_LE(T(i, j), exact + 5e-4f) << i << "," << j;
      worst = std::max(worst, (exact - T(i, j)) / exact);
    }
  }
  EXPECT_GT(worst, 0.12f);
  EXPECT_LT(worst, 0.13f);
  EXPECT_NEAR(BTK_EXP_EXACT(1e-4f, 100.0f), 0.5632f, 1e-4f);
}

}  // namespace
}  // namespace tav
