// Bed composition from grain-size statistics and the percentile diameters of the surface layer,
// against values worked out by hand from the log-normal density and the cumulative fractions.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "grid/grid.h"
#include "sediment/sediment.h"
#include "support/grids.h"

namespace tav {
namespace {

// Three classes between 0.1, 0.2, 0.4 and 0.8 (mm or m, as the test needs), each diameter the
// geometric centre of its class.
Array1<float> limits(float scale) {
  Array1<float> d(4);
  for (int k = 1; k <= 4; ++k) d(k) = scale * 0.1f * std::pow(2.0f, static_cast<float>(k - 1));
  return d;
}
Array1<float> centres(const Array1<float>& dlim) {
  Array1<float> d(dlim.size() - 1);
  for (int k = 1; k <= d.size(); ++k) d(k) = std::sqrt(dlim(k) * dlim(k + 1));
  return d;
}
Array1<float> field(std::vector<float> v) {
  Array1<float> a(static_cast<int>(v.size()));
  for (int i = 1; i <= a.size(); ++i) a(i) = v[static_cast<size_t>(i - 1)];
  return a;
}

class BedCompositionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    support::cart_cells(3, 1);  // 3 active cells and their dummy cells
    sedpar = SED_PARAMS{};
    sedstate = SED_STATE{};
  }
  Array2<float> untouched(int nsed) const {
    Array2<float> f(grid.ncellsD, nsed);
    f.fill(-1.0f);
    return f;
  }
};

// The fractions f_k = pdf(d_k; ln D50, s) (dlim(k+1) - dlim(k)) / sum, for D50 = 0.3 mm and
// sigma = 1.5 (s = ln 1.5 = 0.405465): pdf at 0.1414, 0.2828, 0.5657 mm times widths 0.1, 0.2,
// 0.4 mm give 0.12241, 0.67646, 0.20113. For D50 = 0.2 mm, D35 = 0.15 mm and D90 = 0.4 mm
// (s = 0.61 ln(0.4 / 0.15) = 0.598306) the two finer classes sit symmetrically about D50 in the
// logarithm and carry equal shares: 0.44223, 0.44223, 0.11555.
TEST_F(BedCompositionTest, LogNormalFractionsOfTheTwoSpreads) {
  const Array1<float> dlim = limits(1.0f), diam = centres(dlim);
  Array2<float> f = untouched(3);
  BEDCOMP_D50_SIGMA(3, diam, dlim, field({0.3f, 0.3f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f}), 1.5f, f);
  const float want_sigma[3] = {0.1224084f, 0.6764606f, 0.2011310f};
  for (int i = 1; i <= 2; ++i)
    for (int k = 1; k <= 3; ++k) EXPECT_NEAR(f(i, k), want_sigma[k - 1], 2e-6f) << i << " " << k;
  // A median of 0 (a null point) has no distribution: the cell keeps what it had, and so do the
  // dummy cells, which are never composed.
  for (int k = 1; k <= 3; ++k) EXPECT_EQ(f(3, k), -1.0f);
  for (int i = grid.ncells + 1; i <= grid.ncellsD; ++i) EXPECT_EQ(f(i, 1), -1.0f);

  f = untouched(3);
  const Array1<float> d35 = field({0.15f, 0.15f, 0.3f, 0, 0, 0, 0, 0, 0, 0, 0});
  const Array1<float> d50 = field({0.2f, 0.2f, 0.3f, 0, 0, 0, 0, 0, 0, 0, 0});
  const Array1<float> d90 = field({0.4f, 0.4f, 0.3f, 0, 0, 0, 0, 0, 0, 0, 0});  // cell 3: no spread
  BEDCOMP_D35_D50_D90(3, diam, dlim, d35, d50, d90, f);
  const float want_perc[3] = {0.4422273f, 0.4422273f, 0.1155454f};
  for (int k = 1; k <= 3; ++k) EXPECT_NEAR(f(1, k), want_perc[k - 1], 2e-6f) << k;
  for (int k = 1; k <= 3; ++k) EXPECT_EQ(f(3, k), -1.0f);

  // Without a spread (sigma not above 1) no cell is composed; a single class holds everything.
  f = untouched(3);
  BEDCOMP_D50_SIGMA(3, diam, dlim, d50, -999.0f, f);
  EXPECT_EQ(f(1, 1), -1.0f);
  Array2<float> one = untouched(1);
  BEDCOMP_D50_SIGMA(1, diam, dlim, d50, 1.5f, one);
  EXPECT_EQ(one(1, 1), 1.0f);
  EXPECT_EQ(one(2, 1), 1.0f);
}

// Classes 0.1-0.2-0.4-0.8 mm holding 0.2, 0.3 and 0.5 of the surface layer: the cumulative
// fraction is 0.2 at 0.2 mm, 0.5 at 0.4 mm and 1 at 0.8 mm. D35 lies halfway through the second
// class on the logarithmic axis: sqrt(0.2 x 0.4) = 0.28284 mm; D90 at w = 0.2 in the third:
// exp(0.2 ln 0.4 + 0.8 ln 0.8) = 0.69644 mm; D50 falls on the boundary and takes it, 0.4 mm.
TEST_F(BedCompositionTest, PercentilesOfTheSurfaceLayer) {
  sedpar.nsed = 3;
  sedstate.dlim = limits(1e-3f);
  sedstate.lndlim.resize(4);
  for (int k = 1; k <= 4; ++k) sedstate.lndlim(k) = std::log(sedstate.dlim(k));
  sedstate.pbk.resize(grid.ncellsD, 3, 2);
  const float cells[3][3] = {{0.2f, 0.3f, 0.5f}, {0.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}};
  for (int i = 1; i <= 3; ++i)
    for (int k = 1; k <= 3; ++k) {
      sedstate.pbk(i, k, 1) = cells[i - 1][k - 1];
      sedstate.pbk(i, k, 2) = 1.0f / 3.0f;  // deeper layers play no part
    }
  struct Case {
    int iper;
    float cell1, cell3;  // mm; cell 2 (no material) always takes the coarsest limit
  };
  // Cell 3, one class holding everything: the geometric interpolation between that class's limits,
  // exp((1 - p) ln 0.2 + p ln 0.4); the 0th percentile lies in no class and stays at the finest
  // limit, the 100th reaches the total and takes the coarsest.
  for (const Case& c : {Case{0, 0.1f, 0.1f}, Case{35, 0.2828427f, 0.2549121f}, Case{50, 0.4f, 0.2828427f},
                        Case{90, 0.6964405f, 0.3732132f}, Case{100, 0.8f, 0.8f}}) {
    SCOPED_TRACE(c.iper);
    Array1<float> d(grid.ncellsD);
    d.fill(-5.0f);
    SEDPERCENTILE(c.iper, d);
    // The logarithms of sub-millimetre diameters (about -7.5) carry float round-off of a few 1e-7.
    EXPECT_NEAR(d(1), c.cell1 * 1e-3f, c.cell1 * 1e-9f);
    EXPECT_EQ(d(2), sedstate.dlim(4));
    EXPECT_NEAR(d(3), c.cell3 * 1e-3f, c.cell3 * 1e-9f);
    for (int i = grid.ncells + 1; i <= grid.ncellsD; ++i) EXPECT_EQ(d(i), -5.0f);
  }
}

// Classes 0.0625-0.125-0.25-0.5 mm. With everything in the middle one the median is the geometric
// centre sqrt(0.125 x 0.25) = 0.17678 mm. A cumulative fraction of exactly 0.5 at a class's top
// puts the median there (interpolated with weight 0, so up to the round-off of exp(ln d)).
TEST_F(BedCompositionTest, MedianOfOneFullClassIsItsGeometricCentre) {
  sedpar.nsed = 3;
  sedstate.dlim = limits(0.625e-3f);
  sedstate.lndlim.resize(4);
  for (int k = 1; k <= 4; ++k) sedstate.lndlim(k) = std::log(sedstate.dlim(k));
  sedstate.pbk.resize(grid.ncellsD, 3, 1);
  const float cells[3][3] = {{0.0f, 1.0f, 0.0f}, {0.5f, 0.5f, 0.0f}, {0.25f, 0.25f, 0.25f}};
  for (int i = 1; i <= 3; ++i)
    for (int k = 1; k <= 3; ++k) sedstate.pbk(i, k, 1) = cells[i - 1][k - 1];
  Array1<float> d(grid.ncellsD);
  SEDPERCENTILE(50, d);
  EXPECT_NEAR(d(1), 0.1767767e-3f, 2e-10f);
  EXPECT_NEAR(d(2), sedstate.dlim(2), 1e-6f * sedstate.dlim(2));  // W = 0.5 at the top of class 1
  EXPECT_NEAR(d(3), sedstate.dlim(3), 1e-6f * sedstate.dlim(3));  // W = 0.5 at the top of class 2
  SEDPERCENTILE(0, d);
  EXPECT_EQ(d(1), sedstate.dlim(1));
  SEDPERCENTILE(100, d);
  EXPECT_EQ(d(1), sedstate.dlim(4));
  EXPECT_EQ(d(3), sedstate.dlim(4));  // fractions short of 1 reach no class: the coarsest limit
}

}  // namespace
}  // namespace tav
