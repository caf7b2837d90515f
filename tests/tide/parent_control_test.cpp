// A parent flow run's control file and telescoping grid, read for a nested run.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/text_input.h"
#include "grid/grid.h"
#include "services/calendar.h"
#include "support/console.h"
#include "support/scratch.h"
#include "support/stops.h"
#include "tide/parent_files.h"

namespace tav {
namespace {

using support::lines_of_stop;
using support::ScratchDir;
using Lines = std::vector<std::string>;

// What READ_PARENT_CONTROL fills.
struct ParentControl {
  // This start value stays put when no date card is read, so a test that finds -999 knows the
  // reader left the field alone.
  double start = -999.0;
  std::string grid_file, celltypes, wse_file, wse_path, vel_file, vel_path;
  PROJECTION_REC proj;
  // The -1 values differ from the 0 that a file without these cards yields, so a check for 0
  // proves that the reader wrote the field.
  float x0 = -1.0f, y0 = -1.0f, angle = -1.0f;
  bool telescoping = false;
};

// The record pc outlives a single read, so a second read in the same test starts from what the
// first one left. Tests use this to show what the reader keeps, and reset fields by hand where
// they need a clean start.
class ParentControlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    GRID_DEFAULT();  // the projection word tables; the child grid's projection is local
    PROJ_DEFAULT(pc.proj);
  }
  // The child grid is a global that the reader compares with the parent's projection. Without this
  // reset, a projection set in one test would reach the next; units still open after a stop are
  // closed here too.
  void TearDown() override {
    grid = GRID_DATA{};
    close_all_units();
  }
  // Reads a control file of the given cards as dir/name.
  ParentControl& read(const std::string& cards, const std::string& name = "run.tavcards") {
    const std::string file = d.write(name, cards);
    support::ConsoleCapture c;
    READ_PARENT_CONTROL(file, pc.start, pc.grid_file, pc.proj, pc.celltypes, pc.x0, pc.y0, pc.angle, pc.telescoping,
                        pc.wse_file, pc.wse_path, &pc.vel_file, &pc.vel_path);
    console = c.lines();
    return pc;
  }
  ScratchDir d{"parentctl"};
  ParentControl pc;
  Lines console;
};

TEST_F(ParentControlTest, ReadsThePlacementOfTheGrid) {
  // The angle is turned round the circle, 360 - 30 = 330, and the unit after a number is applied,
  // so 2 km becomes 2000. The origin without a unit is taken as it stands.
  read("! a parent run\nGRID_ANGLE 30\nGRID_ORIGIN_X 100.5\nGRID_ORIGIN_Y 2 km\nGRID_FILE grid.tel\n"
       "GRID_CELL_TYPES Grid/Types\nEND_PARAMETERS\n");
  EXPECT_EQ(console, (Lines{"Reading parent TAV grid control file:", d.path("run.tavcards")}));
  EXPECT_EQ(pc.angle, 330.0f);
  EXPECT_EQ(pc.x0, 100.5f);
  EXPECT_EQ(pc.y0, 2000.0f);
  EXPECT_EQ(pc.grid_file, d.path("grid.tel"));  // a bare name in the control file's directory
  EXPECT_FALSE(pc.telescoping);
  EXPECT_EQ(pc.celltypes, "Grid/Types");
  EXPECT_EQ(pc.start, -999.0);  // no start card: left as it was
  EXPECT_EQ(pc.wse_path, "Simulation/Water_Elevation");
  EXPECT_EQ(pc.vel_path, "Simulation/Current_Velocity");

  // A fresh record is needed here, since the first read filled the angle, the origin and both
  // paths, and the zero defaults and label-based paths checked below could not otherwise be told
  // from leftovers.
  pc = ParentControl{};
  PROJ_DEFAULT(pc.proj);
  read("GRID_FILE sub/grid.tel\nSIMULATION_LABEL Run1\n");
  EXPECT_EQ(pc.angle, 0.0f);
  EXPECT_EQ(pc.x0, 0.0f);
  EXPECT_EQ(pc.grid_file, "sub/grid.tel");  // a name with a directory stays
  EXPECT_EQ(pc.wse_path, "Run1/Water_Elevation");
  EXPECT_EQ(pc.vel_path, "Run1/Current_Velocity");

  // Paths the blocks gave stay; output files in the parent's directory.
  pc.wse_path = "Given/WSE";
  // The record is deliberately not reset, so the reader meets a path that is already filled and
  // must not replace it with the default built from the simulation label.
  read("GLOBAL_WATER_LEVEL_OUTPUT run_sol.h5\nVEL_OUT_FILE out/vel.h5\n");
  EXPECT_EQ(pc.wse_path, "Given/WSE");
  EXPECT_EQ(pc.wse_file, d.path("run_sol.h5"));
  EXPECT_EQ(pc.vel_file, "out/vel.h5");
}

TEST_F(ParentControlTest, TheLaterGridCardNamesTheTelescopingGrid) {
  // Both orders are tried: the file name comes from whichever card stands last, while the
  // telescoping flag is expected even when the plain grid card follows.
  for (const std::string& cards : {std::string("GRID_FILE a.h5\nTELESCOPING b.tel\n"),
                                   std::string("TELESCOPING_FILE a.h5\nGRID_FILE b.tel\n")}) {
    read(cards);
    EXPECT_EQ(pc.grid_file, d.path("b.tel")) << cards;
    EXPECT_TRUE(pc.telescoping) << cards;
  }
}

TEST_F(ParentControlTest, DatesTheStart) {
  // A JDATE is a two-digit year and a day of the year: 13045 is day 45 of 2013, and 31 days of
  // January leave 14 February. Day 366 exists because 2020 is a leap year. Years 20 and 21 sit on
  // either side of the century split, giving 2020 and 1921.
  const struct {
    std::string cards;
    int y, mo, dd, h, mi;
  } cases[] = {
      {"STARTING_JDATE 13045\nSTARTING_JDATE_HOUR 6\n", 2013, 2, 14, 6, 0},
      {"STARTING_JDATE 20366\nSTARTING_JDATE_HOUR 0\n", 2020, 12, 31, 0, 0},
      {"STARTING_JDATE 21001\nSTARTING_JDATE_HOUR 12\n", 1921, 1, 1, 12, 0},
      {"STARTING_DATE_TIME 2013-02-14 00:05:00\n", 2013, 2, 14, 0, 5},
  };
  for (const auto& c : cases) {
    pc.start = -999.0;
    read(c.cards);
    double expected = 0.0;
    // The loop only shows that the reader agrees with this conversion; the fixed day numbers after
    // it pin the absolute value.
    DATETIME2JDAY(c.y, c.mo, c.dd, c.h, c.mi, 0, expected);
    EXPECT_EQ(pc.start, expected) << c.cards;
  }
  // The start still holds the last case of the loop, five minutes past midnight, which is 5/1440
  // of a day and has no exact binary form, hence the tolerance.
  EXPECT_NEAR(pc.start - 41319.0, 5.0 / 1440.0, 1e-9);  // 2013-02-14 is day 41319
  pc.start = -999.0;
  read("STARTING_JDATE 13045\nSTARTING_JDATE_HOUR 6\n");
  // Six hours are 0.25 of a day, which a double holds exactly, so plain equality works.
  EXPECT_EQ(pc.start, 41319.25);
  // An hour without a date dates nothing.
  pc.start = -999.0;
  read("STARTING_JDATE_HOUR 6\n");
  EXPECT_EQ(pc.start, -999.0);
}

TEST_F(ParentControlTest, ReadsEveryCardOfALongFile) {
  std::string cards;
  // The 1500 cards the reader does not know come first, so the angle is found only if they are
  // passed over and reading goes on to the end.
  for (int i = 0; i < 1500; ++i) cards += "OTHER_CARD " + std::to_string(i) + "\n";
  read(cards + "GRID_ANGLE 90\n");
  EXPECT_EQ(pc.angle, 270.0f);
}

TEST_F(ParentControlTest, StopsOnAMissingFileOrProjectionsThatDisagree) {
  const std::string local_parent = "HORIZ_PROJ_BEGIN\nDATUM LOCAL\nSYSTEM LOCAL\nHORIZ_PROJ_END\n";
  const std::string utm_parent = "HORIZ_PROJ_BEGIN\nDATUM NAD83\nSYSTEM UTM\nZONE 17\nHORIZ_PROJ_END\n";
  // A local child with a local parent, and a UTM child with a UTM parent, go on.
  read(local_parent);
  // The child's projection must be set before the read, because the comparison with the parent
  // happens inside it. It stays UTM for the local parent tried next.
  grid.gridproj = PROJECTION_REC{1, 1, 17, 2, 9, 2, 0.0f};
  read(utm_parent);
  EXPECT_EQ(pc.proj.hsystem, 1);
  EXPECT_EQ(pc.proj.hzone, 17);

  // The projection is put back to its default first, as the previous read left UTM in it. The
  // reader is called directly, without the two optional velocity arguments.
  const Lines to_local = lines_of_stop([&] {
    PROJ_DEFAULT(pc.proj);
    READ_PARENT_CONTROL(d.write("p.tavcards", local_parent), pc.start, pc.grid_file, pc.proj, pc.celltypes, pc.x0,
                        pc.y0, pc.angle, pc.telescoping, pc.wse_file, pc.wse_path);
  });
  // The first two lines only announce the control file and its path, so they are skipped to
  // compare the error alone.
  EXPECT_EQ(Lines(to_local.begin() + 2, to_local.end()),
            (Lines{"", "ERROR: If the child TAV-Flow simulation does not have a local projection",
                   " then the parent TAV-Flow simulation must also have a non-local projection"}));
  grid.gridproj = PROJECTION_REC{2, 22, 0, 2, 9, 2, 0.0f};
  const Lines from_local = lines_of_stop([&] {
    PROJ_DEFAULT(pc.proj);
    READ_PARENT_CONTROL(d.write("p.tavcards", utm_parent), pc.start, pc.grid_file, pc.proj, pc.celltypes, pc.x0,
                        pc.y0, pc.angle, pc.telescoping, pc.wse_file, pc.wse_path);
  });
  EXPECT_EQ(Lines(from_local.begin() + 2, from_local.end()),
            (Lines{"", "ERROR: If the child TAV-Flow simulation has a local projection",
                   " then the Parent TAV-Flow Simulatation must also have a local projection",
                   " either in the parent or child TAV-Flow card files."}));
  // Nothing is skipped here: the path appears twice, once in the announcement printed before the
  // file is opened and once in the error.
  const Lines missing = lines_of_stop([&] {
    READ_PARENT_CONTROL(d.path("gone.tavcards"), pc.start, pc.grid_file, pc.proj, pc.celltypes, pc.x0, pc.y0,
                        pc.angle, pc.telescoping, pc.wse_file, pc.wse_path);
  });
  EXPECT_EQ(missing, (Lines{"Reading parent TAV grid control file:", d.path("gone.tavcards"),
                            "ERROR: Could not find parent control file:", d.path("gone.tavcards")}));
}

// ---- The parent's telescoping grid ---------------------------------------------------------

struct TelGrid {
  int nactive = -1, npoints = -1;
  Array1<float> x, y, dx, dy;
  // Cells and neighbours both count from 1: id(i, k) is the k-th neighbour of cell i, side(i, k)
  // the side it lies on, and k runs up to count(i).
  Array2<int> id, side;
  Array1<int> count, active;
};

TelGrid read_tel(const std::string& file) {
  TelGrid g;
  READ_PARENT_TELGRID(file, g.nactive, g.npoints, g.x, g.y, g.dx, g.dy, g.id, g.side, g.count, g.active);
  return g;
}

TEST(ParentTelGrid, ReadsCellsNeighboursAndActiveFlags) {
  ScratchDir d("parenttel");
  // The fourth header number is the cell count. A cell is its id, centre, two sizes, eight
  // neighbour slots and a depth, and may run over several lines or use commas, as the third one
  // does. The slots go in pairs to sides 1 to 4, with 0 for none: in cell 1, id 5 is in slot 1, 7
  // and 8 are in slots 3 and 4, and 12 is in slot 7, giving sides 1, 2, 2 and 4.
  std::string cells = "parent grid\n0 0 0 12\n"
                      "1 5 5 10 10  5 0 7 8 0 0 12 0  -999\n"
                      "2 15 5 10 10  0 0 0 0 0 0 1 0  -999.00005\n"
                      "99 25, 5, 10, 20\n"
                      "  0 0 0 0 0 0 2 0  -998.9\n";
  for (int i = 4; i <= 12; ++i) cells += std::to_string(i) + " 0 0 1 1 0 0 0 0 0 0 0 0 1\n";
  const TelGrid t = read_tel(d.write("p.tel", cells));
  ASSERT_EQ(t.npoints, 12);
  // Cells 1 and 2 are inactive, which leaves 12 - 2 = 10. A depth of -999.00005 still counts as
  // inactive, so the test is not an exact match with -999, while -998.9 is already active.
  EXPECT_EQ(t.nactive, 10);
  EXPECT_EQ(t.count(1), 4);
  const int ids[4] = {5, 7, 8, 12}, sides[4] = {1, 2, 2, 4};
  for (int k = 1; k <= 4; ++k) {
    EXPECT_EQ(t.id(1, k), ids[k - 1]);
    EXPECT_EQ(t.side(1, k), sides[k - 1]);
  }
  EXPECT_EQ(t.active(1), 0);
  EXPECT_EQ(t.active(2), 0);
  EXPECT_EQ(t.active(3), 1);
  EXPECT_EQ(t.x(3), 25.0f);  // the id column's 99 is cell 3
  EXPECT_EQ(t.dy(3), 20.0f);
  EXPECT_EQ(t.count(3), 1);
  EXPECT_EQ(t.side(3, 1), 4);

  // A count of zero is a valid grid: it gives empty arrays and zero totals instead of a stop.
  const TelGrid none = read_tel(d.write("empty.tel", "empty\n0 0 0 0\n"));
  EXPECT_EQ(none.npoints, 0);
  EXPECT_EQ(none.nactive, 0);
  EXPECT_EQ(none.x.size(), 0);
  EXPECT_EQ(none.id.size(), 0);
}

TEST(ParentTelGrid, StopsOnGridsItCannotUse) {
  ScratchDir d("parenttel_bad");
  const std::string head = "bad\n0 0 0 2\n";
  const std::string ok = "1 5 5 10 10  0 0 2 0 0 0 0 0  1\n";
  // The number cases differ in range: 1d400 exceeds even a double, while 1e308 fits a double but
  // not a float, whose limit is about 3.4e38.
  const struct {
    const char* what;
    std::string text;
    Lines expected;
  } cases[] = {
      {"seven neighbours", head + ok + "2 15 5 10 10  1 1 1 1 1 1 1 0  1\n",
       {"ERROR: Invalid Parent Grid File: " + d.path("bad.tel") + ", line 4", " Cell 2 has more than six neighbours"}},
      {"a neighbour beyond the cells", head + ok + "2 15 5 10 10  3 0 0 0 0 0 0 0  1\n",
       {"ERROR: Invalid Parent Grid File: " + d.path("bad.tel") + ", line 4",
        " Neighbour id 3 of cell 2 is outside 0..2"}},
      {"a negative neighbour", head + "1 5 5 10 10  0 0 -2 0 0 0 0 0  1\n" + ok,
       {"ERROR: Invalid Parent Grid File: " + d.path("bad.tel") + ", line 3",
        " Neighbour id -2 of cell 1 is outside 0..2"}},
      {"a short last line", head + ok + "2 15 5 10 10  0 0 0 0 0 0 1 0\n",
       {"ERROR: Invalid Parent Grid File: " + d.path("bad.tel") + ", line 5"}},
      {"a word for a number", head + ok + "2 15 x 10 10  0 0 0 0 0 0 1 0  1\n",
       {"ERROR: Invalid Parent Grid File: " + d.path("bad.tel") + ", line 4"}},
      // Read as infinite: the stencil search would size its bins by the extent.
      {"a centre beyond a float", head + ok + "2 1d400 5 10 10  0 0 0 0 0 0 1 0  1\n",
       {"ERROR: Invalid Parent Grid File: " + d.path("bad.tel") + ", line 4",
        " Cell 2 has a value that is not a finite number"}},
      {"a size beyond a float", head + "1 5 5 1e308 10  0 0 2 0 0 0 0 0  1\n" + ok,
       {"ERROR: Invalid Parent Grid File: " + d.path("bad.tel") + ", line 3",
        " Cell 1 has a value that is not a finite number"}},
      {"a depth that is not a number", head + ok + "2 15 5 10 10  0 0 0 0 0 0 1 0  nan\n",
       {"ERROR: Invalid Parent Grid File: " + d.path("bad.tel") + ", line 4",
        " Cell 2 has a value that is not a finite number"}},
  };
  for (const auto& c : cases) {
    d.write("bad.tel", c.text);
    Lines got = lines_of_stop([&] { read_tel(d.path("bad.tel")); });
    ASSERT_FALSE(got.empty()) << c.what;
    EXPECT_EQ(got.back(), " Press any key to continue.") << c.what;
    // The closing prompt is the same for each case, so it is checked once and removed, and the
    // table holds only the error lines.
    got.pop_back();
    EXPECT_EQ(got, c.expected) << c.what;
  }
  const Lines missing = lines_of_stop([&] { read_tel(d.path("gone.tel")); });
  EXPECT_EQ(missing, (Lines{" ERROR: Parent grid: ", d.path("gone.tel"), "   not found.",
                            "   Make sure path is assigned to parent grid.", " Press any key to continue."}));
}

}  // namespace
}  // namespace tav
