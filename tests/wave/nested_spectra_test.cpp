// Nested input: the spectra of a time step averaged into the incident spectrum, the row factors
// and direction shifts of the seaward column from the nest points, the rms height cap and the
// turn from the parent grid's angle, through the spectrum preparation that calls them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "core/fortran_format.h"
#include "services/run_records.h"
#include "wave/wave.h"
#include "wave_fixture.h"

namespace tav::testing {

class NestedSpectra : public WaveFixture {
 protected:
  void SetUp() override {
    WaveFixture::SetUp();
    run_control.runmode = RUN_WAVE_ONLY;
  }
  // A grid of 3 x nj cells of 10 m, 5 m deep, at the origin, turned by `angle` degrees; nested
  // input of nsp spectra per time step on 0.08, 0.09, ... Hz and nd bins (the first spectrum is
  // empty in spec; `further` is the rest of the time step's records on the spectral input).
  void setup(int nj, int nsp, int nd, const std::string& further, float angle = 0.0f, int nf = 3) {
    WAVE_STATIC_ARRAYS& w = wave;
    wave_alloc(3, nj);
    w.NI = 3;
    w.NJ = nj;
    w.dxc.fill(10.0f);
    w.dyc.fill(10.0f);
    w.xlen = 30.0f;
    w.ylen = 10.0f * static_cast<float>(nj);
    w.depth.fill(5.0f);
    w.grid_angle = angle;
    w.sin_angle = std::sin(angle * w.deg2rad);
    w.cos_angle = std::cos(angle * w.deg2rad);
    w.pangle = angle;
    w.opt.ibnd = 2;
    w.opt.iprp = 0;
    w.iprp_pass = 0;
    w.nspec = w.nspcur = nsp;
    w.nf0 = w.nf = nf;
    w.nd0 = w.jd2 = nd;
    w.jd1 = 1;
    w.jmid = (nd + 1) / 2;
    w.freq0.resize(nf);
    w.freq.resize(nf + 3);
    w.spec.resize(nf + 3, nd);
    w.nest_scratch.resize(nf + 3, nd);
    w.dfreq.resize(nf + 3);
    w.spec1d.resize(nf + 3);
    for (Array1<float>* a : {&w.theta, &w.cosdir, &w.sindir, &w.wspread}) a->resize(nd);
    for (Array1<float>* a : {&w.xnest, &w.ynest, &w.hnest}) a->resize(nsp + 2);
    for (int k = 1; k <= nf; ++k) w.freq0(k) = w.freq(k) = 0.08f + 0.01f * static_cast<float>(k - 1);
    w.bndrowfac.fill(1.0f);
    w.hcut = 0.001f;
    w.hlim = 0.0f;
    w.fpeak = 0.1f;
    write("spec.in", further);
    w.spec_unit.open("spec.in");
  }
  // A record of the line form with its nf x nd values: `bin` holds v at every frequency.
  static std::string record(const std::string& head, int nf, int nd, int bin, float v) {
    std::string s = head + "\n";
    for (int k = 1; k <= nf; ++k) {
      for (int j = 1; j <= nd; ++j) s += j == bin ? " " + std::to_string(v) : " 0";
      s += "\n";
    }
    return s;
  }
  void first_point(float x, float y, float h) {
    wave.xnest(1) = x;
    wave.ynest(1) = y;
    wave.hnest(1) = h;
  }
};

// One spectrum per time step: factor 1 and shift 0 everywhere; the height capped at the nest
// point's height.
TEST_F(NestedSpectra, OneSpectrum) {
  setup(6, 1, 35, "");
  first_point(0.0f, 25.0f, 0.5f);
  for (int k = 1; k <= 3; ++k) wave.spec(k, 18) = 2.0f;
  EXPECT_EQ(wave_prepare_spectrum(), PassInput::March);
  EXPECT_EQ(wave.enest(1), 1.0f);
  EXPECT_EQ(wave.dnest(1), 0.0f);
  for (int j = 1; j <= 6; ++j) {
    EXPECT_EQ(wave.bndrowfac(j), 1.0f) << j;
    EXPECT_EQ(wave.bnddirshift(j), 0.0f) << j;
  }
  EXPECT_FLOAT_EQ(wave.hlim, 0.5f);
  EXPECT_FLOAT_EQ(wave.hsin, 0.5f);
}

// Two points of equal energy at thm - 2 and thm + 2 bins on the seaward column: rows at the points
// take their values, the rows between are interpolated by inverse squared distance with the two
// end points (each the nearer of the two); the spectra are averaged; the stamp is the last one's;
// the wind the strongest, the peak the lowest, the level the highest.
TEST_F(NestedSpectra, TwoPoints) {
  setup(11, 2, 35, record("7 6.0 10.0 0.08 0.4 0.0 80.0 0.4", 3, 35, 20, 1.0f));
  first_point(0.0f, 20.0f, 0.3f);
  wave.idate = 5;
  wave.spec_stamp = {0, 5};
  wave.windspd = 3.0f;
  wave.sptide = 0.1f;
  for (int k = 1; k <= 3; ++k) wave.spec(k, 16) = 1.0f;
  EXPECT_EQ(wave_prepare_spectrum(), PassInput::March);
  EXPECT_EQ(wave.spec_stamp.low, 7);
  EXPECT_EQ(wave.windspd, 6.0f);
  EXPECT_EQ(wave.fpeak, 0.08f);
  EXPECT_EQ(wave.sptide, 0.4f);
  EXPECT_NEAR(wave.dnest(1), -2.0f, 1e-4f);
  EXPECT_NEAR(wave.dnest(2), 2.0f, 1e-4f);
  EXPECT_FLOAT_EQ(wave.hlim, std::sqrt((0.09f + 0.16f) / 2.0f));
  EXPECT_FLOAT_EQ(wave.hsin, wave.hlim);
  EXPECT_EQ(wave.spec(2, 16), wave.spec(2, 20));
  EXPECT_EQ(wave.spec(2, 18), 0.0f);
  // Rows lie at y = 10 (j - 1); the points at rows 3 and 9; the end points at y = 0 (nearer to
  // point 1) and y = 110 (nearer to point 2).
  EXPECT_NEAR(wave.bnddirshift(3), -2.0f, 1e-4f);
  EXPECT_NEAR(wave.bnddirshift(9), 2.0f, 1e-4f);
  const double y[] = {20, 80, 0, 110}, d[] = {-2, 2, -2, 2};
  for (int j : {1, 2, 5, 6, 7, 11}) {
    double s = 0, sw = 0, at = 0;
    for (int m = 0; m < 4; ++m) {
      const double r2 = (10.0 * (j - 1) - y[m]) * (10.0 * (j - 1) - y[m]);
      if (r2 < 25.0) at = d[m], sw = -1.0;  // a row within 5 m of a point takes its values
      if (sw < 0.0) continue;
      s += d[m] / r2;
      sw += 1.0 / r2;
    }
    EXPECT_NEAR(wave.bnddirshift(j), sw < 0.0 ? at : s / sw, 1e-4) << j;
    EXPECT_FLOAT_EQ(wave.bndrowfac(j), 1.0f) << j;
  }
  EXPECT_LT(wave.bnddirshift(5), 0.0f);
  EXPECT_GT(wave.bnddirshift(7), 0.0f);
}

// Pass 2 marches the grid turned half a turn, reading the second wave file: its row j lies where
// row NJ + 1 - j of the grid lies, and its peak is the last record's.
TEST_F(NestedSpectra, SecondPassMirrorsTheRows) {
  const std::string further = record("7 0 0 0.12 0 0.0 80.0 0.4", 3, 35, 20, 1.0f);
  std::vector<float> pass1;
  for (int pass : {0, 2}) {
    reset_modules();
    setup(11, 2, 35, further);
    if (pass == 2) {
      write("wave.spc", further);
      wave.spec2_unit.open("wave.spc");
      wave.nspec2 = wave.nspcur = 2;
      wave.pass_no = 2;
      wave.i2nd = 1;
    }
    first_point(0.0f, 20.0f, 0.3f);
    for (int k = 1; k <= 3; ++k) wave.spec(k, 16) = 1.0f;
    wave_prepare_spectrum();
    for (int j = 1; j <= 11; ++j) {
      if (pass == 0)
        pass1.push_back(wave.bnddirshift(j));
      else
        EXPECT_EQ(wave.bnddirshift(j), pass1[static_cast<size_t>(11 - j)]) << j;
    }
    EXPECT_EQ(wave.fpeak, pass == 2 ? 0.12f : 0.1f);  // pass 2 takes the last record's peak
  }
  EXPECT_NEAR(pass1[2], -2.0f, 1e-4f);
}

// A second view without a second wave file reads no nest spectra and is not raised to the first
// view's nest height: only its wind makes waves.
TEST_F(NestedSpectra, SecondViewWithoutSecondFile) {
  setup(5, 1, 35, "");
  first_point(0.0f, 20.0f, 0.8f);
  wave.hlim = 0.8f;  // as the first view left it, with its bin width and frequency widths
  wave.dtheta = 5.0f * wave.deg2rad;
  wave_bin_widths();
  wave.pass_no = 2;
  wave.i2nd = 0;
  wave.opt.iview = 1;
  wave.windspd = 5.0f;
  wave.hsin = 0.0f;
  EXPECT_EQ(wave_prepare_spectrum(), PassInput::March);
  EXPECT_LT(wave.hsin, 0.01f);
  EXPECT_EQ(wave.bndrowfac(3), 1.0f);
}

// Points of unequal energy: each row's factor is its points' energy relative to the mean; an end
// point takes a later point only when it is nearer than point 1 (not the nearest of all).
TEST_F(NestedSpectra, EndPointsAndFactors) {
  const std::string further = record("1 0 0 0.1 0 0.0 60.0 1.0", 3, 35, 18, 2.0f) +
                              record("1 0 0 0.1 0 0.0 75.0 1.0", 3, 35, 18, 3.0f);
  setup(8, 3, 35, further);
  first_point(0.0f, 50.0f, 1.0f);
  for (int k = 1; k <= 3; ++k) wave.spec(k, 18) = 1.0f;
  EXPECT_EQ(wave_prepare_spectrum(), PassInput::March);
  EXPECT_FLOAT_EQ(wave.enest(1), 0.5f);
  EXPECT_FLOAT_EQ(wave.enest(2), 1.0f);
  EXPECT_FLOAT_EQ(wave.enest(3), 1.5f);
  // The far end (y = 80): points 2 and 3 are both nearer than point 1; the last of them wins.
  EXPECT_FLOAT_EQ(wave.enest(5), 1.5f);
  EXPECT_FLOAT_EQ(wave.enest(4), 0.5f);
  EXPECT_FLOAT_EQ(wave.bndrowfac(6), 0.5f);  // row 6 at y = 50: point 1
  EXPECT_FLOAT_EQ(wave.bndrowfac(7), 1.0f);  // y = 60: point 2
  EXPECT_GT(wave.bndrowfac(8), 1.0f);
}

// The parent grid's angle: q = 36 dr / 180 bins; whole bins pile up at an edge, a fraction moves
// that part of every bin one further and what passes the edge is lost. The printed count rounds
// halves away from zero; equal angles print nothing.
TEST_F(NestedSpectra, ChildGridRotation) {
  struct Row {
    float pangle;
    int print;  // 0: no message
    int bin;    // where a spike at bin 18 goes (0: split)
  } rows[] = {{30.0f, 2, 20}, {10.0f, -2, 16}, {20.0f, 0, 18}, {27.5f, 2, 0}, {12.5f, -2, 0}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.pangle);
    reset_modules();
    clear_out();
    setup(4, 1, 35, "", 20.0f);
    wave.pangle = r.pangle;
    wave.winddir = 5.0f;
    wave.spec(1, 18) = 1.0f;
    wave.spec(2, 35) = 1.0f;
    wave.spec(3, 1) = 1.0f;
    wave_prepare_spectrum();
    const std::vector<std::string> out = out_lines();
    const std::string msg = " Child Grid total rotation bin(s) =" + list_item(r.print);
    if (r.print == 0) {
      EXPECT_EQ(out.size(), 2u);  // the height report only
      EXPECT_EQ(wave.winddir, 5.0f);
      continue;
    }
    const auto at = std::find(out.begin(), out.end(), msg);
    ASSERT_NE(at, out.end());
    EXPECT_EQ(*(at - 1), "");
    EXPECT_EQ(*(at + 1), "");
    EXPECT_EQ(wave.winddir, 5.0f + r.pangle - 20.0f);
    const Array2<float>& s = wave.spec;
    const float f = s(1, 18) + s(1, 19) + s(1, 20) + s(1, 16) + s(1, 17);
    if (r.bin != 0) {
      EXPECT_FLOAT_EQ(s(1, r.bin), f);
      continue;
    }
    // q = +1.5: bins 19 and 20 half each; the edge bin 35 keeps half; bin 1 moves on.
    // q = -1.5: bins 17 and 16 half each; bin 1 keeps half; bin 35 moves down.
    if (r.pangle > 20.0f) {
      EXPECT_FLOAT_EQ(s(1, 19), 0.5f);
      EXPECT_FLOAT_EQ(s(1, 20), 0.5f);
      EXPECT_FLOAT_EQ(s(2, 35), 0.5f);
      EXPECT_FLOAT_EQ(s(3, 2), 0.5f);
      EXPECT_FLOAT_EQ(s(3, 3), 0.5f);
      EXPECT_EQ(s(3, 1), 0.0f);
    } else {
      EXPECT_FLOAT_EQ(s(1, 17), 0.5f);
      EXPECT_FLOAT_EQ(s(1, 16), 0.5f);
      EXPECT_FLOAT_EQ(s(3, 1), 0.5f);
      EXPECT_FLOAT_EQ(s(2, 34), 0.5f);
      EXPECT_FLOAT_EQ(s(2, 33), 0.5f);
      EXPECT_EQ(s(2, 35), 0.0f);
    }
  }
}

// The further spectra of a merged spectrum (fast mode 2) are merged like it; with iprp 1 the
// wind of the further records does not switch the wind on.
TEST_F(NestedSpectra, FastModeAndWindlessPropagation) {
  setup(4, 2, 35, record("1 8.0 0 0.1 0 0 0 0", 3, 35, 18, 1.0f));
  wave.opt.iprp = wave.iprp_pass = -1;
  wave.iprp_pass = -1;
  for (int k = 1; k <= 3; ++k) wave.spec(k, 12) = 1.0f;
  wave.windspd = 1.0f;  // merged into seven bins under wind
  wave_prepare_spectrum();
  EXPECT_EQ(wave.fastmode, 2);
  EXPECT_EQ(wave.jd2, 7);
  // Old bin 12 lies in merged bin 3, old bin 18 in merged bin 4; both scaled by 8/36 and halved.
  EXPECT_FLOAT_EQ(wave.spec(1, 3), wave.spec(1, 4));
  EXPECT_GT(wave.spec(1, 3), 0.0f);
  EXPECT_EQ(wave.spec(1, 5), 0.0f);
  EXPECT_EQ(wave.windspd, 8.0f);

  reset_modules();
  setup(4, 2, 35, record("1 8.0 0 0.1 0 0 0 0", 3, 35, 18, 1.0f));
  wave.opt.iprp = wave.iprp_pass = 1;
  wave.spec(1, 18) = 1.0f;
  wave_prepare_spectrum();
  EXPECT_EQ(wave.windspd, 0.0f);
}

// The input ending in a time step: at a header the run ends silently; inside a spectrum's values
// with the message.
TEST_F(NestedSpectra, InputEnds) {
  setup(4, 3, 5, record("1 0 0 0.1 0 0 0 0", 3, 5, 3, 1.0f));
  wave.spec(1, 3) = 1.0f;
  EXPECT_EQ(wave_prepare_spectrum(), PassInput::End);
  EXPECT_FALSE(has_line("end of file encountered reading boundary spectrum"));
  reset_modules();
  clear_out();
  setup(4, 2, 5, "1 0 0 0.1 0 0 0 0\n1 2 3\n");
  wave.spec(1, 3) = 1.0f;
  EXPECT_EQ(wave_prepare_spectrum(), PassInput::End);
  EXPECT_TRUE(has_line("end of file encountered reading boundary spectrum"));
}

// A time step of 5000 spectra through a whole run: no capacity below that, every point read.
TEST_F(NestedSpectra, FiveThousandSpectraPerTimeStep) {
  write("case.sim", "TAV       0.0 0.0 0.0\nOPTS  case.opt\nDEP   case.dep\nSPEC  case.spc\nWAVE  case.wav\n");
  write("case.opt", "1 0 0 0 0 2 0 0 0 0\n0\n");
  write("case.dep", "3 2 10.0\n5 5 5\n5 5 5\n");
  std::string spc = "2 1 5000 0.0\n0.08 0.1\n";
  double h2 = 0.0;
  for (int m = 1; m <= 5000; ++m) {
    const double h = 0.2 + 0.0001 * m;
    h2 += h * h;
    spc += "1 0 0 0.1 0 " + std::to_string(10.0 * m) + " 5.0 " + std::to_string(h) + "\n0.5 0.5\n";
  }
  write("case.spc", spc);
  ASSERT_EQ(run({"case.sim"}), 0) << out();
  EXPECT_EQ(wave.hnest.size(), 5002);
  EXPECT_NEAR(wave.hnest(5000), 0.7f, 1e-6f);
  const float rms = static_cast<float>(std::sqrt(h2 / 5000.0));
  EXPECT_NEAR(wave.hlim, rms, 1e-5f);
  EXPECT_TRUE(has_line(" Original 4*sqrt(E) :" + list_item(wave.hlim) + " m")) << out();
}

}  // namespace tav::testing
