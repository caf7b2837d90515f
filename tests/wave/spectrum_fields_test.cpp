#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <sstream>
#include <string>

#include "core/fortran_format.h"
#include "services/run_records.h"
#include "wave/wave.h"
#include "wave_fixture.h"

namespace tav::testing {

namespace {

// One field of the simulation grid: rows J = nj..1 of ni pairs (or single values).
std::string field(int ni, int nj, const std::function<std::string(int, int)>& cell) {
  std::ostringstream s;
  for (int J = nj; J >= 1; --J) {
    for (int I = 1; I <= ni; ++I) s << cell(I, J) << (I == ni ? "\n" : " ");
  }
  return s.str();
}

std::string pair(float u, float v) {
  std::ostringstream s;
  s << u << " " << v;
  return s.str();
}

}  // namespace

class SpectrumFields : public WaveFixture {
 protected:
  void SetUp() override {
    WaveFixture::SetUp();
    run_control.runmode = RUN_WAVE_ONLY;
    wave.opt.imud = 1;  // no mud field, as the set-up leaves it without one
  }
  // A grid of ni x nj cells `d` deep and its working grid in orientation `code`.
  void frame(int ni, int nj, float d, int code = 0) {
    wave_exchange_dims(false);
    wave_alloc(ni, nj);
    wave.NI = ni;
    wave.NJ = nj;
    wave.dx = 10.0f;
    wave.depth.fill(d);
    wave.dxc.fill(10.0f);
    wave.dyc.fill(10.0f);
    wave.grid_orient = code;
    wave_working_grid();
    clear_out();
  }
};

// Current fields are matched to the spectra by their order; the file starts again when it ends.
TEST_F(SpectrumFields, CurrentFieldsInTurn) {
  write("current.in", "3 2\n1 first\n" + field(3, 2, [](int, int) { return pair(1, 0); }) + "2\n" +
                          field(3, 2, [](int, int) { return pair(2, 0); }));
  wave.opt.icur = 1;
  wave.files.curr = "current.in";
  const float expect[] = {1.0f, 2.0f, 1.0f};
  for (int n = 1; n <= 3; ++n) {
    SCOPED_TRACE(n);
    frame(3, 2, 5.0f);
    wave.spec_count = n;
    wave_current_wind();
    EXPECT_EQ(wave.curu(2, 2), expect[n - 1]);
    EXPECT_TRUE(has_line(" Current Index =" + list_item(n == 2 ? 2LL : 1LL))) << out();
    EXPECT_EQ(wave.opt.icur, n == 1 ? 1 : 3);
  }
}

// A uniform current (1, 0) of the grid in each marching frame; igrav scales it by 1.2.
TEST_F(SpectrumFields, CurrentTurnsWithTheFrame) {
  struct Row {
    int code, igrav;
    float u, v;
  } rows[] = {{0, 0, 1, 0}, {1, 0, 0, -1}, {2, 0, -1, 0}, {3, 0, 0, 1}, {1, 1, 0, -1.2f}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.code);
    write("current.in", "3 2\n7\n" + field(3, 2, [](int, int) { return pair(1, 0); }));
    frame(3, 2, 5.0f, r.code);
    wave.opt.icur = 1;
    wave.opt.igrav = r.igrav;
    wave.files.curr = "current.in";
    wave.spec_count = 1;
    wave_current_wind();
    for (int j = 1; j <= wave.NJ; ++j) {
      for (int i = 1; i <= wave.NI; ++i) {
        EXPECT_FLOAT_EQ(wave.curu(i, j), r.u);
        EXPECT_FLOAT_EQ(wave.curv(i, j), r.v);
      }
    }
  }
}

TEST_F(SpectrumFields, BadCurrentFileStops) {
  struct Row {
    std::string text, line;
  } rows[] = {
      {"4 2\n1\n", " current field size does not match depth grid size"},
      {"3 2\n1\n" + field(3, 2, [](int, int) { return pair(1, 0); }) + "x\n", "Current Input Index Error"},
      {"3 2\nnone\n", "ERROR: Could not read the index line of a field of the current file current.in at record 2"},
      {"3 2\n1\n1 0 1 0\n",
       "ERROR: Could not read row J = 2 of the current file current.in: the file ends after record 3"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.text);
    write("current.in", r.text);
    frame(3, 2, 5.0f);
    wave.opt.icur = 1;
    wave.files.curr = "current.in";
    wave.spec_count = 1;
    EXPECT_EQ(stop_status([] { wave_current_wind(); }), 1);
    EXPECT_TRUE(has_line(r.line)) << out();
    EXPECT_EQ(out_lines().back().rfind("ERROR: ", 0), 0u);
  }
}

// Pass 2 marches in the frame of pass 1 turned half a turn: the current and the wind of pass 1 move
// with it and change sign; no file is read.
TEST_F(SpectrumFields, SecondPassTurnsTheFieldsOfTheFirst) {
  frame(3, 2, 5.0f, 2);
  wave.opt.icur = 1;
  wave.files.curr = "no such file";
  wave.iwindf = 1;
  for (int j = 1; j <= 2; ++j) {
    for (int i = 1; i <= 3; ++i) {
      wave.curu(i, j) = wave.wndx(i, j) = static_cast<float>(10 * i + j);
      wave.curv(i, j) = wave.wndy(i, j) = 1.0f;
    }
  }
  wave.pass_no = 2;
  wave_current_wind();
  EXPECT_EQ(wave.curu(1, 1), -32.0f);
  EXPECT_EQ(wave.curu(3, 2), -11.0f);
  EXPECT_EQ(wave.curv(2, 1), -1.0f);
  EXPECT_EQ(wave.wndx(1, 2), -31.0f);
  EXPECT_EQ(wave.wndy(3, 1), -1.0f);
}

// A steered run takes the flow model's current, with no current where the flow cell is dry, and
// the march's corner currents from it.
TEST_F(SpectrumFields, SteeredCurrent) {
  run_control.runmode = RUN_STEERING;
  frame(3, 2, 5.0f, 1);
  wave.opt.icur = 1;
  wave.files.curr = "no such file";
  wave.flowu.fill(0.5f);
  wave.flowv.fill(0.25f);
  wave.flowu(3, 2) = -999.0f;
  wave.flowv(3, 2) = -999.0f;
  wave_current_wind();
  // Orientation 1: u = vs, v = -us; grid cell (3, 2) is local (2, 1).
  EXPECT_EQ(wave.curu(1, 1), 0.25f);
  EXPECT_EQ(wave.curv(1, 1), -0.5f);
  EXPECT_EQ(wave.curu(2, 1), 0.0f);
  EXPECT_EQ(wave.curv(2, 1), 0.0f);
  // The corner inside: the mean of its four cells, the dry one counting as none.
  EXPECT_EQ(wave.ucorn(2, 2), (0.25f + 0.0f + 0.25f + 0.25f) / 4.0f);
  EXPECT_EQ(wave.vcorn(2, 2), (-0.5f + 0.0f - 0.5f - 0.5f) / 4.0f);
  EXPECT_EQ(wave.ucorn(1, 1), 0.25f);
}

TEST_F(SpectrumFields, CornerCurrents) {
  write("current.in", "3 2\n1\n" + field(3, 2, [](int I, int J) { return pair(10.0f * I + J, 0); }));
  frame(3, 2, 5.0f);
  wave.opt.icur = 1;
  wave.files.curr = "current.in";
  wave.spec_count = 1;
  wave_current_wind();
  EXPECT_FLOAT_EQ(wave.ucorn(2, 2), (11 + 21 + 12 + 22) / 4.0f);  // interior: four cells
  EXPECT_FLOAT_EQ(wave.ucorn(1, 2), (11 + 12) / 2.0f);            // left edge: two
  EXPECT_FLOAT_EQ(wave.ucorn(3, 1), (21 + 31) / 2.0f);            // bottom edge: two
  EXPECT_FLOAT_EQ(wave.ucorn(4, 3), 32.0f);                       // grid corner: its cell
  EXPECT_FLOAT_EQ(wave.ucorn(1, 1), 11.0f);
  EXPECT_FLOAT_EQ(wave.ucorn(4, 2), (31 + 32) / 2.0f);
}

// The wind field: half the mean cell speed, the direction of the strongest cell, fields in turn.
TEST_F(SpectrumFields, WindField) {
  auto wind_file = [this](const std::string& fields) {
    write("wind.dat", "3 2 header\n" + fields);
    wave.wind_unit.open("wind.dat");
    std::string head;
    wave.wind_unit.read_record(head);
    wave.iwindf = 1;
  };
  const std::string f1 = "1\n" + field(3, 2, [](int, int) { return pair(10, 0); });
  const std::string f2 = "2\n" + field(3, 2, [](int I, int J) { return pair(0, I == 2 && J == 1 ? 6.0f : 3.0f); });
  frame(3, 2, 5.0f);
  wind_file(f1 + f2);
  wave.hsin = 1.0f;
  wave_current_wind();
  EXPECT_FLOAT_EQ(wave.windspd, 5.0f);
  EXPECT_NEAR(wave.winddir, 0.0f, 1e-3f);
  EXPECT_TRUE(has_line(" Max internal-grid wind (m/sec, deg)=" + list_item(10.0f) + list_item(wave.winddir)));
  // Field 2, then field 1 again without a word.
  wave_current_wind();
  EXPECT_TRUE(has_line(" Wind Index =" + list_item(2LL)));
  EXPECT_NEAR(wave.winddir, 90.0f, 1e-3f);
  EXPECT_EQ(wave.wndy(2, 1), 6.0f);
  clear_out();
  wave_current_wind();
  EXPECT_TRUE(has_line(" Wind Index =" + list_item(1LL))) << out();
  EXPECT_EQ(wave.wndx(1, 1), 10.0f);
  EXPECT_EQ(out().find("ERROR"), std::string::npos);

  // A chained cycle passes over the fields of the cycles before it, once.
  frame(3, 2, 5.0f);
  wind_file(f1 + f2 + "3\n" + field(3, 2, [](int, int) { return pair(0, -4); }));
  wave.windcyc = 2;
  wave.wind_cycle_done = false;
  wave_current_wind();
  EXPECT_EQ(wave.wndy(1, 1), -4.0f);
  wave_current_wind();
  EXPECT_EQ(wave.wndx(1, 1), 10.0f);

  // No incident waves under a wind field: the seaward column is closed, the waves come with the
  // wind.
  frame(3, 2, 5.0f, 1);
  wind_file("1\n" + field(3, 2, [](int, int) { return pair(0, 16); }));  // towards the grid's +y
  wave.hsin = 0.0f;
  wave_current_wind();
  EXPECT_FLOAT_EQ(wave.windspd, 8.0f);
  for (int j = 1; j <= wave.NJ; ++j) EXPECT_EQ(wave.dep(1, j), -100.0f);
  EXPECT_NEAR(wave.winddir, 0.0f, 1e-3f);  // along the local x of orientation 1
  EXPECT_NEAR(wave.dirin, 0.0f, 1e-5f);
  EXPECT_EQ(wave.bnddir, wave.dirin);
}

TEST_F(SpectrumFields, Friction) {
  // Option 1 with a rough bed under high waves becomes option 3: f^2 / d^(1/3).
  frame(3, 3, 8.0f);
  wave.opt.ibf = 1;
  wave.opt.bf = 0.03f;
  wave.hsin = 2.0f;
  wave_friction_mud();
  EXPECT_EQ(wave.opt.ibf, 3);
  EXPECT_NEAR(wave.fric(2, 2), 0.00045f, 1e-8f);
  EXPECT_TRUE(has_line(" Use friction coef=" + list_item(0.03f)));
  EXPECT_NEAR(wave.fricmax, 0.00045f, 1e-8f);

  // A file value of 0 becomes 0.001 before the conversion; depths below 0.3 m count as 0.3.
  write("friction.dat", "3 3\n0 0.02 0.02\n0.02 0.02 0.02\n0.02 0.02 0.02\n");
  frame(3, 3, 8.0f);
  wave.dep(2, 1) = 0.1f;
  wave.files.fric = "friction.dat";
  wave.fricfile = true;
  wave.opt.ibf = 3;
  wave_friction_mud();
  EXPECT_NEAR(wave.fric(1, 3), 0.001f * 0.001f / 2.0f, 1e-10f);
  EXPECT_NEAR(wave.fric(2, 1), 0.0004f / std::cbrt(0.3f), 1e-9f);
  EXPECT_EQ(out(), "");

  // An unreadable record: the constant coefficient for this spectrum.
  write("friction.dat", "3 3\n0.02 0.02 0.02\n0.02 x 0.02\n");
  frame(3, 3, 8.0f);
  wave.opt.ibf = 2;
  wave.opt.bf = 0.04f;
  wave.hsin = 0.5f;
  wave_friction_mud();
  EXPECT_TRUE(has_line(" *** Error reading friction field data ***"));
  EXPECT_TRUE(has_line(" Use friction coef=" + list_item(0.04f)));
  EXPECT_EQ(wave.fric(3, 3), 0.04f);
  EXPECT_EQ(wave.opt.ibf, 2);
}

TEST_F(SpectrumFields, MudField) {
  write("mud.dat", "3 2 10\n1 2 3\n4 5 6\n");
  frame(3, 2, 5.0f, 2);
  wave.opt.imud = 0;
  wave.files.mud = "mud.dat";
  wave_friction_mud();
  // Orientation 2: grid cell (3, 1) (value 6) is local (1, 2).
  EXPECT_EQ(wave.mudf(1, 2), 6.0f);
  EXPECT_EQ(wave.mudf(3, 1), 1.0f);
  write("mud.dat", "3 2 10\n1 2 3\n4 x 6\n");
  EXPECT_EQ(stop_status([] { wave_friction_mud(); }), 1);
  EXPECT_EQ(out_lines().back(),
            "ERROR: Could not read row J = 1 of the mud field file mud.dat: record 3 holds a value that is not a "
            "finite number");
}

TEST_F(SpectrumFields, BlockCells) {
  // A 5 x 6 grid; blocks at (3, 3) and, in the seaward column, (1, 4).
  write("block.dat", "2\n3 3\n1 4\n");
  frame(5, 6, 5.0f);
  wave_block_depths();
  EXPECT_TRUE(has_line(" *** block.dat FILE FOUND ***"));
  EXPECT_EQ(wave.dep(3, 3), 0.0f);
  EXPECT_EQ(wave.dep(1, 4), 5.0f);
  wave_cell_types();
  EXPECT_EQ(wave.icell(3, 3), -1);
  EXPECT_EQ(wave.icell(1, 4), -1);
  EXPECT_EQ(wave.icell(3, 4), 2);  // was 4: a block is no lateral wall
  EXPECT_EQ(wave.icell(3, 2), 2);  // was 5
  EXPECT_EQ(wave.icell(2, 3), 1);

  write("block.dat", "2\n3 3\n6 2\n");
  frame(5, 6, 5.0f);
  EXPECT_EQ(stop_status([] { wave_block_depths(); }), 1);
  EXPECT_EQ(out_lines().back(),
            "ERROR: The block cell (6, 2) in record 3 of block.dat lies outside the grid of NI = 5, NJ = 6 cells");
}

TEST_F(SpectrumFields, CellTypesAndWallCells) {
  // A straight coast: land in row 2 under rows 3..5 of water.
  frame(6, 6, 5.0f);
  for (int i = 1; i <= 6; ++i) wave.dep(i, 2) = -2.0002f;
  wave.opt.iark = 1;
  wave.opt.iarkr = 1;
  wave.opt.ark = 0.4f;
  wave_cell_types();
  for (int i = 2; i <= 5; ++i) EXPECT_EQ(wave.icell(i, 3), 4) << i;
  EXPECT_EQ(wave.nfref, 4);
  for (int k = 1; k <= wave.nfref; ++k) {
    EXPECT_EQ(wave.ifref(2, k), 3);
    EXPECT_EQ(wave.fref_ang(k), 0.0f);
    EXPECT_EQ(wave.fref_coef(k), 0.4f);
  }
  EXPECT_TRUE(has_line(" Total forward reflection cells  =" + list_item(4)));
  EXPECT_TRUE(has_line(" Total backward reflection cells =" + list_item(0)));

  // A diagonal coast: land below the diagonal.
  frame(6, 6, 5.0f);
  for (int j = 1; j <= 6; ++j)
    for (int i = 1; i <= 6; ++i)
      if (j < i) wave.dep(i, j) = -2.0002f;
  wave_cell_types();
  bool diagonal = false;
  for (int k = 1; k <= wave.nfref; ++k) diagonal |= std::fabs(wave.fref_ang(k)) == 45.0f;
  EXPECT_TRUE(diagonal);

  // Land in the last column: the wet cells of column NI - 1 send waves back; column NI never.
  frame(5, 4, 5.0f);
  for (int j = 1; j <= 4; ++j) wave.dep(5, j) = 0.0f;
  wave.opt.iark = 0;
  wave.opt.iarkr = 1;
  wave_cell_types();
  EXPECT_EQ(wave.nbref, 4);
  for (int k = 1; k <= wave.nbref; ++k) EXPECT_EQ(wave.ibref(1, k), 4);
  EXPECT_FALSE(has_line(" Total forward reflection cells  =" + list_item(wave.nfref)));
}

// A turned frame takes each wall cell's coefficient from the grid cell it lies on.
TEST_F(SpectrumFields, CoefficientsFollowTheGridCell) {
  std::vector<std::pair<CellIJ, float>> seen[4];
  for (int code : {0, 2}) {
    frame(6, 5, 5.0f, code);
    for (int J = 1; J <= 5; ++J)
      for (int I = 1; I <= 6; ++I) wave.fref(I, J) = 0.1f * static_cast<float>(I);
    // Land along the grid's row J = 2: walls in rows J = 3 (orientation 0) and J = 1.. (turned).
    for (int I = 1; I <= 6; ++I) {
      const CellIJ c = orient_to_frame(code, I, 2, 6, 5);
      wave.dep(c.i, c.j) = -2.0002f;
    }
    wave.opt.iark = 2;
    wave_cell_types();
    ASSERT_GT(wave.nfref, 0);
    for (int k = 1; k <= wave.nfref; ++k) {
      const CellIJ g = orient_to_grid(code, wave.ifref(1, k), wave.ifref(2, k), 6, 5);
      EXPECT_FLOAT_EQ(wave.fref_coef(k), 0.1f * static_cast<float>(g.i)) << code;
    }
  }
}

TEST_F(SpectrumFields, ManyWallCells) {
  // Rows 2, 5, ..., 152 of land between pairs of wet rows: every wet interior cell of rows
  // 3..151 is a lateral wall, 100 rows x 120 columns.
  frame(122, 153, 5.0f);
  for (int j = 2; j <= 152; j += 3)
    for (int i = 1; i <= 122; ++i) wave.dep(i, j) = -2.0002f;
  wave.opt.iark = 1;
  wave_cell_types();
  EXPECT_EQ(wave.nfref, 12000);
  EXPECT_TRUE(has_line(" Total forward reflection cells  =" + list_item(12000)));
  EXPECT_EQ(wave.ifref(1, 12000), 121);
  EXPECT_EQ(wave.ifref(2, 12000), 151);
}

TEST_F(SpectrumFields, StructureAndCornerDepths) {
  // A plane beach: depth by column only. No structure: istrfirst 9999 and no flags.
  frame(5, 4, 5.0f);
  for (int j = 1; j <= 4; ++j)
    for (int i = 1; i <= 5; ++i) wave.dep(i, j) = 6.0f - static_cast<float>(i);
  wave.coldmin.fill(999.0f);
  wave_structure_depths();
  EXPECT_EQ(wave.istrfirst, 9999);
  for (int i = 1; i <= 5; ++i) {
    EXPECT_EQ(wave.icolflat(i), 0);
    EXPECT_EQ(wave.icolflat2(i), 0);
  }
  EXPECT_FLOAT_EQ(wave.depc(3, 2), 3.5f);
  EXPECT_FLOAT_EQ(wave.depc(6, 2), 1.0f);
  EXPECT_EQ(wave.coldmin(3), 3.0f);
  EXPECT_EQ(wave.coldmin(1), wave.coldmin(2));

  // A bump in column 3: the scan flags column 2 (two-column test) and carries it on.
  wave.dep(3, 2) = 4.5f;
  wave_structure_depths();
  EXPECT_EQ(wave.icolflat(1), 0);
  EXPECT_EQ(wave.icolflat2(1), 1);
  EXPECT_EQ(wave.icolflat(2), 1);
  EXPECT_EQ(wave.icolflat(5), 1);

  // A dry seaward column: the corners of column 2 follow column 2.
  frame(4, 3, 5.0f);
  for (int j = 1; j <= 3; ++j) wave.dep(1, j) = -2.0f;
  wave.dep(2, 2) = 3.0f;
  wave_structure_depths();
  EXPECT_FLOAT_EQ(wave.depc(2, 2), 4.0f);
  EXPECT_FLOAT_EQ(wave.depc(2, 1), 5.0f);

  // Mounds: a crest above the water gives 0.01 m, unless the cell is also a run-up cell.
  frame(4, 3, 5.0f);
  wave.sptide = 0.5f;
  wave.mounds = {{3, 2, 4, 1.0f}, {2, 2, 5, -2.0f}};
  wave.runup = {{2, 1, 0.5f}};
  wave_structure_depths();
  EXPECT_EQ(wave.istrfirst, 1);
  EXPECT_EQ(wave.dep(3, 2), 0.01f);
  EXPECT_FLOAT_EQ(wave.mounds[0].depth, -0.5f);
  EXPECT_FLOAT_EQ(wave.dep(2, 2), 2.5f);
  wave.runup = {{3, 2, 0.5f}};
  wave_structure_depths();
  EXPECT_FLOAT_EQ(wave.dep(3, 2), -0.5f);
}

TEST_F(SpectrumFields, DeepLeadingColumns) {
  struct Row {
    float dbmin, shallow;
    int ndeep;
  } rows[] = {{1.0f, 9.0f, 1}, {6.0f, 9.0f, 5}, {6.0f, 4.0f, 1}};
  for (const Row& r : rows) {
    frame(5, 4, r.shallow);
    wave.dbmin = r.dbmin;
    for (int j = 1; j <= 4; ++j) wave.dep(3, j) = r.shallow < 5.0f ? 9.0f : r.shallow;
    wave.icell.fill(2);  // no cell of type 1: only the depth decides
    wave.dep(2, 2) = r.shallow;
    wave_deep_columns();
    EXPECT_EQ(wave.ndeep, r.ndeep) << r.dbmin << " " << r.shallow;
  }
}

}  // namespace tav::testing
