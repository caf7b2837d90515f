/*
 * Turns dates and clock readings into plain numbers; the two wall-clock functions build on
 * DATE2JDAY and follow local time, while CLOCK_SECONDS is useful only for differences.
 */
#include "services/clocks.h"

#include <chrono>

#include "core/platform.h"

namespace tav {

int DATE2JDAY(int year, int month, int day) {
  // Truncation makes this -1 for January and February and 0 otherwise, so those months count with
  // the preceding year and a leap day falls at its end.
  const int a = (month - 14) / 12;
  return day + 1461 * (year + 4800 + a) / 4 + 367 * (month - 2 - 12 * a) / 12 -
         3 * ((year + 4900 + a) / 100) / 4 - 2447094;
}

double CPU_SECONDS() { return cpu_seconds(); }

double CLOCK_SECONDS() {
  const auto ticks = std::chrono::steady_clock::now().time_since_epoch();
  const long long counts = std::chrono::duration_cast<std::chrono::microseconds>(ticks).count() / 100;
  return static_cast<double>(counts) / 10000.0;
}

double WALLCLOCK_SECONDS() {
  const LocalDateTime t = local_datetime();
  // The day number becomes double before the multiplication, because 45000 * 86400 would overflow
  // a 32-bit int.
  return (static_cast<double>(DATE2JDAY(t.year, t.month, t.day)) * 86400.0 + t.hour * 3600.0 +
          t.minute * 60.0 + t.second) +
         t.millisecond * 0.001;
}

double wallclock_hours(const LocalDateTime& t) {
  return static_cast<double>(DATE2JDAY(t.year, t.month, t.day)) * 24.0 + t.hour +
         t.minute / 60.0 + t.second / 3600.0;
}

}  // namespace tav
