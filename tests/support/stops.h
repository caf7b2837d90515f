// The fatal stops of a test: a routine that must end the run is run here and its stop returned,
// with the console lines it wrote when they are wanted.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/stop.h"
#include "support/console.h"

namespace tav::support {

// Runs f, which must end the run by a RunStop, and returns the stop (its status is the caller's
// to check: the wave model ends some runs early with status 0). Its lines go to the console
// attached at the time.
template <typename F>
RunStop expect_stop(F&& f) {
  try {
    f();
  } catch (const RunStop& s) {
    return s;
  }
  ADD_FAILURE() << "the run was expected to stop";
  return RunStop{};
}

// Runs f with the console captured, expects a fatal stop (status 1), and returns the lines it
// wrote (and, when asked, whether the stop waits for the Enter key).
template <typename F>
std::vector<std::string> lines_of_stop(F&& f, bool* waited = nullptr) {
  ConsoleCapture c;
  const RunStop s = expect_stop(f);
  EXPECT_EQ(s.status, 1);
  if (waited) *waited = s.wait;
  return c.lines();
}

}  // namespace tav::support
