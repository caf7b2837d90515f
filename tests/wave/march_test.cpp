// The march of a spectrum: the seaward boundary spectrum, the step lengths over deep water and
// their interpolated columns, the end of the march on land, the march's limiters, and the wave
// parameters of a column.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "column_fixture.h"
#include "wave/breaking.h"

namespace tav::testing {
namespace {

class March : public ColumnFixture {
 protected:
  // A frame of ni x nj cells with the incident spectrum in `spec`: energy e in bin (k, m).
  void beach(int ni, int nj, const std::function<float(int, int)>& depth, float cell, int k, int m, float e,
             const std::vector<float>& f = {0.09f, 0.1f, 0.11f}) {
    frame(ni, nj, 35, f, depth, cell);
    WAVE_STATIC_ARRAYS& w = wave;
    w.spec.resize(w.nf, 35);
    w.spec(k, m) = e;
    w.hsin = 4.0f * std::sqrt(e);
    w.bndrowfac.fill(1.0f);
    w.kpeak = k;
    w.fpeak = w.freq(k);
    w.tpeak = 1.0f / w.fpeak;
    w.hbnd.fill(w.hsin);
    w.opt.akap = 1.0f;
  }
  void march(int lead = 1) {
    BOUNDARY_SPECTRUM();
    SPECTRAL_MARCH(lead);
  }
  // The last "Column " line of the console.
  std::string last_column() const {
    std::string last;
    for (const std::string& l : out_lines())
      if (l.rfind("Column ", 0) == 0) last = l;
    return last;
  }
};

// The boundary spectrum on every row: factors scale the rows; nested input (ibnd 2) turns each
// row by its shift, whole bins piling up at the edges, fractions moving part of a bin and losing
// what passes the edge.
TEST_F(March, BoundarySpectrum) {
  struct Case {
    int ibnd;
    float shift;
    std::vector<float> in;   // bins 1..5 of frequency 1
    std::vector<float> out;  // what row 2 holds
  };
  const std::vector<Case> cases = {
      {2, 0.0f, {1, 2, 3, 4, 5}, {1, 2, 3, 4, 5}},
      {2, 0.009f, {1, 2, 3, 4, 5}, {1, 2, 3, 4, 5}},       // below 0.01: no shift
      {0, 1.5f, {1, 2, 3, 4, 5}, {1, 2, 3, 4, 5}},         // not nested: no shift
      {2, 1.0f, {1, 2, 3, 4, 5}, {0, 1, 2, 3, 9}},         // the last bin keeps its own and the 4th
      {2, 1.5f, {1, 2, 3, 4, 5}, {0, 0.5f, 1.5f, 2.5f, 6}},  // then half of each moves on; half of 9 leaves
      {2, -3.0f, {1, 2, 0, 0, 0}, {3, 0, 0, 0, 0}},        // the first bins pile up in bin 1
      {2, -0.25f, {4, 0, 0, 0, 8}, {3, 0, 0, 2, 6}},
  };
  for (const Case& c : cases) {
    frame(3, 3, 5, {0.1f, 0.2f}, [](int, int) { return 10.0f; });
    WAVE_STATIC_ARRAYS& w = wave;
    w.opt.ibnd = c.ibnd;
    w.spec.resize(2, 5);
    for (int m = 1; m <= 5; ++m) w.spec(1, m) = c.in[static_cast<size_t>(m - 1)];
    w.spec(2, 3) = 7.0f;
    w.bndrowfac.fill(1.0f);
    w.bndrowfac(3) = 0.5f;
    w.bnddirshift.fill(0.0f);
    w.bnddirshift(2) = c.shift;
    w.hsin = 2.0f;
    w.dirin = 0.3f;
    w.dxl(1) = 17.0f;
    BOUNDARY_SPECTRUM();
    for (int m = 1; m <= 5; ++m) {
      const float want = c.out[static_cast<size_t>(m - 1)];
      EXPECT_NEAR(w.colspec(2, 1, m), want, 1e-6f) << "shift " << c.shift << " bin " << m;
      EXPECT_EQ(w.colspec(1, 1, m), w.spec(1, m)) << "row 1 is not shifted";
      EXPECT_EQ(w.colspec(3, 1, m), 0.5f * w.spec(1, m)) << "row 3 takes half";
      EXPECT_EQ(w.colspec_prev(2, 1, m), w.colspec(2, 1, m));
    }
    for (int j = 1; j <= 3; ++j) {
      EXPECT_EQ(w.rowhgt(j), 2.0f);
      EXPECT_EQ(w.rowmdir(j), 0.3f);
      EXPECT_EQ(w.colenergy_prev(j), 0.25f);
    }
    EXPECT_EQ(w.stepdist, 17.0f);
  }
}

// The step after column i: deep water ahead lets it cover several columns, at most 250 m; wind
// caps it at 10, strong wind at 3 (2 in moderate depth, 1 near the boundary or in 20 m); a
// shallow or breaking interior cell makes every later step a single column.
TEST_F(March, StepLengths) {
  struct Case {
    const char* what;
    int i;
    float dx, wind, coldmin;
    int shallow_col;  // a 20 m column ahead (0: none)
    int block_col;    // a block cell ahead (0: none)
    int breaking;     // a breaking interior cell in column i
    int nstep;
    float dist;
  };
  const std::vector<Case> cases = {
      {"deep water, no wind: 250 m", 1, 20.0f, 0.0f, 50.0f, 0, 0, 0, 12, 240.0f},
      {"a column passing 250 m alone", 1, 300.0f, 0.0f, 50.0f, 0, 0, 0, 1, 300.0f},
      {"wind caps at 10", 1, 5.0f, 5.0f, 50.0f, 0, 0, 0, 10, 50.0f},
      {"no wind: no cap but 250 m", 1, 5.0f, 0.0f, 50.0f, 0, 0, 0, 50, 250.0f},
      {"strong wind before column 20", 19, 5.0f, 10.0f, 50.0f, 0, 0, 0, 1, 5.0f},
      {"strong wind, deep", 20, 5.0f, 10.0f, 50.0f, 0, 0, 0, 3, 15.0f},
      {"strong wind, moderate depth", 20, 5.0f, 10.0f, 25.0f, 0, 0, 0, 2, 10.0f},
      {"strong wind, 20 m", 20, 5.0f, 10.0f, 19.0f, 0, 0, 0, 1, 5.0f},
      {"a 20 m column ahead", 1, 5.0f, 0.0f, 50.0f, 6, 0, 0, 4, 20.0f},
      {"a block cell ahead counts as 10 m", 1, 5.0f, 0.0f, 50.0f, 0, 5, 0, 3, 15.0f},
      {"breaking in the column", 1, 5.0f, 0.0f, 50.0f, 0, 0, 1, 1, 5.0f},
      {"the last columns", 95, 5.0f, 0.0f, 50.0f, 0, 0, 0, 5, 25.0f},
  };
  for (const Case& c : cases) {
    frame(100, 5, 35, {0.1f}, [&](int i, int) { return i == c.shallow_col ? 20.0f : 30.0f; }, c.dx);
    WAVE_STATIC_ARRAYS& w = wave;
    if (c.block_col > 0) w.icell(c.block_col, 3) = -1;
    if (c.breaking) w.brk_flag(c.i, 2) = 1;
    w.windspd = c.wind;
    w.coldmin.fill(c.coldmin);
    for (int j = 1; j <= 5; ++j) w.wave_per(c.i, j) = 7.0f + static_cast<float>(j);
    w.noskip = 0;
    const int next = wave_next_step(c.i);
    EXPECT_EQ(w.nstep, c.nstep) << c.what;
    EXPECT_EQ(next, c.i + c.nstep) << c.what;
    EXPECT_FLOAT_EQ(w.stepdist, c.dist) << c.what;
    EXPECT_EQ(w.noskip, c.breaking) << c.what;
    // The column before the next computed one takes this column's period for the column step.
    if (c.nstep > 1) {
      for (int j = 1; j <= 5; ++j) EXPECT_EQ(w.wave_per(c.i + c.nstep - 1, j), 7.0f + static_cast<float>(j)) << c.what;
    }
    if (c.breaking) {
      // Once set, every step stays a single column, even over deep water.
      w.brk_flag.fill(0);
      wave_next_step(c.i + 1);
      EXPECT_EQ(w.nstep, 1) << c.what;
    }
  }
  // A structure column ends the look-ahead.
  frame(100, 5, 35, {0.1f}, [](int, int) { return 30.0f; }, 5.0f);
  wave.istrfirst = 8;
  wave_next_step(1);
  EXPECT_EQ(wave.nstep, 6);
}

// Water 30 m deep with 20 m columns, no wind: the march computes columns 1, 13, 25, 37, 49 and
// 60 (12 columns of 20 m, the 13th would pass 250 m; the last step the 11 columns left), and the
// columns between hold the linear interpolation of the energy of the computed ones. The incident
// waves cover only the middle rows, so diffraction changes the energy of the others along the march.
TEST_F(March, DeepWaterStepsOverSeveralColumns) {
  beach(60, 15, [](int, int) { return 30.0f; }, 20.0f, 2, 18, 0.01f);
  WAVE_STATIC_ARRAYS& w = wave;
  for (int j = 1; j <= 15; ++j) w.bndrowfac(j) = (j >= 6 && j <= 10) ? 1.0f : 0.2f;
  march();
  EXPECT_EQ(w.march_steps, 6);
  const std::vector<int> ends = {1, 13, 25, 37, 49, 60};
  for (int i = 1; i <= 60; ++i)
    for (int j = 1; j <= 15; ++j) {
      EXPECT_GT(w.view_hgt(i, j), 0.01f) << i << " " << j;
      EXPECT_NEAR(w.wave_per(i, j), 10.0f, 1e-4f) << i << " " << j;
    }
  for (size_t s = 1; s < ends.size(); ++s) {
    const int a = ends[s - 1], b = ends[s];
    for (int j : {2, 5, 8}) {
      const float ea = w.view_hgt(a, j) * w.view_hgt(a, j), eb = w.view_hgt(b, j) * w.view_hgt(b, j);
      ASSERT_GT(std::fabs(eb - ea), 1e-5f * ea) << "row " << j << " does not change between " << a << " and " << b;
      for (int c = a + 1; c < b; ++c) {
        const float e = w.view_hgt(c, j) * w.view_hgt(c, j);
        EXPECT_NEAR(e, ea + static_cast<float>(c - a) / static_cast<float>(b - a) * (eb - ea), 1e-5f * ea) << c << " " << j;
      }
    }
  }
  EXPECT_EQ(last_column(), "Column    60");
}

// A grid dry in every row from column 60 on: the march ends at column 60, the first column at or
// beyond the middle without waves; the columns beyond keep the march's initial values.
TEST_F(March, EndsWhereTheWavesEnd) {
  beach(100, 7, [](int i, int) { return i >= 60 ? -1.0f : 3.0f; }, 10.0f, 2, 18, 0.01f);
  WAVE_STATIC_ARRAYS& w = wave;
  w.view_hgt.fill(5.0f);
  march();
  EXPECT_EQ(last_column(), "Column    60");
  for (int i = 60; i <= 100; ++i) {
    for (int j = 1; j <= 7; ++j) {
      EXPECT_EQ(w.view_hgt(i, j), 0.0f) << i;
      EXPECT_EQ(w.wave_per(i, j), 1.0f / 0.11f) << i;
      EXPECT_EQ(w.wave_dir(i, j), 0.0f) << i;
    }
  }
  EXPECT_GT(w.view_hgt(59, 4), 0.3f);
  EXPECT_EQ(w.march_steps, 60);
}

// The wave parameters of a column: a row near land is flagged though not limited; column 1 has
// no breaking limit, column 2 limits to sqrt(2) Hmax; the peak frequency among equals is the
// highest, the peak direction the lowest bin; a dry row keeps its height and gets 1/freq(nf).
TEST_F(March, ColumnParameters) {
  beach(10, 9, [](int, int) { return 10.0f; }, 1.0f, 2, 18, 0.01f);
  WAVE_STATIC_ARRAYS& w = wave;
  w.pass_no = 1;
  w.colspec.fill(0.0f);
  w.colwk.fill(0.5f);
  // Row 5: 1 m waves (E 1/16) in two frequency bins and two direction bins of equal energy.
  const auto put_row = [&](int j, float e) {
    for (int k : {1, 3})
      for (int m : {10, 20}) w.colspec(j, k, m) = e / 4.0f;
    w.colenergy(j) = e;
  };
  for (int j = 1; j <= 9; ++j) put_row(j, 1.0f / 16.0f);
  // Column 4: a dry cell 3 columns ahead and one row up of row 5 (9 + 1 <= 10 H^2 with H 1), and one
  // 4 columns ahead of row 2 (outside the window).
  w.dep(7, 6) = -1.0f;
  w.dep(8, 2) = -1.0f;
  w.dep(4, 8) = -1.0f;  // row 8 is dry in this column
  w.view_hgt(4, 8) = 3.0f;
  wave_column_parameters(4);
  EXPECT_EQ(w.brk_flag(4, 5), 1);
  EXPECT_EQ(w.brk_flag(4, 6), 1);
  EXPECT_EQ(w.brk_flag(4, 2), 0);
  EXPECT_EQ(w.brk_flag(4, 1), 0);
  EXPECT_NEAR(w.view_hgt(4, 5), 1.0f, 1e-6f);  // not limited: Hmax of k 0.5 in 10 m is far above
  EXPECT_EQ(w.hgt2(4, 5), w.view_hgt(4, 5));
  EXPECT_EQ(w.rowfpeak(5), w.freq(3));
  EXPECT_EQ(w.rowpkdir(5), w.theta(10));
  EXPECT_NEAR(w.wave_per(4, 5), 1.0f / 0.11f, 1e-5f);
  EXPECT_NEAR(w.wave_dir(4, 5), (w.theta(10) + w.theta(20)) / 2.0f / w.deg2rad, 1e-3f);
  EXPECT_EQ(w.dir2(4, 5), w.rowmdir(5));
  EXPECT_EQ(w.per2(4, 5), w.wave_per(4, 5));
  EXPECT_EQ(w.view_hgt(4, 8), 3.0f);  // dry: kept
  EXPECT_EQ(w.brk_flag(4, 8), 0);
  put_row(8, 0.0f);
  wave_column_parameters(4);
  EXPECT_EQ(w.wave_per(4, 8), 1.0f / 0.11f);

  // The truncation of the squared distance: 3.3 columns of 1 m and one row give 11.89 -> 11 <= 10 H^2
  // with H^2 = 1.1; without the truncation the row would not be marked.
  w.dep.fill(10.0f);
  w.brk_flag.fill(0);
  w.dxl(5) = 1.1f;
  w.dep(8, 6) = -1.0f;
  for (int j = 1; j <= 9; ++j) put_row(j, 1.1f / 16.0f);
  wave_column_parameters(5);
  EXPECT_EQ(w.brk_flag(5, 5), 1);
  w.brk_flag.fill(0);
  for (int j = 1; j <= 9; ++j) put_row(j, 1.05f / 16.0f);
  wave_column_parameters(5);
  EXPECT_EQ(w.brk_flag(5, 5), 0);

  // A row far above the breaking limit: column 1 keeps it, column 2 is cut to sqrt(2) Hmax and flagged.
  w.dep.fill(1.0f);
  w.brk_flag.fill(0);
  for (int j = 1; j <= 9; ++j) put_row(j, 4.0f);  // H = 8 m in 1 m of water
  wave_column_parameters(1);
  EXPECT_NEAR(w.view_hgt(1, 5), 8.0f, 1e-5f);
  EXPECT_EQ(w.brk_flag(1, 5), 0);
  wave_column_parameters(2);
  const float hmax = WAVE_HMAX(1.0f, 0.0f, 0.5f);
  EXPECT_NEAR(w.view_hgt(2, 5), std::sqrt(2.0f) * hmax, 1e-5f);
  EXPECT_EQ(w.brk_flag(2, 5), 1);
  float e = 0.0f;
  for (int k = 1; k <= 3; ++k)
    for (int m = 1; m <= 35; ++m) e += w.colspec(5, k, m);
  EXPECT_NEAR(4.0f * std::sqrt(e), std::sqrt(2.0f) * hmax, 1e-4f);  // the spectrum follows the limit
  EXPECT_EQ(w.colenergy(5), 4.0f);                                    // the row energy does not
}

// The column's line and mean height, and the largest height's row for the stop test.
TEST_F(March, ColumnStatistics) {
  beach(10, 6, [](int, int j) { return j == 6 ? -1.0f : 10.0f; }, 10.0f, 2, 18, 0.01f);
  WAVE_STATIC_ARRAYS& w = wave;
  w.colspec.fill(0.0f);
  w.colwk.fill(0.1f);
  const std::vector<float> e = {0.0f, 0.0f, 0.04f, 0.01f, 0.04f, 1e-6f, 1.0f};
  for (int j = 1; j <= 6; ++j) {
    w.colenergy(j) = e[static_cast<size_t>(j)];
    w.colspec(j, 2, 18) = w.colenergy(j);
  }
  clear_out();
  EXPECT_EQ(wave_column_parameters(3), 2);  // the first of the two largest; row 6 is dry
  // Heights 0.8, 0.4, 0.8, 0.004 (not counted) and the floor height of row 1 (not counted).

  EXPECT_TRUE(has_line("Average wave height =     0.6667"));
  w.pass_no = 2;
  clear_out();
  for (int j = 1; j <= 6; ++j) w.dep(10, j) = -1.0f;
  EXPECT_EQ(wave_column_parameters(10), 3);  // no wet row: the middle row
  EXPECT_TRUE(has_line("Seaward wave height =     0.0000"));
  EXPECT_NE(read("TAV_DIAG.txt").find("Seaward wave height"), std::string::npos);
}

// The march's limiters of a column: growth beyond 1.15 times the previous height without wind is
// set back to sqrt(1.32) of it; the lateral limiter acts on the second view from 3 m/s of wind;
// the first row follows the second where their wave numbers differ by more than 5 %.
TEST_F(March, Limiters) {
  beach(10, 5, [](int, int) { return 10.0f; }, 10.0f, 2, 18, 0.01f);
  WAVE_STATIC_ARRAYS& w = wave;
  w.colspec.fill(0.0f);
  w.colwk.fill(0.1f);
  const auto put = [&](int j, float e) {
    w.colspec(j, 2, 18) = e;
    w.colenergy(j) = e;
  };
  for (int j = 1; j <= 5; ++j) {
    put(j, 0.25f);                 // H 2 m
    w.view_hgt(3, j) = 1.6f;       // 1.25 times the previous height
  }
  w.view_hgt(3, 2) = 1.8f;         // 1.11 times: kept
  w.nstep = 1;
  wave_column_limiters(4);
  EXPECT_NEAR(w.colenergy(1), 1.32f * 0.16f, 1e-6f);
  EXPECT_NEAR(4.0f * std::sqrt(w.colspec(1, 2, 18)), std::sqrt(1.32f) * 1.6f, 1e-5f);
  EXPECT_EQ(w.colenergy(2), 0.25f);
  // After a multi-column step the growth limiter does not run.
  for (int j = 1; j <= 5; ++j) put(j, 0.25f);
  w.nstep = 3;
  wave_column_limiters(4);
  EXPECT_EQ(w.colenergy(1), 0.25f);

  // Lateral limiter: row 3 pushed towards row 4 by the peak direction; 2.9 m/s does nothing.
  w.nstep = 2;
  w.pass_no = 2;
  w.winddir = 0.0f;
  for (int j = 1; j <= 5; ++j) {
    put(j, 0.01f);
    w.rowpkdir(j) = 0.0f;
  }
  put(4, 0.1f);
  w.rowpkdir(4) = 0.5f;
  w.windspd = 2.9f;
  wave_column_limiters(4);
  EXPECT_EQ(w.colenergy(4), 0.1f);
  w.windspd = 3.0f;
  wave_column_limiters(4);
  EXPECT_NEAR(w.colenergy(4), 1.02f * 0.01f, 1e-7f);
  EXPECT_NEAR(w.colspec(4, 2, 18), 1.02f * 0.01f, 1e-7f);

  // First row: 6 % larger wave numbers than row 2 take row 2's; 4 % stay.
  w.pass_no = 0;
  w.windspd = 0.0f;
  w.nstep = 2;
  for (int j = 1; j <= 5; ++j) put(j, 0.01f * static_cast<float>(j));
  w.colwk.fill(0.1f);
  for (int k = 1; k <= 3; ++k)
    for (int m = 1; m <= 35; ++m) w.colwk(1, k, m) = 0.104f;
  wave_column_limiters(4);
  EXPECT_EQ(w.colenergy(1), 0.01f);
  for (int k = 1; k <= 3; ++k)
    for (int m = 1; m <= 35; ++m) w.colwk(1, k, m) = 0.106f;
  wave_column_limiters(4);
  EXPECT_EQ(w.colenergy(1), 0.02f);
  EXPECT_EQ(w.colspec(1, 2, 18), 0.02f);
  EXPECT_EQ(w.colwk(1, 2, 18), 0.1f);
  EXPECT_FLOAT_EQ(w.colenergy(5), 0.05f);  // the last row is left alone
}

}  // namespace
}  // namespace tav::testing
