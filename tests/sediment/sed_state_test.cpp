// Which sediment state arrays a run holds, by its settings, with their shapes and starting values.
#include <gtest/gtest.h>

#include "grid/grid.h"
#include "sediment/sediment.h"
#include "services/run_records.h"
#include "support/grids.h"

namespace tav {
namespace {

// Checks that the four sediment allocation calls give each array the existence, shape and first
// value that the current settings ask for. The state is global: SetUp builds a small grid, clears
// the sediment and time records and loads the defaults, a test then changes sedpar and flow_time,
// and create() turns those settings into the arrays of sedstate that the test reads back. Settings
// must therefore be in place before create() runs, since a later change does not reach the arrays
// until the next call. The tests cover grain size and layer counts, starting values, arrays tied
// to single options, and the release of arrays when options are switched off.
class SedStateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    support::cart_cells(3, 2);  // 6 active cells, 16 with the dummy cells
    // Each cell gets its own bed level, from -1.5 in cell 1 to -9 in cell 16, so a copy that
    // shifts or skips cells cannot pass as correct.
    for (int i = 1; i <= grid.ncellsD; ++i) grid.zb(i) = -1.0f - 0.5f * static_cast<float>(i);
    sedpar = SED_PARAMS{};
    sed_classes = Array1<SED_CLASS>{};
    bed_layers = Array1<BED_LAYER>{};
    sedstate = SED_STATE{};
    flow_time = FLOW_TIME{};
    // The defaults come after the records are cleared, because clearing later would wipe them; a
    // test then overrides only the settings it is about.
    SED_DEFAULT();
  }
  // Every group, as the set-up calls them.
  static void create() {
    sed_state_cell_arrays();
    sed_state_class_arrays();
    sed_state_layer_arrays();
    sed_state_cell_class_arrays();
  }
  // Compares exactly, which suits values that are filled in and not computed. An empty array also
  // gives true, so only a size check beside it proves that the array exists.
  static bool all(const Array2<float>& a, float v) {
    for (int j = 1; j <= a.size2(); ++j)
      for (int i = 1; i <= a.size1(); ++i)
        if (a(i, j) != v) return false;
    return true;
  }
  static bool all(const Array1<float>& a, float v) {
    for (int i = 1; i <= a.size(); ++i)
      if (a(i) != v) return false;
    return true;
  }
};

TEST_F(SedStateTest, SingleAndSeveralSizes) {
  const int nd = grid.ncellsD;
  {
    SCOPED_TRACE("single grain size");
    sedpar.single_grain_size = true;
    sedpar.nsed = 1;
    sedpar.nlay = 1;
    create();
    const SED_STATE& s = sedstate;
    EXPECT_EQ(s.dlim.size(), 0);
    EXPECT_EQ(s.lndlim.size(), 0);
    for (const Array2<float>* a : {&s.dzbk, &s.pbk1, &s.sortwork, &s.db, &s.db1}) EXPECT_EQ(a->size(), 0);
    ASSERT_EQ(s.pbk.size1(), nd);
    ASSERT_EQ(s.pbk.size2(), 1);
    ASSERT_EQ(s.pbk.size3(), 1);
    // With one class the whole bed is that class, so its fraction is 1 in every cell, dummy cells
    // included.
    for (int i = 1; i <= nd; ++i) EXPECT_EQ(s.pbk(i, 1, 1), 1.0f);
    EXPECT_EQ(s.diam.size(), 1);
    EXPECT_EQ(s.Ctk.size1(), nd);
    EXPECT_EQ(s.Ctk.size2(), 1);
  }
  {
    SCOPED_TRACE("three classes, four layers");
    sedpar.single_grain_size = false;
    sedpar.nsed = 3;
    sedpar.nlay = 4;
    // The state still holds the single-size arrays here, so this call also has to enlarge them,
    // for example pbk from nd x 1 x 1 to nd x 3 x 4.
    create();
    const SED_STATE& s = sedstate;
    EXPECT_EQ(s.diam.size(), 3);
    EXPECT_EQ(s.dlim.size(), 4);
    EXPECT_EQ(s.lndlim.size(), 4);
    for (const Array2<float>* a : {&s.dzbk, &s.pbk1, &s.sortwork}) {
      EXPECT_EQ(a->size1(), nd);
      EXPECT_EQ(a->size2(), 3);
    }
    for (const Array2<float>* a : {&s.db, &s.db1}) {
      EXPECT_EQ(a->size1(), nd);
      EXPECT_EQ(a->size2(), 4);
    }
    // The index order is cell, class, layer; the different counts, 3 classes and 4 layers, would
    // expose a swap of the last two.
    EXPECT_EQ(s.pbk.size1(), nd);
    EXPECT_EQ(s.pbk.size2(), 3);
    EXPECT_EQ(s.pbk.size3(), 4);
    EXPECT_EQ(s.dper.size2(), kPercentileSlots);
  }
}

// The starting values every run has, whatever its settings.
TEST_F(SedStateTest, StartingValues) {
  sedpar.single_grain_size = false;
  sedpar.nsed = 2;
  sedpar.nlay = 5;
  sedpar.SEDIMENT_COREY_SHAPE_FACTOR = 0.6f;
  create();
  const SED_STATE& s = sedstate;
  const int nd = grid.ncellsD;
  for (const Array1<float>* a : {&s.d50, &s.d90, &s.Ct, &s.Ctstar, &s.Qtx, &s.Qty, &s.rsCtk, &s.rsCt, &s.dzb}) {
    // A wrong size ends the test here, before the value check could pass on an empty array.
    ASSERT_EQ(a->size(), nd);
    EXPECT_TRUE(all(*a, 0.0f));
  }
  EXPECT_TRUE(all(s.rs, 1.0f));
  EXPECT_TRUE(all(s.alphat, 1.0f));
  EXPECT_TRUE(all(s.hardbottom, -999.0f));
  EXPECT_EQ(s.hardbottom.size(), nd);
  EXPECT_EQ(s.idhardbottom.size(), 0);
  for (int i = 1; i <= nd; ++i) {
    // Both earlier bed levels start as a copy of the current one, so the bed change since the
    // start is zero at first.
    EXPECT_EQ(s.zb1(i), grid.zb(i));
    EXPECT_EQ(s.zb0(i), grid.zb(i));
  }
  for (const Array2<float>* a : {&s.Ctk, &s.Ctk1, &s.Ctkstar, &s.CtstarP, &s.sedmix, &s.capaux, &s.dCtkdx, &s.dCtkdy,
                                 &s.Sb, &s.bslopek}) {
    ASSERT_EQ(a->size1(), nd);
    ASSERT_EQ(a->size2(), 2);
    EXPECT_TRUE(all(*a, 0.0f));
  }
  EXPECT_TRUE(all(s.rsk, 1.0f));
  // The default total-load correction factor.
  for (const Array2<float>* a : {&s.btk, &s.btk1, &s.bsk}) {
    ASSERT_EQ(a->size1(), nd);
    // This test leaves the correction factor alone, so 0.3 is what the set-up left; the next test
    // sets 0.8 and expects that in btk instead.
    EXPECT_TRUE(all(*a, 0.3f));
  }
  for (const Array1<float>* a : {&s.wsfall, &s.dstar, &s.theta_cr, &s.tau_cr}) {
    ASSERT_EQ(a->size(), 2);
    EXPECT_TRUE(all(*a, 0.0f));
  }
  EXPECT_TRUE(all(s.corey_sf, 0.6f));
}

// Arrays that only some settings make exist: each row gives the settings and what must (not) be.
TEST_F(SedStateTest, ExistenceBySettings) {
  struct Case {
    const char* what;
    float wtime;       // above 1e-4: the three-level time scheme
    int adapt;         // ADAPTATION_METHOD_TOTAL
    int hiding;        // HIDING_EXPOSURE_FORMULA as the set-up leaves it
    bool wave_trans;   // WAVE_INDUCED_SED_TRANS as the set-up leaves it
    int formulation;   // SED_TRAN_FORMULATION
    // Whether each array, or group of arrays, must exist under the row's settings; false means
    // that it must be empty.
    bool three, vLtot, vLbedsus, varsigma, qws, adwork;
  };
  const Case cases[] = {
      {"two levels, method 1", -1.0f, 1, -1, false, 1, false, false, false, false, false, false},
      {"three levels", 0.5f, 1, -1, false, 1, true, false, false, false, false, false},
      {"method 2", -1.0f, 2, 0, false, 1, false, false, false, false, false, false},
      {"method 3", -1.0f, 3, 0, false, 1, false, true, false, false, false, false},
      {"method 4", -1.0f, 4, 1, false, 1, false, false, false, true, false, false},
      {"method 5", -1.0f, 5, 2, false, 1, false, true, true, true, false, false},
      {"method 6, wave-induced, A-D", -1.0f, 6, 3, true, 2, false, true, true, true, true, true},
  };
  const int nd = grid.ncellsD;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Starting from an empty state keeps one row's arrays out of the next. The settings are not
    // cleared between rows, so each row has to assign all those that vary.
    sedstate = SED_STATE{};
    sedpar.single_grain_size = false;
    sedpar.nsed = 3;
    sedpar.nlay = 5;
    flow_time.wtime = c.wtime;
    sedpar.ADAPTATION_METHOD_TOTAL = c.adapt;
    // Three different lengths show which setting filled which array: 7 belongs in vLtot, 2 in
    // vLbed and 20 in vLsus.
    sedpar.ADAPTATION_LENGTH_TOTAL = 7.0f;
    sedpar.ADAPTATION_LENGTH_BED = 2.0f;
    sedpar.ADAPTATION_LENGTH_SUSPENDED = 20.0f;
    sedpar.HIDING_EXPOSURE_FORMULA = c.hiding;
    sedpar.WAVE_INDUCED_SED_TRANS = c.wave_trans;
    sedpar.SED_TRAN_FORMULATION = c.formulation;
    sedpar.TOTAL_LOAD_CORR_FACTOR_CONSTANT = 0.8f;
    create();
    const SED_STATE& s = sedstate;
    // Comparing with the flag tests both directions: a missing array fails where it is expected,
    // and a leftover one fails where it is not.
    EXPECT_EQ(s.Ctk2.size() > 0, c.three);
    EXPECT_EQ(s.btk2.size() > 0, c.three);
    if (c.three) {
      EXPECT_EQ(s.Ctk2.size1(), nd);
      EXPECT_TRUE(all(s.Ctk2, 0.0f));
      EXPECT_TRUE(all(s.btk2, 0.8f));
    }
    EXPECT_TRUE(all(s.btk, 0.8f));
    EXPECT_EQ(s.vLtot.size() > 0, c.vLtot);
    EXPECT_EQ(s.vLbed.size() > 0, c.vLbedsus);
    EXPECT_EQ(s.vLsus.size() > 0, c.vLbedsus);
    if (c.vLtot) { EXPECT_TRUE(all(s.vLtot, 7.0f)); }
    if (c.vLbedsus) {
      EXPECT_TRUE(all(s.vLbed, 2.0f));
      EXPECT_TRUE(all(s.vLsus, 20.0f));
    }
    EXPECT_EQ(s.varsigma.size() > 0, c.varsigma);
    if (c.varsigma) { EXPECT_TRUE(all(s.varsigma, 1.0f)); }
    EXPECT_EQ(s.Qws.size() > 0, c.qws);
    EXPECT_EQ(s.Qwsrate.size() > 0, c.qws);
    EXPECT_EQ(s.adwork.size() > 0, c.adwork);
    if (c.adwork) {
      // The grid has 6 active cells out of 16, so a size taken from ncellsD would fail here.
      EXPECT_EQ(s.adwork.size1(), grid.ncells);  // active cells only
      EXPECT_EQ(s.adwork.size2(), 3);
    }
  }
}

// A second set-up (a test, or settings changed between calls) drops what the new settings do not
// have rather than keep the old arrays.
TEST_F(SedStateTest, ArraysOfSettingsSwitchedOffAreReleased) {
  sedpar.single_grain_size = false;
  sedpar.nsed = 2;
  sedpar.nlay = 3;
  flow_time.wtime = 0.5f;
  sedpar.ADAPTATION_METHOD_TOTAL = 6;
  sedpar.WAVE_INDUCED_SED_TRANS = true;
  create();
  // Proves that the first call made the array, so that finding it empty later means it was
  // released.
  ASSERT_GT(sedstate.Ctk2.size(), 0);
  sedpar.single_grain_size = true;
  sedpar.nsed = 1;
  sedpar.nlay = 1;
  flow_time.wtime = -1.0f;
  sedpar.ADAPTATION_METHOD_TOTAL = 1;
  sedpar.WAVE_INDUCED_SED_TRANS = false;
  create();
  const SED_STATE& s = sedstate;
  // Sizes cannot be negative, so a sum of 0 means that each of these arrays is empty.
  EXPECT_EQ(s.Ctk2.size() + s.btk2.size() + s.Qws.size() + s.db.size() + s.pbk1.size(), 0);
  EXPECT_EQ(s.vLtot.size() + s.vLbed.size() + s.vLsus.size() + s.dlim.size(), 0);
  // pbk is kept with a single class but must shrink from 2 classes to 1.
  EXPECT_EQ(s.pbk.size2(), 1);
}

}  // namespace
}  // namespace tav
