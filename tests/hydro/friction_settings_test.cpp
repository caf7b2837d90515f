// Friction cards, the per-cell arrays at start-up, the summary, and FRIC_EVAL over a basin.
#include <gtest/gtest.h>
#include <omp.h>

#include <cmath>
#include <string>
#include <vector>

#include "support/grids.h"
#include "boundary/boundary.h"
#include "datafile/olva.h"
#include "grid/grid.h"
#include "hydro/friction.h"
#include "hydro/hydro.h"
#include "support/cards.h"
#include "support/console.h"
#include "support/scratch.h"
#include "support/stops.h"
#include "services/run_records.h"
#include "support/run_fixture.h"
#include "steering/coupling_data.h"

namespace tav {
namespace {

using support::ConsoleCapture;

void fric_cards(const std::string& text) {
  for (const std::string& k : support::feed_cards(text, FRIC_CARDS)) ADD_FAILURE() << "not taken: " << k;
}

class Friction : public ::testing::Test {
 protected:
  void SetUp() override {
    run_control = RUN_CONTROL{};
    run_control.runmode = RUN_FLOW_ONLY;
    run_files = RUN_FILES{};
    hydro = HYDRO_PARAMS{};
    FRIC_DEFAULT();
    fricarr = FRIC_ARRAYS{};
    meanstress = MEANSTRESS_COEFS{};
    wavefields = WAVE_FORCING_FIELDS{};
    support::make_cart({10.0f, 10.0f, 10.0f}, {10.0f, 10.0f});
    flow_time.iorder = 1;
    HYDRO_ALLOC(grid.ncellsD, grid.nmaxfaces);
    flow.us.resize(grid.ncellsD);  // HYDRO_INIT's
    flow.vs.resize(grid.ncellsD);
  }
  void TearDown() override { run_control = RUN_CONTROL{}; }
  std::vector<std::string> init_and_summary() {
    ConsoleCapture con;
    FRIC_INIT();
    FRIC_SUMMARY();
    return con.lines();
  }
};

TEST_F(Friction, NoCardsFallBackToManning) {
  const auto lines = init_and_summary();
  EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + 3),
            (std::vector<std::string>{"WARNING: Invalid bottom friction specification",
                                      "Using a constant Manning's N equal to 0.025", "  Bottom and Wall Friction"}));
  EXPECT_EQ(lines.at(3), "    Constant Mannings N:        0.025 ");
  EXPECT_EQ(lines.at(4), "    Wall Friction:              ON");
  EXPECT_EQ(lines.at(5), "    Bed-slope Friction Factor:  OFF");
  EXPECT_EQ(lines.size(), 6u);
  for (int i = 1; i <= grid.ncellsD; ++i) ASSERT_EQ(fricarr.cmann(i), 0.025f) << i;
  EXPECT_EQ(fric.frickind, 2);
  EXPECT_TRUE(fric.fricconst);
}

TEST_F(Friction, CardsAndTheirSummaryLines) {
  struct Row {
    const char* cards;
    std::vector<std::string> kind_lines;
  };
  const std::vector<Row> rows = {
      {"ROUGHNESS_HEIGHT_CONSTANT 0.03\n", {"    Constant Roughness Height: 30.000 mm"}},
      {"BOTTOM_FRICTION_COEF_CONSTANT 0.0026\n", {"    Constant Friction Coeff     0.003 "}},
      {"LINEAR_FRICTION_COEF_CONSTANT 0.002\n", {"    Constant Linear Friction Coeff:  0.002 "}},
  };
  for (const Row& r : rows) {
    SetUp();
    fric_cards(r.cards);
    const auto lines = init_and_summary();
    ASSERT_GE(lines.size(), 1u + r.kind_lines.size()) << r.cards;
    EXPECT_EQ(std::vector<std::string>(lines.begin() + 1, lines.begin() + 1 + static_cast<long>(r.kind_lines.size())),
              r.kind_lines)
        << r.cards;
  }
  // A kind none of the cards has once left the grid without bottom friction, silently.
  SetUp();
  EXPECT_EQ(support::lines_of_stop([&] { fric_cards("MANNINGS_N_VALUE 0.02\nBED_FRICTION_COEF 7\n"); }).at(0),
            "ERROR: Invalid value for card BED_FRICTION_COEF: 7");
  SetUp();
  fric_cards("ROUGHNESS_CONSTANT 0.03\n");
  init_and_summary();
  EXPECT_FLOAT_EQ(fricarr.z0b(1), 0.001f);
  EXPECT_FLOAT_EQ(fricarr.z0b(grid.ncellsD), 0.001f);
  // Words: position counted from 1, exact; a word not in the table leaves the setting.
  SetUp();
  fric_cards("BOTTOM_FRICTION_INPUT ROUGHNESS_HEIGHT\nWAVE-CURRENT_MEAN_STRESS DSK88\n");
  EXPECT_EQ(fric.frickind, 3);
  EXPECT_EQ(fric.wavcurmodel, 6);
  fric_cards("WAVE_CURRENT_MEAN_STRESS quad\nBOTTOM_FRICTION_INPUT manning_coef\n");
  EXPECT_EQ(fric.wavcurmodel, 6);
  EXPECT_EQ(fric.frickind, 3);
  fric_cards("USE_WALL_FRICTION_TERMS OFF\nWALL_FRICTION_FACTOR 2.5\nWALL_MANNINGS_N_CONSTANT 0.03\n"
             "FLOW_BBL_STREAMING ON\nWAVE_BOTTOM_FRICTION_COEF 0.4\nBEDSLOPE_FRICTION_FACTOR ON\n");
  EXPECT_FALSE(fric.wallfric);
  EXPECT_EQ(fric.wallfricfac, 2.5f);
  EXPECT_TRUE(fric.bblstream);
  EXPECT_EQ(fric.fwcoef, 0.4f);
  EXPECT_TRUE(fric.bedslopefric);
}

// With waves the summary names the mean-stress model (and QUAD's coefficient).
TEST_F(Friction, SummaryWithWaves) {
  run_control.runmode = RUN_STEERING;
  fric_cards("MANNINGS_N_CONSTANT 0.02\nFLOW_BBL_STREAMING ON\n");
  const auto lines = init_and_summary();
  EXPECT_EQ(std::vector<std::string>(lines.end() - 3, lines.end()),
            (std::vector<std::string>{"    Wave-Current Mean Bottom Shear Stress Model: QUAD",
                                      "      Wave Bottom Friction Coefficient:         0.650",
                                      "    Bottom boundary layer streaming: ON"}));
}

// Every kind brings the three measures into agreement; the linear kind gives cfrict uelwc = k h.
TEST_F(Friction, EvaluationOfTheFourKinds) {
  for (int i = 1; i <= grid.ncellsD; ++i) flow.h(i) = i <= 3 ? 2.0f : 20.0f;
  flow.u.fill(0.6f);
  flow.v.fill(0.8f);
  struct Row {
    const char* cards;
  };
  for (const char* cards : {"MANNINGS_N_CONSTANT 0.025\n", "BOTTOM_FRICTION_CONSTANT 0.003\n",
                            "ROUGHNESS_HEIGHT_CONSTANT 0.03\n"}) {
    SetUp();
    for (int i = 1; i <= grid.ncellsD; ++i) flow.h(i) = i <= 3 ? 2.0f : 20.0f;
    flow.u.fill(0.6f);
    flow.v.fill(0.8f);
    fric_cards(cards);
    init_and_summary();
    FRIC_EVAL();
    for (int i = 1; i <= grid.ncells; ++i) {
      const float h = flow.h(i);
      EXPECT_NEAR(DRAG_FROM_MANNING(fricarr.cmann(i), h, 10.0f), fricarr.cfrict(i), 1e-5f * fricarr.cfrict(i)) << cards;
      EXPECT_FLOAT_EQ(flow.uv(i), 1.0f);
      EXPECT_FLOAT_EQ(fricarr.taub(i), hydro.rhow * fricarr.cfrict(i));
      EXPECT_FLOAT_EQ(fricarr.ustar(i), std::sqrt(fricarr.cfrict(i) + 1e-15f));
    }
  }
  // Manning 0.025: the published drag at 2 m, and the 10 m cap at 20 m.
  SetUp();
  for (int i = 1; i <= grid.ncellsD; ++i) flow.h(i) = i <= 3 ? 2.0f : 20.0f;
  fric_cards("MANNINGS_N_CONSTANT 0.025\n");
  init_and_summary();
  FRIC_EVAL();
  EXPECT_NEAR(fricarr.cfrict(1), 0.0048665, 2e-7);
  EXPECT_NEAR(fricarr.cfrict(4), 0.0028461, 2e-7);
  // Linear: the friction term cfrict * uelwc of the previous evaluation's speed is k h.
  SetUp();
  flow.h.fill(3.0f);
  flow.u.fill(0.5f);
  fric_cards("LINEAR_BOTTOM_FRICTION_COEF_CONSTANT 0.002\n");
  init_and_summary();
  FRIC_EVAL();  // uelwc 0: cfrict k h 1e15, friction term 0
  EXPECT_EQ(fricarr.uelwc(1), 0.5f);
  FRIC_EVAL();
  EXPECT_FLOAT_EQ(fricarr.cfrict(1) * fricarr.uelwc(1), 0.002f * 3.0f);
  // Dummy cells are not evaluated.
  EXPECT_EQ(fricarr.uelwc(grid.ncellsD), 0.0f);
}

// The bed-slope factor follows the bed whenever its card is on.
TEST_F(Friction, BedSlopeFactorIsComputedWhenItsCardIsOn) {
  fric_cards("MANNINGS_N_CONSTANT 0.02\nBED_SLOPE_FRICTION_FACTOR ON\n");
  init_and_summary();
  flow.h.fill(1.0f);
  grid.dzbx.resize(grid.ncellsD);
  grid.dzby.resize(grid.ncellsD);
  grid.dzbx.fill(0.3f);
  grid.dzby.fill(0.4f);
  FRIC_EVAL();
  EXPECT_FLOAT_EQ(fricarr.bedslopefac(1), std::sqrt(1.25f));
  EXPECT_EQ(fricarr.bedslopefac(grid.ncellsD), 1.0f);
}

// With waves present the chosen mean-stress model acts; cells without waves get the current
// alone; the parametric models' shear velocity comes from their stress.
TEST_F(Friction, WavesSelectTheMeanStressModel) {
  run_control.runmode = RUN_STEERING;
  WAVE_FORCING_FIELDS& w = wavefields;
  for (Array1<float>* a : {&w.Whgt, &w.Wper, &w.Worb, &w.Worbrep, &w.waveangle, &w.wavediss}) {
    a->resize(grid.ncellsD);
  }
  w.Worb.fill(0.5f);
  w.Worbrep.fill(0.5f);
  w.Wper.fill(8.0f);
  w.Worbrep(2) = 0.0f;
  flow.h.fill(3.0f);
  flow.u.fill(0.4f);
  fric_cards("MANNINGS_N_CONSTANT 0.025\nWAVE-CURRENT_MEAN_STRESS DATA2\n");
  init_and_summary();
  FRIC_EVAL();
  float speed, comb, stress;
  STRESS_DATA2(hydro.rhow, hydro.viscw, fricarr.cfrict(1), fricarr.z0b(1), 0.4f, 0.0f, 0.0f, 0.0f, 0.5f, 8.0f, speed,
               comb, stress);
  EXPECT_EQ(fricarr.taub(1), stress);
  EXPECT_EQ(fricarr.uelwc(1), comb);
  EXPECT_FLOAT_EQ(fricarr.ustar(1), std::sqrt(stress / hydro.rhow + 1e-15f));
  EXPECT_FLOAT_EQ(fricarr.uelwc(2), 0.4f);  // no waves in this cell
  EXPECT_GT(fricarr.uelwc(1), 0.4f);
  // Without waves the model is ignored.
  run_control.runmode = RUN_FLOW_ONLY;
  FRIC_EVAL();
  EXPECT_FLOAT_EQ(fricarr.uelwc(1), 0.4f);
}

// MANNINGS_N_CONSTANT then ROUGHNESS_DATASET: the dataset decides (kind 3); it holds roughness
// heights, floored at 1e-5 m before they become lengths (/ 30); dummies copy their cell.
TEST_F(Friction, RoughnessHeightsFromADataset) {
  support::ScratchDir dir("fricdset");
  run_files.flowdir = dir.dir();
  run_files.mpfile = dir.dir() + "bay_mp.h5";
  grid.ncellsfull = grid.ncells;
  grid.indmap.resize(0, grid.ncells);
  for (int j = 1; j <= grid.ncells; ++j) grid.indmap(j) = j;
  {
    hid_t f = -1;
    ASSERT_GE(ovCreateFile(run_files.mpfile, true, f), 0);
    hid_t g = -1;
    ASSERT_GT(ovCreateScalarDataset(f, "Datasets/Roughness", "m", "Hours", 0, g), 0);
    const std::vector<float> heights = {0.0f, 0.03f, 0.3f, 1e-6f, 0.06f, 0.09f};
    ASSERT_GE(ovAppendScalarStep(g, 0.0, 6, heights.data()), 0);
    ovCloseGroup(g);
    ovCloseFile(f);
  }
  fric_cards("MANNINGS_N_CONSTANT 0.02\nROUGHNESS_DATASET Datasets/Roughness\n");
  EXPECT_EQ(fric.frickind, 3);
  EXPECT_FALSE(fric.fricconst);
  const auto lines = init_and_summary();
  EXPECT_EQ(lines.at(1), "    Roughness Height File:      bay_mp.h5");
  EXPECT_EQ(lines.at(2), "    Roughness Height Path:      Datasets/Roughness");
  const float want[7] = {0.0f, 1e-5f / 30.0f, 0.001f, 0.01f, 1e-5f / 30.0f, 0.002f, 0.003f};
  for (int i = 1; i <= 6; ++i) EXPECT_FLOAT_EQ(fricarr.z0b(i), want[i]) << i;
  for (int d = grid.ncells + 1; d <= grid.ncellsD; ++d) {
    int owner = 0;
    for (int k = 1; k <= grid.ncface(d) && owner == 0; ++k) owner = grid.cell2cell(d, k);
    ASSERT_EQ(fricarr.z0b(d), fricarr.z0b(owner)) << d;
  }
}

using FrictionRuns = support::RunFixture;

TEST_F(FrictionRuns, DatasetErrorsStopTheRun) {
  // A dataset in a missing file: the four-line report, on the console and in the log.
  EXPECT_EQ(run({write_cards("a.tavcards", "HYDRO_TIMESTEP 60\nMANNINGS_N_DATASET Datasets/Mannings\n"
                                           "END_PARAMETERS\n")}),
            1);
  auto lines = out_lines();
  auto at = std::find(lines.begin(), lines.end(), "ERROR: Could not find roughness dataset ");
  ASSERT_NE(at, lines.end()) << out();
  ASSERT_GE(lines.end() - at, 4);
  EXPECT_EQ(at[1].rfind("       File: ", 0), 0u);
  EXPECT_EQ(at[2], "       Path: Datasets/Mannings");
  EXPECT_EQ(at[3], "Check input files and restart");
  EXPECT_NE(read("TAV_DIAG.txt").find("Check input files and restart"), std::string::npos);
  // Linear friction cannot come from a dataset.
  EXPECT_EQ(run({write_cards("b.tavcards", "HYDRO_TIMESTEP 60\nMANNINGS_N_DATASET Datasets/Mannings\n"
                                           "BED_FRICTION_COEF 4\nEND_PARAMETERS\n")}),
            1);
  EXPECT_TRUE(has_line("ERROR: Linear bottom friction must be spatially constant")) << out();
  // The stem density is required once vegetation is on.
  EXPECT_EQ(run({write_cards("c.tavcards", "HYDRO_TIMESTEP 60\nINCLUDE_VEGETATION ON\n"
                                           "VEGETATION_STEM_DENSITY none.h5 Datasets/Stems\nEND_PARAMETERS\n")}),
            1);
  EXPECT_TRUE(has_line("ERROR: Dataset Vegetation Stem Density not found")) << out();
}

}  // namespace
}  // namespace tav
