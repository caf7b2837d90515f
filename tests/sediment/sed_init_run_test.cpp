// The sediment set-up inside whole runs of tav2d, in-process: a run with transport on goes
// through the set-up and its steps, writes its per-class datasets under the class labels, takes
// a hard bottom from a dataset, runs with constant waves also when it was started with steering,
// and ends with status 1 on input the set-up cannot use.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/array.h"
#include "grid/grid.h"
#include "io/datasets.h"
#include "sediment/sediment.h"
#include "services/run_records.h"
#include "steering/coupling_data.h"
#include "support/console.h"
#include "support/flow_basin.h"
#include "support/run_fixture.h"

namespace tav {
namespace {

using namespace support;

class SedSetUpRuns : public RunFixture {
 protected:
  // Three steps of 60 s on the two-cell grid (1 m deep), with the given cards.
  std::string cards(const std::string& name, const std::string& extra) {
    return write_cards(name, "TAV_VERSION 3.8\nHYDRO_TIMESTEP 60.0\nDURATION_RUN 0.05\n" + extra + "END_PARAMETERS\n");
  }
  // A dataset of the grid of the last run, one value per active cell; "file" path for a card.
  std::string dataset(const std::string& file, const std::string& name, const std::vector<float>& v) {
    Array1<float> a(grid.ncellsD);
    a.fill(-999.0f);
    for (int i = 1; i <= grid.ncells; ++i) a(i) = v[static_cast<size_t>(i - 1)];
    WRITE_SCAL_DSET(path(file), "Datasets/", name, a, "m", 0.0f, 1);
    return "\"" + path(file) + "\" Datasets/" + name;
  }
  bool readable(const std::string& file, const std::string& dset) {
    Array1<float> a(grid.ncellsD);
    int status = 0;
    READ_SCAL_DSET(path(file), dset, a, status);
    return status >= 0;
  }
};

TEST_F(SedSetUpRuns, SeveralClassesRunAndWriteUnderTheirLabels) {
  const std::string c =
      cards("bay.tavcards",
            "CALC_SEDIMENT_TRANSPORT ON\nSEDIMENT_SIZE_CLASS_DIAMETERS 2 0.1 0.3\nSEDIMENT_SIZE_CLASS_FRACTIONS 2 1 3\n"
            "TIME_LIST_2 1 0 0.05 0.05\nSEDMIX_OUT_TIMES_LIST 2\nBED_OUT_TIMES_LIST 2\n");
  ASSERT_EQ(run({c}), 0) << out();
  EXPECT_EQ(run_control.runmode, RUN_FLOW_ONLY);
  ASSERT_EQ(sedpar.nsed, 2);
  EXPECT_EQ(sedpar.nlay, 5);
  EXPECT_FLOAT_EQ(sedstate.pbk(1, 2, 5), 0.75f);
  for (const char* d : {"Simulation/Concentration_01", "Simulation/Concentration_02", "Simulation/Capacity_02"})
    EXPECT_TRUE(readable("bay_sedfrac.h5", d)) << d;
  EXPECT_TRUE(readable("bay_wave.h5", "Simulation/Fraction_02 (1)"));
  EXPECT_TRUE(readable("bay_bedcomp.h5", "Simulation/D50"));
}

TEST_F(SedSetUpRuns, HardBottomFromADataset) {
  ASSERT_EQ(run({cards("plain.tavcards", "")}), 0) << out();  // the grid the datasets are written for
  ASSERT_EQ(grid.ncells, 2);
  const std::string ok = dataset("hb.h5", "Good", {2.0f, -999.0f});
  const std::string deep = dataset("hb.h5", "Deep", {0.5f, 950.0f});

  ASSERT_EQ(run({cards("hb.tavcards", "CALC_SEDIMENT_TRANSPORT ON\nCONSTANT_GRAIN_SIZE 0.2\nHARDBOTTOM_DATASET " + ok +
                                          "\n")}),
            0)
      << out();
  ASSERT_EQ(sedpar.nhardbottom, 1);
  EXPECT_EQ(sedstate.idhardbottom(1), 1);
  EXPECT_EQ(sedstate.hardbottom(1), -2.0f);
  EXPECT_EQ(sedstate.hardbottom(2), -999.0f);

  // 0.5 m deep on a bed 1 m deep: a warning; 950 m: the stop, after the warning.
  EXPECT_EQ(run({cards("deep.tavcards",
                       "CALC_SEDIMENT_TRANSPORT ON\nCONSTANT_GRAIN_SIZE 0.2\nHARDBOTTOM_DATASET " + deep + "\n")}),
            1);
  const auto lines = out_lines();
  size_t warning = lines.size(), error = lines.size();
  for (size_t k = 0; k < lines.size(); ++k) {
    if (lines[k] == "WARNING: Specified hard bottom above bed elevation") warning = k;
    if (lines[k] == "ERROR: Could not calculate hard bottom ID'") error = k;
  }
  EXPECT_LT(warning, error) << out();
  EXPECT_LT(error, lines.size()) << out();
  const std::string log = read("TAV_DIAG.txt");
  EXPECT_NE(log.find("WARNING: Specified hard bottom above bed elevation\n"), std::string::npos);
  EXPECT_NE(log.find("ERROR: Could not calculate hard bottom ID'\n"), std::string::npos);
}

// Constant waves after a steered start: a warning, run mode 5, and the constants through the
// steps (the wave model does not run). A closed 3 x 3 basin that ponds stays wet; the two-cell
// grid would dry as a narrow channel, and the wave fields of dry cells are masked.
TEST_F(SedSetUpRuns, ConstantWavesOverrideSteering) {
  const std::string sim = write("waves.sim", "");
  const std::string c = cards("waves.tavcards",
                              "CALC_SEDIMENT_TRANSPORT ON\nCONSTANT_GRAIN_SIZE 0.2\nCONSTANT_WAVE_HEIGHT 0.5\n"
                              "CONSTANT_WAVE_PERIOD 6.0\nCONSTANT_WAVE_DIRECTION 90\nWAVE_INDUCED_SED_TRANS ON\n"
                              "WATER_PONDING ON\n");
  FlowBasin basin;
  basin.nx = basin.ny = 3;
  basin.d = 10.0f;
  basin.depth = 1.0f;
  write("waves.tel", basin.tel_text());
  ASSERT_EQ(run({c, sim, "2", "3", "0", "1"}), 0) << out();
  EXPECT_TRUE(has_line("WARNING: Constant waves given on the sediment cards")) << out();
  EXPECT_TRUE(has_line("  The wave model and wave datasets are not used"));
  EXPECT_EQ(run_control.runmode, RUN_CONSTANT_WAVES);
  EXPECT_FALSE(has_line("*** Starting TAV-Wave run ***"));
  EXPECT_TRUE(sedpar.WAVE_INDUCED_SED_TRANS);
  EXPECT_EQ(sedstate.Qws.size(), grid.ncellsD);
  ASSERT_EQ(grid.ncells, 9);
  for (int i = 1; i <= grid.ncells; ++i) {
    EXPECT_EQ(wavefields.Whgt(i), 0.5f);
    EXPECT_EQ(wavefields.Wper(i), 6.0f);
    EXPECT_NEAR(wavefields.waveangle(i), 1.5708f, 1e-4f);
    EXPECT_GT(wavefields.Worb(i), 0.0f);  // from the depth, each step
  }

  // A flow-only start takes them without a word.
  ASSERT_EQ(run({c}), 0) << out();
  EXPECT_FALSE(has_line("WARNING: Constant waves given on the sediment cards"));
  EXPECT_EQ(run_control.runmode, RUN_CONSTANT_WAVES);
}

// Constant waves in still water 5 m deep: after a flow step the near-bed orbital velocity is linear
// theory's for the cell's depth, H 1 m and T 8 s: 0.626 m/s (the explicit no-current wave number
// is 0.8 % off, hence 2 %).
TEST_F(SedSetUpRuns, ConstantWavesOrbitalVelocityFollowsTheDepth) {
  const std::string c = cards("still.tavcards",
                              "CALC_SEDIMENT_TRANSPORT ON\nCONSTANT_GRAIN_SIZE 0.2\nCONSTANT_WAVE_HEIGHT 1.0\n"
                              "CONSTANT_WAVE_PERIOD 8.0\nCONSTANT_WAVE_DIRECTION 0\n");
  FlowBasin basin;
  basin.nx = basin.ny = 3;
  basin.d = 10.0f;
  basin.depth = 5.0f;
  write("still.tel", basin.tel_text());
  ASSERT_EQ(run({c}), 0) << out();
  ASSERT_EQ(run_control.runmode, RUN_CONSTANT_WAVES);
  for (int i = 1; i <= grid.ncells; ++i) EXPECT_NEAR(wavefields.Worb(i), 0.626f, 0.02f * 0.626f) << i;
}

TEST_F(SedSetUpRuns, UnusableInputEndsTheRunWithStatusOne) {
  struct Case {
    std::string cards, line;
  };
  const std::vector<Case> cases = {
      {"SEDIMENT_SIZE_CLASS_BEGIN\n DIAMETER 0.2\n FALL_VELOCITY -0.01\nSEDIMENT_SIZE_CLASS_END\n",
       "ERROR: Problem specifying sediment fall velocity"},
      {"SEDIMENT_SIZE_CLASS_NUMBER 3\n", "ERROR: Cannot determine sediment size class diameters"},
      {"CONSTANT_GRAIN_SIZE 0.2\nCONSTANT_WAVE_PERIOD 0.0\n", "ERROR: Invalid constant wave period"},
      {"", "ERROR: No sediment grain size or D50 dataset specified"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.cards);
    EXPECT_EQ(run({cards("bad.tavcards", "CALC_SEDIMENT_TRANSPORT ON\n" + k.cards)}), 1);
    EXPECT_TRUE(has_line(k.line)) << out();
    EXPECT_NE(read("TAV_DIAG.txt").find(k.line + "\n"), std::string::npos);
  }
}

}  // namespace
}  // namespace tav
