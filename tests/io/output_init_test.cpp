// The output set-up and the output-time test: file names by input version, completed names,
// the lists each group copies, shared groups, first output times, old files removed, and the
// snapping of the flow clock onto list times.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "output_fixture.h"
#include "support/stops.h"

namespace tav {
namespace {

using testing_io::OutputTest;
using OutputInit = OutputTest;
using OutputTime = OutputTest;

TEST_F(OutputInit, GroupFilesFollowTheInputVersion) {
  struct Case {
    float version;
    bool own_files;
  };
  for (const Case& c : {Case{0.0f, false}, Case{3.7f, false}, Case{3.8f, true}, Case{5.0f, true}}) {
    SCOPED_TRACE(c.version);
    run_control.inputversion = c.version;
    OUTPUT_DEFAULT();
    EXPECT_EQ(output.sol_file, path("run_sol.h5"));
    EXPECT_EQ(output.tecplot_his_file, path("run_tecplot.his"));
    EXPECT_EQ(output.diag_file, path("run_diag.h5"));
    for (int g = 1; g <= kOutputGroups; ++g) {
      if (!c.own_files) {
        EXPECT_EQ(output.group(g).file_name, output.sol_file);
      }
    }
    if (c.own_files) {
      EXPECT_EQ(output.group(GROUP_WSE).file_name, path("run_wse.h5"));
      EXPECT_EQ(output.group(GROUP_EDDY).file_name, path("run_visc.h5"));
      EXPECT_EQ(output.group(GROUP_WAVE).file_name, path("run_wave.h5"));
      EXPECT_EQ(output.group(GROUP_WAVEADV).file_name, path("run_wave.h5"));
      EXPECT_EQ(output.group(GROUP_ROUGH).file_name, path("run_rough.h5"));
    }
  }
  // A file card still names its own group's file in an old card file.
  run_control.inputversion = 0.0f;
  OUTPUT_DEFAULT();
  cards("VEL_OUT_FILE vel.h5\nTIME_LIST_1 1 0 1 1\nVEL_OUT_TIMES_LIST 1\nWSE_OUT_TIMES_LIST 1\n");
  OUTPUT_INIT();
  EXPECT_EQ(output.group(GROUP_VEL).file_name, path("vel.h5"));
  EXPECT_EQ(output.group(GROUP_WSE).file_name, path("run_sol.h5"));
}

TEST_F(OutputInit, ListsAreCopiedAndNamesCompleted) {
  // The directories the names give exist (a missing one stops the set-up): a relative one in the
  // working directory, an absolute one with a blank.
  const std::filesystem::path cwd = std::filesystem::current_path();
  std::filesystem::current_path(dir_);
  std::filesystem::create_directories("sub");
  std::filesystem::create_directories(path("abs dir"));
  cards("TIME_SERIES_1 4 -2 -1 0 1\nTIME_SERIES_2 2 5 6\nWSE_OUT_TIMES_LIST 1\nVEL_OUT_TIMES_LIST 3\n"
        "EDDY_OUT_TIMES_LIST 2\nWSE_SOL_FILE sub/wse.h5\nEDDY_OUT_FILE \"" + path("abs dir/eddy.h5") + "\"\n");
  OUTPUT_INIT();
  std::filesystem::current_path(cwd);
  const OUTPUT_GROUP& wse = output.group(GROUP_WSE);
  EXPECT_TRUE(wse.is_on);
  EXPECT_EQ(wse.ntimes, 4);
  EXPECT_EQ(wse.next_index, 3);  // -2 and -1 passed; 0 is the first output time
  EXPECT_EQ(wse.file_name, "sub/wse.h5");  // has a directory part: used as given
  EXPECT_FALSE(output.group(GROUP_VEL).is_on);  // list 3 never filled
  EXPECT_EQ(output.group(GROUP_VEL).ntimes, 0);
  const OUTPUT_GROUP& eddy = output.group(GROUP_EDDY);
  EXPECT_TRUE(eddy.is_on);
  EXPECT_EQ(eddy.file_name, path("abs dir/eddy.h5"));
  // The group holds its own copy: a later change of the list does not reach it.
  output.time_list(2).times(1) = 99.0;
  EXPECT_EQ(eddy.times(1), 5.0);

  OUTPUT_DEFAULT();
  cards("TIME_LIST_1 1 0 1 1\nWSE_OUT_TIMES_LIST 1\nWSE_OUT_FILE levels.h5\n");
  OUTPUT_INIT();
  EXPECT_EQ(output.group(GROUP_WSE).file_name, path("levels.h5"));  // relative: the card file's directory
}

TEST_F(OutputInit, InactiveModulesSwitchTheirOutputsOffAndGroupsShare) {
  const std::string lists = "TIME_LIST_1 1 0 1 1\nTIME_LIST_2 1 0 2 1\n";
  // No sediment, salinity, waves or wind: their groups are off whatever the cards say.
  cards(lists + "SED_OUT_TIMES_LIST 1\nMORPH_OUT_TIMES_LIST 1\nTRANS_OUT_TIMES_LIST 1\nWAVE_OUT_TIMES_LIST 1\n"
                "OUTPUT_WAVE_DETAILS ON\nWAVE_RAD_OUTPUT ON\nWIND_MAG_OUTPUT ON\nATM_PRESS_OUTPUT ON\n"
                "PRED_CUR_VEL_OUTPUT ON\nTOTAL_VEL_OUTPUT ON\nTOTAL_VEL_MAG_OUTPUT ON\n");
  output.group(GROUP_WIND).list_no = 1;  // the wind module's card
  OUTPUT_INIT();
  for (int g : {GROUP_SED, GROUP_MORPH, GROUP_TRANS, GROUP_WAVE, GROUP_WIND}) EXPECT_FALSE(output.group(g).is_on) << g;
  EXPECT_FALSE(output.OUTPUT_WAVE_DETAILS);
  EXPECT_FALSE(output.WAVE_RAD_OUTPUT);
  EXPECT_FALSE(output.WIND_MAG_OUTPUT);
  EXPECT_FALSE(output.ATM_PRESS_OUTPUT);
  EXPECT_FALSE(output.PRED_CUR_VEL_OUTPUT);
  EXPECT_FALSE(output.TOTAL_VEL_OUTPUT);  // no wave mass flux
  EXPECT_FALSE(output.TOTAL_VEL_MAG_OUTPUT);

  // Several grain sizes: sediment follows the transport group, bed composition the morphology
  // group (list and file); salinity follows the transport group too.
  OUTPUT_DEFAULT();
  sedpar.CALC_SEDIMENT_TRANSPORT = true;
  sedpar.single_grain_size = false;
  saldata.sal_on = true;
  cards(lists + "TRANS_OUT_TIMES_LIST 2\nMORPH_OUT_TIMES_LIST 1\n");
  OUTPUT_INIT();
  for (int g : {GROUP_SED, GROUP_SALT}) {
    EXPECT_TRUE(output.group(g).is_on) << g;
    EXPECT_EQ(output.group(g).list_no, 2);
    EXPECT_EQ(output.group(g).file_name, path("run_trans.h5"));
    EXPECT_EQ(output.group(g).ntimes, 3);
  }
  EXPECT_TRUE(output.group(GROUP_BEDCOMP).is_on);
  EXPECT_EQ(output.group(GROUP_BEDCOMP).list_no, 1);
  EXPECT_EQ(output.group(GROUP_BEDCOMP).file_name, path("run_morph.h5"));
  EXPECT_FALSE(output.group(GROUP_SEDFRAC).is_on);

  // One grain size: no bed composition or fractions.
  OUTPUT_DEFAULT();
  sedpar.single_grain_size = true;
  cards(lists + "MORPH_OUT_TIMES_LIST 1\nBED_OUT_TIMES_LIST 1\nSEDMIX_OUT_TIMES_LIST 1\n");
  OUTPUT_INIT();
  EXPECT_TRUE(output.group(GROUP_MORPH).is_on);
  EXPECT_FALSE(output.group(GROUP_BEDCOMP).is_on);
  EXPECT_FALSE(output.group(GROUP_SEDFRAC).is_on);
}

TEST_F(OutputInit, ReferenceDateIsTheJulianDateOfTheStart) {
  flow_time.startdate = {2000, 1, 1, 12, 0, 0};
  OUTPUT_INIT();
  EXPECT_EQ(flow_time.reftime, 2451545.0);
  flow_time.startdate = {2013, 1, 15, 6, 30, 0};
  OUTPUT_INIT();
  EXPECT_NEAR(flow_time.reftime, 2456307.7708333333, 1e-9);
}

// Old files go on a cold start only, and only once the whole set-up has checked its inputs
// (REPLACE_EARLIER_RESULTS, just before the first output): a set-up that stops keeps them all.
TEST_F(OutputInit, OldFilesGoOnAColdStartOnly) {
  cards("TIME_LIST_1 1 0 1 1\nWSE_OUT_TIMES_LIST 1\n");
  const std::vector<std::string> old = {"run_sol.h5", "run_wse.h5", "run_vel.h5", "run_diag.h5"};
  struct Case {
    bool cold;
    std::vector<bool> kept;
  };
  // The velocity group is off: its file is never touched.
  for (const Case& c : {Case{true, {false, false, true, false}}, Case{false, {true, true, true, false}}}) {
    SCOPED_TRACE(c.cold ? "cold" : "hot");
    for (const auto& f : old) write_file(path(f), "old");
    hotstart.cold_start = c.cold;
    OUTPUT_INIT();
    for (const auto& f : old) EXPECT_TRUE(std::filesystem::exists(path(f))) << f << " before the set-up ends";
    REPLACE_EARLIER_RESULTS();
    for (size_t k = 0; k < old.size(); ++k) EXPECT_EQ(std::filesystem::exists(path(old[k])), c.kept[k]) << old[k];
    // Each change is made once.
    write_file(path("run_wse.h5"), "new");
    REPLACE_EARLIER_RESULTS();
    EXPECT_TRUE(std::filesystem::exists(path("run_wse.h5")));
  }
}

// An output file in a directory that does not exist is refused at the set-up, naming it.
TEST_F(OutputInit, MissingOutputDirectoryStops) {
  cards("TIME_LIST_1 1 0 1 1\nWSE_OUT_TIMES_LIST 1\nWSE_OUT_FILE \"" + path("nodir/x.h5") + "\"\n");
  const auto lines = support::lines_of_stop([] { OUTPUT_INIT(); });
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.front(), "ERROR: The directory of the output file " + path("nodir/x.h5") + " does not exist");
  EXPECT_NE(log_text().find(lines.front() + "\n"), std::string::npos);
}

TEST_F(OutputInit, FilesThatCannotBeRemovedAndTooManyClassesStop) {
  std::filesystem::create_directories(path("run_sol.h5/inside"));
  bool waited = false;
  const auto lines = support::lines_of_stop(
      [] {
        OUTPUT_INIT();
        REPLACE_EARLIER_RESULTS();
      },
      &waited);
  EXPECT_EQ(lines, (std::vector<std::string>{"", "ERROR: Could not access output file ", "",
                                             "Press any key to continue."}));
  EXPECT_TRUE(waited);
  EXPECT_NE(log_text().find("ERROR: Could not access output file"), std::string::npos);
  std::filesystem::remove_all(path("run_sol.h5"));

  sedpar.CALC_SEDIMENT_TRANSPORT = true;
  sedpar.nsed = 100;
  const auto many = support::lines_of_stop([] { OUTPUT_INIT(); });
  ASSERT_FALSE(many.empty());
  EXPECT_EQ(many.front(), "ERROR: Too many sediment size classes for the output:         100");
}

// One group on a list, a clock at `hours` with the step dt.
void one_group(int g, std::vector<double> times, float hours, float dt = 60.0f) {
  OUTPUT_GROUP& gr = output.group(g);
  gr.is_on = true;
  gr.ntimes = static_cast<int>(times.size());
  gr.times.resize(gr.ntimes);
  for (int k = 1; k <= gr.ntimes; ++k) gr.times(k) = times[static_cast<size_t>(k - 1)];
  gr.next_index = 1;
  flow_time.dt = dt;
  flow_time.timehrs = hours;
  flow_time.timesec = hours * 3600.0f;
}

TEST_F(OutputTime, SnapsWithinHalfAStepAndPassesTimesAQuarterStepBehind) {
  struct Case {
    float hours;
    bool due;
    float after;  // the clock afterwards (h)
    int next;
  };
  // dt = 60 s: half step 0.008333 h, quarter step 0.0041667 h.
  const std::vector<Case> cases = {
      {0.995f, true, 1.0f, 2},    // before the list time, within half a step
      {1.003f, true, 1.0f, 2},    // after it, within a quarter step
      {1.006f, false, 1.006f, 2}, // more than a quarter step behind: passed over unwritten
      {0.990f, false, 0.990f, 1}, // too early
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.hours);
    one_group(GROUP_WSE, {1.0}, c.hours);
    EXPECT_EQ(IS_OUTPUT_TIME(GROUP_WSE), c.due);
    EXPECT_EQ(flow_time.timehrs, c.after);
    EXPECT_EQ(flow_time.timesec, c.after * 3600.0f);
    EXPECT_EQ(output.group(GROUP_WSE).next_index, c.next);
  }
  one_group(GROUP_WSE, {1.0}, 1.0f);
  output.group(GROUP_WSE).is_on = false;
  EXPECT_FALSE(IS_OUTPUT_TIME(GROUP_WSE));
  // A used-up list is never due again.
  one_group(GROUP_WSE, {1.0}, 1.0f);
  EXPECT_TRUE(IS_OUTPUT_TIME(GROUP_WSE));
  EXPECT_FALSE(IS_OUTPUT_TIME(GROUP_WSE));
  EXPECT_EQ(output.group(GROUP_WSE).next_index, 2);
}

TEST_F(OutputTime, TimesThatAStepMeetsButForRoundingAreWritten) {
  // 2 h by 0.0166666667 h is 119.99999976 increments: the list still reaches 2 h, and the last
  // step of a 2 h run writes it.
  cards("TIME_LIST_1 1 0 2 0.0166666667\n");
  const OUTPUT_TIME_LIST& l = output.time_list(1);
  ASSERT_EQ(l.ntimes, 121);
  EXPECT_NEAR(l.times(121), 2.0, 1e-8);
  one_group(GROUP_WSE, std::vector<double>(l.times.data(), l.times.data() + l.ntimes), 2.0f);
  EXPECT_TRUE(IS_OUTPUT_TIME(GROUP_WSE));
  EXPECT_EQ(flow_time.timehrs, 2.0f);
  EXPECT_EQ(output.group(GROUP_WSE).next_index, 122);

  // dt = 60 s: half a step is 0.008333 h, a quarter 0.0041667 h. A list time half a step past
  // the last step (the end of the run) is written there, and so is one that rounding puts a hair
  // beyond half a step ahead or a quarter step behind.
  const double half = 30.0 / 3600.0, quarter = 15.0 / 3600.0;
  for (double c : {1.0 + half, 1.0 + half + 5e-7, 1.0 - quarter - 5e-7}) {
    SCOPED_TRACE(c);
    one_group(GROUP_WSE, {c}, 1.0f);
    EXPECT_TRUE(IS_OUTPUT_TIME(GROUP_WSE));
    EXPECT_EQ(flow_time.timehrs, static_cast<float>(c));
  }
  // Beyond rounding, half a step is the limit.
  one_group(GROUP_WSE, {1.0 + half + 1e-4}, 1.0f);
  EXPECT_FALSE(IS_OUTPUT_TIME(GROUP_WSE));
}

TEST_F(OutputTime, EachGroupIsDecidedOncePerCall) {
  one_group(GROUP_WSE, {1.0, 2.0}, 0.995f);
  one_group(GROUP_VEL, {1.0}, 0.995f);
  output_work.ncall = 1;
  // The first group snaps the clock; the second finds it exactly on its own list time.
  EXPECT_TRUE(IS_OUTPUT_TIME(GROUP_WSE));
  EXPECT_EQ(flow_time.timehrs, 1.0f);
  EXPECT_TRUE(IS_OUTPUT_TIME(GROUP_VEL));
  // Asked again in the same call: the same answer, nothing advanced.
  EXPECT_TRUE(IS_OUTPUT_TIME(GROUP_WSE));
  EXPECT_EQ(output.group(GROUP_WSE).next_index, 2);
  // The next call decides afresh.
  output_work.ncall = 2;
  EXPECT_FALSE(IS_OUTPUT_TIME(GROUP_WSE));
}

}  // namespace
}  // namespace tav
