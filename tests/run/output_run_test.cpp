// Output through whole runs in-process: the cards read by the card loop, the set-up's output
// at the start time and the driver's after every step, and the set-up's stops.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "core/array.h"
#include "io/io.h"
#include "support/console.h"
#include "support/run_fixture.h"

namespace tav::testing {

using namespace support;
using OutputRuns = RunFixture;

// Six steps of 60 s; water levels every 0.05 h; Tecplot files.
const char* kOutputCards =
    "TAV_VERSION 3.8\nHYDRO_TIMESTEP 60.0\nDURATION_RUN 0.1\nTIME_LIST_1 1 0 0.1 0.05\n"
    "WSE_OUT_TIMES_LIST 1\nGLOBAL_TECPLOT_FILES ON\nEND_PARAMETERS\n";

TEST_F(OutputRuns, WaterLevelsAtTheListTimesAndTecplotFiles) {
  const std::string cards = write_cards("bay.tavcards", kOutputCards);
  // Run twice: the cold start of the second run removes the first run's datasets.
  for (int pass = 1; pass <= 2; ++pass) {
    SCOPED_TRACE(pass);
    ASSERT_EQ(run({cards}), 0) << out();
    int k = 0;
    float t = 0.0f;
    Array1<float> eta(2);
    int status = 0;
    READ_SCAL_DSET_LAST(path("bay_wse.h5"), "Simulation/Water_Elevation", k, eta, t, status);
    EXPECT_GE(status, 0);
    EXPECT_EQ(k, 3);  // 0, 0.05 and 0.1 h
    EXPECT_FLOAT_EQ(t, 0.1f);
    EXPECT_TRUE(has_line(" WRITING GLOBAL OUTPUT -     0.0500 hrs."));
  }
  EXPECT_TRUE(std::filesystem::exists(path("bay_tecplot.dat")));
  const std::string his = read("bay_tecplot.his");
  EXPECT_EQ(his.find(" zone t=\"0\",    f=block,"), his.rfind(" zone t="));  // step 0 only: one zone
  const std::string dat = read("bay_tecplot.dat");
  EXPECT_NE(dat.find(" i =           8"), std::string::npos) << dat.substr(0, 300);  // 2 cells, 6 dummy cells
}

TEST_F(OutputRuns, BadListNumberAndUndeletableOutputStop) {
  const std::string cards =
      write_cards("bad.tavcards", "TAV_VERSION 3.8\nHYDRO_TIMESTEP 60.0\nVEL_OUT_TIMES_LIST 7\nEND_PARAMETERS\n");
  EXPECT_EQ(run({cards}), 1);
  EXPECT_TRUE(has_line("ERROR: Invalid output time list number on card VEL_OUT_TIMES_LIST:           7"));

  const std::string ok = write_cards("old.tavcards", kNoStepCards);
  std::filesystem::create_directories(path("old_sol.h5/kept"));
  EXPECT_EQ(run({ok}), 1);
  EXPECT_TRUE(has_line("ERROR: Could not access output file "));
}

}  // namespace tav::testing
