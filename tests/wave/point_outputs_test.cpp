// The outputs at single cells and on a regular grid: the re-binning of a point spectrum to the
// bins of the spectral input, the selected-cell lines with their flux estimate, the nest records a
// child model reads, and "wave.pts".
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "core/fortran_format.h"
#include "services/run_records.h"
#include "wave/wave.h"
#include "wave_fixture.h"

namespace tav::testing {

class PointOutputs : public WaveFixture {
 protected:
  void SetUp() override {
    WaveFixture::SetUp();
    run_control.runmode = RUN_WAVE_ONLY;
  }

  // A user grid of ni x nj cells of 10 m, 2 m deep, with the outputs the options ask for created,
  // held in the marching frame of orientation `code`; the spectral input's bins are nf0 x nd0 and
  // the march's the same.
  void grid(int ni, int nj, int code, int nf0 = 3, int nd0 = 5) {
    WAVE_STATIC_ARRAYS& w = wave;
    w.NI = ni;
    w.NJ = nj;
    w.dx = 10.0f;
    w.dmax = 2.0f;
    wave_alloc(ni, nj);
    w.dxc.fill(10.0f);
    w.dyc.fill(10.0f);
    wave_open_selected_outputs();
    wave_output_setup();
    for (WaveOutFile* f : wave_out_files()) f->commit();
    wave_orient(code);
    wave_exchange_dims(code % 2 == 1);
    wave_wl_in_to_frame();
    w.dep.fill(2.0f);
    w.icolflat.fill(1);
    bins(nf0, nd0);
    w.pt_spec.resize(std::max(1, std::abs(w.opt.kout) + w.opt.inest), w.nf, w.jd2);
  }
  // Input and working frequencies 0.05, 0.06, ... and nd direction bins.
  void bins(int nf, int nd) {
    WAVE_STATIC_ARRAYS& w = wave;
    w.nf0 = w.nf = nf;
    w.nd0 = w.jd2 = nd;
    w.jd1 = 1;
    w.freq0.resize(nf);
    w.freq.resize(nf + 3);
    for (int k = 1; k <= nf; ++k) w.freq0(k) = w.freq(k) = 0.05f + 0.01f * static_cast<float>(k - 1);
  }
  std::string body(WaveOutFile& f) {
    f.flush();
    return read(f.path());
  }
};

// Input frequencies below, at, between and above the working ones: zeros; the first working
// frequency's values only where the input frequency equals it exactly; linear between two; the
// last tapered to zero at the last input frequency.
TEST_F(PointOutputs, RebinningFrequencies) {
  WAVE_STATIC_ARRAYS& w = wave;
  bins(4, 3);
  // Input frequencies: just below the first working one, exactly it, between two, above the
  // last, just above the first, and the last input frequency.
  const float f0[] = {std::nextafter(0.05f, 0.0f), 0.05f, 0.07f, 0.10f, std::nextafter(0.05f, 1.0f), 0.12f};
  w.nf0 = 6;
  w.freq0.resize(6);
  for (int k = 1; k <= 6; ++k) w.freq0(k) = f0[k - 1];
  // Working frequencies 0.05, 0.06, 0.08, 0.09.
  w.freq(3) = 0.08f;
  w.freq(4) = 0.09f;
  w.pt_spec.resize(1, 4, 3);
  for (int k = 1; k <= 4; ++k)
    for (int m = 1; m <= 3; ++m) w.pt_spec(1, k, m) = static_cast<float>(10 * k + m);
  const std::vector<SpectrumBlock> b = wave_point_spectrum_blocks(1);
  ASSERT_EQ(b.size(), 6u);
  for (int m = 0; m < 3; ++m) {
    EXPECT_EQ(b[0].v[m], 0.0f);                      // just below the first working frequency
    EXPECT_EQ(b[1].v[m], static_cast<float>(11 + m));  // exactly at it
    EXPECT_NEAR(b[2].v[m], 0.5f * (21 + m) + 0.5f * (31 + m), 1e-4f);
    EXPECT_NE(b[4].v[m], static_cast<float>(11 + m));  // just above: interpolated, not equal
    EXPECT_NEAR(b[4].v[m], static_cast<float>(11 + m), 1e-3f);
    EXPECT_EQ(b[5].v[m], 0.0f);  // the last input frequency: tapered to nothing
  }
  // 0.10 above 0.09: (0.12 - 0.10) / (0.12 - 0.09) of the last working frequency.
  for (int m = 0; m < 3; ++m) EXPECT_NEAR(b[3].v[m], (0.02f / 0.03f) * (41 + m), 1e-3f);
}

// Merged bins (fast mode 2) spread back over the 35 input bins: r = 8.5, s = 6.
TEST_F(PointOutputs, RebinningMergedBins) {
  WAVE_STATIC_ARRAYS& w = wave;
  bins(2, 35);
  w.jd2 = 5;
  w.fastmode = 2;
  w.pt_spec.resize(1, 2, 5);
  for (int k = 1; k <= 2; ++k)
    for (int d = 1; d <= 5; ++d) w.pt_spec(1, k, d) = 10.0f * static_cast<float>(d);
  const std::vector<SpectrumBlock> b = wave_point_spectrum_blocks(1);
  ASSERT_EQ(b.size(), 2u);
  EXPECT_FLOAT_EQ(b[0].v[0], 60.0f);    // input bin 1: 6 times merged bin 1
  EXPECT_FLOAT_EQ(b[0].v[34], 300.0f);  // input bin 35: 6 times merged bin 5
  EXPECT_FLOAT_EQ(b[0].v[17], 180.0f);  // input bin 18: the centre of merged bin 3
  const float wt = (8.5f - 4.0f) / 8.5f;  // input bin 5, between merged bins 1 and 2
  EXPECT_NEAR(b[0].v[4], 6.0f * (wt * 10.0f + (1.0f - wt) * 20.0f), 1e-4f);
  // Fast mode 1 keeps the input bins; those outside its window were never filled.
  w.fastmode = 1;
  w.jd1 = 19;
  w.jd2 = 25;
  w.pt_spec.resize(1, 2, 25);
  w.pt_spec.fill(1.0f);
  const std::vector<SpectrumBlock> c = wave_point_spectrum_blocks(1);
  EXPECT_EQ(c[0].v[24], 1.0f);
  EXPECT_EQ(c[0].v[25], 0.0f);
  EXPECT_EQ(c[0].v[34], 0.0f);
}

// The flux estimate of a selected cell: none where it is dry or, without current, where it is
// neither a run-up nor a mound cell; otherwise the mean over the cell and up to 14 cells before it
// that are at least 0.01 m deep; 0 when there is none.
TEST_F(PointOutputs, FluxEstimate) {
  WAVE_STATIC_ARRAYS& w = wave;
  grid(20, 2, 0);
  for (int i = 1; i <= 20; ++i) {
    w.dep(i, 1) = 0.5f * static_cast<float>(i);
    w.curu(i, 1) = 0.3f;
    w.curv(i, 1) = 0.4f;
    w.wave_hgt(i, 1) = 0.1f * static_cast<float>(i);
    w.wave_per(i, 1) = 5.0f;
    w.brk_flag(i, 1) = i % 2;
  }
  w.dep(18, 1) = 0.005f;  // too shallow to count
  const CellIJ c{20, 1};
  EXPECT_EQ(wave_flux_estimate(20, 1, c), 0.0f);  // no current, not listed
  w.opt.icur = 1;
  float sum = 0.0f;
  for (int i = 6; i <= 20; ++i)
    if (i != 18) sum += 0.5f * static_cast<float>(i) * 0.5f;
  EXPECT_NEAR(wave_flux_estimate(20, 1, c), sum / 14.0f, 1e-5f);
  // A cell near the seaward column averages the columns that exist.
  EXPECT_NEAR(wave_flux_estimate(3, 1, {3, 1}), (0.25f + 0.5f + 0.75f) / 3.0f, 1e-6f);
  // A wet cell whose window holds no cell 0.01 m deep: 0, not 0/0.
  for (int i = 1; i <= 20; ++i) w.dep(i, 1) = 0.005f;
  EXPECT_EQ(wave_flux_estimate(20, 1, c), 0.0f);
  w.dep(20, 1) = 0.001f;
  EXPECT_EQ(wave_flux_estimate(20, 1, c), 0.0f);
  // Without current, a run-up cell: the breaking-dependent estimate from height and period.
  w.opt.icur = 0;
  w.runup.push_back({20, 1, 1.0f});
  for (int i = 1; i <= 20; ++i) w.dep(i, 1) = 1.0f;
  sum = 0.0f;
  for (int i = 6; i <= 20; ++i)
    sum += (i % 2 ? 2.2f : 0.18f) * std::pow(9.806f, 0.55f) * std::pow(0.1f * i, 1.45f) * std::pow(5.0f, 0.1f);
  EXPECT_NEAR(wave_flux_estimate(20, 1, c), sum / 15.0f, 1e-4f);
  w.runup.clear();
  w.mounds.push_back({20, 1, 0, 0.0f, 0.0f, 0});
  EXPECT_NEAR(wave_flux_estimate(20, 1, c), sum / 15.0f, 1e-4f);
}

// The selected-cell records: a spectrum header and blocks of 17 values per line, and the line of
// parameters in each stamp form; kout < 0 writes the lines only; orientation 2 reads user cell
// (1, 1) at working cell (NI, NJ) and heads its spectrum with 180.
TEST_F(PointOutputs, SelectedCells) {
  WAVE_STATIC_ARRAYS& w = wave;
  w.opt.kout = 1;
  w.opt.ijsel.resize(2, 1);
  w.opt.ijsel(1, 1) = 1;
  w.opt.ijsel(2, 1) = 1;
  grid(4, 3, 2, 2, 20);
  const int i = 4, j = 3;  // user cell (1, 1)
  w.wave_hgt(i, j) = 1.234f;
  w.wave_per(i, j) = 8.5f;
  w.wave_dir(i, j) = -170.0f;  // 10 degrees in the user's frame
  w.swell_hgt(i, j) = 1.0f;
  w.swell_per(i, j) = 10.0f;
  w.swell_dir(i, j) = 5.0f;
  w.sea_hgt(i, j) = 0.5f;
  w.sea_per(i, j) = 4.0f;
  w.sea_dir(i, j) = -5.0f;
  w.brk_flag(i, j) = 1;
  w.surf_out(i, j) = 0.25f;
  for (int k = 1; k <= 2; ++k)
    for (int m = 1; m <= 20; ++m) w.pt_spec(1, k, m) = static_cast<float>(m) / 8.0f + static_cast<float>(k);
  const SpecStamp stamps[] = {{0, 42}, {20131, 10712}, {20131, 712}};
  for (const SpecStamp& s : stamps) {
    w.spec_stamp = s;
    wave_selected_output();
  }
  const std::vector<std::string> sel = lines(body(w.selht_out));
  ASSERT_EQ(sel.size(), 3u);
  // No current and no run-up or mound cell: q = 0; the format ends after q.
  EXPECT_EQ(sel[0], "           42    1    1  1.234  8.50   10.0    1.00 10.00    5.0    0.50  4.00   -5.0     1  0.250   0.00");
  EXPECT_EQ(sel[1], "   2013110712    1    1  1.234  8.50   10.0    1.00 10.00    5.0    0.50  4.00   -5.0     1  0.250   0.00");
  EXPECT_EQ(sel[2], "   2013100712    1    1  1.234  8.50   10.0    1.00 10.00    5.0    0.50  4.00   -5.0     1  0.250   0.00");
  const std::vector<std::string> spc = lines(body(w.obse_out));
  // Header lines of the file come from the spectral header (not run here): the records only.
  ASSERT_EQ(spc.size(), 15u);
  EXPECT_EQ(spc[0], "           42    1    1  180   1.234");
  EXPECT_EQ(spc[1].size(), 17u * 9u);
  EXPECT_EQ(spc[1].substr(0, 18), "    1.125    1.250");
  EXPECT_EQ(spc[2], "    3.250    3.375    3.500");
  EXPECT_EQ(spc[5], "   2013110712    1    1  180   1.234");
  EXPECT_EQ(spc[10], "   2013100712    1    1  180   1.234");

  // Heights only: three cells, three lines per spectrum, no spectrum file.
  reset_modules();
  w.opt.kout = -3;
  w.opt.ijsel.resize(2, 3);
  for (int n = 1; n <= 3; ++n) w.opt.ijsel(1, n) = n, w.opt.ijsel(2, n) = 1;
  grid(4, 3, 0);
  w.spec_stamp = {0, 7};
  WAVE_TEXT_OUTPUT();
  EXPECT_FALSE(w.obse_out.is_open());
  EXPECT_EQ(lines(body(w.selht_out)).size(), 3u);
}

// Which of the two files the output step writes: iolva 2 neither, iolva 1 both (the wave field
// file then not).
TEST_F(PointOutputs, SelectedFilesFollowIolva) {
  for (int iolva : {0, 1, 2}) {
    SCOPED_TRACE(iolva);
    reset_modules();
    for (const char* f : {"spec.out", "selhts.out", "wavfld"}) std::filesystem::remove(f);
    WAVE_STATIC_ARRAYS& w = wave;
    w.opt.kout = 1;
    w.opt.iolva = iolva;
    w.opt.ijsel.resize(2, 1);
    w.opt.ijsel(1, 1) = w.opt.ijsel(2, 1) = 1;
    grid(3, 2, 0);
    w.spec_stamp = {0, 1};
    WAVE_TEXT_OUTPUT();
    for (WaveOutFile* f : wave_out_files()) f->flush();
    EXPECT_EQ(exists("spec.out"), iolva != 2);
    EXPECT_EQ(exists("selhts.out"), iolva != 2);
    if (iolva != 2) {
      EXPECT_EQ(lines(read("selhts.out")).size(), 1u);
      EXPECT_EQ(lines(read("spec.out")).size(), 4u);  // header and one block per frequency
    }
    EXPECT_EQ(exists("wavfld"), iolva == 0);
  }
}

// Nest records: the line-form header (wind, peak, level, world position, height of the view) and
// the spectrum of point |kout| + n; 35 bins take three lines per block; the first view goes to the
// nest output file and "nst.dat", the second to "wav.spc".
TEST_F(PointOutputs, NestRecords) {
  WAVE_STATIC_ARRAYS& w = wave;
  w.opt.kout = 3;
  w.opt.inest = 2;
  w.opt.iolva = 2;
  w.opt.ijsel.resize(2, 3);
  w.opt.ijsel.fill(1);
  w.opt.ijnest.resize(2, 2);
  w.opt.ijnest(1, 1) = 1, w.opt.ijnest(2, 1) = 2;
  w.opt.ijnest(1, 2) = 3, w.opt.ijnest(2, 2) = 1;
  grid(3, 2, 0, 2, 35);
  w.dxc.fill(100.0f);
  w.dyc.fill(100.0f);
  w.x0 = 1000.0f;
  w.y0 = 2000.0f;
  w.grid_angle = 90.0f;
  w.sin_angle = 1.0f;
  w.cos_angle = 0.0f;
  w.inst = 1;
  w.nst_out.open("nst.dat");
  w.wavspc_out.open("wav.spc");
  w.nst_out.commit();
  w.wavspc_out.commit();
  w.windspd = 12.5f;
  w.winddir = 30.0f * w.deg2rad;
  w.iprp_pass = 0;
  w.sptide = 0.75f;
  w.wave_per(1, 2) = 8.0f;
  w.view_hgt(1, 2) = 1.5f;
  w.wave_hgt(1, 2) = 9.0f;  // the combined height is not the one written
  w.wave_per(3, 1) = 10.0f;
  w.view_hgt(3, 1) = 0.75f;
  for (int p = 1; p <= 5; ++p)
    for (int k = 1; k <= 2; ++k)
      for (int m = 1; m <= 35; ++m) w.pt_spec(p, k, m) = static_cast<float>(p);
  w.spec_stamp = {0, 5};
  w.pass_no = 1;
  wave_nest_output();
  w.pass_no = 2;
  for (int m = 1; m <= 35; ++m) w.pt_spec(4, 1, m) = 7.0f;
  wave_nest_output();

  const std::vector<std::string> nest = lines(body(w.nest_out));
  ASSERT_EQ(nest.size(), 14u);  // two records of a header and two blocks of three lines
  // Cell (1, 2): xi = 50, yj = 150 on a grid turned by 90 degrees from (1000, 2000).
  EXPECT_EQ(nest[0], "            5   12.50   30.00  0.1250    0.75         850.00        2050.00   1.500");
  for (int l : {1, 2, 3, 4, 5, 6}) {
    const size_t n = l % 3 == 0 ? 1u : 17u;
    EXPECT_EQ(nest[l].size(), 9u * n) << l;
    EXPECT_EQ(nest[l].substr(0, 9), "    4.000") << l;  // point |kout| + 1 = 4
  }
  EXPECT_EQ(nest[7], "            5   12.50   30.00  0.1000    0.75         950.00        2250.00   0.750");
  EXPECT_EQ(nest[8].substr(0, 9), "    5.000");
  EXPECT_EQ(body(w.nst_out), body(w.nest_out));
  const std::vector<std::string> spc = lines(body(w.wavspc_out));
  ASSERT_EQ(spc.size(), 14u);
  EXPECT_EQ(spc[1].substr(0, 9), "    7.000");  // the second view's spectra
  EXPECT_EQ(spc[4].substr(0, 9), "    4.000");

  // With iprp 1 the wind direction is written as held.
  w.iprp_pass = 1;
  w.pass_no = 0;
  wave_nest_output();
  EXPECT_EQ(lines(body(w.nest_out))[14].substr(13, 16), "   12.50    0.52");
}

// "wave.pts": the points of "simgrid.dat" in the grid turned by its angle, each from the four
// cell centres around it.
TEST_F(PointOutputs, RegularGrid) {
  WAVE_STATIC_ARRAYS& w = wave;
  // A 10 x 10 grid of 10 m cells turned by 30 degrees, a uniform sea state going 10 degrees off
  // its i axis: 40 degrees in the world at every point.
  grid(10, 10, 0);
  w.dxl.fill(10.0f);
  w.dyl.fill(10.0f);
  w.grid_angle = 30.0f;
  w.wave_dir.fill(10.0f);
  w.view_hgt.fill(1.0f);
  w.wave_per.fill(8.0f);
  write("wave.pts", "an earlier run's points\nand more\n");
  write("simgrid.dat", "20.0 30.0 99.0\n3 2 10.0\n");
  w.spec_stamp = {0, 42};
  WAVE_TEXT_OUTPUT();
  w.spec_stamp = {0, 43};
  WAVE_TEXT_OUTPUT();
  std::vector<std::string> pts = lines(body(w.pts_out));
  ASSERT_EQ(pts.size(), 14u);
  EXPECT_EQ(pts[0], "      42");
  EXPECT_EQ(pts[1], "      25.000      35.000   1.00    8.0   40.0");
  EXPECT_EQ(pts[6], "      45.000      45.000   1.00    8.0   40.0");
  EXPECT_EQ(pts[7], "      43");

  // Turned by 0: a point on a wet cell's centre takes that cell's values; a point between a wet
  // and a dry cell takes the wet one's (the dry corner has no weight); outside the centres' span
  // the last cell's.
  reset_modules();
  grid(10, 10, 0);
  w.dxl.fill(10.0f);
  w.dyl.fill(10.0f);
  for (int j = 1; j <= 10; ++j)
    for (int i = 1; i <= 10; ++i) {
      w.view_hgt(i, j) = 0.1f * static_cast<float>(i) + 0.01f * static_cast<float>(j);
      w.wave_per(i, j) = 5.0f + static_cast<float>(i);
      w.wave_dir(i, j) = static_cast<float>(j);
    }
  w.view_hgt(4, 4) = 0.0f;
  w.wave_per(4, 4) = 1.0f;
  write("simgrid.dat", "20 30 0\n2 1 10\n");  // (25, 35): centre of cell (3, 4); (35, 35): cell (4, 4)
  WAVE_TEXT_OUTPUT();
  write("simgrid.dat", "25.0 30.0 0\n1 1 10.0\n");  // (30, 35): between cells (3, 4) and dry (4, 4)
  WAVE_TEXT_OUTPUT();
  write("simgrid.dat", "200.0 300.0 0\n1 1 10.0\n");  // far outside
  WAVE_TEXT_OUTPUT();
  pts = lines(body(w.pts_out));
  ASSERT_EQ(pts.size(), 7u);
  EXPECT_EQ(pts[1], "      25.000      35.000   0.34    8.0    4.0");
  EXPECT_EQ(pts[2], "      35.000      35.000   0.00    1.0    0.0");  // a dry cell's centre
  EXPECT_EQ(pts[4], "      30.000      35.000   0.34    8.0    4.0");
  EXPECT_EQ(pts[6], "     205.000     305.000   1.10   15.0   10.0");

  // Cells of 0.05 m: the weights of any point sum to less than 0.01 m2.
  reset_modules();
  grid(10, 10, 0);
  w.dxl.fill(0.05f);
  w.dyl.fill(0.05f);
  w.view_hgt.fill(1.0f);
  w.wave_per.fill(8.0f);
  write("simgrid.dat", "0.0 0.0 0\n2 2 0.2\n");
  WAVE_TEXT_OUTPUT();
  pts = lines(body(w.pts_out));
  ASSERT_EQ(pts.size(), 5u);
  for (int l = 1; l <= 4; ++l) EXPECT_EQ(pts[l].substr(24), "   0.00    1.0    0.0") << l;

  // One column or one row: the nearest cell.
  for (const bool column : {true, false}) {
    reset_modules();
    grid(column ? 1 : 5, column ? 5 : 1, 0);
    w.dxl.fill(10.0f);
    w.dyl.fill(10.0f);
    for (int j = 1; j <= w.NJ; ++j)
      for (int i = 1; i <= w.NI; ++i) {
        w.view_hgt(i, j) = static_cast<float>(i + j);
        w.wave_per(i, j) = 6.0f;
      }
    write("simgrid.dat", column ? "3.0 22.0 0\n1 1 0.0\n" : "22.0 3.0 0\n1 1 0.0\n");
    WAVE_TEXT_OUTPUT();
    pts = lines(body(w.pts_out));
    ASSERT_EQ(pts.size(), 2u);
    EXPECT_EQ(pts[1].substr(24), "   4.00    6.0    0.0");  // cell 3 of 5
  }
}

// Without "simgrid.dat", with one line of it, or in a turned frame, nothing is written and no
// "wave.pts" is created.
TEST_F(PointOutputs, RegularGridNotWritten) {
  WAVE_STATIC_ARRAYS& w = wave;
  for (const std::string& simgrid : {std::string(), std::string("0 0 0\n"), std::string("0 0 0\n2 x 1\n")}) {
    reset_modules();
    std::filesystem::remove("simgrid.dat");
    if (!simgrid.empty()) write("simgrid.dat", simgrid);
    grid(3, 3, 0);
    w.dxl.fill(10.0f);
    w.dyl.fill(10.0f);
    WAVE_TEXT_OUTPUT();
    for (WaveOutFile* f : wave_out_files()) f->flush();
    EXPECT_FALSE(exists("wave.pts")) << simgrid;
  }
  reset_modules();
  write("simgrid.dat", "0 0 0\n2 2 1\n");
  grid(3, 3, 2);
  WAVE_TEXT_OUTPUT();
  w.pass_no = 1;
  wave_orient(0);
  WAVE_TEXT_OUTPUT();
  for (WaveOutFile* f : wave_out_files()) f->flush();
  EXPECT_FALSE(exists("wave.pts"));
}

// A spectrum whose pass is not marched (no waves, no wind) writes no spectrum at its nest cell,
// not that of the spectrum before it.
TEST_F(PointOutputs, UnmarchedPassWritesNoSpectrum) {
  write("case.sim", "TAV       0.0 0.0 0.0\nOPTS  case.opt\nDEP   case.dep\nSPEC  case.spc\nNEST  case.nst\n");
  write("case.opt", "1 0 0 0 0 0 0 0 0 0 1.0 0.0 0.5 0.3 2 0 0 0 1 0 0 1 1 0 0\n1\n2 2\n");
  write("case.dep", "3 3 10.0\n5 5 5\n5 5 5\n5 5 5\n");
  write("case.spc", "2 3\n0.09 0.1\n1 0 0 0.1 0\n0 1.0 0\n0 1.0 0\n2 0 0 0.1 0\n0 0 0\n0 0 0\n");
  ASSERT_EQ(run({"case.sim"}), 0) << out();
  const std::vector<std::string> nst = lines(read("case.nst"));
  ASSERT_EQ(nst.size(), 8u);  // header and frequencies, then two records of a header and two blocks
  EXPECT_NE(nst[3], "    0.000    0.000    0.000");
  EXPECT_EQ(nst[6], "    0.000    0.000    0.000");
  EXPECT_EQ(nst[7], "    0.000    0.000    0.000");
  EXPECT_EQ(nst[5].substr(nst[5].size() - 8), "   0.010");  // the height of a pass without waves
}

}  // namespace tav::testing
