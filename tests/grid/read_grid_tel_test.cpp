// The telescoping reader: cell numbering, dummy cells, face order, and refused files.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "core/parallel.h"
#include "grid/grid.h"
#include "grid_fixture.h"
#include "support/tel_fixtures.h"

namespace tav::testing_grid {

using ReadGridTel = GridTest;

TEST_F(ReadGridTel, RowOfThreeNumbersDummyCellsByCellThenSlot) {
  write_tel(kRowOfThree);
  READ_GRID_TEL();
  EXPECT_EQ(grid.ncellsfull, 3);
  EXPECT_EQ(grid.ncells, 3);
  EXPECT_EQ(grid.ncellsD, 11);
  EXPECT_EQ(grid.nmaxfaces, 6);
  // Cell 1: N, E (cell 2), S, W; cell 2: N, E, S, W (cell 1); cell 3: N, E, S, W (cell 2).
  const int expect[3][4] = {{4, 2, 5, 6}, {7, 3, 8, 1}, {9, 10, 11, 2}};
  for (int k = 1; k <= 3; ++k) {
    ASSERT_EQ(grid.ncface(k), 4);
    for (int f = 1; f <= 4; ++f) {
      EXPECT_EQ(grid.cell2cell(k, f), expect[k - 1][f - 1]) << k << "," << f;
      EXPECT_EQ(grid.idirface(k, f), f);
    }
  }
  // Dummy cells: full size, one cell size across the open side, pointing back from the
  // opposite slot, with no directions of their own.
  struct Dummy { int d, owner, back_slot; float x, y; };
  const Dummy dummies[] = {{4, 1, 3, 5, 15},  {5, 1, 1, 5, -5},  {6, 1, 2, -5, 5},
                           {7, 2, 3, 15, 15}, {8, 2, 1, 15, -5}, {9, 3, 3, 25, 15},
                           {10, 3, 4, 35, 5}, {11, 3, 1, 25, -5}};
  for (const Dummy& e : dummies) {
    EXPECT_EQ(grid.ncface(e.d), 4);
    for (int f = 1; f <= 4; ++f) {
      EXPECT_EQ(grid.cell2cell(e.d, f), f == e.back_slot ? e.owner : 0) << e.d << "," << f;
      EXPECT_EQ(grid.idirface(e.d, f), 0);
    }
    EXPECT_FLOAT_EQ(grid.x(e.d), e.x) << e.d;
    EXPECT_FLOAT_EQ(grid.y(e.d), e.y) << e.d;
    EXPECT_FLOAT_EQ(grid.dx(e.d), 10.0f);
    EXPECT_FLOAT_EQ(grid.zb(e.d), -2.0f);
    EXPECT_EQ(grid.idmap(e.d), 0);
  }
  EXPECT_FLOAT_EQ(grid.zb(2), -2.0f);
}

TEST_F(ReadGridTel, TwoNorthNeighboursGiveFiveFacesInSlotOrder) {
  write_tel(kStep);
  READ_GRID_TEL();
  ASSERT_EQ(grid.ncface(1), 5);
  const int dirs[5] = {1, 1, 2, 3, 4};
  for (int f = 1; f <= 5; ++f) EXPECT_EQ(grid.idirface(1, f), dirs[f - 1]) << f;
  EXPECT_EQ(grid.cell2cell(1, 1), 2);
  EXPECT_EQ(grid.cell2cell(1, 2), 3);
  EXPECT_EQ(grid.cell2cell(1, 6), 0);
  // The record spread over two lines is read as one.
  EXPECT_FLOAT_EQ(grid.x(2), 2.5f);
  EXPECT_EQ(grid.cell2cell(2, 3), 1);
}

// A record over two lines moves every later record off its own line: each is read from the
// file as before, and an item it leaves null keeps its start value, not what its line's neighbour
// held (here the depth: the second line carries extra items after record 1's last).
TEST_F(ReadGridTel, RecordsAfterOneOverTwoLinesReadFromTheirOwnText) {
  write_tel("x\n0 0 0 2\n1 5 5 10 10 0 0 2 0\n0 0 0 0 3.0 7 7 7 7 7 7 7 7 7\n2 15 5 10 10 0 0 0 0 0 0 1 0,,\n");
  READ_GRID_TEL();
  ASSERT_EQ(grid.ncells, 2);
  EXPECT_FLOAT_EQ(grid.zb(1), -3.0f);
  EXPECT_FLOAT_EQ(grid.zb(2), 0.0f);
  EXPECT_FLOAT_EQ(grid.x(2), 15.0f);
  EXPECT_EQ(grid.ncface(2), 4);
}

// A row of cells large enough to be read by a team: the values of every record, with a record
// over two lines and faulty ones far into the file, whose first is named.
TEST_F(ReadGridTel, LargeFileReadByATeamAsInOrder) {
  const int n = 12000;
  const auto row = [n](int split, int letters, int nan_at) {
    std::string text = "row\n0 0 0 " + std::to_string(n) + "\n";
    for (int i = 1; i <= n; ++i) {
      const std::string x = i == letters ? "ten" : i == nan_at ? "nan" : std::to_string(5 + 10 * (i - 1));
      text += std::to_string(i) + " " + x + " 5 10 10 0 0 " + std::to_string(i < n ? i + 1 : 0) + " 0";
      text += i == split ? "\n" : " ";
      text += "0 0 " + std::to_string(i - 1) + " 0 " + std::to_string(1 + i % 7) + "\n";
    }
    return text;
  };
  const ThreadCount team(4);
  write_tel(row(7001, 0, 0));
  READ_GRID_TEL();
  ASSERT_EQ(grid.ncells, n);
  int wrong = 0;
  for (int i = 1; i <= n; ++i)
    wrong += grid.x(i) != static_cast<float>(5 + 10 * (i - 1)) || grid.zb(i) != -static_cast<float>(1 + i % 7) ||
             grid.ncface(i) != 4;
  EXPECT_EQ(wrong, 0);

  console_.clear();
  grid = GRID_DATA{};
  GRID_DEFAULT();
  write_tel(row(3000, 9000, 11000));
  expect_stop([] { READ_GRID_TEL(); });
  const auto lines = console_lines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].rfind("ERROR: Could not read a cell record", 0), 0u) << lines[0];
  EXPECT_NE(lines[1].find("record        9000"), std::string::npos) << lines[1];
}

TEST_F(ReadGridTel, InactiveCellsAreLeftOutAndMapped) {
  write_tel(kInactiveCorner);
  READ_GRID_TEL();
  EXPECT_EQ(grid.ncells, 3);
  EXPECT_EQ(grid.indmap.lbound(), 0);
  EXPECT_EQ(grid.indmap(0), 0);
  EXPECT_EQ(grid.indmap(4), 0);
  for (int k = 1; k <= 3; ++k) EXPECT_EQ(grid.idmap(k), k);
  // Cell 2's north neighbour is inactive: one full-size dummy cell there.
  const int d = grid.cell2cell(2, 1);
  EXPECT_GT(d, grid.ncells);
  EXPECT_FLOAT_EQ(grid.x(d), 15.0f);
  EXPECT_FLOAT_EQ(grid.y(d), 15.0f);
  EXPECT_FLOAT_EQ(grid.dx(d), 10.0f);
}

TEST_F(ReadGridTel, InactiveHalfSideGivesHalfSizeDummy) {
  write_tel(kHalfInactive);
  READ_GRID_TEL();
  ASSERT_EQ(grid.ncells, 2);
  // Cell 1: N, E1 (cell 2), E2 (open half), S, W.
  ASSERT_EQ(grid.ncface(1), 5);
  EXPECT_EQ(grid.cell2cell(1, 2), 2);
  const int d = grid.cell2cell(1, 3);
  EXPECT_EQ(grid.idirface(1, 3), 2);
  EXPECT_FLOAT_EQ(grid.x(d), 12.5f);
  EXPECT_FLOAT_EQ(grid.y(d), 2.5f);
  EXPECT_FLOAT_EQ(grid.dx(d), 5.0f);
  EXPECT_FLOAT_EQ(grid.dy(d), 5.0f);
  EXPECT_EQ(grid.cell2cell(d, 4), 1);
}

TEST_F(ReadGridTel, BothHalvesInactiveGiveOneFullDummy) {
  write_tel(
      "x\n0 0 0 3\n"
      "1 5 5 10 10  0 0 2 3 0 0 0 0  1.0\n"
      "2 12.5 7.5 5 5  0 0 0 0 0 0 1 0  -999\n"
      "3 12.5 2.5 5 5  0 0 0 0 0 0 1 0  -999\n");
  const RunStop s = expect_stop([] { READ_GRID_TEL(); });
  // A lone cell is refused, but only after the side was counted once.
  EXPECT_FALSE(s.wait);
  EXPECT_EQ(grid.ncellsD, 5);
  EXPECT_EQ(grid.ncface(1), 4);
  EXPECT_FLOAT_EQ(grid.dx(grid.cell2cell(1, 2)), 10.0f);
}

TEST_F(ReadGridTel, IsolatedCellIsReportedWithItsCoordinates) {
  const std::string log = dir_ + "/TAV_DIAG.txt";
  diag_set_path(log);
  grid.xorigin = 100.0f;
  grid.gridangle = 360.0f;
  write_tel(
      "x\n0 0 0 3\n"
      "1  5 5 10 10  0 0 2 0 0 0 0 0  1.0\n"
      "2 15 5 10 10  0 0 0 0 0 0 1 0  1.0\n"
      "3 45 5 10 10  0 0 0 0 0 0 0 0  1.0\n");
  const RunStop s = expect_stop([] { READ_GRID_TEL(); });
  EXPECT_FALSE(s.wait);
  EXPECT_EQ(s.status, 1);
  const auto lines = console_lines();
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], "ERROR: Invalid ocean cell at id=     3");
  EXPECT_EQ(lines[1].rfind("   Coordinates: ", 0), 0u);
  std::istringstream xy(lines[1].substr(16));
  float x = 0, y = 0;
  xy >> x >> y;
  EXPECT_NEAR(x, 145.0f, 1e-3f);
  EXPECT_NEAR(y, 5.0f, 1e-3f);
  EXPECT_EQ(lines[2], " Press <RETURN> to continue...");
  // The log holds the report but not the pause line.
  std::ifstream in(log);
  std::vector<std::string> logged;
  for (std::string l; std::getline(in, l);) logged.push_back(l);
  EXPECT_EQ(logged, std::vector<std::string>(lines.begin(), lines.begin() + 2));
}

TEST_F(ReadGridTel, MalformedFilesAreRefusedNamingTheRecord) {
  struct Case {
    const char* what;
    const char* text;
    const char* message;
  };
  const Case cases[] = {
      {"neighbour beyond the records",
       "x\n0 0 0 2\n1 5 5 10 10 0 0 2 0 0 0 0 0 1\n2 15 5 10 10 0 0 0 0 0 0 7 0 1\n",
       "ERROR: Invalid neighbour ID"},
      {"negative neighbour",
       "x\n0 0 0 2\n1 5 5 10 10 0 0 2 0 0 0 -1 0 1\n2 15 5 10 10 0 0 0 0 0 0 1 0 1\n",
       "ERROR: Invalid neighbour ID"},
      {"eight faces",
       "x\n0 0 0 2\n1 5 5 10 10 2 2 2 2 2 2 2 2 1\n2 15 5 10 10 0 0 0 0 0 0 1 0 1\n",
       "ERROR: Cell with"},
      {"letters in a record",
       "x\n0 0 0 2\n1 5 5 ten 10 0 0 2 0 0 0 0 0 1\n2 15 5 10 10 0 0 0 0 0 0 1 0 1\n",
       "ERROR: Could not read a cell record"},
      {"size that is not a number",
       "x\n0 0 0 2\n1 5 5 nan 10 0 0 2 0 0 0 0 0 1\n2 15 5 10 10 0 0 0 0 0 0 1 0 1\n",
       "ERROR: Cell record with a value that is not a finite number"},
      {"depth beyond single precision",
       "x\n0 0 0 2\n1 5 5 10 10 0 0 2 0 0 0 0 0 1e39\n2 15 5 10 10 0 0 0 0 0 0 1 0 1\n",
       "ERROR: Cell record with a value that is not a finite number"},
      {"too few records", "x\n0 0 0 3\n1 5 5 10 10 0 0 2 0 0 0 0 0 1\n",
       "ERROR: Telescoping grid file ends before all cell records"},
      // A count far beyond the file must be refused before anything is sized by it.
      {"count beyond the file", "x\n0 0 0 2000000000\n1 5 5 10 10 0 0 0 0 0 0 0 0 1\n",
       "ERROR: Telescoping grid file ends before all cell records"},
      {"no cell count", "x\n0 0 0\n", "ERROR: Could not read the cell count"},
      {"no active cell", "x\n0 0 0 1\n1 5 5 10 10 0 0 0 0 0 0 0 0 -999\n",
       "ERROR: Grid has no active cells"},
      {"empty grid", "x\n0 0 0 0\n", "ERROR: Grid has no active cells"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    console_.clear();
    grid = GRID_DATA{};
    GRID_DEFAULT();
    write_tel(c.text);
    expect_stop([] { READ_GRID_TEL(); });
    const auto lines = console_lines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0].rfind(c.message, 0), 0u) << lines[0];
  }
}

// Two active cells must name each other, each on the side facing the other. A list that
// disagrees stops the run with both records' lines, the two cells and the side in question
// (once it came out of the geometry as "Problem in deriving llec2llec at cell 1, face 2").
TEST_F(ReadGridTel, NeighbourListsThatDisagreeNameBothLinesAndTheSide) {
  struct Case {
    const char* what;
    const char* text;
    std::vector<std::string> lines;  // before the file's
  };
  auto head = [](int a, int b) {
    return "ERROR: Cells " + std::to_string(a) + " and " + std::to_string(b) +
           " of the telescoping grid file do not list each other as neighbours";
  };
  const Case cases[] = {
      {"cell 2 does not name cell 1",
       "x\n0 0 0 3\n"
       "1  5 5 10 10  0 0 2 0 0 0 0 0  1.0\n"
       "2 15 5 10 10  0 0 3 0 0 0 0 0  1.0\n"
       "3 25 5 10 10  0 0 0 0 0 0 2 0  1.0\n",
       {head(1, 2), "  Line 3: cell 1 has cell 2 on its east side",
        "  Line 4: cell 2 does not have cell 1 on its west side"}},
      {"cell 2 names cell 1 on another side",
       "x\n0 0 0 2\n"
       "1  5 5 10 10  0 0 2 0 0 0 0 0  1.0\n"
       "2 15 5 10 10  1 0 0 0 0 0 0 0  1.0\n",
       {head(1, 2), "  Line 3: cell 1 has cell 2 on its east side",
        "  Line 4: cell 2 has cell 1 on its north side, not its west side"}},
      {"the first record by number that names a neighbour not naming it back",
       "x\n0 0 0 2\n"
       "1  5 5 10 10  0 0 0 0 0 0 0 0  1.0\n"
       "2 15 5 10 10  0 0 0 0 0 0 1 0  1.0\n",
       {head(2, 1), "  Line 4: cell 2 has cell 1 on its west side",
        "  Line 3: cell 1 does not have cell 2 on its east side"}},
      // Record 1 runs over two lines: the lines are the file's, not the record numbers + 2.
      {"a record over two lines before",
       "x\n0 0 0 3\n"
       "1  5 5 10 10\n  0 0 2 0 0 0 0 0  1.0\n"
       "2 15 5 10 10  0 0 0 0 0 0 1 0  1.0\n"
       "3 25 5 10 10  0 0 0 0 0 0 2 0  1.0\n",
       {head(3, 2), "  Line 6: cell 3 has cell 2 on its west side",
        "  Line 5: cell 2 does not have cell 3 on its east side"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    console_.clear();
    grid = GRID_DATA{};
    GRID_DEFAULT();
    write_tel(c.text);
    const RunStop s = expect_stop([] { READ_GRID_TEL(); });
    EXPECT_FALSE(s.wait);
    std::vector<std::string> want = c.lines;
    want.push_back("  File: " + grid.telfile);
    EXPECT_EQ(console_lines(), want);
  }
}

TEST_F(ReadGridTel, BadRecordMessageNamesRecordAndFile) {
  write_tel("x\n0 0 0 2\n1 5 5 10 10 0 0 2 0 0 0 0 0 1\n2 15 5 10 10 0 0 0 0 0 0 9 0 1\n");
  expect_stop([] { READ_GRID_TEL(); });
  const auto lines = console_lines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_NE(lines[1].find("record           2"), std::string::npos) << lines[1];
  EXPECT_NE(lines[1].find("grid.tel"), std::string::npos) << lines[1];
}

}  // namespace tav::testing_grid
