/*
 * Runs whole simulations from small control files and checks what became of each line: a setting
 * stored, a line skipped, or a keyword reported as not found. Each test writes its cards with
 * write_cards and hands the path to run, whose result is the exit status. The outcome is then read
 * from the shared globals flow_time, run_control, hydro and steering, and from the captured
 * console. Some tests run several files in turn, so the globals must be checked before the next
 * run sets them anew.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "hydro/hydro.h"
#include "run/card_loop.h"
#include "run/run_control.h"
#include "steering/steering.h"
#include "support/fake_wave_model.h"
#include "support/run_fixture.h"

namespace tav::testing {

using namespace support;

using CardLoop = RunFixture;

namespace {
// Compares whole lines, so the blank that opens a "not found" report is part of the text to look
// for.
int count_lines(const std::vector<std::string>& lines, const std::string& line) {
  return static_cast<int>(std::count(lines.begin(), lines.end(), line));
}
}  // namespace

// Reading stops at the first card: the time step after it stays 0 and the unknown keyword is never
// reached, hence no report. The run still ends with status 0.
TEST_F(CardLoop, EndParametersFirstConfiguresNothing) {
  const std::string cards = write_cards("a.tavcards", "END_PARAMETERS\nHYDRO_TIMESTEP 60\nNO_SUCH_CARD\n");
  EXPECT_EQ(run({cards}), 0) << out();
  EXPECT_EQ(flow_time.dtbase, 0.0f);
  EXPECT_EQ(out().find("not found"), std::string::npos);
  EXPECT_FLOAT_EQ(run_control.inputversion, 0.0f);
  EXPECT_TRUE(has_line("Input Version:                  0.00"));
}

// Keywords are case-sensitive, so the lower-case card is reported and the step stays at 30 instead
// of becoming 60. END_PARAMETERS_X ends the cards just as END_PARAMETERS does, which leaves the
// spin-up count after it unread.
TEST_F(CardLoop, CommentsUnknownAndLowerCaseCards) {
  const std::string cards = write_cards("a.tavcards",
                                  "!x\n! x\n#x\n# x\n"
                                  "HYDRO_TIMESTEP 30 ! a note after the value\n"
                                  "hydro_timestep 60\n"
                                  "STEERING_INTERVAL 2\n"
                                  "END_PARAMETERS_X\n"
                                  "SPIN_UP_ITERATIONS 5\n");
  // The interval card turns steering on without naming a simulation: the wave model is not what
  // this test is about.
  FakeWaveModel waves;
  EXPECT_EQ(run({cards}), 0) << out();
  EXPECT_EQ(waves.runs(), 1);  // the coupled start
  EXPECT_EQ(flow_time.dtbase, 30.0f);
  EXPECT_EQ(flow_time.nspinup, 0);  // after END_PARAMETERS_X
  const auto lines = out_lines();
  EXPECT_EQ(count_lines(lines, " hydro_timestep not found"), 1);
  // Comments and the steering card (taken at start-up) are not reported.
  EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                          [](const std::string& l) { return l.find("not found") != std::string::npos; }),
            1);
  // The report goes to the diagnostic file as well as to the console.
  EXPECT_NE(read("TAV_DIAG.txt").find(" hydro_timestep not found"), std::string::npos);
}

// The pre-scan compares only the eleven characters of TAV_VERSION, so it takes 5.5 from
// TAV_VERSION_2. The card loop compares the longer keyword and reports the same line as unknown.
TEST_F(CardLoop, VersionPrescanMatchesElevenCharacters) {
  const std::string cards = write_cards("a.tavcards", "TAV_VERSION_2  5.5\nEND_PARAMETERS\n");
  EXPECT_EQ(run({cards}), 0) << out();
  EXPECT_FLOAT_EQ(run_control.inputversion, 5.5f);
  EXPECT_TRUE(has_line(" TAV_VERSION_2 not found"));
  EXPECT_TRUE(has_line("Input Version:                  5.50"));
}

TEST_F(CardLoop, LinesBeginningWithCommaOrSlashAreSkipped) {
  const std::string cards = write_cards("a.tavcards", "NO_SUCH_CARD 1\n, 2\n/ 3\n  ,\nEND_PARAMETERS\n");
  EXPECT_EQ(run({cards}), 0) << out();
  // A count of one also shows that the skipped lines do not report the keyword of the line before
  // them a second time.
  EXPECT_EQ(count_lines(out_lines(), " NO_SUCH_CARD not found"), 1);
}

// The control file is read whole: cards after thousands of comment lines are still taken.
TEST_F(CardLoop, CardsFarDownTheFileAreRead) {
  std::string text = "HYDRO_TIMESTEP 60\n";
  for (int i = 2; i <= 2999; ++i) text += (i % 2 ? "! comment\n" : ", skipped\n");
  text += "\n   \n\n";
  text += "SPIN_UP_ITERATIONS 3\n";  // line 3003
  text += "NO_SUCH_CARD\n";
  // There is no END_PARAMETERS here, so the end of the file closes the card loop.
  const std::string cards = write_cards("a.tavcards", text);
  EXPECT_EQ(run({cards}), 0) << out();
  EXPECT_EQ(flow_time.nspinup, 3);
  EXPECT_TRUE(has_line(" NO_SUCH_CARD not found"));
}

TEST_F(CardLoop, LongKeywordsAreCutToTheirField) {
  const std::string cards =
      write_cards("a.tavcards", "SPIN_UP_ITERATIONS_WITH_A_VERY_LONG_TAIL_BEYOND 3\nEND_PARAMETERS\n");
  EXPECT_EQ(run({cards}), 0) << out();
  // The keyword is cut to its first 37 characters, and the report shows the cut form. The known
  // card name at its start is not enough for a match.
  EXPECT_TRUE(has_line(" SPIN_UP_ITERATIONS_WITH_A_VERY_LONG_T not found"));
}

TEST_F(CardLoop, FlowTimeCards) {
  const std::string quick = write_cards("b.tavcards",
                                  "HYDRO_TIMESTEP 0.5\n"
                                  "DURATION_RAMP 1\n"
                                  "IMPLICIT_WEIGHTING_FACTOR 2\n"
                                  "PRESSURE_TARGET_RESIDUAL 1e-5\n"
                                  "DEBUG_MODE ON\n"
                                  "END_PARAMETERS\n");
  EXPECT_EQ(run({quick}), 0) << out();
  EXPECT_EQ(flow_time.dtbase, 0.5f);
  // Only a warning: the 0.5 s step is kept and the run ends with status 0.
  EXPECT_TRUE(has_line("WARNING: Extremely small time step for implicit scheme"));
  EXPECT_EQ(flow_time.durramp, 24.0f);  // days without a unit word
  // The card asks for 2, and the weight is limited to 1.
  EXPECT_EQ(flow_time.wtime, 1.0f);     // clamped
  EXPECT_FLOAT_EQ(hydro.ptargres, 1e-5f);
  EXPECT_TRUE(run_control.debugmode);
  EXPECT_TRUE(has_line("Debug Mode:                     ON"));

  const std::string dur = write_cards("c.tavcards", "HYDRO_TIMESTEP 900\nSIMULATION_DURATION 1\nEND_PARAMETERS\n");
  EXPECT_EQ(run({dur}), 0) << out();
  // A duration without a unit word is in hours: 1 h is 3600 s, which steps of 900 s reach in
  // exactly 4, so the clock stops on the end time itself.
  EXPECT_EQ(flow_time.tend, 3600.0f);
  EXPECT_EQ(flow_time.timesec, 3600.0f);
  EXPECT_EQ(flow_time.nstep, 4);
}

using TimeCardRuns = RunFixture;

// Two different failures: "m" is a known unit of the wrong kind, while "secs" is not in the unit
// table at all. Each has its own message.
TEST_F(TimeCardRuns, UnitErrorsEndTheRunWithStatusOne) {
  EXPECT_EQ(run({write_cards("m.tavcards", "HYDRO_TIMESTEP 1 m\nEND_PARAMETERS\n")}), 1);
  const auto lines = out_lines();
  const auto at = std::find(lines.begin(), lines.end(), "ERROR: To and From Units do not match");
  ASSERT_NE(at, lines.end()) << out();
  // Compares everything from the error to the end of the console, so nothing may be printed after
  // the key prompt.
  EXPECT_EQ(std::vector<std::string>(at, lines.end()),
            (std::vector<std::string>{"ERROR: To and From Units do not match", " To Units: sec", " From Units: m",
                                      " Press any key to continue"}));

  EXPECT_EQ(run({write_cards("secs.tavcards", "HYDRO_TIMESTEP 1 secs\nEND_PARAMETERS\n")}), 1);
  EXPECT_TRUE(has_line("ERROR: Unit Conversion error"));
  EXPECT_TRUE(has_line(" Unknown unit type: secs"));
}

TEST_F(TimeCardRuns, CardsThatCannotBeReadKeepEarlierValues) {
  // A bad ramp card keeps the 12 h of the card before it; a switch without a value takes the
  // next line, which the card loop then passes over.
  const std::string cards = write_cards("bay.tavcards",
                                  "RAMP_DURATION 12 hrs\nRAMP_DURATION twelve\nDEBUG_MODE\nON\n"
                                  "HYDRO_TIMESTEP 0.5\nEND_PARAMETERS\n");
  EXPECT_EQ(run({cards}), 0) << out();
  EXPECT_EQ(flow_time.durramp, 12.0f);
  EXPECT_TRUE(run_control.debugmode);
  EXPECT_EQ(flow_time.dt, 0.5f);
  EXPECT_TRUE(has_line("WARNING: Could not read TAV-Flow Control file card"));
  EXPECT_TRUE(has_line("WARNING: Extremely small time step for implicit scheme"));
  // A report here would mean that the line holding ON had been taken for a card of its own.
  EXPECT_EQ(out().find("not found"), std::string::npos) << out();
}

TEST_F(TimeCardRuns, SteeringCardsSetTheRunMode) {
  write_wave_run("waves.sim");
  EXPECT_EQ(run({write_cards("steer.tavcards", std::string("WAVE_SIM_FILE waves.sim\nSTEERING_INTERVAL 90 min\n"
                                                     "FLOW_EXTRAPOLATION_DISTANCE 100 ft\n") +
                                             kNoStepCards)}),
            0)
      << out();
  EXPECT_EQ(run_control.runmode, RUN_STEERING);
  // Stored in seconds: 90 min times 60 is 5400.
  EXPECT_EQ(steering.steerint, 5400.0f);
  // Stored in metres: 100 ft times 0.3048 is 30.48, compared with a tolerance because of single
  // precision.
  EXPECT_NEAR(steering.flowextrapdist, 30.48f, 1e-5f);
  EXPECT_EQ(steering.iflowextrap, 1);

  // Wave dataset cards: a path alone is a dataset of the default file; an h5 file must exist.
  write("waves_grid.h5", "");
  // The height of the check is existence: the h5 file is empty, yet the run accepts it and keeps
  // only the dataset path.
  EXPECT_EQ(run({write_cards("ds.tavcards", std::string("WAVE_RSTRESS_DATASET Datasets/Rs\n"
                                                  "WAVE_PERIOD_DATASET waves_grid.h5 Datasets/Tp\n") +
                                          kNoStepCards)}),
            0)
      << out();
  EXPECT_EQ(run_control.runmode, RUN_WAVE_DATASETS);
  EXPECT_EQ(run_files.wavedsetrs, "Datasets/Rs");
  EXPECT_EQ(run_files.wavedsettp, "Datasets/Tp");
  // The 5400 s of the run before must not carry over; without an interval card the value is -1.
  EXPECT_EQ(steering.steerint, -1.0f);

  EXPECT_EQ(run({write_cards("gone.tavcards", std::string("WAVE_HEIGHT_DATASET gone.h5 Datasets/Hs\n") +
                                            kNoStepCards)}),
            1);
  // The message gives the file with the directory put in front, not the bare name on the card.
  EXPECT_TRUE(has_line("ERROR: Could not find file " + dir() + "gone.h5")) << out();
}

// The card loop meets the steering cards again after the start-up pre-read took them: every one
// of them is acknowledged without reading a value, none is reported; a keyword that differs in
// case or length is.
TEST_F(TimeCardRuns, SteeringKeywordsAreNotReported) {
  // The files named on the cards must exist before the run, though they can be empty.
  write("bay_grid.h5", "");
  write("w.sim", "");
  const char* keywords[] = {
      "TAV-WAVE_SIM_FILE w.sim", "TAV_WAVE_SIM_FILE w.sim", "TAVWAVE_SIM_FILE w.sim", "WAVE_SIM_FILE w.sim",
      "STEERING_INTERVAL 2", "WAVE_WATER_LEVEL LAST", "FLOW-TO-WAVE_WATER_LEVEL LAST", "WAVE_CURRENT_VELOCITY YES",
      "FLOW-TO-WAVE_CURRENT_VELOCITY YES", "WAVE_BED_ELEVATION YES", "FLOW-TO-WAVE_BED_ELEVATION YES",
      "WAVE_WATER_DEPTH YES", "FLOW-TO-WAVE_WATER_DEPTH YES", "FLOW_EXTRAPOLATION_DISTANCE 10",
      "WAVE_EXTRAPOLATION_DISTANCE 10", "WAVE_RSTRESS_DATASET bay_grid.h5 D/Rs",
      "WAVE_HEIGHT_DATASET bay_grid.h5 D/Hs", "WAVE_PERIOD_DATASET bay_grid.h5 D/Tp",
      "WAVE_DIRECTION_DATASET bay_grid.h5 D/Dir", "WAVE_DISS_DATASET bay_grid.h5 D/Diss",
      "WAVE_BREAKING_SMOOTHING_ITERATIONS 2", "WAVE_BREAKING_SMOOTHING_ITER 2", "WAVE_BREAKING_SMOOTH_ITER 2",
      "WAVE_DISSIPATION_SMOOTHING_ITERATIONS 2", "WAVE_DISSIPATION_SMOOTHING_ITER 2",
      "WAVE_DISSIPATION_SMOOTH_ITER 2", "WAVE_STRESSES_SMOOTHING_ITERATIONS 2",
      "WAVE_STRESS_SMOOTHING_ITERATIONS 2", "WAVE_STRESSES_SMOOTHING_ITER 2", "WAVE_STRESSES_SMOOTH_ITER 2",
      "WAVE_STRESS_SMOOTH_ITER 2", "WAVE_PERIOD_SMOOTHING_ITERATIONS 2", "WAVE_PERIOD_SMOOTHING_ITER 2",
      "WAVE_PERIOD_SMOOTH_ITER 2",
  };
  std::string text = "TAV_VERSION 1.0\nHYDRO_TIMESTEP 60.0\n";
  for (const char* k : keywords) text += std::string(k) + "\n";
  // Two near misses, one differing in case and one in length, are the only lines that should be
  // reported.
  text += "Wave_Sim_File w.sim\nSTEERING_INTERVAL_HRS 2\nEND_PARAMETERS\n";
  EXPECT_EQ(run({write_cards("steer.tavcards", text)}), 0) << out();
  EXPECT_EQ(run_control.runmode, RUN_WAVE_DATASETS);  // the last dataset card
  const auto lines = out_lines();
  // Exactly two reports in total means that no keyword of the list was reported; the checks after
  // it show which two they are.
  EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                          [](const std::string& l) { return l.find("not found") != std::string::npos; }),
            2)
      << out();
  EXPECT_TRUE(has_line(" Wave_Sim_File not found"));
  EXPECT_TRUE(has_line(" STEERING_INTERVAL_HRS not found"));
}

}  // namespace tav::testing

