// The concentration equation of one size class on small Cartesian fixtures: the assembled terms
// against their formulas, wet and dry rows, the open boundaries, the hard-bottom cap of the
// capacity, a 0-D relaxation over ten steps against its closed form, and the bed change of one
// grain size with the hard-bottom limit.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "boundary/boundary_records.h"
#include "grid/grid.h"
#include "hydro/flow_state.h"
#include "hydro/linsys.h"
#include "numerics/advection.h"
#include "numerics/intp_lib.h"
#include "sediment/sediment.h"
#include "services/run_records.h"
#include "support/grids.h"

namespace tav {
namespace {

// 3 x 3 cells of 10 m, every cell wet, 2 m deep at both levels, a uniform flow of 0.3 m/s to the
// east (continuity-consistent face fluxes), face viscosity 0.5 m^2/s, two time levels of 60 s;
// nsed classes with fall velocity 0.02 m/s, alphat 0.5, CtstarP 0.3, Ctk1 0.1, btk 1.
class SedEquation : public ::testing::Test {
 protected:
  void SetUp() override { build(1); }
  void build(int nsed) {
    support::make_uniform_cart(3, 3, 10.0f);
    support::numerics_state();
    support::open_boundary({});
    flow_time = FLOW_TIME{};
    flow_time.dt = 60.0f;
    flow_time.iorder = 1;
    const GRID_DATA& g = grid;
    FLOW_STATE& f = flow;
    LINSYS_ALLOC(g.ncellsD, g.nmaxfaces);
    f.h2.resize(g.ncellsD);  // the older level exists only with three levels
    for (int i = 1; i <= g.ncellsD; ++i) f.h(i) = f.h1(i) = f.h2(i) = 2.0f;
    for (int i = 1; i <= g.ncellsD; ++i)
      for (int k = 1; k <= g.nmaxfaces; ++k) {
        f.hk(i, k) = 2.0f;
        f.viskflow(i, k) = 0.5f;
        // East faces carry 0.3 m/s x 2 m x 10 m out, west faces as much in.
        const int dir = g.idirface(i, k);
        f.flux(i, k) = dir == 2 ? 6.0f : dir == 4 ? -6.0f : 0.0f;
      }
    sedpar = SED_PARAMS{};
    sedpar.CALC_SEDIMENT_TRANSPORT = true;
    sedpar.nsed = nsed;
    sedpar.nlay = 1;
    sedpar.single_grain_size = nsed == 1;
    sedpar.solid_fraction = 1.0f - sedpar.SEDIMENT_POROSITY;
    sedpar.TOTAL_LOAD_CORR_FACTOR_CONSTANT = 1.0f;
    sedstate = SED_STATE{};
    sed_state_class_arrays();
    sed_state_cell_arrays();
    sed_state_layer_arrays();
    sed_state_cell_class_arrays();
    SED_STATE& s = sedstate;
    s.wsfall.fill(0.02f);
    s.alphat.fill(0.5f);
    s.CtstarP.fill(0.3f);
    s.Ctk1.fill(0.1f);
    if (nsed > 1) s.pbk.fill(1.0f / static_cast<float>(nsed));
  }
  static float ap(int i) {
    float a = -linsys.sp(i);
    for (int k = 1; k <= grid.ncface(i); ++k) a += linsys.acoef(i, k);
    return a;
  }
};

TEST_F(SedEquation, WetRowsAreStorageAdaptationAndFaces) {
  flow.visk.fill(7.0f);
  COEFFSOURCESINK_C(ACOEF_UPWIND, 1);
  const GRID_DATA& g = grid;
  for (int i = 1; i <= g.ncells; ++i) {
    SCOPED_TRACE(i);
    const float area = g.areap(i), store = 2.0f * area / 60.0f, exch = area * 0.5f * 0.02f;
    float faces = 0.0f;
    for (int k = 1; k <= g.ncface(i); ++k) {
      const float d = 0.5f * 2.0f * g.dsxy(i, k);
      EXPECT_FLOAT_EQ(linsys.acoef(i, k), ACOEF_UPWIND(d, flow.flux(i, k)));
      EXPECT_FLOAT_EQ(sedstep.sedvisk(i, k), 0.5f);
      faces += linsys.acoef(i, k);
    }
    EXPECT_NEAR(ap(i), faces + store + exch, 1e-6f * ap(i));
    EXPECT_NEAR(linsys.su(i), store * 0.1f + exch * 0.3f, 1e-6f);
    EXPECT_FLOAT_EQ(sedstate.Ctkstar(i, 1), 0.3f);
  }
  // The flow's own face viscosity is left as it was (the next flow step starts from it).
  for (int k = 1; k <= 4; ++k) EXPECT_EQ(flow.visk(5, k), 7.0f);

  // The storage splits the new level h Ctk / btk: h1 at the old level, (1/btk - 1) h at the new;
  // the three-level scheme weighs the levels 1 + w/2, 1 + w and w/2.
  FLOW_STATE& f = flow;
  SED_STATE& s = sedstate;
  const float g5 = g.areap(5) / 60.0f, exch5 = g.areap(5) * 0.5f * 0.02f;
  f.h1(5) = 1.8f;
  f.h2(5) = 1.6f;
  s.btk(5, 1) = 0.5f;
  s.btk1(5, 1) = 0.8f;
  s.Ctk2.resize(g.ncellsD, 1);
  s.btk2.resize(g.ncellsD, 1);
  s.Ctk2(5, 1) = 0.05f;
  s.btk2(5, 1) = 1.0f;
  COEFFSOURCESINK_C(ACOEF_UPWIND, 1);
  EXPECT_NEAR(linsys.su(5), 0.1f * 1.8f * g5 / 0.8f + exch5 * 0.3f, 1e-6f);
  EXPECT_NEAR(linsys.sp(5), -(1.8f + 1.0f * 2.0f) * g5 - exch5, 1e-5f);
  flow_time.iorder = 2;
  flow_time.ctime1 = 1.5f;
  flow_time.ctime2 = 2.0f;
  flow_time.ctime3 = 0.5f;
  COEFFSOURCESINK_C(ACOEF_UPWIND, 1);
  EXPECT_NEAR(linsys.su(5), (2.0f * 1.8f * 0.1f / 0.8f - 0.5f * 1.6f * 0.05f) * g5 + exch5 * 0.3f, 1e-6f);
  EXPECT_NEAR(linsys.sp(5), -(1.5f * 2.0f * 1.0f + 2.0f * 1.8f - 0.5f * 1.6f) * g5 - exch5, 1e-5f);

  // A class that diffuses nothing of its load (rsk 0) keeps only the convection.
  sedstate.rsk.fill(0.0f);
  COEFFSOURCESINK_C(ACOEF_UPWIND, 1);
  EXPECT_FLOAT_EQ(linsys.acoef(5, 2), 0.0f);   // east face, outflow
  EXPECT_FLOAT_EQ(linsys.acoef(5, 4), 6.0f);   // west face, inflow from the west cell
}

// Cells 1, 2 and 4 dry (ids row by row from the south-west corner): cell 1 has no wet active
// neighbour, cell 2 has two (3 and 5) beside a dry one and a dummy, cell 5 is wet beside 2 and 4.
TEST_F(SedEquation, DryRowsTakeTheMeanOfTheirNeighbours) {
  for (int c : {1, 2, 4}) flow.iwet(c) = 0;
  for (int i = 1; i <= grid.ncells; ++i) sedstate.Ctk(i, 1) = 0.01f * static_cast<float>(i);
  COEFFSOURCESINK_C(ACOEF_UPWIND, 1);
  const GRID_DATA& g = grid;
  const auto slot = [&g](int cell, int nb) {
    for (int k = 1; k <= g.ncface(cell); ++k)
      if (g.cell2cell(cell, k) == nb) return k;
    return 0;
  };
  for (int k = 1; k <= 4; ++k) {
    const int nb = g.cell2cell(1, k);
    EXPECT_FLOAT_EQ(linsys.acoef(1, k), nb <= g.ncells ? g.dsxy(1, k) : 0.0f) << k;
  }
  for (int k = 1; k <= 4; ++k) {
    const int nb = g.cell2cell(2, k);
    EXPECT_FLOAT_EQ(linsys.acoef(2, k), nb == 3 || nb == 5 ? 1.0f : 0.0f) << k;
  }
  for (int c : {1, 2, 4}) {
    EXPECT_EQ(linsys.su(c), 0.0f);
    EXPECT_EQ(linsys.sp(c), 0.0f);
  }
  EXPECT_EQ(linsys.acoef(5, slot(5, 2)), 0.0f);
  EXPECT_EQ(linsys.acoef(5, slot(5, 4)), 0.0f);
  EXPECT_GT(linsys.acoef(5, slot(5, 6)), 0.0f);  // the wet east neighbour is kept
  // A dry cell starts from its highest-numbered wet neighbour, whatever the threads did.
  EXPECT_FLOAT_EQ(sedstate.Ctk(2, 1), 0.05f);
  EXPECT_FLOAT_EQ(sedstate.Ctk(4, 1), 0.07f);
  EXPECT_FLOAT_EQ(sedstate.Ctk(1, 1), 0.01f);
}

// An inflow face brings the outside capacity for the inside bed; an outflow face copies the
// inside values outward; neither keeps its face coefficient.
TEST_F(SedEquation, OpenBoundaries) {
  build(2);
  support::open_boundary({{1, 4}, {3, 2}});
  SED_STATE& s = sedstate;
  const int vin = grid.cell2cell(1, 4), vout = grid.cell2cell(3, 2);
  s.pbk(1, 2, 1) = 0.25f;
  s.pbk(3, 2, 1) = 0.75f;
  s.CtstarP(vin, 2) = 0.8f;
  s.Ctk(3, 2) = 0.42f;
  COEFFSOURCESINK_C(ACOEF_UPWIND, 2);
  const float a_in = linsys.acoef(1, 4), su1 = linsys.su(1), sp1 = linsys.sp(1);
  const float su3 = linsys.su(3), sp3 = linsys.sp(3);
  ASSERT_GT(a_in, 0.0f);
  BOUND_SED(2);
  EXPECT_FLOAT_EQ(s.Ctk(vin, 2), 0.25f * 0.8f);
  EXPECT_FLOAT_EQ(linsys.su(1), su1 + 0.2f * a_in);
  EXPECT_FLOAT_EQ(linsys.sp(1), sp1 - a_in);
  EXPECT_EQ(linsys.acoef(1, 4), 0.0f);
  EXPECT_FLOAT_EQ(s.Ctk(vout, 2), 0.42f);
  EXPECT_FLOAT_EQ(s.pbk(vout, 2, 1), 0.75f);
  EXPECT_EQ(linsys.su(3), su3);
  EXPECT_EQ(linsys.sp(3), sp3);
  EXPECT_EQ(linsys.acoef(3, 2), 0.0f);
}

// A bed lying on its hard bottom with no other exchange cannot give up sediment: the capacity
// falls to the concentration already there. No exchange at all (alphat 0) leaves it alone.
TEST_F(SedEquation, HardBottomCapsTheCapacity) {
  build(2);
  SED_STATE& s = sedstate;
  sedpar.nhardbottom = 2;
  s.idhardbottom.resize(2);
  s.idhardbottom(1) = 5;
  s.idhardbottom(2) = 6;
  for (int c : {5, 6}) {
    grid.zb(c) = -2.0f;
    s.hardbottom(c) = -2.0f;
    s.Ctk(c, 1) = 0.05f;
    s.pbk(c, 1, 1) = 0.5f;
  }
  s.alphat(6) = 0.0f;
  COEFFSOURCESINK_C(ACOEF_UPWIND, 1);
  EXPECT_FLOAT_EQ(s.CtstarP(5, 1), 0.05f / 0.5f);
  EXPECT_LE(s.Ctkstar(5, 1), s.Ctk(5, 1));
  EXPECT_FLOAT_EQ(s.CtstarP(6, 1), 0.3f);
  for (int c = 1; c <= grid.ncells; ++c) EXPECT_FALSE(std::isnan(s.CtstarP(c, 1)));
  // 10 cm of bed above it at a fraction of 0.5: rho_s (1 - p) 0.5 0.1 / (dt alphat ws) =
  // 79.5 / 0.6 = 132.5 kg/m^3 plus what is in the water, over 0.5: no cap on 0.3.
  grid.zb(5) = -1.9f;
  s.CtstarP.fill(0.3f);
  COEFFSOURCESINK_C(ACOEF_UPWIND, 1);
  EXPECT_FLOAT_EQ(s.CtstarP(5, 1), 0.3f);
}

// Still water of uniform depth: each step's row is diagonal, so C = su / ap, and the class relaxes
// to its capacity as C_n = C* + (C0 - C*) r^n with r = (h/dt) / (h/dt + alphat ws).
TEST_F(SedEquation, StillWaterRelaxesToTheCapacity) {
  FLOW_STATE& f = flow;
  for (int i = 1; i <= grid.ncellsD; ++i)
    for (int k = 1; k <= grid.nmaxfaces; ++k) {
      f.flux(i, k) = 0.0f;
      f.viskflow(i, k) = 0.0f;
    }
  SED_STATE& s = sedstate;
  s.CtstarP.fill(0.5f);
  s.Ctk1.fill(0.0f);
  for (int n = 1; n <= 10; ++n) {
    COEFFSOURCESINK_C(ACOEF_UPWIND, 1);
    for (int i = 1; i <= grid.ncells; ++i) s.Ctk(i, 1) = linsys.su(i) / ap(i);
    for (int i = 1; i <= grid.ncells; ++i) s.Ctk1(i, 1) = s.Ctk(i, 1);
  }
  const double r = (2.0 / 60.0) / (2.0 / 60.0 + 0.5 * 0.02);
  EXPECT_NEAR(r, 0.769231, 1e-6);
  const double c10 = 0.5 * (1.0 - std::pow(r, 10));
  EXPECT_NEAR(c10, 0.463731, 1e-6);
  for (int i = 1; i <= grid.ncells; ++i) EXPECT_NEAR(s.Ctk(i, 1), c10, 1e-5 * c10) << i;
}

TEST_F(SedEquation, BedChangeOfOneGrainSize) {
  SED_STATE& s = sedstate;
  flow.iwet(2) = 0;  // a dry cell takes the same law
  for (int i = 1; i <= grid.ncells; ++i) {
    s.Ctk(i, 1) = 0.2f;
    s.Ctkstar(i, 1) = 0.1f;
    s.Sb(i, 1) = i == 3 ? 1e-4f : 0.0f;
  }
  BEDCHANGE();
  const float factor = 60.0f / 0.6f / 2650.0f;
  EXPECT_FLOAT_EQ(s.dzb(1), factor * 0.5f * 0.02f * 0.1f);
  EXPECT_FLOAT_EQ(s.dzb(2), s.dzb(1));
  EXPECT_FLOAT_EQ(s.dzb(3), factor * (0.5f * 0.02f * 0.1f + 1e-4f));
  sedpar.MORPH_ACCEL_FACTOR = 0.0f;
  BEDCHANGE();
  for (int i = 1; i <= grid.ncells; ++i) EXPECT_EQ(s.dzb(i), 0.0f);
}

// Erosion below the hard bottom shrinks every class's potential capacity by 0.7 per iteration;
// a bed exactly on the hard bottom is not limited.
TEST_F(SedEquation, HardBottomLimitPerIteration) {
  build(2);
  SED_STATE& s = sedstate;
  sedpar.nhardbottom = 2;
  s.idhardbottom.resize(2);
  s.idhardbottom(1) = 4;
  s.idhardbottom(2) = 8;
  s.zb1.fill(-2.0f);
  s.hardbottom(4) = -2.0625f;
  s.hardbottom(8) = -2.125f;
  s.dzb(4) = -0.125f;  // 6.25 cm below its hard bottom
  s.dzb(8) = -0.125f;  // exactly on it
  for (int n = 1; n <= 5; ++n) HARDBOTTOM_LIMIT();
  for (int k = 1; k <= 2; ++k) {
    EXPECT_NEAR(s.CtstarP(4, k), 0.3f * 0.16807f, 1e-7f);
    EXPECT_FLOAT_EQ(s.CtstarP(8, k), 0.3f);
    EXPECT_FLOAT_EQ(s.CtstarP(5, k), 0.3f);
  }
}

}  // namespace
}  // namespace tav
