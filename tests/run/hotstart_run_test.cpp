// A run resumed from its hot-start file, through whole runs in-process: the first leg writes the
// file at its end, the second continues from it. The flow step does not move water yet, so the
// fields themselves cannot differ; what is checked is the hand-over: the file, the start time,
// and output times that continue without a repeat.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/array.h"
#include "io/io.h"
#include "support/console.h"
#include "support/run_fixture.h"

namespace tav::testing {

using namespace support;
using HotStartRuns = RunFixture;

namespace {

// Steps of 60 s; water levels every 0.05 h up to 0.2 h.
std::string cards(const std::string& extra, float hours) {
  return "TAV_VERSION 3.8\nHYDRO_TIMESTEP 60.0\nDURATION_RUN " + std::to_string(hours) +
         "\nTIME_LIST_1 1 0 0.2 0.05\nWSE_OUT_TIMES_LIST 1\n" + extra + "END_PARAMETERS\n";
}

std::vector<float> output_times(const std::string& file) {
  int k = 0, status = 0;
  float t = 0.0f;
  Array1<float> eta(2);
  std::vector<float> times;
  READ_SCAL_DSET_LAST(file, "Simulation/Water_Elevation", k, eta, t, status);
  EXPECT_GE(status, 0);
  for (int s = 1; s <= k; ++s) {
    READ_SCAL_DSET_TIME(file, "Simulation/Water_Elevation", s, t, eta, status);
    times.push_back(t);
  }
  return times;
}

}  // namespace

TEST_F(HotStartRuns, SecondLegContinuesTheFirst) {
  // The uninterrupted run.
  ASSERT_EQ(run({write_cards("whole.tavcards", cards("", 0.2f))}), 0) << out();
  const std::vector<float> whole = output_times(path("whole_wse.h5"));
  ASSERT_EQ(whole.size(), 5u);

  // First leg to 0.1 h, writing its hot-start file there.
  ASSERT_EQ(run({write_cards("leg.tavcards", cards("HOT_START_TIME 0.1\n", 0.1f))}), 0) << out();
  EXPECT_TRUE(has_line(" Writing Hotstart File at:   0.100000001     hrs")) << out();
  ASSERT_TRUE(std::filesystem::exists(path("Hot_Start.h5")));

  // Second leg from it to 0.2 h, into the same output files.
  ASSERT_EQ(run({write_cards("leg.tavcards", cards("INITIAL_CONDITION_FILE Hot_Start.h5\n", 0.2f))}), 0) << out();
  EXPECT_TRUE(has_line("   Read water pressure: Datasets/Water_Pressure")) << out();
  EXPECT_TRUE(has_line("   Hot Start Time:        0.100 hours")) << out();
  EXPECT_TRUE(has_line("   Last Output Time:      0.100 hours")) << out();
  EXPECT_EQ(out().find("WARNING: Unable"), std::string::npos) << out();
  EXPECT_EQ(out().find("WARNING: Time set to zero"), std::string::npos) << out();
  EXPECT_EQ(output_times(path("leg_wse.h5")), whole);
  // Only the copy the reader made is gone.
  for (const auto& e : std::filesystem::directory_iterator(dir_))
    EXPECT_EQ(e.path().filename().string().find(".tmp"), std::string::npos) << e.path();

  // An initial-condition file that is not there: the stop, status 1.
  EXPECT_EQ(run({write_cards("lost.tavcards", cards("INITIAL_CONDITION_FILE gone.h5\n", 0.2f))}), 1);
  EXPECT_TRUE(has_line("ERROR: Unable to find Hot Start File: " + path("gone.h5").substr(0, 50))) << out();
}

}  // namespace tav::testing
