#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "hydro/hydro.h"
#include "run/card_loop.h"
#include "run/run_control.h"
#include "run_fixture.h"

namespace tav::testing {

using CardLoop = RunFixture;

namespace {
int count_lines(const std::vector<std::string>& lines, const std::string& line) {
  return static_cast<int>(std::count(lines.begin(), lines.end(), line));
}
}  // namespace

TEST_F(CardLoop, EndParametersFirstConfiguresNothing) {
  const std::string cards = write_cards("a.tavcards", "END_PARAMETERS\nHYDRO_TIMESTEP 60\nNO_SUCH_CARD\n");
  EXPECT_EQ(run({cards}), 0) << out();
  EXPECT_EQ(flow_time.dtbase, 0.0f);
  EXPECT_EQ(out().find("not found"), std::string::npos);
  EXPECT_FLOAT_EQ(run_control.inputversion, 0.0f);
  EXPECT_TRUE(has_line("Input Version:                  0.00"));
}

TEST_F(CardLoop, CommentsUnknownAndLowerCaseCards) {
  const std::string cards = write_cards("a.tavcards",
                                  "!x\n! x\n#x\n# x\n"
                                  "HYDRO_TIMESTEP 30 ! a note after the value\n"
                                  "hydro_timestep 60\n"
                                  "STEERING_INTERVAL 2\n"
                                  "END_PARAMETERS_X\n"
                                  "SPIN_UP_ITERATIONS 5\n");
  write("a.sim", "");
  EXPECT_EQ(run({cards}), 0) << out();
  EXPECT_EQ(flow_time.dtbase, 30.0f);
  EXPECT_EQ(flow_time.nspinup, 0);  // after END_PARAMETERS_X
  const auto lines = out_lines();
  EXPECT_EQ(count_lines(lines, " hydro_timestep not found"), 1);
  // Comments and the steering card (taken at start-up) are not reported.
  EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                          [](const std::string& l) { return l.find("not found") != std::string::npos; }),
            1);
  EXPECT_NE(read("TAV_DIAG.txt").find(" hydro_timestep not found"), std::string::npos);
}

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
  EXPECT_EQ(count_lines(out_lines(), " NO_SUCH_CARD not found"), 1);
}

// The control file is read whole: cards after thousands of comment lines are still taken.
TEST_F(CardLoop, CardsFarDownTheFileAreRead) {
  std::string text = "HYDRO_TIMESTEP 60\n";
  for (int i = 2; i <= 2999; ++i) text += (i % 2 ? "! comment\n" : ", skipped\n");
  text += "\n   \n\n";
  text += "SPIN_UP_ITERATIONS 3\n";  // line 3003
  text += "NO_SUCH_CARD\n";
  const std::string cards = write_cards("a.tavcards", text);
  EXPECT_EQ(run({cards}), 0) << out();
  EXPECT_EQ(flow_time.nspinup, 3);
  EXPECT_TRUE(has_line(" NO_SUCH_CARD not found"));
}

TEST_F(CardLoop, LongKeywordsAreCutToTheirField) {
  const std::string cards =
      write_cards("a.tavcards", "SPIN_UP_ITERATIONS_WITH_A_VERY_LONG_TAIL_BEYOND 3\nEND_PARAMETERS\n");
  EXPECT_EQ(run({cards}), 0) << out();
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
  EXPECT_TRUE(has_line("WARNING: Extremely small time step for implicit scheme"));
  EXPECT_EQ(flow_time.durramp, 24.0f);  // days without a unit word
  EXPECT_EQ(flow_time.wtime, 1.0f);     // clamped
  EXPECT_FLOAT_EQ(hydro.ptargres, 1e-5f);
  EXPECT_TRUE(run_control.debugmode);
  EXPECT_TRUE(has_line("Debug Mode:                     ON"));

  const std::string dur = write_cards("c.tavcards", "HYDRO_TIMESTEP 900\nSIMULATION_DURATION 1\nEND_PARAMETERS\n");
  EXPECT_EQ(run({dur}), 0) << out();
  EXPECT_EQ(flow_time.tend, 3600.0f);
  EXPECT_EQ(flow_time.timesec, 3600.0f);
  EXPECT_EQ(flow_time.nstep, 4);
}

}  // namespace tav::testing
