// Radiation stresses of a column, the wave forcing from their gradients (dry-neighbour limiter,
// two views, surface roller), the energy flux of a column and the uncalled volume-flux routines.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "column_fixture.h"

namespace tav::testing {
namespace {

constexpr float kG = 9.806f;

class Forcing : public ColumnFixture {
 protected:
  // A frame of ni x nj cells of 10 m, the given depth, five direction bins, one frequency.
  void grid(int ni, int nj, float depth = 5.0f) {
    frame(ni, nj, 5, {0.1f}, [depth](int, int) { return depth; });
    wave.colspec.fill(0.0f);
    wave.colwk.fill(0.0f);
  }
  // One bin (frequency 1, direction bin 3) on every row, travelling at `deg` degrees.
  void one_bin(float E, float k, float deg = 0.0f) {
    WAVE_STATIC_ARRAYS& w = wave;
    w.cosdir(3) = std::cos(deg * w.deg2rad);
    w.sindir(3) = deg == 0.0f ? 0.0f : std::sin(deg * w.deg2rad);
    for (int j = 1; j <= w.NJ; ++j) {
      w.colspec(j, 1, 3) = E;
      w.colwk(j, 1, 3) = k;
    }
  }
  static float n_of(float k, float h) {
    const float x = 2.0f * k * h;
    return 0.5f * (1.0f + x / std::sinh(std::min(x, 10.0f)));
  }
};

// Sxx = g E (n (1 + c^2) - 1/2), Syy = g E (n (1 + s^2) - 1/2), Sxy = g E n c s, with the three-row
// mean depth; rows 1 and NJ copy rows 2 and NJ - 1.
TEST_F(Forcing, StressesOfAColumn) {
  struct Case {
    const char* what;
    float E, k, deg, h, sxx, syy, sxy;
  };
  const float nd = 0.5f * (1.0f + 40.0f / std::sinh(10.0f));  // deep: only the sinh argument capped
  const float n30 = n_of(0.3f, 2.0f);
  const float c30 = std::cos(30.0f * 0.017453292f), s30 = std::sin(30.0f * 0.017453292f);
  const std::vector<Case> cases = {
      {"shallow limit along x", 0.5f, 1e-6f, 0.0f, 1.0f, 1.5f * kG * 0.5f, 0.5f * kG * 0.5f, 0.0f},
      {"deep water", 0.5f, 1.0f, 0.0f, 20.0f, kG * 0.5f * (2.0f * nd - 0.5f), kG * 0.5f * (nd - 0.5f), 0.0f},
      {"30 degrees", 0.2f, 0.3f, 30.0f, 2.0f, kG * 0.2f * (n30 * (1.0f + c30 * c30) - 0.5f),
       kG * 0.2f * (n30 * (1.0f + s30 * s30) - 0.5f), kG * 0.2f * n30 * c30 * s30},
      {"no wave number", 0.5f, 1e-10f, 0.0f, 3.0f, 0.0f, 0.0f, 0.0f},
  };
  for (const Case& c : cases) {
    grid(6, 5, c.h);
    one_bin(c.E, c.k, c.deg);
    RADSTRESS_COLUMN(3, 3);
    const WAVE_STATIC_ARRAYS& w = wave;
    for (int j = 1; j <= 5; ++j) {
      EXPECT_NEAR(w.rs_xx(3, j), c.sxx, 1e-5f * kG) << c.what << " row " << j;
      EXPECT_NEAR(w.rs_yy(3, j), c.syy, 1e-5f * kG) << c.what << " row " << j;
      EXPECT_NEAR(w.rs_xy(3, j), c.sxy, 1e-5f * kG) << c.what << " row " << j;
    }
    EXPECT_EQ(w.rs_xx(2, 3), 0.0f) << c.what;  // other columns untouched
  }
}

// The depth comes from its own column argument; a dry cell gets 0 going forward and keeps its
// stresses in the backward pass, which adds the normal and takes off the cross stress; a mean
// depth of 0.01 or less falls back to the cell's own; a column of fewer than three rows only copies.
TEST_F(Forcing, StressesStoredAndAdded) {
  grid(6, 5, 4.0f);
  WAVE_STATIC_ARRAYS& w = wave;
  one_bin(0.3f, 0.2f, 30.0f);
  w.dep(2, 3) = 0.001f;                      // dry in the depth column
  for (int j = 2; j <= 4; ++j) w.dep(5, j) = 9.0f;  // the store column's own depth is not read
  w.rs_xx(5, 3) = 7.0f;
  RADSTRESS_COLUMN(5, 2);
  EXPECT_EQ(w.rs_xx(5, 3), 0.0f);
  // Rows 2 and 4 see the mean (4 + 4 + 0.001) / 3.
  const float n24 = n_of(0.2f, (4.0f + 4.0f + 0.001f) / 3.0f);
  const float c = w.cosdir(3), s = w.sindir(3);
  EXPECT_NEAR(w.rs_xx(5, 2), kG * 0.3f * (n24 * (1.0f + c * c) - 0.5f), 1e-5f);
  const float sxx = w.rs_xx(5, 2), syy = w.rs_yy(5, 2), sxy = w.rs_xy(5, 2);
  ASSERT_GT(std::fabs(sxy), 0.1f);
  w.bwd_pass = 1;
  RADSTRESS_COLUMN(5, 2);
  EXPECT_FLOAT_EQ(w.rs_xx(5, 2), 2.0f * sxx);
  EXPECT_FLOAT_EQ(w.rs_yy(5, 2), 2.0f * syy);
  EXPECT_EQ(w.rs_xy(5, 2), 0.0f);
  EXPECT_EQ(w.rs_xx(5, 3), 0.0f);  // the dry cell keeps what it had
  EXPECT_EQ(w.rs_xx(5, 1), w.rs_xx(5, 2));
  EXPECT_EQ(w.rs_xx(5, 5), w.rs_xx(5, 4));
  w.bwd_pass = 0;

  // Land on both sides: the mean (1 - 2 - 2) / 3 falls back to the cell's 1 m.
  w.dep(4, 2) = -2.0f;
  w.dep(4, 3) = 1.0f;
  w.dep(4, 4) = -2.0f;
  RADSTRESS_COLUMN(4, 4);
  const float n1 = n_of(0.2f, 1.0f);
  EXPECT_NEAR(w.rs_yy(4, 3), kG * 0.3f * (n1 * (1.0f + s * s) - 0.5f), 1e-5f);

  // Two rows: no stresses, only the copies.
  grid(6, 2, 4.0f);
  one_bin(0.3f, 0.2f);
  wave.rs_xx(3, 1) = 5.0f;
  wave.rs_xx(3, 2) = 7.0f;
  RADSTRESS_COLUMN(3, 3);
  EXPECT_EQ(wave.rs_xx(3, 1), 7.0f);
  EXPECT_EQ(wave.rs_xx(3, 2), 7.0f);
}

// Stresses linear in x give the interior derivative at the edge columns too, and the forcing
// -(dSxx/dx + dSxy/dy), -(dSxy/dx + dSyy/dy); the y-derivatives of rows 1 and NJ are copies.
TEST_F(Forcing, DerivativesAndForcing) {
  grid(8, 6, 5.0f);
  WAVE_STATIC_ARRAYS& w = wave;
  for (int i = 1; i <= 8; ++i)
    for (int j = 1; j <= 6; ++j) {
      const float x = 10.0f * static_cast<float>(i), y = 10.0f * static_cast<float>(j);
      w.rs_xx(i, j) = 2.0f + 0.03f * x;
      w.rs_xy(i, j) = 0.01f * x + 0.02f * y * y / 10.0f;
      w.rs_yy(i, j) = -0.05f * y;
    }
  WAVE_FORCING();
  for (int j = 1; j <= 6; ++j) {
    for (int i = 1; i <= 8; ++i) {
      EXPECT_NEAR(w.drs_xx_dx(i, j), 0.03f, 2e-6f) << i << " " << j;
      EXPECT_NEAR(w.drs_xy_dx(i, j), 0.01f, 2e-6f) << i << " " << j;
      EXPECT_NEAR(w.drs_yy_dy(i, j), -0.05f, 2e-6f) << i << " " << j;
      const int jj = std::min(std::max(j, 2), 5);  // rows 1 and 6 copy rows 2 and 5
      const float dxy = 0.004f * 10.0f * static_cast<float>(jj);
      EXPECT_NEAR(w.drs_xy_dy(i, j), dxy, 2e-6f) << i << " " << j;
      EXPECT_NEAR(w.rs_fx(i, j), -(0.03f + dxy), 4e-6f) << i << " " << j;
      EXPECT_NEAR(w.rs_fy(i, j), -(0.01f - 0.05f), 4e-6f) << i << " " << j;
    }
  }
}

// Beside dry cells the forcing is capped at 0.0005 sqrt(dx^2 + dy^2) / n: n the dry side
// neighbours, or when there is none the dry diagonal ones; the grid's edge is never dry; a cell
// below 0.01 m gets no forcing, 0.01 m is wet (and as a neighbour not dry).
TEST_F(Forcing, DryNeighbourLimiter) {
  struct Case {
    const char* what;
    std::vector<CellIJ> dry;
    float dry_depth;     // the depth of those cells
    float depth_at_5_4;  // the cell looked at
    float want;          // |F| at (5, 4): the uncapped 0.05, the cap, or 0
  };
  const float cap = 0.0005f * std::sqrt(200.0f);
  const std::vector<Case> cases = {
      {"no dry neighbour", {}, -1.0f, 5.0f, 0.05f},
      {"one dry side neighbour", {{6, 4}}, -1.0f, 5.0f, cap},
      {"a side neighbour at 0 m", {{5, 5}}, 0.0f, 5.0f, cap},
      {"only a diagonal", {{6, 5}}, -1.0f, 5.0f, cap},
      {"two sides, diagonals not counted", {{6, 4}, {5, 5}, {6, 5}, {4, 3}}, -1.0f, 5.0f, cap / 2.0f},
      {"a 0.005 m neighbour is not dry", {{6, 4}}, 0.005f, 5.0f, 0.05f},
      {"just below 0.01 m", {}, -1.0f, 0.0099f, 0.0f},
      {"0.01 m is wet", {}, -1.0f, 0.01f, 0.05f},
  };
  for (const Case& c : cases) {
    grid(9, 7, 5.0f);
    WAVE_STATIC_ARRAYS& w = wave;
    for (const CellIJ& d : c.dry) w.dep(d.i, d.j) = c.dry_depth;
    w.dep(5, 4) = c.depth_at_5_4;
    for (int i = 1; i <= 9; ++i)
      for (int j = 1; j <= 7; ++j) w.rs_xx(i, j) = 0.5f * static_cast<float>(i);  // F = -0.05
    WAVE_FORCING();
    EXPECT_NEAR(std::hypot(w.rs_fx(5, 4), w.rs_fy(5, 4)), c.want, 1e-7f) << c.what;
    // A cell on the grid's edge keeps its forcing.
    EXPECT_NEAR(w.rs_fx(9, 1), -0.05f, 1e-6f) << c.what;
  }
}

// Two views: pass 1's forcing ends mirrored and negated (the frame of pass 2 is turned half a
// turn), and pass 2 adds its own; a uniform Fx of pass 1 contributes -Fx everywhere.
TEST_F(Forcing, TwoViews) {
  grid(6, 4, 5.0f);
  WAVE_STATIC_ARRAYS& w = wave;
  for (int i = 1; i <= 6; ++i)
    for (int j = 1; j <= 4; ++j) {
      w.rs_xx(i, j) = 0.2f * static_cast<float>(i);                                             // Fx = -0.02
      w.rs_yy(i, j) = 0.1f * static_cast<float>(j) * static_cast<float>(j);                     // Fy varies in j
    }
  w.pass_no = 1;
  WAVE_FORCING();
  Array2<float> fy1(6, 4);
  for (int i = 1; i <= 6; ++i)
    for (int j = 1; j <= 4; ++j) {
      EXPECT_NEAR(w.rs_fx(i, j), 0.02f, 1e-6f);
      const int jj = std::min(std::max(5 - j, 2), 3);
      fy1(i, j) = w.rs_fy(i, j);
      EXPECT_NEAR(w.rs_fy(i, j), 0.02f * static_cast<float>(jj), 1e-6f) << i << " " << j;
    }
  // Pass 2 with its own stresses: the sum.
  w.pass_no = 2;
  for (int i = 1; i <= 6; ++i)
    for (int j = 1; j <= 4; ++j) {
      w.rs_xx(i, j) = 0.05f * static_cast<float>(i);  // Fx = -0.005
      w.rs_yy(i, j) = 0.0f;
    }
  WAVE_FORCING();
  for (int i = 1; i <= 6; ++i)
    for (int j = 1; j <= 4; ++j) {
      EXPECT_NEAR(w.rs_fx(i, j), 0.02f - 0.005f, 1e-6f);
      EXPECT_NEAR(w.rs_fy(i, j), fy1(i, j), 1e-6f);
    }
}

// The surface roller: without breaking it holds nothing and the stresses stay; with dissipation
// in one column its energy R enters the next and travels on, and at 45 degrees it takes R/2 off
// each of Sxx, Syy and Sxy (R sin cos, not R sin 2theta).
TEST_F(Forcing, SurfaceRoller) {
  grid(8, 5, 2.0f);
  WAVE_STATIC_ARRAYS& w = wave;
  w.opt.ibk = 2;
  w.opt.iroll = 1;
  w.view_hgt.fill(0.5f);
  w.wave_dir.fill(45.0f);
  const auto stresses = [&] {
    for (int i = 1; i <= 8; ++i)
      for (int j = 1; j <= 5; ++j) {
        w.rs_xx(i, j) = 1.0f;
        w.rs_xy(i, j) = 0.5f;
        w.rs_yy(i, j) = 0.25f;
      }
  };
  stresses();
  WAVE_FORCING();
  for (int i = 1; i <= 8; ++i)
    for (int j = 1; j <= 5; ++j) {
      EXPECT_EQ(w.roll_e(i, j), 0.0f);
      EXPECT_EQ(w.rs_xx(i, j), 1.0f);
      EXPECT_EQ(w.rs_xy(i, j), 0.5f);
    }
  stresses();
  for (int j = 1; j <= 5; ++j) {
    w.brk_diss(4, j) = -0.02f;
    w.brk_flag(4, j) = 1;
  }
  WAVE_FORCING();
  const float C = std::sqrt(kG * 2.0f), cs = std::cos(45.0f * w.deg2rad);
  // Column 4 from column 3: R = dx S / (C cos), S = 0.25 brk_diss (no cross flux: uniform rows).
  const float R4 = 10.0f * 0.25f * -0.02f / (C * cs);
  EXPECT_NEAR(w.roll_e(4, 3), R4, 1e-6f);
  EXPECT_EQ(w.roll_e(3, 3), 0.0f);
  // Column 5: carried on, decaying by 0.025 g R / C over the 10 m.
  const float R5 = (R4 * C * cs + 10.0f * (-0.025f * kG * R4 / C)) / (C * cs);
  EXPECT_NEAR(w.roll_e(5, 3), R5, 1e-6f);
  EXPECT_EQ(w.roll_e(4, 1), w.roll_e(4, 2));
  for (int i : {4, 5}) {
    const float R = w.roll_e(i, 3);
    EXPECT_NEAR(w.rs_xx(i, 3), 1.0f - R / 2.0f, 1e-6f);
    EXPECT_NEAR(w.rs_yy(i, 3), 0.25f - R / 2.0f, 1e-6f);
    EXPECT_NEAR(w.rs_xy(i, 3), 0.5f - R / 2.0f, 1e-6f);
  }
  // iroll 0 or ibk below 2: no roller.
  stresses();
  w.opt.iroll = 0;
  WAVE_FORCING();
  EXPECT_EQ(w.rs_xx(4, 3), 1.0f);
}

// The energy flux g sum E Cg (cos, sin): one bin on a flat bottom, a dry row, rows 1 and NJ never
// written, the second view adding to the first.
TEST_F(Forcing, EnergyFlux) {
  grid(5, 5, 3.0f);
  WAVE_STATIC_ARRAYS& w = wave;
  one_bin(0.04f, 0.15f);
  w.dep(3, 4) = 0.001f;
  w.vflux_x.fill(-9.0f);
  ENERGY_FLUX_COLUMN(3);
  const float r = 2.0f * 0.15f * 3.0f;
  const float cg = 3.1415927f * 0.1f / 0.15f * (1.0f + r / std::sinh(r));
  EXPECT_NEAR(w.vflux_x(3, 2), kG * cg * 0.04f, 1e-5f);
  EXPECT_EQ(w.vflux_y(3, 2), 0.0f);
  EXPECT_EQ(w.vflux_x(3, 4), 0.0f);
  EXPECT_EQ(w.vflux_x(3, 1), -9.0f);
  EXPECT_EQ(w.vflux_x(3, 5), -9.0f);
  w.pass_no = 2;
  ENERGY_FLUX_COLUMN(3);
  EXPECT_NEAR(w.vflux_x(3, 2), 2.0f * kG * cg * 0.04f, 2e-5f);
}

// The uncalled volume flux: Q = (pi/2) H^2 / (T k) (h k / (4 sinh 2kh) + 1/8) along the row's mean
// direction, rows 1 and NJ copied, then three-row means; the divergence keeps the dissipation at
// 0 or below and, in the first view, turns the fluxes half a turn.
TEST_F(Forcing, VolumeFluxAndDivergence) {
  grid(5, 5, 2.0f);
  WAVE_STATIC_ARRAYS& w = wave;
  w.kpeak = 1;
  w.colwk.fill(0.3f);
  w.view_hgt.fill(1.0f);
  w.wave_per.fill(8.0f);
  w.rowmdir.fill(0.0f);
  w.view_hgt(3, 3) = 2.0f;
  WAVE_VOLUME_FLUX_COLUMN(3);
  const auto q = [](float H) {
    const float k = 0.3f, h = 2.0f;
    return 1.5707964f * H * H / (8.0f * k) * (h * k / (4.0f * std::sinh(2.0f * k * h)) + 0.125f);
  };
  EXPECT_NEAR(w.vflux_x(3, 3), (q(1.0f) + q(2.0f) + q(1.0f)) / 3.0f, 1e-6f);
  EXPECT_NEAR(w.vflux_x(3, 2), (q(1.0f) + q(1.0f) + q(2.0f)) / 3.0f, 1e-6f);  // row 1 is row 2's copy
  EXPECT_NEAR(w.vflux_x(3, 1), q(1.0f), 1e-6f);
  EXPECT_NEAR(w.vflux_y(3, 3), 0.0f, 1e-7f);

  w.brk_diss.fill(0.3f);
  w.brk_diss(2, 3) = -0.4f;
  w.pass_no = 1;
  const float v = w.vflux_x(3, 2);
  WAVE_FLUX_DIVERGENCE();
  EXPECT_EQ(w.brk_diss(2, 3), -0.4f);
  EXPECT_EQ(w.brk_diss(2, 4), 0.0f);
  EXPECT_EQ(w.brk_diss(2, 1), 0.0f);
  EXPECT_EQ(w.brk_diss(2, 5), 0.0f);
  EXPECT_NEAR(w.vflux_x(3, 4), -v, 1e-7f);  // (3, 2) turned half a turn on a 5 x 5 grid
}

// A run without radiation stresses (irs 0) forms no forcing and writes no stress record; with
// irs 1 the waves push shoreward where they break (the record's Fx of the first row, in its pairs).
TEST_F(Forcing, RunWithAndWithoutStresses) {
  for (int irs : {0, 1}) {
    std::string dep = "30 5 5.0\n";
    for (int j = 0; j < 5; ++j) {
      for (int i = 0; i < 30; ++i) dep += std::to_string(3.0 - 0.1 * i) + " ";
      dep += "\n";
    }
    write("b.sim", "TAV       0.0 0.0 0.0\nOPTS  b.opt\nDEP   b.dep\nSPEC  b.spc\nRADS  b.rad\n");
    write("b.opt", "1 0 0 " + std::to_string(irs) + " 0 0 0 0 0 0 1.0 0.0 0.5 0.3 2 0 0 0 1 0 0 0 1 0 0\n0\n");
    write("b.dep", dep);
    write("b.spc", "3 5\n0.09 0.1 0.11\n1 0 0 0.1 0\n0 0 0 0 0\n0 0 40 0 0\n0 0 0 0 0\n");
    std::filesystem::remove("b.rad");
    ASSERT_EQ(run({"b.sim"}), 0) << out();
    const std::vector<std::string> rad = lines(read("b.rad"));
    if (irs == 0) {
      EXPECT_LE(rad.size(), 1u);
      continue;
    }
    ASSERT_GE(rad.size(), 3u);
    std::istringstream row(rad[2]);
    std::vector<float> v;
    for (float x; row >> x;) v.push_back(x);
    ASSERT_EQ(v.size(), 60u);
    float fmax = 0.0f;
    for (size_t i = 0; i < v.size(); i += 2) fmax = std::max(fmax, v[i]);
    EXPECT_GT(fmax, 1e-3f);
  }
}

}  // namespace
}  // namespace tav::testing
