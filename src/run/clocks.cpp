/*
 * Gives processor time and steady-clock time as plain seconds.
 */
#include "run/clocks.h"

#include <chrono>

#include "core/platform.h"

namespace tav {

double CPU_SECONDS() { return cpu_seconds(); }

// Only differences between two readings are meaningful: the epoch is unspecified.
double CLOCK_SECONDS() {
  // The cast truncates: 1.23456 s becomes 12345 counts, returned as 1.2345.
  const auto ticks = std::chrono::duration_cast<std::chrono::duration<long long, std::ratio<1, 10000>>>(
                         std::chrono::steady_clock::now().time_since_epoch())
                         .count();
  return static_cast<double>(ticks) / 10000.0;
}

}  // namespace tav
