// The run's clocks.
#pragma once

namespace tav {

// Processor seconds used by the process (all threads).
double CPU_SECONDS();
// System-clock reading in seconds (a monotonic counter at 10000 counts per second).
double CLOCK_SECONDS();

}  // namespace tav
