#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "core/fortran_format.h"
#include "services/run_records.h"
#include "steering/steering.h"
#include "wave/wave.h"
#include "wave_fixture.h"

namespace tav::testing {

namespace {

// Rows j = nj..1 of a field, i = 1..ni on each line.
std::string rows_text(int ni, int nj, const std::function<float(int, int)>& v) {
  std::ostringstream s;
  for (int j = nj; j >= 1; --j) {
    for (int i = 1; i <= ni; ++i) s << (i > 1 ? " " : "") << v(i, j);
    s << "\n";
  }
  return s.str();
}

}  // namespace

class DepthGrid : public WaveFixture {
 protected:
  void SetUp() override {
    WaveFixture::SetUp();
    fresh();
  }
  // A wave-only run's state before its depth grid.
  void fresh() {
    wave = WAVE_STATIC_ARRAYS{};
    run_control.runmode = RUN_WAVE_ONLY;
    wave.files.dep = "dep.in";
    wave.files.sur = "eta.in";
    clear_out();
  }
  // Reads the depth file `text` as the first call does.
  void read_depth(const std::string& text, int iwet = 0) {
    write("dep.in", text);
    wave.opt.iwet = iwet;
    ASSERT_TRUE(wave.dep_unit.open("dep.in"));
    wave_read_depth_grid();
  }
  std::string read_error(const std::string& text) {
    clear_out();
    EXPECT_EQ(stop_status([&] { read_depth(text); }), 1) << text;
    return out();
  }
};

TEST_F(DepthGrid, HeaderGivesTheCellSizes) {
  struct Row {
    std::string header;
    float dyc;
    bool message;
  } rows[] = {
      {"50 40 10", 10.0f, false},
      {"50 40 10 20", 20.0f, true},
      {"50,40,10,0", 10.0f, false},
      {"50 40 10 / 20", 10.0f, false},  // the list ends before dy
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.header);
    fresh();
    read_depth(r.header + "\n" + rows_text(50, 40, [](int i, int j) { return 1.0f; }));
    EXPECT_EQ(wave.NI, 50);
    EXPECT_EQ(wave.NJ, 40);
    EXPECT_EQ(wave.dx, 10.0f);
    for (int k = 1; k <= wave.dxc.size(); ++k) {
      ASSERT_EQ(wave.dxc(k), 10.0f) << k;
      ASSERT_EQ(wave.dyc(k), r.dyc) << k;
    }
    EXPECT_FLOAT_EQ(wave.xlen, 500.0f);
    EXPECT_FLOAT_EQ(wave.ylen, 40 * r.dyc);
    const std::string lines = r.message ? "\n Constant dx=" + list_item(10.0f) + "\n Constant dy=" + list_item(20.0f) + "\n" : "";
    EXPECT_EQ(out(), lines);
    EXPECT_FALSE(wave.dep_unit.is_open());
  }
  // A steered run also writes the lines to the log.
  fresh();
  run_control.runmode = RUN_STEERING;
  read_depth("2 2 10 20\n1 1\n1 1\n");
  EXPECT_NE(read("TAV_DIAG.txt").find("\n Constant dx=" + list_item(10.0f) + "\n Constant dy=" + list_item(20.0f)),
            std::string::npos);
}

// Land is held at most 20 m high; with iwet 1 anything shallower than 1 cm is land at -10 m. The
// statistics of column 1 see the values as read, those of the grid the clamped ones.
TEST_F(DepthGrid, ClampsAndStatistics) {
  struct Row {
    int iwet;
    float raw, stored;
  } rows[] = {
      {0, -25.0f, -20.0f}, {1, 0.005f, -10.0f}, {1, 0.01f, 0.01f}, {0, -5.0f, -5.0f},
      {1, -30.0f, -10.0f}, {0, 0.005f, 0.005f}, {0, -30.0f, -20.0f}, {1, 7.0f, 7.0f},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(std::to_string(r.iwet) + " " + std::to_string(r.raw));
    fresh();
    std::ostringstream s;
    s << "1 1 10\n" << r.raw << "\n";
    read_depth(s.str(), r.iwet);
    EXPECT_EQ(wave.depth(1, 1), r.stored);
    EXPECT_EQ(wave.depth0(1, 1), r.stored);
    EXPECT_EQ(wave.dbmin, std::min(r.raw, 10000.0f));
    EXPECT_EQ(wave.dbmax, std::max(r.raw, 0.0f));
    EXPECT_EQ(wave.dmin, std::min(r.stored, 10000.0f));
    EXPECT_EQ(wave.dmax, std::max(r.stored, 0.0f));
  }
}

TEST_F(DepthGrid, HeightConstants) {
  struct Row {
    std::string rows;
    float hcut, hlim;
  } rows[] = {
      {"2 3\n1 0\n", 0.001f, 0.78f * 2.0f},    // dmax 3
      {"2 3.5\n1 0\n", 0.05f, 0.78f * 2.0f},   // dmax 3.5 in column 2: hlim from column 1 only
      {"-30 0\n-1 0\n", 0.001f, 0.0f},         // dbmax starts at 0
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.rows);
    read_depth("2 2 10\n" + r.rows);
    EXPECT_EQ(wave.hcut, r.hcut);
    EXPECT_EQ(wave.hlim, r.hlim);
  }
}

TEST_F(DepthGrid, RowsSpanLinesAndDropTheRestOfTheirLast) {
  read_depth("3 2 10\n1 2\n3 99\n4,5,6 7 8\n");
  EXPECT_EQ(wave.depth(1, 2), 1.0f);
  EXPECT_EQ(wave.depth(3, 2), 3.0f);
  EXPECT_EQ(wave.depth(1, 1), 4.0f);
  EXPECT_EQ(wave.depth(3, 1), 6.0f);
}

TEST_F(DepthGrid, AnyGridSizeIsRead) {
  read_depth("3000 4 5\n" + rows_text(3000, 4, [](int i, int j) { return static_cast<float>(i + 10000 * j); }));
  EXPECT_EQ(wave.NI, 3000);
  EXPECT_EQ(wave.NJ, 4);
  EXPECT_EQ(wave.depth.size1(), 3000);
  EXPECT_EQ(wave.wave_hgt.size1(), 3002);
  EXPECT_EQ(wave.depth(3000, 1), 13000.0f);
  EXPECT_EQ(wave.depth(1, 4), 40001.0f);
  EXPECT_FLOAT_EQ(wave.xlen, 15000.0f);
}

// A header that cannot give a grid stops before any row is read (these files have none).
TEST_F(DepthGrid, BadHeaderStops) {
  const std::string cannot = "ERROR: Could not read NI, NJ and dx from the header of the depth file dep.in (record 1)\n";
  struct Row {
    std::string header, error;
  } rows[] = {
      {"0 3 10", "ERROR: The depth file dep.in gives a grid of NI = 0, NJ = 3 cells: both must be at least 1\n"},
      {"3 -1 10", "ERROR: The depth file dep.in gives a grid of NI = 3, NJ = -1 cells: both must be at least 1\n"},
      {"", cannot},
      {"3 2", cannot},
      {"3 x 10", cannot},
      {"3.5 2 10", cannot},
      {"3 2 0", "ERROR: The depth file dep.in gives a cell size dx =" + list_item(0.0f) + ": it must be above 0\n"},
      {"3 2 -10", "ERROR: The depth file dep.in gives a cell size dx =" + list_item(-10.0f) + ": it must be above 0\n"},
      {"3 2 nan", "ERROR: The depth file dep.in gives a cell size dx ="},
      {"3 2 10 abc", "ERROR: The fourth value of the header of the depth file dep.in is not a number\n"},
      {"3 2 10 -5",
       "ERROR: The depth file dep.in gives a cell size dy =" + list_item(-5.0f) + ": it must be 0, 999 or above 0\n"},
  };
  // The error line, from its start (a NaN prints as the library spells it).
  for (const Row& r : rows) EXPECT_EQ(read_error(r.header + "\n").rfind(r.error, 0), 0u) << r.header;
  EXPECT_NE(read("TAV_DIAG.txt").find("NJ = -1 cells"), std::string::npos);
}

TEST_F(DepthGrid, ShortOrBadRowStops) {
  struct Row {
    std::string text, error;
  } rows[] = {
      {"3 2 10\n1 2 3\n4 5\n", "ERROR: Could not read row j = 1 of the depth file dep.in: the file ends after record 3\n"},
      {"3 2 10\n1 2 3\n", "ERROR: Could not read row j = 1 of the depth file dep.in: the file ends after record 2\n"},
      {"3 2 10\n1 2 3\n4 x 6\n",
       "ERROR: Could not read row j = 1 of the depth file dep.in: record 3 holds a value that is not a finite number\n"},
      {"3 2 10\n1 2\ninf 3\n4 5 6\n",
       "ERROR: Could not read row j = 2 of the depth file dep.in: record 3 holds a value that is not a finite number\n"},
      {"3 2 10\n1,,3\n4 5 6\n",
       "ERROR: Could not read row j = 2 of the depth file dep.in: record 2 holds a value that is not a finite number\n"},
      // Counts far beyond the file stop there before the planes are sized (10^8 cells: 20 GB).
      {"20000 5000 10\n1 2 3\n4 5 6\n",
       "ERROR: Could not read row j = 5000 of the depth file dep.in: the file ends after record 3\n"},
      {"2147483647 2 10\n1 2 3\n",
       "ERROR: Could not read row j = 2 of the depth file dep.in: the file ends after record 2\n"},
  };
  for (const Row& r : rows) EXPECT_EQ(read_error(r.text), r.error) << r.text;
  // Through the whole program: exit status 1.
  write_inputs("run/bay.sim");
  write("run/dep.in", "3 2 10\n1 2 3\n4 5\n");
  EXPECT_EQ(run({"run/bay.sim"}), 1);
  EXPECT_TRUE(has_line("ERROR: Could not read row j = 1 of the depth file run/dep.in: the file ends after record 3"));
}

TEST_F(DepthGrid, VariableCellSizes) {
  read_depth("2 3 10 999\n1 1\n1 1\n1 1\n5 6\n7 8 9\n");
  EXPECT_EQ(out(), "\n *** Variable dx and dy arrays ***\n");
  EXPECT_EQ(wave.dxc(1), 5.0f);
  EXPECT_EQ(wave.dxc(2), 6.0f);
  EXPECT_EQ(wave.dxc(3), 10.0f);  // beyond the grid: dx
  EXPECT_EQ(wave.dyc(1), 7.0f);
  EXPECT_EQ(wave.dyc(3), 9.0f);
  EXPECT_EQ(wave.xlen, 11.0f);
  EXPECT_EQ(wave.ylen, 24.0f);

  // Lists that cannot be read whole give square cells of dx.
  for (const char* lists : {"5 6\n", "5 6\n7 8\n", "5 x\n7 8 9\n", "5 6\n7 0 9\n", ""}) {
    SCOPED_TRACE(lists);
    clear_out();
    read_depth(std::string("2 3 10 999\n1 1\n1 1\n1 1\n") + lists);
    EXPECT_EQ(out(), "\n*** Incomplete dx dy arrays ***\n  So switch to square cell grid\n");
    for (int k = 1; k <= wave.dxc.size(); ++k) {
      ASSERT_EQ(wave.dxc(k), 10.0f);
      ASSERT_EQ(wave.dyc(k), 10.0f);
    }
    EXPECT_EQ(wave.ylen, 30.0f);
  }

  // A steered run writes its own wording to the log.
  run_control.runmode = RUN_STEERING;
  read_depth("2 3 10 999\n1 1\n1 1\n1 1\n5 6\n7 8 9\n");
  EXPECT_NE(read("TAV_DIAG.txt").find("\n*** Variable dx & dy arrays ***\n\n"), std::string::npos);
}

// Water levels of 999 mark missing values: a single gap along j takes the mean of its
// neighbours, a side row copies its neighbour where the bed is flat, the rest count as 0.
TEST_F(DepthGrid, FirstWaterLevel) {
  // Column 1 (depth 5, 4, 3, 2, 1 for j = 1..5) and column 2 (6, 5, 5, 3, 3).
  const float d[2][5] = {{5, 4, 3, 2, 1}, {6, 5, 5, 3, 3}};
  const float wl[2][5] = {{999, 0.2f, 999, 0.4f, 0.5f}, {0.1f, 999, 999, 0.4f, 999}};
  const float filled[2][5] = {{0, 0.2f, 0.3f, 0.4f, 0.5f}, {0.1f, 0, 0, 0.4f, 0.4f}};
  const std::string depth_text =
      "2 5 10\n" + rows_text(2, 5, [&](int i, int j) { return d[i - 1][j - 1]; });
  // The levels in one free-format read, rows j = 5..1, two values per line here.
  write("eta.in", "levels of the first record, not read\n  2013110712 more\n" +
                      rows_text(2, 5, [&](int i, int j) { return wl[i - 1][j - 1]; }) + "after\n");
  read_depth(depth_text);
  for (int i = 1; i <= 2; ++i) {
    for (int j = 1; j <= 5; ++j) {
      SCOPED_TRACE(std::to_string(i) + "," + std::to_string(j));
      EXPECT_FLOAT_EQ(wave.wl_in(i, j), filled[i - 1][j - 1]);
      EXPECT_EQ(wave.wlev(i, j), wave.wl_in(i, j));
      EXPECT_EQ(wave.depth(i, j), d[i - 1][j - 1] + wave.wl_in(i, j));
      EXPECT_EQ(wave.depth0(i, j), d[i - 1][j - 1]);
    }
  }
  EXPECT_TRUE(wave.wl_unit.is_open());
  EXPECT_EQ(out(), "");

  // A steered run ignores the file: the coupling writes the level.
  run_control.runmode = RUN_STEERING;
  read_depth(depth_text);
  EXPECT_FALSE(wave.wl_unit.is_open());
  for (int i = 1; i <= 2; ++i) {
    for (int j = 1; j <= 5; ++j) {
      EXPECT_EQ(wave.wlev(i, j), 0.0f);
      EXPECT_EQ(wave.depth(i, j), d[i - 1][j - 1]);
    }
  }
}

TEST_F(DepthGrid, WaterLevelThatCannotBeReadIsIgnored) {
  for (const char* eta : {"", "title\n", "title\n1\n0.5 0.5\n0.5\n", "title\n1\n0.5 0.5\n0.5 x\n"}) {
    SCOPED_TRACE(eta);
    clear_out();
    write("eta.in", eta);
    read_depth("2 2 10\n1 2\n3 4\n");
    EXPECT_EQ(wave.depth(2, 2), 2.0f);
    EXPECT_EQ(wave.depth(1, 1), 3.0f);
    EXPECT_EQ(wave.wlev(1, 1), 0.0f);
    EXPECT_FALSE(wave.wl_unit.is_open());
    EXPECT_EQ(out(), "");
  }
  // A stamp line without a number is a read error.
  write("eta.in", "title\nno stamp\n0.5 0.5 0.5 0.5\n");
  EXPECT_EQ(read_error("2 2 10\n1 2\n3 4\n"),
            "ERROR: The time-stamp line of the water-level file eta.in (record 2) holds no number\n");
}

// Every later spectrum takes its depth from the next record of the water-level file, read with
// the depth file again; a record cut short is not applied.
TEST_F(DepthGrid, LaterRecords) {
  // One column of three rows, depth 3, 4, 5 for j = 1..3.
  const std::string depth_text = "1 3 10\n5\n4\n3\n";
  write("eta.in",
        "title\n1\n0.1 0.1 0.1\n"    // record 1: one read of all levels
        "2\n0.4\n999\n0.2\n"         // record 2: rows j = 3..1; the gap at j = 2 is filled
        "3\n0.5\n");                 // record 3 ends inside its rows
  read_depth(depth_text);
  EXPECT_FLOAT_EQ(wave.depth(1, 1), 3.1f);

  wave.spec_count = 1;  // the first spectrum keeps the first record
  wave_depth_of_spectrum();
  EXPECT_FLOAT_EQ(wave.depth(1, 1), 3.1f);

  wave.spec_count = 2;
  wave_depth_of_spectrum();
  EXPECT_FLOAT_EQ(wave.depth(1, 1), 3.2f);
  EXPECT_FLOAT_EQ(wave.depth(1, 2), 4.3f);
  EXPECT_FLOAT_EQ(wave.depth(1, 3), 5.4f);
  EXPECT_FLOAT_EQ(wave.wl_in(1, 2), 0.3f);

  wave.spec_count = 3;
  wave_depth_of_spectrum();
  EXPECT_FLOAT_EQ(wave.depth(1, 1), 3.2f);
  EXPECT_FLOAT_EQ(wave.depth(1, 3), 5.4f);
  EXPECT_FLOAT_EQ(wave.wl_in(1, 3), 0.4f);
  EXPECT_EQ(out(), "");

  // Later records clamp the depths they read again, as the first read did.
  write("eta.in", "title\n1\n0 0 0\n2\n0\n0\n0\n");
  read_depth("1 3 10\n5\n-30\n0.005\n", 1);
  wave.spec_count = 2;
  wave_depth_of_spectrum();
  EXPECT_EQ(wave.depth(1, 1), -10.0f);
  EXPECT_EQ(wave.depth(1, 2), -10.0f);
  EXPECT_EQ(wave.depth(1, 3), 5.0f);

  // Without a water-level file the depth of the first spectrum stays, with no level.
  std::filesystem::remove("eta.in");
  read_depth(depth_text);
  wave.wl_in(1, 1) = 0.7f;
  wave.spec_count = 2;
  wave_depth_of_spectrum();
  EXPECT_EQ(wave.depth(1, 1), 3.0f);
  EXPECT_EQ(wave.wl_in(1, 1), 0.0f);
}

// A steered run takes every spectrum's depth from depth0 and the level the coupling wrote; a dry
// flow cell (below -900) counts as level 0.
TEST_F(DepthGrid, SteeredDepthFromTheExchangePlanes) {
  write_inputs("waves/bay.sim");
  write("waves/dep.in", "2 1 10\n4 6\n");
  write("waves/eta.in", "title\n1\n5 5\n");  // ignored by a steered run
  run_control.runmode = RUN_STEERING;
  run_files.wavedir = "waves/";
  run_files.wavesimfile = "bay.sim";
  steering.nwaverec = 1;
  WAVE_MODEL();
  EXPECT_EQ(wave.depth(1, 1), 4.0f);
  EXPECT_EQ(wave.depth(2, 1), 6.0f);

  wave.wlev(1, 1) = -999.0f;
  wave.wlev(2, 1) = 0.5f;
  wave.depth0(2, 1) = 7.0f;  // the bed as the coupling hands it over
  steering.nwaverec = 2;
  WAVE_MODEL();
  EXPECT_EQ(wave.depth(1, 1), 4.0f);
  EXPECT_EQ(wave.wl_in(1, 1), 0.0f);
  EXPECT_EQ(wave.depth(2, 1), 7.5f);
}

}  // namespace tav::testing
