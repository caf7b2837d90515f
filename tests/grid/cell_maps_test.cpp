// Maps between full-grid fields and active-cell fields, and the cell-ID check, on a telescoping
// 2 x 2 block whose north-east cell is inactive (full-grid IDs 1, 2, 3 active as cells 1, 2, 3).
#include <gtest/gtest.h>

#include "grid/grid.h"
#include "grid_fixture.h"
#include "hydro/hydro.h"
#include "support/tel_fixtures.h"

namespace tav::testing_grid {

class CellMaps : public GridTest {
 protected:
  void SetUp() override {
    GridTest::SetUp();
    // Full-grid IDs 1..4, the fourth inactive; the map is the reader's.
    write_tel(kInactiveCorner);
    READ_GRID_TEL();
    flow = FLOW_STATE{};
    flow.iwet.resize(grid.ncellsD);
    flow.iwet.fill(1);
  }
  Array1<float> field(std::initializer_list<float> values) {
    Array1<float> a(grid.ncellsD);
    a.fill(55.0f);  // dummy cells: never read, never written
    int k = 1;
    for (float v : values) a(k++) = v;
    return a;
  }
};

TEST_F(CellMaps, SpreadAndGatherScalars) {
  ASSERT_EQ(grid.ncellsfull, 4);
  ASSERT_EQ(grid.ncells, 3);
  flow.iwet(2) = 0;
  const Array1<float> src = field({1.5f, 2.5f, -999.0f});
  Array1<float> full;
  ACT2FULL_SCAL(src, full, 1);
  EXPECT_EQ(full.size(), 4);
  EXPECT_FLOAT_EQ(full(1), 1.5f);
  EXPECT_FLOAT_EQ(full(2), 2.5f);  // dry, written in mode 1
  EXPECT_FLOAT_EQ(full(4), -999.0f);

  // Gathering returns every active value, -999 included, and leaves the dummy cells alone.
  Array1<float> back = field({0.0f, 0.0f, 0.0f});
  FULL2ACT_SCAL(full, back);
  for (int k = 1; k <= grid.ncells; ++k) EXPECT_FLOAT_EQ(back(k), src(k));
  for (int k = grid.ncells + 1; k <= grid.ncellsD; ++k) EXPECT_FLOAT_EQ(back(k), 55.0f);

  // Any mode but 1 leaves dry cells without a value.
  ACT2FULL_SCAL(src, full, 0);
  EXPECT_FLOAT_EQ(full(1), 1.5f);
  EXPECT_FLOAT_EQ(full(2), -999.0f);
  EXPECT_FLOAT_EQ(full(4), -999.0f);
}

TEST_F(CellMaps, SpreadAndGatherPairs) {
  flow.iwet(3) = 0;
  const Array1<float> u = field({1, 2, 3}), v = field({-1, -2, -3});
  Array2<float> full;
  ACT2FULL_VEC(u, v, full, 0);
  ASSERT_EQ(full.size(), 8);
  // Pairs one after the other: (u, v) of cell 1, then of cell 2, ...
  const float want[] = {1, -1, 2, -2, -999, -999, -999, -999};
  for (int i = 0; i < 8; ++i) EXPECT_FLOAT_EQ(full.data()[i], want[i]) << i;

  ACT2FULL_VEC(u, v, full, 1);
  Array1<float> u2 = field({0, 0, 0}), v2 = field({0, 0, 0});
  FULL2ACT_VEC(full, u2, v2);
  for (int k = 1; k <= grid.ncells; ++k) {
    EXPECT_FLOAT_EQ(u2(k), u(k));
    EXPECT_FLOAT_EQ(v2(k), v(k));
  }
  EXPECT_FLOAT_EQ(u2(grid.ncells + 1), 55.0f);
}

TEST_F(CellMaps, CellIdsBecomeCellNumbers) {
  Array1<int> none;
  CHECK_CELL_ID(0, none);
  Array1<int> ids(3);
  ids(1) = 3;
  ids(2) = 1;
  ids(3) = 3;
  CHECK_CELL_ID(3, ids);
  EXPECT_EQ(ids(1), 3);
  EXPECT_EQ(ids(2), 1);
  EXPECT_EQ(ids(3), 3);
}

TEST_F(CellMaps, InactiveOrUnknownCellIdStops) {
  // The ID as a free-form item: a blank, then eleven columns.
  const std::pair<int, const char*> cases[] = {{4, "           4"}, {0, "           0"}, {5, "           5"},
                                               {-2, "          -2"}};
  for (const auto& [bad, item] : cases) {
    SCOPED_TRACE(bad);
    console_.clear();
    Array1<int> ids(2);
    ids(1) = 2;
    ids(2) = bad;
    const RunStop s = expect_stop([&] { CHECK_CELL_ID(2, ids); });
    EXPECT_TRUE(s.wait);
    EXPECT_EQ(console_lines(), (std::vector<std::string>{std::string("ERROR: Invalid cell ID: ") + item,
                                                         " Reference to inactive cell",
                                                         " Check all cell references including ",
                                                         " cell strings and structures.",
                                                         "Press any key to continue"}));
    EXPECT_EQ(ids(1), 2);  // replaced before the stop
  }
}

}  // namespace tav::testing_grid
