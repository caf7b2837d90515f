// Grid cards, projection blocks, defaults and the grid summary.
#include <gtest/gtest.h>

#include "core/text_input.h"
#include "grid/grid.h"
#include "grid_fixture.h"
#include "projection/projection.h"
#include "support/tel_fixtures.h"

namespace tav::testing_grid {

using GridCards = GridTest;

// Reads the grid as the fixture leaves it, before any card is seen. The codes in the projection
// record index the name tables: hsystem 22 is the table's LOCAL, which is what the summary prints
// for a grid without a projection block.
TEST_F(GridCards, DefaultsAndTables) {
  EXPECT_EQ(grid.nmaxfaces, 4);
  EXPECT_EQ(grid.iopface(1), 3);
  EXPECT_EQ(grid.iopface(4), 2);
  EXPECT_FLOAT_EQ(grid.signface(3), -1.0f);
  const PROJECTION_REC& p = grid.gridproj;
  EXPECT_EQ(p.hdatum, 2);
  EXPECT_EQ(p.hsystem, 22);
  EXPECT_EQ(p.hunits, 2);
  EXPECT_EQ(p.vdatum, 9);
  EXPECT_EQ(p.vunits, 2);
  EXPECT_EQ(grid.HSYSTEM_TABLE(15), "GENERAL_VERTICAL_NEAR-SIDE_PERSPECTIVE");
  EXPECT_EQ(grid.HSYSTEM_TABLE(22), "LOCAL");
  EXPECT_EQ(grid.HUNITS_TABLE(6), "INTL_FEET");
  EXPECT_EQ(grid.VDATUM_TABLE(7), "NAVD88");
  // The names in the vertical units table stop at six characters, unlike HUNITS_TABLE, which holds
  // INTL_FEET whole. A card still gives the full word: VerticalBlockWords reads INTL_FEET and gets
  // 4.
  EXPECT_EQ(grid.VUNITS_TABLE(3), "US_FEE");
  EXPECT_EQ(grid.VUNITS_TABLE(4), "INTL_F");
  // The zone is not a default: it survives PROJ_DEFAULT.
  grid.gridproj.hzone = 17;
  PROJ_DEFAULT(grid.gridproj);
  EXPECT_EQ(grid.gridproj.hzone, 17);
}

// Text after a value, with or without an exclamation mark, does not disturb the number.
TEST_F(GridCards, CardValuesAreStored) {
  read_cards(
      "GRID_MODIFICATION_NUMBER 7\n"
      "GRID_FILE bay_grid.h5\n"
      "TELESCOPING_FILE sub/bay.tel\n"
      "BATHYMETRY_DATASET other.h5 grid/Datasets/Depth\n"
      "GRID_CELL_TYPES grid/Datasets/CellTypes\n"
      "GRID_ANGLE 30\n"
      "GRID_ORIGIN_X 1500.5\n"
      "GRID_ORIGIN_Y -20\n"
      "AVERAGE_LATITUDE 41.5 ! note\n"
      "AVERAGE_LONGITUDE -70 whatever\n");
  EXPECT_EQ(grid.igridmod, 7);
  // GRID_FILE gets the run's directory put in front, while TELESCOPING_FILE is kept as written.
  // The telescoping card also leaves igridtype at 0.
  EXPECT_EQ(grid.gridfile, dir_ + "/bay_grid.h5");
  EXPECT_EQ(grid.igridtype, 0);
  EXPECT_EQ(grid.telfile, "sub/bay.tel");
  EXPECT_EQ(grid.depthdset, "grid/Datasets/Depth");
  EXPECT_EQ(grid.celltypesdset, "grid/Datasets/CellTypes");
  // The card's angle is stored as its complement to the full circle: 360 - 30 = 330.
  EXPECT_FLOAT_EQ(grid.gridangle, 330.0f);
  EXPECT_FLOAT_EQ(grid.xorigin, 1500.5f);
  EXPECT_FLOAT_EQ(grid.yorigin, -20.0f);
  EXPECT_FLOAT_EQ(grid.avglat, 41.5f);
}

TEST_F(GridCards, ScalarCardsConvertTheirUnitWords) {
  // Set before the cards are read, because CELL_LATITUDES with a dataset path alone takes its file
  // from here.
  run_files.mpfile = dir_ + "/run_mp.h5";
  read_cards(
      "GRID_ORIGIN_X 2 km\n"
      "GRID_ORIGIN_Y 100 ft\n"
      "GRID_ANGLE 1.5707963 rad\n"
      "LATITUDE_AVERAGE 30 deg\n"
      "CELL_LATITUDES Datasets/Lat\n");
  EXPECT_FLOAT_EQ(grid.xorigin, 2000.0f);
  EXPECT_FLOAT_EQ(grid.yorigin, 30.48f);
  // The radians become 90 degrees first and the complement is taken after that: 360 - 90 = 270.
  // The tolerance allows for rounding in the conversion.
  EXPECT_NEAR(grid.gridangle, 270.0f, 1e-4f);
  EXPECT_FLOAT_EQ(grid.avglat, 30.0f);
  EXPECT_EQ(grid.latfile, dir_ + "/run_mp.h5");
  EXPECT_EQ(grid.latdset, "Datasets/Lat");
  // A unit of another kind stops the run.
  expect_stop([&] { read_cards("GRID_ORIGIN_X 2 sec\n"); });
}

TEST_F(GridCards, MeshExtensionSetsGridTypeAndIsKept) {
  // The extension counts in upper case too. The second card replaces the file name but does not
  // reset the type that the first one set.
  read_cards("GRID_FILE D:\\mesh\\bay.2DM\nGRID_FILE other.h5\n");
  EXPECT_EQ(grid.igridtype, 2);
  EXPECT_EQ(grid.gridfile, dir_ + "/other.h5");
}

TEST_F(GridCards, AngleZeroIsHeldAs360AndBlankValueKeepsTheAngle) {
  read_cards("GRID_ANGLE 0\n");
  EXPECT_FLOAT_EQ(grid.gridangle, 360.0f);
  // A word that is not a number leaves the angle of the card before it, so 330 remains.
  read_cards("GRID_ANGLE 30\nGRID_ANGLE thirty\n");
  EXPECT_FLOAT_EQ(grid.gridangle, 330.0f);
}

TEST_F(GridCards, OtherKeywordsAreNotTheGrids) {
  TextUnit& unit = fortran_unit(77);
  unit.open_text("grid_angle 30\n");
  // Starts as true, so the first check shows that GRID_CARDS itself clears the flag. The keyword
  // differs from a known card only in case, so matching is case-sensitive.
  bool found = true;
  GRID_CARDS("grid_angle", found);
  EXPECT_FALSE(found);
  GRID_CARDS("HYDRO_TIMESTEP", found);
  EXPECT_FALSE(found);
}

TEST_F(GridCards, HorizontalBlockWords) {
  read_cards(
      "HORIZONTAL_PROJECTION_BEGIN\n"
      "  ! a comment\n"
      "  HORIZONTAL_DATUM NAD27\n"
      "  COORDINATE_SYSTEM STATE_PLANE\n"
      "  COORDINATE_ZONE 3301\n"
      "  UNITS US_FEET\n"
      "  SOMETHING_ELSE 1\n"
      "HORIZONTAL_PROJECTION_END\n");
  // A reference, so the checks after the second read_cards see the new values.
  const PROJECTION_REC& p = grid.gridproj;
  EXPECT_EQ(p.hdatum, 0);
  EXPECT_EQ(p.hsystem, 2);
  EXPECT_EQ(p.hzone, 3301);
  // The 2 is the default from before the block, kept because the word did not match.
  EXPECT_EQ(p.hunits, 2);  // US_FEET is not offered to a horizontal block
  // The short spellings open and fill the same block. Unknown horizontal words (WGS84, MARS) keep
  // the earlier values and do not stop the run, whereas unknown vertical words do, as
  // BlockErrorsStop shows.
  read_cards("HORIZ_PROJ_BEGIN\nDATUM WGS84\nSYSTEM MARS\nUNITS FEET\nHORIZ_PROJ_END\n");
  EXPECT_EQ(p.hdatum, 0);
  EXPECT_EQ(p.hsystem, 2);
  EXPECT_EQ(p.hunits, 1);
}

// The block has no end line. Its ten unknown lines use up the limit, so GRID_ANGLE is read as an
// ordinary grid card again; a block that read further would swallow it and the angle would not
// become 330.
TEST_F(GridCards, BlockEndsAfterTenLines) {
  std::string text = "HORIZ_PROJ_BEGIN\n";
  for (int i = 0; i < 10; ++i) text += "NOTHING 1\n";
  text += "GRID_ANGLE 30\n";
  read_cards(text);
  EXPECT_FLOAT_EQ(grid.gridangle, 330.0f);
}

TEST_F(GridCards, VerticalBlockWords) {
  read_cards("VERT_PROJ_BEGIN\nVERTICAL_DATUM MLLW\nVERTICAL_UNITS INTL_FEET\nOFFSET 1.5\nVERT_PROJ_END\n");
  EXPECT_EQ(grid.gridproj.vdatum, 3);
  EXPECT_EQ(grid.gridproj.vunits, 4);
  EXPECT_FLOAT_EQ(grid.gridproj.voffset, 1.5f);
}

TEST_F(GridCards, BlockErrorsStop) {
  struct Case {
    const char* text;
    std::vector<std::string> lines;
  };
  // Nesting is recognised across spellings: the long begin keyword inside a block opened with the
  // short one is an error. Only the horizontal message starts with a blank line.
  const Case cases[] = {
      {"HORIZ_PROJ_BEGIN\nDATUM NAD83\nHORIZONTAL_PROJECTION_BEGIN\n",
       {"", "ERROR: Found a horizontal projection block within another ",
        "       horizontal projection block",
        "   Check input card file and press any key to continue."}},
      {"VERT_PROJ_BEGIN\nVERT_PROJ_BEGIN\n",
       {"ERROR: Found a vertical projection block within another ",
        "       vertical projection block",
        "   Check input card file and press any key to continue."}},
      {"VERT_PROJ_BEGIN\nDATUM CHART\n", {"ERROR: Invalid Input Vertical Coordinate Datum: CHART"}},
      {"VERT_PROJ_BEGIN\nUNITS YARDS\n", {"ERROR: Invalid Input Vertical Coordinate Units: YARDS"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // The whole console is compared, so each case must start with an empty one.
    console_.clear();
    const RunStop s = expect_stop([&] { read_cards(c.text); });
    EXPECT_TRUE(s.wait);
    EXPECT_EQ(console_lines(), c.lines);
  }
}

TEST_F(GridCards, SummaryOfATelescopingGrid) {
  read_cards("GRID_ANGLE 30\n");
  // The grid read is the telescoping file, not the OLVA grid file named after the control file.
  grid.gridfile = "/runs/bay/run_grid.h5";
  build(kTwoCells);
  // The type is set by hand after the build. With type 1 the summary adds the orientation, the
  // origin and the regular and joint cell counts, which the mesh summary below lacks.
  grid.igridtype = 1;
  console_.clear();
  GRID_SUMMARY();
  // A LOCAL system gets no datum or zone line; the UTM case below prints both.
  const std::vector<std::string> expect = {
      "",
      "Grid ",
      "  Grid File:                    grid.tel",
      "  Depth Dataset:                ",
      "  Orientation:                  330.000 deg",
      "  x-Origin:                            0.000 m",
      "  y-Origin:                            0.000 m",
      "  Average Latitude:              0.00 deg",
      "  Total cells:                       8",
      "  Active cells:                      2",
      "  Telescoping:                  ON",
      "  Regular cells:                    2",
      "  Joint cells:                      0",
      "  Horizontal Projection",
      "    Coordinate System:          LOCAL",
      "    Units:                      METERS",
  };
  EXPECT_EQ(console_lines(), expect);
}

TEST_F(GridCards, SummaryOfAProjectedMesh) {
  grid.igridtype = 2;
  // The name has no extension, yet the summary prints it with a trailing dot. No grid is built
  // here, so both cell counts are 0.
  grid.gridfile = "bay";
  read_cards("HORIZ_PROJ_BEGIN\nDATUM NAD83\nSYSTEM UTM\nZONE 17\nHORIZ_PROJ_END\n");
  GRID_SUMMARY();
  const auto lines = console_lines();
  // Drops the blank line and the heading, which the telescoping case already checks.
  const std::vector<std::string> tail(lines.begin() + 2, lines.end());
  const std::vector<std::string> expect = {
      "  Grid File:                    bay.",
      "  Depth Dataset:                ",
      "  Average Latitude:              0.00 deg",
      "  Total cells:                       0",
      "  Active cells:                      0",
      "  Telescoping:                  OFF",
      "  Horizontal Projection",
      "    Coordinate System:          UTM",
      "    Datum:                      NAD83",
      "    Zone:                         17",
      "    Units:                      METERS",
  };
  EXPECT_EQ(tail, expect);
}

}  // namespace tav::testing_grid
