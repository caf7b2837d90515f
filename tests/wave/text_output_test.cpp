// The output step on planes the tests fill as the march would: the combination of the view with
// the second wave component, block cells, the alongshore copy, the surface, and the text records
// in the user's orientation whatever the marching frame.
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

namespace {

// A field of the user's grid: its value at user cell (I, J).
using UserField = float (*)(int I, int J);

float user_hgt(int I, int J) { return static_cast<float>(I) / 8.0f + static_cast<float>(J); }
float user_per(int I, int J) {
  return I == 5 && J == 2 ? 1000.0f : 2.0f + static_cast<float>(I) / 2.0f + static_cast<float>(J);
}
float user_dir(int I, int J) { return -45.0f + 2.5f * static_cast<float>(I) + 10.0f * static_cast<float>(J); }

}  // namespace

class TextOutput : public WaveFixture {
 protected:
  void SetUp() override {
    WaveFixture::SetUp();
    run_control.runmode = RUN_WAVE_ONLY;
  }

  // A user grid of ni x nj cells of 10 m whose text outputs (as the options ask) are created with
  // their header lines, then held in the marching frame of orientation `code`. No column is
  // uniform alongshore.
  void grid(int ni, int nj, int code) {
    WAVE_STATIC_ARRAYS& w = wave;
    for (const char* f : {"wavfld", "break", "radstress", "total.wav", "swell.wav", "sea.wav", "setup.wav"})
      std::filesystem::remove(f);
    w.NI = ni;
    w.NJ = nj;
    w.dx = 10.0f;
    w.dmax = 2.0f;
    wave_alloc(ni, nj);
    wave_output_setup();
    for (WaveOutFile* f : wave_out_files()) f->commit();
    wave_orient(code);
    wave_exchange_dims(code % 2 == 1);
    wave_wl_in_to_frame();
    w.pass_no = 0;
    w.icolflat.fill(1);
  }

  // Sets the working cell that holds user cell (I, J), for every user cell.
  template <typename Set>
  void each_user_cell(Set set) {
    for (int J = 1; J <= wave_user_nj(); ++J)
      for (int I = 1; I <= wave_user_ni(); ++I) {
        const CellIJ c = wave_user_cell(I, J);
        set(I, J, c.i, c.j);
      }
  }

  // The whole sea state of the 20 x 3 fields above in the frame of the grid: directions turned
  // into the frame, forcing vectors likewise; the swell and sea parts derived from it.
  void fill_user_fields() {
    WAVE_STATIC_ARRAYS& w = wave;
    const float turn = 90.0f * static_cast<float>(w.grid_orient);
    each_user_cell([&](int I, int J, int i, int j) {
      w.view_hgt(i, j) = user_hgt(I, J);
      w.wave_per(i, j) = user_per(I, J);
      w.wave_dir(i, j) = user_dir(I, J) - turn;
      w.swell_hgt(i, j) = user_hgt(I, J) / 2.0f;
      w.swell_per(i, j) = user_per(I, J) + 1.0f;
      w.swell_dir(i, j) = user_dir(I, J) + 5.0f - turn;
      w.sea_hgt(i, j) = user_hgt(I, J) / 4.0f;
      w.sea_per(i, j) = user_per(I, J) - 1.0f;
      w.sea_dir(i, j) = user_dir(I, J) - 5.0f - turn;
      w.brk_flag(i, j) = (I + J) % 2;
      w.brk_diss(i, j) = -static_cast<float>(I + J) / 4.0f;
      // The user's forcing (I/4, -J/2) along the frame's axes.
      const float ux = static_cast<float>(I) / 4.0f, uy = -static_cast<float>(J) / 2.0f;
      switch (w.grid_orient) {
        case 1: w.rs_fx(i, j) = uy, w.rs_fy(i, j) = -ux; break;
        case 2: w.rs_fx(i, j) = -ux, w.rs_fy(i, j) = -uy; break;
        case 3: w.rs_fx(i, j) = -uy, w.rs_fy(i, j) = ux; break;
        default: w.rs_fx(i, j) = ux, w.rs_fy(i, j) = uy; break;
      }
    });
  }

  // A text output without its header line.
  std::string body(const std::string& name) {
    for (WaveOutFile* f : wave_out_files()) f->flush();
    const std::string all = read(name);
    return all.substr(all.find('\n') + 1);
  }
  std::string golden(const std::string& name) { return read(std::string(TAV_TEST_DATA) + "/" + name); }
};

// A 20 x 3 grid: two lines per row block (16 values, then 4) for rows 3, 2, 1; periods in F5.1
// (asterisks for 1000 s); directions in F6.1; the stamp in its three forms.
TEST_F(TextOutput, WaveFieldFileOfA20By3Grid) {
  grid(20, 3, 0);
  fill_user_fields();
  const SpecStamp stamps[] = {{0, 42}, {20131, 10712}, {20131, 712}};
  for (const SpecStamp& s : stamps) {
    wave.spec_stamp = s;
    WAVE_TEXT_OUTPUT();
  }
  EXPECT_EQ(body("wavfld"), golden("wavfld_20x3.txt"));
  EXPECT_EQ(read("wavfld").substr(0, read("wavfld").find('\n') + 1), wave_grid_header() + "\n");

  // A grid shallower than 1 m needs the periods' decimals (F7.3); "total.wav" keeps F5.1.
  reset_modules();
  wave.opt.iwet = -2;
  grid(20, 3, 0);
  wave.dmax = 0.8f;
  fill_user_fields();
  wave.spec_stamp = {0, 42};
  WAVE_TEXT_OUTPUT();
  EXPECT_EQ(body("wavfld"), golden("wavfld_20x3_shallow.txt"));
  const std::string deep = golden("wavfld_20x3.txt");
  const size_t first = deep.find('\n') + 1, second = deep.find("\n   20131") + 1;
  EXPECT_EQ(body("total.wav"), "       42\n" + deep.substr(first, second - first));
}

// The stamp lines: the fixed forms of the wave field file, and the forms of the component files
// (the cycle of a chained run alone; one blank and I8 without a high part).
TEST_F(TextOutput, StampForms) {
  struct Row {
    int isteer, icycle, high, low;
    std::string fixed, component;
  } rows[] = {
      {0, 0, 0, 42, "      42", "       42"},
      {0, 0, 20131, 10712, "   2013110712", "   2013110712"},
      // The last digit of the high part goes in front of a low part with leading zeros.
      {0, 0, 20131, 712, "   2013100712", "   2013100712"},
      // A high part ending in 0 shows the low part with leading blanks.
      {0, 0, 20130, 712, "   2013   712", "   2013   712"},
      {1, 7, 0, 3, "       3", list_item(7)},
      {1, 7, 20131, 712, "   2013100712", list_item(7)},
      {1, 7, 20131, 10712, "   2013110712", "   2013110712"},
      {1, 7, 0, 12345, "   12345", "    12345"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.fixed);
    wave.isteer = r.isteer;
    wave.icycle = r.icycle;
    wave.spec_stamp = {r.high, r.low};
    EXPECT_EQ(wave_stamp_line(), r.fixed);
    EXPECT_EQ(wave_component_stamp_line(), r.component);
  }
}

// One user field held in the frames of codes 1, 2 and 3 writes the files of code 0: the row
// blocks follow the user's rows, directions and forcing vectors are turned back, and the output
// planes stay in the marching frame.
TEST_F(TextOutput, EveryOrientationWritesTheUserGrid) {
  const std::vector<std::string> files = {"wavfld", "total.wav", "swell.wav", "sea.wav", "break", "radstress"};
  std::vector<std::string> want;
  for (int code = 0; code <= 3; ++code) {
    SCOPED_TRACE(code);
    reset_modules();
    wave.opt.iwet = -3;
    wave.opt.ibk = 1;
    wave.opt.irs = 1;
    grid(20, 3, code);
    fill_user_fields();
    wave.spec_stamp = {0, 42};
    const Array2<float> dir = wave.wave_dir;
    WAVE_TEXT_OUTPUT();
    EXPECT_TRUE(wave.wave_dir == dir);
    for (size_t k = 0; k < files.size(); ++k) {
      const std::string b = body(files[k]);
      if (code == 0) {
        want.push_back(b);
        EXPECT_GT(std::count(b.begin(), b.end(), '\n'), 3) << files[k];
      } else {
        EXPECT_EQ(b, want[k]) << files[k];
      }
    }
  }
  // In orientation 1 the first block of a section is working column NI, rows NJ down to 1.
  reset_modules();
  grid(4, 3, 1);
  for (int j = 1; j <= wave.NJ; ++j)
    for (int i = 1; i <= wave.NI; ++i) wave.view_hgt(i, j) = static_cast<float>(i) + static_cast<float>(j) / 10.0f;
  WAVE_TEXT_OUTPUT();
  EXPECT_EQ(lines(body("wavfld"))[1], "  3.400  3.300  3.200  3.100");
}

// Directions are turned back by 90 degrees per quarter turn, and with a single view floored at
// -99.9; nothing is wrapped. The swell and sea directions turn only with iwet -1 or -3.
TEST_F(TextOutput, DirectionsTurnedBackAndFloored) {
  struct Row {
    int code, iview, iwet;
    float dir;
    std::string total, swell;
  } rows[] = {
      {2, 0, -3, 10.0f, " 190.0", " 190.0"},
      {2, 0, -3, -999.0f, " -99.9", " -99.9"},   // -819 floored
      {0, 1, -3, -150.0f, "-150.0", "-150.0"},   // two views: no floor
      {1, 0, -3, 300.0f, " 390.0", " 390.0"},    // not wrapped
      {3, 0, -4, 10.0f, " 280.0", "  10.0"},     // swell and sea not turned
      {0, 0, -3, -150.0f, " -99.9", " -99.9"},
      {0, 0, -3, -0.0f, "  -0.0", "  -0.0"},     // code 0 leaves the value as it is
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.total);
    reset_modules();
    wave.opt.iwet = r.iwet;
    wave.opt.iview = r.iview;
    grid(1, 1, r.code);
    wave.pass_no = r.iview >= 1 ? 2 : 0;
    wave.view_hgt(1, 1) = 1.0f;
    wave.wave_dir(1, 1) = r.dir;
    wave.swell_dir(1, 1) = r.dir;
    WAVE_TEXT_OUTPUT();
    EXPECT_EQ(lines(body("total.wav")).back(), r.total);
    EXPECT_EQ(lines(body("swell.wav")).back(), r.swell);
    EXPECT_EQ(lines(body("wavfld")).back(), r.total);
    // Two views pass the direction through the combination (its rounding aside, unchanged).
    EXPECT_NEAR(wave.wave_dir(1, 1), r.dir, 1e-3f);
    EXPECT_NEAR(wave_text_dir(1, 1), std::stof(r.total), 0.05f);
  }
}

// Which files receive a record: iwet -1 swell and sea only, -2 total only; iolva 1 no text
// fields; pass 1 of two views nothing at all.
TEST_F(TextOutput, FilesWrittenBySettings) {
  struct Row {
    int iwet, iolva, iview, pass;
    std::vector<std::string> written, empty, absent;
  } rows[] = {
      {-1, 0, 0, 0, {"wavfld", "swell.wav", "sea.wav"}, {}, {"total.wav"}},
      {-2, 0, 0, 0, {"wavfld", "total.wav"}, {}, {"swell.wav", "sea.wav"}},
      {-3, 0, 0, 0, {"wavfld", "total.wav", "swell.wav", "sea.wav"}, {}, {}},
      {0, 1, 0, 0, {}, {}, {"wavfld", "total.wav", "break"}},
      {-3, 0, 1, 1, {}, {"wavfld", "total.wav", "swell.wav", "sea.wav", "break", "radstress"}, {}},
      {-3, 0, 1, 2, {"wavfld", "total.wav", "swell.wav", "sea.wav", "break", "radstress"}, {}, {}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(std::to_string(r.iwet) + " " + std::to_string(r.iolva) + " " + std::to_string(r.pass));
    for (const char* f : {"wavfld", "total.wav", "swell.wav", "sea.wav", "break", "radstress"}) std::filesystem::remove(f);
    reset_modules();
    wave.opt.iwet = r.iwet;
    wave.opt.iolva = r.iolva;
    wave.opt.iview = r.iview;
    wave.opt.ibk = 2;
    wave.opt.irs = 1;
    grid(3, 2, 2);
    wave.pass_no = r.pass;
    wave.view_hgt.fill(1.5f);
    WAVE_TEXT_OUTPUT();
    for (const std::string& f : r.written) EXPECT_NE(body(f), "") << f;
    for (const std::string& f : r.empty) EXPECT_EQ(body(f), "") << f;
    for (const std::string& f : r.absent) EXPECT_FALSE(exists(f)) << f;
    // Pass 1 still combines its fields for pass 2 and the coupling.
    EXPECT_EQ(wave.wave_hgt(2, 2), 1.5f);
  }
}

// Breaking flags as 16I5 per row; the dissipation in free format, one line per row, and only
// with iolva 0; the forcing pairs turned into the user's axes; no stress file with kout < 0.
TEST_F(TextOutput, BreakingAndRadiationStressFiles) {
  wave.opt.ibk = 1;
  grid(18, 2, 0);
  for (int i = 1; i <= 18; ++i) wave.brk_flag(i, 2) = i % 3 == 0 ? 1 : 0;
  wave.spec_stamp = {0, 5};
  WAVE_TEXT_OUTPUT();
  const std::string flags_top = "    0    0    1    0    0    1    0    0    1    0    0    1    0    0    1    0";
  EXPECT_EQ(body("break"), "       5\n" + flags_top + "\n    0    1\n"
                               "    0    0    0    0    0    0    0    0    0    0    0    0    0    0    0    0\n"
                               "    0    0\n");

  reset_modules();
  wave.opt.ibk = 2;
  grid(3, 2, 0);
  wave.brk_diss(1, 2) = -0.5f;
  wave.brk_diss(3, 1) = -2.25f;
  wave.spec_stamp = {0, 6};
  WAVE_TEXT_OUTPUT();
  EXPECT_EQ(body("break"), "       6\n" + list_item(-0.5f) + list_item(0.0f) + list_item(0.0f) + "\n" +
                               list_item(0.0f) + list_item(0.0f) + list_item(-2.25f) + "\n");
  // With iolva -1 the breaking file takes the flags only.
  reset_modules();
  wave.opt.ibk = 2;
  wave.opt.iolva = -1;
  grid(3, 2, 0);
  WAVE_TEXT_OUTPUT();
  EXPECT_EQ(body("break"), "");

  // Orientation 1: a working forcing (1, 0) along the march is (0, 1) in the user's axes.
  reset_modules();
  wave.opt.irs = 1;
  grid(2, 1, 1);
  wave.rs_fx.fill(1.0f);
  wave.spec_stamp = {0, 7};
  WAVE_TEXT_OUTPUT();
  EXPECT_EQ(body("radstress"), "       7\n" + list_item(0.0f) + list_item(1.0f) + list_item(0.0f) + list_item(1.0f) + "\n");

  // kout -1 with irs 1: the forcing is there, the file is not.
  std::filesystem::remove("radstress");
  reset_modules();
  wave.opt.irs = 1;
  wave.opt.kout = -1;
  wave.opt.ijsel.resize(2, 1);
  wave.opt.ijsel(1, 1) = wave.opt.ijsel(2, 1) = 1;
  wave.opt.ijsel_rec.resize(1);
  grid(2, 1, 0);
  wave.rs_fx.fill(1.0f);
  WAVE_TEXT_OUTPUT();
  EXPECT_FALSE(exists("radstress"));
}

// The second wave component: a single view adds the heights; the backward-reflected waves turn
// the direction; pass 2 of two views adds the energies of the first view's mirrored cell, its
// direction coming from the opposite side, and weights the periods by energy.
TEST_F(TextOutput, ComponentsCombined) {
  WAVE_STATIC_ARRAYS& w = wave;
  grid(4, 3, 0);
  w.view_hgt(2, 3) = 1.5f;
  w.hgt2(2, 3) = 0.25f;
  w.wave_dir(2, 3) = 30.0f;
  w.dir2(2, 3) = 170.0f;  // ignored without reflection
  WAVE_TEXT_OUTPUT();
  EXPECT_EQ(w.wave_hgt(2, 3), 1.75f);
  EXPECT_EQ(w.wave_dir(2, 3), 30.0f);

  // Reflection: equal heights travelling along 0 and 90 degrees give 45 degrees.
  w.refl_on = 1;
  w.view_hgt(2, 3) = 1.0f;
  w.hgt2(2, 3) = 1.0f;
  w.wave_dir(2, 3) = 0.0f;
  w.dir2(2, 3) = 90.0f;
  WAVE_TEXT_OUTPUT();
  EXPECT_NEAR(w.wave_dir(2, 3), 45.0f, 1e-4f);
  EXPECT_EQ(w.wave_hgt(2, 3), 2.0f);

  // Pass 2: H = 3 at (1, 1) and the first view's H2 = 4 at (4, 3).
  reset_modules();
  w.opt.iview = 1;
  grid(4, 3, 2);
  w.pass_no = 2;
  w.view_hgt(1, 1) = 3.0f;
  w.wave_per(1, 1) = 10.0f;
  w.wave_dir(1, 1) = 0.0f;
  w.hgt2(4, 3) = 4.0f;
  w.per2(4, 3) = 5.0f;
  w.dir2(4, 3) = -1.5707964f;  // radians, in the first view's frame: +90 degrees in this one
  w.hgt2(1, 1) = 100.0f;       // not this cell's own
  WAVE_TEXT_OUTPUT();
  EXPECT_FLOAT_EQ(w.wave_hgt(1, 1), 5.0f);
  EXPECT_FLOAT_EQ(w.wave_per(1, 1), (10.0f * 9.0f + 5.0f * 16.0f) / 25.0f);
  EXPECT_NEAR(w.wave_dir(1, 1), std::atan2(16.0, 9.0) * 180.0 / 3.14159265358979, 1e-3);
  // A cell without waves in either view gets period 0, not 0/0.
  w.wave_per(2, 2) = 7.0f;
  WAVE_TEXT_OUTPUT();
  EXPECT_EQ(w.wave_per(2, 2), 0.0f);
  EXPECT_EQ(w.wave_hgt(2, 2), 0.0f);
  // Pass 1 takes the view's height alone.
  w.pass_no = 1;
  w.view_hgt(2, 2) = 0.5f;
  w.hgt2(2, 2) = 3.0f;
  WAVE_TEXT_OUTPUT();
  EXPECT_EQ(w.wave_hgt(2, 2), 0.5f);
}

// "block.dat" listing (3, 7) and (1, 7): only the seaward column's cell loses its waves here.
TEST_F(TextOutput, BlockCellsOfTheSeawardColumn) {
  WAVE_STATIC_ARRAYS& w = wave;
  write("block.dat", "2\n3 7\n1 7\n");
  grid(8, 8, 0);
  wave_block_depths();
  ASSERT_EQ(w.block_on, 1);
  w.view_hgt.fill(1.0f);
  WAVE_TEXT_OUTPUT();
  for (int j = 1; j <= 8; ++j)
    for (int i = 1; i <= 8; ++i) EXPECT_EQ(w.wave_hgt(i, j), i == 1 && j == 7 ? 0.0f : 1.0f) << i << " " << j;
}

// Columns uniform along the coast take their middle row's fields, from the seaward column up to
// the first flagged one; the forcing of columns flagged in icolflat2 stays. Current, wind,
// reflection, block cells or structures prevent the copy.
TEST_F(TextOutput, AlongshoreCopy) {
  WAVE_STATIC_ARRAYS& w = wave;
  auto setup = [&w, this] {
    reset_modules();
    w.opt.ibk = 1;
    w.opt.irs = 1;
    grid(5, 4, 0);
    for (int j = 1; j <= 4; ++j) {
      for (int i = 1; i <= 5; ++i) {
        const float v = static_cast<float>(10 * i + j);
        w.view_hgt(i, j) = w.wave_per(i, j) = w.wave_dir(i, j) = w.rs_fx(i, j) = w.rs_fy(i, j) = v;
        w.brk_flag(i, j) = j;
      }
    }
    w.icolflat.fill(0);
    w.icolflat(3) = 1;
  };
  setup();
  w.icolflat2(2) = 1;
  WAVE_TEXT_OUTPUT();
  for (int j = 1; j <= 4; ++j) {
    for (int i = 1; i <= 5; ++i) {
      SCOPED_TRACE(std::to_string(i) + " " + std::to_string(j));
      const float own = static_cast<float>(10 * i + j), mid = static_cast<float>(10 * i + 2);
      const float v = i <= 2 ? mid : own;
      EXPECT_EQ(w.wave_hgt(i, j), v);
      EXPECT_EQ(w.wave_per(i, j), v);
      EXPECT_EQ(w.wave_dir(i, j), v);
      EXPECT_EQ(w.brk_flag(i, j), i <= 2 ? 2 : j);
      EXPECT_EQ(w.rs_fx(i, j), i == 1 ? mid : own);
      EXPECT_EQ(w.rs_fy(i, j), i == 1 ? mid : own);
    }
  }

  struct Blocker {
    const char* what;
    void (*set)();
  } blockers[] = {
      {"current", [] { wave.opt.icur = 1; }},
      {"wind", [] { wave.winddir = 0.1f; }},
      {"reflection", [] { wave.refl_on = 1; }},
      {"block cells", [] { wave.block_on = 1; }},
      {"structures", [] { wave.features.push_back({2, 2, -1.0f}); }},
  };
  for (const Blocker& b : blockers) {
    SCOPED_TRACE(b.what);
    setup();
    b.set();
    WAVE_TEXT_OUTPUT();
    EXPECT_EQ(w.wave_per(1, 1), 11.0f);
    EXPECT_EQ(w.rs_fx(2, 4), 24.0f);
  }

  // A grid of one row has no middle row to copy from.
  reset_modules();
  grid(3, 1, 0);
  w.icolflat.fill(0);
  w.view_hgt(1, 1) = 2.0f;
  WAVE_TEXT_OUTPUT();
  EXPECT_EQ(w.wave_hgt(1, 1), 2.0f);
}

// Without set-up processing the surface is the level, the water level of the spectrum and half
// the height; run-up option 2 leaves out the spectrum's level.
TEST_F(TextOutput, SurfaceWithoutSetup) {
  WAVE_STATIC_ARRAYS& w = wave;
  w.opt.irs = 1;
  grid(2, 2, 0);
  w.sptide = 0.5f;
  w.view_hgt(1, 1) = 2.0f;
  w.view_hgt(2, 1) = 1.0f;
  w.wl_in(2, 1) = 0.25f;
  w.surf_out(2, 2) = 9.0f;
  WAVE_TEXT_OUTPUT();
  EXPECT_EQ(w.surf_out(1, 1), 1.5f);
  EXPECT_EQ(w.surf_out(2, 1), 1.25f);
  EXPECT_EQ(w.surf_out(2, 2), 0.5f);
  w.opt.irunup = 2;
  WAVE_TEXT_OUTPUT();
  EXPECT_EQ(w.surf_out(1, 1), 1.0f);
  EXPECT_EQ(w.surf_out(2, 1), 0.75f);
}

}  // namespace tav::testing
