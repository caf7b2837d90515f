// The output and hot-start cards through the card handlers as the card loop offers them: time
// lists, list numbers, file names, switches, save points, observation-cell blocks, the hot-start
// settings and both summaries.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/text_input.h"
#include "output_fixture.h"
#include "support/stops.h"

namespace tav {
namespace {

using testing_io::OutputTest;
using OutputCards = OutputTest;

std::vector<double> times_of(const OUTPUT_TIME_LIST& l) {
  EXPECT_EQ(l.ntimes, l.times.size());
  return std::vector<double>(l.times.begin(), l.times.end());
}

TEST_F(OutputCards, TimeListsMergeSortAndDropNearDuplicates) {
  struct Case {
    const char* card;
    std::vector<double> want;
  };
  const std::vector<Case> cases = {
      {"TIME_LIST_1 2 0 10 5 8 12 2", {0, 5, 8, 10, 12}},  // 10 of both triplets kept once
      {"TIME_LIST_1 1 0 0.0005 0.0001", {0}},              // within 0.001 h of the kept time
      {"TIME_LIST_1 1 3 7 0", {3}},                        // no increment: the start alone
      {"TIME_LIST_1 1 5 4.5 1", {5}},                      // end a little below the start
      {"TIME_LIST_1 1 5 1 1", {}},                         // end far below the start: nothing
      {"TIME_LIST_1 2 4 6 1\n 0 2 1", {0, 1, 2, 4, 5, 6}},  // triplets continue on the next line
      {"TIME_LIST_1 0", {}},
      {"TIME_SERIES_1 3 5 1 5", {5, 1, 5}},  // as given: unsorted, duplicates kept
      {"TIME_SERIES_1 -2", {}},
      // A unit word after the last time: hours by default.
      {"TIME_SERIES_1 3 30 90 120 min", {0.5, 1.5, 2.0}},
      {"TIME_SERIES_1 2 1 2 ! hours", {1, 2}},
      {"TIME_LIST_1 2 0 1 0.5\n 2 4 1 days", {0, 12, 24, 48, 72, 96}},
      {"TIME_LIST_1 1 0 60 30 min 7", {0, 0.5, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.card);
    output.time_list(1) = OUTPUT_TIME_LIST{};
    output.time_list(1).ntimes = 7;  // replaced whole
    EXPECT_TRUE(cards(c.card).empty());
    EXPECT_EQ(times_of(output.time_list(1)), c.want);
  }
  // Each card fills its own list.
  cards("TIME_SERIES_3 3 5 1 5\nTIME_LIST_4 1 0 1 0.5\n");
  EXPECT_EQ(times_of(output.time_list(3)), (std::vector<double>{5, 1, 5}));
  EXPECT_EQ(times_of(output.time_list(4)), (std::vector<double>{0, 0.5, 1}));
}

TEST_F(OutputCards, UnreadableValuesAndListNumbersOutOfRangeStop) {
  struct Case {
    const char* card;
    const char* line;
  };
  const std::vector<Case> cases = {
      {"TIME_SERIES_2 3 1.0 abc 2.0", "ERROR: Could not read the value of card TIME_SERIES_2"},
      {"TIME_LIST_2 1 0 1 x", "ERROR: Could not read the value of card TIME_LIST_2"},
      {"TIME_LIST_2 1 0 1", "ERROR: Invalid count on card TIME_LIST_2: 1"},
      {"WSE_OUT_TIMES_LIST seven", "ERROR: Could not read the value of card WSE_OUT_TIMES_LIST"},
      {"WSE_OUT_TIMES_LIST 7", "ERROR: Invalid value for card WSE_OUT_TIMES_LIST: 7"},
      {"STRESS_OUT_TIMES_LIST -1", "ERROR: Invalid value for card STRESS_OUT_TIMES_LIST: -1"},
      // A count is checked against the values that follow before anything is sized by it.
      {"TIME_LIST_2 2147483647 0 0.5 0.1", "ERROR: Invalid count on card TIME_LIST_2: 2147483647"},
      {"TIME_SERIES_2 2147483647 0.1 0.2", "ERROR: Invalid count on card TIME_SERIES_2: 2147483647"},
      // (b - a) / d beyond any integer: too many times, never a count that overflows.
      {"TIME_LIST_2 1 0 1e12 0.01", "ERROR: Too many output times on card TIME_LIST_2: at least 100000000000001"},
      {"TIME_LIST_2 2 0 1e6 0.5 0 1e6 0.1", "ERROR: Too many output times on card TIME_LIST_2: at least 12000002"},
      {"TIME_SERIES_2 1 1 furlongs", "ERROR: Could not convert the values of card TIME_SERIES_2 from furlongs to hrs"},
      {"TIME_SERIES_2 1 1 km", "ERROR: Could not convert the values of card TIME_SERIES_2 from km to hrs"},
      {"TIME_SERIES_2 2 1 nan", "ERROR: Invalid value for card TIME_SERIES_2: nan"},
      {"SAVE_POINT P1 5 nan 2 HYDRO", "ERROR: Invalid value for card SAVE_POINT: nan"},
      {"SAVE_POINT_BEGIN\nCOORDINATES 1 inf\nSAVE_POINT_END", "ERROR: Invalid value for card COORDINATES: inf"},
      {"HYDRO_OUTPUT_INTERVAL nan", "ERROR: Invalid value for card HYDRO_OUTPUT_INTERVAL: nan"},
      {"WAVE_OUTPUT_INTERVAL -1", "ERROR: Invalid value for card WAVE_OUTPUT_INTERVAL: -1 hrs"},
      {"TIME_SERIES_INCREMENT -60", "ERROR: Invalid value for card TIME_SERIES_INCREMENT: -60 sec"},
      {"SAVE_POINT_BEGIN\nCELL x\nSAVE_POINT_END", "ERROR: Could not read the value of card CELL"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.card);
    const auto lines = support::lines_of_stop([&] { cards(c.card); });
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front(), c.line);
  }
  EXPECT_EQ(output.group(GROUP_WSE).list_no, 0);
  cards("WSE_OUT_TIMES_LIST 4\nVISC_OUT_TIMES_LIST 0\nBED_SHEAR_STRESS_OUT_TIMES_LIST 2\nSEDMIX_OUT_TIMES_LIST 3");
  EXPECT_EQ(output.group(GROUP_WSE).list_no, 4);
  EXPECT_EQ(output.group(GROUP_EDDY).list_no, 0);
  EXPECT_EQ(output.group(GROUP_ROUGH).list_no, 2);
  EXPECT_EQ(output.group(GROUP_SEDFRAC).list_no, 3);
}

TEST_F(OutputCards, FileNamesSwitchesAndLabel) {
  // The water-level file card names the eddy-viscosity file too, so the EDDY card only counts
  // after it.
  cards("EDDY_OUT_FILE eddy.h5\nWSE_OUT_FILE levels.h5\nVEL_SOL_FILE \"my vel.h5\"\nSEDMIX_OUT_FILE mix.h5\n");
  EXPECT_EQ(output.group(GROUP_WSE).file_name, "levels.h5");
  EXPECT_EQ(output.group(GROUP_EDDY).file_name, "levels.h5");
  EXPECT_EQ(output.group(GROUP_VEL).file_name, "my vel.h5");
  EXPECT_EQ(output.group(GROUP_SEDFRAC).file_name, "mix.h5");
  cards("WSE_OUT_FILE levels.h5\nVISC_SOL_FILE eddy.h5\n");
  EXPECT_EQ(output.group(GROUP_EDDY).file_name, "eddy.h5");

  EXPECT_TRUE(output.VEL_MAG_OUTPUT);
  cards("OUTPUT_VELOCITY_MAGNITUDE OFF\nPRES_OUTPUT ON\nGLOBAL_TECPLOT_FILES ON\nGLOBAL_SUPER_ASCII ON\n"
        "NORM_BED_APP_ROUGH_OUTPUT ON\nWAVE_OUTPUT_DETAILS ON\nCONC_OUTPUT OFF\nSIMULATION_LABEL \"Bay Run\"\n"
        "GLBL_CONCENTRATION_OUTPUT\n");
  EXPECT_FALSE(output.VEL_MAG_OUTPUT);
  EXPECT_TRUE(output.PRESSURE_OUTPUT);
  EXPECT_TRUE(output.tecplot_on);
  EXPECT_TRUE(output.super_on);
  EXPECT_TRUE(output.NORMALIZED_APPARENT_ROUGHNESS_OUTPUT);
  EXPECT_TRUE(output.OUTPUT_WAVE_DETAILS);
  EXPECT_FALSE(output.CONC_OUTPUT);
  EXPECT_EQ(output.sim_label, "Bay Run");
  // An invalid switch value warns and leaves the switch.
  cards("PRES_OUTPUT maybe\n");
  EXPECT_TRUE(output.PRESSURE_OUTPUT);
  EXPECT_TRUE(console_.has_line("Value must be either ON or OFF"));

  struct Compression {
    const char* value;
    int from, want;
  };
  // Only the first three characters count: "ON " switches on, "OFF" off, anything else nothing.
  for (const Compression& c : {Compression{"ON", 0, 1}, Compression{"OFF", 1, 0}, Compression{"on", 0, 0},
                               Compression{"off", 1, 1}, Compression{"ONE", 0, 0}, Compression{"OFFSET", 1, 0}}) {
    SCOPED_TRACE(c.value);
    output.compression = c.from;
    cards(std::string("OLVA_COMPRESSION ") + c.value);
    EXPECT_EQ(output.compression, c.want);
  }
  EXPECT_EQ(cards("GRID_FILE x.h5\nTIME_SERIES_5 1 0\n"), (std::vector<std::string>{"GRID_FILE", "TIME_SERIES_5"}));
}

TEST_F(OutputCards, SavePointsFromCardsAndBlocks) {
  cards("SAVE_POINT_BEGIN\nNAME P1\n! a comment\nCELL 25\nCOORDINATES 100.0 200.0\nGROUPS \"HYDRO WAVE\"\n"
        "SAVE_POINT_END\n"
        "SAVE_POINT_BEGIN\nNAME P2\nCELL 7\nGROUPS HYDRO WAVE\nSAVEPOINT_END\n"
        "SAVE_POINT P3 9 1.5 2.5 SED FLOW BOGUS\n"
        "SAVE_POINT P4 10 1 2\n"
        "HYDRO_OUTPUT_INTERVAL 0.5\nWAVE_OUTPUT_INTERVAL 30 min\n");
  const SAVE_POINT_GROUP& h = output.savept(1);
  const SAVE_POINT_GROUP& w = output.savept(4);
  EXPECT_TRUE(output.save_points_on);
  ASSERT_EQ(h.npoints, 3);  // P1, P2 (unquoted words: HYDRO only), P3
  EXPECT_EQ(h.point_names(1), "\"P1\"");
  EXPECT_EQ(h.point_cells(1), 25);
  EXPECT_EQ(h.point_x(1), 100.0f);
  EXPECT_EQ(h.point_y(1), 200.0f);
  EXPECT_EQ(h.point_names(2), "\"P2\"");
  EXPECT_EQ(h.point_names(3), "\"P3\"");
  EXPECT_EQ(h.point_x(3), 1.5f);
  ASSERT_EQ(w.npoints, 1);
  EXPECT_EQ(w.point_names(1), "\"P1\"");
  ASSERT_EQ(output.savept(2).npoints, 1);
  EXPECT_EQ(output.savept(2).point_cells(1), 9);
  EXPECT_EQ(output.savept(3).npoints, 0);
  EXPECT_FALSE(output.savept(3).is_on);
  EXPECT_EQ(h.interval, 1800.0f);
  EXPECT_EQ(w.interval, 1800.0f);
  EXPECT_EQ(h.nvars, 4);
  EXPECT_EQ(h.var_names(2), "uv");
  EXPECT_EQ(h.var_ncomp(2), 2);

  // A block keeps 34 characters of a name, so its quotes fit; the SAVE_POINT card keeps 37, so a
  // name of 36 or more loses its closing quote. An unknown block line warns.
  cards("SAVE_POINT_BEGIN\nNAME ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789\nDEPTH 3\nGROUPS SALT\nSAVE_POINT_END\n"
        "SAVE_POINT ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 1 0 0 SAL\n");
  ASSERT_EQ(output.savept(3).npoints, 2);
  EXPECT_EQ(output.savept(3).point_names(1), "\"ABCDEFGHIJKLMNOPQRSTUVWXYZ01234567\"");
  EXPECT_EQ(output.savept(3).point_names(2), "\"ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789");
  EXPECT_TRUE(console_.has_line(" WARNING: Card DEPTH                                 not found in save point block"));
  EXPECT_TRUE(console_.has_line("  Check input TAV Card File. Skipping card."));
}

TEST_F(OutputCards, SavePointBlockEndsAfterTenLines) {
  std::string text = "SAVE_POINT_BEGIN\nNAME P1\nGROUPS HYDRO\nCELL 3\n";
  for (int k = 0; k < 7; ++k) text += "! filler\n";
  text += "CELL 4\nSAVE_POINT_END\n";
  // The 11th line (CELL 4) and the end line go back to the card loop, which does not know them.
  EXPECT_EQ(cards(text), (std::vector<std::string>{"CELL", "SAVE_POINT_END"}));
  ASSERT_EQ(output.savept(1).npoints, 1);
  EXPECT_EQ(output.savept(1).point_cells(1), 3);
}

TEST_F(OutputCards, ObservationCellLists) {
  // Ended by its END line (consumed), by a 0 (left for the card loop) and by a comment.
  EXPECT_EQ(cards("TIME_SERIES_INCREMENT 60\nHYDRO_OBS_CELLS_BEGIN\n4 extra words\n9\nELEV_OBS_CELLS_END\n"
                  "FLOW_OBS_CELLS_BEGIN\n5\n0\n"
                  "BED_OBS_CELLS_BEGIN\n! comment\n12\n"),
            (std::vector<std::string>{"0", "12"}));
  const OBS_CELL_GROUP& g1 = output.obs(1);
  EXPECT_TRUE(output.obs_cells_on);
  EXPECT_EQ(g1.increment, 60.0f);
  EXPECT_EQ(g1.nvars, 4);
  EXPECT_EQ(g1.var_names(4), "velpro");
  ASSERT_EQ(g1.nobs, 2);
  EXPECT_EQ(g1.obs_cells(1), 4);
  EXPECT_EQ(g1.obs_cells(2), 9);
  ASSERT_EQ(output.obs(2).nobs, 1);
  EXPECT_EQ(output.obs(2).var_names(2), "Qy");
  EXPECT_TRUE(output.obs(4).is_on);
  EXPECT_EQ(output.obs(4).nobs, 0);

  // 1001 lines: the first 1000 cells are kept and the card loop reads the last one.
  std::string text = "Q_TRANS_OBS_CELLS_BEGIN\n";
  for (int k = 1; k <= 1001; ++k) text += std::to_string(k) + "\n";
  EXPECT_EQ(cards(text), (std::vector<std::string>{"1001"}));
  EXPECT_EQ(output.obs(3).nobs, 1000);
  EXPECT_EQ(output.obs(3).obs_cells(1000), 1000);
}

TEST_F(OutputCards, EmptyObservationBlockAndARepeatedOne) {
  cards("FLOW_OBS_CELLS_BEGIN\nFLOW_OBS_CELLS_END\n");
  EXPECT_TRUE(output.obs(2).is_on);
  EXPECT_FALSE(output.obs_cells_on);
  // A second block of the same group replaces its cells, with a warning.
  cards("FLOW_OBS_CELLS_BEGIN\n3\n4\nFLOW_OBS_CELLS_END\nFLOW_OBS_CELLS_BEGIN\n8\nFLOW_OBS_CELLS_END\n");
  ASSERT_EQ(output.obs(2).nobs, 1);
  EXPECT_EQ(output.obs(2).obs_cells(1), 8);
  EXPECT_TRUE(output.obs_cells_on);
  EXPECT_TRUE(console_.has_line(
      " WARNING: A second observation-cell block for group 2; its cells replace those of the earlier block"));
  EXPECT_NE(log_text().find("WARNING: A second observation-cell block"), std::string::npos) << log_text();
}

TEST_F(OutputCards, HotStartCards) {
  const std::string flowdir = run_files.flowdir;
  EXPECT_EQ(hotstart.hs_file, flowdir + "Hot_Start.h5");
  struct Case {
    const char* card;
    bool cold;
    std::string file;
  };
  const std::vector<Case> cases = {
      {"INITIAL_CONDITION_FILE none", true, "NONE"},
      {"INITIAL_CONDITION_FILE NONE_AT_ALL", true, "NONE"},
      {"INITIAL_STARTUP_FILE Default", true, "NONE"},
      {"INITIAL_CONDITION_FILE start.h5", false, flowdir + "start.h5"},
      {"INITIAL_CONDITION_FILE ../other/start.h5", false, "../other/start.h5"},
      {"INITIAL_CONDITION_FILE \"/abs/start.h5\"", false, "/abs/start.h5"},  // quoted: a leading / ends a list
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.card);
    hotstart.cold_start = !c.cold;
    cards(c.card);
    EXPECT_EQ(hotstart.cold_start, c.cold);
    EXPECT_EQ(hotstart.ic_file, c.file);
  }
  cards("HOT_START_OUTPUT_FILE hs.h5\n");
  EXPECT_EQ(hotstart.hs_file, flowdir + "hs.h5");
  EXPECT_FALSE(hotstart.hs_out_on);  // a file alone writes nothing
  cards("HOT_START_TIME 0.5 days\nAUTO_HOT_START_INTERVAL 6\nINITIAL_CONDITION_TIME 90 min\n");
  EXPECT_TRUE(hotstart.hs_out_on);
  EXPECT_TRUE(hotstart.hs_single_on);
  EXPECT_TRUE(hotstart.hs_recurring_on);
  EXPECT_EQ(hotstart.hs_time, 12.0f);
  EXPECT_EQ(hotstart.hs_interval, 6.0f);
  EXPECT_FLOAT_EQ(hotstart.ic_time, 1.5f);
  // The interval takes a unit word like every time card (1 min was once read as 1 hour).
  cards("AUTO_HOT_START_INTERVAL 1 min\n");
  EXPECT_FLOAT_EQ(hotstart.hs_interval, 1.0f / 60.0f);
  cards("HOT_START_INTERVAL 2 days\n");
  EXPECT_EQ(hotstart.hs_interval, 48.0f);
  for (const char* bad : {"AUTO_HOT_START_INTERVAL 1 m", "AUTO_HOT_START_INTERVAL nan", "HOT_START_TIME -1",
                          "INITIAL_CONDITION_TIME inf hrs"}) {
    SCOPED_TRACE(bad);
    const auto lines = support::lines_of_stop([&] { cards(bad); });
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front().rfind("ERROR: ", 0), 0u) << lines.front();
    EXPECT_NE(lines.front().find(std::string(bad).substr(0, std::string(bad).find(' '))), std::string::npos)
        << lines.front();
  }
}

TEST_F(OutputCards, InitialConditionDateDoesNotDependOnCardOrder) {
  // 1.5 days after a start at 06:30: with the start card after the date card the date is
  // resolved once the start is known.
  for (bool start_first : {true, false}) {
    SCOPED_TRACE(start_first ? "start date first" : "start date last");
    HOTSTART_DEFAULT();
    flow_time = FLOW_TIME{};
    const std::string start = "STARTING_DATE_TIME 2013-01-15 06:30:00\n";
    const std::string ic = "INITIAL_CONDITION_DATE_TIME 2013-01-16 18:30:00\n";
    support::feed_cards(start_first ? start + ic : ic + start, [](const std::string& k, bool& found) {
      HYDRO_CARDS(k, found);
      if (!found) HOTSTART_CARDS(k, found);
    });
    OUTPUT_INIT();
    EXPECT_EQ(hotstart.ic_time, 36.0f);
  }
}

TEST_F(OutputCards, HotStartSummary) {
  struct Case {
    const char* cards;
    std::vector<std::string> lines;
  };
  const std::vector<Case> cases = {
      {"", {"", "Cold Start"}},
      {"HOT_START_OUTPUT_FILE x.h5\nINITIAL_CONDITION_FILE ic.h5", {"", "Hot Start"}},
      {"HOT_START_TIME 12\nAUTO_HOT_START_INTERVAL 6",
       {"", "Cold Start", "  Writing Hot Start File", "    Hot Start Output Time:    12.00",
        "    Hot Start Recurring Interval:     6.00"}},
      {"HOT_START_INTERVAL 0.25", {"", "Cold Start", "  Writing Hot Start File", "    Hot Start Recurring Interval:     0.25"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cards);
    HOTSTART_DEFAULT();
    cards(c.cards);
    console_.clear();
    write_file(path("TAV_DIAG.txt"), "");
    HOTSTART_SUMMARY();
    EXPECT_EQ(console_lines(), c.lines);
    EXPECT_EQ(lines_of(log_text()), c.lines);
  }
}

TEST_F(OutputCards, OutputSummary) {
  cards("SIMULATION_LABEL Bay\nWSE_OUT_FILE levels.h5\nTIME_LIST_1 1 0 1 1\nWSE_OUT_TIMES_LIST 1\n"
        "EDDY_OUT_TIMES_LIST 1\nGLOBAL_TECPLOT_FILES ON\nTIME_SERIES_INCREMENT 30\n"
        "HYDRO_OBS_CELLS_BEGIN\n5\nELEV_OBS_CELLS_END\nBED_COMPOSITION_INCREMENT 7200\nBED_OBS_CELLS_BEGIN\n6\n"
        "BED_OBS_CELLS_END\n");
  sedpar.CALC_SEDIMENT_TRANSPORT = true;
  run_control.debugmode = true;
  OUTPUT_INIT();
  console_.clear();
  write_file(path("TAV_DIAG.txt"), "");
  OUTPUT_SUMMARY();
  const std::vector<std::string> want = {
      "",
      "Global Output",
      "  Simulation Label:             Bay",
      "  Water Level File:             levels.h5",
      "  Current Velocity File:        run_vel.h5",
      "  Eddy Viscosity File:          levels.h5",
      "  Tecplot Snapshot File:        " + path("run_tecplot.dat"),
      "  Diagnostic File:              " + path("run_diag.h5"),
      "Observation Cells",
      "  Time series increment:        30.00 sec",
      "  Bed increment:              7200.00 sec",
  };
  EXPECT_EQ(console_lines(), want);
  EXPECT_EQ(lines_of(log_text()), want);
}

// The transport datasets go to the sediment group's file (which takes the transport list's file
// only when it has no list of its own): the summary names that file, and none that is not written.
TEST_F(OutputCards, TransportFileIsTheOneWritten) {
  struct Case {
    const char* cards;
    std::vector<std::string> lines;  // the transport and morphology lines
  };
  const std::string transport = "  Transport File:               ", morph = "  Morphology Change File:       ";
  for (const Case& c :
       {Case{"TIME_LIST_1 1 0 1 1\nSED_OUT_TIMES_LIST 1\nTRANS_OUT_TIMES_LIST 1\n", {transport + "run_sed.h5"}},
        Case{"TIME_LIST_1 1 0 1 1\nTRANS_OUT_TIMES_LIST 1\nMORPH_OUT_TIMES_LIST 1\n",
             {transport + "run_trans.h5", morph + "run_morph.h5"}},
        Case{"TIME_LIST_1 1 0 1 1\n", {}}}) {
    SCOPED_TRACE(c.cards);
    OUTPUT_DEFAULT();
    cards(c.cards);
    sedpar.CALC_SEDIMENT_TRANSPORT = true;
    OUTPUT_INIT();
    console_.clear();
    OUTPUT_SUMMARY();
    std::vector<std::string> got;
    for (const std::string& l : console_lines())
      if (l.rfind(transport, 0) == 0 || l.rfind(morph, 0) == 0 || l.rfind("  Salinity File:", 0) == 0) got.push_back(l);
    EXPECT_EQ(got, c.lines);
  }
}

// A roughness or stress dataset switched on without the times of its group would be missing
// from the outputs without a word.
TEST_F(OutputCards, RoughnessOutputsWithoutTheirTimesAreNamed) {
  const std::vector<std::string> warning = {"WARNING: Bed shear stress and roughness outputs need STRESS_OUT_TIMES_LIST",
                                            "         with a time list: none of them is written."};
  for (const char* card : {"MEAN_BED_SHEAR_STRESS_OUTPUT ON", "NORMALIZED_BED_ROUGHNESS_OUTPUT ON"}) {
    SCOPED_TRACE(card);
    OUTPUT_DEFAULT();
    cards(std::string(card) + "\n");
    console_.clear();
    write_file(path("TAV_DIAG.txt"), "");
    OUTPUT_INIT();
    EXPECT_EQ(console_lines(), warning);
    EXPECT_EQ(lines_of(log_text()), warning);
  }
  OUTPUT_DEFAULT();
  cards("MEAN_BED_SHEAR_STRESS_OUTPUT ON\nTIME_LIST_1 1 0 1 1\nSTRESS_OUT_TIMES_LIST 1\n");
  console_.clear();
  OUTPUT_INIT();
  EXPECT_EQ(console_lines(), std::vector<std::string>{});
}

}  // namespace
}  // namespace tav
