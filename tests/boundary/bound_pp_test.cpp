// The boundary terms of the pressure-correction system: water-level faces of every kind, flux
// faces, dry cells and cross-shore faces, on Cartesian and telescoping grids.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "flow_fixture.h"

namespace tav::testing_boundary {
namespace {

constexpr float kLevel = 0.5f;

// The pressure correction that row i of the system gives with the neighbours' pp as they stand.
float solve_row(int i) {
  float num = linsys.su(i), ap = -linsys.sp(i);
  for (int k = 1; k <= grid.ncface(i); ++k) {
    const int nb = grid.cell2cell(i, k);
    if (nb == 0) continue;
    num += linsys.acoef(i, k) * flow.pp(nb);
    ap += linsys.acoef(i, k);
  }
  return num / ap;
}

// A 3 x 3 basin of 10 m cells at level 0.5 m, 2 m deep, and a pressure-correction system as the
// assembly might leave it: acoef 4 on every face, su 0.5, sp -2.
class BoundPP : public ::testing::Test {
 protected:
  void SetUp() override {
    make_uniform_cart(3, 3, 10.0f);
    ready();
  }
  void TearDown() override { bnd = BC_RECORDS{}; }
  static void ready() {
    flow_on_grid(2.0f);
    flow.p.fill(9.81f * kLevel);
    assemble();
  }
  static void assemble() {
    linsys.acoef.fill(4.0f);
    linsys.su.fill(0.5f);
    linsys.sp.fill(-2.0f);
    flow.pp.fill(0.0f);
  }
};

template <class Rec>
Rec& level_string(const Pairs& p, float base) {
  Rec& b = add_record<Rec>(p);
  for (int i = 1; i <= b.nbcells; ++i) b.wsebnd(i) = base + 0.1f * i;
  return b;
}

// Every water-level kind fixes p + pp of its outside cells at 9.81 times its level; the kinds
// with the wind-and-wave switch on impose their corrected levels, which a wind along the string
// makes differ from the current ones.
TEST_F(BoundPP, WaterLevelFacesFixTheOutsidePressure) {
  wind.windcurve_on = true;
  wind.tauwindcx = 1e-3f;
  struct Case {
    const char* what;
    std::function<Array1<float>*()> add;  // adds the record, returns the levels it should impose
  };
  const Pairs north = row(3, 1, 3, N);
  const std::vector<Case> cases = {
      {"tidal, corrected", [&] { return &level_string<TIDAL_BC>(north, 0.2f).wsecorr; }},
      {"tidal, switch off",
       [&] {
         TIDAL_BC& b = level_string<TIDAL_BC>(north, 0.2f);
         b.windwave = false;
         return &b.wsebnd;
       }},
      {"single level, corrected", [&] { return &level_string<WSE_BC>(north, 0.3f).wsecorr; }},
      {"multiple levels", [&] { return &level_string<MULTI_WSE_BC>(north, 0.1f).wsebnd; }},
      {"levels and velocities", [&] { return &level_string<MULTI_WSEVEL_BC>(north, 0.4f).wsebnd; }},
      {"nested", [&] { return &level_string<NEST_WSE_BC>(north, -0.2f).wsebnd; }},
      {"nested with velocities", [&] { return &level_string<NEST_WSEVEL_BC>(north, 0.6f).wsebnd; }},
      {"database, corrected", [&] { return &level_string<TIDAL_DB_WSE_BC>(north, 0.7f).wsecorr; }},
      {"database with velocities, switch on",
       [&] {
         TIDAL_DB_WSEVEL_BC& b = level_string<TIDAL_DB_WSEVEL_BC>(north, 0.8f);
         b.windwave = true;
         b.wsecorr.resize(3);
         return &b.wsecorr;
       }},
  };
  for (const Case& k : cases) {
    bnd = BC_RECORDS{};
    assemble();
    const Array1<float>* imposed = k.add();
    BOUND_PP();
    for (int i = 1; i <= 3; ++i) {
      const int c = cell(i, 3), nb = outside(c, N);
      EXPECT_EQ(linsys.acoef(c, N), 0.0f) << k.what;
      EXPECT_FLOAT_EQ(flow.p(nb) + flow.pp(nb), 9.81f * (*imposed)(i)) << k.what;
      EXPECT_EQ(linsys.sp(c), -2.0f - 4.0f) << k.what;
      EXPECT_EQ(linsys.su(c), 0.5f + flow.pp(nb) * 4.0f) << k.what;
      // Solved, the boundary cell sees the fixed outside value through the face's coefficient.
      EXPECT_EQ(linsys.acoef(c, E) + linsys.acoef(c, W) + linsys.acoef(c, S), 12.0f) << k.what;
    }
  }
  // The corrected levels are not the current ones: the correction grows from the middle pair
  // (pair 1 of 3) by (F + F) dx / (9.81 (h + h)) per cell.
  bnd = BC_RECORDS{};
  assemble();
  WSE_BC& b = level_string<WSE_BC>(north, 0.3f);
  BOUND_PP();
  const float step = 2e-3f * 10.0f / (9.81f * 4.0f);
  EXPECT_EQ(b.wsecorr(1), b.wsebnd(1));
  EXPECT_NEAR(b.wsecorr(2) - b.wsebnd(2), step, 1e-6f);
  EXPECT_NEAR(b.wsecorr(3) - b.wsebnd(3), 2.0f * step, 1e-6f);
}

TEST_F(BoundPP, FluxFacesAreDecoupled) {
  add_record<FLUX_BC>(column(1, 1, 3, W));
  flow.pp.fill(0.25f);
  BOUND_PP();
  for (int j = 1; j <= 3; ++j) {
    const int c = cell(1, j);
    EXPECT_EQ(linsys.acoef(c, W), 0.0f);
    EXPECT_EQ(linsys.su(c), 0.5f);
    EXPECT_EQ(linsys.sp(c), -2.0f);
    EXPECT_EQ(flow.pp(outside(c, W)), 0.25f);
  }
}

TEST_F(BoundPP, DryCellTakesTheMeanOfItsWetNeighbours) {
  // Levels differ from cell to cell; the neighbours' corrections too.
  for (int i = 1; i <= grid.ncellsD; ++i) {
    flow.p(i) = 9.81f * (0.1f * static_cast<float>(i % 7));
    flow.pp(i) = 0.01f * static_cast<float>(i % 3);
  }
  auto corrected = [](int i) { return flow.p(i) + flow.pp(i); };
  // The centre cell dry, its west neighbour dry too: the mean over the three wet ones.
  const int c = cell(2, 2);
  flow.iwet(c) = 0;
  flow.iwet(cell(1, 2)) = 0;
  BOUND_PP();
  const float mean = (corrected(cell(3, 2)) + corrected(cell(2, 3)) + corrected(cell(2, 1))) / 3.0f;
  EXPECT_NEAR(flow.p(c) + solve_row(c), mean, 1e-5f);
  EXPECT_EQ(linsys.acoef(c, W), 0.0f);
  EXPECT_EQ(linsys.sp(c), 0.0f);
  // A wet cell's row is not touched.
  EXPECT_EQ(linsys.su(cell(3, 3)), 0.5f);
  EXPECT_EQ(linsys.acoef(cell(3, 3), W), 4.0f);

  // The south-west corner dry with both active neighbours dry: only outside cells are wet, so the
  // row takes the dsxy-weighted mean over its active neighbours and none from the outside.
  assemble();
  flow.iwet.fill(1);
  const int d = cell(1, 1);
  for (int i : {d, cell(2, 1), cell(1, 2)}) flow.iwet(i) = 0;
  grid.dsxy(d, E) = 3.0f;  // unequal weights
  BOUND_PP();
  EXPECT_EQ(linsys.acoef(d, W), 0.0f);
  EXPECT_EQ(linsys.acoef(d, S), 0.0f);
  EXPECT_EQ(linsys.acoef(d, E), 3.0f);
  EXPECT_EQ(linsys.acoef(d, N), grid.dsxy(d, N));
  const float wmean = (3.0f * corrected(cell(2, 1)) + grid.dsxy(d, N) * corrected(cell(1, 2))) / (3.0f + grid.dsxy(d, N));
  EXPECT_NEAR(flow.p(d) + solve_row(d), wmean, 1e-5f);
  // A dry cell with a wet active neighbour couples to wet outside cells as well.
  assemble();
  flow.iwet.fill(1);
  flow.iwet(d) = 0;
  BOUND_PP();
  EXPECT_EQ(linsys.acoef(d, W), 1.0f);
  EXPECT_EQ(linsys.acoef(d, E), 1.0f);
}

// Cross-shore faces are decoupled whichever way the water or the longshore current goes, wet or
// dry: no source, no sink, the outside pressure correction left alone. A face fixed at a level
// where water leaves would drive a current along the coast wherever that level missed the
// interior's.
TEST_F(BoundPP, CrossShoreFacesAreDecoupled) {
  CROSS_SHORE_BC& b = add_record<CROSS_SHORE_BC>(column(3, 1, 3, E));
  const float F[3] = {2.0f, 0.0f, -1.0f};
  const float current[3] = {0.4f, -0.2f, 0.3f};
  for (int j = 1; j <= 3; ++j) {
    flow.flux(cell(3, j), E) = F[j - 1];
    b.xsu(j) = current[j - 1];
  }
  flow.iwet(cell(3, 3)) = 0;
  flow.pp.fill(0.125f);
  BOUND_PP();
  for (int j = 1; j <= 3; ++j) {
    const int c = cell(3, j);
    EXPECT_EQ(linsys.acoef(c, E), 0.0f) << j;
    EXPECT_EQ(flow.pp(outside(c, E)), 0.125f) << j;
    if (j == 3) continue;  // the dry cell's row is the dry-cell rule's
    EXPECT_EQ(linsys.su(c), 0.5f) << j;
    EXPECT_EQ(linsys.sp(c), -2.0f) << j;
    EXPECT_EQ(linsys.acoef(c, W), 4.0f) << j;
  }
}

// BOUND_PP_MATRIX changes the matrix as BOUND_PP does, bit for bit: the corner cell with level
// faces on two sides takes both in BOUND_PP's order, a dry cell its row. It declines where the
// changes depend on the flow (structures).
TEST_F(BoundPP, MatrixAloneIsWhatTheWholePassMakesOfIt) {
  struct Case {
    const char* what;
    std::function<void()> add;
    bool alone;
  };
  const std::vector<Case> cases = {
      {"no string", [] {}, true},
      {"flux, levels on two sides, a dry cell",
       [] {
         add_record<FLUX_BC>(column(1, 1, 3, W));
         level_string<TIDAL_BC>(row(3, 1, 3, N), 0.2f);
         level_string<NEST_WSE_BC>(column(3, 1, 3, E), 0.1f);
         flow.iwet(cell(2, 2)) = 0;
       },
       true},
      {"every level kind on one side",
       [] {
         const Pairs north = row(3, 1, 3, N);
         level_string<WSE_BC>(north, 0.3f);
         level_string<MULTI_WSE_BC>(column(1, 1, 3, W), 0.1f);
         level_string<MULTI_WSEVEL_BC>(row(1, 1, 3, S), 0.4f);
         level_string<TIDAL_DB_WSEVEL_BC>(column(3, 1, 3, E), 0.8f);
       },
       true},
      {"cross-shore beside levels",
       [] {
         add_record<CROSS_SHORE_BC>(column(3, 1, 3, E));
         add_record<CROSS_SHORE_BC>(row(1, 1, 3, S));
         level_string<TIDAL_BC>(row(3, 1, 3, N), 0.2f);
         flow.flux(cell(3, 2), E) = 1.5f;
       },
       true},
      {"culvert", [] { culverts.nculverts = 1; }, false},
  };
  for (const Case& k : cases) {
    bnd = BC_RECORDS{};
    culverts.nculverts = 0;
    flow.iwet.fill(1);
    assemble();
    // Coefficients that differ from face to face and cell to cell, so that order shows.
    for (int i = 1; i <= grid.ncells; ++i) {
      linsys.sp(i) = -0.3f * static_cast<float>(i);
      for (int f = 1; f <= grid.ncface(i); ++f) linsys.acoef(i, f) = 1.0f + 0.37f * static_cast<float>(i) + 0.11f * f;
    }
    k.add();
    FaceArray<float> a = linsys.acoef;
    Array1<float> sp = linsys.sp;
    EXPECT_EQ(BOUND_PP_MATRIX(a, sp), k.alone) << k.what;
    if (!k.alone) continue;
    BOUND_PP();
    EXPECT_EQ(a, linsys.acoef) << k.what;
    EXPECT_EQ(sp, linsys.sp) << k.what;
  }
  culverts.nculverts = 0;
}

}  // namespace
}  // namespace tav::testing_boundary
