// The set-up processing of the output step (irs 2): levels and surface of each cell against the
// depth file read again, the first view handed to the second through "setup.dat", and the three
// sections of "setup.wav".
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "services/run_records.h"
#include "wave_fixture.h"

namespace tav::testing {
namespace {

class SetupFiles : public WaveFixture {
 protected:
  // A user grid of ni x nj cells, depth 3 m in "dep.in", marched in orientation `code` (no
  // output files), irs 2.
  void grid(int ni, int nj, int code = 0, float depth = 3.0f) {
    WAVE_STATIC_ARRAYS& w = wave;
    run_control.runmode = RUN_WAVE_ONLY;
    w.opt.irs = 2;
    w.files.dep = "dep.in";
    depth_file(ni, nj, [depth](int, int) { return depth; });
    w.NI = ni;
    w.NJ = nj;
    w.dx = 10.0f;
    wave_alloc(ni, nj);
    wave_orient(code);
    wave_exchange_dims(code % 2 == 1);
    wave_wl_in_to_frame();
    w.dep.fill(depth);
    w.icell.fill(1);
    w.hsin = 1.0f;
  }
  void depth_file(int ni, int nj, const std::function<float(int, int)>& d) {
    std::string t = std::to_string(ni) + " " + std::to_string(nj) + " 10.0\n";
    for (int j = nj; j >= 1; --j) {
      for (int i = 1; i <= ni; ++i) t += std::to_string(d(i, j)) + " ";
      t += "\n";
    }
    write("dep.in", t);
  }
};

// One cell at a time (the others calm and at zero): what its level and surface become.
TEST_F(SetupFiles, LevelAndSurfaceOfACell) {
  struct Case {
    const char* what;
    int i, j;
    float E, H, dep, D, tide;
    int irunup, icell_ahead;
    float wl, surf, dep_after;
  };
  const std::vector<Case> cases = {
      {"column 1, shallower than the incident height", 1, 2, 0.0f, 1.0f, 0.1f, -0.2f, 0.0f, 0, 1, 0.5f, 1.0f, 0.5f},
      {"the same cell with a tide", 1, 2, 0.0f, 1.0f, 0.1f, -0.2f, 0.25f, 0, 1, 0.75f, 1.25f, 0.5f},
      {"interior wet cell: 2.5 E", 3, 2, 0.2f, 0.1f, 3.0f, 3.0f, 0.5f, 0, 1, 0.7f, 1.0f, 3.0f},
      {"interior, level 0.01: no edge rule", 3, 2, 0.01f, 0.1f, 3.0f, 3.0f, 0.0f, 0, 1, 0.01f, 0.06f, 3.0f},
      {"interior without waves", 3, 2, 0.2f, 0.0f, 3.0f, 3.0f, 0.0f, 0, 1, 0.2f, 0.0f, 3.0f},
      {"small waves on a calm level", 3, 2, 0.0f, 0.2f, 3.0f, 3.0f, 0.5f, 0, 1, 0.0f, 0.0f, 3.0f},
      {"edge row, neighbours calm", 3, 1, 0.2f, 0.1f, 3.0f, 3.0f, 0.0f, 0, 1, 0.2f, 0.5f, 3.0f},
      {"edge row, wall ahead", 3, 1, 0.2f, 0.1f, 3.0f, 3.0f, 0.0f, 0, 2, 0.2f, 0.25f, 3.0f},
      {"level below the user's bed", 3, 2, 0.1f, 1.0f, 0.4f, -1.0f, 0.0f, 0, 1, 1.4f, 0.6f, 0.4f},
      {"run-up option 2: no tide in the surface", 3, 2, 0.2f, 0.1f, 3.0f, 3.0f, 0.5f, 2, 1, 0.2f, 0.5f, 3.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    grid(5, 3);
    WAVE_STATIC_ARRAYS& w = wave;
    depth_file(5, 3, [&c](int i, int j) { return i == c.i && j == c.j ? c.D : 3.0f; });
    w.opt.irunup = c.irunup;
    w.sptide = c.tide;
    w.wl_in(c.i, c.j) = c.E;
    w.wave_hgt(c.i, c.j) = c.H;
    w.dep(c.i, c.j) = c.dep;
    w.icell(c.i + 1, c.j) = c.icell_ahead;
    wave_setup_processing();
    EXPECT_NEAR(w.wl_in(c.i, c.j), c.wl, 1e-6f);
    EXPECT_NEAR(w.surf_out(c.i, c.j), c.surf, 1e-6f);
    EXPECT_NEAR(w.dep(c.i, c.j), c.dep_after, 1e-6f);
    EXPECT_EQ(w.surf_out(5, 3), 0.0f);
  }
  // The edge rule looks at the neighbours as the loop has left them: all three at 0.01 or more.
  grid(5, 3);
  WAVE_STATIC_ARRAYS& w = wave;
  for (int i = 2; i <= 4; ++i) w.wl_in(i, 1) = 0.2f;
  w.wl_in(3, 2) = 0.2f;
  for (int i = 2; i <= 4; ++i) w.wave_hgt(i, 1) = 0.1f;
  wave_setup_processing();
  EXPECT_NEAR(w.surf_out(3, 1), 0.25f, 1e-6f);
}

// The structures go into the depth read again, and the cell of the user's grid is found with the
// inverse orientation map: in orientation 2 working cell (1, 2) is user cell (5, 2).
TEST_F(SetupFiles, DepthFileWithStructuresAndOrientation) {
  grid(5, 3, 2);
  WAVE_STATIC_ARRAYS& w = wave;
  depth_file(5, 3, [](int i, int j) { return i == 5 && j == 2 ? -0.2f : 3.0f; });
  w.dep(1, 2) = 0.1f;
  w.wave_hgt(1, 2) = 1.0f;
  w.dep(3, 2) = 0.1f;
  w.wave_hgt(3, 2) = 1.0f;
  w.features = {{3, 2, -5.0f}};
  wave_setup_processing();
  EXPECT_EQ(w.depth_file(5, 2), -0.2f);
  EXPECT_EQ(w.depth_file(3, 2), -5.0f);
  // Both cells get the level of half their height (and that depth); the land feature lifts the
  // level above its bed: 0.5 + 5.
  EXPECT_NEAR(w.wl_in(1, 2), 0.5f, 1e-6f);
  EXPECT_NEAR(w.wl_in(3, 2), 5.5f, 1e-5f);

  w.runup = {{1, 1, 2.0f}};
  w.mounds = {{2, 1, 4, -1.5f, 0.0f, 0}};
  wave_setup_processing();
  EXPECT_EQ(w.depth_file(1, 1), -2.0f);
  EXPECT_EQ(w.depth_file(2, 1), 1.5f);
}

// A depth file gone, or of another grid, stops the run with the file's name.
TEST_F(SetupFiles, DepthFileErrors) {
  grid(5, 3);
  std::filesystem::remove("dep.in");
  auto got = support::lines_of_stop([] { wave_setup_processing(); });
  ASSERT_FALSE(got.empty());
  EXPECT_EQ(got.front(), "ERROR: Could not open the depth file dep.in");
  depth_file(4, 3, [](int, int) { return 1.0f; });
  got = support::lines_of_stop([] { wave_setup_processing(); });
  ASSERT_FALSE(got.empty());
  EXPECT_NE(got.front().find("ERROR: The header of the depth file dep.in"), std::string::npos);
  write("dep.in", "5 3 10.0\n1 1 1 1 1\n1 1\n");
  got = support::lines_of_stop([] { wave_setup_processing(); });
  ASSERT_FALSE(got.empty());
  EXPECT_NE(got.front().find("ERROR: Could not read row j = 2 of the depth file dep.in"), std::string::npos)
      << got.front();
}

// Two views: pass 1 saves its stamp and fields; pass 2 restores the stamp exactly and keeps the
// larger level, surface and breaking flag of the first view's cell (turned half a turn). A
// single view never opens "setup.dat".
TEST_F(SetupFiles, FirstViewThroughTheScratchFile) {
  grid(4, 3);
  WAVE_STATIC_ARRAYS& w = wave;
  w.pass_no = 0;
  wave_setup_processing();
  EXPECT_FALSE(exists("setup.dat"));

  w.pass_no = 1;
  w.spec_stamp = {2026121, 1500};
  w.wl_in(1, 1) = 0.25f;   // reaches cell (4, 3) of pass 2
  w.wave_hgt(1, 1) = 0.2f;
  w.brk_flag(1, 1) = 1;
  w.wl_in(2, 3) = -0.125f;  // reaches cell (3, 1)
  w.wave_hgt(2, 3) = 0.0f;
  wave_setup_processing();
  ASSERT_TRUE(exists("setup.dat"));
  EXPECT_EQ(read("setup.dat").substr(0, 14), "202612101500\n ");

  grid(4, 3);
  w.pass_no = 2;
  w.spec_stamp = {7, 7};
  w.wl_in(4, 3) = 0.1f;
  w.wave_hgt(4, 3) = 0.2f;
  w.wl_in(3, 1) = -0.5f;
  wave_setup_processing();
  EXPECT_EQ(w.spec_stamp.high, 2026121);
  EXPECT_EQ(w.spec_stamp.low, 1500);
  // Pass 1's cell: level 0.25 and surface 0.35; pass 2's own: 0.1 and 0.2.
  EXPECT_NEAR(w.wl_in(4, 3), 0.25f, 1e-6f);
  EXPECT_NEAR(w.surf_out(4, 3), 0.35f, 1e-6f);
  EXPECT_EQ(w.brk_flag(4, 3), 1);
  EXPECT_EQ(w.brk_flag(1, 1), 0);
  EXPECT_NEAR(w.wl_in(3, 1), -0.125f, 1e-6f);

  // A scratch file cut short stops the run.
  write("setup.dat", "202612101500\n 0.1 0.2\n");
  const auto got = support::lines_of_stop([] { wave_setup_processing(); });
  ASSERT_FALSE(got.empty());
  EXPECT_NE(got.front().find("setup.dat"), std::string::npos) << got.front();
}

// "setup.wav" of a 20 x 3 grid: the stamp line, then per user row from the top the levels
// (16F7.3), the surfaces (16F9.4) and the directions (16F6.0), turned back by half a turn
// where the level falls.
TEST_F(SetupFiles, SetupFileOfA20By3Grid) {
  grid(20, 3);
  WAVE_STATIC_ARRAYS& w = wave;
  w.setup_out.open("setup.wav");
  w.setup_out.line(wave_grid_header());
  w.setup_out.commit();
  w.hsin = 0.0f;
  for (int j = 1; j <= 3; ++j) {
    for (int i = 1; i <= 20; ++i) {
      w.wl_in(i, j) = (i == 7 && j == 2) ? -0.3f : 0.001f * static_cast<float>(i + 20 * (j - 1));
      w.wave_hgt(i, j) = 0.1f * static_cast<float>(j);
      w.wave_dir(i, j) = i == 7 && j == 2 ? 20.0f : static_cast<float>(i - 10);
    }
  }
  w.spec_stamp = {20131, 712};
  wave_setup_processing();
  wave_setup_record();
  w.setup_out.flush();
  EXPECT_EQ(read("setup.wav"), read(std::string(TAV_TEST_DATA) + "/setup_20x3.txt"));
}

// The stamp line of a set-up record: a chained cycle's number; I7, I6 with the last digit of the
// high part before a low part below 10000; I8, I10 otherwise. Pass 1 of two views writes none.
TEST_F(SetupFiles, StampLines) {
  struct Row {
    int isteer, icycle, high, low, pass;
    std::string line;
  };
  const std::vector<Row> rows = {
      {1, 7, 20131, 712, 0, "           7"},
      {0, 7, 20131, 712, 0, "   2013100712"},
      {0, 0, 0, 42, 0, "      0    42"},
      {1, 7, 20131, 10712, 0, "   20131     10712"},
      {0, 0, 20131, 712, 2, "   2013100712"},
      {0, 0, 20131, 712, 1, ""},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.line);
    grid(2, 2);
    WAVE_STATIC_ARRAYS& w = wave;
    std::filesystem::remove("setup.wav");
    w.setup_out = WaveOutFile{};
    w.setup_out.open("setup.wav");
    w.setup_out.commit();
    w.isteer = r.isteer;
    w.icycle = r.icycle;
    w.spec_stamp = {r.high, r.low};
    w.pass_no = r.pass;
    if (r.pass == 2) write("setup.dat", "2013100712\n0 0\n0 0\n0 0\n0 0\n0 0\n0 0\n");
    wave_setup_processing();
    w.setup_out.flush();
    EXPECT_EQ(read("setup.wav"), r.line.empty() ? "" : r.line + "\n");
  }
}

}  // namespace
}  // namespace tav::testing
