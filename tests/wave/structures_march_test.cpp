// Structures and the set-up estimate in the march: breakwater transmission, the mounds' depths
// behind their crests, the column-by-column set-up and the run-up flooding.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "column_fixture.h"

namespace tav::testing {
namespace {

constexpr float kG = 9.806f;

class MarchStructures : public ColumnFixture {
 protected:
  // ni x nj cells of 10 m at `depth`, five direction bins, three frequencies; every row of the
  // column spectrum holds one unit of energy per bin.
  void grid(int ni, int nj, float depth = 3.0f) {
    frame(ni, nj, 5, {0.1f, 0.15f, 0.2f}, [depth](int, int) { return depth; });
    wave.colspec.fill(1.0f);
    wave.colenergy.fill(15.0f);
    wave.colwk.fill(99.0f);
    wave.runupfac.fill(1.0f);
    wave.dmax = depth;
    wave.runup_orient = -1;  // the run-up cells are placed afresh
  }
};

// Kinds 6 and up: K = 1/Kt^2 with Kt from the height before the column and the prior depth,
// unless the height ratio r passes 0.9 (kind 6, 1.25 r^2) or 1.01 (kind 7, 1.5 r^2); column 1
// takes the incident height.
TEST_F(MarchStructures, PorousAndPermeableBreakwaters) {
  grid(6, 5);
  WAVE_STATIC_ARRAYS& w = wave;
  struct Case {
    const char* what;
    int kind, col;
    float r;
    bool ratio_rule;
  };
  const std::vector<Case> cases = {
      {"kind 6, r 0.95", 6, 3, 0.95f, true},  {"kind 6, r 0.85", 6, 3, 0.85f, false},
      {"kind 7, r 1.0", 7, 3, 1.0f, false},   {"kind 7, r 1.02", 7, 3, 1.02f, true},
      {"kind 9, r 1.5", 9, 3, 1.5f, false},   {"kind 6 in column 1, r 0.5", 6, 1, 0.5f, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const float H = c.col == 1 ? 2.0f : 1.0f;
    w.hsin = 2.0f;
    if (c.col > 1) w.view_hgt(c.col - 1, 2) = H;
    const float sq = c.r * (H + 0.01f) / 4.0f;
    w.colenergy(2) = sq * sq;
    const WaveBreakwater b{c.col, 2, 5.0f, c.kind, 0.5f};
    const float kt = 0.64f * std::pow(H / 10.0f, 0.31f) + 0.4f * 0.5f / (H + 0.01f);
    const float r = 4.0f * std::sqrt(w.colenergy(2)) / (H + 0.01f);
    const float want = c.ratio_rule ? (c.kind == 6 ? 1.25f : 1.5f) * r * r : 1.0f / (kt * kt);
    EXPECT_NEAR(wave_breakwater_factor(b, c.col, 2), want, 1e-5f * want);
  }
  // Kt is held within 0.01..0.99: a deep prior depth passes no more than 98 % of the energy.
  w.view_hgt(2, 2) = 1.0f;
  w.colenergy(2) = 0.01f;
  EXPECT_FLOAT_EQ(wave_breakwater_factor({3, 2, 5.0f, 6, 10.0f}, 3, 2), 1.0f / (0.99f * 0.99f));
}

// A floating breakwater: the wave number of the row's mean direction and of the bin nearest to
// the period before; a draft equal to the depth gives cosh(0) = 1. The march divides the row's
// energy and every bin of it by K, and only that row.
TEST_F(MarchStructures, FloatingBreakwater) {
  grid(6, 5, 5.0f);
  WAVE_STATIC_ARRAYS& w = wave;
  w.wave_per(2, 3) = 1.0f / 0.16f;   // nearest bin 2 (0.15 Hz)
  w.colwk(3, 2, 3) = 0.2f;           // bin 3 travels along x
  const float k = 0.2f, dx = 10.0f;
  auto K = [&](float d, float v) {
    const float t = std::sinh(k * d) * dx * k / std::cosh(k * std::fabs(d - v));
    return 1.0f + t * t;
  };
  EXPECT_NEAR(wave_breakwater_factor({3, 3, 2.0f, 3, 0.0f}, 3, 3), K(5.0f, 2.0f), 1e-4f);
  EXPECT_NEAR(wave_breakwater_factor({3, 3, 5.0f, 3, 0.0f}, 3, 3), 1.0f + std::pow(std::sinh(1.0f) * 2.0f, 2.0f), 1e-4f);
  // Column 1 takes the incident peak period: 0.2 Hz is bin 3.
  w.tpeak = 5.0f;
  w.colwk(3, 3, 3) = 0.3f;
  const float t1 = std::sinh(0.3f * 5.0f) * dx * 0.3f / std::cosh(0.3f * 3.0f);
  EXPECT_NEAR(wave_breakwater_factor({1, 3, 2.0f, 3, 0.0f}, 1, 3), 1.0f + t1 * t1, 1e-3f);

  w.breakwaters = {{3, 3, 2.0f, 3, 0.0f}};
  w.bw3_met = 0;
  wave_breakwaters(3);
  const float f = K(5.0f, 2.0f);
  EXPECT_EQ(w.bw3_met, 1);
  EXPECT_NEAR(w.colenergy(3), 15.0f / f, 1e-5f);
  EXPECT_NEAR(w.colspec(3, 1, 1), 1.0f / f, 1e-6f);
  EXPECT_NEAR(w.colspec(3, 3, 5), 1.0f / f, 1e-6f);
  EXPECT_EQ(w.colspec(2, 2, 3), 1.0f);
  EXPECT_EQ(w.colenergy(4), 15.0f);
  // Not in column 4, and in the turned frame the entry stands in column NI + 1 - 3 = 4.
  wave_breakwaters(4);
  EXPECT_EQ(w.colspec(3, 1, 1), 1.0f / f);
  w.grid_orient = 2;
  wave_breakwaters(4);
  EXPECT_NEAR(w.colspec(3, 1, 1), 1.0f / (f * f), 1e-6f);
}

// Emergent crests (depth at the 0.01 floor) from the height in front and the crest's depth s;
// a submerged one deepened by half the height; the corners and the lee behind it.
TEST_F(MarchStructures, Mounds) {
  struct Case {
    const char* what;
    int kind;
    float D, s;
    int slope;
    float want, next;  // depth of the crest cell and of the cell behind it
  };
  const float q = 0.95f / 1.01f;
  const std::vector<Case> cases = {
      {"kind 4, s -0.5", 4, 0.01f, -0.5f, 0, 0.39f, 0.38f},
      {"kind 4, s -0.95", 4, 0.01f, -0.95f, 0, 0.2f / q, 0.2f / q},
      {"kind 5, s -0.5", 5, 0.01f, -0.5f, 0, 0.23f, 0.23f},
      {"kind 5, s -0.95", 5, 0.01f, -0.95f, 0, 0.05f / q, 0.05f / q},
      {"submerged", 4, 2.0f, 1.0f, 0, 2.125f, 2.125f},
      {"submerged, level falling ahead", 4, 2.0f, 1.0f, 1, 2.125f, 1.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    grid(40, 3, 1.0f);
    WAVE_STATIC_ARRAYS& w = wave;
    w.view_hgt(3, 2) = 1.0f;
    w.dep(4, 2) = c.D;
    for (int i = 5; i <= 40; ++i) w.dep(i, 2) = c.D == 0.01f ? 0.01f : 1.0f;
    w.depc.fill(0.5f);
    w.mounds = {{4, 2, c.kind, 0.0f, c.s, c.slope}};
    wave_mounds(3);
    EXPECT_NEAR(w.dep(4, 2), c.want, 1e-5f);
    EXPECT_NEAR(w.dep(5, 2), c.next, 1e-5f);
    const float v = (c.want + (c.D == 0.01f ? 0.01f : c.next)) / 2.0f;
    EXPECT_NEAR(w.depc(4, 2), v, 1e-5f);
    EXPECT_NEAR(w.depc(4, 3), v, 1e-5f);
    EXPECT_NEAR(w.depc(5, 2), std::max(v, 0.5f), 1e-5f);
    if (c.D == 0.01f) {
      // The lee is flooded over 30 columns at most.
      EXPECT_NEAR(w.dep(34, 2), c.next, 1e-5f);
      EXPECT_EQ(w.dep(35, 2), 0.01f);
    }
    EXPECT_EQ(w.dep(5, 1), 1.0f);
  }
  // The flood stops at the first cell that is not at the floor.
  grid(10, 3, 1.0f);
  WAVE_STATIC_ARRAYS& w = wave;
  w.view_hgt(3, 2) = 1.0f;
  for (int i = 4; i <= 10; ++i) w.dep(i, 2) = 0.01f;
  w.dep(7, 2) = 0.02f;
  w.mounds = {{4, 2, 4, 0.0f, -0.5f, 0}};
  wave_mounds(3);
  EXPECT_NEAR(w.dep(6, 2), 0.38f, 1e-6f);
  EXPECT_EQ(w.dep(7, 2), 0.02f);
  EXPECT_EQ(w.dep(8, 2), 0.01f);
  // In the last column: the crest cell only, nothing written beyond NI.
  w.view_hgt(9, 2) = 1.0f;
  w.depc.fill(0.5f);
  w.mounds = {{10, 2, 4, 0.0f, -0.5f, 0}};
  wave_mounds(9);
  EXPECT_NEAR(w.dep(10, 2), 0.39f, 1e-6f);
  EXPECT_EQ(w.depc(10, 2), 0.5f);
  EXPECT_EQ(w.depc(11, 2), 0.5f);
  EXPECT_EQ(w.dep(11, 2), 0.0f);
}

// The set-up of a column from the one before: F / (g D) held within 1 mm, the breaking rule that
// follows the bed, the 1 cm cap over deep cells, the smoothing and the damping in step 2.1. All
// rows alike, so the smoothing across rows keeps each value: e(i) = (v + e(i - 1)) / 2.
TEST_F(MarchStructures, SetupOfAColumn) {
  struct Case {
    const char* what;
    float d0, d1, d2;  // depths of columns 2, 3, 4
    float dS;          // rs_xx(3) - rs_xx(2)
    int brk;
    float e0, want;
  };
  const float v1 = -0.01f / (kG * 2.0f);
  const std::vector<Case> cases = {
      {"F 0.01, D 2: F/(g D), within the clamp", 2.0f, 2.0f, 2.0f, 0.01f, 0, 0.0f, 0.5f * v1},
      {"a large gradient: the clamp", 2.0f, 1.5f, 1.5f, 1.0f, 0, 0.0f, -0.0005f},
      {"breaking, 0.5 m shallower", 1.5f, 1.0f, 0.04f, 1.0f, 1, 0.02f, 0.5f * (0.12f + 0.02f)},
      {"breaking never below 0", 0.5f, 1.0f, 0.04f, 0.0f, 1, 0.02f, 0.5f * (0.0f + 0.02f)},
      {"deeper than 2 m: 1 cm at most, then damped", 3.0f, 3.0f, 3.0f, -1.0f, 0, 0.05f,
       0.5f * (0.5f * (0.01f + 0.05f)) + 0.005f},
      {"dry ahead: from the heights", 1.0f, 1.0f, 0.0f, 0.0f, 0, 0.02f, 0.5f * (0.5f * (0.02f + 0.085f * 2.0f) + 0.02f)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    grid(6, 5);
    WAVE_STATIC_ARRAYS& w = wave;
    for (int j = 1; j <= 5; ++j) {
      w.dep(2, j) = c.d0;
      w.dep(3, j) = c.d1;
      w.dep(4, j) = c.d2;
      w.rs_xx(3, j) = c.dS;
      w.brk_flag(3, j) = c.brk;
      w.wl_in(2, j) = c.e0;
      w.view_hgt(2, j) = w.view_hgt(3, j) = 1.0f;
    }
    wave_setup_runup(3);
    // Row 3 only: rows 1 and NJ are not estimated before the smoothing, which rows 2 and 4 see.
    EXPECT_NEAR(w.wl_in(3, 3), c.want, 1e-6f);
    EXPECT_EQ(w.wl_in(4, 3), 0.0f);
  }
  // Columns 1 and NI are not estimated; the last column copies where deep, the first where wet.
  grid(6, 5, 2.0f);
  WAVE_STATIC_ARRAYS& w = wave;
  for (int j = 1; j <= 5; ++j) {
    w.wl_in(2, j) = 0.03f;
    w.wl_in(5, j) = 0.04f;
  }
  w.dep(6, 2) = 0.5f;
  w.dep(1, 4) = 0.0f;
  wave_setup_runup(1);
  EXPECT_EQ(w.wl_in(1, 3), 0.0f);
  wave_setup_runup(6);
  EXPECT_EQ(w.wl_in(6, 1), 0.04f);
  EXPECT_EQ(w.wl_in(6, 2), 0.0f);
  EXPECT_EQ(w.wl_in(1, 3), 0.03f);
  EXPECT_EQ(w.wl_in(1, 4), 0.0f);
}

// Run-up entries in front of a dry cell: the row's factor from the slope (set once), the flood
// of a reached cell with the depth eta + tide - h, spreading over at most 30 cells of exactly the
// cell's former depth but never over plain land.
TEST_F(MarchStructures, RunupAndFlooding) {
  struct Case {
    const char* what;
    float d0, d2, h;
    int entries;
    float fac;    // runupfac of row 3
    float flood;  // the run-up cell's new depth (its old one when not flooded)
    int spread;   // cells flooded beyond it
    int orient = 0;
  };
  const std::vector<Case> cases = {
      {"slope 0.1: factor, flood, spread 30", 1.5f, -0.1f, 0.1f, 1, 34.0f * std::pow(0.1f, 2.8f) + 0.299f, 0.0f, 30},
      {"slope 0.3: 0.99999, the second entry keeps it", 3.5f, -0.1f, 0.1f, 2, 0.99999f, 0.0f, 30},
      {"a landward-deepening bed", 0.45f, -0.1f, 0.1f, 1, 0.99999f, 0.0f, 30},
      {"land at -2.0002 floods alone", 1.5f, -2.0002f, 0.1f, 1, 34.0f * std::pow(0.1f, 2.8f) + 0.299f, 0.0f, 0},
      {"top too high: no flood", 1.5f, -0.1f, 5.0f, 1, 34.0f * std::pow(0.1f, 2.8f) + 0.299f, -0.1f, 0},
      {"the frame turned half a turn", 1.5f, -0.1f, 0.1f, 1, 34.0f * std::pow(0.1f, 2.8f) + 0.299f, 0.0f, 30, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    grid(40, 5, 0.5f);
    WAVE_STATIC_ARRAYS& w = wave;
    w.tpeak = 3.0f;
    w.rowhq.fill(1.0f);
    w.rowh_slow.fill(1.0f);
    w.rowh_mean.fill(1.0f);
    for (int j = 1; j <= 5; ++j) {
      w.dep(2, j) = c.d0;
      w.view_hgt(2, j) = w.view_hgt(3, j) = 0.4f;
      for (int i = 4; i <= 40; ++i) w.dep(i, j) = c.d2;
    }
    // Grid cell (4, 3), or the one that lies there in the turned frame.
    w.grid_orient = c.orient;
    w.runup.assign(static_cast<size_t>(c.entries), c.orient == 2 ? WaveRunupCell{37, 3, c.h} : WaveRunupCell{4, 3, c.h});
    wave_setup_runup(3);
    EXPECT_NEAR(w.runupfac(3), c.fac, 1e-5f);
    EXPECT_EQ(w.runupfac(2), 1.0f);
    const float s = (c.d0 - 0.5f) / 10.0f;
    float eta = (c.d0 + c.h) / 5.0f;
    if (0.5f >= 2.0f * c.d0) eta = -eta;
    // The entry that floods: its depth and its flag; the cells the flood spreads over. (The
    // corners of the flooded cell itself are raised again by the neighbouring rows.)
    const float want = c.flood != 0.0f ? c.flood : std::max(0.01f, eta - c.h);
    EXPECT_NEAR(w.dep(4, 3), want, 1e-6f) << "slope " << s;
    if (c.flood == 0.0f) {
      EXPECT_EQ(w.icell(4, 3), 1);
      // The re-smoothing raises the dry cells beside it to half its depth, rows in increasing
      // order: row 5 follows row 4 as just raised, row 1 comes before row 2 is.
      for (int j : {2, 4, 5}) EXPECT_NEAR(w.dep(4, j), 0.5f * want, 1e-6f) << "row " << j;
      EXPECT_EQ(w.dep(4, 1), c.d2);
    }
    for (int i = 5; i <= 34; ++i) {
      const bool wet = i - 4 <= c.spread;
      EXPECT_EQ(w.dep(i, 3), wet ? want : c.d2) << "column " << i;
      if (wet) {
        EXPECT_EQ(w.depc(i, 4), want) << "column " << i;
      }
    }
    EXPECT_EQ(w.dep(35, 3), c.d2);
    EXPECT_EQ(w.dep(5, 2), c.d2);
    for (int j = 1; j <= 5; ++j) EXPECT_TRUE(std::isfinite(w.wl_in(3, j)));
  }
  // A column without waves before or in it: nothing to hold, and no NaN.
  grid(8, 5, 0.5f);
  WAVE_STATIC_ARRAYS& w = wave;
  for (int j = 1; j <= 5; ++j) w.dep(4, j) = -0.1f;
  w.view_hgt(3, 3) = 0.0f;
  w.runup = {{4, 3, 0.1f}};
  wave_setup_runup(3);
  for (int j = 1; j <= 5; ++j) EXPECT_TRUE(std::isfinite(w.wl_in(3, j)));
  EXPECT_TRUE(std::isfinite(w.colenergy(3)));
}

}  // namespace
}  // namespace tav::testing
