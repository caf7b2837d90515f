// Cell latitudes from the model-parameter file, the release of the flow state and the
// one-dimensional flow of a Cartesian grid.
#include <gtest/gtest.h>

#include <cmath>

#include "datafile/olva.h"
#include "grid/grid.h"
#include "hydro/hydro.h"
#include "run/run_control.h"
#include "support/cart_files.h"
#include "support/console.h"
#include "support/scratch.h"

namespace tav::testing {

using namespace support;


class FlowExtras : public ::testing::Test {
 protected:
  // A 2 x 3 Cartesian grid (I fastest) whose cell (1, 2), full-grid ID 3, is inactive.
  void SetUp() override {
    grid = GRID_DATA{};
    GRID_DEFAULT();
    hydro = HYDRO_PARAMS{};
    run_files = RUN_FILES{};
    CartFile c = all_active(2, 3);
    c.celltypes = {1, 1, 0, 1, 1, 1};
    grid.gridfile = scratch_.dir() + "bay_grid.h5";
    grid.telfile = scratch_.dir() + "bay.tel";
    grid.celltypesdset = "Grid/PROPERTIES/CellTypes";
    grid.depthdset = "Grid/Datasets/Depth";
    write_cart_file(grid.gridfile, c);
    ConsoleCapture quiet;
    READ_GRID_CART();
    HYDRO_ALLOC(grid.ncellsD, grid.nmaxfaces);
  }
  // A model-parameter file with the float property "Lats" (n values) in group "Cells".
  std::string write_lats(const std::string& name, const std::vector<float>& lats) {
    const std::string path = scratch_.dir() + name;
    hid_t f = -1, g = -1;
    EXPECT_GE(ovCreateFile(path, true, f), 0);
    EXPECT_GE(ovCreateGenericGroup(f, "Cells", g), 0);
    if (!lats.empty()) {
      EXPECT_GE(ovWriteFloatProperty(g, "Lats", static_cast<int>(lats.size()), lats.data(), -1), 0);
    }
    ovCloseFile(f);
    return path;
  }
  ScratchDir scratch_{"flow_extras"};
};

TEST_F(FlowExtras, CellLatitudesFromTheModelParameterFile) {
  ASSERT_EQ(grid.ncells, 5);
  run_files.mpfile = write_lats("bay_mp.h5", {1, 2, 3, 4, 5, 6});
  grid.latdset = "Cells/Lats";
  grid.avglat = 30.0f;
  ConsoleCapture c;
  READ_CELL_LATITUDES();
  EXPECT_TRUE(c.lines().empty());
  // The first stored latitude gives way to the second; ID 3 is inactive.
  const float want[] = {2, 2, 4, 5, 6};
  for (int k = 1; k <= 5; ++k) EXPECT_FLOAT_EQ(grid.celllat(k), want[k - 1]) << k;
  EXPECT_FLOAT_EQ(grid.avglat, 30.0f);

  // A file named on the card wins over the model-parameter file.
  grid.latfile = write_lats("lats.h5", {7, 8, 9, 10, 11, 12});
  READ_CELL_LATITUDES();
  EXPECT_FLOAT_EQ(grid.celllat(5), 12.0f);
}

TEST_F(FlowExtras, UnreadableLatitudesAreZero) {
  const std::vector<std::vector<float>> stored = {{}, {1, 2, 3}};  // none, too few
  for (const auto& lats : stored) {
    run_files.mpfile = write_lats("bay_mp.h5", lats);
    grid.latdset = "Cells/Lats";
    grid.avglat = 30.0f;
    ConsoleCapture c;
    READ_CELL_LATITUDES();
    EXPECT_EQ(c.lines(), std::vector<std::string>{"Error reading all Latitudes - setting latitude to zero."});
    EXPECT_FLOAT_EQ(grid.avglat, 0.0f);
    for (int k = 1; k <= grid.ncells; ++k) EXPECT_FLOAT_EQ(grid.celllat(k), 0.0f);
  }
}

TEST_F(FlowExtras, OneDimensionalFlowAveragesEachColumnsActiveCells) {
  FLOW_STATE& f = flow;
  // Cells 1..5 are IDs 1, 2, 4, 5, 6: column 1 holds cells 1 and 4, column 2 cells 2, 3 and 5.
  const float u[] = {1, 3, 6, 5, 9}, v[] = {0, -3, 0, 4, 3}, p[] = {10, 20, 30, 40, 60};
  for (int k = 1; k <= 5; ++k) {
    f.u(k) = u[k - 1];
    f.v(k) = v[k - 1];
    f.p(k) = p[k - 1];
  }
  float value = 2.5f;
  FLOW_MAKE_1D(value);  // MAKE_FLOW_1D 0: nothing changes
  EXPECT_FLOAT_EQ(f.u(1), 1.0f);
  EXPECT_FLOAT_EQ(f.uv(1), 0.0f);

  hydro.makeflow1d = 1;
  FLOW_MAKE_1D(value);
  EXPECT_FLOAT_EQ(value, 2.5f);
  for (int k : {1, 4}) {
    EXPECT_FLOAT_EQ(f.u(k), 3.0f);
    EXPECT_FLOAT_EQ(f.v(k), 2.0f);
    EXPECT_FLOAT_EQ(f.p(k), 25.0f);
    EXPECT_FLOAT_EQ(f.uv(k), std::sqrt(13.0f));
  }
  for (int k : {2, 3, 5}) {
    EXPECT_FLOAT_EQ(f.u(k), 6.0f);
    EXPECT_FLOAT_EQ(f.v(k), 0.0f);
    EXPECT_FLOAT_EQ(f.p(k), 110.0f / 3.0f);
    EXPECT_FLOAT_EQ(f.uv(k), 6.0f);
  }
  // Dummy cells keep their values.
  EXPECT_FLOAT_EQ(f.u(grid.ncells + 1), 0.0f);
}

TEST_F(FlowExtras, FlowFinishReleasesTheFlowState) {
  ASSERT_EQ(flow.u.size(), grid.ncellsD);
  FLOW_FINISH();
  EXPECT_EQ(flow.u.size(), 0);
  EXPECT_EQ(flow.iwet.size(), 0);
}

}  // namespace tav::testing
