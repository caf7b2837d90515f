// The structures in the flow step's wetting and drying, velocities and eddy viscosity, on small
// Cartesian basins of 10 m cells: the gate schedules over time, the wet flags of gate and weir
// cells, ponds that reach the boundary only through a structure, the water a structure cell
// holds, the velocities beside method-1 structures, and the viscosity around rubble mounds.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "boundary/boundary.h"
#include "grid/grid.h"
#include "hydro/hydro.h"
#include "processes/structures.h"
#include "services/run_records.h"
#include "support/cards.h"
#include "support/console.h"
#include "support/grids.h"

namespace tav {
namespace {

// An ni x nj basin whose full-grid IDs are its cell numbers, every bed at -1 m and every level
// (dummy cells too) at 0; the wetting and drying state with ponding on unless asked otherwise.
class StructureHooks : public ::testing::Test {
 protected:
  void basin(int ni, int nj, bool ponding = true) {
    ni_ = ni;
    STRUCT_RESET();
    support::make_uniform_cart(ni, nj, 10.0f);
    grid.ncellsfull = grid.ncells;
    grid.indmap = Array1<int>(0, grid.ncells);
    for (int k = 1; k <= grid.ncells; ++k) grid.indmap(k) = k;
    grid.zb.fill(-1.0f);
    support::wetdry_state(5, ponding);
    level_everywhere(0.0f);
  }
  int id(int i, int j) const { return (j - 1) * ni_ + i; }
  // Structure cards (cells by ID = cell number), then the set-up that converts and shapes.
  void structures(const std::string& text) {
    const auto refused = support::feed_cards(text, STRUCT_CARDS);
    ASSERT_TRUE(refused.empty());
    STRUCT_INIT();
  }
  void level_everywhere(float eta) {
    for (int c = 1; c <= grid.ncellsD; ++c) flow.p(c) = 9.81f * eta;
  }
  void level(int c, float eta) { flow.p(c) = 9.81f * eta; }
  void at_hour(float t) {
    flow_time.timehrs = t;
    flow_time.timesec = t * 3600.0f;
  }
  void TearDown() override {
    STRUCT_RESET();
    bnd = BC_RECORDS{};
    flow_time = FLOW_TIME{};
  }
  int ni_ = 0;
  support::ConsoleCapture console;
};

// Eight gates on the middle column of eight rows, one schedule each:
//  1 periodic (0, 12, 3); 2 periodic from 5 h (closed before it); 3 windows (5, 1) and (20, 2);
//  4 the same with a fifth, unpaired value (ignored; the next values are gate 8's); 5 always;
//  6 kind 0 and 7 kind 5, never; 8 periodic with a period of 0, never.
TEST_F(StructureHooks, SchedulesOverTime) {
  basin(3, 8);
  std::string gates = "TIDE_GATE 8 1 2 3 4 5 6 7 8 2 5 8 11 14 17 20 23 1 1 1 1 1 1 1 1\n";
  for (int g = 1; g <= 8; ++g) gates += "2 0.6 0.6 1 -1 1\n";
  structures(gates + "TIDE_GATE_OPERATION_SCHEDULE 1 1 2 2 4 0 5 1 3 6 10 15 15 15 15 18\n"
                     "0 12 3  5 12 3  5 1 20 2  5 1 20 2 30  0 0 3\n");
  struct Row {
    float t;
    std::vector<int> open;  // gates 1..8
  };
  const std::vector<Row> rows = {
      {0.0f, {1, 0, 0, 0, 1, 0, 0, 0}},    {3.0f, {1, 0, 0, 0, 1, 0, 0, 0}},
      {3.01f, {0, 0, 0, 0, 1, 0, 0, 0}},   {4.0f, {0, 0, 0, 0, 1, 0, 0, 0}},
      {5.0f, {0, 1, 1, 1, 1, 0, 0, 0}},    {5.5f, {0, 1, 1, 1, 1, 0, 0, 0}},
      {6.0f, {0, 1, 1, 1, 1, 0, 0, 0}},    {6.01f, {0, 1, 0, 0, 1, 0, 0, 0}},
      {8.0f, {0, 1, 0, 0, 1, 0, 0, 0}},    {11.9f, {0, 0, 0, 0, 1, 0, 0, 0}},
      {12.0f, {1, 0, 0, 0, 1, 0, 0, 0}},   {19.99f, {0, 1, 0, 0, 1, 0, 0, 0}},
      {20.0f, {0, 1, 1, 1, 1, 0, 0, 0}},   {22.0f, {0, 0, 1, 1, 1, 0, 0, 0}},
      {22.01f, {0, 0, 0, 0, 1, 0, 0, 0}},  {30.0f, {0, 1, 0, 0, 1, 0, 0, 0}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.t);
    at_hour(r.t);
    STRUCT_WETDRY();
    std::vector<int> open;
    for (int j = 1; j <= 8; ++j) open.push_back(tidegates.tg_isopen(j));
    EXPECT_EQ(open, r.open);
  }
}

// Kind 3 compares the mean level across all the front faces of the gate with the mean across all
// its back faces: every cell opens, or none.
TEST_F(StructureHooks, LevelScheduleOpensTheWholeGate) {
  basin(3, 2);
  structures("TIDE_GATE 1 2 2 5 1 1 2 0.6 0.6 1 -1 1\nTIDE_GATE_OPERATION_SCHEDULE 3 0\n");
  struct Row {
    float west1, west2, east1, east2;  // levels of cells 1, 4 (back) and 3, 6 (front)
    int open;
  };
  const std::vector<Row> rows = {
      {1.0f, 1.2f, 1.0f, 1.0f, 1},  // one back cell higher: the means differ
      {1.0f, 1.2f, 1.2f, 1.0f, 0},  // equal means
      {1.0f, 1.0f, 1.0f, 1.2f, 0},  // the front higher
  };
  for (const Row& r : rows) {
    level(1, r.west1);
    level(4, r.west2);
    level(3, r.east1);
    level(6, r.east2);
    STRUCT_WETDRY();
    EXPECT_EQ(tidegates.tg_isopen(1), r.open);
    EXPECT_EQ(tidegates.tg_isopen(2), r.open);
  }
}

// Method-1 cells pass their water by the discharge formula and are dry in every step, open or not;
// a method-2 cell is dry while its gate is closed and, open, wet when a wet neighbour's level is
// above its bed (raised to the gate bottom or weir crest) plus the drying depth.
TEST_F(StructureHooks, WetFlagsOfGateAndWeirCells) {
  basin(5, 5);
  const int g1 = id(2, 2), g2 = id(3, 3), w1 = id(4, 4), w2 = id(2, 4);
  structures("TIDE_GATE 2 1 2 " + std::to_string(g1) + " " + std::to_string(g2) +
             " 1 1  2 0.6 0.6 1 -1 1  2 0.6 0.6 1 0 2\n"
             "TIDE_GATE_OPERATION_SCHEDULE 4 2 0 2  0 1\n"
             "WEIR 2 1 2 " + std::to_string(w1) + " " + std::to_string(w2) + " 1 1  2 1 0.5 0.5 0 1  1 1 0.5 0.5 0 2\n");
  ASSERT_EQ(grid.zb(g2), 0.0f);
  ASSERT_EQ(grid.zb(w2), 0.0f);
  struct Row {
    float t, eta;  // hour, level of every cell but the method-2 ones, which stand at their bed
    int g2_wet, w2_wet;
  };
  const std::vector<Row> rows = {
      {0.5f, 2.0f, 1, 1},   // gate 2 open, deep water around
      {0.5f, 0.06f, 1, 1},  // above bed + drying depth
      {0.5f, 0.04f, 0, 0},  // below it
      {1.5f, 2.0f, 0, 1},   // gate 2 closed
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.t);
    SCOPED_TRACE(r.eta);
    at_hour(r.t);
    level_everywhere(r.eta);
    level(g2, 0.0f);
    level(w2, 0.0f);
    FLOW_WETDRY();
    EXPECT_EQ(flow.iwet(g1), 0);
    EXPECT_EQ(flow.iwet(w1), 0);
    EXPECT_EQ(flow.iwet(g2), r.g2_wet);
    EXPECT_EQ(flow.iwet(w2), r.w2_wet);
  }
  // A closed method-2 gate cell is dry however deep its own water.
  at_hour(1.5f);
  level_everywhere(2.0f);
  FLOW_WETDRY();
  EXPECT_EQ(flow.iwet(g2), 0);
}

// Without ponding, water that reaches the open boundary only through a gate, a weir or a culvert
// stays wet; without the structure it is a pond and dries.
TEST_F(StructureHooks, PondsJoinedThroughAStructureStayWet) {
  struct Row {
    const char* name;
    std::string cards;  // on a 7 x 3 basin: column 4 is a dry wall but for cell (4, 2)
    bool wall_gap;      // (4, 2) is water (else the wall is whole)
    int east_wet;       // wet cells of columns 5-7 after the pass
  };
  const std::vector<Row> rows = {
      {"no structure, whole wall", "", false, 0},
      {"method-1 gate in the wall", "TIDE_GATE 1 1 11 1 2 0.6 0.6 1 -1 1\nTIDE_GATE_OPERATION_SCHEDULE 0 0\n", true, 9},
      {"method-1 weir in the wall", "WEIR 1 1 11 1 2 1 0.5 0.5 -1 1\n", true, 9},
      {"culvert across the wall", "CULVERT 1 9 13 2 0 1 1 -1 -1 30 0.5 0.5 0.5 0.5 0.02 0.02 0 0\n", false, 9},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    basin(7, 3, false);
    for (int j = 1; j <= 3; ++j) grid.zb(id(4, j)) = 5.0f;
    if (r.wall_gap) grid.zb(id(4, 2)) = -1.0f;
    std::vector<std::pair<int, int>> west;
    for (int j = 1; j <= 3; ++j) west.emplace_back(id(1, j), 4);
    support::open_boundary(west);
    if (!r.cards.empty()) structures(r.cards);
    level_everywhere(1.0f);
    FLOW_WETDRY();
    int east = 0;
    for (int j = 1; j <= 3; ++j)
      for (int i = 5; i <= 7; ++i) east += flow.iwet(id(i, j));
    EXPECT_EQ(east, r.east_wet);
    EXPECT_EQ(flow.iwet(id(2, 2)), 1);
  }
}

// A structure cell that is kept dry holds its water, like any dry cell: a method-1 gate cell from
// the start, a method-2 cell from the step its gate closes.
TEST_F(StructureHooks, StructureCellsHoldTheirWater) {
  basin(3, 3);
  const int c = id(2, 2);
  structures("TIDE_GATE 2 1 2 5 8 1 1  2 0.6 0.6 1 -0.5 1  2 0.6 0.6 1 -0.5 2\n"
             "TIDE_GATE_OPERATION_SCHEDULE 4 2 0 2  0 1\n");
  level_everywhere(1.0f);
  at_hour(0.5f);
  FLOW_WETDRY();
  FLOW_WETDRY_START();
  EXPECT_EQ(flow.iwet(c), 0);
  EXPECT_FLOAT_EQ(flow.hheld(c), 1.5f);  // above its raised bed
  const int m2 = id(2, 3);
  EXPECT_EQ(flow.iwet(m2), 1);
  // Next step: the method-2 gate closes; the levels around it and its own have moved.
  flow.iwet1 = flow.iwet;
  flow.p1 = flow.p;
  flow.hheld1 = flow.hheld;
  level_everywhere(0.7f);
  level(m2, 0.8f);
  at_hour(1.5f);
  FLOW_WETDRY();
  EXPECT_EQ(flow.iwet(m2), 0);
  EXPECT_FLOAT_EQ(flow.hheld(m2), 1.5f);  // the water it had at the level before
  EXPECT_FLOAT_EQ(flow.hheld(c), 1.5f);
}

TEST_F(StructureHooks, NoEddyViscosityOnMoundFaces) {
  basin(4, 4);
  structures("RUBBLE_MOUND 2 1 3 6 11 12 1 0.4 1 1 0.4 2\n");
  flow.visk.fill(1.0f);
  STRUCT_EDDYVIS();
  for (const int c : {6, 11, 12}) {
    for (int k = 1; k <= grid.ncface(c); ++k) {
      EXPECT_EQ(flow.visk(c, k), 0.0f) << c << " " << k;
      EXPECT_EQ(flow.visk(grid.cell2cell(c, k), grid.llec2llec(c, k)), 0.0f) << c << " " << k;
    }
  }
  int untouched = 0;
  for (int c = 1; c <= grid.ncells; ++c)
    for (int k = 1; k <= grid.ncface(c); ++k) untouched += flow.visk(c, k) == 1.0f ? 1 : 0;
  // 16 cells of 4 faces, less the 12 faces of the three mound cells and the 9 faces by which
  // active cells outside the mounds face them.
  EXPECT_EQ(untouched, 64 - 12 - 9);
}

}  // namespace
}  // namespace tav
