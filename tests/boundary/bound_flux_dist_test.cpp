// Flux boundaries in the flow step: the discharge spread over the faces, the face fluxes from
// the outside velocities, and the outside cells of water-level strings.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "core/console.h"
#include "core/fortran_format.h"
#include "flow_fixture.h"
#include "support/scratch.h"

namespace tav::testing_boundary {
namespace {

// A 3 x 2 basin of 10 m cells, 2 m deep, with a flux boundary on the west faces of the two west
// cells, the inflow eastward.
class FluxDist : public ::testing::Test {
 protected:
  void SetUp() override {
    make_uniform_cart(3, 2, 10.0f);
    flow_on_grid(2.0f);
    diag_set_path(dir_.path("TAV_DIAG.txt"));
    diag_create();
  }
  void TearDown() override {
    diag_reset();
    bnd = BC_RECORDS{};
  }
  static FLUX_BC& west(float q, float dir = 0.0f) {
    FLUX_BC& b = add_record<FLUX_BC>(column(1, 1, 2, W));
    b.bndid = 7;
    b.qcur = q;
    b.inflowdir = dir;
    return b;
  }
  // The discharge entering through the faces of b, from the face fluxes.
  static float entering(const FLUX_BC& b) {
    float s = 0.0f;
    for (int i = 1; i <= b.nbcells; ++i) s -= flow.flux(b.bcells(i), b.bfaces(i));
    return s;
  }
  static void expect_mirrored(const FLUX_BC& b) {
    for (int i = 1; i <= b.nbcells; ++i) {
      const int c = b.bcells(i), k = b.bfaces(i);
      EXPECT_EQ(flow.flux(outside(c, k), grid.llec2llec(c, k)), -flow.flux(c, k));
    }
  }
  ScratchDir dir_{"fluxdist"};
};

TEST_F(FluxDist, OnePairTakesTheWholeDischarge) {
  for (float depth : {0.3f, 4.0f}) {
    bnd = BC_RECORDS{};
    FLUX_BC& b = add_record<FLUX_BC>(column(1, 2, 2, W));
    b.qcur = 12.0f;
    b.inflowdir = 30.0f;  // not normal to the face, but across it
    flow.hk(cell(1, 2), W) = depth;
    BOUND_FLUX_DIST();
    const int o = outside(cell(1, 2), W);
    EXPECT_FLOAT_EQ(flow.flux(cell(1, 2), W), -12.0f) << depth;
    expect_mirrored(b);
    // The outside velocity points along the inflow direction.
    EXPECT_NEAR(std::atan2(flow.v(o), flow.u(o)) * 57.29578f, 30.0f, 1e-3f);
    EXPECT_FLOAT_EQ(flow.u(o) * 10.0f * depth, 12.0f);
    EXPECT_EQ(flow.iwet(o), 1);
  }
}

TEST_F(FluxDist, SharesGoWithDepthToTheConveyancePower) {
  FLUX_BC& b = west(100.0f);
  flow.hk(cell(1, 1), W) = 1.0f;
  flow.hk(cell(1, 2), W) = 2.0f;
  BOUND_FLUX_DIST();
  const float q1 = -flow.flux(cell(1, 1), W), q2 = -flow.flux(cell(1, 2), W);
  EXPECT_NEAR(q2 / q1, 3.17554f, 3.2e-5f * 3.17554f);  // 2^(1 + 0.667)
  EXPECT_NEAR(entering(b), 100.0f, 1e-4f);
  // A smoother cell takes a larger share.
  fricarr.cmann(cell(1, 2)) = 0.0125f;
  BOUND_FLUX_DIST();
  EXPECT_NEAR(-flow.flux(cell(1, 2), W) / -flow.flux(cell(1, 1), W), 2.0f * 3.17554f, 1e-4f * 6.35f);
}

// On a turned, distorted triangle mesh every boundary face is oblique to the inflow direction
// and to the axes; the faces still carry the discharge asked for.
TEST_F(FluxDist, DischargeMatchesOnObliqueFaces) {
  const Pairs west_edge = turned_mesh_west_edge(6, 10.0f, 25.0f, 1.5f);
  for (const float dir : {25.0f, 60.0f, -10.0f}) {
    bnd = BC_RECORDS{};
    FLUX_BC& b = add_record<FLUX_BC>(west_edge);
    b.qcur = 55.0f;
    b.inflowdir = dir;
    for (int i = 1; i <= b.nbcells; ++i) flow.hk(b.bcells(i), b.bfaces(i)) = 1.0f + 0.3f * i;
    ConsoleCapture con;
    BOUND_FLUX_DIST();
    EXPECT_NEAR(entering(b), 55.0f, 55.0f * 1e-3f) << dir;
    EXPECT_TRUE(con.lines().empty()) << dir;
    expect_mirrored(b);
  }
}

TEST_F(FluxDist, NegativeDischargeLeavesTheModel) {
  FLUX_BC& b = west(-40.0f);
  ConsoleCapture con;
  BOUND_FLUX_DIST();
  EXPECT_FLOAT_EQ(entering(b), -40.0f);
  for (int i = 1; i <= 2; ++i) EXPECT_LT(flow.u(outside(b.bcells(i), W)), 0.0f);
  EXPECT_TRUE(con.lines().empty());
}

TEST_F(FluxDist, InflowDirectionOutOfTheModelIsWarnedOncePerStep) {
  FLUX_BC& b = west(100.0f, 180.0f);
  ConsoleCapture con;
  for (int iter = 1; iter <= 3; ++iter) BOUND_FLUX_DIST();
  // The discharge still enters, turned round.
  EXPECT_FLOAT_EQ(entering(b), 100.0f);
  EXPECT_GT(flow.u(outside(cell(1, 1), W)), 0.0f);
  const std::vector<std::string> lines = {
      " WARNING: Problem distributing flow at flux boundary ", "   Flux Boundary:   " + list_item(7),
      "   Specified Flux:  " + list_item(100.0f) + " m^3/s", "   Calculated Flux: " + list_item(entering(b)) + " m^3/s"};
  EXPECT_EQ(con.lines(), lines);
  const std::vector<std::string> log = split_lines(dir_.read("TAV_DIAG.txt"));
  EXPECT_EQ(std::count(log.begin(), log.end(), lines[0]), 1);
  // The next step warns again.
  con.clear();
  b.qsource = 1;
  b.qconst = 100.0f;
  flow_time.ramp = 1.0f;
  BOUND_UPDATE();
  BOUND_FLUX_DIST();
  EXPECT_EQ(con.lines(), lines);
}

TEST_F(FluxDist, FacesThatCannotCarryItCarryNothing) {
  struct Case {
    const char* what;
    float dir;
    bool dry;
  };
  for (const Case& c : {Case{"along the faces", 90.0f, false}, Case{"dry cells", 0.0f, true}}) {
    bnd = BC_RECORDS{};
    flow.iwet.fill(c.dry ? 0 : 1);
    FLUX_BC& b = west(30.0f, c.dir);
    ConsoleCapture con;
    BOUND_FLUX_DIST();
    for (int i = 1; i <= 2; ++i) {
      const int o = outside(b.bcells(i), W);
      EXPECT_EQ(flow.u(o), 0.0f) << c.what;
      EXPECT_EQ(flow.v(o), 0.0f) << c.what;
      EXPECT_EQ(flow.flux(b.bcells(i), W), 0.0f) << c.what;
      EXPECT_EQ(flow.iwet(o), c.dry ? 0 : 1) << c.what;
    }
    ASSERT_EQ(con.lines().size(), 4u) << c.what;
    EXPECT_EQ(con.lines()[3], "   Calculated Flux: " + list_item(0.0f) + " m^3/s") << c.what;
  }
  // No discharge, no warning.
  bnd = BC_RECORDS{};
  west(0.0f, 90.0f);
  ConsoleCapture con;
  BOUND_FLUX_DIST();
  EXPECT_TRUE(con.lines().empty());
}

TEST_F(FluxDist, FaceFluxesFollowTheOutsideVelocities) {
  FLUX_BC& b = west(0.0f);
  CROSS_SHORE_BC& x = add_record<CROSS_SHORE_BC>(row(2, 1, 3, N));
  flow.u.fill(0.5f);
  flow.v.fill(-0.25f);
  flow.iwet(cell(1, 2)) = 0;  // a dry flux cell
  flow.iwet(cell(3, 2)) = 0;  // a dry cross-shore cell
  BOUND_FLUX_FACES();
  EXPECT_EQ(flow.flux(cell(1, 1), W), 10.0f * 2.0f * -0.5f);
  EXPECT_EQ(flow.flux(cell(1, 2), W), 0.0f);
  EXPECT_EQ(flow.flux(cell(2, 2), N), 10.0f * 2.0f * -0.25f);
  EXPECT_EQ(flow.flux(cell(3, 2), N), 0.0f);
  expect_mirrored(b);
  for (int i = 1; i <= 3; ++i) {
    const int c = x.bcells(i);
    EXPECT_EQ(flow.flux(outside(c, N), S), -flow.flux(c, N));
  }
}

// A cross-shore face whose longshore current points out carries its cell's present velocity
// (the dummy's copy from the momentum terms is a pass old); one whose current points in keeps the
// current its dummy holds.
TEST_F(FluxDist, OutflowingCrossShoreFacesCarryTheirCellsVelocity) {
  CROSS_SHORE_BC& x = add_record<CROSS_SHORE_BC>(row(2, 1, 2, N));
  x.xsv(1) = 0.3f;   // out through the north face
  x.xsv(2) = -0.3f;  // in
  const int out = cell(1, 2), in = cell(2, 2);
  flow.v.fill(0.1f);  // the dummies' copies of an earlier pass
  flow.v(out) = 0.4f;
  flow.v(in) = 0.4f;
  flow.v(outside(in, N)) = -0.3f;
  BOUND_FLUX_FACES();
  EXPECT_EQ(flow.v(outside(out, N)), 0.4f);
  EXPECT_EQ(flow.flux(out, N), 10.0f * 2.0f * 0.4f);
  EXPECT_EQ(flow.v(outside(in, N)), -0.3f);
  EXPECT_EQ(flow.flux(in, N), 10.0f * 2.0f * -0.3f);
}

TEST_F(FluxDist, OutsideCellsCarryTheUnitDischarge) {
  // An east string; the dummy of cell (3, 2) has no depth, cell (3, 1) is dry.
  const Pairs east = column(3, 1, 2, E);
  Array1<int> cells(2), faces(2);
  for (int i = 1; i <= 2; ++i) {
    cells(i) = east[static_cast<size_t>(i - 1)].first;
    faces(i) = E;
  }
  flow.u.fill(0.5f);
  flow.v.fill(0.2f);
  struct Case {
    const char* what;
    int wet;
    float hout, u, v;
  };
  for (const Case& c : {Case{"equal depths copy", 1, 2.0f, 0.5f, 0.2f}, Case{"half the depth doubles", 1, 1.0f, 1.0f, 0.4f},
                        Case{"no depth outside: plain copy", 1, 0.0f, 0.5f, 0.2f},
                        Case{"dry cell: nothing", 0, 1.0f, 0.0f, 0.0f}}) {
    flow.iwet(cells(1)) = c.wet;
    flow.h(outside(cells(1), E)) = c.hout;
    BOUND_EXTRAP_UV(2, cells, faces);
    EXPECT_EQ(flow.u(outside(cells(1), E)), c.u) << c.what;
    EXPECT_EQ(flow.v(outside(cells(1), E)), c.v) << c.what;
    EXPECT_EQ(flow.u(outside(cells(2), E)), 0.5f) << c.what;
  }
}

}  // namespace
}  // namespace tav::testing_boundary
