#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/fortran_format.h"
#include "services/run_records.h"
#include "wave/wave.h"
#include "wave_fixture.h"

namespace tav::testing {

namespace {

constexpr float kDeg = 0.017453292f;

// Frequencies from `first` in `n` steps of `step` Hz, each rounded once to single precision.
std::vector<float> uniform(double first, double step, int n) {
  std::vector<float> f;
  for (int k = 0; k < n; ++k) f.push_back(static_cast<float>(first + step * k));
  return f;
}

float total_energy() {
  float e = 0.0f;
  for (int j = 1; j <= wave.spec.size2(); ++j)
    for (int k = 1; k <= wave.spec.size1(); ++k) e += wave.spec(k, j);
  return e;
}

}  // namespace

class Preparation : public WaveFixture {
 protected:
  void SetUp() override {
    WaveFixture::SetUp();
    run_control.runmode = RUN_WAVE_ONLY;
  }
  // A grid of ni x nj cells of 10 m, every cell `d` deep.
  void grid(int ni, int nj, float d) {
    wave_alloc(ni, nj);
    wave.NI = ni;
    wave.NJ = nj;
    wave.dx = 10.0f;
    wave.depth.fill(d);
    wave.depth0.fill(d);
    wave.dxc.fill(10.0f);
    wave.dyc.fill(10.0f);
  }
  // An empty spectrum of the frequencies f and nd direction bins, as the record input leaves it.
  void spectrum(const std::vector<float>& f, int nd) {
    WAVE_STATIC_ARRAYS& w = wave;
    w.nf0 = w.nf = static_cast<int>(f.size());
    w.nd0 = w.jd2 = nd;
    w.jd1 = 1;
    w.jmid = (nd + 1) / 2;
    w.freq0.resize(w.nf0);
    w.freq.resize(w.nf0 + 3);
    w.spec.resize(w.nf0 + 3, nd);
    w.dfreq.resize(w.nf0 + 3);
    w.spec1d.resize(w.nf0 + 3);
    for (Array1<float>* a : {&w.theta, &w.cosdir, &w.sindir, &w.wspread}) a->resize(nd);
    for (int k = 1; k <= w.nf0; ++k) w.freq0(k) = w.freq(k) = f[static_cast<size_t>(k - 1)];
    w.iprp_pass = w.opt.iprp;
    w.hlim = 100.0f;
    w.hcut = 0.001f;
    w.bndrowfac.fill(1.0f);
  }
};

TEST_F(Preparation, DirectionBins) {
  grid(3, 3, 5.0f);
  spectrum(uniform(0.05, 0.01, 6), 35);
  wave.spec(3, 18) = 1.0f;
  wave.winddir = 300.0f;
  wave_prepare_spectrum();
  EXPECT_FLOAT_EQ(wave.dtheta, 5.0f * kDeg);
  EXPECT_NEAR(wave.theta(18), 0.0f, 1e-6f);
  EXPECT_NEAR(wave.theta(1), -85.0f * kDeg, 1e-6f);
  EXPECT_EQ(wave.winddir, -60.0f);
  EXPECT_NEAR(wave.bnddir, 0.0f, 1e-6f);  // the bin holding the energy

  spectrum(uniform(0.05, 0.01, 6), 36);
  wave.opt.iview = 1;
  wave.spec(3, 10) = 1.0f;
  wave_prepare_spectrum();
  EXPECT_FLOAT_EQ(wave.dtheta, 5.0f * kDeg);
  for (int j : {1, 18, 36}) EXPECT_NEAR(wave.theta(j), (5.0f * j - 92.5f) * kDeg, 1e-6f) << j;
}

// An (almost) empty spectrum under wind starts its frequency axis at 0.1 Hz.
TEST_F(Preparation, WindSeaStart) {
  grid(3, 3, 5.0f);
  spectrum(uniform(0.04, 0.01, 27), 5);
  wave.windspd = 8.0f;
  wave_prepare_spectrum();
  EXPECT_EQ(wave.nf, 21);
  EXPECT_EQ(wave.freq(1), 0.1f);
  EXPECT_EQ(wave.freq(21), static_cast<float>(0.30));
  EXPECT_NEAR(wave.dfreq(1), 0.01f, 1e-6f);

  spectrum(uniform(0.05, 0.03, 10), 5);  // 0.05, 0.08, 0.11, ...
  wave.windspd = 8.0f;
  wave_prepare_spectrum();
  EXPECT_EQ(wave.nf, 9);
  EXPECT_EQ(wave.freq(1), 0.1f);
  EXPECT_EQ(wave.freq(2), static_cast<float>(0.11));
  EXPECT_NEAR(wave.dfreq(1), 0.02f, 1e-6f);  // the end bin copies its neighbour
  EXPECT_NEAR(wave.dfreq(2), 0.02f, 1e-6f);
  EXPECT_NEAR(wave.dfreq(3), 0.03f, 1e-6f);

  // A light wind over an empty spectrum is raised to 4 m/s.
  spectrum(uniform(0.05, 0.03, 10), 5);
  wave.windspd = 2.5f;
  wave_prepare_spectrum();
  EXPECT_EQ(wave.windspd, 4.0f);
  // Two frequencies: both widths are their distance.
  spectrum({0.08f, 0.12f}, 5);
  wave.spec(1, 3) = 1.0f;
  wave_prepare_spectrum();
  EXPECT_FLOAT_EQ(wave.dfreq(1), 0.04f);
  EXPECT_FLOAT_EQ(wave.dfreq(2), 0.04f);
}

TEST_F(Preparation, FastModeWindow) {
  grid(3, 3, 5.0f);
  spectrum(uniform(0.05, 0.01, 6), 35);
  wave.opt.iprp = -1;
  wave.iprp_pass = -1;
  // A narrow swell a little above 20 degrees (bins 22 and 23), with a trace far off.
  for (int k = 2; k <= 4; ++k) {
    wave.spec(k, 22) = 3.0f;
    wave.spec(k, 23) = 1.0f;
    wave.spec(k, 5) = 0.04f;
  }
  wave.dtheta = 5.0f * kDeg;
  wave_bin_widths();
  const float h_all = wave_hs(1, 35);
  wave_prepare_spectrum();
  EXPECT_TRUE(has_line("* FAST MODE SELECTED * ")) << out();
  EXPECT_TRUE(has_line(" New Bin Indices =" + list_item(19) + list_item(25))) << out();
  EXPECT_EQ(wave.fastmode, 1);
  EXPECT_EQ(wave.jd1, 19);
  EXPECT_EQ(wave.jd2, 25);
  EXPECT_NEAR(wave.hsin, h_all, 1e-5f * h_all);
  EXPECT_NEAR(wave_hs(19, 25), h_all, 1e-5f * h_all);
}

TEST_F(Preparation, FastModeMerge) {
  grid(3, 3, 5.0f);
  spectrum(uniform(0.05, 0.01, 6), 35);
  wave.iprp_pass = -1;
  wave.windspd = 10.0f;
  for (int j = 1; j <= 35; ++j) wave.spec(2, j) = static_cast<float>(j);
  wave_prepare_spectrum();
  EXPECT_TRUE(has_line(" New Total Direction Bins =" + list_item(7)));
  EXPECT_EQ(wave.jd2, 7);
  EXPECT_EQ(wave.fastmode, 2);
  EXPECT_FLOAT_EQ(wave.dtheta, 180.0f / 8.0f * kDeg);
  // Bin q holds old bins 5q - 4 .. 5q, times 8/36.
  for (int q = 1; q <= 7; ++q)
    EXPECT_FLOAT_EQ(wave.spec(2, q), static_cast<float>(25 * q - 10) * 8.0f / 36.0f) << q;
  EXPECT_EQ(wave.jmid, 4);
  EXPECT_EQ(wave.spec(2, 8), 0.0f);  // the old bins beyond the merged ones are gone
}

TEST_F(Preparation, HeightCapAndCalmPass) {
  grid(3, 3, 5.0f);
  spectrum(uniform(0.05, 0.01, 6), 5);
  wave.spec(3, 3) = 1.0f;
  wave.dtheta = 30.0f * kDeg;
  wave_bin_widths();
  const float h = wave_hs(1, 5);
  wave.spec(3, 3) *= (2.0f / h) * (2.0f / h);  // hsin 2.0 m
  wave.hlim = 1.2f;
  const float before = wave.spec(3, 3);
  EXPECT_EQ(wave_prepare_spectrum(), PassInput::March);
  EXPECT_FLOAT_EQ(wave.hsin, 1.2f);
  EXPECT_FLOAT_EQ(wave.spec(3, 3), before * 0.36f);
  EXPECT_TRUE(has_line(" Original 4*sqrt(E) :" + list_item(1.2f) + " m"));

  // No wind and a height below hcut: the pass goes straight to its outputs.
  clear_out();
  spectrum({0.1f, 0.101f, 0.102f}, 35);
  wave.spec(2, 18) = 1.2e-4f;  // Hs about 0.0004 m, not seeded
  wave.sptide = 0.5f;
  EXPECT_EQ(wave_prepare_spectrum(), PassInput::Outputs);
  EXPECT_LT(wave.hsin, 0.001f);
  EXPECT_EQ(count_line(out(), "Average wave height =     0.0100"), 3);
  EXPECT_TRUE(has_line("Column     3"));
  EXPECT_EQ(wave.view_hgt(2, 2), 0.01f);
  EXPECT_EQ(wave.wave_per(2, 2), 1.0f);
  EXPECT_EQ(wave.dep(2, 2), 5.5f);
  // Once below 1e-4 the cap takes the first height and keeps it.
  spectrum(uniform(0.05, 0.01, 6), 5);
  wave.hlim = 0.0f;
  wave.spec(3, 3) = 1.0f;
  wave_prepare_spectrum();
  EXPECT_EQ(wave.hlim, wave.hsin);
}

// Under wind (iprp 2) the corner facing the wind becomes the origin of the marching frame.
TEST_F(Preparation, OriginCorner) {
  struct Row {
    float winddir;
    int code;
    float turned;
    const char* corner;
  } rows[] = {
      {100.0f, 1, 10.0f, "*** Set Local Lower-Right Corner as Origin"},
      {180.0f, 2, 0.0f, "*** Set Local Upper-Right Corner as Origin"},
      {-135.0f, 2, 45.0f, "*** Set Local Upper-Right Corner as Origin"},
      {-100.0f, 3, -10.0f, "*** Set Local Upper-Left Corner as Origin"},
      {30.0f, 0, 30.0f, "*** Set Local Lower-Left Corner as Origin"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.winddir);
    clear_out();
    grid(4, 3, 5.0f);
    spectrum(uniform(0.05, 0.01, 6), 7);  // jmid 4
    wave.windspd = 5.0f;
    wave.iprp_pass = 2;
    wave.winddir = r.winddir;
    wave.spec(2, 4 + 3) = 1.0f;  // a swell in bin jmid + 3
    wave.spec(2, 2) = 2.0f;      // and one in bin 2
    wave.dtheta = 180.0f / 8.0f * kDeg;
    wave_bin_widths();
    wave_origin_corner();
    wave_working_grid();
    EXPECT_EQ(wave.grid_orient, r.code);
    EXPECT_TRUE(has_line(r.corner)) << out();
    EXPECT_FLOAT_EQ(wave.winddir, r.turned);
    EXPECT_EQ(wave.NI, r.code % 2 ? 3 : 4);
    EXPECT_EQ(wave.NJ, r.code % 2 ? 4 : 3);
    if (r.code == 1) {
      EXPECT_EQ(wave.spec(2, 3), 1.0f);  // moved from jmid + 3
      EXPECT_EQ(wave.spec(2, 7), 0.0f);
      EXPECT_EQ(wave.spec(2, 2), 0.0f);  // pointed away: dropped
    }
    if (r.code == 3) {
      EXPECT_EQ(wave.spec(2, 6), 2.0f);  // bin 2 moved to jmid + 2
      EXPECT_EQ(wave.spec(2, 2), 0.0f);
    }
    if (r.code == 2) {
      EXPECT_EQ(total_energy(), 0.0f);
      EXPECT_TRUE(has_line(" Original 4*sqrt(E) =" + list_item(0.0f) + " m"));
    }
    wave_exchange_dims(false);
  }
}

TEST_F(Preparation, QuarterTurnOfAnOddNumberOfBins) {
  for (int code : {1, 3}) {
    grid(3, 3, 5.0f);
    spectrum(uniform(0.05, 0.01, 4), 35);
    for (int j = 1; j <= 35; ++j) wave.spec(1, j) = static_cast<float>(j);
    wave.windspd = 5.0f;
    wave.iprp_pass = 2;
    wave.winddir = code == 1 ? 90.0f : -90.0f;
    wave.dtheta = 5.0f * kDeg;
    wave_origin_corner();
    EXPECT_EQ(wave.grid_orient, code);
    EXPECT_EQ(wave.spec(1, 18), 0.0f);
    for (int j = 1; j <= 17; ++j) {
      if (code == 1) {
        EXPECT_EQ(wave.spec(1, j), static_cast<float>(j + 18));
        EXPECT_EQ(wave.spec(1, j + 18), 0.0f);
      } else {
        EXPECT_EQ(wave.spec(1, j + 18), static_cast<float>(j));
        EXPECT_EQ(wave.spec(1, j), 0.0f);
      }
    }
  }
}

// The working grid of each orientation reads the grid's depth through the one orientation map.
TEST_F(Preparation, WorkingGridOfEachOrientation) {
  grid(4, 3, 0.0f);
  for (int J = 1; J <= 3; ++J)
    for (int I = 1; I <= 4; ++I) wave.depth(I, J) = static_cast<float>(10 * I + J);
  for (int i = 1; i <= 4; ++i) wave.dxc(i) = static_cast<float>(i);
  for (int j = 1; j <= 3; ++j) wave.dyc(j) = static_cast<float>(100 + j);
  wave.sptide = 0.5f;
  for (int code = 0; code <= 3; ++code) {
    wave.grid_orient = code;
    wave_working_grid();
    for (int j = 2; j <= wave.NJ - 1; ++j) {
      for (int i = 2; i <= wave.NI - 1; ++i) {
        const CellIJ g = orient_to_grid(code, i, j, 4, 3);
        EXPECT_EQ(wave.dep(i, j), wave.depth(g.i, g.j) + 0.5f) << code;
        EXPECT_EQ(wave.icell(i, j), 1);
      }
    }
    // Cell sizes follow the same map.
    const CellIJ g11 = orient_to_grid(code, 1, 1, 4, 3);
    const CellIJ g12 = orient_to_grid(code, 1, 2, 4, 3);
    EXPECT_EQ(wave.dxl(1), code % 2 ? wave.dyc(g11.j) : wave.dxc(g11.i)) << code;
    EXPECT_EQ(wave.dyl(1), code % 2 ? wave.dxc(g11.i) : wave.dyc(g11.j)) << code;
    EXPECT_EQ(wave.dyl(2), code % 2 ? wave.dxc(g12.i) : wave.dyc(g12.j)) << code;
    wave_exchange_dims(false);
  }
  // Pass 2: the upper-right corner, dep(1, 1) from the grid's cell (NI, NJ).
  clear_out();
  wave.pass_no = 2;
  wave_origin_corner();
  wave_working_grid();
  EXPECT_TRUE(has_line("*** Set Local Upper-Right Corner as Origin"));
  EXPECT_EQ(wave.dep(1, 1), 43.5f);
}

TEST_F(Preparation, WorkingGridCleaning) {
  // Columns i = 1..5 (marching axis), rows j = 1..5.
  grid(5, 5, 5.0f);
  wave.depth(1, 3) = -3.0f;    // land in the seaward column: wet
  wave.depth(3, 3) = 0.004f;   // shallow interior: dry
  wave.depth(4, 2) = -1.0f;    // land on both sides of (4, 3): a one-row strip
  wave.depth(4, 4) = -1.0f;
  wave.depth(2, 4) = -0.5f;    // dry land
  wave.depth(5, 3) = 0.0f;     // last column between water: filled
  wave.grid_orient = 0;
  wave_working_grid();
  EXPECT_EQ(wave.dep(1, 3), 0.01f);
  EXPECT_EQ(wave.dep(3, 3), 0.0f);
  EXPECT_EQ(wave.dep(4, 3), 0.0f);
  EXPECT_EQ(wave.dep(2, 4), -2.0002f);
  EXPECT_EQ(wave.dep(4, 2), -2.0002f);
  EXPECT_EQ(wave.dep(5, 3), 5.0f);
  EXPECT_EQ(wave.dep(2, 2), 5.0f);
  // A lateral row beside dry land becomes land.
  grid(4, 3, 5.0f);
  wave.depth(3, 2) = -1.0f;
  wave_working_grid();
  EXPECT_EQ(wave.dep(3, 1), 0.0f);
  EXPECT_EQ(wave.dep(3, 3), 0.0f);
  EXPECT_EQ(wave.dep(2, 1), 5.0f);
}

// Frequency bins without wind: tails under 5 % of the peak go into the peak bin, many bins are
// grouped by threes, and the energy of the spectrum stays.
TEST_F(Preparation, FrequencyAxisWithoutWind) {
  struct Row {
    int nf, peak;
    bool tails;  // first and last bins below 5 % of the peak
    int nf_after;
  } rows[] = {
      {17, 9, false, 17}, {18, 9, false, 6}, {20, 7, false, 7}, {20, 10, true, 0}, {12, 6, true, 0},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(std::to_string(r.nf) + " bins, peak " + std::to_string(r.peak));
    clear_out();
    grid(3, 3, 5.0f);
    spectrum(uniform(0.05, 0.01, r.nf), 5);
    for (int k = 1; k <= r.nf; ++k) {
      const float d = static_cast<float>(std::abs(k - r.peak));
      const float v = r.tails ? std::exp(-0.5f * d * d) : 1.0f / (1.0f + 0.1f * d);
      for (int j = 2; j <= 4; ++j) wave.spec(k, j) = v * static_cast<float>(j);
    }
    wave_prepare_spectrum();
    const float original = wave.hsin;
    wave_frequency_bins();
    if (r.nf_after > 0) {
      EXPECT_EQ(wave.nf, r.nf_after);
    }
    EXPECT_EQ(has_line("NO CHANGE OF INPUT SPECTRUM"), !r.tails) << out();
    EXPECT_NEAR(wave.hsin, original, 1e-4f * original);
    EXPECT_TRUE(has_line(" Check 4*sqrt(E) =" + list_item(wave.hsin) + " m"));
    EXPECT_NEAR(4.0f * std::sqrt(total_energy()), wave.hsin, 1e-5f * wave.hsin);
    if (r.nf == 18) {
      // Centres 3, 6, ..., 18: the peak bin 9 becomes bin 3.
      for (int m = 1; m <= 6; ++m) EXPECT_EQ(wave.freq(m), static_cast<float>(0.05 + 0.01 * (3 * m - 1)));
      EXPECT_TRUE(has_line(" New Peak Index=" + list_item(3) + list_item(wave.freq(3))));
    }
    if (r.nf == 20 && !r.tails) {
      for (int m = 1; m <= 7; ++m) EXPECT_EQ(wave.freq(m), static_cast<float>(0.05 + 0.01 * (3 * m - 3)));
    }
  }
}

TEST_F(Preparation, TruncationToTwoBins) {
  grid(3, 3, 5.0f);
  spectrum(uniform(0.05, 0.01, 8), 3);
  for (int k = 1; k <= 8; ++k) wave.spec(k, 2) = k == 1 || k == 2 ? 1.0f : 0.001f;
  wave_prepare_spectrum();
  const float original = wave.hsin;
  wave_frequency_bins();
  EXPECT_EQ(wave.nf, 2);
  EXPECT_TRUE(has_line(" Renew frequency bin =" + list_item(2)));
  EXPECT_FLOAT_EQ(wave.dfreq(1), wave.freq(2) - wave.freq(1));
  EXPECT_FLOAT_EQ(wave.dfreq(2), wave.freq(2) - wave.freq(1));
  EXPECT_NEAR(wave.hsin, original, 1e-4f * original);
}

// Bins added under wind: one above the highest; in a storm one below the lowest (above 0.1 Hz).
TEST_F(Preparation, ExtensionBinsWithWind) {
  struct Row {
    std::vector<float> f;
    float windspd;
    int added_below;
  } rows[] = {
      {{0.05f, 0.06f, 0.07f, 0.08f}, 30.0f, 0},
      {{0.12f, 0.13f, 0.14f, 0.15f}, 30.0f, 1},
      {{0.12f, 0.13f, 0.14f, 0.15f}, 20.0f, 0},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.windspd);
    grid(3, 3, 5.0f);
    spectrum(r.f, 5);
    for (int k = 1; k <= 4; ++k) wave.spec(k, 3) = 1.0f;
    wave.windspd = r.windspd;
    wave.hsin = 1.0f;  // a real swell: no wind sea replaces it
    wave.dtheta = 36.0f * kDeg;
    wave_bin_widths();
    for (int j = 1; j <= 5; ++j) wave.theta(j) = static_cast<float>(j) * wave.dtheta - 1.5707964f;
    wave_frequency_bins();
    EXPECT_EQ(wave.nf, 5 + r.added_below);
    EXPECT_EQ(wave.opt.iwvbk, 2);  // strong wind
    if (r.added_below) {
      EXPECT_NEAR(wave.freq(1), 0.11f, 1e-6f);
      EXPECT_EQ(wave.spec(1, 3), 0.0f);
    } else {
      EXPECT_EQ(wave.freq(1), r.f[0]);
    }
    EXPECT_NEAR(wave.freq(wave.nf), 2.0f * r.f[3] - r.f[2], 1e-6f);
  }
}

// An empty record under wind becomes a wind sea about the wind direction.
TEST_F(Preparation, WindSeaOfAnEmptyRecord) {
  grid(3, 3, 5.0f);
  spectrum(uniform(0.05, 0.01, 20), 9);
  wave.windspd = 8.0f;
  wave.winddir = 0.0f;  // along x
  ASSERT_EQ(wave_prepare_spectrum(), PassInput::March);
  wave_frequency_bins();
  EXPECT_GT(wave.hsin, 0.0f);
  // Largest in the bin nearest the wind (bin 5 at 0 degrees), falling off to either side.
  float e[10] = {};
  for (int j = 1; j <= 9; ++j)
    for (int k = 1; k <= wave.nf; ++k) e[j] += wave.spec(k, j);
  EXPECT_GT(e[5], e[4]);
  EXPECT_GT(e[4], e[3]);
  EXPECT_NEAR(e[4], e[6], 1e-4f * e[5]);
  EXPECT_GT(wave.wspread(5), wave.wspread(1));
  // A breath of wind forms no weights: the truncation runs instead.
  grid(3, 3, 5.0f);
  spectrum(uniform(0.05, 0.01, 6), 9);
  wave.spec(3, 5) = 1.0f;
  wave.windspd = 0.05f;
  wave_prepare_spectrum();
  clear_out();
  wave_frequency_bins();
  EXPECT_EQ(wave.wspread(5), 0.0f);
  EXPECT_TRUE(has_line(" Renew frequency bin =" + list_item(3)) || has_line("NO CHANGE OF INPUT SPECTRUM")) << out();
}

// The incident wave is raised to the height a wind across the grid could make.
TEST_F(Preparation, Inflation) {
  struct Row {
    float winddir;  // radians
    int ibnd;
    float seaward;  // depth of the seaward column
    bool inflated;
  } rows[] = {
      {1.0f, 0, 5.0f, true}, {0.0f, 0, 5.0f, false}, {1.0f, 1, 5.0f, false}, {1.0f, 0, -2.0f, true},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(std::to_string(r.winddir) + " " + std::to_string(r.ibnd) + " " + std::to_string(r.seaward));
    clear_out();
    grid(3, 3, 5.0f);
    spectrum(uniform(0.05, 0.01, 6), 5);
    wave.opt.ibnd = r.ibnd;
    for (int j = 1; j <= 3; ++j) wave.dep(1, j) = r.seaward;
    wave.dep(1, 2) = r.seaward > 0.0f ? r.seaward / 16.0f : r.seaward;
    wave.spec(3, 3) = 1.0e-4f;  // energy per bin: hsin 0.04 m
    wave.hsin = wave.hin = 4.0f * std::sqrt(1.0e-4f);
    wave.ec = 1.0e-4f;
    wave.es = 0.0f;
    wave.windspd = 20.0f;
    wave.winddir = r.winddir;
    wave.fpeak = 0.1f;
    wave_inflation_and_boundary();
    EXPECT_EQ(has_line("*** Inflat incident wave ***"), r.inflated) << out();
    if (r.inflated) {
      const float hw = std::pow(20.0f, 1.5f) / (17.8f * std::sqrt(9.806f * 0.1f)) * std::cos(1.0f) * std::sin(1.0f);
      EXPECT_NEAR(wave.hsin, hw, 1e-4f * hw);
      EXPECT_NEAR(4.0f * std::sqrt(total_energy()), hw, 1e-4f * hw);
      // Smaller in the shallower boundary cells; a dry seaward column keeps its factors.
      EXPECT_FLOAT_EQ(wave.bndrowfac(2), r.seaward > 0.0f ? 0.5f : 1.0f);
      EXPECT_FLOAT_EQ(wave.bndrowfac(1), 1.0f);
    }
    EXPECT_EQ(wave.hbnd(2), wave.hsin);
    EXPECT_TRUE(has_line("*** Completion of Reading Spectrum ***"));
  }
}

// A grid without incident waves under wind is closed at its seaward column.
TEST_F(Preparation, WindOnlyGrid) {
  grid(3, 3, 5.0f);
  wave.grid_orient = 0;
  wave_working_grid();
  wave.hsin = 0.001f;
  wave.windspd = 8.0f;
  wave.winddir = 30.0f;
  wave_wind_only_grid();
  for (int j = 1; j <= 3; ++j) EXPECT_EQ(wave.dep(1, j), -100.0f);
  EXPECT_FLOAT_EQ(wave.dirin, 30.0f * kDeg);
  EXPECT_EQ(wave.bnddir, wave.dirin);
}

// A whole wave-only run through the preparation: two records, the second without wind.
TEST_F(Preparation, WholePassesOfARun) {
  write_inputs("run/bay.sim", "0 !iprp\n");
  std::string spec = "6 5\n0.05 0.06 0.07 0.08 0.09 0.10\n";
  for (const char* head : {"1 8 100 0.08 0.2", "2 0 0 0.08 0"}) {
    spec += std::string(head) + "\n";
    for (int k = 1; k <= 6; ++k) spec += k == 3 ? "0 0.1 0.3 0.1 0\n" : "0 0 0.01 0 0\n";
  }
  write("run/spec.in", spec);
  EXPECT_EQ(run({"run/bay.sim"}), 0) << out();
  EXPECT_EQ(count_line(out(), "*** Completion of Reading Spectrum ***"), 2);
  EXPECT_EQ(wave.spec_count, 3);
  EXPECT_EQ(wave.grid_orient, 0);
  EXPECT_EQ(wave.NI, 3);
  EXPECT_EQ(wave.wl_in(1, 1), 0.0f);
}

}  // namespace tav::testing
