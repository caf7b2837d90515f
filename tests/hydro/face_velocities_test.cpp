// The close of a step: clipping by the face velocities, the water level and dry cells, the
// flux-boundary check and the outside cells of water-level boundaries.
#include <gtest/gtest.h>
#include <omp.h>

#include <fstream>
#include <string>
#include <vector>

#include "boundary/boundary.h"
#include "core/fortran_format.h"
#include "grid/grid.h"
#include "hydro/hydro.h"
#include "services/run_records.h"
#include "support/console.h"
#include "support/grids.h"
#include "support/scratch.h"

namespace tav {
namespace {

// A closed 3 x 3 basin of 10 m cells, 2 m deep everywhere, at rest.
class FaceVel : public ::testing::Test {
 protected:
  void SetUp() override {
    omp_set_num_threads(2);
    support::make_uniform_cart(3, 3, 10.0f);
    hydro = HYDRO_PARAMS{};
    flow = FLOW_STATE{};
    HYDRO_ALLOC(grid.ncellsD, grid.nmaxfaces);
    flow.us.resize(grid.ncellsD);
    flow.vs.resize(grid.ncellsD);
    flow.h.fill(2.0f);
    flow.hk.fill(2.0f);
    flow.p.fill(9.81f * 0.5f);
    bnd = BC_RECORDS{};
  }
  void TearDown() override {
    omp_set_num_threads(1);
    bnd = BC_RECORDS{};
  }
  // Face flux of an outward normal velocity un through slot k of cell i, both sides.
  void face_velocity(int i, int k, float un) {
    flow.flux(i, k) = un * flow.hk(i, k) * grid.ds(i, k);
    flow.flux(grid.cell2cell(i, k), grid.llec2llec(i, k)) = -flow.flux(i, k);
  }
};

TEST_F(FaceVel, ClippedIntoRangeOfFaceVelocities) {
  // Slots 1 N, 2 E, 3 S, 4 W: east outward 1.0, west outward -0.8 (an inflow of 0.8 along x).
  face_velocity(5, 2, 1.0f);
  face_velocity(5, 4, -0.8f);
  struct Row {
    float u, v, ucut, vcut;
  };
  for (const Row& r : {Row{1.2f, 0.3f, 1.0f, 0.0f}, Row{-0.1f, -0.3f, 0.0f, 0.0f}, Row{0.6f, 0.0f, 0.6f, 0.0f}}) {
    flow.u(5) = r.u;
    flow.v(5) = r.v;
    flow.u(1) = r.u;  // no face flux at all: nothing survives
    flow.v(1) = r.v;
    VELFACE_ETA();
    EXPECT_EQ(flow.u(5), r.ucut) << r.u;
    EXPECT_EQ(flow.v(5), r.vcut) << r.v;
    EXPECT_EQ(flow.u(1), 0.0f);
    EXPECT_EQ(flow.v(1), 0.0f);
  }
  // A polygon mesh keeps its cell velocities.
  grid.npolycells = 1;
  flow.u(5) = 1.2f;
  VELFACE_ETA();
  EXPECT_EQ(flow.u(5), 1.2f);
}

TEST_F(FaceVel, WaterLevelDryCellsAndViscosityCopy) {
  flow.visk(4, 2) = 0.7f;
  flow.h(2) = hydro.hdry;  // exactly the drying depth: dry, though flagged wet
  flow.iwet(3) = 0;
  for (int i : {2, 3}) {
    flow.u(i) = flow.v(i) = flow.us(i) = flow.vs(i) = 0.4f;
  }
  VELFACE_ETA();
  EXPECT_EQ(flow.viskflow(4, 2), 0.7f);
  EXPECT_FLOAT_EQ(flow.eta(1), 0.5f);
  for (int i : {2, 3}) {
    EXPECT_EQ(flow.eta(i), -999.0f) << i;
    EXPECT_EQ(flow.u(i), 0.0f);
    EXPECT_EQ(flow.v(i), 0.0f);
    EXPECT_EQ(flow.us(i), 0.0f);
    EXPECT_EQ(flow.vs(i), 0.0f);
  }
}

TEST_F(FaceVel, FluxBoundaryMismatchWarns) {
  support::ScratchDir dir("facevel");
  diag_set_path(dir.path("TAV_DIAG.txt"));
  diag_create();
  bnd.nflux = 1;
  bnd.fluxbc = Array1<FLUX_BC>(1);
  FLUX_BC& r = bnd.fluxbc(1);
  r.bndid = 3;
  r.nbcells = 3;
  r.bcells = Array1<int>(3);
  r.bfaces = Array1<int>(3);
  for (int j = 1; j <= 3; ++j) {
    r.bcells(j) = 3 * j - 2;  // the west column
    r.bfaces(j) = 4;
  }
  // Inflow through the west faces: negative fluxes out of the boundary cells.
  auto inflow = [&](float total) {
    for (int j = 1; j <= 3; ++j) flow.flux(r.bcells(j), 4) = -total / 3.0f;
  };
  struct Row {
    float q, qc;
    bool warns;
  };
  for (const Row& w : {Row{100.0f, 100.2f, true}, Row{100.0f, 100.05f, false}, Row{100.0f, 99.8f, true},
                       Row{0.0f, 0.0f, false}, Row{0.0f, 0.3f, true}}) {
    r.qcur = w.q;
    inflow(w.qc);
    support::ConsoleCapture c;
    flux_boundary_check();
    if (!w.warns) {
      EXPECT_TRUE(c.lines().empty()) << w.q << " " << w.qc;
      continue;
    }
    const auto l = c.lines();
    ASSERT_EQ(l.size(), 4u) << w.q << " " << w.qc;
    EXPECT_EQ(l[0], " WARNING: Problem distributing flow at flux boundary ");
    EXPECT_EQ(l[1], "   Flux Boundary:   " + list_item(3));
    EXPECT_EQ(l[2], "   Specified Flux:  " + list_item(w.q) + " m^3/s");
    EXPECT_EQ(l[3].substr(0, 20), "   Calculated Flux: ");
    EXPECT_NEAR(std::stof(l[3].substr(20)), w.qc, 1e-4f);
  }
  std::ifstream f(dir.path("TAV_DIAG.txt"));
  int warnings = 0;
  for (std::string s; std::getline(f, s);) warnings += s == " WARNING: Problem distributing flow at flux boundary ";
  EXPECT_EQ(warnings, 3);
  diag_set_path("");
}

TEST_F(FaceVel, OutsideCellsOfWaterLevelBoundariesCarryUnitDischarge) {
  // An east water-level string over the three east cells; cell 6 dry, the dummy of cell 9
  // without depth (it takes the plain velocity: no unit discharge to match).
  bnd.nwse = 1;
  bnd.wsebc = Array1<WSE_BC>(1);
  WSE_BC& r = bnd.wsebc(1);
  r.nbcells = 3;
  r.bcells = Array1<int>(3);
  r.bfaces = Array1<int>(3);
  for (int j = 1; j <= 3; ++j) {
    r.bcells(j) = 3 * j;
    r.bfaces(j) = 2;
  }
  for (int j = 1; j <= 3; ++j) face_velocity(3 * j, 2, 0.5f);  // keeps u = 0.5 through the clipping
  for (int i = 1; i <= grid.ncells; ++i) {
    flow.u(i) = 0.5f;
    flow.v(i) = 0.0f;
  }
  flow.iwet(6) = 0;
  const int o3 = grid.cell2cell(3, 2), o6 = grid.cell2cell(6, 2), o9 = grid.cell2cell(9, 2);
  flow.h(o3) = 1.0f;
  flow.h(o6) = 1.0f;
  flow.h(o9) = 0.0f;
  flow.u(o9) = 7.0f;
  VELFACE_ETA();
  EXPECT_FLOAT_EQ(flow.u(o3), 1.0f);  // 0.5 m/s at 2 m carried by 1 m
  EXPECT_EQ(flow.u(o6), 0.0f);
  EXPECT_EQ(flow.u(o9), 0.5f);
  EXPECT_EQ(flow.v(o3), 0.0f);
  // Equal depths copy the velocity.
  flow.h(o3) = 2.0f;
  BOUND_EXTRAP_UV(r.nbcells, r.bcells, r.bfaces);
  EXPECT_EQ(flow.u(o3), 0.5f);
}

}  // namespace
}  // namespace tav
