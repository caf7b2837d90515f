// Hiding and exposure factors: the formulas at ratios worked out by hand, their bounds, and the
// routines over the cells of a bed (mean diameter of the surface layer, the cell's d50).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "grid/grid.h"
#include "sediment/sediment.h"
#include "support/grids.h"

namespace tav {
namespace {

// Ratios r = dk / dm, with dm = 1: log10(19) = 1.278754, log10(38) = 1.579784, log10(16) = 1.20412,
// log10(7.6) = 0.880814, log10(5.7) = 0.755875. The published forms: Ashida and Michiue follow
// Egiazaroff from r = 0.4 and 0.843 / r below; Hayashi is 1 / r below r = 1. Fine grains are
// always hidden (factor above 1), coarse ones exposed.
TEST(HidingFactor, FormulasAtHandWorkedRatios) {
  struct Case {
    const char* name;
    float (*f)(float, float);
    float r, want;
  };
  for (const Case& c : {Case{"Egiazaroff r=1", HIDFAC_EGIAZAROFF, 1.0f, 1.0f},
                        Case{"Egiazaroff r=0.3", HIDFAC_EGIAZAROFF, 0.3f, 2.8620257f},  // (1.278753/0.755875)^2
                        Case{"Ashida r=0.3", HIDFAC_ASHIDAMICHIUE, 0.3f, 2.81f},       // 0.843/0.3
                        Case{"Ashida r=0.4", HIDFAC_ASHIDAMICHIUE, 0.4f, 2.1076831f},  // (1.278753/0.880814)^2
                        Case{"Ashida r=0.5", HIDFAC_ASHIDAMICHIUE, 0.5f, 1.7105711f},
                        Case{"Ashida r=1", HIDFAC_ASHIDAMICHIUE, 1.0f, 1.0f},
                        Case{"Ashida r=2", HIDFAC_ASHIDAMICHIUE, 2.0f, 0.6552064f},  // (1.278753/1.579784)^2
                        Case{"Hayashi r=0.5", HIDFAC_HAYASHI, 0.5f, 2.0f},
                        Case{"Hayashi r=1", HIDFAC_HAYASHI, 1.0f, 1.0f},
                        Case{"Hayashi r=2", HIDFAC_HAYASHI, 2.0f, 0.5625f}}) {  // (0.90309/1.20412)^2
    EXPECT_NEAR(c.f(c.r, 1.0f), c.want, 1e-5f) << c.name;
  }
  // Continuous where the branches switch: at r = 0.4 (2.108) and r = 1 (1).
  EXPECT_NEAR(HIDFAC_ASHIDAMICHIUE(std::nextafter(0.4f, 0.0f), 1.0f), HIDFAC_ASHIDAMICHIUE(0.4f, 1.0f), 1e-3f);
  EXPECT_NEAR(HIDFAC_HAYASHI(std::nextafter(1.0f, 0.0f), 1.0f), HIDFAC_HAYASHI(1.0f, 1.0f), 1e-3f);
  // The power law (b/a)^m: the Parker form (d50 / dk)^m.
  EXPECT_FLOAT_EQ(HIDFAC_POWER(4.0f, 1.0f, 0.5f), 0.5f);
  // Wu, two classes of 1 and 2 mm in equal parts, m = 1: (0.25 + 1/3) / (0.25 + 1/6) = 1.4 for
  // the fine class, (1/6 + 0.25) / (2 (1/6 + 0.125)) = 0.714286 for the coarse one; with m = 0.5
  // their square roots. An empty bed has no hiding: 1.
  const float d[2] = {1.0f, 2.0f}, p[2] = {0.5f, 0.5f}, none[2] = {0.0f, 0.0f};
  EXPECT_NEAR(HIDFAC_WU(2, d, 1, p, 1.0f), 1.4f, 1e-6f);
  EXPECT_NEAR(HIDFAC_WU(2, d, 2, p, 1.0f), 0.7142857f, 1e-6f);
  EXPECT_NEAR(HIDFAC_WU(2, d, 2, p, 0.5f), std::sqrt(0.7142857f), 1e-6f);
  EXPECT_EQ(HIDFAC_WU(2, d, 1, none, 1.0f), 1.0f);
  // A bed of one class hides nothing.
  const float one_d[1] = {0.3f}, one_p[1] = {1.0f};
  EXPECT_NEAR(HIDFAC_WU(1, one_d, 1, one_p, 0.7f), 1.0f, 1e-6f);
}

class HidingRoutines : public ::testing::Test {
 protected:
  // Four cells over two classes of 1 and 2 mm: equal parts; all fine; all coarse; no material.
  void SetUp() override {
    support::cart_cells(4, 1);
    sedpar = SED_PARAMS{};
    sedstate = SED_STATE{};
    sedpar.nsed = 2;
    SED_STATE& s = sedstate;
    s.diam.resize(2);
    s.diam(1) = 0.001f;
    s.diam(2) = 0.002f;
    s.pbk.resize(grid.ncellsD, 2, 3);
    s.pbk.fill(0.5f);
    const float fine[4] = {0.5f, 1.0f, 0.0f, 0.0f};
    const float coarse[4] = {0.5f, 0.0f, 1.0f, 0.0f};
    for (int i = 1; i <= 4; ++i) {
      s.pbk(i, 1, 1) = fine[i - 1];
      s.pbk(i, 2, 1) = coarse[i - 1];
    }
    s.d50.resize(grid.ncellsD);
    s.d50.fill(0.001f);
    s.d50(3) = 0.0005f;
  }
  float vs(int i, int k) const { return sedstate.varsigma(i, k); }
};

// Per cell (fine, coarse). Egiazaroff, dm = 1.5 mm in cell 1: r = 2/3 and 4/3 give
// (1.278753 / log10 12.667)^2 = 1.344895 and (1.278753 / log10 25.333)^2 = 0.829907; cell 3
// (dm = 2 mm) has r = 0.5 for the fine class, (1.278753 / log10 9.5)^2 = 1.710571; cell 4 (no
// material, dm = 0) takes the lower bound. Parker with m = 0.5: (d50 / dk)^0.5, cell 3 holding
// d50 = 0.5 mm. Wu with m = 1: 1.4 and 0.714286 in the mixed cell, 1 for a class next to itself
// alone.
TEST_F(HidingRoutines, FactorsOverTheCells) {
  sedpar.HIDING_EXPOSURE_COEFFICIENT = 0.5f;
  HIDEXPEGIAZAROFF();
  ASSERT_EQ(sedstate.varsigma.size1(), grid.ncellsD);
  EXPECT_NEAR(vs(1, 1), 1.3448946f, 2e-6f);
  EXPECT_NEAR(vs(1, 2), 0.8299071f, 2e-6f);
  EXPECT_NEAR(vs(3, 1), 1.7105711f, 2e-6f);
  EXPECT_EQ(vs(4, 1), 0.1f);
  EXPECT_EQ(vs(4, 2), 0.1f);
  for (int i = grid.ncells + 1; i <= grid.ncellsD; ++i) EXPECT_EQ(vs(i, 1), 1.0f);  // dummy cells untouched

  HIDEXPPARKER();
  EXPECT_EQ(vs(1, 1), 1.0f);
  EXPECT_NEAR(vs(1, 2), std::sqrt(0.5f), 1e-6f);
  EXPECT_NEAR(vs(3, 2), 0.5f, 1e-6f);  // d50 a quarter of the coarse diameter
  sedpar.HIDING_EXPOSURE_COEFFICIENT = 8.0f;
  HIDEXPPARKER();
  EXPECT_EQ(vs(3, 2), 0.1f);  // (1/4)^8, bounded below

  sedpar.HIDING_EXPOSURE_COEFFICIENT = 1.0f;
  HIDEXPWU();
  EXPECT_NEAR(vs(1, 1), 1.4f, 1e-6f);
  EXPECT_NEAR(vs(1, 2), 0.7142857f, 1e-6f);
  EXPECT_NEAR(vs(2, 1), 1.0f, 1e-6f);
  EXPECT_EQ(vs(4, 1), 1.0f);

  // Ashida-Michiue and Hayashi: cell 1 has r = 2/3 and 4/3, cell 3 r = 0.5 for the fine class.
  HIDEXPASHIDAMICHIUE();
  EXPECT_NEAR(vs(1, 1), 1.3448946f, 2e-6f);  // Egiazaroff's value from r = 0.4 up
  EXPECT_NEAR(vs(1, 2), 0.8299071f, 2e-6f);
  EXPECT_NEAR(vs(3, 1), 1.7105711f, 2e-6f);
  HIDEXPHAYASHI();
  EXPECT_NEAR(vs(1, 1), 1.5f, 1e-6f);        // 1 / r below r = 1
  EXPECT_NEAR(vs(1, 2), 0.7717055f, 2e-6f);  // (0.90309 / log10 10.667)^2
  EXPECT_NEAR(vs(3, 1), 2.0f, 1e-6f);

  // A class twenty times finer than the bed (0.1 mm in cell 3's 2 mm bed) is held at the upper
  // bound: 0.843 / 0.05 = 16.86 and 1 / 0.05 = 20 both become 10.
  sedstate.diam(1) = 0.0001f;
  HIDEXPASHIDAMICHIUE();
  EXPECT_EQ(vs(3, 1), 10.0f);
  HIDEXPHAYASHI();
  EXPECT_EQ(vs(3, 1), 10.0f);
}

}  // namespace
}  // namespace tav

namespace tav {
namespace {

// The routines over the cells against the published forms (to 1e-4). Five classes of 0.05, 0.3,
// 0.5, 1 and 2 mm. Cell 1 is all 1 mm, so the ratios are 0.05, 0.3, 0.5, 1 and 2; cell 2 half
// 1 mm and half 2 mm (Wu's worked case); cell 3 holds nothing. Ratios near the pole of the
// logarithm (0.05, just below 1/19) and an empty cell sit at the clips; Wu is never clipped.
TEST(HidingOverCells, PublishedFormsAndClips) {
  support::cart_cells(3, 1);
  sedpar = SED_PARAMS{};
  sedstate = SED_STATE{};
  sedpar.nsed = 5;
  SED_STATE& s = sedstate;
  s.diam.resize(5);
  const float d[5] = {0.05e-3f, 0.3e-3f, 0.5e-3f, 1e-3f, 2e-3f};
  for (int k = 1; k <= 5; ++k) s.diam(k) = d[k - 1];
  s.pbk.resize(grid.ncellsD, 5, 2);
  s.pbk(1, 4, 1) = 1.0f;
  s.pbk(2, 4, 1) = s.pbk(2, 5, 1) = 0.5f;
  s.d50.resize(grid.ncellsD);
  s.d50(1) = 0.5e-3f;
  s.d50(2) = 1e-3f;
  s.d50(3) = 1e-3f;

  struct Case {
    const char* name;
    void (*routine)();
    float m;
    int cell;
    float want[5];
  };
  const Case cases[] = {
      {"Egiazaroff", HIDEXPEGIAZAROFF, 0, 1, {10.0f, 2.8620f, 1.7106f, 1.0000f, 0.6552f}},
      {"Ashida-Michiue", HIDEXPASHIDAMICHIUE, 0, 1, {10.0f, 2.8100f, 1.7106f, 1.0000f, 0.6552f}},
      {"Hayashi", HIDEXPHAYASHI, 0, 1, {10.0f, 3.3333f, 2.0f, 1.0f, 0.5625f}},
      {"Egiazaroff, empty cell", HIDEXPEGIAZAROFF, 0, 3, {0.1f, 0.1f, 0.1f, 0.1f, 0.1f}},
      {"Ashida-Michiue, empty cell", HIDEXPASHIDAMICHIUE, 0, 3, {0.1f, 0.1f, 0.1f, 0.1f, 0.1f}},
      {"Hayashi, empty cell", HIDEXPHAYASHI, 0, 3, {0.1f, 0.1f, 0.1f, 0.1f, 0.1f}},
      // (d50 / d)^m with d50 = 0.5 mm: 2 mm is four times d50.
      {"Parker m 0.5", HIDEXPPARKER, 0.5f, 1, {3.1622777f, 1.2909944f, 1.0f, 0.7071068f, 0.5f}},
      {"Parker m 2", HIDEXPPARKER, 2.0f, 1, {10.0f, 2.7777778f, 1.0f, 0.25f, 0.1f}},
      {"Wu m 1", HIDEXPWU, 1.0f, 2, {0, 0, 0, 1.4f, 0.7142857f}},
      {"Wu m 8, not clipped", HIDEXPWU, 8.0f, 2, {0, 0, 0, 14.757891f, 0.0677604f}},
      {"Wu, empty cell", HIDEXPWU, 1.0f, 3, {1.0f, 1.0f, 1.0f, 1.0f, 1.0f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    sedpar.HIDING_EXPOSURE_COEFFICIENT = c.m;
    c.routine();
    for (int k = 1; k <= 5; ++k) {
      if (c.want[k - 1] == 0.0f) continue;  // Wu's classes absent from the cell
      EXPECT_NEAR(s.varsigma(c.cell, k), c.want[k - 1], 1e-4f * std::max(1.0f, c.want[k - 1])) << k;
    }
  }
  // Ashida-Michiue meets itself where its branches switch (r = 0.4: 2.1077 and 2.1075).
  EXPECT_NEAR(HIDFAC_ASHIDAMICHIUE(std::nextafter(0.4f, 0.0f), 1.0f), HIDFAC_ASHIDAMICHIUE(0.4f, 1.0f), 3e-4f);
}

}  // namespace
}  // namespace tav
