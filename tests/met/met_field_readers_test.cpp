// Met field readers: what each file kind's record gives, its time from the calendar, and the
// end and failure of each file with its messages and status.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/record_file.h"
#include "met_field_fixture.h"
#include "support/stops.h"

namespace tav::testing_met {
namespace {

using support::ConsoleCapture;

class MetReaders : public MetFieldTest {
 protected:
  TextUnit unit(const std::string& text) {
    TextUnit u;
    u.open_text(text, "field");
    return u;
  }
  Array2<float> u_{2, 2}, v_{2, 2}, p_{2, 2};
};

TEST_F(MetReaders, OceanweatherHeaderPlacesTheGrid) {
  // 105 x 121 points 0.25 degree apart, south-west corner at 22 N, 98 W: row 1 is the
  // northernmost, at 48 N.
  const std::string file =
      write("storm.win", "title\n" + owi_header(105, 121, "0.2500", "0.2500", "22.000", "-98.00", "200408010000") + "\n");
  grid.gridproj.hdatum = 1;
  grid.gridproj.hsystem = 0;
  grid.gridproj.hunits = 4;
  wind.WINDFIELD_TYPE = 0;
  wind.windfile = file;
  MET_GRID_INIT();
  const WIND_DATA& w = wind;
  EXPECT_EQ(w.nrowwind, 105);
  EXPECT_EQ(w.ncolwind, 121);
  EXPECT_EQ(w.ywind0, 48.0f);
  EXPECT_EQ(w.xwind(1, 1), -98.0f);
  EXPECT_EQ(w.ywind(1, 1), 48.0f);
  EXPECT_EQ(w.xwind(105, 121), -68.0f);
  EXPECT_EQ(w.ywind(105, 121), 22.0f);
  EXPECT_EQ(w.windproj.hsystem, 0);  // geographic, NAD83 degrees
  EXPECT_EQ(w.windproj.hdatum, 1);
  EXPECT_EQ(w.windproj.hunits, 4);

  // Six characters without a decimal point hold four implied decimals.
  write("storm.win", "title\n" + owi_header(3, 4, "002500", "  5000", "220000", "-98.00", "200408010000") + "\n");
  MET_GRID_INIT();
  EXPECT_EQ(w.dxwind, 0.25f);
  EXPECT_EQ(w.dywind, 0.5f);
  EXPECT_EQ(w.ywind0, 23.0f);
}

TEST_F(MetReaders, OceanweatherRecordsAndTheirEnds) {
  float t = -1.0f;
  int status = 9;
  {
    TextUnit u = unit(owi_record("200408010300", "1 2 3 4", "5 6\n7 8"));
    READ_OWI_WIND(u, 2, 2, t, u_, v_, status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(t, 3.0f);
    // Row 1 first, column index fastest.
    EXPECT_EQ(u_(1, 2), 2.0f);
    EXPECT_EQ(u_(2, 1), 3.0f);
    EXPECT_EQ(v_(2, 2), 8.0f);
  }
  struct Case {
    const char* what;
    std::string text;
    bool pressure;
    int status;
    std::vector<std::string> console;
  };
  std::string letters = owi_record("200408010300", "1 2 3 4", "5 6 7 8");
  letters.replace(68, 12, "YYYYMMDDHHMM");
  const std::vector<Case> cases = {
      {"letters in the date", letters, false, -1, {"", "WARNING: End of Oceanweather Wind File Reached"}},
      {"end of the file", "", false, -1, {"", "WARNING: End of Oceanweather Wind File Reached"}},
      {"north block one value short", owi_record("200408010300", "1 2 3 4", "5 6 7"), false, -2,
       {"ERROR: Missing data in Oceanweather Wind File"}},
      {"a word in the east block", owi_record("200408010300", "1 2 x 4", "5 6 7 8"), false, -2,
       {"ERROR: Missing data in Oceanweather Wind File"}},
      {"pressure: letters", letters, true, -1, {"WARNING: End of Oceanweather Pressure File Reached"}},
      {"pressure: block short", owi_record("200408010300", "1010 1011 1012"), true, -2,
       {"ERROR: Missing data in Oceanweather Pressure File"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::remove(dir_.path("TAV_DIAG.txt").c_str());
    TextUnit u = unit(c.text);
    t = 7.0f;
    ConsoleCapture cap;
    if (c.pressure)
      READ_OWI_PRES(u, 2, 2, t, p_, status);
    else
      READ_OWI_WIND(u, 2, 2, t, u_, v_, status);
    EXPECT_EQ(status, c.status);
    EXPECT_EQ(cap.lines(), c.console);
    EXPECT_EQ(support::split_lines(log_text()), std::vector<std::string>{c.console.back()});
    EXPECT_FALSE(u.is_open());
    if (c.status == -1) { EXPECT_EQ(t, 7.0f); }  // an unread header leaves the time
  }
}

// Record times are formed in double: a start in this century, with minutes, still gives the
// record at the start 0 and one 30 minutes later 0.5, to far below a second (in float the start
// alone, some 900000 h, carries up to 0.06 h).
TEST_F(MetReaders, CalendarTimesCarryNoRounding) {
  float t = -1.0f;
  int status = 9;
  TextUnit u = unit(owi_record("200408010000", "1 2 3 4", "5 6 7 8"));
  READ_OWI_WIND(u, 2, 2, t, u_, v_, status);
  EXPECT_EQ(t, 0.0f);
  start_at(2004, 8, 1, 10, 20);
  EXPECT_NEAR(met_record_time(2004, 8, 1, 10, 50), 0.5f, 1e-6f);
  EXPECT_NEAR(met_record_time(2004, 8, 1, 10, 20), 0.0f, 1e-6f);
  EXPECT_NEAR(met_record_time(2004, 7, 31, 10, 20), -24.0f, 1e-6f);
}

TEST_F(MetReaders, SingleFileRecordsAndItsEnd) {
  float t = -1.0f;
  int status = 9;
  // Two records of 2 x 2 points; a line of four values gives its first three.
  TextUnit u = unit("1 2 1000 99\n3 4 1001\n5 6 1002\n7 8 1003\n11 12 1010\n13 14 1011\n15 16 1012\n17 18 1013\n");
  READ_MET_SINGLE(u, 2, 2, t, u_, v_, p_, 1.0f, status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(t, 0.0f);
  EXPECT_EQ(u_(1, 1), 1.0f);
  EXPECT_EQ(p_(1, 1), 1000.0f);
  EXPECT_EQ(u_(1, 2), 3.0f);  // the fourth value of line 1 was not taken
  EXPECT_EQ(v_(2, 2), 8.0f);
  READ_MET_SINGLE(u, 2, 2, t, u_, v_, p_, 1.0f, status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(t, 1.0f);
  EXPECT_EQ(p_(2, 2), 1013.0f);
  ConsoleCapture cap;
  READ_MET_SINGLE(u, 2, 2, t, u_, v_, p_, 1.0f, status);
  EXPECT_LT(status, 0);
  EXPECT_EQ(t, 2.0f);  // advanced before the read
  EXPECT_EQ(cap.lines(), (std::vector<std::string>{"", "WARNING: End of Meteorologic Single File Reached"}));
  EXPECT_NE(log_text().find("WARNING: End of Meteorologic Single File Reached"), std::string::npos);

  TextUnit bad = unit("1 2 x\n");
  ConsoleCapture cap2;
  READ_MET_SINGLE(bad, 2, 2, t, u_, v_, p_, 1.0f, status);
  EXPECT_GT(status, 0);
  EXPECT_EQ(cap2.lines(), std::vector<std::string>{"ERROR: Invalid format for Meteorologic Single File"});
}

TEST_F(MetReaders, FleetSpeedAndDirectionBecomeComponents) {
  float t = -1.0f;
  int status = 9;
  // From the north (0 degrees) blows towards the south; from the east (90) towards the west.
  TextUnit u = unit("2004080112\n10\n10\n10\n10\n0\n90\n180\n270\n");
  READ_MET_FLEET(u, 2, 2, t, u_, v_, status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(t, 12.0f);
  EXPECT_NEAR(u_(1, 1), 0.0f, 1e-5f);
  EXPECT_EQ(v_(1, 1), -10.0f);
  EXPECT_EQ(u_(1, 2), -10.0f);
  EXPECT_NEAR(v_(1, 2), 0.0f, 1e-5f);
  EXPECT_NEAR(v_(2, 1), 10.0f, 1e-5f);
  EXPECT_NEAR(u_(2, 2), 10.0f, 1e-5f);

  struct Case {
    const char* what;
    std::string text;
    bool end;
  };
  for (const Case& c : {Case{"end of the file", "", true}, Case{"a blank line at the end", "   \n", true},
                        Case{"the file ends in the directions", "2004080112\n10\n10\n10\n10\n0\n", true},
                        Case{"letters in the header", "2004AB0112\n", false},
                        Case{"a word for a speed", "2004080112\n10\nten\n", false}}) {
    SCOPED_TRACE(c.what);
    TextUnit f = unit(c.text);
    ConsoleCapture cap;
    READ_MET_FLEET(f, 2, 2, t, u_, v_, status);
    if (c.end) {
      EXPECT_LT(status, 0);
      EXPECT_EQ(cap.lines(), (std::vector<std::string>{"", "WARNING: End of Meteorologic Fleet File Reached"}));
    } else {
      EXPECT_GT(status, 0);
      EXPECT_EQ(cap.lines(), std::vector<std::string>{"ERROR: Invalid format for Meteorologic Fleet File"});
    }
    EXPECT_FALSE(f.is_open());
  }
}

class BlendedSeaWinds : public MetFieldTest {
 protected:
  // A day file of `slots` pairs: in slot k, u = 10 k + longitude / 100 and v = latitude / 100,
  // longitude fastest, latitudes from 89.75 down.
  std::string day_file(const std::string& name, int slots) {
    const std::string path = dir_.path(name);
    RecordWriter w(path, ByteOrder::Big);
    std::vector<float> u(static_cast<size_t>(kBlendedRows) * kBlendedCols), v(u.size());
    for (int k = 1; k <= slots; ++k) {
      size_t n = 0;
      for (int i = 1; i <= kBlendedRows; ++i)
        for (int j = 1; j <= kBlendedCols; ++j, ++n) {
          u[n] = 10.0f * static_cast<float>(k) + (0.25f * static_cast<float>(j - 1)) / 100.0f;
          v[n] = (89.75f - 0.25f * static_cast<float>(i - 1)) / 100.0f;
        }
      w.reals(u.data(), static_cast<int>(u.size()));
      w.reals(v.data(), static_cast<int>(v.size()));
    }
    EXPECT_TRUE(w.commit());
    return path;
  }
};

TEST_F(BlendedSeaWinds, TheSlotAtOrAfterTheHour) {
  Array2<float> u(kBlendedRows, kBlendedCols), v(kBlendedRows, kBlendedCols);
  day_file("bsw_20040801.bin", 2);
  const std::string pattern = dir_.path("bsw_YYYYMMDD.bin");
  int status = 9;
  {
    ConsoleCapture cap;
    READ_BLENDED_SEAWINDS(pattern, 3.0f, u, v, status);  // 00 and 06 read, 06 kept
    EXPECT_EQ(cap.lines(), std::vector<std::string>{" Reading Blended Sea Winds File: " + dir_.path("bsw_20040801.bin")});
  }
  EXPECT_EQ(status, 0);
  EXPECT_NEAR(u(1, 1), 20.0f, 1e-5f);
  EXPECT_NEAR(u(1, 41), 20.1f, 1e-5f);  // 10 degrees east
  EXPECT_NEAR(v(201, 1), 0.3975f, 1e-6f);
  {
    ConsoleCapture cap;
    READ_BLENDED_SEAWINDS(pattern, 0.0f, u, v, status);  // the 00 slot alone
  }
  EXPECT_NEAR(u(1, 1), 10.0f, 1e-5f);
  EXPECT_EQ(blended_day_file("winds/day.bin", 2004, 8, 1), "winds/20040801day.bin");

  // A day without its file stops the run: nothing to hold instead.
  const std::vector<std::string> lines =
      support::lines_of_stop([&] { READ_BLENDED_SEAWINDS(pattern, 30.0f, u, v, status); });
  EXPECT_EQ(lines.at(1), "ERROR: Wind/Pressure File: " + dir_.path("bsw_20040802.bin") + " not found");
}

// The global grid: 719 latitudes by 1440 longitudes; a cell at 10.1 E, 40.1 N gets the
// bilinear value of u = 20 + longitude / 100, v = latitude / 100 from the 06 slot (the first record
// is due at 5 h).
TEST_F(BlendedSeaWinds, GridAndInterpolationAtACell) {
  day_file("bsw_20040801.bin", 2);
  support::make_uniform_cart(1, 1, 100.0f);
  support::numerics_state();
  grid.xg(1) = 10.1f;
  grid.yg(1) = 40.1f;
  grid.gridproj.hdatum = 1;
  grid.gridproj.hsystem = 0;
  grid.gridproj.hunits = 4;
  WIND_DATA& w = wind;
  w.windfield_on = true;
  w.WINDFIELD_TYPE = 1;
  w.windfile = dir_.path("bsw_YYYYMMDD.bin");
  w.uwind.resize(grid.ncellsD);
  w.vwind.resize(grid.ncellsD);
  w.tauwindx.resize(grid.ncellsD);
  w.tauwindy.resize(grid.ncellsD);
  {
    ConsoleCapture cap;
    WINDPRESFIELD_INIT();
  }
  EXPECT_EQ(w.nrowwind, 719);
  EXPECT_EQ(w.ncolwind, 1440);
  EXPECT_EQ(w.ywind(1, 1), 89.75f);
  EXPECT_EQ(w.ywind(719, 1), -89.75f);
  EXPECT_EQ(w.xwind(1, 1440), 359.75f);
  EXPECT_EQ(w.twind2, 5.0f);
  EXPECT_NEAR(metfield.uwind2(1), 20.101f, 1e-5f);
  EXPECT_NEAR(metfield.vwind2(1), 0.401f, 1e-5f);
}

}  // namespace
}  // namespace tav::testing_met
