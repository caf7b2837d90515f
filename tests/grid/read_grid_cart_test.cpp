// The Cartesian OLVA grid reader on grid files written with the raw HDF5 API.
#include <gtest/gtest.h>

#include <cmath>

#include <fstream>
#include <sstream>
#include <vector>

#include "grid/grid.h"
#include "grid_fixture.h"
#include "support/cart_files.h"

namespace tav::testing_grid {

class CartReader : public GridTest {
 protected:
  void SetUp() override {
    GridTest::SetUp();
    grid.gridfile = dir_ + "/bay_grid.h5";
    grid.telfile = dir_ + "/bay.tel";
    grid.celltypesdset = "Grid/PROPERTIES/CellTypes";
    grid.depthdset = "Grid/Datasets/Depth";
  }
  void read(const CartFile& c) {
    write_cart_file(grid.gridfile, c);
    READ_GRID_CART();
  }
  // Every active cell's neighbours point back to it, and every dummy cell to its owner only.
  void expect_consistent_neighbours() {
    for (int k = 1; k <= grid.ncells; ++k) {
      EXPECT_EQ(grid.indmap(grid.idmap(k)), k);
      for (int f = 1; f <= 4; ++f) {
        const int n = grid.cell2cell(k, f);
        ASSERT_GE(n, 1);
        ASSERT_LE(n, grid.ncellsD);
        EXPECT_EQ(grid.cell2cell(n, grid.iopface(f)), k) << "cell " << k << " face " << f;
        EXPECT_EQ(grid.idirface(k, f), f);
      }
    }
    for (int d = grid.ncells + 1; d <= grid.ncellsD; ++d) {
      int owners = 0;
      for (int f = 1; f <= 4; ++f) {
        EXPECT_EQ(grid.idirface(d, f), 0);
        owners += grid.cell2cell(d, f) != 0;
      }
      EXPECT_EQ(owners, 1) << "dummy " << d;
      EXPECT_EQ(grid.icol(d), 0);
      EXPECT_EQ(grid.jrow(d), 0);
      EXPECT_EQ(grid.ncface(d), 4);
    }
  }
  std::string log_text() const {
    std::ifstream f(dir_ + "/TAV_DIAG.txt");
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
  }
};

// The active cell at column i, row j.
int cell_at(int i, int j) { return grid.indmap((j - 1) * grid.ni + i); }

// A grid longer in x than in y is numbered column by column; files, dummy cells and caches keep
// the row-by-row order (filenum).
TEST_F(CartReader, ThreeByTwoAllActiveGrid) {
  read(all_active(3, 2));
  EXPECT_EQ(grid.ni, 3);
  EXPECT_EQ(grid.nj, 2);
  EXPECT_EQ(grid.ncellsfull, 6);
  EXPECT_EQ(grid.ncells, 6);
  EXPECT_EQ(grid.ncellsD, 16);  // 2 (ni + nj) edge faces
  EXPECT_EQ(grid.nmaxfaces, 4);
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 2; ++j) {
      const int k = cell_at(i, j);
      EXPECT_EQ(k, (i - 1) * 2 + j) << "column by column";
      EXPECT_EQ(grid.idmap(k), (j - 1) * 3 + i);
      EXPECT_EQ(file_cell_number(k), (j - 1) * 3 + i) << "files keep the rows";
      EXPECT_EQ(grid.icol(k), i);
      EXPECT_EQ(grid.jrow(k), j);
    }
  for (int d = 7; d <= 16; ++d) EXPECT_EQ(file_cell_number(d), d);
  const std::vector<int> cell_of = cells_in_file_order();
  for (int f = 1; f <= 16; ++f) EXPECT_EQ(file_cell_number(cell_of[static_cast<size_t>(f)]), f);
  // The south-west cell has its north neighbour, so its first dummy is the southern one.
  const int sw = cell_at(1, 1), se = cell_at(3, 1);
  EXPECT_EQ(grid.cell2cell(sw, 1), cell_at(1, 2));
  EXPECT_EQ(grid.cell2cell(sw, 2), cell_at(2, 1));
  EXPECT_EQ(grid.cell2cell(sw, 3), 7);
  EXPECT_EQ(grid.cell2cell(7, 1), sw);
  EXPECT_FLOAT_EQ(grid.x(7), grid.x(sw));
  EXPECT_FLOAT_EQ(grid.y(7), grid.y(sw) - grid.dy(sw));
  // Then its western dummy; the south-east cell (east edge) gets east and south ones.
  EXPECT_EQ(grid.cell2cell(sw, 4), 8);
  EXPECT_FLOAT_EQ(grid.x(8), -5.0f);
  EXPECT_EQ(grid.cell2cell(se, 2), 10);
  EXPECT_EQ(grid.cell2cell(se, 3), 11);
  // Bed elevation is the negated depth, and a dummy copies its owner's.
  EXPECT_FLOAT_EQ(grid.zb(cell_at(2, 2)), -1.5f);
  EXPECT_FLOAT_EQ(grid.zb(7), grid.zb(sw));
  expect_consistent_neighbours();
}

TEST_F(CartReader, ColumnWidthsAndCentresFromTheEdges) {
  CartFile c = all_active(3, 2);
  c.coordsi = {10.0, 30.0, 60.0};
  c.coordsj = {4.0, 10.0};
  read(c);
  const float width[] = {10, 20, 30}, centre[] = {5, 20, 45};
  for (int i = 1; i <= 3; ++i) {
    EXPECT_FLOAT_EQ(grid.dx(cell_at(i, 1)), width[i - 1]);
    EXPECT_FLOAT_EQ(grid.x(cell_at(i, 1)), centre[i - 1]);
  }
  EXPECT_FLOAT_EQ(grid.dy(cell_at(1, 1)), 4.0f);
  EXPECT_FLOAT_EQ(grid.dy(cell_at(1, 2)), 6.0f);
  EXPECT_FLOAT_EQ(grid.y(cell_at(1, 2)), 7.0f);
  // The geometry takes the sizes as they are.
  GRID_GEOM_TEL();
  EXPECT_FLOAT_EQ(grid.areap(cell_at(3, 2)), 180.0f);
}

TEST_F(CartReader, CellTypesOfZeroAndBelowAreInactive) {
  // 3 x 3 with the middle cell type 0 and the north-east corner type -1.
  CartFile c = all_active(3, 3);
  c.celltypes = {1, 1, 1, 1, 0, 1, 1, 1, -1};
  read(c);
  EXPECT_EQ(grid.ncells, 7);
  const int ids[] = {1, 2, 3, 4, 6, 7, 8};
  for (int k = 1; k <= 7; ++k) EXPECT_EQ(grid.idmap(k), ids[k - 1]);
  EXPECT_EQ(grid.indmap(5), 0);
  EXPECT_EQ(grid.indmap(9), 0);
  // Edge faces 12, less the one face each absent corner had on the edge (2), plus the four
  // faces towards the middle cell and the two towards the corner.
  EXPECT_EQ(grid.ncellsD, 7 + 10 + 4 + 2);
  expect_consistent_neighbours();
}

TEST_F(CartReader, GeometryInvariantsHoldWithUnevenSpacingAndHoles) {
  struct Case {
    const char* what;
    CartFile file;
    float domain_area;
  };
  CartFile uneven = all_active(3, 2);
  uneven.coordsi = {10.0, 30.0, 60.0};
  uneven.coordsj = {4.0, 10.0};
  CartFile holes = all_active(3, 3);
  holes.coordsi = {2.0, 5.0, 9.0};
  holes.coordsj = {1.0, 3.0, 6.0};
  holes.celltypes = {1, 1, 1, 1, 0, 1, 1, 1, -1};  // middle and north-east corner inactive
  const Case cases[] = {{"uneven columns and rows", uneven, 600.0f},
                        {"holes", holes, 54.0f - 6.0f - 12.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    read(c.file);
    GRID_GEOM_TEL();
    expect_grid_invariants(c.domain_area);
    // Neighbours across a face share the size along it: no cell of a Cartesian grid is joint.
    EXPECT_EQ(grid.njointcells, 0);
  }
}

TEST_F(CartReader, CellTypesAtTheRootWhenThePathHasNoGroup) {
  CartFile c = all_active(2, 2);
  c.celltypes_group = "/";
  grid.celltypesdset = "CellTypes";
  read(c);
  EXPECT_EQ(grid.ncells, 4);
  EXPECT_EQ(grid.ncellsD, 12);
}

TEST_F(CartReader, CellCountThatIsNotColumnsTimesRowsStops) {
  diag_set_path(dir_ + "/TAV_DIAG.txt");
  CartFile c = all_active(3, 2);
  c.celltypes.pop_back();
  const RunStop s = expect_stop([&] { read(c); });
  EXPECT_TRUE(s.wait);
  const std::vector<std::string> report = {
      "MAPPING ERROR: Grid structure is not understood by this code",
      "ERROR: Grid/PROPERTIES/CellTypes has 5 values for 3 columns (Grid/CoordsI) by 2 rows (Grid/CoordsJ)", "  Grid file: " + grid.gridfile};
  std::vector<std::string> console = report;
  console.push_back("Press any key to continue.");
  EXPECT_EQ(console_lines(), console);
  EXPECT_EQ(log_text(), report[0] + "\n" + report[1] + "\n" + report[2] + "\n");
}

TEST_F(CartReader, IsolatedActiveCellStopsWithItsColumnAndRow) {
  diag_set_path(dir_ + "/TAV_DIAG.txt");
  // 3 x 4: a connected bottom row, and cell (2, 3) alone among inactive cells.
  CartFile c = all_active(3, 4);
  c.celltypes = {1, 1, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0};
  const RunStop s = expect_stop([&] { read(c); });
  EXPECT_TRUE(s.wait);
  EXPECT_EQ(console_lines(), (std::vector<std::string>{"ERROR: Invalid ocean cell at i=     2 j=     3",
                                                       " Press <RETURN> to continue..."}));
  EXPECT_EQ(log_text(), "ERROR: Invalid ocean cell at i=     2 j=     3\n");
}

TEST_F(CartReader, UnreadableGridFilesStopNamingWhatIsMissing) {
  struct Case {
    const char* what;
    void (*edit)(CartFile&);
    std::string line;
  };
  const Case cases[] = {
      {"no cell-types group", [](CartFile& c) { c.celltypes_group.clear(); }, "ERROR: Could not open group Grid/PROPERTIES/"},
      {"cell types of the wrong class", [](CartFile& c) { c.celltypes_as_floats = true; },
       "ERROR: Could not read Grid/PROPERTIES/CellTypes"},
      {"no coordinates", [](CartFile& c) { c.coords_group = "Other"; }, "ERROR: Could not read Grid/CoordsI"},
      {"no bathymetry", [](CartFile& c) { c.depth_group.clear(); },
       "ERROR: Could not open bathymetry dataset Grid/Datasets/Depth"},
      {"short bathymetry", [](CartFile& c) { c.depth.pop_back(); },
       "ERROR: Bathymetry dataset Grid/Datasets/Depth has 5 values for 6 grid cells"},
      {"columns that do not increase", [](CartFile& c) { c.coordsi = {10.0, 30.0, 30.0}; },
       "ERROR: CoordsI does not increase at position 3"},
      {"a row of no height", [](CartFile& c) { c.coordsj = {0.0, 10.0}; },
       "ERROR: CoordsJ does not increase at position 1"},
      {"a depth that is not a number", [](CartFile& c) { c.depth[4] = std::nanf(""); },
       "ERROR: Depth of cell 5 in Grid/Datasets/Depth is not a finite number"},
      {"an infinite last edge", [](CartFile& c) { c.coordsi.back() = HUGE_VAL; },
       "ERROR: CoordsI does not increase at position 3"},
      {"not an OLVA file", [](CartFile& c) { c.olva_signature = false; },
       "ERROR: Could not open grid file: " + dir_ + "/bay_grid.h5"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    console_.clear();
    CartFile c = all_active(3, 2);
    k.edit(c);
    const RunStop s = expect_stop([&] { read(c); });
    EXPECT_EQ(s.status, 1);
    const std::vector<std::string> lines = console_lines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0], k.line);
  }
}

TEST_F(CartReader, MissingGridFileAndMissingBathymetryCardStop) {
  const RunStop s = expect_stop([] { READ_GRID_CART(); });
  EXPECT_EQ(s.status, 1);
  EXPECT_EQ(console_lines()[0], "ERROR: Could not open grid file: " + dir_ + "/bay_grid.h5");

  console_.clear();
  grid.depthdset.clear();
  expect_stop([&] { read(all_active(2, 2)); });
  EXPECT_EQ(console_lines()[0], "ERROR: No bathymetry dataset given (card BATHYMETRY_DATASET)");
}

TEST_F(CartReader, GridWithoutActiveCellsStops) {
  CartFile c = all_active(2, 2);
  c.celltypes = {0, -1, 0, 0};
  expect_stop([&] { read(c); });
  EXPECT_EQ(console_lines()[0], "ERROR: Grid has no active cells");
}

}  // namespace tav::testing_grid
