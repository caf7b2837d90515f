// Geometry of telescoping grids: face values on a 2:1 step and on plain grids, regular and joint
// cells, owned faces, global coordinates, and invariants over every fixture.
#include <gtest/gtest.h>

#include <cmath>
#include <utility>

#include "core/parallel.h"
#include "grid/grid.h"
#include "grid_fixture.h"
#include "support/tel_fixtures.h"

namespace tav::testing_grid {

using GridGeomTel = GridTest;

TEST_F(GridGeomTel, StepValuesOnBothSidesOfTheRefinement) {
  build(kStep);
  const float D = 10.0f;
  // Cell 1 (D x D) has its two north slots towards cells 2 (west half) and 3 (east half).
  for (int f = 1; f <= 2; ++f) {
    SCOPED_TRACE(f);
    const float side = f == 1 ? -1.0f : 1.0f;
    EXPECT_FLOAT_EQ(grid.fnx(1, f), 0.0f);
    EXPECT_FLOAT_EQ(grid.fny(1, f), 1.0f);
    EXPECT_FLOAT_EQ(grid.ds(1, f), D / 2);
    EXPECT_FLOAT_EQ(grid.dn(1, f), 3 * D / 4);
    EXPECT_FLOAT_EQ(grid.rx(1, f), side * D / 4);
    EXPECT_FLOAT_EQ(grid.ry(1, f), D / 2);
    EXPECT_FLOAT_EQ(grid.rnx(1, f), 0.0f);
    EXPECT_FLOAT_EQ(grid.rny(1, f), D / 2);
    EXPECT_FLOAT_EQ(grid.rpx(1, f), side * D / 4);
    EXPECT_FLOAT_EQ(grid.rpy(1, f), 0.0f);
    EXPECT_FLOAT_EQ(grid.dsxy(1, f), 2.0f / 3.0f);
    EXPECT_FLOAT_EQ(grid.dpn(1, f), std::sqrt(D * D / 16 + 9 * D * D / 16));
    EXPECT_FLOAT_EQ(grid.dny(1, f), 3 * D / 4);
    EXPECT_FLOAT_EQ(grid.dsy(1, f), D / 2);
  }
  // The small cells' south slot (slot 3 of cell 2, slot 2 of cell 3) and the twins both ways.
  const int south_slot[2] = {3, 3};
  for (int s = 0; s < 2; ++s) {
    const int n = 2 + s, g = south_slot[s];
    SCOPED_TRACE(n);
    ASSERT_EQ(grid.cell2cell(n, g), 1);
    EXPECT_EQ(grid.llec2llec(1, 1 + s), g);
    EXPECT_EQ(grid.llec2llec(n, g), 1 + s);
    EXPECT_FLOAT_EQ(grid.fny(n, g), -1.0f);
    EXPECT_FLOAT_EQ(grid.ds(n, g), D / 2);
    EXPECT_FLOAT_EQ(grid.dn(n, g), 3 * D / 4);
    EXPECT_FLOAT_EQ(grid.rx(n, g), (s == 0 ? 1.0f : -1.0f) * D / 4);
    EXPECT_FLOAT_EQ(grid.ry(n, g), -D / 4);
    EXPECT_FLOAT_EQ(grid.rpy(n, g), 0.0f);
  }
  // Every cell borders one of a different size.
  EXPECT_EQ(grid.njointcells, 3);
  EXPECT_EQ(grid.nregcells, 0);
  // Cell 1 owns both north faces (the small cells come later) and its three open faces.
  EXPECT_EQ(grid.nfaceown(1), 5);
  EXPECT_EQ(grid.nfaceowny(1), 3);
  EXPECT_EQ(grid.nfaceown(2), 3);  // N (dummy), E (cell 3), W (dummy); not S
  EXPECT_EQ(grid.nfaceown(3), 2);  // N, E; neither S nor W
}

TEST_F(GridGeomTel, LargeCellOwnsOnlyFacesOfHigherNumberedSmallCells) {
  // The refined cells are numbered before the large cell here.
  build(
      "x\n0 0 0 3\n"
      "1 2.5 12.5 5 5  0 0 2 0 3 0 0 0  1.0\n"
      "2 7.5 12.5 5 5  0 0 0 0 3 0 1 0  1.0\n"
      "3 5 5 10 10  1 2 0 0 0 0 0 0  1.0\n");
  EXPECT_EQ(grid.nfaceown(3), 3);  // E, S, W only
  for (int i = 1; i <= grid.nfaceown(3); ++i) EXPECT_NE(grid.idirface(3, grid.kfaceown(3, i)), 1);
}

TEST_F(GridGeomTel, PlainGridValuesAndOwnership) {
  build(kUniform2x2);
  EXPECT_EQ(grid.njointcells, 0);
  EXPECT_EQ(grid.nregcells, 4);
  for (int k = 1; k <= 4; ++k) EXPECT_EQ(grid.regcells(k), k);
  // Interior north face of cell 1 (to cell 3) and east face (to cell 2).
  EXPECT_EQ(grid.llec2llec(1, 1), 3);
  EXPECT_EQ(grid.llec2llec(1, 2), 4);
  EXPECT_FLOAT_EQ(grid.dn(1, 2), 10.0f);  // (8 + 12) / 2
  EXPECT_FLOAT_EQ(grid.ds(1, 2), 10.0f);
  EXPECT_FLOAT_EQ(grid.rx(1, 2), 4.0f);
  EXPECT_FLOAT_EQ(grid.ds(1, 1), 8.0f);
  for (int k = 1; k <= 4; ++k) {
    for (int f = 1; f <= 4; ++f) {
      EXPECT_FLOAT_EQ(grid.rpx(k, f), 0.0f);
      EXPECT_FLOAT_EQ(grid.rpy(k, f), 0.0f);
      EXPECT_FLOAT_EQ(grid.rnx(k, f), grid.rx(k, f));
      EXPECT_FLOAT_EQ(grid.rny(k, f), grid.ry(k, f));
      EXPECT_FLOAT_EQ(grid.dsxy(k, f), grid.ds(k, f) / grid.dn(k, f));
    }
  }
  // A face to a dummy cell: the twin is the opposite direction, distances the cell's size.
  EXPECT_EQ(grid.llec2llec(1, 3), 1);
  EXPECT_EQ(grid.llec2llec(1, 4), 2);
  EXPECT_FLOAT_EQ(grid.dn(1, 4), 8.0f);
  EXPECT_FLOAT_EQ(grid.dpn(1, 4), 8.0f);
  EXPECT_FLOAT_EQ(grid.ds(1, 4), 10.0f);
  // The first cell owns all four faces, the last only its two outer ones.
  EXPECT_EQ(grid.nfaceown(1), 4);
  EXPECT_EQ(grid.nfaceownx(1), 2);
  EXPECT_EQ(grid.nfaceowny(1), 2);
  EXPECT_EQ(grid.nfaceown(4), 2);
  // Dummy rows own nothing and have no twins.
  for (int d = grid.ncells + 1; d <= grid.ncellsD; ++d) {
    EXPECT_EQ(grid.nfaceown(d), 0);
    for (int f = 1; f <= grid.nmaxfaces; ++f) EXPECT_EQ(grid.llec2llec(d, f), 0);
  }
  EXPECT_FLOAT_EQ(grid.areaavg, 100.0f);
  EXPECT_FLOAT_EQ(grid.areamin, 80.0f);
  EXPECT_FLOAT_EQ(grid.areamax, 120.0f);
}

TEST_F(GridGeomTel, JointCellsNeedASizeRatioStrictlyBeyondTheBounds) {
  struct Case {
    float dy2;
    bool joint;
  };
  // 12/10 = 1.2 and 10/12.5 = 0.8 exactly in float: both stay regular.
  const Case cases[] = {{12.0f, false}, {12.5f, true}, {10.0f, false}, {8.0f, true}, {8.4f, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dy2);
    grid = GRID_DATA{};
    GRID_DEFAULT();
    const std::string text = "x\n0 0 0 2\n1 5 5 10 10  0 0 2 0 0 0 0 0  1\n2 15 5 10 " +
                             std::to_string(c.dy2) + "  0 0 0 0 0 0 1 0  1\n";
    build(text);
    EXPECT_EQ(grid.njointcells, c.joint ? 2 : 0);
    EXPECT_EQ(grid.nregcells + grid.njointcells, 2);
  }
}

TEST_F(GridGeomTel, GlobalCoordinatesFollowTheGridAngle) {
  read_cards("GRID_ANGLE 90\nGRID_ORIGIN_X 1000\nGRID_ORIGIN_Y 2000\n");
  EXPECT_FLOAT_EQ(grid.gridangle, 270.0f);
  build(kTwoCells);
  // A positive card angle turns the grid clockwise: local x points south.
  for (int k = 1; k <= grid.ncellsD; ++k) {
    EXPECT_NEAR(grid.xg(k), 1000.0f + grid.y(k), 1e-3f) << k;
    EXPECT_NEAR(grid.yg(k), 2000.0f - grid.x(k), 1e-3f) << k;
    EXPECT_FLOAT_EQ(grid.dzbx(k), 0.0f);
  }
  grid = GRID_DATA{};
  GRID_DEFAULT();
  build(kTwoCells);
  for (int k = 1; k <= grid.ncellsD; ++k) {
    EXPECT_FLOAT_EQ(grid.xg(k), grid.x(k));
    EXPECT_FLOAT_EQ(grid.yg(k), grid.y(k));
  }
}

TEST_F(GridGeomTel, ProjectionDescriptions) {
  build(kTwoCells);
  EXPECT_EQ(grid.hprojdesc, "\"LOCAL, LOCAL, ZONE    0, METERS\"");
  EXPECT_EQ(grid.vprojdesc, "\"LOCAL, METERS\"");

  grid = GRID_DATA{};
  GRID_DEFAULT();
  read_cards(
      "HORIZ_PROJ_BEGIN\n DATUM NAD83\n SYSTEM UTM\n ZONE 17\nHORIZ_PROJ_END\n"
      "VERT_PROJ_BEGIN\n DATUM NAVD88\n UNITS US_FEET\nVERT_PROJ_END\n");
  build(kTwoCells);
  EXPECT_EQ(grid.hprojdesc, "\"NAD83, UTM, ZONE   17, METERS\"");
  EXPECT_EQ(grid.vprojdesc, "\"NAVD88, US_FEE\"");

  grid = GRID_DATA{};
  GRID_DEFAULT();
  grid.gridproj.hzone = 12345;
  build(kTwoCells);
  EXPECT_EQ(grid.hprojdesc, "\"LOCAL, LOCAL, ZONE ****, METERS\"");
}

TEST_F(GridGeomTel, HorizontalUnitsOtherThanMetresStop) {
  write_tel(kTwoCells);
  READ_GRID_TEL();
  grid.gridproj.hunits = 1;  // FEET
  const RunStop s = expect_stop([] { GRID_GEOM_TEL(); });
  EXPECT_TRUE(s.wait);
  const auto lines = console_lines();
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], "");
  EXPECT_EQ(lines[1], "ERROR: Input horizontal units must be meters");
  EXPECT_EQ(lines[2], "  Press any key to continue.");
  EXPECT_TRUE(grid.areap.empty());
}

// Faces the geometry cannot measure stop at once, naming the cell and the slot, without a pause.
TEST_F(GridGeomTel, FaceFaultsStopNamingCellAndFace) {
  struct Case {
    const char* what;
    const char* text;
    const char* line;
  };
  const Case cases[] = {
      {"zero-sized cell",
       "x\n0 0 0 2\n"
       "1  5 5 10 10  0 0 2 0 0 0 0 0  1.0\n"
       "2 15 5 0 10  0 0 0 0 0 0 1 0  1.0\n",
       "ERROR: Problem in deriving ds at cell            2, face            1"},
      // Cell 2 is named east of cell 1 but has the same centre: no distance across the face,
      // which would make ds/dn infinite.
      {"neighbour centred on the cell",
       "x\n0 0 0 2\n"
       "1 5 5 10 10  0 0 2 0 0 0 0 0  1.0\n"
       "2 5 5 10 10  0 0 0 0 0 0 1 0  1.0\n",
       "ERROR: Problem in deriving dn at cell            1, face            2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    console_.clear();
    write_tel(c.text);
    READ_GRID_TEL();
    const RunStop s = expect_stop([] { GRID_GEOM_TEL(); });
    EXPECT_FALSE(s.wait);
    EXPECT_EQ(console_lines(), std::vector<std::string>{c.line});
  }
}

// A face whose neighbour does not point back (the reader refuses such a file; here the grid is
// damaged after it) stops the geometry naming the cell and the slot.
TEST_F(GridGeomTel, OneSidedFaceStopsNamingCellAndFace) {
  write_tel(kRowOfThree);
  READ_GRID_TEL();
  // Cell 2's west face (slot 4) pointed back to cell 1; now it names cell 3.
  ASSERT_EQ(grid.cell2cell(2, 4), 1);
  grid.cell2cell(2, 4) = 3;
  const RunStop s = expect_stop([] { GRID_GEOM_TEL(); });
  EXPECT_FALSE(s.wait);
  EXPECT_EQ(console_lines(),
            std::vector<std::string>{"ERROR: Problem in deriving llec2llec at cell            1, face            2"});
}

// On a grid large enough for a team, the first faulty cell by number is named, wherever the
// threads meet the faults.
TEST_F(GridGeomTel, FirstFaultyCellOfALargeGridIsNamed) {
  const int n = 3000;
  std::string text = "row\n0 0 0 " + std::to_string(n) + "\n";
  for (int i = 1; i <= n; ++i) {
    const char* dx = i == 1500 || i == 2800 ? "0" : "10";
    text += std::to_string(i) + " " + std::to_string(5 + 10 * (i - 1)) + " 5 " + dx + " 10 0 0 " +
            std::to_string(i < n ? i + 1 : 0) + " 0 0 0 " + std::to_string(i - 1) + " 0 1.0\n";
  }
  const ThreadCount team(4);
  write_tel(text);
  READ_GRID_TEL();
  expect_stop([] { GRID_GEOM_TEL(); });
  EXPECT_EQ(console_lines(),
            std::vector<std::string>{"ERROR: Problem in deriving ds at cell         1500, face            1"});
}

// Properties every grid must have, whatever its shape.
TEST_F(GridGeomTel, InvariantsHoldOnEveryFixture) {
  for (const TelFixture& fx : all_fixtures()) {
    SCOPED_TRACE(fx.name);
    grid = GRID_DATA{};
    GRID_DEFAULT();
    build(fx.text);
    expect_grid_invariants(fx.domain_area);
  }
}

}  // namespace tav::testing_grid
