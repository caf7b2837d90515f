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
  EXPECT_TRUE(has_line("ERROR: Invalid value for card VEL_OUT_TIMES_LIST: 7"));

  const std::string ok = write_cards("old.tavcards", kNoStepCards);
  std::filesystem::create_directories(path("old_sol.h5/kept"));
  EXPECT_EQ(run({ok}), 1);
  EXPECT_TRUE(has_line("ERROR: Could not access output file "));
}

// Observation cells, save points and the text copies through the card loop and the time loop;
// none of them changes the solution (the text copies set only the dummy cells' eta).
TEST_F(OutputRuns, TextSeriesThroughTheCardLoopLeaveTheSolutionAlone) {
  const std::string base = "TAV_VERSION 3.8\nHYDRO_TIMESTEP 60.0\nDURATION_RUN 0.1\nTIME_LIST_1 1 0 0.1 0.05\n"
                           "WSE_OUT_TIMES_LIST 1\nGLOBAL_TECPLOT_FILES ON\nPRESSURE_OUTPUT ON\n";
  const std::string series = "TIME_SERIES_INCREMENT 60\nELEV_OBS_CELLS_BEGIN\n2\n1\nELEV_OBS_CELLS_END\n"
                             "HYDRO_OUTPUT_INTERVAL 120 sec\nSAVE_POINT P1 2 14.0 5.0 HYDRO\n";
  ASSERT_EQ(run({write_cards("plain.tavcards", base + "END_PARAMETERS\n")}), 0) << out();
  ASSERT_EQ(run({write_cards("obs.tavcards", base + series + "END_PARAMETERS\n")}), 0) << out();
  ASSERT_EQ(run({write_cards("super.tavcards", base + "GLOBAL_SUPER_FILES ON\nEND_PARAMETERS\n")}), 0) << out();

  // Steps at 0, 60, ..., 360 s: a line each for the observation cells, every other one for the
  // save point (tied to cell 2, as its card says: no warning).
  const auto eta = split_lines(read("obs_eta.txt"));
  ASSERT_EQ(eta.size(), 8u);
  EXPECT_EQ(eta[0], "% time(hrs)         2         1");
  EXPECT_EQ(eta[7].substr(0, 11), "     0.1000");
  const auto sp = split_lines(read("obs_eta.sp"));
  EXPECT_EQ(sp[12], "  \"P1\"");
  EXPECT_EQ(sp.size(), 20u + 4u);
  EXPECT_FALSE(has_line("WARNING: Specifie cell ID for Save Point may be incorrect"));
  EXPECT_TRUE(std::filesystem::exists(path("obs.spx")));
  EXPECT_EQ(split_lines(read("super_eta.dat")).size(), 9u + 3u * 3u + 1u);  // header, 3 blocks of 2 cells, ENDDS

  for (const char* other : {"obs", "super"}) {
    SCOPED_TRACE(other);
    for (int k = 1; k <= 3; ++k) {
      for (const char* name : {"Water_Elevation", "Pressure"}) {
        Array1<float> a(2), b(2);
        float ta = 0.0f, tb = 0.0f;
        int sa = 0, sb = 0;
        READ_SCAL_DSET_TIME(path("plain_wse.h5"), std::string("Simulation/") + name, k, ta, a, sa);
        READ_SCAL_DSET_TIME(path(std::string(other) + "_wse.h5"), std::string("Simulation/") + name, k, tb, b, sb);
        ASSERT_GE(sa, 0);
        ASSERT_GE(sb, 0);
        EXPECT_EQ(ta, tb);
        EXPECT_EQ(a(1), b(1));
        EXPECT_EQ(a(2), b(2));
      }
    }
    EXPECT_EQ(read("plain_tecplot.dat"), read(std::string(other) + "_tecplot.dat"));
    EXPECT_EQ(read("plain_tecplot.his"), read(std::string(other) + "_tecplot.his"));
  }
}

}  // namespace tav::testing
