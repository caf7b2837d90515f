// The backward reflection pass: where it starts and what it prints, the wall spectra it injects
// (coefficient, bin shift, overwrites) and the depth cap, the reflected stresses, its step lengths,
// the frame it leaves, and the forward results it must not touch.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "column_fixture.h"

namespace tav::testing {
namespace {

class BackwardPass : public ColumnFixture {
 protected:
  // A frame of ni x nj cells (depth(i, j), land where <= 0) and its wall lists, as after a
  // forward march of a wave of height hi: every wet cell's forward height hi, every wall cell's
  // spectrum energy (hi / 4)^2 in bin (2, m) of three frequencies and 35 direction bins.
  void walls(int ni, int nj, const std::function<float(int, int)>& depth, float hi = 1.0f, int m = 18,
             float cell = 10.0f) {
    WAVE_STATIC_ARRAYS& w = wave;
    w.opt.iarkr = 1;
    w.opt.arkr = 0.5f;
    frame(ni, nj, 35, {0.09f, 0.1f, 0.11f}, depth, cell);
    for (int j = 1; j <= w.icell.size2(); ++j)
      for (int i = 1; i <= w.icell.size1(); ++i) w.icell0(i, j) = static_cast<float>(w.icell(i, j));
    for (int j = 1; j <= nj; ++j)
      for (int i = 1; i <= ni; ++i) w.view_hgt(i, j) = w.dep(i, j) > 0.0f ? hi : 0.0f;
    w.refl_on = 1;
    w.hsin = hi;
    w.rowfpeak.fill(0.1f);
    w.rowhgt.fill(hi);
    wall_spectra(hi, m);
  }
  void wall_spectra(float hi, int m) {
    WAVE_STATIC_ARRAYS& w = wave;
    w.bref_spec.resize(w.nbref, w.nf, w.jd2);
    for (int n = 1; n <= w.nbref; ++n) w.bref_spec(n, 2, m) = (hi / 4.0f) * (hi / 4.0f);
  }
  // Appends a wall entry by hand (its spectrum as the others').
  void add_wall(int i, int j, float coef, float ang) {
    WAVE_STATIC_ARRAYS& w = wave;
    const int n = ++w.nbref;
    Array2<int> ib(2, n);
    Array1<float> a(n), c(n);
    for (int q = 1; q < n; ++q) {
      ib(1, q) = w.ibref(1, q);
      ib(2, q) = w.ibref(2, q);
      a(q) = w.bref_ang(q);
      c(q) = w.bref_coef(q);
    }
    ib(1, n) = i;
    ib(2, n) = j;
    a(n) = ang;
    c(n) = coef;
    w.ibref = ib;
    w.bref_ang = a;
    w.bref_coef = c;
  }
  int wall_entry(int i, int j) const {
    for (int n = 1; n <= wave.nbref; ++n)
      if (wave.ibref(1, n) == i && wave.ibref(2, n) == j) return n;
    return 0;
  }
  std::vector<std::string> lines_starting(const std::string& head) const {
    std::vector<std::string> v;
    for (const std::string& l : out_lines())
      if (l.rfind(head, 0) == 0) v.push_back(l);
    return v;
  }
};

float basin(int i, int, int wall) { return i <= wall ? 10.0f : -2.0f; }

// No wall, no pass: no banner and no second component. With walls the banner's three records
// come first, and the pass runs inside the forward march.
TEST_F(BackwardPass, RunsOnlyWithWalls) {
  for (const int land_from : {0, 31}) {
    WAVE_STATIC_ARRAYS& w = wave;
    w.opt.iarkr = 1;
    frame(40, 5, 35, {0.09f, 0.1f, 0.11f}, [&](int i, int) { return land_from && i >= land_from ? -2.0f : 10.0f; });
    w.spec.resize(w.nf, 35);
    w.spec(2, 18) = 0.0625f;
    w.hsin = 1.0f;
    w.bndrowfac.fill(1.0f);
    w.hbnd.fill(1.0f);
    w.kpeak = 2;
    w.refl_on = 1;
    BOUNDARY_SPECTRUM();
    SPECTRAL_MARCH(1);
    const std::vector<std::string> v = out_lines();
    const auto at = std::find(v.begin(), v.end(), "*** Backward Reflection Calculation ***");
    if (land_from == 0) {
      EXPECT_EQ(w.nbref, 0);
      EXPECT_EQ(at, v.end());
      EXPECT_EQ(w.hgt2(20, 3), 0.0f);
      continue;
    }
    ASSERT_NE(at, v.end());
    ASSERT_TRUE(at != v.begin() && at + 1 != v.end());
    EXPECT_EQ(*(at - 1), " ");
    EXPECT_EQ(*(at + 1), " ");
    // The wall column's reflected height is Kr of the forward one (one column step after the wall).
    EXPECT_NEAR(w.hgt2(30, 3) / w.view_hgt(30, 3), 0.3f, 0.015f);  // arkr's default 0.3
    EXPECT_EQ(w.refl_on, 1);
    EXPECT_EQ(w.bwd_pass, 0);
    EXPECT_EQ(w.bwd_done, 1);
  }
}

// Walls only in unmirrored column 40 of 100: mirrored columns 1..60 make no step, 61..100 do;
// the progress line every 25 mirrored columns; nothing reflected behind the wall.
TEST_F(BackwardPass, StartsAtTheFirstWallColumn) {
  walls(100, 5, [](int i, int j) { return basin(i, j, 40); });
  for (int n = 1; n <= wave.nbref; ++n) ASSERT_EQ(wave.ibref(1, n), 40);
  wave_backward_pass(1);
  EXPECT_EQ(wave.bwd_steps, 40);
  EXPECT_EQ(lines_starting("Calc. Backward Reflection at "),
            (std::vector<std::string>{"Calc. Backward Reflection at     1", "Calc. Backward Reflection at    26",
                                      "Calc. Backward Reflection at    51", "Calc. Backward Reflection at    76"}));
  for (int j = 1; j <= 5; ++j) {
    EXPECT_GT(wave.hgt2(40, j), 0.4f);
    EXPECT_GT(wave.hgt2(1, j), 0.4f);
    for (int i = 41; i <= 100; ++i) EXPECT_EQ(wave.hgt2(i, j), 0.0f) << i;
  }
}

// The injection and the cap, the same at every wall cell (the column step smooths the rows
// across): Kr^2 of the wall energy; twice the wall angle as a bin shift, bins pushed past the end
// lost; a later entry of a cell overwriting an earlier one; no reflected energy where the forward
// height already equals the depth.
TEST_F(BackwardPass, InjectionAndDepthCap) {
  struct Case {
    const char* what;
    float ang;          // wall angle, degrees
    float extra_coef;   // a second entry of each wall cell with this coefficient (0: none)
    float hv;           // forward height at the wall (0: 1 m)
    float hgt2;         // expected reflected height at the wall (0: none)
    float dir2;         // expected reflected direction (degrees)
  };
  const std::vector<Case> cases = {
      {"normal wall", 0.0f, 0.0f, 0.0f, 0.5f, 180.0f},
      {"wall at 15 degrees: 30 degrees turned", 15.0f, 0.0f, 0.0f, 0.5f, -150.0f},
      {"wall at -15 degrees", -15.0f, 0.0f, 0.0f, 0.5f, 150.0f},
      {"turned past the last bin", 45.0f, 0.0f, 0.0f, 0.0f, 0.0f},
      {"a later entry overwrites", 0.0f, 0.3f, 0.0f, 0.3f, 180.0f},
      {"forward height equal to the depth", 0.0f, 0.0f, 10.0f, 0.0f, 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    walls(30, 5, [](int i, int j) { return basin(i, j, 20); });
    WAVE_STATIC_ARRAYS& w = wave;
    ASSERT_EQ(w.nbref, 5);
    for (int n = 1; n <= 5; ++n) w.bref_ang(n) = c.ang;
    if (c.extra_coef > 0.0f) {
      for (int j = 1; j <= 5; ++j) add_wall(20, j, c.extra_coef, 0.0f);
      wall_spectra(1.0f, 18);
    }
    if (c.hv > 0.0f)
      for (int j = 1; j <= 5; ++j) w.view_hgt(20, j) = c.hv;
    wave_backward_pass(1);
    if (c.hgt2 == 0.0f) {
      for (int j = 1; j <= 5; ++j) EXPECT_EQ(w.hgt2(20, j), 0.0f);
      continue;
    }
    EXPECT_NEAR(w.hgt2(20, 3) / c.hgt2, 1.0f, 0.05f);
    EXPECT_NEAR(std::remainder(w.dir2(20, 3) - c.dir2, 360.0f), 0.0f, 1.0f) << w.dir2(20, 3);
    EXPECT_FLOAT_EQ(w.per2(20, 3), 10.0f);
  }
}

// The stresses of the reflected waves are added at unmirrored column io with the depth of the
// cell the pass computed (unmirrored column io's), not of the mirrored plane's column io.
TEST_F(BackwardPass, StressesWithTheDepthOfTheComputedCell) {
  // A slope from 10 m to 4 m with an island across rows 4..8 from column 31: its seaward face
  // reflects, and the pass marches on to the seaward column.
  walls(40, 11, [](int i, int j) { return i >= 31 && j >= 4 && j <= 8 ? -2.0f : 10.0f - 0.15f * static_cast<float>(i); });
  WAVE_STATIC_ARRAYS& w = wave;
  w.opt.irs = 1;
  for (int j = 1; j <= 11; ++j)
    for (int i = 1; i <= 40; ++i) {
      w.rs_xx(i, j) = 1.0f;
      w.rs_yy(i, j) = 2.0f;
      w.rs_xy(i, j) = 3.0f;
    }
  wave_backward_pass(1);
  // The last column computed is unmirrored column 1; its spectrum and wave numbers are still in
  // the column arrays and dep is in the forward order again.
  std::vector<float> got;
  for (int j = 2; j <= 10; ++j) got.insert(got.end(), {w.rs_xx(1, j) - 1.0f, w.rs_yy(1, j) - 2.0f, w.rs_xy(1, j) - 3.0f});
  EXPECT_GT(got[3 * 4], 1e-3f);  // row 6 reflects
  for (int depth_col : {1, 40}) {
    w.rs_xx.fill(0.0f);
    w.rs_yy.fill(0.0f);
    w.rs_xy.fill(0.0f);
    w.bwd_pass = 1;
    RADSTRESS_COLUMN(1, depth_col);
    w.bwd_pass = 0;
    std::vector<float> want;
    for (int j = 2; j <= 10; ++j) want.insert(want.end(), {w.rs_xx(1, j), w.rs_yy(1, j), w.rs_xy(1, j)});
    if (depth_col == 1) {
      for (size_t q = 0; q < got.size(); ++q) EXPECT_NEAR(got[q], want[q], 1e-5f * (1.0f + std::fabs(want[q]))) << q;
    } else {
      EXPECT_GT(std::fabs(got[12] - want[12]), 1e-3f * got[12]);  // the other depth gives other stresses
    }
  }
}

// Every step is as long as its column, whatever the forward march left in stepdist; dxl and dep
// return to the forward order, the other mirrored data stay mirrored.
TEST_F(BackwardPass, StepLengthsAndTheFrameLeftBehind) {
  std::vector<std::vector<float>> results;
  for (const float left : {1.0f, 250.0f}) {
    walls(31, 7, [](int i, int j) { return i >= 26 && j >= 3 && j <= 5 ? -2.0f : 8.0f - 0.1f * static_cast<float>(i); });
    WAVE_STATIC_ARRAYS& w = wave;
    for (int i = 1; i <= 31; ++i) w.dxl(i) = 6.0f + 2.0f * static_cast<float>(i % 4);
    w.frefl_on = 1;
    ASSERT_GT(w.nfref, 0);
    w.curu.fill(0.2f);
    w.ucorn.fill(0.2f);
    w.curv.fill(0.1f);
    // Garbage beyond the last column: it counts as dry.
    for (int j = 1; j <= 8; ++j) w.icell0(32, j) = 1.0f;
    const Array1<float> dxl = w.dxl;
    const Array2<float> dep = w.dep, depc = w.depc;
    const Array2<int> ifref = w.ifref;
    const Array1<float> fang = w.fref_ang;
    w.stepdist = left;
    wave_backward_pass(1);

    std::vector<float> h;
    for (int j = 1; j <= 7; ++j)
      for (int i = 1; i <= 31; ++i) h.push_back(w.hgt2(i, j));
    results.push_back(h);
    EXPECT_EQ(w.stepdist, dxl(1));  // the last step: mirrored column 31 is unmirrored column 1

    EXPECT_EQ(w.refl_on, 1);
    EXPECT_EQ(w.bwd_pass, 0);
    for (int i = 1; i <= 31; ++i) {
      EXPECT_EQ(w.dxl(i), dxl(i));
      for (int j = 1; j <= 7; ++j) EXPECT_EQ(w.dep(i, j), dep(i, j));
      for (int j = 1; j <= 8; ++j) {
        EXPECT_EQ(w.depc(32 - i, j), depc(i, j));
        EXPECT_EQ(w.curu(i, j), -0.2f) << i;  // the middle column (16) too
        EXPECT_EQ(w.ucorn(i, j), -0.2f) << i;
        EXPECT_EQ(w.curv(i, j), 0.1f);
      }
    }
    for (int j = 1; j <= 8; ++j) EXPECT_EQ(w.depc(32, j), w.depc(31, j));
    for (int k = 1; k <= w.nfref; ++k) {
      EXPECT_EQ(w.ifref(1, k), 32 - ifref(1, k));
      EXPECT_EQ(w.fref_ang(k), -fang(k));
    }
    // Unmirrored column 31 has nothing beyond it: mirrored column 1 has land behind it (8).
    EXPECT_EQ(w.icell(1, 2), 8);
    EXPECT_EQ(w.icell(1, 6), 8);
    EXPECT_EQ(w.icell(6, 4), 0);  // the island, unmirrored column 26
  }
  EXPECT_EQ(results[0], results[1]);
}

// The mirrored cell types from the unmirrored type t, the type ta of the cell ahead and whether
// the cell is a wall, read where the pass makes no step (beyond its first wall column); rows 1
// and NJ take 2 for 3.
TEST_F(BackwardPass, MirroredCellTypes) {
  walls(40, 7, [](int, int) { return 10.0f; });
  WAVE_STATIC_ARRAYS& w = wave;
  ASSERT_EQ(w.nbref, 0);
  struct Case {
    int t, ta;
    bool wall;
    int code;
    int j = 0;  // 0: an interior row
  };
  const std::vector<Case> cases = {
      {1, 1, false, 1},  {1, 0, false, 8},  {1, 6, false, 8},  {1, 0, true, 1},    {2, 0, false, 3},
      {9, 1, false, 3},  {3, 5, false, 3},  {3, 0, false, 9},  {4, 0, false, 6},   {4, 2, false, 4},
      {5, 0, false, 7},  {5, 0, true, 5},   {6, 1, false, 4},  {7, 1, false, 5},   {8, 1, false, 1},
      {0, 1, false, 0},  {-1, 1, false, -1}, {12, 1, false, 12}, {2, 1, false, 2, 1}, {9, 0, false, 2, 7},
      {3, 0, false, 9, 7},
  };
  // Interior cases in cell pairs (i, i + 1) from column 6 on, the walls in column 4 (the pass
  // then steps only over unmirrored columns 1..4), the edge-row cases in rows 1 and 7.
  std::vector<CellIJ> at;
  int slot = 0, wall_row = 2, edge_slot = 0;
  for (const Case& c : cases) {
    CellIJ p{6 + 2 * edge_slot, c.j};
    if (c.wall) {
      p = {4, wall_row++};
      add_wall(p.i, p.j, 0.5f, 0.0f);
    } else if (c.j == 0) {
      p = {6 + 2 * (slot % 15), 2 + slot / 15};
      ++slot;
    } else {
      ++edge_slot;
    }
    w.icell0(p.i, p.j) = static_cast<float>(c.t);
    w.icell0(p.i + 1, p.j) = static_cast<float>(c.ta);
    at.push_back(p);
  }
  wall_spectra(1.0f, 18);
  wave_backward_pass(1);
  for (size_t n = 0; n < cases.size(); ++n)
    EXPECT_EQ(w.icell(41 - at[n].i, at[n].j), cases[n].code)
        << "t " << cases[n].t << " ta " << cases[n].ta << (cases[n].wall ? " wall" : "") << " row " << at[n].j;
}

// The pass's column steps compute breaking of the reflected waves at mirrored columns; the
// forward march's breaking planes stay as it left them.
TEST_F(BackwardPass, ForwardBreakingKept) {
  walls(30, 5, [](int i, int j) { return basin(i, j, 20) > 0.0f ? 3.0f - 0.1f * static_cast<float>(i) : -2.0f; }, 0.5f);
  WAVE_STATIC_ARRAYS& w = wave;
  for (int j = 1; j <= 5; ++j)
    for (int i = 1; i <= 30; ++i) {
      w.brk_flag(i, j) = (i + j) % 2;
      w.brk_diss(i, j) = -0.01f * static_cast<float>(i);
    }
  const Array2<int> flag = w.brk_flag;
  const Array2<float> diss = w.brk_diss;
  wave_backward_pass(1);
  EXPECT_GT(w.hgt2(10, 3), 0.0f);
  for (int j = 1; j <= 5; ++j)
    for (int i = 1; i <= 30; ++i) {
      EXPECT_EQ(w.brk_flag(i, j), flag(i, j));
      EXPECT_EQ(w.brk_diss(i, j), diss(i, j));
    }
}

// A wall the forward march never reaches (a lagoon behind a dry column, the march ending there)
// reflects nothing, whatever an earlier spectrum left in the wall spectra.
TEST_F(BackwardPass, UnreachedWallReflectsNothing) {
  WAVE_STATIC_ARRAYS& w = wave;
  w.opt.iarkr = 1;
  frame(40, 5, 35, {0.09f, 0.1f, 0.11f}, [](int i, int) { return i == 21 || i >= 36 ? -2.0f : 10.0f; });
  ASSERT_GT(w.nbref, 0);
  w.spec.resize(w.nf, 35);
  w.spec(2, 18) = 0.0625f;
  w.hsin = 1.0f;
  w.bndrowfac.fill(1.0f);
  w.hbnd.fill(1.0f);
  w.kpeak = 2;
  w.refl_on = 1;
  w.bref_spec.resize(w.nbref, w.nf, w.jd2);
  w.bref_spec.fill(0.5f);
  BOUNDARY_SPECTRUM();
  SPECTRAL_MARCH(1);
  for (int j = 1; j <= 5; ++j) {
    EXPECT_EQ(w.hgt2(35, j), 0.0f);
    EXPECT_EQ(w.hgt2(25, j), 0.0f);
  }
  EXPECT_GT(w.hgt2(20, 3), 0.1f);  // the wall before the dry column
}

}  // namespace
}  // namespace tav::testing
