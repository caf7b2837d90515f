// Hiding and exposure factors: the formulas at ratios worked out by hand, their bounds, and the
// routines over the cells of a bed (mean diameter of the surface layer, the cell's d50).
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "grid/grid.h"
#include "sediment/sediment.h"
#include "support/grids.h"

namespace tav {
namespace {

// Ratios r = dk / dm, with dm = 1: log10(19) = 1.278754, log10(38) = 1.579784, log10(16) = 1.20412.
TEST(HidingFactor, FormulasAtHandWorkedRatios) {
  struct Case {
    const char* name;
    float (*f)(float, float);
    float r, want;
  };
  for (const Case& c : {Case{"Egiazaroff r=1", HIDFAC_EGIAZAROFF, 1.0f, 1.0f},
                        Case{"Ashida r=0.3", HIDFAC_ASHIDAMICHIUE, 0.3f, 0.3f},
                        Case{"Ashida r=1", HIDFAC_ASHIDAMICHIUE, 1.0f, 0.4987562f},  // (0.90309/1.278754)^2
                        Case{"Ashida r=2", HIDFAC_ASHIDAMICHIUE, 2.0f, 0.3267886f},  // (0.90309/1.579784)^2
                        Case{"Ashida r=0.4", HIDFAC_ASHIDAMICHIUE, 0.4f, 1.0512211f},  // the jump: log10(7.6)
                        Case{"Hayashi r=0.5", HIDFAC_HAYASHI, 0.5f, 0.5f},
                        Case{"Hayashi r=1", HIDFAC_HAYASHI, 1.0f, 1.0f},
                        Case{"Hayashi r=2", HIDFAC_HAYASHI, 2.0f, 0.5625f}}) {  // (0.90309/1.20412)^2
    EXPECT_NEAR(c.f(c.r, 1.0f), c.want, 2e-6f) << c.name;
  }
  // Wu, two classes of 1 and 2 mm in equal parts, m = 1: (0.25 + 1/3) / (0.25 + 1/6) = 1.4 for
  // the fine class, (1/6 + 0.25) / (2 (1/6 + 0.125)) = 0.714286 for the coarse one; with m = 0.5
  // their square roots. An empty bed has no hiding: 1.
  const float d[2] = {1.0f, 2.0f}, p[2] = {0.5f, 0.5f}, none[2] = {0.0f, 0.0f};
  EXPECT_NEAR(HIDFAC_WU(2, d, 1, p, 1.0f), 1.4f, 1e-6f);
  EXPECT_NEAR(HIDFAC_WU(2, d, 2, p, 1.0f), 0.7142857f, 1e-6f);
  EXPECT_NEAR(HIDFAC_WU(2, d, 2, p, 0.5f), std::sqrt(0.7142857f), 1e-6f);
  EXPECT_EQ(HIDFAC_WU(2, d, 1, none, 1.0f), 1.0f);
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

  // Ashida-Michiue and Hayashi: cell 1 has r = 2/3 and 4/3.
  HIDEXPASHIDAMICHIUE();
  EXPECT_NEAR(vs(1, 1), std::pow(0.90309f / std::log10(19.0f * 2.0f / 3.0f), 2.0f), 2e-6f);  // 0.6708
  HIDEXPHAYASHI();
  EXPECT_NEAR(vs(1, 1), 2.0f / 3.0f, 1e-6f);  // below r = 1 the factor is r
  EXPECT_NEAR(vs(1, 2), 0.7717055f, 2e-6f);   // (0.90309 / log10 10.667)^2
}

}  // namespace
}  // namespace tav
