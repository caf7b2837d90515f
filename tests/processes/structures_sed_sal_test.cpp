// What the structures do to sediment and salt: the terms of method-1 gates, weirs and culverts
// in the concentration and salinity systems, the bed kept at gate and weir cells, the mound
// porosity and the gate bottom as hard bottom.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "grid/grid.h"
#include "hydro/hydro.h"
#include "hydro/linsys.h"
#include "processes/processes.h"
#include "sediment/sed_records.h"
#include "support/grids.h"

namespace tav {
namespace {

// A 5 x 3 basin of 2 m cells; cell 8 (column 3, row 2) is the structure cell facing east, so
// its back neighbour is cell 7 and its front neighbour cell 9. Every coefficient starts at 1,
// sources and sinks at 0.
class StructSedSal : public ::testing::Test {
 protected:
  void SetUp() override {
    tidegates = TIDE_GATE_DATA{};
    weirs = WEIR_DATA{};
    culverts = CULVERT_DATA{};
    mounds = RUBBLE_MOUND_DATA{};
    sedpar = SED_PARAMS{};
    sedstate = SED_STATE{};
    saldata = SAL_DATA{};
    support::make_uniform_cart(5, 3, 2.0f);
    LINSYS_ALLOC(grid.ncellsD, grid.nmaxfaces);
    linsys.acoef.fill(1.0f);
    const int nd = grid.ncellsD;
    sedpar.nsed = 2;
    sedstate.Ctk = Array2<float>(nd, 2);
    sedstate.rsk = Array2<float>(nd, 2);
    sedstate.rsk.fill(1.0f);
    saldata.sal.resize(nd);
    saldata.susal.resize(nd);
    for (int i = 1; i <= nd; ++i) saldata.sal(i) = 20.0f + static_cast<float>(i);
  }
  void TearDown() override {
    tidegates = TIDE_GATE_DATA{};
    weirs = WEIR_DATA{};
    culverts = CULVERT_DATA{};
    mounds = RUBBLE_MOUND_DATA{};
    sedpar = SED_PARAMS{};
    sedstate = SED_STATE{};
    saldata = SAL_DATA{};
    grid = GRID_DATA{};
  }

  // One gate over the given cells, facing east, method m, every cell open with discharge q.
  static void gate(const std::vector<int>& cells, int m, float q, float bottom = 0.0f) {
    TIDE_GATE_DATA& t = tidegates;
    const int n = static_cast<int>(cells.size());
    t.ntidegates = 1;
    t.tg_cellend = Array1<int>(0, 1);
    t.tg_cellend(0) = 0;
    t.tg_cellend(1) = n;
    t.tg_cells = Array1<int>(n);
    t.tg_isopen = Array1<int>(n);
    t.tg_q = Array1<float>(n);
    for (int j = 1; j <= n; ++j) {
      t.tg_cells(j) = cells[static_cast<size_t>(j - 1)];
      t.tg_isopen(j) = 1;
      t.tg_q(j) = q;
    }
    t.tg_dir = Array1<int>(1);
    t.tg_dir_opp = Array1<int>(1);
    t.tg_method = Array1<int>(1);
    t.tg_bottom = Array1<float>(1);
    t.tg_dir(1) = 2;
    t.tg_dir_opp(1) = 4;
    t.tg_method(1) = m;
    t.tg_bottom(1) = bottom;
  }
  static void weir(const std::vector<int>& cells, int m, float q) {
    WEIR_DATA& w = weirs;
    const int n = static_cast<int>(cells.size());
    w.nweirs = 1;
    w.wr_cellend = Array1<int>(0, 1);
    w.wr_cellend(0) = 0;
    w.wr_cellend(1) = n;
    w.wr_cells = Array1<int>(n);
    w.wr_q = Array1<float>(n);
    for (int j = 1; j <= n; ++j) {
      w.wr_cells(j) = cells[static_cast<size_t>(j - 1)];
      w.wr_q(j) = q;
    }
    w.wr_dir = Array1<int>(1);
    w.wr_dir_opp = Array1<int>(1);
    w.wr_method = Array1<int>(1);
    w.wr_dir(1) = 2;
    w.wr_dir_opp(1) = 4;
    w.wr_method(1) = m;
  }
  static void culvert(int c1, int c2, float q) {
    CULVERT_DATA& c = culverts;
    c.nculverts = 1;
    c.cv_cells = Array2<int>(1, 2);
    c.cv_cells(1, 1) = c1;
    c.cv_cells(1, 2) = c2;
    c.cv_q = Array1<float>(1);
    c.cv_q(1) = q;
  }
  // The slot of cell c that looks at its neighbour nb.
  static int slot_to(int c, int nb) {
    for (int k = 1; k <= grid.ncface(c); ++k)
      if (grid.cell2cell(c, k) == nb) return k;
    return 0;
  }
  // Every entry of the system but those listed holds its start value.
  static void only_changed(const std::vector<int>& cells) {
    for (int i = 1; i <= grid.ncellsD; ++i) {
      bool listed = false;
      for (int c : cells) listed = listed || c == i;
      if (listed) continue;
      EXPECT_EQ(linsys.su(i), 0.0f) << i;
      EXPECT_EQ(linsys.sp(i), 0.0f) << i;
      EXPECT_EQ(saldata.susal(i), 0.0f) << i;
      for (int k = 1; k <= grid.ncface(i); ++k) EXPECT_EQ(linsys.acoef(i, k), 1.0f) << i << " " << k;
    }
  }
};

// Sediment through a gate or a weir: the receiving side the suspended part of the upstream mean
// with the inflow and a sink of it; the giving side a sink of the outflow times its suspended
// fraction; both cut from the structure cell.
TEST_F(StructSedSal, SedimentThroughGatesAndWeirs) {
  const float ds = grid.ds(8, slot_to(8, 9));
  struct Case {
    bool use_weir;
    float q, cback, rback, cfront, rfront;
    float su7, sp7, su9, sp9;
  };
  const float q = 0.5f;
  const std::vector<Case> cases = {
      // clear water behind: no source in front, the sink ds q; behind the sink ds q rB = 0
      {false, q, 0.0f, 0.6f, 1.0f, 0.5f, 0.0f, 0.0f, 0.0f, -ds * q},
      // sediment behind, 60 % of it suspended
      {false, q, 2.0f, 0.6f, 1.0f, 0.5f, 0.0f, -ds * q * 0.6f, 2.0f * 0.6f * ds * q, -ds * q},
      // all of it in bed load: nothing passes, the front still loses the inflow
      {false, q, 2.0f, 0.0f, 1.0f, 0.5f, 0.0f, 0.0f, 0.0f, -ds * q},
      // the other way, through a weir
      {true, -q, 2.0f, 0.6f, 1.0f, 0.5f, 1.0f * 0.5f * ds * q, -ds * q, 0.0f, -ds * q * 0.5f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.q);
    SetUp();
    if (c.use_weir) {
      weir({8}, 1, c.q);
    } else {
      gate({8}, 1, c.q);
    }
    sedstate.Ctk(7, 2) = c.cback;
    sedstate.rsk(7, 2) = c.rback;
    sedstate.Ctk(9, 2) = c.cfront;
    sedstate.rsk(9, 2) = c.rfront;
    STRUCT_SED_SRCSNK(2);
    EXPECT_FLOAT_EQ(linsys.su(7), c.su7);
    EXPECT_FLOAT_EQ(linsys.sp(7), c.sp7);
    EXPECT_FLOAT_EQ(linsys.su(9), c.su9);
    EXPECT_FLOAT_EQ(linsys.sp(9), c.sp9);
    EXPECT_EQ(linsys.acoef(7, slot_to(7, 8)), 0.0f);
    EXPECT_EQ(linsys.acoef(9, slot_to(9, 8)), 0.0f);
    linsys.acoef(7, slot_to(7, 8)) = linsys.acoef(9, slot_to(9, 8)) = 1.0f;
    only_changed({7, 9});
  }

  // A closed gate, a method-2 gate and a method-2 weir add nothing.
  for (int m : {1, 2}) {
    SetUp();
    gate({8}, m, q);
    if (m == 1) tidegates.tg_isopen(1) = 0;
    weir({3}, 2, q);
    sedstate.Ctk.fill(2.0f);
    STRUCT_SED_SRCSNK(1);
    STRUCT_SAL_SRCSNK();
    only_changed({});
  }
}

// A culvert takes the suspended part of its upstream end cell, without face lengths; with no
// discharge every term is zero.
TEST_F(StructSedSal, SedimentThroughCulverts) {
  for (float q : {0.75f, -0.75f, 0.0f}) {
    SCOPED_TRACE(q);
    SetUp();
    culvert(2, 14, q);
    sedstate.Ctk(2, 1) = 3.0f;
    sedstate.rsk(2, 1) = 0.4f;
    sedstate.Ctk(14, 1) = 1.5f;
    sedstate.rsk(14, 1) = 0.8f;
    STRUCT_SED_SRCSNK(1);
    if (q > 0.0f) {
      EXPECT_FLOAT_EQ(linsys.sp(2), -q * 0.4f);
      EXPECT_FLOAT_EQ(linsys.su(14), 3.0f * 0.4f * q);
      EXPECT_FLOAT_EQ(linsys.sp(14), -q);
      EXPECT_EQ(linsys.su(2), 0.0f);
    } else {
      EXPECT_FLOAT_EQ(linsys.sp(2), -std::fabs(q));
      EXPECT_FLOAT_EQ(linsys.su(2), 1.5f * 0.8f * std::fabs(q));
      EXPECT_FLOAT_EQ(linsys.sp(14), -std::fabs(q) * 0.8f);
      EXPECT_EQ(linsys.su(14), 0.0f);
    }
    only_changed({2, 14});
  }
}

// Salt: both sides the sink |q| ds, the receiving side the upstream mean salinity; culverts the
// upstream end cell's salinity.
TEST_F(StructSedSal, SaltThroughGatesWeirsAndCulverts) {
  const float ds = grid.ds(8, slot_to(8, 9));
  for (float q : {0.5f, -0.5f}) {
    SCOPED_TRACE(q);
    SetUp();
    gate({8}, 1, q);
    STRUCT_SAL_SRCSNK();
    const float sb = saldata.sal(7), sf = saldata.sal(9);
    EXPECT_FLOAT_EQ(saldata.susal(9), q > 0.0f ? q * ds * sb : 0.0f);
    EXPECT_FLOAT_EQ(saldata.susal(7), q < 0.0f ? -q * ds * sf : 0.0f);
    EXPECT_FLOAT_EQ(linsys.sp(9), -std::fabs(q) * ds);
    EXPECT_FLOAT_EQ(linsys.sp(7), -std::fabs(q) * ds);
    EXPECT_EQ(linsys.acoef(7, slot_to(7, 8)), 0.0f);
    EXPECT_EQ(linsys.acoef(9, slot_to(9, 8)), 0.0f);
    EXPECT_EQ(linsys.su(7), 0.0f);  // the sediment source is not touched
    linsys.acoef(7, slot_to(7, 8)) = linsys.acoef(9, slot_to(9, 8)) = 1.0f;
    saldata.susal(7) = saldata.susal(9) = linsys.sp(7) = linsys.sp(9) = 0.0f;
    only_changed({});

    SetUp();
    culvert(2, 14, q);
    STRUCT_SAL_SRCSNK();
    EXPECT_FLOAT_EQ(linsys.sp(2), -std::fabs(q));
    EXPECT_FLOAT_EQ(linsys.sp(14), -std::fabs(q));
    EXPECT_FLOAT_EQ(saldata.susal(14), q > 0.0f ? q * saldata.sal(2) : 0.0f);
    EXPECT_FLOAT_EQ(saldata.susal(2), q < 0.0f ? -q * saldata.sal(14) : 0.0f);
    only_changed({2, 14});
  }
  SetUp();
  culvert(2, 14, 0.0f);
  STRUCT_SAL_SRCSNK();
  only_changed({});
}

// Gate and weir cells keep their bed whatever their method or state, with every class; mound
// cells move by the sediment volume over the pore fraction.
TEST_F(StructSedSal, BedChangeAtStructureCells) {
  for (int nsed : {1, 3}) {
    SCOPED_TRACE(nsed);
    SetUp();
    sedpar.nsed = nsed;
    const int nd = grid.ncellsD;
    sedstate.dzb = Array1<float>(nd);
    if (nsed > 1) sedstate.dzbk = Array2<float>(nd, nsed);
    for (int i = 1; i <= nd; ++i) {
      sedstate.dzb(i) = 0.01f * static_cast<float>(i);
      for (int k = 1; k <= (nsed > 1 ? nsed : 0); ++k) sedstate.dzbk(i, k) = 0.001f * static_cast<float>(i * k);
    }
    const Array1<float> dzb0 = sedstate.dzb;
    const Array2<float> dzbk0 = sedstate.dzbk;
    gate({8, 3}, 2, 0.5f);
    tidegates.tg_isopen(2) = 0;
    weir({12}, 1, 0.0f);
    RUBBLE_MOUND_DATA& m = mounds;
    m.nrubblemounds = 1;
    m.rm_cellend = Array1<int>(0, 1);
    m.rm_cellend(0) = 0;
    m.rm_cellend(1) = 2;
    m.rm_cells = Array1<int>(2);
    m.rm_cells(1) = 5;
    m.rm_cells(2) = 10;
    m.rm_porosity = Array1<float>(1);
    m.rm_porosity(1) = 0.4f;
    STRUCT_SEDFIX();
    for (int i = 1; i <= nd; ++i) {
      const bool fixed = i == 8 || i == 3 || i == 12;
      const bool mound = i == 5 || i == 10;
      const float f = fixed ? 0.0f : mound ? 2.5f : 1.0f;
      EXPECT_FLOAT_EQ(sedstate.dzb(i), f * dzb0(i)) << i;
      for (int k = 1; k <= (nsed > 1 ? nsed : 0); ++k) EXPECT_FLOAT_EQ(sedstate.dzbk(i, k), f * dzbk0(i, k)) << i;
    }
  }
}

// A gate cell's hard bottom comes up to the gate bottom; a higher one stays.
TEST_F(StructSedSal, GateBottomIsHardBottom) {
  sedstate.hardbottom = Array1<float>(grid.ncellsD);
  sedstate.hardbottom.fill(-999.0f);
  sedstate.hardbottom(3) = -0.5f;
  gate({8, 3}, 1, 0.0f, -1.25f);
  STRUCT_HARDBOTTOM();
  for (int i = 1; i <= grid.ncellsD; ++i)
    EXPECT_EQ(sedstate.hardbottom(i), i == 8 ? -1.25f : i == 3 ? -0.5f : -999.0f) << i;
}

}  // namespace
}  // namespace tav
