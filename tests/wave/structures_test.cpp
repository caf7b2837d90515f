// The structure file: what each kind of line does to the depth and the lists, the run-up cells
// (automatic search or the file's kind-2 lines), the summary, and the bad lines that stop the run.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "wave_fixture.h"

namespace tav::testing {
namespace {

class Structures : public WaveFixture {
 protected:
  // A grid of ni x nj cells, `depth` deep, the water level `level`; the structure file's text.
  void load(const std::string& text, int ni = 30, int nj = 30, float depth = 3.0f, float level = 0.0f,
            const std::function<void()>& more = {}) {
    wave = WAVE_STATIC_ARRAYS{};
    wave_alloc(ni, nj);
    wave.NI = ni;
    wave.NJ = nj;
    wave.depth.fill(depth);
    wave.wl_in.fill(level);
    wave.dmin = depth;
    if (more) more();
    write("struct.dat", text);
    ASSERT_TRUE(wave.struct_unit.open("struct.dat"));
    clear_out();
    wave_read_structures();
  }
};

// One fixture per kind of line; `check` looks at the depth and the lists that follow.
TEST_F(Structures, LinesOfEachKind) {
  struct Case {
    const char* what;
    std::string file;
    float depth, level;
    std::function<void()> prepare;
    std::function<void(const WAVE_STATIC_ARRAYS&)> check;
  };
  auto no_lists = [](const WAVE_STATIC_ARRAYS& w) {
    EXPECT_TRUE(w.breakwaters.empty() && w.features.empty() && w.mounds.empty() && w.runup.empty());
  };
  const std::vector<Case> cases = {
      {"i and j alone: land at -10", "1\n10 20\n", 3.0f, 0.0f, {},
       [](const WAVE_STATIC_ARRAYS& w) {
         EXPECT_EQ(w.depth(10, 20), -10.0f);
         ASSERT_EQ(w.features.size(), 1u);
         EXPECT_EQ(w.features[0].i, 10);
         EXPECT_EQ(w.features[0].j, 20);
         EXPECT_EQ(w.features[0].value, -10.0f);
       }},
      {"reef and trench", "2\n5 5 1 -2.5\n6 6 0 3.0\n", 1.0f, 0.0f, {},
       [](const WAVE_STATIC_ARRAYS& w) {
         EXPECT_EQ(w.depth(5, 5), -2.5f);
         EXPECT_EQ(w.depth(6, 6), 3.0f);
         EXPECT_EQ(w.features.size(), 2u);
       }},
      {"floating: draft beyond the depth, draft below 5 cm", "2\n4 4 3 2.0\n5 5 3 0.04\n", 1.5f, 0.0f, {}, no_lists},
      {"floating: listed, depth kept", "1\n4 4 3 1.0\n", 4.0f, 0.0f, {},
       [](const WAVE_STATIC_ARRAYS& w) {
         ASSERT_EQ(w.breakwaters.size(), 1u);
         EXPECT_EQ(w.breakwaters[0].kind, 3);
         EXPECT_EQ(w.breakwaters[0].value, 1.0f);
         EXPECT_EQ(w.breakwaters[0].prior, 0.0f);
         EXPECT_EQ(w.depth(4, 4), 4.0f);
       }},
      {"porous: prior depth, the value plus the level", "1\n7 8 6 5.0\n", 3.0f, 0.25f, {},
       [](const WAVE_STATIC_ARRAYS& w) {
         ASSERT_EQ(w.breakwaters.size(), 1u);
         EXPECT_EQ(w.breakwaters[0].prior, 3.0f);
         EXPECT_EQ(w.depth(7, 8), 5.25f);
       }},
      {"permeable and higher kinds below 5 cm are ignored", "2\n7 8 7 0.04\n7 9 9 0.0\n", 3.0f, 0.0f, {}, no_lists},
      {"mounds: crest -1, and kind 5 without a crest", "2\n3 3 4 -1.0\n4 4 5\n", 3.0f, 0.0f, {},
       [](const WAVE_STATIC_ARRAYS& w) {
         EXPECT_EQ(w.depth(3, 3), 1.0f);
         EXPECT_EQ(w.depth(4, 4), 3.0f);
         ASSERT_EQ(w.mounds.size(), 2u);
         EXPECT_EQ(w.mounds[0].crest, -1.0f);
         EXPECT_EQ(w.mounds[1].kind, 5);
         EXPECT_EQ(w.mounds[1].crest, -3.0f);
       }},
      {"run-up: a top of 2 m, and no top", "2\n2 2 2 2.0\n3 3 2 -1\n", 0.5f, 0.0f, {},
       [](const WAVE_STATIC_ARRAYS& w) {
         EXPECT_EQ(w.depth(2, 2), -2.0f);
         EXPECT_EQ(w.depth(3, 3), 0.5f);
         ASSERT_EQ(w.runup.size(), 2u);
         EXPECT_EQ(w.runup[0].height, 2.0f);
         EXPECT_EQ(w.runup[1].height, -0.5f);
         EXPECT_EQ(w.opt.irs, 2);
       }},
      {"five announced, three given; j = 0 skipped; a cell twice", "5\n1 0 1 -4\n2 2 1 -1\n2 2 1 -1\n", 3.0f, 0.0f, {},
       [](const WAVE_STATIC_ARRAYS& w) {
         EXPECT_EQ(w.features.size(), 2u);
         EXPECT_EQ(w.depth(1, 1), 3.0f);
         EXPECT_EQ(w.opt.irs, 0);
       }},
      {"a first line without a count", "none\n1 1 1 -4\n", 3.0f, 0.0f, {}, no_lists},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    load(c.file, 30, 30, c.depth, c.level, c.prepare);
    c.check(wave);
  }
}

// Groups in table order, each with a blank line, its heading and its count; the run-up count line
// ends in two blanks on the console and none in the log of a steered run.
TEST_F(Structures, Summary) {
  run_control.runmode = RUN_STEERING;
  diag_create();
  load("5\n4 4 7 4.0\n2 2 2 1.0\n1 1 0 -1\n5 5 3 1.0\n6 6 4 -1\n");
  const std::vector<std::string> want_con = {
      "",
      "*** Land/reef/trench feature ***",
      "   (need feature depth info,",
      "    can be negative for land)",
      "Total Struc 1 Cell(s)=           1",
      "",
      "*** Wave run-up calculation ***",
      "    (input max beach height,",
      "     or top structure elev.,",
      "     no effect if elev < 0 m)",
      "Total Struc 2 Cell(s)=  " + std::string("           1"),
      "",
      "*** Floating Breakwater ***",
      "    (need average draft",
      "     < depth & > 0.05 m)",
      "Total Struc 3 Cell(s)=           1",
      "",
      "*** Normal Permeable Breakwater ***",
      "    (need without-breakwater",
      "     depth & > 0.05 m)",
      "Total Struc 7 Cell(s)=           1",
      "",
      "*** Bottom-mound Breakwater ***",
      "    (input crest elevation,",
      "     can be submerged < 0 m)",
      "Total Struc 4/5 Cell(s)=           1",
  };
  EXPECT_EQ(out_lines(), want_con);
  EXPECT_EQ(count_line(read("TAV_DIAG.txt"), "Total Struc 2 Cell(s)=           1"), 1);
  EXPECT_EQ(count_line(read("TAV_DIAG.txt"), "*** Bottom-mound Breakwater ***"), 1);
}

// A cell outside the grid, or a kind or value that is not a number: the file, the line and the
// cell (or the text), and exit status 1; the lines are checked only once used.
TEST_F(Structures, BadLinesStop) {
  struct Case {
    const char* what;
    std::string file;
    std::string want;
  };
  const std::vector<Case> cases = {
      {"column beyond NI", "2\n1 1 1 -1\n31 5 1 -1\n",
       "ERROR: Line 3 of the structure file struct.dat gives the cell i =          31, j =           5 outside the "
       "grid of          30 x          30 cells"},
      {"negative row", "1\n4 -2 6 5.0\n",
       "ERROR: Line 2 of the structure file struct.dat gives the cell i =           4, j =          -2 outside the "
       "grid of          30 x          30 cells"},
      {"run-up line outside", "1\n40 40 2 1.0\n",
       "ERROR: Line 2 of the structure file struct.dat gives the cell i =          40, j =          40 outside the "
       "grid of          30 x          30 cells"},
      {"a value that is not a number", "1\n4 4 1 deep\n",
       "ERROR: The kind or value of line 2 of the structure file struct.dat is not a number: 4 4 1 deep"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto got = support::lines_of_stop([&] { load(c.file); });
    ASSERT_FALSE(got.empty());
    EXPECT_EQ(got.front(), c.want);
  }
}

// irunup 1 over a grid with land finds the beach (-3 < depth < 0.05) row by row and leaves the
// kind-2 lines; without land the kind-2 lines count. Neither has a capacity.
TEST_F(Structures, RunupCells) {
  load("1\n1 1 2 5.0\n", 4, 2, 3.0f, 0.0f, [] {
    wave.opt.irunup = 1;
    const float row1[] = {-5.0f, -2.9f, 0.0f, 0.05f}, row2[] = {0.049f, -3.0f, 1.0f, -0.5f};
    for (int i = 1; i <= 4; ++i) {
      wave.depth(i, 1) = row1[i - 1];
      wave.depth(i, 2) = row2[i - 1];
    }
    wave.dmin = -5.0f;
  });
  EXPECT_TRUE(has_line("*** Automatic Runup trigger ***"));
  std::vector<std::vector<float>> got;
  for (const WaveRunupCell& r : wave.runup) got.push_back({float(r.i), float(r.j), r.height});
  const std::vector<std::vector<float>> want = {{2, 1, 2.9f}, {3, 1, -0.0f}, {1, 2, -0.049f}, {4, 2, 0.5f}};
  EXPECT_EQ(got, want);
  EXPECT_EQ(wave.depth(1, 1), -5.0f);  // the file's kind-2 line is not read
  EXPECT_EQ(wave.opt.irs, 2);

  // No land (dmin -0.01): the file's lines.
  load("1\n1 1 2 5.0\n", 4, 2, 3.0f, 0.0f, [] {
    wave.opt.irunup = 1;
    wave.dmin = -0.01f;
  });
  EXPECT_FALSE(has_line("*** Automatic Runup trigger ***"));
  ASSERT_EQ(wave.runup.size(), 1u);
  EXPECT_EQ(wave.runup[0].height, 5.0f);

  // 90 000 lines of the file, and 90 000 beach cells found.
  std::string many = "90000\n";
  for (int j = 1; j <= 300; ++j)
    for (int i = 1; i <= 300; ++i) many += std::to_string(i) + " " + std::to_string(j) + " 2 1.0\n";
  load(many, 300, 300);
  EXPECT_EQ(wave.runup.size(), 90000u);
  EXPECT_EQ(wave.nrunup, 90000);
  EXPECT_EQ(wave.runup.back().i, 300);
  EXPECT_TRUE(has_line("Total Struc 2 Cell(s)=         90000"));
  load("0\n", 300, 300, -1.0f, 0.0f, [] { wave.opt.irunup = 1; });
  EXPECT_EQ(wave.runup.size(), 90000u);
}

}  // namespace
}  // namespace tav::testing
