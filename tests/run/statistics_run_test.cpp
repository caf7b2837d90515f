// Statistics through whole runs in-process: the cards read by the card loop, the summary, the
// sample of the set-up and those of the time loop, and the statistics file checked with h5py.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "support/console.h"
#include "support/run_fixture.h"

namespace tav::testing {

using namespace support;
using StatisticsRuns = RunFixture;

// The h5py listing of an OLVA file (path|kind|units|times|last row per dataset).
std::vector<std::string> olva_listing(const std::string& file) {
  const std::string cmd =
      std::string("/usr/bin/python3 ") + TAV_SOURCE_DIR + "/tests/io/list_olva_datasets.py '" + file + "'";
  std::string text;
  FILE* p = popen(cmd.c_str(), "r");
  char buf[4096];
  while (p && fgets(buf, sizeof buf, p)) text += buf;
  EXPECT_EQ(p ? pclose(p) : -1, 0) << text;
  return split_lines(text);
}

TEST_F(StatisticsRuns, GlobalWindowInAFlowOnlyRunIsPrinted) {
  const std::string cards =
      write_cards("bay.tavcards", "TAV_VERSION 3.8\nHYDRO_TIMESTEP 300.0\nGLOBAL_STATISTICS 0 24 1\nEND_PARAMETERS\n");
  ASSERT_EQ(run({cards}), 0) << out();
  EXPECT_NE(out().find("\nFlow Statistics:                ON\n  Starting at:                   0.00 hrs\n"
                       "  Ending at:                    24.00 hrs\n  Interval:                      1.00 hrs\n"),
            std::string::npos)
      << out();
  EXPECT_EQ(out().find("Sediment Statistics"), std::string::npos);
  EXPECT_EQ(out().find("Wave Statistics"), std::string::npos);
  EXPECT_NE(read("TAV_DIAG.txt").find("Flow Statistics:                ON"), std::string::npos);
}

// Window 0-1 h sampled every 600 s with 300 s steps: the set-up's sample at 0 and six more.
TEST_F(StatisticsRuns, FlowWindowIsWrittenAtItsEndWithTwoStepsPerDataset) {
  const std::string cards = write_cards(
      "bay.tavcards", "TAV_VERSION 3.8\nHYDRO_TIMESTEP 300.0\nDURATION_RUN 1.5\nFLOW_STATISTICS 0 1 0.16666667\n"
                      "END_PARAMETERS\n");
  ASSERT_EQ(run({cards}), 0) << out();
  EXPECT_TRUE(has_line("Writing Flow Statistics at:    1.00 hrs"));
  const auto list = olva_listing(path("bay_stat.h5"));
  ASSERT_EQ(list.size(), 28u);
  for (const std::string& l : list) {
    EXPECT_EQ(l.rfind("Simulation/", 0), 0u) << l;
    EXPECT_NE(l.find("|0.0,1.0|"), std::string::npos) << l;
  }

  // An end off the sampling grid: nothing written; the cold start removed the old file first.
  const std::string off = write_cards(
      "bay.tavcards", "TAV_VERSION 3.8\nHYDRO_TIMESTEP 300.0\nDURATION_RUN 1.5\nFLOW_STATISTICS 0 0.97222222 "
                      "0.16666667\nEND_PARAMETERS\n");
  ASSERT_EQ(run({off}), 0) << out();
  EXPECT_EQ(out().find("Writing Flow Statistics"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(path("bay_stat.h5")));
}

// A window that a hot start interrupts, through whole runs: 0.1 h, then a hot start to 0.2 h,
// against one run of 0.2 h (steps of 60 s, samples every 0.05 h, water levels written at the
// same times, so the resumed run's set-up repeats no output). The flow step leaves the state as
// it is, so equal files alone would not show a lost first part; the count of samples taken back
// does. A window that ends at the hot-start time is written once, by the first leg.
TEST_F(StatisticsRuns, AWindowGoesOnAcrossAHotStart) {
  auto cards = [](const std::string& extra, float hours, float window_end) {
    return "TAV_VERSION 3.8\nHYDRO_TIMESTEP 60.0\nDURATION_RUN " + std::to_string(hours) +
           "\nTIME_LIST_1 1 0 0.2 0.05\nWSE_OUT_TIMES_LIST 1\nFLOW_STATISTICS 0 " + std::to_string(window_end) +
           " 0.05\n" + extra + "END_PARAMETERS\n";
  };
  struct Case {
    float end;
    const char* resumed;  // the line of the second leg
  };
  for (const Case& c : {Case{0.2f, "   Read flow statistics: Statistics/Flow (3 samples)"},
                        Case{0.1f, "   The flow statistics window was written before the hot start"}}) {
    SCOPED_TRACE(c.end);
    ASSERT_EQ(run({write_cards("whole.tavcards", cards("", 0.2f, c.end))}), 0) << out();
    const auto whole = olva_listing(path("whole_stat.h5"));
    ASSERT_EQ(whole.size(), 28u);
    ASSERT_EQ(run({write_cards("leg.tavcards", cards("HOT_START_TIME 0.1\n", 0.1f, c.end))}), 0) << out();
    ASSERT_EQ(run({write_cards("leg.tavcards", cards("INITIAL_CONDITION_FILE Hot_Start.h5\n", 0.2f, c.end))}), 0)
        << out();
    EXPECT_TRUE(has_line(c.resumed)) << out();
    EXPECT_EQ(out().find("could not be restored"), std::string::npos) << out();
    EXPECT_EQ(olva_listing(path("leg_stat.h5")), whole);
  }
}

}  // namespace tav::testing
