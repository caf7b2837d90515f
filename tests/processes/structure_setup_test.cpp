// The structures' set-up: cell IDs to active cells, the checks that come before any bed change,
// the bed shaped at gates, weirs and culvert ends, the summary lines, and the stops of a whole
// run with bad structures.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/console.h"
#include "grid/grid.h"
#include "processes/structures.h"
#include "support/cards.h"
#include "support/console.h"
#include "support/grids.h"
#include "support/run_fixture.h"
#include "support/scratch.h"
#include "support/stops.h"

namespace tav {
namespace {

// A 4 x 3 basin whose full grid has four more cells before it: full-grid ID k + 4 is active cell
// k, IDs 1-4 are inactive and IDs above 16 do not exist. Every bed at -1 m.
class StructureSetup : public ::testing::Test {
 protected:
  void SetUp() override {
    STRUCT_RESET();
    support::cart_cells(4, 3);
    grid.ncellsfull = 16;
    grid.indmap = Array1<int>(0, 16);
    for (int k = 1; k <= 12; ++k) grid.indmap(k + 4) = k;
    grid.zb.fill(-1.0f);
    diag_set_path(dir.path("TAV_DIAG.txt"));
  }
  void TearDown() override {
    STRUCT_RESET();
    diag_reset();
  }
  void cards(const std::string& text) {
    const auto refused = support::feed_cards(text, STRUCT_CARDS);
    ASSERT_TRUE(refused.empty()) << refused.front();
  }
  static std::vector<int> list(const Array1<int>& a) { return std::vector<int>(a.begin(), a.end()); }

  support::ScratchDir dir{"structsetup"};
  support::ConsoleCapture console;
};

// Gate cells rise to the gate bottom, weir cells to the crest, culvert ends sink to their
// inverts (where these lie below the bed); mounds keep their bed. Active cells by row:
// 1-4, 5-8, 9-12 (IDs 5-16).
TEST_F(StructureSetup, IdsBecomeCellsAndBedsTakeTheStructures) {
  grid.zb(7) = 0.0f;
  cards("TIDE_GATE 2 2 3 6 10 11 1 1 1 2 1 1 1 -0.5 1 2 1 1 1 -0.5 1\n"
        "TIDE_GATE_OPERATION_SCHEDULE 4 4 0 0\n"
        "WEIR 1 1 7 1 2 0 1 1 0.2 1\n"
        "CULVERT 2 8 16 2 0 1 1 -2 0 10 0.5 0.5 0.5 0.5 0.02 0.02 0 0 13 5 2 0 1 1 -0.8 -3 10 0.5 0.5 0.5 0.5 0.02 "
        "0.02 0 0\n"
        "RUBBLE_MOUND 1 2 14 15 1 0.4 1\n");
  STRUCT_INIT();
  EXPECT_EQ(list(tidegates.tg_cells), (std::vector<int>{2, 6, 7}));
  EXPECT_EQ(list(weirs.wr_cells), (std::vector<int>{3}));
  EXPECT_EQ(culverts.cv_cells(1, 1), 4);
  EXPECT_EQ(culverts.cv_cells(1, 2), 12);
  EXPECT_EQ(culverts.cv_cells(2, 1), 9);
  EXPECT_EQ(culverts.cv_cells(2, 2), 1);
  EXPECT_EQ(list(mounds.rm_cells), (std::vector<int>{10, 11}));
  const Array1<float>& zb = grid.zb;
  EXPECT_EQ(zb(2), -0.5f);  // raised to the gate bottom
  EXPECT_EQ(zb(6), -0.5f);
  EXPECT_EQ(zb(7), 0.0f);   // above the gate bottom: stays
  EXPECT_EQ(zb(3), 0.2f);   // the weir's crest
  EXPECT_EQ(zb(4), -2.0f);  // lowered to the invert
  EXPECT_EQ(zb(12), -1.0f);  // the invert lies above the bed: stays
  EXPECT_EQ(zb(9), -1.0f);
  EXPECT_EQ(zb(1), -3.0f);
  EXPECT_EQ(zb(10), -1.0f);  // mounds keep their bed
  EXPECT_EQ(zb(11), -1.0f);
  EXPECT_EQ(zb(5), -1.0f);
}

// A cell given to two structures (gates, weirs and mounds take their cells whole; a culvert end
// may not lie in a gate or weir cell), and a method-1 gate or weir whose back or front faces do
// not all lead to active cells (it could never pass water), stop the run before any bed changes.
// Culvert ends that share a cell or lie in a mound, and a method-2 weir on the grid's edge, are
// taken.
TEST_F(StructureSetup, SharedCellsAndSidesOnTheEdgeStopBeforeAnyBedChange) {
  const std::string gate = "TIDE_GATE_OPERATION_SCHEDULE 4 0\n";
  const std::string culvert = " 2 0 1 1 -2 -2 10 0.5 0.5 0.5 0.5 0.02 0.02 0 0";
  struct Row {
    std::string cards;
    std::string error;  // "" for a set-up that goes on
  };
  const std::vector<Row> rows = {
      {"TIDE_GATE 1 1 6 1 2 1 1 1 5 1\n" + gate + "WEIR 1 1 6 1 2 0 1 1 5 1\n",
       "ERROR: Cell 6 is given to two structures: TIDE_GATE 1 and WEIR 1"},
      {"TIDE_GATE 2 1 2 6 6 1 1 2 1 1 1 5 1 2 1 1 1 5 1\nTIDE_GATE_OPERATION_SCHEDULE 4 4 0 0\n",
       "ERROR: Cell 6 is given to two structures: TIDE_GATE 1 and TIDE_GATE 2"},
      {"TIDE_GATE 1 2 10 10 1 1 2 1 1 1 5 1\n" + gate, "ERROR: Cell 10 is given twice to TIDE_GATE 1"},
      {"WEIR 1 1 7 1 2 0 1 1 5 1\nRUBBLE_MOUND 1 1 7 1 0.4 1\n",
       "ERROR: Cell 7 is given to two structures: WEIR 1 and RUBBLE_MOUND 1"},
      {"RUBBLE_MOUND 2 1 2 14 14 1 0.4 1 1 0.4 1\n",
       "ERROR: Cell 14 is given to two structures: RUBBLE_MOUND 1 and RUBBLE_MOUND 2"},
      {"WEIR 1 1 7 1 2 0 1 1 5 1\nCULVERT 1 8 7" + culvert + "\n",
       "ERROR: Cell 7 is given to two structures: WEIR 1 and CULVERT 1 end 2"},
      {"TIDE_GATE 1 1 8 1 2 1 1 1 5 1\n" + gate, "ERROR: Tide gate 1 cell 8 has no face with direction code 2 to an active cell"},
      {"WEIR 1 1 9 1 4 0 1 1 5 1\n", "ERROR: Weir 1 cell 9 has no face with direction code 4 to an active cell"},
      {"TIDE_GATE 1 1 14 1 1 1 1 1 5 1\n" + gate,
       "ERROR: Tide gate 1 cell 14 has no face with direction code 1 to an active cell"},
      {"CULVERT 2 8 16" + culvert + " 8 16" + culvert + "\nRUBBLE_MOUND 1 1 16 1 0.4 1\n", ""},
      {"WEIR 1 1 9 1 4 0 1 1 5 2\n", ""},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.cards);
    STRUCT_RESET();
    grid.zb.fill(-1.0f);
    cards(r.cards);
    if (r.error.empty()) {
      STRUCT_INIT();
      continue;
    }
    const auto lines = support::lines_of_stop([] { STRUCT_INIT(); });
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0], r.error);
    for (int c = 1; c <= grid.ncellsD; ++c) ASSERT_EQ(grid.zb(c), -1.0f) << c;
  }
}

// A structure cell that is no active cell stops the run before any bed changes, whichever list it
// stands in; IDs outside the full grid stop the same way.
TEST_F(StructureSetup, BadCellIdsStopBeforeAnyBedChange) {
  struct Row {
    std::string cards;
    const char* item;  // the ID as the message writes it
  };
  // Each row holds a valid gate or weir that would raise its cell's bed, read before the bad list.
  const std::string gate = "TIDE_GATE 1 1 6 1 2 1 1 1 5 1\nTIDE_GATE_OPERATION_SCHEDULE 4 0\n";
  const std::string weir = "WEIR 1 1 7 1 2 0 1 1 5 1\n";
  const std::vector<Row> rows = {
      {gate + "WEIR 1 1 2 1 2 0 1 1 0 1\n", "           2"},
      {gate + "RUBBLE_MOUND 1 2 6 3 1 0.4 1\n", "           3"},
      {gate + "CULVERT 1 6 17 2 0 1 1 -2 -2 10 0.5 0.5 0.5 0.5 0.02 0.02 0 0\n", "          17"},
      {weir + "CULVERT 1 0 6 2 0 1 1 -2 -2 10 0.5 0.5 0.5 0.5 0.02 0.02 0 0\n", "           0"},
      {weir + "TIDE_GATE 1 2 9 -4 1 1 2 1 1 1 5 1\nTIDE_GATE_OPERATION_SCHEDULE 4 0\n", "          -4"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.cards);
    STRUCT_RESET();
    grid.zb.fill(-1.0f);
    cards(r.cards);
    bool waited = false;
    const auto lines = support::lines_of_stop([] { STRUCT_INIT(); }, &waited);
    EXPECT_TRUE(waited);
    EXPECT_EQ(lines, (std::vector<std::string>{std::string("ERROR: Invalid cell ID: ") + r.item,
                                               " Reference to inactive cell", " Check all cell references including ",
                                               " cell strings and structures.", "Press any key to continue"}));
    for (int c = 1; c <= grid.ncellsD; ++c) ASSERT_EQ(grid.zb(c), -1.0f) << c;
  }
}

// Gates need their schedule; every gate and weir cell needs a back and a front face (on a mesh the
// faces have no direction codes, so the side levels would be means over nothing).
TEST_F(StructureSetup, GatesWithoutScheduleOrSidesStop) {
  cards("TIDE_GATE 1 1 6 1 2 1 1 1 5 1\n");
  auto lines = support::lines_of_stop([] { STRUCT_INIT(); });
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines[0], "ERROR: Tide gates need a TIDE_GATE_OPERATION_SCHEDULE card");
  // A schedule read before the gates sized itself for none.
  STRUCT_RESET();
  cards("TIDE_GATE_OPERATION_SCHEDULE\nTIDE_GATE 1 1 6 1 2 1 1 1 5 1\n");
  lines = support::lines_of_stop([] { STRUCT_INIT(); });
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines[0], "ERROR: Tide gates need a TIDE_GATE_OPERATION_SCHEDULE card");
  EXPECT_EQ(grid.zb(2), -1.0f);

  support::make_tri_mesh(2, 1.0f, 0.0f);
  grid.indmap = Array1<int>(0, grid.ncells);
  grid.ncellsfull = grid.ncells;
  for (int k = 1; k <= grid.ncells; ++k) grid.indmap(k) = k;
  grid.zb.fill(-1.0f);
  struct Row {
    std::string cards;
    std::string error;
  };
  const std::vector<Row> rows = {
      {"TIDE_GATE 1 1 3 1 2 1 1 1 5 1\nTIDE_GATE_OPERATION_SCHEDULE 4 0\n",
       "ERROR: Tide gate 1 cell 3 has no face with direction code 4"},
      {"WEIR 2 1 2 5 7 1 1 1 3 1 1 0 2 1 0 1 1 0 2\n", "ERROR: Weir 1 cell 5 has no face with direction code 3"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.cards);
    STRUCT_RESET();
    cards(r.cards);
    lines = support::lines_of_stop([] { STRUCT_INIT(); });
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0], r.error);
    for (int c = 1; c <= grid.ncellsD; ++c) ASSERT_EQ(grid.zb(c), -1.0f) << c;
  }
}

// The summary lines, on the console and then in the log; rubble mounds are structures too.
TEST_F(StructureSetup, Summary) {
  struct Row {
    const char* name;
    int gates, weirs, culverts, mounds;
    std::vector<std::string> lines;
  };
  const std::vector<Row> rows = {
      {"none", 0, 0, 0, 0, {"  Structures                    OFF"}},
      {"mounds only", 0, 0, 0, 2, {"  Structures                    ON", "    Number of Rubble Mounds:  2"}},
      {"gates and a culvert",
       3,
       0,
       1,
       0,
       {"  Structures                    ON", "    Number of Tidal Gates:  3", "    Number of Culverts:  1"}},
      {"weirs, and 100 gates",
       100,
       12,
       0,
       0,
       {"  Structures                    ON", "    Number of Tidal Gates: **", "    Number of Weirs: 12"}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    dir.clear();
    console.clear();
    tidegates.ntidegates = r.gates;
    weirs.nweirs = r.weirs;
    culverts.nculverts = r.culverts;
    mounds.nrubblemounds = r.mounds;
    STRUCT_PRINT();
    EXPECT_EQ(console.lines(), r.lines);
    EXPECT_EQ(support::split_lines(dir.read("TAV_DIAG.txt")), r.lines);
  }
}

TEST_F(StructureSetup, DefaultsSetTheCountsOnly) {
  cards("TIDE_GATE 1 1 6 1 2 1 1 1 5 1\nRUBBLE_MOUND 1 1 6 1 0.4 1\n");
  STRUCT_DEFAULT();
  EXPECT_EQ(tidegates.ntidegates, 0);
  EXPECT_EQ(mounds.nrubblemounds, 0);
  EXPECT_EQ(tidegates.tg_cells.size(), 1);
}

// Whole runs: bad structures end the run with status 1 during set-up, before the first step.
class StructureRun : public support::RunFixture {
 protected:
  int run_cards(const std::string& cards) {
    return run({write_cards("s.tavcards", "TAV_VERSION 1.0\nHYDRO_TIMESTEP 60.0\nSIMULATION_DURATION 1\n" + cards +
                                              "END_PARAMETERS\n")});
  }
  bool started() const { return out().find("START OF SIMULATION") != std::string::npos; }
};

TEST_F(StructureRun, BadStructuresStopTheSetUp) {
  struct Row {
    std::string cards;
    std::string error;
  };
  const std::vector<Row> rows = {
      {"TIDE_GATE 1 1 5 1 2 1 1 1 0 1\nTIDE_GATE_OPERATION_SCHEDULE 4 0\n", "ERROR: Invalid cell ID:            5"},
      {"TIDE_GATE 1 1 2 1 2 1 1 1 0 1\n", "ERROR: Tide gates need a TIDE_GATE_OPERATION_SCHEDULE card"},
      {"TIDE_GATE 1 1 2 1 7 1 1 1 0 1\n", "ERROR: Invalid value for card TIDE_GATE: 7 (direction code of gate 1)"},
      {"RUBBLE_MOUND 1 1 2 1 0 1\n", "ERROR: Invalid value for card RUBBLE_MOUND: 0 (porosity of mound 1)"},
      {"CULVERT_BEGIN\nNUMBER_CULVERTS 1\nCELLS 1 2\nCULVERT_END\n", "ERROR: CULVERT_BEGIN block: WIDTH not given"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.cards);
    EXPECT_EQ(run_cards(r.cards), 1);
    EXPECT_TRUE(has_line(r.error)) << out();
    EXPECT_NE(read("TAV_DIAG.txt").find(r.error), std::string::npos);
    EXPECT_FALSE(started());
  }
  // The same structures, well formed, run.
  EXPECT_EQ(run_cards("TIDE_GATE 1 1 2 1 2 1 1 1 0 2\nTIDE_GATE_OPERATION_SCHEDULE 4 0\n"), 0) << out();
  EXPECT_TRUE(has_line("    Number of Tidal Gates:  1"));
  EXPECT_TRUE(started());
}

}  // namespace
}  // namespace tav
