// The lines of the end-of-run block that depend on the elapsed times, and the steering lines of
// the run summary.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/console.h"
#include "processes/q3d.h"
#include "run/model_main.h"
#include "run/run_control.h"
#include "core/platform.h"
#include "services/clocks.h"
#include "services/run_records.h"
#include "steering/steering.h"
#include "support/console.h"
#include "support/scratch.h"

namespace tav {

TEST(Timing, EndBlockLines) {
  EXPECT_EQ(clock_time_line(1.5), "  - Clock time: 1 hrs, 30 min, 0 s");
  EXPECT_EQ(clock_time_line(0.5), "  - Clock time: 30 min, 0 s");
  // Clock readings are hours since 1899 and whole seconds: their difference is not exact.
  const double start = 41585.0 * 24.0 + 10.0, end = 41585.0 * 24.0 + 11.0 + 30.0 / 60.0;
  EXPECT_EQ(clock_time_line(end - start), "  - Clock time: 1 hrs, 30 min, 0 s");
  EXPECT_EQ(clock_time_line(0.0), "  - Clock time: 0 min, 0 s");
  EXPECT_EQ(speed_line(48.0f, 2.0), "  - Computational Speed:    24.00");
  EXPECT_EQ(speed_line(1.0f, 0.0), "  - Computational Speed:      n/a");
  EXPECT_EQ(cpu_time_line(3700.0), "  - CPU time: 1 hrs, 1 min, 40 s");
  EXPECT_EQ(cpu_time_line(59.9), "  - CPU time: 0 min, 59 s");
  EXPECT_EQ(datetime_line(2013, 11, 7, 9, 5, 3), "  2013-11-07 09:05:03");
}

// A hot-started run's speed is its own simulated time over its clock time: a run from 20 h to 30 h
// in an hour runs at 10, not at the 30 hours of the whole model over that hour.
TEST(Timing, HotStartedSpeedCountsItsOwnTime) {
  support::ScratchDir dir("run_speed");
  reset_modules();
  diag_set_path(dir.path("TAV_DIAG.txt"));
  run_control.flowon = true;
  flow_time.tstart = 20.0f * 3600.0f;
  flow_time.timesec = 30.0f * 3600.0f;
  flow_time.timehrs = 30.0f;
  run_control.clockstart = wallclock_hours(local_datetime()) - 1.0;
  support::ConsoleCapture c;
  END_TIMING();
  const std::vector<std::string> lines = c.lines();
  const std::string head = "  - Computational Speed: ";
  const auto at = std::find_if(lines.begin(), lines.end(), [&](const std::string& l) { return l.rfind(head, 0) == 0; });
  ASSERT_NE(at, lines.end());
  // The clock holds whole seconds: the hour may read a second or two long.
  EXPECT_NEAR(std::stod(at->substr(head.size())), 10.0, 0.02) << *at;
  reset_modules();
  diag_set_path("");
}

// A steered run's summary names the current the waves get: the flow's, or none with velocity
// method 0 or WAVE_EFFECTIVE_VELOCITY NONE.
TEST(Timing, SteeredSummaryNamesTheCurrentTheWavesGet) {
  support::ScratchDir dir("run_summary");
  const std::string flow = "      vel(wave_time,wave_grid)=vel(flow_time,flow_grid)";
  const std::string none = "      vel(wave_time,wave_grid)=0.0";
  struct Row {
    int velmethod, eff;
    std::string line;
  };
  for (const Row& r : {Row{1, kWaveVelMean, flow}, Row{1, kWaveVelNone, none}, Row{0, kWaveVelMean, none}}) {
    SCOPED_TRACE(r.eff);
    reset_modules();
    diag_set_path(dir.path("TAV_DIAG.txt"));
    run_control.runmode = RUN_STEERING;
    steering.velmethod = r.velmethod;
    q3d.eff_velocity = r.eff;
    support::ConsoleCapture c;
    RUN_SUMMARY();
    const std::vector<std::string> lines = c.lines();
    const auto at = std::find(lines.begin(), lines.end(), "    Current Velocities:");
    ASSERT_NE(at, lines.end());
    ASSERT_NE(at + 1, lines.end());
    EXPECT_EQ(*(at + 1), r.line);
  }
  reset_modules();
  diag_set_path("");
}

}  // namespace tav
