// Structure discharges against hydraulics, their terms in the pressure-correction and momentum
// systems, and the discharge output, on a 3 x 3 patch of 10 m cells (bed -1 m) whose middle cell
// 5 holds the gate or weir: with direction 2 its back neighbour is cell 4 and its front cell 6.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "boundary/boundary.h"
#include "core/fortran_format.h"
#include "grid/grid.h"
#include "hydro/hydro.h"
#include "hydro/linsys.h"
#include "processes/structures.h"
#include "services/run_records.h"
#include "support/cards.h"
#include "support/console.h"
#include "support/grids.h"
#include "support/scratch.h"

namespace tav {
namespace {

class StructureFlux : public ::testing::Test {
 protected:
  void SetUp() override {
    reset();
    support::make_uniform_cart(3, 3, 10.0f);
    grid.ncellsfull = grid.ncells;
    grid.indmap = Array1<int>(0, grid.ncells);
    for (int k = 1; k <= grid.ncells; ++k) grid.indmap(k) = k;
    grid.zb.fill(-1.0f);
    support::wetdry_state(5, true);
    flow.iwet.fill(1);
    level_everywhere(0.0f);
    flow.h.fill(1.0f);
    flow_time.dt = 10.0f;
  }
  void TearDown() override {
    reset();
    bnd = BC_RECORDS{};
    flow_time = FLOW_TIME{};
  }
  static void reset() { STRUCT_RESET(); }
  void structures(const std::string& text) {
    const auto refused = support::feed_cards(text, STRUCT_CARDS);
    ASSERT_TRUE(refused.empty());
    STRUCT_INIT();
    tidegates.tg_isopen.fill(1);
  }
  void level_everywhere(float eta) {
    for (int c = 1; c <= grid.ncellsD; ++c) flow.p(c) = 9.81f * eta;
  }
  void level(int c, float eta) { flow.p(c) = 9.81f * eta; }
  // The linear system zeroed, every acoef 1.
  void clear_system() {
    LINSYS_COEFS& L = linsys;
    L.su.fill(0.0f);
    L.sv.fill(0.0f);
    L.sp.fill(0.0f);
    L.spu.fill(0.0f);
    L.spv.fill(0.0f);
    L.acoef.fill(1.0f);
  }
  // Centred differences of a discharge by the level of cell c.
  static float slope(int c, const std::function<float()>& q) {
    const float p0 = flow.p(c), d = 1e-3f;
    flow.p(c) = p0 + 9.81f * d;
    STRUCT_FLUX();
    const float up = q();
    flow.p(c) = p0 - 9.81f * d;
    STRUCT_FLUX();
    const float down = q();
    flow.p(c) = p0;
    STRUCT_FLUX();
    return (up - down) / (2.0f * d);
  }
  support::ConsoleCapture console;
};

std::string gate(float cd1, float cd2, float opening, float bottom, int method = 1) {
  return "TIDE_GATE 1 1 5 1 2 " + std::to_string(cd1) + " " + std::to_string(cd2) + " " + std::to_string(opening) +
         " " + std::to_string(bottom) + " " + std::to_string(method) + "\nTIDE_GATE_OPERATION_SCHEDULE 4 0\n";
}

// A culvert from cell 1 to cell 9 (no faces shared), losses 0.5 in and 1.0 out at both ends.
std::string culvert(int type, int flap, float width, float height, float inv1, float inv2, float angle2 = 0.0f) {
  return "CULVERT 1 1 9 " + std::to_string(type) + " " + std::to_string(flap) + " " + std::to_string(width) + " " +
         std::to_string(height) + " " + std::to_string(inv1) + " " + std::to_string(inv2) +
         " 20 0.5 1.0 0.5 1.0 0.02 0.02 180 " + std::to_string(angle2) + "\n";
}

TEST_F(StructureFlux, GateDischarges) {
  struct Row {
    const char* name;
    float up, down;  // levels of cells 4 and 6
    float expected;  // q of cell 5
  };
  const std::vector<Row> rows = {
      {"orifice, bed at the sill", 1.0f, 0.5f, 1.87926f},
      // H = 0.5 m below the 1 m opening: the depth is the opening.
      {"depth below the opening", -0.5f, -0.7f, 0.6f * 4.429447f * 0.5f * std::sqrt(0.2f)},
      {"against the gate, column 2", 0.5f, 1.0f, -0.3f * 4.429447f * std::sqrt(0.5f)},
      {"equal levels", 0.3f, 0.3f, 0.0f},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    SetUp();
    structures(gate(0.6f, 0.3f, 1.0f, -1.0f));
    level(4, r.up);
    level(6, r.down);
    STRUCT_FLUX();
    EXPECT_NEAR(tidegates.tg_q(1), r.expected, 1e-5f * std::fabs(r.expected) + 1e-7f);
    EXPECT_TRUE(std::isfinite(tidegates.tg_dq1(1)) && std::isfinite(tidegates.tg_dq2(1)));
  }
  // Derivatives against centred differences: dq1 by the downstream level, dq2 by the upstream one.
  SetUp();
  structures(gate(0.6f, 0.3f, 1.0f, -1.0f));
  level(4, 1.0f);
  level(6, 0.5f);
  STRUCT_FLUX();
  const auto q = [] { return tidegates.tg_q(1); };
  const float dq1 = tidegates.tg_dq1(1), dq2 = tidegates.tg_dq2(1);
  EXPECT_NEAR(dq1, slope(6, q), 1e-3f * std::fabs(dq1));
  EXPECT_NEAR(dq2, slope(4, q), 1e-3f * std::fabs(dq2));
  // Reverse flow: downstream is the back side now.
  level(4, 0.5f);
  level(6, 1.0f);
  STRUCT_FLUX();
  EXPECT_NEAR(tidegates.tg_dq1(1), slope(4, q), 1e-3f * std::fabs(tidegates.tg_dq1(1)));
  EXPECT_NEAR(tidegates.tg_dq2(1), slope(6, q), 1e-3f * std::fabs(tidegates.tg_dq2(1)));
  // A closed cell passes nothing; a dry neighbour stops the cell.
  tidegates.tg_isopen(1) = 0;
  STRUCT_FLUX();
  EXPECT_EQ(tidegates.tg_q(1), 0.0f);
  EXPECT_EQ(tidegates.tg_dq2(1), 0.0f);
  tidegates.tg_isopen(1) = 1;
  flow.iwet(6) = 0;
  STRUCT_FLUX();
  EXPECT_EQ(tidegates.tg_q(1), 0.0f);
}

// At equal levels the square root's slope is infinite. Below a head of a micrometre the root goes
// on linearly to zero with the secant's slope there, so that float noise in the levels moves no
// more water than the noise itself; above it the law is exact, and the two meet at a micrometre.
TEST_F(StructureFlux, RootsGoOnLinearlyBelowAMicrometre) {
  structures(gate(0.6f, 0.6f, 1.0f, -1.0f) + culvert(1, 0, 1.0f, 1.0f, -1.0f, -1.0f));
  level_everywhere(0.5f);
  STRUCT_FLUX();
  const float cg = 0.6f * 4.429447f;
  EXPECT_EQ(tidegates.tg_q(1), 0.0f);
  EXPECT_NEAR(tidegates.tg_dq2(1), cg / 1e-3f, 1e-3f * cg / 1e-3f);
  EXPECT_EQ(tidegates.tg_dq1(1), -tidegates.tg_dq2(1));
  EXPECT_EQ(culverts.cv_q(1), 0.0f);
  EXPECT_TRUE(std::isfinite(culverts.cv_dq2(1)));
  EXPECT_LT(std::fabs(culverts.cv_dq2(1)), 1e4f);
  struct Row {
    float head, expected;
  };
  for (const Row& r : {Row{2.5e-7f, cg * 2.5e-7f / 1e-3f}, Row{1e-6f, cg * 1e-3f}, Row{4e-6f, cg * 2e-3f},
                       Row{1e-2f, cg * 0.1f}}) {
    SCOPED_TRACE(r.head);
    level_everywhere(0.0f);
    flow.p(6) = -9.81f * r.head;
    STRUCT_FLUX();
    EXPECT_NEAR(tidegates.tg_q(1), r.expected, 1e-3f * r.expected);
  }
}

TEST_F(StructureFlux, WeirDischarges) {
  // Crest at 0 m: cell 5's bed is raised to it. Free flow over 1 m of head tends to Cw sqrt(g) H^1.5.
  structures("WEIR 1 1 5 1 2 1 0.5443 0.5443 0.0 1\n");
  EXPECT_EQ(grid.zb(5), 0.0f);
  level(4, 1.0f);
  level(6, -0.9f);
  STRUCT_FLUX();
  EXPECT_NEAR(weirs.wr_q(1), 1.7048f, 1e-5f * 1.7048f);
  level(6, 1.0f);
  STRUCT_FLUX();
  EXPECT_EQ(weirs.wr_q(1), 0.0f);
  // Submerged flow, both slopes against differences.
  level(6, 0.8f);
  STRUCT_FLUX();
  const auto q = [] { return weirs.wr_q(1); };
  const float dq1 = weirs.wr_dq1(1), dq2 = weirs.wr_dq2(1);
  EXPECT_NEAR(dq1, slope(6, q), 1e-3f * std::fabs(dq1));
  EXPECT_NEAR(dq2, slope(4, q), 1e-3f * std::fabs(dq2));
}

// A dry neighbour stops a gate or weir; the discharge fades to that stop linearly over the last
// drying depth (0.05 m) of the upstream neighbour, so that a neighbour drained through the
// structure settles at the drying depth instead of drying and wetting in turn. At twice the
// drying depth and above the laws stand as they are. Beds -1 m, gate bottom and crest at the bed.
TEST_F(StructureFlux, DischargeFadesOverTheUpstreamNeighboursLastDryingDepth) {
  struct Row {
    const char* name;
    std::string cards;
    float up, down;  // levels of the upstream and downstream neighbours
    bool reverse;    // cell 6 upstream (flow against the structure's direction)
  };
  const std::string weir = "WEIR 1 1 5 1 2 1 1.0 1.0 -1.0 1\n";
  const std::string gt = gate(0.6f, 0.6f, 1.0f, -1.0f);
  const auto law_gate = [](float up, float down) {
    const float H = up + 1.0f;
    return std::min(1.0f, H) * 0.6f * 4.429447f * std::sqrt(up - down);
  };
  const auto law_weir = [](float up, float down) {
    const float H = up + 1.0f;
    return 3.132092f * std::pow(H, 1.5f) * (1.0f - std::exp(-8.5f * (up - down) / H));
  };
  const std::vector<Row> rows = {
      {"gate, neighbour 0.12 m deep", gt, -0.88f, -0.99f, false},
      {"gate, 0.08 m deep", gt, -0.92f, -0.99f, false},
      {"gate, 0.06 m deep, flow against it", gt, -0.94f, -0.99f, true},
      {"weir, 0.07 m deep", weir, -0.93f, -0.99f, false},
      {"weir, 0.3 m deep", weir, -0.7f, -0.99f, false},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    SetUp();
    structures(r.cards);
    const int upc = r.reverse ? 6 : 4, downc = r.reverse ? 4 : 6;
    level(upc, r.up);
    level(downc, r.down);
    STRUCT_FLUX();
    const bool g = tidegates.ntidegates > 0;
    const auto q = [g] { return g ? tidegates.tg_q(1) : weirs.wr_q(1); };
    const float law = (g ? law_gate(r.up, r.down) : law_weir(r.up, r.down)) * (r.reverse ? -1.0f : 1.0f);
    const float depth = r.up + 1.0f, fade = std::min(1.0f, (depth - 0.05f) / 0.05f);
    EXPECT_NEAR(q(), fade * law, 1e-4f * std::fabs(law));
    const float dq1 = g ? tidegates.tg_dq1(1) : weirs.wr_dq1(1), dq2 = g ? tidegates.tg_dq2(1) : weirs.wr_dq2(1);
    // The fade's own slope by the upstream level comes on top of the law's (the gate law's slope
    // is that of its root alone, q / 2 dh; the weir's is exact).
    const float dh = r.up - r.down;
    if (g) {
      EXPECT_NEAR(dq2, fade * law / (2.0f * dh) + (fade < 1.0f ? law / 0.05f : 0.0f), 1e-3f * std::fabs(dq2));
      EXPECT_NEAR(dq1, -fade * law / (2.0f * dh), 1e-3f * std::fabs(dq1));
    } else {
      EXPECT_NEAR(dq2, slope(upc, q), 2e-2f * std::fabs(dq2));
      EXPECT_NEAR(dq1, slope(downc, q), 2e-2f * std::fabs(dq1));
    }
  }
  // At the drying depth nothing passes, nor below it.
  for (const float up : {-0.951f, -0.97f}) {
    SetUp();
    structures(gt);
    level(4, up);
    level(6, -1.5f);
    STRUCT_FLUX();
    EXPECT_EQ(tidegates.tg_q(1), 0.0f);
  }
}

TEST_F(StructureFlux, CulvertDischarges) {
  const auto q = [] { return culverts.cv_q(1); };
  {
    SCOPED_TRACE("full barrel, outlet submerged");
    structures(culvert(1, 0, 1.0f, 1.0f, -1.0f, -1.0f));
    level(1, 0.7f);
    level(9, 0.2f);
    STRUCT_FLUX();
    EXPECT_NEAR(culverts.cv_q(1), 1.78463f, 1e-5f * 1.78463f);
    EXPECT_NEAR(culverts.cv_vel(1), 1.78463f / (3.1415927f * 0.25f), 1e-5f);
    EXPECT_NEAR(culverts.cv_dq1(1), slope(9, q), 1e-3f * std::fabs(culverts.cv_dq1(1)));
    EXPECT_NEAR(culverts.cv_dq2(1), slope(1, q), 1e-3f * std::fabs(culverts.cv_dq2(1)));
    // Reverse, through a flap gate: nothing, no velocity.
    SetUp();
    structures(culvert(1, 1, 1.0f, 1.0f, -1.0f, -1.0f));
    level(1, 0.2f);
    level(9, 0.7f);
    STRUCT_FLUX();
    EXPECT_EQ(culverts.cv_q(1), 0.0f);
    EXPECT_EQ(culverts.cv_vel(1), 0.0f);
    // A dry end: nothing passes, the barrel's velocity stays as computed.
    level(1, 0.7f);
    level(9, 0.2f);
    flow.iwet(9) = 0;
    STRUCT_FLUX();
    EXPECT_EQ(culverts.cv_q(1), 0.0f);
    EXPECT_EQ(culverts.cv_dq2(1), 0.0f);
    EXPECT_NEAR(culverts.cv_vel(1), 1.78463f / (3.1415927f * 0.25f), 1e-5f);
  }
  {
    SCOPED_TRACE("rectangular, free outfall: critical flow");
    SetUp();
    structures(culvert(2, 0, 2.0f, 2.0f, -1.0f, 0.0f));
    level(1, 0.5f);
    level(9, -0.5f);
    STRUCT_FLUX();
    EXPECT_NEAR(culverts.cv_q(1), 6.2632f, 1e-5f * 6.2632f);
    EXPECT_EQ(culverts.cv_dq1(1), 0.0f);
    // The slope is that of Qc by the flow depth, 0.6666 of the head over the inlet invert.
    EXPECT_NEAR(0.6666f * culverts.cv_dq2(1), slope(1, q), 1e-3f * culverts.cv_dq2(1));
  }
  {
    SCOPED_TRACE("rectangular, part full against the tailwater");
    SetUp();
    structures(culvert(2, 0, 2.0f, 2.0f, -1.0f, -1.0f));
    level(1, 0.5f);  // the flow depth is the inlet's, 0.6666 x 1.5 m
    level(9, -0.02f);
    STRUCT_FLUX();
    EXPECT_GT(culverts.cv_q(1), 0.0f);
    EXPECT_NEAR(culverts.cv_dq1(1), slope(9, q), 1e-3f * std::fabs(culverts.cv_dq1(1)));
    EXPECT_NEAR(culverts.cv_dq2(1), -culverts.cv_dq1(1), 1e-6f);
  }
  {
    SCOPED_TRACE("adverse barrel, inlet submerged below the outlet's top");
    SetUp();
    structures(culvert(2, 0, 1.0f, 1.0f, -3.0f, 0.0f));
    level(1, 0.5f);
    level(9, -0.5f);
    STRUCT_FLUX();
    EXPECT_EQ(culverts.cv_q(1), 0.0f);
    EXPECT_TRUE(std::isfinite(culverts.cv_dq2(1)));
  }
  {
    SCOPED_TRACE("circular barrel 1.5 diameters high, part full above the diameter");
    SetUp();
    structures(culvert(1, 0, 1.0f, 1.5f, -1.0f, -1.0f));
    EXPECT_TRUE(console.has_line("WARNING: Culvert 1 height differs from its diameter"));
    level(1, 0.9f);
    level(9, -0.5f);
    STRUCT_FLUX();
    EXPECT_TRUE(std::isfinite(culverts.cv_q(1)) && std::isfinite(culverts.cv_dq2(1)));
    EXPECT_GT(culverts.cv_q(1), 0.0f);
  }
}

// What the pressure-correction terms of method-1 cell 5 make of corrections d4, d6 (pressure
// units) of its back and front neighbours: the structure cell's own correction from its row, then
// the water the terms take out of cell 4 and put into cell 6 (m^3/s), in double so that the
// check adds no rounding of its own.
struct StructureExchange {
  double out4, in6;
};
StructureExchange exchange(double d4, double d6) {
  const LINSYS_COEFS& L = linsys;
  double ap = -L.sp(5), sum = L.su(5);
  for (int k = 1; k <= grid.ncface(5); ++k) {
    const int nb = grid.cell2cell(5, k);
    ap += L.acoef(5, k);
    sum += L.acoef(5, k) * (nb == 4 ? d4 : nb == 6 ? d6 : 0.0);
  }
  const double d5 = sum / ap;
  // The row of cell i: its structure terms are su, the sink and the coefficient towards cell 5.
  const auto inflow = [&](int i, double d) {
    for (int k = 1; k <= grid.ncface(i); ++k)
      if (grid.cell2cell(i, k) == 5) return L.su(i) + L.sp(i) * d + L.acoef(i, k) * (d5 - d);
    return 0.0;
  };
  return {-inflow(4, d4), inflow(6, d6)};
}

// A method-1 cell's discharge in the pressure-correction system, linearised by the levels of both
// its sides: the same water leaves the back neighbour and enters the front one whatever their
// corrections, the linear discharge is the law's at no correction, and each side's slope is at
// least the law's derivative by its level, at least the secant |q| / dh where both levels drive
// the discharge (so that levels never overshoot each other) and the law's own where only one does.
TEST_F(StructureFlux, PressureCorrectionTermsMoveTheSameWaterOutOfOneSideAndIntoTheOther) {
  struct Row {
    const char* name;
    std::string cards;
    float back, front;  // levels of cells 4 and 6
    bool both;          // both levels drive the discharge
  };
  const std::string weir = "WEIR 1 1 5 1 2 1 0.5443 0.4 0.0 1\n";
  const std::vector<Row> rows = {
      {"gate", gate(0.6f, 0.6f, 1.0f, -1.0f), 1.0f, 0.5f, true},
      {"gate, flow against it (column 2)", gate(0.6f, 0.3f, 1.0f, -1.0f), 0.5f, 1.0f, true},
      {"gate, levels 0.1 mm apart", gate(0.6f, 0.6f, 1.0f, -1.0f), 1.0f, 0.9999f, true},
      {"weir, free flow", weir, 1.0f, -0.9f, false},
      {"weir, drowned", weir, 1.0f, 0.9f, true},
      {"weir, flow against it", weir, 0.95f, 1.0f, true},
  };
  const float ds = 10.0f;
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    SetUp();
    structures(r.cards);
    level(4, r.back);
    level(6, r.front);
    level(5, 0.3f);  // the dry structure cell carries a level of its own
    STRUCT_FLUX();
    clear_system();
    STRUCT_COEF_PP();
    const bool gate_cell = tidegates.ntidegates > 0;
    const float q = gate_cell ? tidegates.tg_q(1) : weirs.wr_q(1);
    const float dq1 = gate_cell ? tidegates.tg_dq1(1) : weirs.wr_dq1(1);
    const float dq2 = gate_cell ? tidegates.tg_dq2(1) : weirs.wr_dq2(1);
    const float dback = std::fabs(q >= 0.0f ? dq2 : dq1), dfront = std::fabs(q >= 0.0f ? dq1 : dq2);
    // The terms are single precision: each carries a rounding of 1e-7 of its size (the sources
    // hold the structure cell's offset from its sides, large here, where it carries a level of
    // its own far from theirs).
    const double round = 1e-6 * (std::fabs(linsys.su(4)) + std::fabs(linsys.su(6)));
    const StructureExchange none = exchange(0.0, 0.0);
    const double qds = static_cast<double>(q) * ds;
    EXPECT_NEAR(none.out4, qds, 1e-5 * std::fabs(qds) + round);
    EXPECT_NEAR(none.in6, qds, 1e-5 * std::fabs(qds) + round);
    const double step = 1e-3 * 9.81;  // a millimetre
    const double ab = (exchange(step, 0.0).out4 - none.out4) / (ds * 1e-3);
    const double af = -(exchange(0.0, step).in6 - none.in6) / (ds * 1e-3);
    for (const auto& d : std::vector<std::pair<double, double>>{{0.02, 0.0}, {0.0, -0.03}, {0.05, 0.04}}) {
      const StructureExchange e = exchange(d.first, d.second);
      EXPECT_NEAR(e.out4, e.in6, 1e-6 * (ab + af) * ds + round) << d.first << " " << d.second;
    }
    EXPECT_GE(ab, 0.99 * dback);
    EXPECT_GE(af, 0.99 * dfront - 1e-6 * ab);
    const double secant = std::fabs(q) / std::fabs(r.back - r.front);
    if (r.both) {
      EXPECT_GE(std::min(ab, af), 0.99 * secant);
    } else {
      EXPECT_NEAR(ab, dback, 1e-2 * dback);
      EXPECT_LT(af, 4.01 * dfront + 1e-6 * ab);
    }
    for (const int c : {1, 2, 3, 7, 8, 9}) EXPECT_EQ(linsys.su(c), 0.0f);
  }
  // A closed gate changes nothing; a dry side passes nothing and couples nothing.
  SetUp();
  structures(gate(0.6f, 0.6f, 1.0f, -1.0f));
  level(4, 1.0f);
  level(6, 0.5f);
  tidegates.tg_isopen(1) = 0;
  STRUCT_FLUX();
  clear_system();
  STRUCT_COEF_PP();
  for (int c = 1; c <= grid.ncellsD; ++c) {
    EXPECT_EQ(linsys.su(c), 0.0f);
    EXPECT_EQ(linsys.sp(c), 0.0f);
  }
  tidegates.tg_isopen(1) = 1;
  flow.iwet(6) = 0;
  STRUCT_FLUX();
  clear_system();
  STRUCT_COEF_PP();
  for (int c = 1; c <= grid.ncellsD; ++c) {
    EXPECT_EQ(linsys.su(c), 0.0f);
    EXPECT_EQ(linsys.sp(c), 0.0f);
  }
  EXPECT_EQ(linsys.acoef(4, 2), 1.0f);  // the system's own coefficient towards cell 5 stays
}

// The dry structure cell's level is only the coupling's unknown. Whatever level it was left with
// (its initial level, or one from steps in which the structure stood still), the sides' rows carry
// the discharge alone at no correction: an offset there is an imbalance of the sides' water that
// the first outer iteration's residual counts, and metres of it fail the step.
TEST_F(StructureFlux, StructureCellLevelLeavesNoImbalanceOnItsSides) {
  for (const float left : {-3.0f, 0.3f, 5.0f}) {
    SCOPED_TRACE(left);
    SetUp();
    structures(gate(0.6f, 0.6f, 1.0f, -1.0f));
    level(4, 1.0f);
    level(6, 0.5f);
    level(5, left);
    STRUCT_FLUX();
    clear_system();
    STRUCT_COEF_PP();
    const float qds = tidegates.tg_q(1) * 10.0f;
    EXPECT_NEAR(linsys.su(4), -qds, 1e-5f * qds);
    EXPECT_NEAR(linsys.su(6), qds, 1e-5f * qds);
    EXPECT_NEAR(linsys.su(5), 0.0f, 1e-5f * qds);
    EXPECT_GT(flow.p(5), 9.81f * 0.5f);
    EXPECT_LT(flow.p(5), 9.81f * 1.0f);
  }
}

TEST_F(StructureFlux, CulvertAndMoundInThePressureCorrection) {
  structures(culvert(1, 0, 1.0f, 1.0f, -1.0f, -1.0f) + "RUBBLE_MOUND 1 1 5 1.0 0.4 3\n");
  level(1, 0.7f);
  level(9, 0.2f);
  flow.p1 = flow.p;
  flow.iwet1 = flow.iwet;
  flow.hheld1 = Array1<float>(grid.ncellsD);
  level(5, 0.1f);
  STRUCT_FLUX();
  clear_system();
  STRUCT_COEF_PP();
  const float Q = culverts.cv_q(1);
  EXPECT_EQ(linsys.su(1), -Q);
  EXPECT_EQ(linsys.su(9), Q);
  const float s = 100.0f / (10.0f * 9.81f) * 0.6f;
  EXPECT_FLOAT_EQ(linsys.sp(5), s);
  EXPECT_NEAR(linsys.su(5), 9.81f * 0.1f * s, 1e-6f);  // p - p1 of a level 0.1 m above the last
  // Three levels: (Wa p - Wb p1 + Wc p2) s.
  flow_time.iorder = 2;
  flow_time.ctime1 = 1.5f;
  flow_time.ctime2 = 2.0f;
  flow_time.ctime3 = 0.5f;
  flow.p2 = flow.p1;
  flow.iwet2 = flow.iwet1;
  flow.hheld2 = flow.hheld1;
  clear_system();
  STRUCT_COEF_PP();
  EXPECT_NEAR(linsys.su(5), (1.5f * 0.981f - 2.0f * 0.0f + 0.5f * 0.0f) * s, 1e-5f);
  // Dry at the level before, the cell held 0.3 m of water (its level then, carried from its
  // neighbours, was no water of its own): the storage starts from the water it held.
  flow_time.iorder = 1;
  flow.iwet1(5) = 0;
  flow.hheld1(5) = 0.3f;
  clear_system();
  STRUCT_COEF_PP();
  EXPECT_NEAR(linsys.su(5), 9.81f * (0.1f - (-1.0f + 0.3f)) * s, 1e-5f);
  // A dry mound cell stores nothing of its own.
  flow.iwet(5) = 0;
  clear_system();
  STRUCT_COEF_PP();
  EXPECT_EQ(linsys.sp(5), 0.0f);
}

TEST_F(StructureFlux, MomentumTermsOfAMethodOneGate) {
  structures(gate(0.6f, 0.6f, 1.0f, -1.0f));
  level(4, 1.0f);
  level(6, 0.5f);
  flow.h(6) = 1.5f;
  flow.h(8) = 0.0f;  // a zero-depth lateral neighbour
  flow.iwet(8) = 0;
  STRUCT_FLUX();
  clear_system();
  STRUCT_COEF_UV();
  const float q = tidegates.tg_q(1), ds = 10.0f;
  EXPECT_FLOAT_EQ(linsys.su(6), ds * q * q / 1.5f);  // the jet, east face, sign +1
  EXPECT_FLOAT_EQ(linsys.spu(6), -ds * q);            // with its inflow on the diagonal
  EXPECT_EQ(linsys.su(4), 0.0f);                      // water enters the gate from the back
  EXPECT_EQ(linsys.spu(4), 0.0f);  // its outflow is in the diagonal already: no second sink
  // The removed coefficient moves onto the tangential sink.
  for (const int nb : {4, 6}) EXPECT_EQ(linsys.spv(nb), -1.0f);
  for (const int nb : {2, 8}) {  // lateral (south, north): no water crosses, no jet, no sink
    EXPECT_EQ(linsys.sv(nb), 0.0f);
    EXPECT_EQ(linsys.spv(nb), 0.0f);
    EXPECT_EQ(linsys.spu(nb), -1.0f);
    EXPECT_TRUE(std::isfinite(linsys.su(nb)) && std::isfinite(linsys.sv(nb)));
  }
  for (int k = 1; k <= grid.ncface(5); ++k)
    EXPECT_EQ(linsys.acoef(grid.cell2cell(5, k), grid.llec2llec(5, k)), 0.0f);
  // Reverse flow: the jet goes west into cell 4, with the west face's sign.
  level(4, 0.5f);
  level(6, 1.0f);
  flow.h(4) = 1.5f;
  STRUCT_FLUX();
  clear_system();
  STRUCT_COEF_UV();
  const float qr = tidegates.tg_q(1);
  EXPECT_FLOAT_EQ(linsys.su(4), -ds * qr * qr / 1.5f);
  EXPECT_FLOAT_EQ(linsys.spu(4), ds * qr);
  EXPECT_EQ(linsys.su(6), 0.0f);
  EXPECT_EQ(linsys.spu(6), 0.0f);
}

TEST_F(StructureFlux, MomentumTermsOfAMethodOneWeirFacingNorth) {
  structures("WEIR 1 1 5 1 1 1 0.5443 0.5443 -1.0 1\n");
  level(2, 1.0f);
  level(8, 0.5f);
  STRUCT_FLUX();
  clear_system();
  STRUCT_COEF_UV();
  const float q = weirs.wr_q(1);
  ASSERT_GT(q, 0.0f);
  EXPECT_FLOAT_EQ(linsys.sv(8), 10.0f * q * q / 1.0f);
  EXPECT_EQ(linsys.su(8), 0.0f);
}

TEST_F(StructureFlux, ManningAtMethodTwoGates) {
  structures(gate(0.02f, 0.05f, 1.0f, -1.0f, 2));
  flow.uv.fill(0.5f);
  flow.h.fill(2.0f);
  flow.iwet(2) = 0;
  flow.h(2) = 0.0f;
  const auto F = [](float n) { return 0.5f * 100.0f * 9.81f * n * n / std::pow(2.0f, 0.33333f); };
  struct Row {
    float back, front, n;
  };
  for (const Row r : {Row{1.0f, 0.5f, 0.02f}, Row{0.5f, 1.0f, 0.05f}, Row{0.7f, 0.7f, 0.02f}}) {
    level(4, r.back);
    level(6, r.front);
    clear_system();
    STRUCT_COEF_UV();
    for (const int c : {4, 5, 6}) {
      EXPECT_FLOAT_EQ(linsys.spu(c), -F(r.n));
      EXPECT_FLOAT_EQ(linsys.spv(c), -F(r.n));
    }
    for (const int c : {1, 2, 3, 7, 8, 9}) EXPECT_EQ(linsys.spu(c), 0.0f);
  }
}

TEST_F(StructureFlux, CulvertJets) {
  struct Row {
    float angle2;  // degrees
    float cx, cy;  // expected direction of the jet at end 2
  };
  for (const Row r : {Row{0.0f, 1.0f, 0.0f}, Row{90.0f, 0.0f, 1.0f}, Row{-10.0f, 0.0f, 0.0f}, Row{370.0f, 0.0f, 0.0f}}) {
    SCOPED_TRACE(r.angle2);
    SetUp();
    structures(culvert(1, 0, 1.0f, 1.0f, -1.0f, -1.0f, r.angle2));
    level(1, 0.7f);
    level(9, 0.2f);
    STRUCT_FLUX();
    clear_system();
    STRUCT_COEF_UV();
    const float M = std::fabs(culverts.cv_vel(1) * culverts.cv_q(1));
    EXPECT_NEAR(linsys.su(9), r.cx * M, 1e-5f * M);
    EXPECT_NEAR(linsys.sv(9), r.cy * M, 1e-5f * M);
    const bool acts = r.cx != 0.0f || r.cy != 0.0f;
    EXPECT_FLOAT_EQ(linsys.spu(9), acts ? -culverts.cv_q(1) : 0.0f);
    EXPECT_EQ(linsys.su(1), 0.0f);
  }
}

// A two-cell mound (cells 5 and 6) in the momentum systems: its static terms rebuilt, sources
// holding the time term and the level gradient, drag on itself and half drag on the active
// neighbours outside it, once per shared face.
TEST_F(StructureFlux, RubbleMoundMomentumTerms) {
  structures("RUBBLE_MOUND 1 2 5 6 0.5 0.4 3\n");
  const float a = mounds.rm_forch_a(1), b = mounds.rm_forch_b(1);
  flow.uv.fill(0.2f);
  flow.h.fill(1.5f);
  flow.h1.fill(1.4f);
  flow.u1.fill(0.1f);
  flow.v1.fill(-0.1f);
  flow.dpx.fill(0.01f);
  flow.dpy.fill(0.02f);
  flow.su0.fill(7.0f);  // wind, say
  clear_system();
  linsys.su.fill(3.0f);
  STRUCT_COEF_UV();
  const float r = 1.4f * 100.0f / 10.0f;
  EXPECT_FLOAT_EQ(flow.sp0(5), -r);
  EXPECT_FLOAT_EQ(flow.su0(5), 0.1f * r);
  EXPECT_FLOAT_EQ(linsys.su(5), 0.1f * r - 0.01f * 1.5f * 100.0f);
  EXPECT_FLOAT_EQ(linsys.sv(5), -0.1f * r - 0.02f * 1.5f * 100.0f);
  const float F = (0.2f * b + a) * 9.81f * 1.5f * 100.0f;
  EXPECT_FLOAT_EQ(linsys.spu(5), -F);
  EXPECT_FLOAT_EQ(linsys.spv(6), -F);
  for (const int nb : {2, 4, 8, 3, 9}) EXPECT_FLOAT_EQ(linsys.spu(nb), -0.5f * F);
  EXPECT_EQ(linsys.spu(1), 0.0f);
  EXPECT_EQ(linsys.su(4), 3.0f);
  // Cell 6's east neighbour is a dummy cell: no half drag there.
  const int dummy = grid.cell2cell(6, 2);
  ASSERT_GT(dummy, grid.ncells);
  EXPECT_EQ(linsys.spu(dummy), 0.0f);
}

// The series files and culvert lines of one step, in a scratch working directory.
class StructureOutput : public StructureFlux {
 protected:
  void SetUp() override {
    StructureFlux::SetUp();
    old_ = std::filesystem::current_path();
    std::filesystem::current_path(dir_.path());
  }
  void TearDown() override {
    struct_work = STRUCT_WORK{};
    std::filesystem::current_path(old_);
    StructureFlux::TearDown();
  }
  static std::vector<std::string> file_lines(const std::string& name) {
    std::ifstream f(name);
    std::vector<std::string> lines;
    for (std::string l; std::getline(f, l);) lines.push_back(l);
    return lines;
  }
  support::ScratchDir dir_{"structout"};
  std::filesystem::path old_;
};

TEST_F(StructureOutput, SeriesFilesAndCulvertLines) {
  // Gates 1 and 2 (method 1, cells 5 and 2), gate 3 (method 2, cell 8); weirs of both methods.
  structures(
      "TIDE_GATE 3 1 2 3 5 2 8 1 1 1  2 0.6 0.6 1 -1 1  2 0.6 0.6 1 -1 1  2 0.6 0.6 1 -1 2\n"
      "TIDE_GATE_OPERATION_SCHEDULE 4 4 4 0 0 0\n"
      "WEIR 2 1 2 4 6 1 1  1 1 0.5 0.5 -1 1  1 1 0.5 0.5 -1 2\n" +
      culvert(1, 0, 1.0f, 1.0f, -1.0f, -1.0f) + "");
  tidegates.tg_q(1) = 1.5f;
  tidegates.tg_q(2) = -0.25f;
  weirs.wr_q(1) = 0.75f;
  flow.flux(8, 4) = -3.0f;   // into gate 3's cell across its back (west) face
  flow.flux(6, 3) = -2.0f;   // into weir 2's cell across its back (south) face
  culverts.cv_q(1) = 1.25f;
  flow_time.timesec = 1800.0f;
  STRUCT_WRITE();
  flow_time.timesec = 3600.0f;
  STRUCT_WRITE();
  const auto l107 = file_lines("fort.107");
  ASSERT_EQ(l107.size(), 4u);
  EXPECT_EQ(l107[0], list_item(0.5f) + list_item(15.0f));
  EXPECT_EQ(l107[1], list_item(0.5f) + list_item(-2.5f));
  EXPECT_EQ(l107[2], list_item(1.0f) + list_item(15.0f));
  EXPECT_EQ(file_lines("fort.207"), (std::vector<std::string>{list_item(0.5f) + list_item(3.0f),
                                                              list_item(1.0f) + list_item(3.0f)}));
  EXPECT_EQ(file_lines("fort.108")[0], list_item(0.5f) + list_item(7.5f));
  EXPECT_EQ(file_lines("fort.208")[0], list_item(0.5f) + list_item(2.0f));
  EXPECT_EQ(tidegates.tg_qsum(1), 15.0f);
  EXPECT_TRUE(console.has_line("   Culvert    1 Flow     1.25000 m^3/s"));
}

TEST_F(StructureOutput, CulvertLinesAndNoFilesWithoutGatesOrWeirs) {
  structures("CULVERT 2  1 9 1 0 1 1 -1 -1 20 0.5 1 0.5 1 0.02 0.02 180 0  3 7 2 0 1 1 -1 -1 20 0.5 1 0.5 1 0.02 0.02 0 0\n");
  culverts.cv_q(2) = 1.25f;
  STRUCT_WRITE();
  EXPECT_TRUE(console.has_line("   Culvert    2 Flow     1.25000 m^3/s"));
  for (const char* name : {"fort.107", "fort.207", "fort.108", "fort.208"})
    EXPECT_FALSE(std::filesystem::exists(name)) << name;
}

}  // namespace
}  // namespace tav
