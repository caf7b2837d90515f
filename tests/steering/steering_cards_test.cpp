// The steering cards as the start-up pre-read applies them (every line's keyword, in file order),
// and the cards of the steering and roller modules whose value cannot be read.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "services/run_records.h"
#include "steering/steering.h"
#include "support/cards.h"
#include "support/run_fixture.h"
#include "support/scratch.h"

namespace tav {
namespace {

using support::ScratchDir;

class SteeringCards : public ::testing::Test {
 protected:
  void SetUp() override {
    run_control = RUN_CONTROL{};
    run_files = RUN_FILES{};
    STEERING_DEFAULT();
    // Dataset cards name a file that must exist; relative names are looked for here.
    run_files.flowdir = dir_.dir();
    dir_.write("bay_grid.h5");
  }
  void TearDown() override { run_files = RUN_FILES{}; }

  // Every keyword goes to STEERING_CARDS, as the pre-read does; the settings are checked after.
  static void prescan(const std::string& text) {
    support::feed_cards(text, [](const std::string& keyword, bool& found) {
      STEERING_CARDS(keyword);
      found = true;
    });
  }

  ScratchDir dir_{"steer"};
};

TEST_F(SteeringCards, TableOfCards) {
  struct Row {
    std::string cards;
    std::function<void()> check;
  };
  const STEERING_SETTINGS& s = steering;
  const RUN_CONTROL& rc = run_control;
  const RUN_FILES& rf = run_files;
  const std::vector<Row> rows = {
      // The wave simulation file: directory (separator kept), base name, ".sim" in place of any
      // extension; the wave model on, a steered run.
      {"WAVE_SIM_FILE D:\\runs\\bay\\grid01.txt\n",
       [&] {
         EXPECT_EQ(rf.wavedir, "D:\\runs\\bay\\");
         EXPECT_EQ(rf.wavebase, "grid01");
         EXPECT_EQ(rf.wavesimfile, "grid01.sim");
         EXPECT_TRUE(rc.waveon);
         EXPECT_EQ(rc.runmode, RUN_STEERING);
       }},
      {"TAV-WAVE_SIM_FILE grid01\n",
       [&] {
         EXPECT_EQ(rf.wavedir, "");
         EXPECT_EQ(rf.wavebase, "grid01");
         EXPECT_EQ(rf.wavesimfile, "grid01.sim");
       }},
      {"TAV_WAVE_SIM_FILE runs/w.sim\n", [&] { EXPECT_EQ(rf.wavedir, "runs/"); }},
      {"TAVWAVE_SIM_FILE w.sim\n", [&] { EXPECT_EQ(rf.wavesimfile, "w.sim"); }},
      // The last simulation-file or dataset card sets the run mode.
      {"WAVE_SIM_FILE grid01\nWAVE_HEIGHT_DATASET bay_grid.h5 Datasets/Hs\n",
       [&] { EXPECT_EQ(rc.runmode, RUN_WAVE_DATASETS); }},
      {"WAVE_HEIGHT_DATASET bay_grid.h5 Datasets/Hs\nWAVE_SIM_FILE grid01\n",
       [&] { EXPECT_EQ(rc.runmode, RUN_STEERING); }},
      // Dataset cards keep the path only; a second card of a kind replaces it.
      {"WAVE_RSTRESS_DATASET bay_grid.h5 Datasets/Rs\nWAVE_HEIGHT_DATASET bay_grid.h5 Datasets/Hs\n"
       "WAVE_PERIOD_DATASET bay_grid.h5 Datasets/Tp\nWAVE_DIRECTION_DATASET bay_grid.h5 Datasets/Dir\n"
       "WAVE_DISS_DATASET bay_grid.h5 Datasets/Diss\nWAVE_HEIGHT_DATASET bay_grid.h5 Datasets/Hs2\n",
       [&] {
         EXPECT_EQ(rf.wavedsetrs, "Datasets/Rs");
         EXPECT_EQ(rf.wavedseths, "Datasets/Hs2");
         EXPECT_EQ(rf.wavedsettp, "Datasets/Tp");
         EXPECT_EQ(rf.wavedsetdir, "Datasets/Dir");
         EXPECT_EQ(rf.wavedsetdiss, "Datasets/Diss");
         EXPECT_TRUE(rc.waveon);
         EXPECT_EQ(rc.runmode, RUN_WAVE_DATASETS);
       }},
      // The interval: hours without a unit word, stored in seconds. It turns the wave model on and
      // leaves the run mode as it is (3 by default, 4 after a dataset card).
      {"STEERING_INTERVAL 3\n",
       [&] {
         EXPECT_EQ(s.steerint, 10800.0f);
         EXPECT_TRUE(rc.waveon);
         EXPECT_EQ(rc.runmode, RUN_STEERING);
       }},
      {"STEERING_INTERVAL 3600 sec\n", [&] { EXPECT_EQ(s.steerint, 3600.0f); }},
      {"WAVE_DISS_DATASET bay_grid.h5 D\nSTEERING_INTERVAL 1\n",
       [&] { EXPECT_EQ(rc.runmode, RUN_WAVE_DATASETS); }},
      // Smoothing passes, clamped to 0..10 silently; every keyword of each kind.
      {"WAVE_STRESS_SMOOTH_ITER -2\nWAVE_BREAKING_SMOOTH_ITER 25\nWAVE_DISSIPATION_SMOOTH_ITER 10\n"
       "WAVE_PERIOD_SMOOTH_ITER 0\n",
       [&] {
         EXPECT_EQ(s.nsmoothstress, 0);
         EXPECT_EQ(s.nsmoothbreak, 10);
         EXPECT_EQ(s.nsmoothdiss, 10);
         EXPECT_EQ(s.nsmoothper, 0);
       }},
      {"WAVE_STRESSES_SMOOTHING_ITERATIONS 2\n", [&] { EXPECT_EQ(s.nsmoothstress, 2); }},
      {"WAVE_STRESS_SMOOTHING_ITERATIONS 3\n", [&] { EXPECT_EQ(s.nsmoothstress, 3); }},
      {"WAVE_STRESSES_SMOOTHING_ITER 4\n", [&] { EXPECT_EQ(s.nsmoothstress, 4); }},
      {"WAVE_STRESSES_SMOOTH_ITER 5\n", [&] { EXPECT_EQ(s.nsmoothstress, 5); }},
      {"WAVE_BREAKING_SMOOTHING_ITERATIONS 6\n", [&] { EXPECT_EQ(s.nsmoothbreak, 6); }},
      {"WAVE_BREAKING_SMOOTHING_ITER 7\n", [&] { EXPECT_EQ(s.nsmoothbreak, 7); }},
      {"WAVE_DISSIPATION_SMOOTHING_ITERATIONS 8\n", [&] { EXPECT_EQ(s.nsmoothdiss, 8); }},
      {"WAVE_DISSIPATION_SMOOTHING_ITER 9\n", [&] { EXPECT_EQ(s.nsmoothdiss, 9); }},
      {"WAVE_PERIOD_SMOOTHING_ITERATIONS 1\n", [&] { EXPECT_EQ(s.nsmoothper, 1); }},
      {"WAVE_PERIOD_SMOOTHING_ITER 2\n", [&] { EXPECT_EQ(s.nsmoothper, 2); }},
      // Water-level words, by the rules in their order: the first character "1", "N" or "n" (0),
      // "L" (1), "3" (3), then a sixth character "_" (3), else 2.
      {"WAVE_WATER_LEVEL NONE\n", [&] { EXPECT_EQ(s.wlmethod, 0); }},
      {"WAVE_WATER_LEVEL LAST\n", [&] { EXPECT_EQ(s.wlmethod, 1); }},
      {"WAVE_WATER_LEVEL 3\n", [&] { EXPECT_EQ(s.wlmethod, 3); }},
      {"WAVE_WATER_LEVEL TIDAL_X\n", [&] { EXPECT_EQ(s.wlmethod, 3); }},
      {"WAVE_WATER_LEVEL TIDAL\n", [&] { EXPECT_EQ(s.wlmethod, 2); }},
      {"WAVE_WATER_LEVEL 0\n", [&] { EXPECT_EQ(s.wlmethod, 2); }},
      {"WAVE_WATER_LEVEL 1\n", [&] { EXPECT_EQ(s.wlmethod, 0); }},
      {"FLOW-TO-WAVE_WATER_LEVEL none\n", [&] { EXPECT_EQ(s.wlmethod, 0); }},
      {"FLOW-TO-WAVE_WATER_LEVEL last\n", [&] { EXPECT_EQ(s.wlmethod, 2); }},  // "L" in capitals only
      {"WAVE_WATER_LEVEL NO_ONE\n", [&] { EXPECT_EQ(s.wlmethod, 0); }},       // the first rule wins
      // Velocity and bed words: "1", "N" or "n" first gives 0, anything else 1.
      {"WAVE_CURRENT_VELOCITY no\n", [&] { EXPECT_EQ(s.velmethod, 0); }},
      {"FLOW-TO-WAVE_CURRENT_VELOCITY 1\nFLOW-TO-WAVE_CURRENT_VELOCITY 0\n", [&] { EXPECT_EQ(s.velmethod, 1); }},
      {"WAVE_BED_ELEVATION no\n", [&] { EXPECT_EQ(s.bedmethod, 0); }},
      {"WAVE_BED_ELEVATION YES\n", [&] { EXPECT_EQ(s.bedmethod, 1); }},
      {"FLOW-TO-WAVE_BED_ELEVATION N\n", [&] { EXPECT_EQ(s.bedmethod, 0); }},
      {"WAVE_WATER_DEPTH 1\n", [&] { EXPECT_EQ(s.bedmethod, 0); }},
      {"FLOW-TO-WAVE_WATER_DEPTH N\nFLOW-TO-WAVE_WATER_DEPTH Y\n", [&] { EXPECT_EQ(s.bedmethod, 1); }},
      // Extrapolation distances: metres by default, with a unit word converted; mode 1.
      {"FLOW_EXTRAPOLATION_DISTANCE 100 ft\nWAVE_EXTRAPOLATION_DISTANCE 50\n",
       [&] {
         EXPECT_NEAR(s.flowextrapdist, 30.48f, 1e-5f);
         EXPECT_EQ(s.iflowextrap, 1);
         EXPECT_EQ(s.waveextrapdist, 50.0f);
         EXPECT_EQ(s.iwaveextrap, 1);
       }},
      // No steering card: every default, the wave model off. Keywords are exact and
      // case-sensitive; comments, other modules' cards and END_PARAMETERS pass through.
      {"HYDRO_TIMESTEP 60\n! WAVE_SIM_FILE w.sim\nwave_sim_file w.sim\nWAVE_SIM_FILES w.sim\n"
       "STEERING_INTERVALS 2\nEND_PARAMETERS\nSTEERING_INTERVAL_\n",
       [&] {
         EXPECT_EQ(s.nwaverec, 0);
         EXPECT_EQ(s.wlmethod, 3);
         EXPECT_EQ(s.velmethod, 1);
         EXPECT_EQ(s.bedmethod, 1);
         EXPECT_EQ(s.nsmoothstress, 1);
         EXPECT_EQ(s.nsmoothbreak, 3);
         EXPECT_EQ(s.nsmoothdiss, 0);
         EXPECT_EQ(s.nsmoothper, 4);
         EXPECT_EQ(s.iflowextrap, 2);
         EXPECT_EQ(s.iwaveextrap, 2);
         EXPECT_EQ(s.waveextrapdist, 0.0f);
         EXPECT_EQ(s.flowextrapdist, 0.0f);
         EXPECT_EQ(s.steerint, -1.0f);
         EXPECT_FALSE(rc.waveon);
         EXPECT_EQ(rc.runmode, RUN_STEERING);
         EXPECT_EQ(rf.wavesimfile, "");
         EXPECT_EQ(rf.wavedseths, "");
       }},
      // The cards after END_PARAMETERS still count: the pre-read does not stop there.
      {"END_PARAMETERS\nSTEERING_INTERVAL 2\n", [&] { EXPECT_EQ(s.steerint, 7200.0f); }},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.cards);
    SetUp();
    prescan(r.cards);
    r.check();
  }
}

// The defaults also clear what start-up fills in: the switches and both directories.
TEST_F(SteeringCards, DefaultsClearTheRunSwitches) {
  run_control.flowon = run_control.waveon = run_control.cardinput = true;
  run_control.runmode = RUN_FLOW_ONLY;
  run_files.wavedir = "w/";
  steering.nsmoothper = 9;
  STEERING_DEFAULT();
  EXPECT_FALSE(run_control.flowon);
  EXPECT_FALSE(run_control.waveon);
  EXPECT_FALSE(run_control.cardinput);
  EXPECT_EQ(run_control.runmode, RUN_STEERING);
  EXPECT_EQ(run_files.flowdir, "");
  EXPECT_EQ(run_files.wavedir, "");
  EXPECT_EQ(steering.nsmoothper, 4);
}

// A number that a smoothing or roller card cannot read stops the run, naming the card, on the
// console and in the log: running on the default would pass for the value the card meant. The
// steering cards are met by the start-up pre-read, the roller cards by the card loop.
using UnreadableValues = support::RunFixture;

TEST_F(UnreadableValues, StopNamingTheCard) {
  const char* cards[] = {
      "WAVE_STRESS_SMOOTH_ITER many",    "WAVE_BREAKING_SMOOTHING_ITERATIONS", "WAVE_PERIOD_SMOOTH_ITER nan",
      "WAVE_DISSIPATION_SMOOTH_ITER ,",  "ROLLER_DISSIPATION_COEF high",       "ROLLER_EFFICIENCY_COEFFICIENT",
      "ROLLER_NORM_TOLERANCE inf",       "ROLLER_SCHEME",
  };
  for (const char* card : cards) {
    SCOPED_TRACE(card);
    const std::string keyword = std::string(card).substr(0, std::string(card).find(' '));
    const std::string file =
        write_cards("bay.tavcards", std::string("HYDRO_TIMESTEP 60\n") + card + "\nEND_PARAMETERS\n");
    EXPECT_EQ(run({file}), 1) << out();
    std::string error;
    for (const std::string& l : out_lines())
      if (l.rfind("ERROR: ", 0) == 0 && l.find(keyword) != std::string::npos) error = l;
    EXPECT_NE(error, "") << out();
    EXPECT_NE(read("TAV_DIAG.txt").find(error + "\n"), std::string::npos);
    EXPECT_EQ(out().find("START OF SIMULATION"), std::string::npos);
  }
}

}  // namespace
}  // namespace tav
