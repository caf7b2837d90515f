// The lines of the end-of-run block that depend on the elapsed times.
#include <gtest/gtest.h>

#include "run/run_control.h"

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

}  // namespace tav
