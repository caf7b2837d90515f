#include <gtest/gtest.h>
#include <omp.h>

#include <filesystem>
#include <string>

#include "core/fortran_format.h"
#include "core/text.h"
#include "io/io.h"
#include "services/run_records.h"
#include "steering/steering.h"
#include "wave/wave.h"
#include "wave_fixture.h"

namespace tav::testing {

using WaveData = WaveFixture;
using WaveRun = WaveFixture;
using WavePass = WaveFixture;

// ---- Data -----------------------------------------------------------------------------------

TEST_F(WaveData, OrientationMap) {
  // Code 1 on a grid of 3 x 2 cells (the frame holds 2 x 3).
  EXPECT_EQ(orient_to_frame(1, 1, 1, 3, 2), (CellIJ{1, 3}));
  EXPECT_EQ(orient_to_frame(1, 3, 2, 3, 2), (CellIJ{2, 1}));
  EXPECT_EQ(orient_to_frame(2, 1, 1, 3, 2), (CellIJ{3, 2}));
  EXPECT_EQ(orient_to_frame(3, 1, 1, 3, 2), (CellIJ{2, 1}));
  // Every code maps the grid one to one onto the frame (counts exchanged for odd codes) and back.
  const int ni = 5, nj = 3;
  for (int code = 0; code <= 3; ++code) {
    const int fi = code % 2 ? nj : ni, fj = code % 2 ? ni : nj;
    Array2<int> hits(fi, fj);
    for (int J = 1; J <= nj; ++J) {
      for (int I = 1; I <= ni; ++I) {
        const CellIJ c = orient_to_frame(code, I, J, ni, nj);
        ASSERT_TRUE(c.i >= 1 && c.i <= fi && c.j >= 1 && c.j <= fj) << code;
        ++hits(c.i, c.j);
        EXPECT_EQ(orient_to_grid(code, c.i, c.j, ni, nj), (CellIJ{I, J})) << code;
      }
    }
    for (int j = 1; j <= fj; ++j)
      for (int i = 1; i <= fi; ++i) EXPECT_EQ(hits(i, j), 1) << code;
  }
}

TEST_F(WaveData, PlanesSizedFromTheGrid) {
  wave_alloc(600, 4);
  EXPECT_EQ(wave.depth0.size1(), 600);
  EXPECT_EQ(wave.depth0.size2(), 4);
  EXPECT_EQ(wave.flowu.size2(), 4);
  // The marching frame of orientation 0 and its border of two; lines hold the longer axis.
  EXPECT_EQ(wave.wave_hgt.size1(), 602);
  EXPECT_EQ(wave.wave_hgt.size2(), 6);
  EXPECT_EQ(wave.brk_flag.size2(), 6);
  EXPECT_EQ(wave.dxc.size(), 602);
  // The bytes the memory check counts are the bytes taken.
  const WAVE_STATIC_ARRAYS& w = wave;
  double held = 4.0 * (w.brk_flag.size() + w.icell.size() + w.dxc.size() + w.dyc.size() + w.dxl.size() +
                       w.rowmdir.size() + w.runupfac.size() + w.dyl.size() + w.bndrowfac.size() + w.hbnd.size() +
                       w.coldmin.size() + w.icolflat.size() + w.icolflat2.size() + w.xcen.size() + w.ycen.size() +
                       w.bnddirshift.size());
  for (const Array2<float>* a : {&w.depth, &w.depth0, &w.wlev, &w.flowu, &w.flowv, &w.fref, &w.bref, &w.wl_in,
                                 &w.rs_fx, &w.rs_fy, &w.wave_hgt, &w.wave_per, &w.wave_dir, &w.brk_diss,
                                 &w.view_hgt, &w.dep, &w.curu, &w.curv, &w.ucorn, &w.vcorn, &w.swell_hgt,
                                 &w.swell_per, &w.swell_dir, &w.sea_hgt, &w.sea_per, &w.sea_dir, &w.fric,
                                 &w.mudf, &w.wndx, &w.wndy, &w.depc, &w.hgt2, &w.per2, &w.dir2, &w.surf_out, &w.icell0,
                                 &w.rs_xx, &w.rs_xy, &w.rs_yy, &w.drs_xx_dx, &w.drs_xy_dx, &w.drs_xy_dy,
                                 &w.drs_yy_dy, &w.roll_c, &w.roll_e, &w.fx_keep, &w.fy_keep, &w.vflux_x,
                                 &w.vflux_y})
    held += 4.0 * a->size();
  EXPECT_EQ(wave_grid_bytes(600, 4), held);
  // A long thin grid pays for its own cells, not for a square of its longer side.
  EXPECT_LT(wave_grid_bytes(3000, 4), 4.0e6);
  wave_alloc(2, 3);
  EXPECT_EQ(wave.wave_hgt.size1(), 4);
  EXPECT_EQ(wave.wave_hgt.size2(), 5);
}

// The frame planes take the turned counts of an odd orientation and back; wl_in stays in the
// grid's frame until the pass has used its water levels. A value whose element lies inside both
// shapes stays where it was; the corner row and column of either frame fit.
TEST_F(WaveData, PlanesFollowTheOrientation) {
  wave_alloc(600, 4);
  wave.dep(3, 5) = 7.0f;
  wave.dep(601, 2) = 8.0f;
  wave.icell(2, 6) = 5;
  wave.wl_in(600, 4) = 0.25f;
  for (int code : {1, 3}) {
    wave_orient(code);
    EXPECT_EQ(wave.grid_orient, code);
    for (const Array2<float>* a : {&wave.dep, &wave.wave_hgt, &wave.depc, &wave.brk_diss, &wave.view_hgt}) {
      EXPECT_EQ(a->size1(), 6);
      EXPECT_EQ(a->size2(), 602);
    }
    EXPECT_EQ(wave.icell.size1(), 6);
    EXPECT_EQ(wave.brk_flag.size2(), 602);
    EXPECT_EQ(wave.dep(3, 5), 7.0f);
    EXPECT_EQ(wave.icell(2, 6), 5);
    EXPECT_EQ(wave.wl_in.size1(), 602);
    EXPECT_EQ(wave.wl_in(600, 4), 0.25f);
  }
  wave_wl_in_to_frame();
  EXPECT_EQ(wave.wl_in.size1(), 6);
  EXPECT_EQ(wave.wl_in.size2(), 602);
  EXPECT_EQ(wave.wl_in(6, 602), 0.0f);
  for (int code : {0, 2}) {
    wave_orient(code);
    EXPECT_EQ(wave.dep.size1(), 602);
    EXPECT_EQ(wave.dep.size2(), 6);
    EXPECT_EQ(wave.wl_in.size1(), 602);
    EXPECT_EQ(wave.dep(3, 5), 7.0f);
    // Outside the odd frame: the value was dropped with it.
    EXPECT_EQ(wave.dep(601, 2), 0.0f);
  }
}

// Beyond any address space, and beyond any computer's memory though each plane alone could be
// taken: both stop with the message, before the process could be killed for want of memory.
TEST_F(WaveData, GridTooLargeForMemoryStops) {
  for (int n : {100000000, 200000}) {
    clear_out();
    wave_alloc(2, 2);
    EXPECT_EQ(stop_status([n] { wave_alloc(n, n); }), 1);
    EXPECT_EQ(out(), "ERROR: not enough memory for a wave grid of " + std::to_string(n) + " x " + std::to_string(n) +
                         " cells\n");
    EXPECT_TRUE(wave.depth0.empty());
    EXPECT_TRUE(wave.wave_hgt.empty());
  }
  EXPECT_NE(read("TAV_DIAG.txt").find("not enough memory"), std::string::npos);
}

TEST_F(WaveData, DimensionsExchangedOnlyOnce) {
  wave.NI = 7;
  wave.NJ = 3;
  wave_exchange_dims(true);
  wave_exchange_dims(true);
  EXPECT_EQ(wave.NI, 3);
  EXPECT_EQ(wave.NJ, 7);
  wave_exchange_dims(false);
  wave_exchange_dims(false);
  EXPECT_EQ(wave.NI, 7);
  EXPECT_EQ(wave.NJ, 3);
}

// ---- One pass ---------------------------------------------------------------------------------

TEST_F(WavePass, PeriodAndPeakBin) {
  wave_alloc(4, 3);
  wave.fpeak = 0.1f;
  wave_pass_period();
  EXPECT_FLOAT_EQ(wave.tpeak, 10.0f);
  EXPECT_FLOAT_EQ(wave.wlen0, 1.56f * (10.0f / 1.05f) * (10.0f / 1.05f));
  EXPECT_EQ(out(), " TS(=TP/1.05)" + list_item(10.0f / 1.05f) + "\n\n");

  // The bin nearest to fpeak; of two at the same distance the lower.
  struct Row {
    std::vector<float> freq;
    float fpeak;
    int kpeak;
  } rows[] = {
      {{0.05f, 0.08f, 0.11f, 0.14f}, 0.1f, 3},
      {{0.25f, 0.5f, 0.75f}, 0.625f, 2},
      {{0.05f, 0.10f, 0.15f}, 2.0f, 1},  // nothing within 1 Hz: the first
      {{0.2f}, 0.2f, 1},
  };
  for (const Row& r : rows) {
    wave.nf = static_cast<int>(r.freq.size());
    wave.freq.resize(wave.nf);
    for (int k = 1; k <= wave.nf; ++k) wave.freq(k) = r.freq[static_cast<size_t>(k - 1)];
    wave.fpeak = r.fpeak;
    wave_before_march();
    EXPECT_EQ(wave.kpeak, r.kpeak) << r.fpeak;
  }
}

TEST_F(WavePass, SwitchesAndRowDirections) {
  wave_alloc(4, 3);
  wave.NI = 4;
  wave.NJ = 3;
  wave.bnddir = 0.3f;
  wave.opt.iark = 1;
  wave.opt.iarkr = 0;
  wave_before_march();
  EXPECT_EQ(wave.frefl_on, 1);
  EXPECT_EQ(wave.refl_on, 0);
  for (int j = 1; j <= 3; ++j) EXPECT_EQ(wave.rowmdir(j), 0.3f);
  EXPECT_EQ(wave.rowmdir(4), 0.0f);
  wave.opt.iark = 0;
  wave.opt.iarkr = 2;
  wave_before_march();
  EXPECT_EQ(wave.frefl_on, 0);
  EXPECT_EQ(wave.refl_on, 1);
}

// On a gentle slope a current across the marching axis that is stronger than the one along it is
// turned against the waves; the test on slope, size and strength is made per cell.
TEST_F(WavePass, CurrentCorrection) {
  auto setup = [] {
    wave = WAVE_STATIC_ARRAYS{};
    wave_alloc(3, 2);
    wave.NI = 3;
    wave.NJ = 2;
    wave.opt.icur = 1;
    wave.hsin = 1.0f;
    wave.fpeak = 0.1f;  // hsin fp^2 = 0.01: s^2 > 0.0005 turns it
    for (int i = 1; i <= 3; ++i) wave.dxl(i) = 10.0f;
    for (int j = 1; j <= 2; ++j) {
      wave.dep(1, j) = 5.0f;
      wave.dep(2, j) = 4.0f;  // slope 0.1 between columns 1 and 2
      wave.dep(3, j) = 4.0f;  // flat: s = 0.02, s^2 = 0.0004
      for (int i = 1; i <= 3; ++i) {
        wave.curu(i, j) = 0.1f;
        wave.curv(i, j) = j == 1 ? 0.5f : -0.05f;
        wave.vcorn(i, j) = -0.7f;
        wave.ucorn(i, j) = 0.2f;
      }
    }
  };
  setup();
  wave_before_march();
  EXPECT_EQ(wave.curu(1, 1), -0.5f);  // steep enough, |v| > |u|
  EXPECT_EQ(wave.ucorn(1, 1), -0.7f);
  EXPECT_EQ(wave.curu(1, 2), 0.1f);   // |v| < |u|
  EXPECT_EQ(wave.ucorn(1, 2), 0.2f);
  EXPECT_EQ(wave.curu(2, 1), 0.1f);   // flat: hsin fp^2 / s^2 = 25
  EXPECT_EQ(wave.curu(3, 1), 0.1f);   // the last column is never turned

  // None of it in a turned frame, without currents, with friction, or with almost no waves.
  for (int k = 0; k < 4; ++k) {
    setup();
    if (k == 0) wave.grid_orient = 2;
    if (k == 1) wave.opt.icur = 0;
    if (k == 2) wave.fricmax = 0.005f;
    if (k == 3) wave.hsin = 0.0009f;
    wave_before_march();
    EXPECT_EQ(wave.curu(1, 1), 0.1f) << k;
  }
}

TEST_F(WavePass, CalmSecondPass) {
  struct Row {
    int pass;
    float hsin, windspd, winddir;
    bool calm;
  } rows[] = {
      {2, 0.0005f, 0.05f, 0.0f, true},  {2, 0.0005f, 5.0f, 2.2f, true},  {2, 0.0005f, 5.0f, -2.1f, true},
      {2, 0.0005f, 5.0f, 2.0f, false},  {2, 0.001f, 0.0f, 0.0f, false}, {1, 0.0005f, 0.0f, 0.0f, false},
      {0, 0.0f, 0.0f, 0.0f, false},
  };
  for (const Row& r : rows) {
    wave_alloc(2, 2);
    wave.view_hgt(1, 1) = wave.wave_per(1, 1) = wave.wave_dir(1, 1) = 3.0f;
    wave.pass_no = r.pass;
    wave.hsin = r.hsin;
    wave.windspd = r.windspd;
    wave.winddir = r.winddir;
    EXPECT_EQ(wave_calm_pass(), r.calm) << r.pass << " " << r.hsin << " " << r.windspd << " " << r.winddir;
    const float left = r.calm ? 0.0f : 3.0f;
    EXPECT_EQ(wave.view_hgt(1, 1), left);
    EXPECT_EQ(wave.wave_per(1, 1), left);
    EXPECT_EQ(wave.wave_dir(1, 1), left);
  }
}

TEST_F(WavePass, SwellAndSeaTurnedForTheSecondPass) {
  for (int iwet : {-1, -3, -2, 0}) {
    wave = WAVE_STATIC_ARRAYS{};
    wave_alloc(3, 2);
    wave.NI = 3;
    wave.NJ = 2;
    wave.opt.iwet = iwet;
    for (int j = 1; j <= 2; ++j)
      for (int i = 1; i <= 3; ++i) wave.swell_hgt(i, j) = wave.sea_dir(i, j) = static_cast<float>(10 * i + j);
    wave_turn_swell_sea();
    const bool turned = iwet == -1 || iwet == -3;
    for (int j = 1; j <= 2; ++j) {
      for (int i = 1; i <= 3; ++i) {
        const int i0 = turned ? 4 - i : i, j0 = turned ? 3 - j : j;
        EXPECT_EQ(wave.swell_hgt(i, j), static_cast<float>(10 * i0 + j0)) << iwet;
        EXPECT_EQ(wave.sea_dir(i, j), static_cast<float>(10 * i0 + j0)) << iwet;
      }
    }
  }
}

TEST_F(WavePass, PerPassInitialisation) {
  wave_alloc(3, 3);
  wave.brk_flag(2, 2) = 1;
  wave.brk_diss(5, 5) = 0.2f;
  wave_pass_init();
  EXPECT_EQ(wave.brk_flag(2, 2), 0);
  EXPECT_EQ(wave.brk_diss(5, 5), 0.0f);
  EXPECT_EQ(wave.runupfac(1), 1.0f);
  EXPECT_EQ(wave.runupfac(5), 1.0f);
}

// ---- The run ----------------------------------------------------------------------------------

TEST_F(WaveRun, WaveOnlyRunSetsUpAndEndsWithTheInput) {
  write_inputs("run/bay.sim");
  write("run/struct.dat", "kept\n");
  EXPECT_EQ(run({"run/bay.sim"}), 0) << out();
  EXPECT_TRUE(has_line("TAV-Wave V-1.0, last update 12 Dec 2026"));
  EXPECT_TRUE(has_line(std::string(39, '*')));
  EXPECT_EQ(count_line(out(), " iprp    icur    ibk     irs    kout     ibnd     iwet    ibf     iark    iarkr"), 1);
  EXPECT_EQ(wave.files.dep, "run/dep.in");
  EXPECT_EQ(wave.spec_count, 1);
  EXPECT_EQ(wave.opt.iwvbk, 2);
  EXPECT_EQ(wave.opt.irs, 0);  // only a steered run computes the forcing whatever the options say
  EXPECT_FALSE(wave.opt_unit.is_open());
  EXPECT_EQ(read("run/struct.dat"), "kept\n");  // never truncated
  EXPECT_EQ(count_line(out(), " *** struct.dat FILE FOUND ***"), 0);
  // The echo is not in the log of a wave-only run.
  EXPECT_EQ(read("run/TAV_DIAG.txt").find("iprp    icur"), std::string::npos);

  // A missing structure file is created empty beside the simulation file.
  std::filesystem::remove("run/struct.dat");
  EXPECT_EQ(run({"run/bay.sim"}), 0) << out();
  EXPECT_TRUE(exists("run/struct.dat"));
  EXPECT_EQ(read("run/struct.dat"), "");
}

TEST_F(WaveRun, MissingInputStops) {
  struct Row {
    const char* file;
    const char* line;
  } rows[] = {
      {"run/options.std", "ERROR: Could not open the wave options file run/options.std"},
      {"run/spec.in", "ERROR: Could not open the spectral input file run/spec.in"},
      {"run/dep.in", "ERROR: Could not open the depth file run/dep.in"},
  };
  for (const Row& r : rows) {
    write_inputs("run/bay.sim");
    std::filesystem::remove(r.file);
    EXPECT_EQ(run({"run/bay.sim"}), 1) << r.file;
    EXPECT_TRUE(has_line(r.line)) << out();
    EXPECT_EQ(out().find("END OF SIMULATION"), std::string::npos);
    EXPECT_EQ(count_line(read("run/TAV_DIAG.txt"), r.line), 1) << r.file;
  }
}

TEST_F(WaveRun, StopLeavesEarlierOutputsAlone) {
  write_inputs("run/bay.sim", "1 !kout\n1 1\n");
  write("run/selhts.out", "results of the last run\n");
  std::filesystem::remove("run/dep.in");
  EXPECT_EQ(run({"run/bay.sim"}), 1);
  EXPECT_EQ(read("run/selhts.out"), "results of the last run\n");
  // A depth file that stops the run while its rows are read.
  write("run/dep.in", "3 2 10.0\n1 1 1\n1 x 1\n");
  EXPECT_EQ(run({"run/bay.sim"}), 1);
  EXPECT_EQ(read("run/selhts.out"), "results of the last run\n");
  write("run/dep.in", "3 2 10.0\n1 1 1\n1 1 1\n");
  EXPECT_EQ(run({"run/bay.sim"}), 0) << out();
  EXPECT_EQ(read("run/selhts.out"), "");
}

// Steered calls: the first sets up from the wave directory; later ones skip the set-up, read no
// input again, and apply the run's breaking formula and forcing rules.
TEST_F(WaveRun, SteeredCalls) {
  write_inputs("waves/bay.sim", "1 !iwvb\n0 !irs\n2 !iproc\n");
  run_control.runmode = RUN_STEERING;
  run_files.wavedir = "waves/";
  run_files.wavesimfile = "bay.sim";
  steering.nwaverec = 1;
  steering.steerint = 3600.0f;
  hotstart.cold_start = true;
  omp_set_num_threads(1);
  WAVE_MODEL();
  EXPECT_EQ(omp_get_max_threads(), 1);
  EXPECT_EQ(wave.opt.iproc, 2);
  EXPECT_EQ(wave.opt.iwvbk, 2);
  EXPECT_EQ(wave.opt.irs, 1);
  EXPECT_EQ(out().find("TAV-Wave V-1.0"), std::string::npos);  // no banner in a steered run
  EXPECT_NE(read("TAV_DIAG.txt").find(" iprp    icur    ibk"), std::string::npos);

  for (const char* f : {"waves/bay.sim", "waves/options.std", "waves/spec.in", "waves/dep.in"})
    std::filesystem::remove(f);
  struct Call {
    int iwvbk_before, irs_before, iwvbk_after, irs_after;
  } calls[] = {{1, 0, 2, 1}, {4, 2, 4, 2}, {0, 1, 2, 1}};
  int n = 1;
  for (const Call& c : calls) {
    clear_out();
    steering.nwaverec = ++n;
    wave.opt.iwvbk = c.iwvbk_before;
    wave.opt.irs = c.irs_before;
    wave.grid_orient = 3;
    WAVE_MODEL();
    EXPECT_EQ(wave.opt.iwvbk, c.iwvbk_after);
    EXPECT_EQ(wave.opt.irs, c.irs_after);
    EXPECT_EQ(wave.grid_orient, 0);
    EXPECT_EQ(wave.spec_count, n);
    EXPECT_TRUE(has_line(" isolv   iolva   iproc   iview   iroll"));
    EXPECT_EQ(omp_get_max_threads(), 1);
  }
}

// A chained run with nested input transforms one spectrum: the next one ends the run in order.
TEST_F(WaveRun, ChainedNestedRunStopsInOrder) {
  write_inputs("waves/2swsteer.sim");
  run_control.runmode = RUN_STEERING;
  run_files.wavedir = "waves/";
  run_files.wavesimfile = "2swsteer.sim";
  steering.nwaverec = 1;
  WAVE_MODEL();
  wave.nestfile = true;  // as the nested input's set-up finds "nest.dat"
  wave.isteer = 1;
  steering.nwaverec = 2;
  clear_out();
  EXPECT_EQ(stop_status([] { WAVE_MODEL(); }), 0);
  const auto l = out_lines();
  ASSERT_GE(l.size(), 3u);
  EXPECT_EQ(l[l.size() - 3], "");
  EXPECT_EQ(l[l.size() - 2], " inside time loop, itms = " + list_item(2));
  EXPECT_EQ(l[l.size() - 1], "");
}

// Chained runs carry their cycle number in "wind1.dat"; the first of a chain starts it afresh.
TEST_F(WaveRun, WindCycleFile) {
  struct Row {
    std::string sim;
    int written;
  } rows[] = {
      {"runs/1swsteer.sim", 1}, {"runs\\1swsteer.sim", 1}, {"runs/3swsteer.sim", 8}, {"runs\\3swsteer.sim", 8},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.sim);
    write_inputs(r.sim);
    write("wind1.dat", "7\n");
    EXPECT_EQ(run({r.sim}), 0) << out();
    EXPECT_EQ(read("wind1.dat"), list_item(r.written) + "\n");
    EXPECT_TRUE(has_line("     You are in Cycle" + list_item(r.written)));
    EXPECT_EQ(has_line("*** Wind Steering No.1 Cycle ***"), r.written == 1);
    EXPECT_EQ(count_line(out(), " *** Please check Cycle Number ***"), 1);
    EXPECT_EQ(wave.windcyc, r.written - 1);
  }
}

TEST_F(WaveRun, WindFiles) {
  // "wind.dat" in the working directory; its cycle file is written even when none existed.
  write_inputs("run/bay.sim");
  write("wind.dat", "3 2\n");
  EXPECT_EQ(run({"run/bay.sim"}), 0) << out();
  EXPECT_TRUE(has_line("      Read wind.dat"));
  EXPECT_EQ(read("wind1.dat"), list_item(1) + "\n");
  // iprp 1 closes it at the end of the set-up.
  EXPECT_EQ(wave.iwindf, 0);

  // Unreadable there, the table's WIND file is tried; with iprp 2 it stays open.
  std::filesystem::remove("wind1.dat");
  write_inputs("run/bay.sim", "2 !iprp\n");
  write("wind.dat", "no numbers\n");
  write("run/wind.dat", "3 2\n");
  EXPECT_EQ(run({"run/bay.sim"}), 0) << out();
  EXPECT_EQ(count_line(out(), " *** wind FILE FOUND ***"), 2);
  EXPECT_TRUE(has_line("     Read wind file"));
  EXPECT_EQ(wave.iwindf, 1);
  EXPECT_TRUE(wave.wind_unit.is_open());

  // A steered run copies the notes to the log, with its own wording for "wind.dat".
  reset_modules();
  diag_set_path("TAV_DIAG.txt");
  write_inputs("waves/bay.sim");
  write("wind.dat", "3 2\n");
  run_control.runmode = RUN_STEERING;
  run_files.wavedir = "waves/";
  run_files.wavesimfile = "bay.sim";
  steering.nwaverec = 1;
  WAVE_MODEL();
  const std::string log = read("TAV_DIAG.txt");
  EXPECT_NE(log.find(" *** wind FILE FOUND ***\n     Read wind file\n\n"), std::string::npos);
  EXPECT_EQ(log.find("Read wind.dat"), std::string::npos);
}

TEST_F(WaveRun, UnreadableCycleNumberStops) {
  write_inputs("runs/3swsteer.sim");
  write("wind1.dat", "seven\n");
  EXPECT_EQ(run({"runs/3swsteer.sim"}), 1);
  EXPECT_TRUE(has_line("ERROR: Could not read the cycle number from wind1.dat"));
  // The first run of a chain does not need it.
  write_inputs("runs/1swsteer.sim");
  EXPECT_EQ(run({"runs/1swsteer.sim"}), 0) << out();
  EXPECT_EQ(read("wind1.dat"), list_item(1) + "\n");
}

TEST_F(WaveRun, StructureFileInTheWorkingDirectory) {
  write_inputs("run/bay.sim");
  write("struct.dat", "1\n2 1 1 -1.0\n");
  EXPECT_EQ(run({"run/bay.sim"}), 0) << out();
  EXPECT_TRUE(has_line(" *** struct.dat FILE FOUND ***"));
  EXPECT_TRUE(has_line("     Read struct.dat file"));
  // Its line was read (not the empty structure file created beside the simulation file), and
  // the file is closed once its run-up lines have been read.
  ASSERT_EQ(wave.features.size(), 1u);
  EXPECT_EQ(wave.features[0].i, 2);
  EXPECT_EQ(wave.features[0].value, -1.0f);
  EXPECT_TRUE(has_line("Total Struc 1 Cell(s)=           1"));
  EXPECT_FALSE(wave.struct_unit.is_open());
}

}  // namespace tav::testing
