// Yearly station files in the buoy centre's standard meteorological layout: the years a period
// touches, the hour of margin on each side, dropped missing observations, sub-hourly files kept
// whole, and the two stops.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "met/met.h"
#include "services/calendar.h"
#include "support/console.h"
#include "support/scratch.h"
#include "support/stops.h"

namespace tav::testing_met {
namespace {

struct Obs {
  int y, mo, d, h, mi;
  float dir, speed, pres;
};

const char* kHeader =
    "#YY  MM DD hh mm WDIR WSPD GST  WVHT   DPD   APD MWD   PRES  ATMP  WTMP  DEWP  VIS  TIDE\n"
    "#yr  mo dy hr mn degT m/s  m/s     m   sec   sec degT   hPa  degC  degC  degC  nmi    ft\n";

std::string obs_line(const Obs& o) {
  char line[200];
  std::snprintf(line, sizeof line, "%04d %02d %02d %02d %02d %3.0f %5.2f  6.8 99.00 99.00 99.00 999 %6.1f  21.4  23.1  17.3 99.0 99.00\n",
                o.y, o.mo, o.d, o.h, o.mi, o.dir, o.speed, o.pres);
  return line;
}

// Observations every `step` minutes from (y, mo, d, h) on, `count` of them.
std::vector<Obs> regular(int y, int mo, int d, int h, int step, int count) {
  double j0 = 0.0;
  DATETIME2JDAY(y, mo, d, h, 0, 0, j0);
  std::vector<Obs> v;
  for (int k = 0; k < count; ++k) {
    int yy, mm, dd, hh, mi, ss;
    JDAY2DATETIME(j0 + k * step / 1440.0 + 1e-7, yy, mm, dd, hh, mi, ss);
    v.push_back({yy, mm, dd, hh, mi, 200.0f, 5.0f + 0.01f * static_cast<float>(k % 100), 1012.0f});
  }
  return v;
}

double jday(int y, int mo, int d, int h = 0, int mi = 0) {
  double j = 0.0;
  DATETIME2JDAY(y, mo, d, h, mi, 0, j);
  return j;
}

class StationFiles : public ::testing::Test {
 protected:
  std::string write_year(const std::string& name, int year, const std::vector<Obs>& obs, const std::string& extra = "") {
    std::string text = kHeader;
    for (const Obs& o : obs) text += obs_line(o);
    return dir_.write(name + "h" + std::to_string(year) + ".txt", text + extra);
  }
  struct Result {
    int n = 0;
    Array1<float> t, s, d, p;
    std::vector<std::string> console;
  };
  Result read(const std::string& name, double start, double end, const std::string& dir = "") {
    Result r;
    support::ConsoleCapture c;
    READ_METSTA_FILE(name, dir.empty() ? dir_.dir() : dir, start, end, r.n, r.t, r.s, r.d, &r.p);
    r.console = c.lines();
    return r;
  }
  support::ScratchDir dir_{"metsta_files"};
};

TEST_F(StationFiles, PeriodOverTheYearEndWithItsMargins) {
  // 2014: 1.5 h before the start (out), 0.5 h before (time 0), a missing direction and a missing
  // speed (dropped), then hourly to the year's end; a pressure of 9999 is kept.
  std::vector<Obs> y14 = {{2014, 12, 29, 22, 30, 180, 3, 1010}, {2014, 12, 29, 23, 30, 181, 4, 1011},
                          {2014, 12, 30, 0, 10, 999, 4, 1011},  {2014, 12, 30, 0, 20, 90, 99, 1011}};
  for (const Obs& o : regular(2014, 12, 30, 0, 60, 48)) y14.push_back(o);
  y14[5].pres = 9999.0f;
  // 2015: hourly to the end (2 Jan 00:00), half an hour after it (in), 1.5 h after it (ends the
  // file), and a line after that which must not be read.
  std::vector<Obs> y15 = regular(2015, 1, 1, 0, 60, 25);
  y15.push_back({2015, 1, 2, 0, 30, 270, 7, 1000});
  y15.push_back({2015, 1, 2, 1, 30, 270, 8, 1000});
  y15.push_back({2015, 1, 2, 0, 50, 270, 9, 1000});
  const std::string f14 = write_year("42040", 2014, y14), f15 = write_year("42040", 2015, y15);

  const Result r = read("42040", jday(2014, 12, 30), jday(2015, 1, 2));
  EXPECT_EQ(r.console, (std::vector<std::string>{"Reading Met Station File: " + f14, "Reading Met Station File: " + f15}));
  ASSERT_EQ(r.n, 1 + 48 + 25 + 1);
  // Half an hour before the start enters at time 0, beside the start's own observation: kept in
  // file order, not merged.
  EXPECT_EQ(r.t(1), 0.0f);
  EXPECT_EQ(r.s(1), 4.0f);
  EXPECT_EQ(r.d(1), 181.0f);
  EXPECT_EQ(r.t(2), 0.0f);
  EXPECT_EQ(r.p(3), 9999.0f);
  EXPECT_NEAR(r.t(50), 48.0f, 1e-4f);
  EXPECT_NEAR(r.t(r.n - 1), 72.0f, 1e-4f);
  EXPECT_NEAR(r.t(r.n), 72.5f, 1e-4f);
  EXPECT_EQ(r.s(r.n), 7.0f);
  for (int i = 1; i <= r.n; ++i) {
    EXPECT_NE(r.d(i), 999.0f);
    EXPECT_NE(r.s(i), 99.0f);
  }
}

TEST_F(StationFiles, UnreadableLineEndsItsYearOnly) {
  write_year("B1", 2014, regular(2014, 12, 31, 0, 60, 3), "not a line of numbers\n" + obs_line({2014, 12, 31, 5, 0, 10, 2, 1000}));
  write_year("B1", 2015, regular(2015, 1, 1, 0, 60, 2));
  const Result r = read("B1", jday(2014, 12, 31), jday(2015, 1, 1, 1));
  EXPECT_EQ(r.n, 3 + 2);
}

TEST_F(StationFiles, TenMinuteObservationsKeptWhole) {
  // 10 days of 10-minute observations: 1440, where hourly-sized arrays would hold 264.
  write_year("TEN", 2014, regular(2014, 3, 1, 0, 10, 1440));
  const Result r = read("TEN", jday(2014, 3, 1), jday(2014, 3, 11));
  ASSERT_EQ(r.n, 1440);
  EXPECT_NEAR(r.t(1440), 239.0f + 50.0f / 60.0f, 1e-3f);
  EXPECT_NEAR(r.s(1440), 5.39f, 1e-5f);
}

TEST_F(StationFiles, DecemberFoundInAWholeYearOfTenMinuteLines) {
  // 52 560 lines; a run of 10 days from 20 December 00:05 finds its own past any line count, with
  // the hour of margin on both sides: six observations before the start (all at time 0), 1440
  // in the period, six after it.
  write_year("YEAR", 2014, regular(2014, 1, 1, 0, 10, 52560));
  const Result r = read("YEAR", jday(2014, 12, 20, 0, 5), jday(2014, 12, 30, 0, 5));
  ASSERT_EQ(r.n, 6 + 1440 + 6);
  EXPECT_EQ(r.t(6), 0.0f);
  EXPECT_NEAR(r.t(7), 5.0f / 60.0f, 1e-4f);
  EXPECT_NEAR(r.t(r.n), 240.0f + 55.0f / 60.0f, 1e-3f);
}

TEST_F(StationFiles, TrailingBlanksDoNotReachTheName) {
  const std::string f = write_year("S2", 2014, regular(2014, 6, 1, 0, 60, 5));
  const Result r = read("S2   ", jday(2014, 6, 1), jday(2014, 6, 1, 4), dir_.dir() + "  ");
  EXPECT_EQ(r.console, std::vector<std::string>{"Reading Met Station File: " + f});
  EXPECT_EQ(r.n, 5);
}

TEST_F(StationFiles, Stops) {
  write_year("ONLY14", 2014, regular(2014, 12, 31, 0, 60, 24));
  write_year("EMPTY", 2014, {});
  write_year("GAPS", 2014, {{2014, 6, 1, 0, 0, 999, 5, 1000}, {2014, 6, 1, 1, 0, 90, 99, 1000}});
  const std::string missing = dir_.dir() + "ONLY14h2015.txt";
  struct Row {
    const char* what;
    std::string name;
    double start, end;
    std::vector<std::string> tail;
  };
  const std::vector<Row> rows = {
      {"a year's file missing", "ONLY14", jday(2014, 12, 30), jday(2015, 1, 2),
       {"ERROR: Could not find Met Station File:", missing, "  Press any key to continue."}},
      {"header only", "EMPTY", jday(2014, 6, 1), jday(2014, 6, 2),
       {"ERROR: No valid data found for Met Station:", "EMPTY", " Remove station or replace with another",
        "  Press any key to continue."}},
      {"only missing observations", "GAPS", jday(2014, 6, 1), jday(2014, 6, 2),
       {"ERROR: No valid data found for Met Station:", "GAPS", " Remove station or replace with another",
        "  Press any key to continue."}},
      {"observations outside the period", "ONLY14", jday(2014, 6, 1), jday(2014, 6, 2),
       {"ERROR: No valid data found for Met Station:", "ONLY14", " Remove station or replace with another",
        "  Press any key to continue."}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    int n = 0;
    Array1<float> t, s, d;
    const std::vector<std::string> lines =
        support::lines_of_stop([&] { READ_METSTA_FILE(r.name, dir_.dir(), r.start, r.end, n, t, s, d); });
    ASSERT_GE(lines.size(), r.tail.size());
    EXPECT_EQ(std::vector<std::string>(lines.end() - static_cast<long>(r.tail.size()), lines.end()), r.tail);
  }
}

}  // namespace
}  // namespace tav::testing_met
