// The column step: against linear wave theory on sloping beaches (shoaling, refraction, depth-
// limited breaking), the energy flux through it, its segments, boundaries, walls and sources,
// symmetry, and the same bits for any thread count.
#include <gtest/gtest.h>
#include <omp.h>

#include <cmath>
#include <limits>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "column_fixture.h"
#include "wave/breaking.h"
#include "wave/column_solvers.h"

namespace tav::testing {
namespace {

constexpr float kTwoPi = 6.2831855f;

class ColumnStep : public ColumnFixture {
 protected:
  // The tables, the breaking of every row and the system of segment j1..j2 of column i at
  // frequency bin k, in wave.col; the number of unknowns. `wind` is the wind the call starts
  // from and leaves.
  int build(int i, int j1, int j2, int k, ColumnWind& wind, int lead = 1) {
    ColumnWork& c = wave.col;
    column_system_alloc(c, wave.NJ, wave.jd2);
    const ColumnSegment s = column_segment(i, j1, j2);
    COLUMN_SIGMA_TABLES(c, i, j1, j2, k);
    COLUMN_CORNER_TABLES(c, i, j1, j2, wave.freq(k));
    COLUMN_PEAK_TABLES(i, j1, j2);
    column_breaking(i, s);
    return COLUMN_COEFFICIENTS(c, s, i, wave.freq(k), wave.dfreq(k), k, lead, wind);
  }
  int build(int i, int j1, int j2, int k = 1) {
    ColumnWind calm{wave.windspd, wave.winddir};
    return build(i, j1, j2, k, calm);
  }
  // Unknown of row j, bin m of a segment from row j1.
  int unknown(int j1, int j, int m) const { return (j - j1) * (wave.jd2 - wave.jd1 + 1) + m - wave.jd1 + 1; }

  // The couplings of equation n to other unknowns 1..N (number -> summed coefficient).
  std::map<int, float> couplings(int n, int N) const {
    std::map<int, float> c;
    for (int s = 2; s <= 5; ++s) {
      const int t = wave.col.imat(s, n);
      if (t >= 1 && t <= N && t != n && wave.col.amat(s, n) != 0.0f) c[t] += wave.col.amat(s, n);
    }
    return c;
  }
};

// Normal incidence on a 1:100 slope, 10 s waves 0.2 m high at 10 m. The height
// follows sqrt(Cg(10 m) / Cg(d)) of linear theory within 2 % (the explicit wave number is within
// 0.8 %, the corner depths lie half a cell off the cell centres, friction is at its floor).
TEST_F(ColumnStep, ShoalingFollowsLinearTheory) {
  frame(200, 21, 35, {0.1f}, [](int i, int) { return 10.0f - 0.05f * static_cast<float>(i - 1); }, 5.0f);
  wave.opt.akap = 1.0f;
  wave.fric.fill(0.001f);
  one_bin(1, 18, 0.2f * 0.2f / 16.0f);
  std::vector<float> H(201);
  march(1, 200, [&](int i) { H[static_cast<size_t>(i)] = wave.view_hgt(i, 11); });
  const struct {
    double d, ks;
  } table[] = {{8, 1.0357}, {6, 1.0902}, {5, 1.1294}, {4, 1.1820}, {3, 1.2572}, {2.5, 1.3092}, {2, 1.3773}, {1.5, 1.4725}};
  for (const auto& t : table) {
    const int i = static_cast<int>(std::lround((10.0 - t.d) / 0.05)) + 1;
    EXPECT_NEAR(H[static_cast<size_t>(i)] / H[1], t.ks, 0.02 * t.ks) << "depth " << t.d;
    EXPECT_NEAR(t.ks, std::sqrt(exact_cg(10, 10) / exact_cg(10, t.d)), 1e-4);
  }
  // Laterally uniform: every row the same.
  for (int j = 1; j <= 21; ++j) EXPECT_NEAR(wave.view_hgt(161, j), H[161], 1e-5f * H[161]) << j;
}

// The same beach with waves arriving at 30 degrees. The mean direction of the middle row follows
// Snell's law within a quarter of a 5-degree bin (each bin turns at the speed of its own
// direction; the spreading of the upwinding over the bins is what is left) and the height Ks Kr
// within 4 %.
TEST_F(ColumnStep, RefractionFollowsSnellsLaw) {
  frame(200, 41, 35, {0.1f}, [](int i, int) { return 10.0f - 0.05f * static_cast<float>(i - 1); }, 5.0f);
  wave.opt.akap = 1.0f;
  wave.fric.fill(0.001f);
  one_bin(1, 24, 0.2f * 0.2f / 16.0f);
  std::vector<double> H(201), dir(201);
  march(1, 200, [&](int i) {
    H[static_cast<size_t>(i)] = wave.view_hgt(i, 21);
    dir[static_cast<size_t>(i)] = mean_dir(21);
  });
  const struct {
    double d, theta, ratio;
  } table[] = {{8, 26.98, 1.021}, {6, 23.49, 1.059}, {5, 21.49, 1.090}, {4, 19.27, 1.132},
               {3, 16.72, 1.196}, {2, 13.68, 1.300}, {1.5, 11.86, 1.385}};
  for (const auto& t : table) {
    const size_t i = static_cast<size_t>(std::lround((10.0 - t.d) / 0.05)) + 1;
    EXPECT_NEAR(dir[i], t.theta, 1.25) << "depth " << t.d;
    EXPECT_NEAR(H[i] / H[1], t.ratio, 0.04 * t.ratio) << "depth " << t.d;
  }
}

// Waves along the march over depth contours that run along it turn towards the shallower side
// (dtheta/dx = -(1/c) dc/dy for small angles), and on a current along the march that grows across
// it towards the weaker current (dtheta/dt = -du/dy): 25 % allowed for the small-angle estimates
// and the spreading of the upwinding.
TEST_F(ColumnStep, RefractionAcrossTheMarch) {
  const double om = 2.0 * 3.141592653589793 / 10.0;
  // Depth 4 m at row 1 growing 0.1 m per 10 m row; the middle row 21 is 6 m deep.
  frame(21, 41, 71, {0.1f}, [](int, int j) { return 4.0f + 0.1f * (static_cast<float>(j) - 0.5f); });
  one_bin(1, 36, 1e-4f);
  march(1, 20);
  const double c = om / exact_k(10, 6.0), dc = om / exact_k(10, 6.05) - om / exact_k(10, 5.95);
  const double turn = -(dc / 0.1 * 0.01 / c) * 200.0 * 180.0 / 3.141592653589793;
  EXPECT_LT(turn, -5.0);
  EXPECT_NEAR(mean_dir(21), turn, 0.25 * std::fabs(turn));

  // Deep water, a current of 0.2 m/s at the lower edge growing by 0.002 1/s across the rows.
  frame(31, 21, 71, {0.1f}, [](int, int) { return 50.0f; });
  const auto u = [](float y) { return 0.2f + 0.002f * y; };
  for (int i = 1; i <= 32; ++i) {
    for (int j = 1; j <= 21; ++j) wave.curu(i, j) = u(10.0f * (static_cast<float>(j) - 0.5f));
    for (int jc = 1; jc <= 22; ++jc) wave.ucorn(i, jc) = u(10.0f * static_cast<float>(jc - 1));
  }
  one_bin(1, 36, 1e-4f);
  march(1, 30);
  const double shear = -0.002 * 300.0 / (exact_cg(10, 50.0) + 0.41) * 180.0 / 3.141592653589793;
  EXPECT_NEAR(mean_dir(11), shear, 0.25 * std::fabs(shear));
}

// The directional diffraction couples the bins of a row only where the amplitude of the inflow
// varies across the rows: a laterally uniform sea on a flat bed has no coupling between bins at
// all (nothing refracts either), so nothing spreads it into oblique bins; a row beside a gap in
// the field is coupled, the more the sharper the gap, at most with the full coefficient.
TEST_F(ColumnStep, DirectionalDiffractionOnlyWhereTheFieldVaries) {
  frame(4, 9, 35, {0.1f}, [](int, int) { return 10.0f; });
  wave.opt.akap = 1.0f;
  // Bins 4 and 5 of row j's bin 24 (30 degrees) after the system is built from the row actions a(j).
  const auto slots = [&](const std::vector<float>& a, int j) {
    ColumnWork& c = wave.col;
    column_system_alloc(c, wave.NJ, wave.jd2);
    c.wac.fill(0.0f);
    for (int r = 1; r <= 9; ++r) {
      c.wac(r, 24) = a[static_cast<size_t>(r - 1)];
      c.wsum(r) = 1e-6f + a[static_cast<size_t>(r - 1)];
    }
    build(2, 1, 9);
    const int n = unknown(1, j, 24);
    return std::make_pair(c.amat(4, n), c.amat(5, n));
  };
  const std::vector<float> uniform(9, 1.0f);
  for (int j = 1; j <= 9; ++j) {
    EXPECT_EQ(slots(uniform, j).first, 0.0f) << j;
    EXPECT_EQ(slots(uniform, j).second, 0.0f) << j;
  }
  std::vector<float> dip(uniform), gap(uniform);
  dip[4] = 0.8f;
  gap[4] = 0.0f;
  const auto dip5 = slots(dip, 5), gap5 = slots(gap, 5), gap4 = slots(gap, 4), gap2 = slots(gap, 2);
  EXPECT_LT(dip5.first, 0.0f);
  EXPECT_EQ(dip5.first, dip5.second);
  EXPECT_LT(gap5.first, dip5.first);
  EXPECT_LT(gap4.first, 0.0f);
  EXPECT_EQ(gap2.first, 0.0f);
  // The full coefficient kap k cg / dtheta^2 where the gap is sharp.
  float c = 0.0f, cg = 0.0f, sigma = 0.0f, k = 0.0f;
  DISPERSION_CURRENT(0.0f, 10.0f, 0.0f, 0.0f, kTwoPi * 0.1f, c, cg, sigma, k);
  EXPECT_NEAR(-gap5.first, 1e-4f * k * cg / (wave.dtheta * wave.dtheta), 1e-6f * k * cg / (wave.dtheta * wave.dtheta));
}

// 8 s waves of 0.9325 m at 10 m (deep-water height 1 m) on a 1:50 beach. In the
// inner surf zone the height settles at Hm0/h = 0.59 within 20 % (field saturation); it stays
// under the breaking bound sqrt(2) 1.01 Hmax where the column step alone keeps it (from 0.4 m;
// shallower the march's own height limit takes over); Goda's random-wave surf heights at 1.5 and
// 1.25 m are met within 30 % (the model runs 20 to 25 % low); every cell 1.5 m deep or less breaks.
TEST_F(ColumnStep, BreakingOnAPlaneBeach) {
  frame(110, 21, 35, {0.125f}, [](int i, int) { return 10.0f - 0.1f * static_cast<float>(i - 1); }, 5.0f);
  wave.opt.akap = 1.0f;
  wave.fric.fill(0.001f);
  one_bin(1, 18, 0.9325f * 0.9325f / 16.0f);
  march(1, 110);
  const float omega = kTwoPi * 0.125f;
  for (int i = 1; i <= 110; ++i) {
    const float h = wave.dep(i, 11), H = wave.view_hgt(i, 11);
    SCOPED_TRACE(h);
    if (h >= 0.4f) {
      float c = 0, cg = 0, s = 0, k = 0;
      DISPERSION_CURRENT(0.0f, h, 0.0f, 0.0f, omega, c, cg, s, k);
      EXPECT_LE(H, 1.4142135f * 1.01f * WAVE_HMAX(h, 0.0f, k));
    }
    if (h >= 0.5f && h <= 1.25f) {
      EXPECT_NEAR(H / h, 0.59f, 0.2f * 0.59f);
    }
    if (h > 0.0f && h <= 1.5f) {
      for (int j = 1; j <= 21; ++j) EXPECT_EQ(wave.brk_flag(i, j), 1) << j;
    }
  }
  // Depth 1.5 m is column 86; 1.25 m lies half-way between columns 88 and 89.
  EXPECT_NEAR(wave.view_hgt(86, 11), 1.02f, 0.3f * 1.02f);
  EXPECT_NEAR(0.5f * (wave.view_hgt(88, 11) + wave.view_hgt(89, 11)), 0.88f, 0.3f * 0.88f);
}

// One bin at 0 degrees, no wind, current, mud, friction or diffraction, far below breaking: the
// energy flux E Cg through the corner columns is kept from column to column, on a flat bottom and
// over a step to shallower water.
TEST_F(ColumnStep, EnergyFluxIsKept) {
  const float omega = kTwoPi * 0.1f;
  const auto cg_at = [&](float depth) {
    float c = 0, cg = 0, s = 0, k = 0;
    DISPERSION_CURRENT(0.0f, std::max(depth, 0.01f), 0.0f, 0.0f, omega, c, cg, s, k);
    return cg;
  };
  for (const bool step : {false, true}) {
    SCOPED_TRACE(step ? "step" : "flat");
    frame(8, 6, 35, {0.1f}, [step](int i, int) { return step && i >= 4 ? 4.0f : 10.0f; });
    const float e0 = 0.01f * 0.01f / 16.0f;
    one_bin(1, 18, e0);
    std::vector<std::vector<float>> E(9, std::vector<float>(7, e0));
    march(1, 8, [&](int i) {
      for (int j = 1; j <= 6; ++j) E[static_cast<size_t>(i)][static_cast<size_t>(j)] = wave.colenergy(j);
    });
    for (int i = 1; i <= 8; ++i) {
      for (int j = 1; j <= 6; ++j) {
        const double in = E[static_cast<size_t>(i - 1)][static_cast<size_t>(j)] * cg_at(wave.depc(i, j));
        const double out = E[static_cast<size_t>(i)][static_cast<size_t>(j)] * cg_at(wave.depc(i + 1, j));
        EXPECT_NEAR(out / in, 1.0, 1e-5) << i << " " << j;
      }
    }
    if (step) {
      EXPECT_GT(E[5][3], 1.1f * e0);  // shoaled
    }
  }
}

// Segments from the cell types; rows outside every segment hold nothing afterwards.
TEST_F(ColumnStep, SegmentsOfAColumn) {
  // Rows of column 2: 1-3 wet, 4 dry, 5 wet alone, 6 dry, 7-9 wet.
  frame(4, 9, 35, {0.1f}, [](int i, int j) { return i >= 2 && (j == 4 || j == 6) ? -2.0002f : 3.0f; });
  const auto spans = [](const std::vector<ColumnSegment>& v) {
    std::vector<std::pair<int, int>> r;
    for (const ColumnSegment& s : v) r.emplace_back(s.j1, s.j2);
    return r;
  };
  // All wet with the grid edge at rows 1 and NJ: one segment.
  EXPECT_EQ(spans(column_segments(1)), (std::vector<std::pair<int, int>>{{1, 9}}));
  // A wet row with land above and below opens a segment that takes the land row after it.
  EXPECT_EQ(wave.icell(2, 5), 5);
  EXPECT_EQ(spans(column_segments(2)), (std::vector<std::pair<int, int>>{{1, 3}, {5, 7}, {8, 9}}));
  // A segment still open at the last row is not solved.
  wave.icell(3, 9) = 8;
  EXPECT_EQ(spans(column_segments(3)), (std::vector<std::pair<int, int>>{{1, 3}, {5, 7}}));

  // Column 3 after the step: its last row is solved with nothing, row 4 lies outside too.
  for (int j = 1; j <= 9; ++j)
    for (int m = 1; m <= 35; ++m) wave.colspec(j, 1, m) = 1e-3f;
  wave.stepdist = 10.0f;
  wave.icell(3, 9) = 8;
  wave.icell(2, 9) = 0;  // the lee of land: the type stays
  COLUMN_STEP(3, 1);
  for (int j : {4, 9}) {
    EXPECT_EQ(wave.colenergy(j), 0.0f) << j;
    for (int m = 1; m <= 35; ++m) EXPECT_EQ(wave.colspec(j, 1, m), 0.0f) << j;
  }
  EXPECT_GT(wave.colenergy(2), 0.0f);
}

// The cell-type fix-ups of a column stay after its step.
TEST_F(ColumnStep, CellTypesOfTheColumnAreFixed) {
  frame(4, 7, 35, {0.1f}, [](int, int j) { return j == 1 || j == 7 ? -2.0002f : 3.0f; });
  Array2<int>& c = wave.icell;
  c(1, 3) = 2;
  c(2, 3) = 8;  // behind a grid-edge cell: becomes 2
  c(1, 4) = 1;
  c(2, 4) = 9;  // behind a wet cell: becomes 1
  c(1, 5) = 0;
  c(2, 5) = 8;  // behind land: stays
  c(2, 2) = 1;
  c(2, 6) = 1;
  wave.stepdist = 10.0f;
  COLUMN_STEP(2, 1);
  EXPECT_EQ(c(2, 3), 2);
  EXPECT_EQ(c(2, 4), 1);
  EXPECT_EQ(c(2, 5), 8);
  // Land in the first and last rows marks the nearest wet rows as lying beside land.
  EXPECT_EQ(c(2, 1), 0);
  EXPECT_EQ(c(2, 2), 4);
  EXPECT_EQ(c(2, 6), 5);
  // A wet first row is the grid edge.
  frame(4, 5, 35, {0.1f}, [](int, int) { return 3.0f; });
  wave.icell(2, 1) = 1;
  wave.icell(2, 5) = 1;
  COLUMN_STEP(2, 1);
  EXPECT_EQ(wave.icell(2, 1), 2);
  EXPECT_EQ(wave.icell(2, 5), 2);
}

// A row may grow by at most 1 + 0.5 tanh(d/5) in one step where the wind blows (from 0.1 m/s); a
// calm step that converged lets it grow as the energy flux asks (here from 10.5 m to 1 m deep
// corners).
TEST_F(ColumnStep, GrowthLimiter) {
  const float omega = kTwoPi * 0.1f;
  const auto cg_at = [&](float depth) {
    float c = 0, cg = 0, s = 0, k = 0;
    DISPERSION_CURRENT(0.0f, depth, 0.0f, 0.0f, omega, c, cg, s, k);
    return cg;
  };
  for (const float U : {0.0f, 0.09f, 0.1f}) {
    SCOPED_TRACE(U);
    frame(4, 5, 35, {0.1f}, [](int i, int) { return i == 1 ? 20.0f : 1.0f; });
    const float e0 = 6.25e-6f;
    one_bin(1, 18, e0);
    wave.windspd = U;
    COLUMN_STEP(2, 1);
    const float ratio = wave.colenergy(3) / e0;
    if (U < 0.1f) {
      EXPECT_NEAR(ratio, cg_at(10.5f) / cg_at(1.0f), 1e-3f * ratio);
      EXPECT_GT(ratio, 2.0f);
    } else {
      EXPECT_NEAR(ratio, 1.0f + 0.5f * std::tanh(1.0f / 5.0f), 1e-5f);
    }
  }
}

// With isolv 3 nothing is solved: every row keeps the previous column's action, converted to
// energy with the relative frequency of the new column (here Doppler-shifted by a current).
TEST_F(ColumnStep, WithoutASolveTheActionIsKept) {
  frame(4, 5, 35, {0.1f, 0.12f}, [](int, int) { return 6.0f; });
  wave.opt.isolv = 3;
  for (int j = 1; j <= 5; ++j) {
    for (int k = 1; k <= 2; ++k)
      for (int m = 1; m <= 35; ++m) wave.colspec(j, k, m) = 1e-3f * static_cast<float>(m);
    wave.curu(2, j) = 0.8f;
  }
  COLUMN_STEP(2, 1);
  double total = 0.0;
  for (int j = 1; j <= 5; ++j)
    for (int k = 1; k <= 2; ++k)
      for (int m = 1; m <= 35; ++m) {
        float c = 0, cg = 0, sp = 0, sc = 0, kn = 0;
        const float omega = kTwoPi * wave.freq(k);
        DISPERSION_CURRENT(wave.theta(m), 6.0f, 0.0f, 0.0f, omega, c, cg, sp, kn);
        DISPERSION_CURRENT(wave.theta(m), 6.0f, 0.8f, 0.0f, omega, c, cg, sc, kn);
        const float e = 1e-3f * static_cast<float>(m) / sp * sc;
        EXPECT_NEAR(wave.colspec(j, k, m), e, 2e-6f * e) << j << " " << k << " " << m;
        total += wave.colspec(j, k, m);
        if (m == 18) {
          EXPECT_NE(sc, sp);
        }
      }
  double sum = 0.0;
  for (int j = 1; j <= 5; ++j) sum += wave.colenergy(j);
  EXPECT_NEAR(sum, total, 1e-6 * total);
}

// Two-row segment: only the end-row smoothing applies, each row's own depth weighted against the
// other's (+1e-4). Land rows inside a segment neither give nor take: a wet end row beside one keeps
// its energy (a depth weight of -2.0002 m would turn it negative and drop it) and the
// land row keeps its own.
TEST_F(ColumnStep, DepthWeightedSmoothing) {
  frame(4, 9, 35, {0.1f}, [](int i, int j) {
    if (i >= 2 && (j == 4 || j == 6)) return -2.0002f;
    return j == 8 ? 2.0f : (j == 9 ? 5.0f : 1.0f);
  });
  wave.opt.isolv = 3;
  std::vector<float> e(10);
  for (int j = 1; j <= 9; ++j) {
    e[static_cast<size_t>(j)] = j == 4 ? 0.0f : 1e-3f * static_cast<float>(j);
    for (int m = 1; m <= 35; ++m) wave.colspec(j, 1, m) = e[static_cast<size_t>(j)];
  }
  COLUMN_STEP(2, 1);
  // Segment [8, 9]: depths 2 and 5 m.
  const float d8 = 2.0f, d9 = 5.0f, e8 = e[8], e9 = e[9];
  EXPECT_NEAR(wave.colspec(8, 1, 10), (e8 * d8 + e9 * (d9 + 1e-4f)) / (d8 + d9 + 1e-4f), 1e-6f * e9);
  EXPECT_NEAR(wave.colspec(9, 1, 10), (e9 * d9 + e8 * (d8 + 1e-4f)) / (d9 + d8 + 1e-4f), 1e-6f * e9);
  // Segment [5, 7] around land row 6.
  EXPECT_NEAR(wave.colspec(5, 1, 10), (e[5] + 1e-4f * e[6]) / (1.0f + 1e-4f), 1e-6f * e[5]);
  EXPECT_NEAR(wave.colspec(7, 1, 10), (e[7] + 1e-4f * e[6]) / (1.0f + 1e-4f), 1e-6f * e[7]);
  EXPECT_NEAR(wave.colspec(6, 1, 10), e[6], 1e-6f * e[6]);
}

// A wall at angle 0 below the first row of a segment (type 4, the row below dry) with
// coefficient 0.5 sends a quarter of each bin's lower-face coupling to its mirror bin in the
// same row, for the bins travelling away from it; without forward reflection the wall absorbs.
// Cells in the lee of land take nothing from the previous column.
TEST_F(ColumnStep, WallsAndLandBehind) {
  wave.opt.iark = 1;
  wave.opt.ark = 0.5f;
  frame(4, 6, 35, {0.1f}, [](int, int j) { return j == 1 ? -2.0002f : 4.0f; });
  ASSERT_EQ(wave.icell(2, 2), 4);
  ASSERT_EQ(FREF_COEF(2, 2), 0.5f);
  ASSERT_EQ(FREF_ANGLE(2, 2), 0.0f);
  wave.col.wac.fill(0.0f);
  column_system_alloc(wave.col, 6, 35);
  for (int j = 1; j <= 6; ++j)
    for (int m = 1; m <= 35; ++m) wave.col.wac(j, m) = 0.01f;
  wave.icell(2, 2) = 1;  // the raw lower-face couplings
  const int N = build(2, 2, 6);
  std::vector<float> raw2(36), rawdiag(36);
  std::vector<std::map<int, float>> raw(36);
  for (int m = 1; m <= 35; ++m) {
    const int n = unknown(2, 2, m);
    raw2[static_cast<size_t>(m)] = wave.col.amat(2, n);
    rawdiag[static_cast<size_t>(m)] = wave.col.amat(1, n);
    raw[static_cast<size_t>(m)] = couplings(n, N);
    EXPECT_LE(wave.col.imat(2, n), 0);
  }
  for (const int on : {1, 0}) {
    SCOPED_TRACE(on ? "reflecting" : "absorbing");
    wave.frefl_on = on;
    wave.icell(2, 2) = 4;
    build(2, 2, 6);
    int reflected = 0;
    for (int m = 1; m <= 35; ++m) {
      SCOPED_TRACE(m);
      const int n = unknown(2, 2, m);
      const float thp = static_cast<float>(m) * wave.dtheta - wave.pi_half;
      std::map<int, float> expect = raw[static_cast<size_t>(m)];
      float diag = rawdiag[static_cast<size_t>(m)];
      if (on && thp >= 0.0f) {
        const int mirror = unknown(2, 2, 36 - m);
        if (mirror == n)
          diag += 0.25f * raw2[static_cast<size_t>(m)];
        else
          expect[mirror] += 0.25f * raw2[static_cast<size_t>(m)];
        ++reflected;
      }
      EXPECT_FLOAT_EQ(wave.col.amat(1, n), diag);
      const std::map<int, float> got = couplings(n, N);
      ASSERT_EQ(got.size(), expect.size());
      for (const auto& [t, a] : expect) EXPECT_FLOAT_EQ(got.at(t), a) << t;
    }
    // Bins 19..35 and, as its angle rounds, bin 18 (0 degrees, its own mirror).
    EXPECT_GE(reflected, on ? 17 : 0);
    EXPECT_LE(reflected, on ? 18 : 0);
  }
  // Types 6 to 9 get no energy from behind: 6 and 9 as first rows, 7 as a last row, 8 inside.
  wave.frefl_on = 1;
  Array2<int>& c = wave.icell;
  const struct {
    int j1, t1, t2, t4;
  } lee[] = {{2, 6, 2, 8}, {2, 9, 7, 1}, {2, 4, 2, 1}};
  for (const auto& l : lee) {
    c(2, 2) = l.t1;
    c(2, 6) = l.t2;
    c(2, 4) = l.t4;
    build(2, 2, 6);
    for (int j = 2; j <= 6; ++j) {
      const int t = c(2, j);
      for (int m = 1; m <= 35; ++m) {
        const float b = wave.col.bvec(unknown(2, j, m));
        if (t >= 6 && t <= 9)
          EXPECT_EQ(b, 0.0f) << "type " << t;
        else
          EXPECT_GT(b, 0.0f) << "type " << t << " row " << j << " bin " << m;
      }
    }
  }
}

// Fast mode's window of seven bins: the mirror bins of a wall lie in the same row, inside the
// window; where the window does not hold them the reflection leaves the spectrum. (Mirror
// numbers counted from the window's own bins would couple the last row to rows before it.)
TEST_F(ColumnStep, FastModeWindowReflectsWithinItsRow) {
  wave.opt.iark = 1;
  wave.opt.ark = 0.5f;
  frame(4, 6, 35, {0.1f}, [](int, int j) { return j == 6 ? -2.0002f : 4.0f; });
  wave.frefl_on = 1;
  wave.fastmode = 1;
  wave.jd1 = 15;
  wave.jd2 = 21;
  ASSERT_EQ(wave.icell(2, 5), 5);
  for (const float angle : {0.0f, 30.0f}) {
    SCOPED_TRACE(angle);
    wave.fref_ang(1) = angle;
    ASSERT_EQ(FREF_ANGLE(2, 5), angle);
    column_system_alloc(wave.col, 6, 21);
    wave.col.wac.fill(0.01f);
    const int N = build(2, 1, 5);
    int reflected = 0;
    for (int m = 15; m <= 21; ++m) {
      const int n = unknown(1, 5, m);
      for (const auto& [t, a] : couplings(n, N)) {
        if (t == n - 7) continue;  // the row below
        EXPECT_GE(t, unknown(1, 5, 15)) << m;  // within the last row
        if (t != n - 1 && t != n + 1) ++reflected;
      }
    }
    // Angle 0: bins 15..17 reach their mirrors 21..19 (bin 18 is its own); 30 degrees: none.
    EXPECT_EQ(reflected, angle == 0.0f ? 3 : 0);
  }
}

// The relaxation towards the incoming action of interior rows, Dx w on both sides, takes the
// products C Cg of the two faces along the march (a sum C_E + C_W Cg_W + Cg_E would mix a speed
// with a squared speed).
TEST_F(ColumnStep, RelaxationTakesProductsOfSpeeds) {
  frame(4, 5, 35, {0.1f}, [](int, int) { return 3.0f; });
  wave.opt.akap = 4.0f;
  wave.icolflat.fill(1);
  wave.dyl.fill(1.0f);
  column_system_alloc(wave.col, 5, 35);
  wave.col.wac.fill(0.02f);
  ColumnWind calm;
  build(2, 1, 5, 1, calm, 0);
  const ColumnWork& c = wave.col;
  const float omega = kTwoPi * 0.1f, kap = 4e-4f, dyl = 1.0f, sd = wave.stepdist;
  for (int m : {5, 18, 30}) {
    const float cgW = (c.cgcorn(1, 1, m) + c.cgcorn(2, 1, m)) / 2, cgE = (c.cgcorn(1, 2, m) + c.cgcorn(2, 2, m)) / 2;
    const float cW = (c.ccorn(1, 1, m) + c.ccorn(2, 1, m)) / 2, cE = (c.ccorn(1, 2, m) + c.ccorn(2, 2, m)) / 2;
    const float cgS = (c.cgcorn(1, 1, m) + c.cgcorn(1, 2, m)) / 2, cgN = (c.cgcorn(2, 1, m) + c.cgcorn(2, 2, m)) / 2;
    const float cS = (c.ccorn(1, 1, m) + c.ccorn(1, 2, m)) / 2, cN = (c.ccorn(2, 1, m) + c.ccorn(2, 2, m)) / 2;
    const float avg = (cS * cgS + cN * cgN) / 2;
    const double dx = kap * 0.5 * ((cE * cgE + cW * cgW) / (2 * dyl * dyl) + avg / (sd * sd)) / omega;
    // Interior row 2 against first row 1: the right-hand sides differ by Dx w.
    const double got = (c.bvec(unknown(1, 2, m)) - c.bvec(unknown(1, 1, m))) / 0.02;
    EXPECT_NEAR(got, dx, 1e-3 * dx) << m;
    const double part = kap * 0.5 * ((cE + cW * cgW + cgE) / (2 * dyl * dyl) + avg / (sd * sd)) / omega;
    EXPECT_GT(std::fabs(part - dx), 0.1 * dx) << m;
  }
}

// A depth, current and spectrum symmetric about the middle row and the middle bin give a
// spectrum symmetric the same way.
TEST_F(ColumnStep, SymmetricCaseGivesSymmetricSpectrum) {
  const int nj = 21;
  frame(12, nj, 35, {0.08f, 0.1f, 0.12f}, [](int i, int j) {
    const float y = static_cast<float>(j) - 11.0f;
    return 8.0f - 0.4f * static_cast<float>(i) + 0.02f * y * y;
  });
  wave.opt.akap = 1.0f;
  // A current along the march, faster in the middle, spreading out sideways.
  const auto u = [](float y) { return 0.3f + 0.1f * std::cos(y / 4.0f); };
  const auto v = [](float y) { return 0.05f * std::sin(y / 4.0f); };
  for (int i = 1; i <= 13; ++i) {
    for (int j = 1; j <= nj; ++j) {
      wave.curu(i, j) = u(static_cast<float>(j) - 11.0f);
      wave.curv(i, j) = v(static_cast<float>(j) - 11.0f);
    }
    for (int jc = 1; jc <= nj + 1; ++jc) {
      wave.ucorn(i, jc) = u(static_cast<float>(jc) - 11.5f);
      wave.vcorn(i, jc) = v(static_cast<float>(jc) - 11.5f);
    }
  }
  wave.colspec.fill(0.0f);
  for (int j = 1; j <= nj; ++j)
    for (int k = 1; k <= 3; ++k)
      for (int m = 12; m <= 24; ++m) {
        const float a = static_cast<float>(m - 18) / 7.0f;
        wave.colspec(j, k, m) = 2e-3f * std::cos(1.5f * a) * std::cos(1.5f * a) * static_cast<float>(k);
      }
  wave.hsin = 0.5f;
  wave.rowhgt.fill(0.5f);
  march(1, 10);
  float emax = 0.0f;
  for (int j = 1; j <= nj; ++j)
    for (int k = 1; k <= 3; ++k)
      for (int m = 1; m <= 35; ++m) emax = std::max(emax, wave.colspec(j, k, m));
  ASSERT_GT(emax, 0.0f);
  for (int j = 1; j <= nj; ++j)
    for (int k = 1; k <= 3; ++k)
      for (int m = 1; m <= 35; ++m)
        EXPECT_NEAR(wave.colspec(j, k, m), wave.colspec(nj + 1 - j, k, 36 - m), 1e-3f * emax) << j << " " << k << " " << m;
}

// Sources and sinks on the diagonal of one bin (row 3, bin 18 at 0 degrees, the wind along it).
TEST_F(ColumnStep, SourcesAndSinks) {
  frame(4, 5, 35, {0.1f}, [](int, int) { return 10.0f; });
  wave.dxl(1) = 0.1f;  // tanh(50 i / dxl(1)) = 1 on columns 1 and 2
  wave.wspread.fill(1.0f);
  wave.omwind = 0.9f * 9.806f / 20.0f;
  column_system_alloc(wave.col, 5, 35);
  const int m = 18, j = 3;
  // Cg of bin 18 at 10 m: about 7.3 m/s.
  // The diagonal, the bin's action after the floor, and its net rate: the diagonal less the
  // right-hand side per unit action, which counts a source the same on either side.
  struct Run {
    float diag, wac, rate;
  };
  const auto run = [&](int i, float U, float w, float dbr = -1.0f) {
    wave.col.wac.fill(w);
    ColumnWind wind{U, 0.0f};
    wave.windspd = U;
    const ColumnWork& c = wave.col;
    column_system_alloc(wave.col, 5, 35);
    const ColumnSegment s = column_segment(i, 1, 5);
    COLUMN_SIGMA_TABLES(wave.col, i, 1, 5, 1);
    COLUMN_CORNER_TABLES(wave.col, i, 1, 5, 0.1f);
    COLUMN_PEAK_TABLES(i, 1, 5);
    column_breaking(i, s);
    if (dbr >= 0.0f || std::isnan(dbr)) wave.dbr(j) = dbr;
    COLUMN_COEFFICIENTS(wave.col, s, i, 0.1f, wave.dfreq(1), 1, 1, wind);
    const int n = unknown(1, j, m);
    return Run{c.amat(1, n), c.wac(j, m), c.amat(1, n) - c.bvec(n) / c.wac(j, m)};
  };
  const float tiny = 1e-12f;  // an action whose whitecapping is negligible beside the wind input

  // A wind not above the group velocity: no input; no floor unless the nonlinear terms are on.
  const Run calm = run(2, 0.0f, 0.0f);
  const Run slow = run(2, 3.0f, 0.0f);
  EXPECT_EQ(slow.diag, calm.diag);
  EXPECT_EQ(slow.wac, 0.0f);
  wave.opt.nonln = 1;
  EXPECT_GT(run(2, 3.0f, 0.0f).wac, 0.0f);
  wave.opt.nonln = 0;
  // A strong wind: input (a source lowers the net rate) and the wind-sea floor.
  const Run strong = run(2, 20.0f, 0.0f);
  EXPECT_LT(run(2, 20.0f, tiny).rate, run(2, 0.0f, tiny).rate);
  EXPECT_GT(strong.wac, 0.0f);

  // Whitecapping of a bin holding energy stays at 0.05 m/s and goes below 0.01 m/s, in the
  // backward pass too: reflected swell without wind keeps its energy.
  const float e = 0.05f;
  EXPECT_GT(run(2, 0.05f, e).diag, run(2, 0.05f, 0.0f).diag);
  EXPECT_EQ(run(2, 0.005f, e).diag, run(2, 0.005f, 0.0f).diag);
  wave.bwd_pass = 1;
  EXPECT_GT(run(2, 0.05f, e).diag, run(2, 0.05f, 0.0f).diag);
  EXPECT_EQ(run(2, 0.005f, e).diag, run(2, 0.005f, 0.0f).diag);
  wave.bwd_pass = 0;

  // Breaking and whitecapping do not add: the larger of the two (a rate that is not a number
  // leaves whitecapping).
  const float base = run(2, 0.05f, e, 0.0f).diag - run(2, 0.05f, 0.0f, 0.0f).diag;  // whitecapping
  ASSERT_GT(base, 0.0f);
  const float d0 = run(2, 0.05f, 0.0f, 0.0f).diag;
  EXPECT_NEAR(run(2, 0.05f, e, 10.0f * base).diag - d0, 10.0f * base, 1e-3f * base);
  EXPECT_NEAR(run(2, 0.05f, e, 0.1f * base).diag - d0, base, 1e-3f * base);
  EXPECT_NEAR(run(2, 0.05f, e, std::numeric_limits<float>::quiet_NaN()).diag - d0, base, 1e-3f * base);

  // Column 1: the wind input does not depend on the direction of the rows' peaks; on column 2 it
  // takes P^10, P = cos((rowpkdir - winddir) / 2) cos((winddir - theta) / 2).
  const auto input = [&](int i) { return run(i, 0.0f, tiny).rate - run(i, 20.0f, tiny).rate; };
  wave.rowpkdir.fill(0.0f);
  const float c1 = input(1), c2 = input(2);
  ASSERT_GT(c2, 0.0f);
  wave.rowpkdir.fill(1.2f);
  EXPECT_EQ(input(1), c1);
  EXPECT_NEAR(input(2) / c2, std::pow(std::cos(0.6), 10.0), 1e-4);
  wave.rowpkdir.fill(0.0f);
  // With the nonlinear terms the wind input is half as large again (no energy: no transfer).
  wave.wspread.fill(0.0f);
  const float linear = input(2);
  wave.opt.nonln = 1;
  EXPECT_NEAR(input(2) / linear, 1.5, 1e-4);
  wave.opt.nonln = 0;
  wave.wspread.fill(1.0f);
  // Column 1: the friction height is 0.01, as on column 2 behind waves 0.01 sqrt(h) high.
  wave.fric.fill(0.05f);
  for (int jj = 1; jj <= 5; ++jj) wave.view_hgt(1, jj) = 0.01f * std::sqrt(10.0f);
  EXPECT_FLOAT_EQ(run(1, 0.0f, 0.0f).diag, run(2, 0.0f, 0.0f).diag);
  for (int jj = 1; jj <= 5; ++jj) wave.view_hgt(1, jj) = 1.0f;
  EXPECT_GT(run(2, 0.0f, 0.0f).diag, run(1, 0.0f, 0.0f).diag);
}

// Short waves under a strong wind over long columns grow faster than they leave the cell (here up
// to six times aE). Such a net source acts on the action the previous column sends in, not on
// the diagonal: every equation stays diagonally dominant, Gauss-Seidel converges, nothing turns
// negative, and the bins along the wind grow. (On the diagonal the sweeps diverged and the bins
// kept the previous column's action.) Where the sinks outweigh the wind nothing changes: the
// implicit rate is the same with or without wind in the sums below.
TEST_F(ColumnStep, WindGrowthKeepsTheSystemDominant) {
  const struct {
    float U, f, stepdist;
  } cases[] = {{10.0f, 0.8f, 100.0f}, {20.0f, 0.5f, 200.0f}, {20.0f, 0.86f, 100.0f}, {10.0f, 0.2f, 100.0f}};
  for (const auto& cs : cases) {
    SCOPED_TRACE(::testing::Message() << "U " << cs.U << " f " << cs.f << " stepdist " << cs.stepdist);
    frame(4, 7, 35, {cs.f}, [](int, int) { return 50.0f; }, 100.0f);
    wave.stepdist = cs.stepdist;
    wave.windspd = cs.U;
    wave.winddir = 0.0f;
    wave.omwind = std::min(kTwoPi, 0.9f * 9.806f / cs.U);
    for (int m = 1; m <= 35; ++m) wave.wspread(m) = 2.666e-4f * 9.806f / 3.1415927f * std::pow(std::cos(wave.theta(m) / 2.0f), 4.0f);
    wave.hbnd.fill(0.05f);
    wave.rowpkdir.fill(0.0f);
    wave.wave_per.fill(1.0f / cs.f);
    wave.colspec.fill(0.0f);
    for (int j = 1; j <= 7; ++j)
      for (int m = 12; m <= 24; ++m) wave.colspec(j, 1, m) = 1e-6f;
    column_system_alloc(wave.col, 7, 35);
    ColumnWork& c = wave.col;
    for (int j = 1; j <= 7; ++j)
      for (int m = 1; m <= 35; ++m) c.wac(j, m) = wave.colspec(j, 1, m) / (kTwoPi * cs.f);
    ColumnWind wind{cs.U, 0.0f};
    const int N = build(2, 1, 7, 1, wind);
    const Array2<float> w0 = c.wac;  // after the floor
    for (int n = 1; n <= N; ++n) {
      float off = 0.0f;
      for (int s = 2; s <= 5; ++s)
        if (c.imat(s, n) >= 1 && c.imat(s, n) <= N) off += std::fabs(c.amat(s, n));
      EXPECT_GE(c.amat(1, n), off * (1.0f - 1e-6f)) << "unknown " << n;
    }
    const int n18 = unknown(1, 4, 18);
    const float aE = c.cgcorn(3, 2, 18) / cs.stepdist;
    // The right-hand side of an interior row holds aW + Dx + the net source, aW = aE here.
    const float fastest = (c.bvec(n18) / w0(4, 18) - aE) / aE;
    const ColumnSolve r = column_gsr(c, 2, 1, 7, N, 1e-3f, 1000);
    EXPECT_EQ(r.status, 0);
    for (int n = 1; n <= N; ++n) EXPECT_GE(c.xsol(n), 0.0f) << n;
    EXPECT_GT(c.wac(4, 18), w0(4, 18));
    if (cs.f >= 0.5f) {
      EXPECT_GT(fastest, 1.0f);  // the cases the diagonal could not take
    }
  }
}

// With a wind field each call starts from the wind the previous call left, its last row's: a
// calm last row of the column leaves the first segment of every later frequency bin without the
// wind-sea floor, while the first bin starts from the step's own strong wind. After the step the
// wind is the last row's.
TEST_F(ColumnStep, WindFieldCallsStartFromThePreviousCall) {
  for (const int threads : {1, 3}) {
    SCOPED_TRACE(threads);
    omp_set_num_threads(threads);
    // Two segments of column 2: rows 1..4 and 6..9 (row 5 land).
    frame(4, 9, 35, {0.2f, 0.25f, 0.3f}, [](int i, int j) { return i >= 2 && j == 5 ? -2.0002f : 20.0f; });
    wave.iwindf = 1;
    wave.wspread.fill(1.0f);
    wave.omwind = 0.9f * 9.806f / 15.0f;
    wave.windspd = 15.0f;
    wave.winddir = 0.0f;
    for (int j = 1; j <= 9; ++j) wave.wndx(2, j) = j == 9 ? 0.0f : 15.0f;
    wave.wndy(2, 9) = 0.0f;
    wave.colspec.fill(0.0f);
    COLUMN_STEP(2, 1);
    EXPECT_GT(wave.colenergy_bin(2, 1), 0.0f);
    EXPECT_EQ(wave.colenergy_bin(2, 2), 0.0f);
    EXPECT_EQ(wave.colenergy_bin(2, 3), 0.0f);
    for (int k = 1; k <= 3; ++k) EXPECT_GT(wave.colenergy_bin(7, k), 0.0f) << k;
    EXPECT_EQ(wave.windspd, 0.0f);
  }
}

// A column of 300 rows with a wind field, a current, walls that reflect and breaking rows gives
// the same bits with 1, 2 and 4 threads, with the frequency bins side by side (nonln 0) and in
// turn (nonln 1).
TEST_F(ColumnStep, SameBitsForAnyThreadCount) {
  const int nj = 300;
  std::vector<float> f;
  for (int k = 0; k < 10; ++k) f.push_back(0.06f + 0.02f * static_cast<float>(k));
  wave.opt.iark = 1;
  wave.opt.ark = 0.6f;
  frame(4, nj, 35, f, [](int i, int j) {
    if (i >= 2 && j >= 100 && j <= 104) return -2.0002f;
    return j >= 200 && j <= 220 ? 1.0f : 8.0f + 4.0f * std::sin(static_cast<float>(j) / 20.0f);
  });
  wave.frefl_on = 1;
  wave.opt.akap = 2.0f;
  wave.iwindf = 1;
  wave.windspd = 10.0f;
  wave.omwind = 0.9f * 9.806f / 10.0f;
  wave.hbnd.fill(0.5f);
  wave.rowpkdir.fill(0.1f);
  wave.view_hgt.fill(1.0f);
  for (int m = 1; m <= 35; ++m) wave.wspread(m) = std::max(0.0f, std::cos(wave.theta(m)));
  for (int i = 1; i <= 5; ++i)
    for (int j = 1; j <= nj + 1; ++j) {
      const float y = static_cast<float>(j);
      wave.wndx(i, j) = 8.0f + 3.0f * std::sin(y / 7.0f);
      wave.wndy(i, j) = 2.0f * std::cos(y / 11.0f);
      wave.curu(i, j) = 0.3f * std::sin(y / 13.0f);
      wave.curv(i, j) = 0.2f * std::cos(y / 17.0f);
      wave.ucorn(i, j) = 0.3f * std::sin((y - 0.5f) / 13.0f);
      wave.vcorn(i, j) = 0.2f * std::cos((y - 0.5f) / 17.0f);
    }
  for (int j = 1; j <= nj; ++j)
    for (int k = 1; k <= 10; ++k)
      for (int m = 1; m <= 35; ++m) {
        const float a = (f[static_cast<size_t>(k - 1)] - 0.1f) / 0.02f;
        wave.colspec(j, k, m) = 0.01f * std::exp(-a * a) * std::max(0.0f, std::cos(wave.theta(m)));
      }
  wave.rowhgt.fill(1.5f);
  wave.hsin = 1.5f;
  const Array3<float> spec0 = wave.colspec;
  const Array2<int> icell0 = wave.icell;
  for (const int nonln : {0, 1}) {
    SCOPED_TRACE(nonln);
    wave.opt.nonln = nonln;
    Array3<float> spec, wk;
    Array1<float> energy;
    Array2<int> flag;
    Array2<float> diss;
    float speed = 0.0f;
    for (const int threads : {1, 2, 4}) {
      omp_set_num_threads(threads);
      wave.colspec = spec0;
      wave.icell = icell0;
      wave.windspd = 10.0f;
      wave.winddir = 0.0f;
      wave.brk_flag.fill(0);
      wave.brk_diss.fill(0.0f);
      COLUMN_STEP(2, 1);
      if (threads == 1) {
        spec = wave.colspec;
        wk = wave.colwk;
        energy = wave.colenergy;
        flag = wave.brk_flag;
        diss = wave.brk_diss;
        speed = wave.windspd;
        int breaking = 0;
        for (int j = 1; j <= nj; ++j) breaking += wave.brk_flag(2, j);
        EXPECT_GT(breaking, 10);
        EXPECT_GE(wave.nfref, 4);
        continue;
      }
      EXPECT_TRUE(wave.colspec == spec) << threads;
      EXPECT_TRUE(wave.colwk == wk) << threads;
      EXPECT_TRUE(wave.colenergy == energy) << threads;
      EXPECT_TRUE(wave.brk_flag == flag) << threads;
      EXPECT_TRUE(wave.brk_diss == diss) << threads;
      EXPECT_EQ(wave.windspd, speed) << threads;
    }
  }
}

// The tables: relative frequencies of the column and the previous one (the same on column 1),
// corner speeds, one dispersion evaluation per cell or corner without current, and the peak
// component of each row.
TEST_F(ColumnStep, Tables) {
  frame(4, 5, 35, {0.1f}, [](int i, int j) { return 2.0f + static_cast<float>(i) + 0.5f * static_cast<float>(j); });
  ColumnWork& c = wave.col;
  column_system_alloc(c, 5, 35);
  wave.curu(2, 3) = 0.6f;
  wave.curv(2, 3) = -0.3f;
  const float omega = kTwoPi * 0.1f;
  const long long before = c.disp_calls;
  COLUMN_SIGMA_TABLES(c, 2, 1, 5, 1);
  // Four cells and five of the previous column without current, one cell with.
  EXPECT_EQ(c.disp_calls - before, 4 + 5 + 35);
  for (int j = 1; j <= 5; ++j)
    for (int m = 1; m <= 35; ++m) {
      float cc, cg, s, k;
      DISPERSION_CURRENT(wave.theta(m), wave.dep(2, j), wave.curu(2, j), wave.curv(2, j), omega, cc, cg, s, k);
      EXPECT_EQ(c.sigc(j, m), s);
      EXPECT_EQ(wave.colwk(j, 1, m), k);
      DISPERSION_CURRENT(wave.theta(m), wave.dep(1, j), 0.0f, 0.0f, omega, cc, cg, s, k);
      EXPECT_EQ(c.sigp(j, m), s);
    }
  EXPECT_NE(c.sigc(3, 10), c.sigc(3, 26));
  COLUMN_SIGMA_TABLES(c, 1, 2, 4, 1);
  for (int j = 2; j <= 4; ++j) EXPECT_EQ(c.sigp(j, 7), c.sigc(j, 7));

  wave.ucorn(3, 4) = 0.5f;
  COLUMN_CORNER_TABLES(c, 2, 2, 4, 0.1f);
  for (int r = 0; r <= 3; ++r)
    for (int s = 1; s <= 2; ++s)
      for (int m : {1, 18, 35}) {
        float cc, cg, sg, k;
        DISPERSION_CURRENT(wave.theta(m), wave.depc(1 + s, 2 + r), wave.ucorn(1 + s, 2 + r), 0.0f, omega, cc, cg, sg, k);
        EXPECT_EQ(c.ccorn(r, s, m), cc);
        EXPECT_EQ(c.cgcorn(r, s, m), cg);
      }

  // Peak component: the period of the previous column, the mean of the floored corner depths,
  // the slope along the row's mean direction (positive where the depth falls).
  wave.wave_per.fill(8.0f);
  wave.rowmdir.fill(0.0f);
  wave.rowmdir(3) = 3.1415927f;
  COLUMN_PEAK_TABLES(2, 2, 4);
  for (int q = 1; q <= 3; ++q) {
    const int j = q + 1;
    const float hc = (wave.depc(2, j) + wave.depc(3, j) + wave.depc(2, j + 1) + wave.depc(3, j + 1)) / 4.0f;
    EXPECT_FLOAT_EQ(wave.hpk(q), hc);
    float cc, cg, s, k;
    DISPERSION_CURRENT(wave.rowmdir(j), hc, wave.curu(2, j), wave.curv(2, j), kTwoPi / 8.0f, cc, cg, s, k);
    EXPECT_FLOAT_EQ(wave.lpk(q), kTwoPi / k);
    EXPECT_EQ(wave.sigpk(q), s);
    EXPECT_EQ(wave.cpk(q), cc);
  }
  // The depth grows along the march: against the direction 0 the slope is negative, along pi
  // positive; both by 1 m over 10 m.
  EXPECT_NEAR(wave.slopepk(1), -0.1f, 1e-5f);
  EXPECT_NEAR(wave.slopepk(2), 0.1f, 1e-5f);
  // Column 1 takes the incident period (1 s over a dry seaward column); behind land no slope; at
  // a wall the cell's own depth.
  wave.icell(2, 3) = 6;
  wave.frefl_on = 1;
  wave.icell(2, 4) = 5;
  COLUMN_PEAK_TABLES(2, 2, 4);
  EXPECT_EQ(wave.slopepk(2), 0.0f);
  EXPECT_EQ(wave.hpk(3), wave.dep(2, 4));
  wave.dbmax = 0.005f;
  COLUMN_PEAK_TABLES(1, 2, 2);
  float cc, cg, s, k;
  DISPERSION_CURRENT(0.0f, wave.hpk(1), 0.0f, 0.0f, kTwoPi, cc, cg, s, k);
  EXPECT_EQ(wave.sigpk(1), s);
}

// In the lee of land below or above a wet row the directional peak is spread towards it.
TEST_F(ColumnStep, StructureSideSpreading) {
  frame(4, 7, 35, {0.1f}, [](int, int) { return 5.0f; });
  ColumnWork& c = wave.col;
  column_system_alloc(c, 7, 35);
  const float mref = 17.5f;
  const struct {
    const char* name;
    int below, above, peak;
  } cases[] = {{"lee below", 6, 1, 20}, {"lee above", 1, 7, 12}, {"both sides", 8, 9, 20}, {"peak at the first bin", 6, 1, 1}};
  for (const auto& t : cases) {
    SCOPED_TRACE(t.name);
    wave.icell(3, 3) = t.below;
    wave.icell(3, 4) = 1;
    wave.icell(3, 5) = t.above;
    c.wac.fill(0.001f);
    c.wac(4, t.peak) = 1.0f;
    c.wac(4, 30) = t.peak == 20 ? 1.0f : 0.001f;  // a later bin as large: the first one is the peak
    std::vector<float> w(36);
    for (int b = 1; b <= 35; ++b) w[static_cast<size_t>(b)] = c.wac(4, b);
    const int p = t.peak;
    if (t.below > 5 && p != 1) {
      const float n = static_cast<float>(p - 1);
      for (int b = 1; b < p; ++b)
        w[static_cast<size_t>(b)] =
            std::max(w[static_cast<size_t>(b)], 150.0f * static_cast<float>(p - b) / ((2 * n + 1) * n * (n + 1)));
      const float mm = static_cast<float>(35 - p + 1);
      for (int b = p; b <= 35; ++b)
        w[static_cast<size_t>(b)] = std::max(w[static_cast<size_t>(b)], 100.0f * static_cast<float>(b - p + 1) /
                                                                            ((2 * mm + 1) * mm * (mm + 1)) /
                                                                            (std::fabs(static_cast<float>(p) - mref) + 1));
    }
    if (t.above > 5) {
      const float n = static_cast<float>(35 - p);
      for (int b = p + 1; b <= 35; ++b)
        w[static_cast<size_t>(b)] =
            std::max(w[static_cast<size_t>(b)], 150.0f * static_cast<float>(b - p) / ((2 * n + 1) * n * (n + 1)));
      const float fm = static_cast<float>(p - 1) + 1.0f;
      for (int b = 1; b <= p; ++b)
        w[static_cast<size_t>(b)] = std::max(w[static_cast<size_t>(b)], 100.0f * static_cast<float>(p - b + 1) /
                                                                            ((fm + 1) * fm * (2 * fm + 1)) /
                                                                            (std::fabs(static_cast<float>(p) - mref) + 1));
    }
    column_structure_spreading(c, 3, 2, 6);
    for (int b = 1; b <= 35; ++b) EXPECT_FLOAT_EQ(c.wac(4, b), w[static_cast<size_t>(b)]) << b;
    // Other rows of the segment are not in the lee.
    EXPECT_EQ(c.wac(5, 3), 0.001f);
  }
}

}  // namespace
}  // namespace tav::testing
