// The met grid and its coefficient cache: the cache's bytes read by an independent reader, its
// reuse and its replacement, the XY file, the debug dump, and the stops of the set-up.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "core/platform.h"
#include "core/record_file.h"
#include "met_field_fixture.h"
#include "support/stops.h"

namespace tav::testing_met {
namespace {

using support::ConsoleCapture;

// The cache tests need a fixed order of calls: grid_cards, MET_GRID_INIT, allocate_coefficients,
// then coefficients as often as wanted. The arrays must have their size and the cache file its
// name before WNDFL_INTPCOEF runs.
class MetGrid : public MetFieldTest {
 protected:
  // A met grid of 3 x 5 points 100 m apart over the basin, from the cards.
  void grid_cards() {
    wind.WINDFIELD_TYPE = 6;
    wind.nrowwind = 3;
    wind.ncolwind = 5;
    // y falls as the row number rises: row 3 lies at 200 - 2 x 100 = 0, and column 5 at x = 0 + 4
    // x 100 = 400, so the points span the 4 x 2 cells of the basin exactly.
    wind.ywind0 = 200.0f;
    wind.xwind0 = 0.0f;
    wind.dywind = wind.dxwind = 100.0f;
  }
  void allocate_coefficients() {
    // Must name the same file as cache() below, which looks for it in the test's own folder.
    wind.wndflcoeffile = run_files.flowdir + "Intpcoef_wndfl.bin";
    wind.iwndcell.resize(grid.ncellsD, 2);
    wind.iwndcell.fill(0);
    wind.wndwgt.resize(grid.ncellsD, 2, 2);
    wind.wndwgt.fill(0.0f);
  }
  // The captured lines are how a test tells the two paths apart: kCalculated when the coefficients
  // were computed and saved, kRead when the cache was accepted.
  std::vector<std::string> coefficients() {
    ConsoleCapture c;
    WNDFL_INTPCOEF();
    return c.lines();
  }
  std::string cache() const { return dir_.path("Intpcoef_wndfl.bin"); }
  // The cache as the independent reader prints it; empty when it refused the file.
  static std::string python_listing(const std::string& file) {
    // The error stream is merged into the output, so that a refusal by the reader shows up in the
    // failure message below.
    const std::string cmd = std::string("/usr/bin/python3 ") + TAV_SOURCE_DIR + "/tests/met/wndfl_cache.py '" + file + "' 2>&1";
    std::string text;
    FILE* p = popen(cmd.c_str(), "r");
    char buf[4096];
    while (p && fgets(buf, sizeof buf, p)) text += buf;
    // A pipe that could not be opened counts as -1 and fails the check just as a non-zero exit of
    // the reader does.
    const int status = p ? pclose(p) : -1;
    EXPECT_EQ(status, 0) << text;
    return text;
  }
  // Nine significant digits tell any two different floats apart, so equal text means equal values.
  // The reader's listing has to use the same format.
  static std::string format_g9(float v) {
    char b[32];
    std::snprintf(b, sizeof b, "%.9g", static_cast<double>(v));
    return b;
  }
};

const std::vector<std::string> kCalculated = {"", "Calculating wind-to-flow interpolation coefficients", "", "",
                                              " Saving wind-to-flow interpolation coefficients", ""};
const std::vector<std::string> kRead = {"", "Reading wind-to-flow interpolation coefficients", ""};

TEST_F(MetGrid, CacheIsWrittenReadAndReplaced) {
  grid_cards();
  MET_GRID_INIT();
  EXPECT_EQ(wind.ywind(3, 5), 0.0f);
  EXPECT_EQ(wind.xwind(3, 5), 400.0f);
  allocate_coefficients();
  EXPECT_EQ(coefficients(), kCalculated);
  EXPECT_FALSE(path_exists(temp_name_for(cache())));
  // Kept as copies, because the live arrays are zeroed further down and filled again from the
  // file.
  const Array2<int> idx = wind.iwndcell;
  const Array3<float> wgt = wind.wndwgt;
  // Cell 1 (50, 50) lies in the met cell of rows 2-3, columns 1-2, in the middle.
  EXPECT_EQ(idx(1, 1), 2);
  EXPECT_EQ(idx(1, 2), 1);
  // The cell centre is halfway between the rows at y 100 and 0 and between the columns at x 0 and
  // 100, so each corner weighs 0.5 x 0.5 = 0.25.
  EXPECT_NEAR(wgt(1, 1, 1), 0.25f, 1e-6f);

  // The bytes, read by a reader of its own: version 4, the counts, every cell's records.
  std::string expected = "version 4\ncounts " + std::to_string(grid.ncells) + " " + std::to_string(grid.ncellsD) + " 3 5\n";
  // Runs to ncellsD, not ncells: the dummy cells have their records in the file too.
  for (int i = 1; i <= grid.ncellsD; ++i) {
    expected += std::to_string(i) + " " + std::to_string(idx(i, 1)) + " " + std::to_string(idx(i, 2));
    // The first index runs fastest, (1,1), (2,1), (1,2), (2,2). The listing is compared as one
    // text, so this order matters.
    for (float v : {wgt(i, 1, 1), wgt(i, 2, 1), wgt(i, 1, 2), wgt(i, 2, 2)}) expected += " " + format_g9(v);
    expected += "\n";
  }
  EXPECT_EQ(python_listing(cache()), expected);

  // Read back as it was written.
  wind.iwndcell.fill(0);
  // With the arrays at zero, values left from the calculation cannot pass for values read from the
  // file.
  wind.wndwgt.fill(0.0f);
  EXPECT_EQ(coefficients(), kRead);
  EXPECT_NE(log_text().find("Reading wind-to-flow interpolation coefficients"), std::string::npos);
  for (int i = 1; i <= grid.ncellsD; ++i) {
    EXPECT_EQ(wind.iwndcell(i, 1), idx(i, 1));
    for (int a = 1; a <= 2; ++a)
      for (int b = 1; b <= 2; ++b) EXPECT_EQ(wind.wndwgt(i, a, b), wgt(i, a, b));
  }

  // Another version, one cell more, a file cut short: removed, computed and written anew.
  const std::string good = dir_.read("Intpcoef_wndfl.bin");
  // Replaces the whole file. The stream is a temporary, so it is flushed and closed at the end of
  // the statement, before the cache is opened again.
  auto rewrite = [&](const std::string& bytes) { std::ofstream(cache(), std::ios::binary) << bytes; };
  struct Case {
    const char* what;
    std::function<void()> damage;
  };
  // The damage goes by byte position: 4 is the version, 16 the low byte of the cell count (8
  // becomes 9), and 40 a met cell index, where 9 exceeds both the 3 rows and the 5 columns. A
  // change of the file's layout moves these positions.
  const std::vector<Case> cases = {
      {"version 3, whose weights mirrored points outside a cell", [&] { std::string b = good; b[4] = 3; rewrite(b); }},
      {"ncells + 1", [&] { std::string b = good; b[16] = static_cast<char>(b[16] + 1); rewrite(b); }},
      {"cut short", [&] { rewrite(good.substr(0, good.size() - 10)); }},
      {"a met cell outside the grid", [&] { std::string b = good; b[40] = 9; rewrite(b); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.damage();
    EXPECT_EQ(coefficients(), kCalculated);
    // Each case damages a fresh copy of the good bytes, and the rewritten file must equal them
    // exactly, so the calculation and the writing have to be repeatable to the bit.
    EXPECT_EQ(dir_.read("Intpcoef_wndfl.bin"), good);
  }
}

TEST_F(MetGrid, XyFileFromTheFlowDirectoryAndTheDebugDump) {
  grid_cards();
  wind.windxyflag = true;
  wind.windxyfile = "points.xy";
  std::string text;
  // One line per point, the column running fastest: x, y and a third value that the grid does not
  // take. Point (2, 3) is the line "30 2 99".
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 5; ++j) text += std::to_string(10 * j) + " " + std::to_string(i) + " 99\n";
  write("points.xy", text);
  // The dump goes to the working directory.
  const std::filesystem::path here = std::filesystem::current_path();
  // The working directory belongs to the whole process. It is put back before the checks that
  // follow, as a failed ASSERT leaves the test at once.
  std::filesystem::current_path(dir_.path());
  MET_GRID_INIT();
  EXPECT_FALSE(path_exists("wind_grid.xyz"));
  run_control.debugmode = true;
  MET_GRID_INIT();
  const std::string dump = dir_.read("wind_grid.xyz");
  std::filesystem::current_path(here);
  // MET_GRID_INIT has run twice by now, and the folder must still stand in front of the name only
  // once.
  EXPECT_EQ(wind.windxyfile, dir_.path("points.xy"));
  EXPECT_EQ(wind.xwind(2, 3), 30.0f);
  EXPECT_EQ(wind.ywind(3, 1), 3.0f);
  const std::vector<std::string> lines = support::split_lines(dump);
  ASSERT_EQ(lines.size(), 15u);
  // Index 7 is (2 - 1) x 5 + (3 - 1), counted from zero. z starts at 1 so that a line without a
  // third value cannot pass for the expected 0.
  std::istringstream l(lines[7]);  // row 2, column 3
  float x = 0, y = 0, z = 1;
  l >> x >> y >> z;
  EXPECT_EQ(x, 30.0f);
  EXPECT_EQ(y, 2.0f);
  EXPECT_EQ(z, 0.0f);
}

TEST_F(MetGrid, SetUpStops) {
  struct Case {
    const char* what;
    std::string cards;
    std::vector<std::string> files;  // name, content pairs
    std::vector<std::string> lines;  // the console lines expected (in order, from the first)
  };
  const std::string fd = dir_.dir();
  // Each case gives just enough cards and files to reach its own check. The sizes test the
  // arithmetic too: 65536 x 65536 is 2^32, which wraps to 0 in 32 bits. In the last case the met
  // points start at x 200, so the cell centres at 50 and 150 in both rows are outside, 4 of 8.
  const std::vector<Case> cases = {
      {"no time increment", "WIND_PRESSURE_SINGLE_FILE met.dat\nWIND_GRID_PARAMETERS 2 2 0 0 1 1\n",
       {"met.dat", "1 2 3\n"}, {"ERROR: Must specify wind time increment", "Press any key to continue."}},
      {"no grid size", "WIND_PRESSURE_SINGLE_FILE met.dat\nWIND_TIME_INCREMENT 1 hrs\n", {"met.dat", "1 2 3\n"},
       {"ERROR: Must specify wind grid size", "Press any key to continue."}},
      {"no XY file",
       "WIND_PRESSURE_SINGLE_FILE met.dat\nWIND_GRID_PARAMETERS 2 2 0 0 1 1\nWIND_TIME_INCREMENT 1 hrs\n"
       "WIND_PRESSURE_XY_FILE pts.xy\n",
       {"met.dat", "1 2 3\n1 2 3\n1 2 3\n1 2 3\n"},
       {"ERROR: Wind location file: " + fd + "pts.xy not found", "  Press any key to continue."}},
      {"no field file", "WIND_PRESSURE_SINGLE_FILE met.dat\n", {},
       {"ERROR: Wind/Pressure File: " + fd + "met.dat not found", "  Press any key to continue."}},
      {"no Oceanweather pressure file", "OCEANWEATHER_WIND_FILE s.win\nOCEANWEATHER_PRES_FILE s.pre\n", {"s.win", "t\n"},
       {"ERROR: Wind/Pressure File: " + fd + "s.pre not found", "  Press any key to continue."}},
      {"pressure without wind", "OCEANWEATHER_PRES_FILE s.pre\n", {"s.pre", "t\n"},
       {"ERROR: Cannot have variable pressure field without variable wind field", "  Press any key to continue."}},
      {"Oceanweather title unreadable", "OCEANWEATHER_WIND_FILE s.win\n", {"s.win", ""},
       {"ERROR: Could not read " + fd + "s.win, line 1", "  Press any key to continue."}},
      {"Oceanweather first header unreadable", "OCEANWEATHER_WIND_FILE s.win\n",
       {"s.win", "title\niLat= 1x5iLong= 121DX=0.2500DY=0.2500SWLat=22.00000SWLon=-98.0000DT=200408010000\n"},
       {"ERROR: Could not read " + fd + "s.win, line 2", "  Press any key to continue."}},
      {"Oceanweather without a header", "OCEANWEATHER_WIND_FILE s.win\n", {"s.win", "title\n"},
       {"ERROR: Could not read " + fd + "s.win, line 2", "  Press any key to continue."}},
      {"XY line unreadable",
       "WIND_PRESSURE_SINGLE_FILE met.dat\nWIND_GRID_PARAMETERS 1 2 0 0 1 1\nWIND_TIME_INCREMENT 1 hrs\n"
       "WIND_PRESSURE_XY_FILE pts.xy\n",
       {"met.dat", "1 2 3\n1 2 3\n", "pts.xy", "0 0\nzero 1\n"},
       {"ERROR: Could not read " + fd + "pts.xy, line 2", "  Press any key to continue."}},
      {"XY file short",
       "WIND_PRESSURE_SINGLE_FILE met.dat\nWIND_GRID_PARAMETERS 1 2 0 0 1 1\nWIND_TIME_INCREMENT 1 hrs\n"
       "WIND_PRESSURE_XY_FILE pts.xy\n",
       {"met.dat", "1 2 3\n1 2 3\n", "pts.xy", "0 0\n"},
       {"ERROR: Could not read " + fd + "pts.xy, line 2", "  Press any key to continue."}},
      // A grid of more points than the file has values for one record sizes nothing.
      {"grid beyond its file", "WIND_PRESSURE_SINGLE_FILE met.dat\nWIND_GRID_PARAMETERS 65536 65536 0 0 1 1\n"
       "WIND_TIME_INCREMENT 1 hrs\n",
       {"met.dat", "1 2 3\n1 2 3\n"},
       {"ERROR: The met grid holds more points than its file: " + fd + "met.dat",
        "  65536 x 65536 points need 3 values each a record; the file holds 6 values.", "  Press any key to continue."}},
      {"fleet grid at the int limit", "WIND_FLEET_FILE f.wnd\nWIND_GRID_PARAMETERS 2147483647 2147483647 0 0 1 1\n",
       {"f.wnd", "2004080100\n1\n2\n"},
       {"ERROR: The met grid holds more points than its file: " + fd + "f.wnd",
        "  2147483647 x 2147483647 points need 2 values each a record; the file holds 3 values.",
        "  Press any key to continue."}},
      // Cells the met grid does not reach take the default pressure, which nothing gave.
      {"cells outside the met grid",
       "WIND_PRESSURE_SINGLE_FILE met.dat\nWIND_GRID_PARAMETERS 2 2 250 200 300 500\nWIND_TIME_INCREMENT 1 hrs\n",
       {"met.dat", "1 2 1000\n1 2 1000\n1 2 1000\n1 2 1000\n"},
       {"ERROR: The met grid does not cover 4 of the 8 flow cells",
        "  Give DEFAULT_PRESSURE (mb) in the met field block for them.", "  Press any key to continue."}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Files of the case before would otherwise satisfy a case that needs one to be absent, and an
    // old log could satisfy the log check.
    dir_.clear();
    WIND_DEFAULT();
    metfield = MET_FIELD_DATA{};
    for (size_t k = 0; k + 1 < c.files.size(); k += 2) write(c.files[k], c.files[k + 1]);
    // No card may be left over, so that the stop comes from the set-up and not from a card that
    // was not understood.
    ASSERT_EQ(cards(c.cards), std::vector<std::string>{});
    const std::vector<std::string> lines = support::lines_of_stop([] { WIND_INIT(); });
    ASSERT_GE(lines.size(), c.lines.size());
    // The expected lines are matched against the end of the output, so the set-up may print other
    // lines before its error. The size check above keeps the iterator from running past the
    // beginning.
    EXPECT_EQ(std::vector<std::string>(lines.end() - static_cast<long>(c.lines.size()), lines.end()), c.lines);
    // The log has the error too.
    EXPECT_NE(log_text().find(c.lines[0]), std::string::npos);
  }
}

}  // namespace
}  // namespace tav::testing_met
