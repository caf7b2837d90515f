// Day numbers and the run's clocks. A day number counts whole days from 1899-12-30 (day 0) in
// the proleptic Gregorian calendar: 1900-01-01 is 2, 2000-01-01 is 36526.
#pragma once

namespace tav {

// Day number of a date (integer arithmetic, truncating division). Month and day are not
// checked: a day past the month's end counts on into the next month.
int DATE2JDAY(int year, int month, int day);

// Processor seconds used by the process (all threads).
double CPU_SECONDS();
// System-clock reading in seconds (a monotonic counter at 10000 counts per second).
double CLOCK_SECONDS();
// Local date and time as seconds since 1899-12-30 00:00, milliseconds included.
double WALLCLOCK_SECONDS();

struct LocalDateTime;
// Local date and time as hours since 1899-12-30 00:00, whole seconds only (the run timing).
double wallclock_hours(const LocalDateTime& t);

}  // namespace tav
