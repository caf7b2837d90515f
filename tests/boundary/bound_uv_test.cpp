// The boundary terms of the u and v systems: each string kind on a momentum system as the
// assembly leaves it, dry cells, wall friction, cross-shore strings, and oblique faces of a
// turned, distorted mesh.
#include <gtest/gtest.h>
#include <omp.h>

#include <cmath>
#include <string>
#include <vector>

#include "flow_fixture.h"
#include "numerics/der_lib.h"

namespace tav::testing_boundary {
namespace {

// The coefficient a of a boundary face with D = visk hk dsxy = 0.5 x 2 x 1 and flux F.
float coef(float F) { return 1.0f + std::fmax(0.0f, -F); }

// A 3 x 3 basin of 10 m cells, 2 m deep, face viscosity 0.5, and a momentum system as the
// assembly might leave it: every acoef 7, su 1, sv 2, sp -3.
class BoundUV : public ::testing::Test {
 protected:
  void SetUp() override {
    make_uniform_cart(3, 3, 10.0f);
    flow_on_grid(2.0f);
    assemble();
  }
  void TearDown() override { bnd = BC_RECORDS{}; }
  static void assemble() {
    flow.visk.fill(0.5f);
    linsys.acoef.fill(7.0f);
    linsys.su.fill(1.0f);
    linsys.sv.fill(2.0f);
    linsys.sp.fill(-3.0f);
    linsys.spu.fill(0.0f);
    linsys.spv.fill(0.0f);
  }
  // Face flux F out of cell c through slot k, both sides.
  static void face_flux(int c, int k, float F) {
    flow.flux(c, k) = F;
    flow.flux(outside(c, k), grid.llec2llec(c, k)) = -F;
  }
};

TEST_F(BoundUV, CornerCellTakesTheTermsOfEveryFace) {
  // Cell (1, 1): its west face on a single water-level string (inflow), its south face on a tidal
  // string (outflow). Cell (3, 3): north and east faces, both on one string.
  const int c = cell(1, 1), d = cell(3, 3);
  add_record<WSE_BC>({{c, W}});
  add_record<TIDAL_BC>({{c, S}});
  add_record<MULTI_WSE_BC>({{d, N}, {d, E}});
  face_flux(c, W, -20.0f);  // un = -1: 1 m/s eastward into the cell
  face_flux(c, S, 10.0f);   // un = 0.5: out through the south face
  face_flux(d, N, 0.0f);
  face_flux(d, E, -4.0f);
  flow.u.fill(0.3f);
  flow.v.fill(-0.1f);
  BOUND_UV();
  const float aw = coef(-20.0f), as = coef(10.0f);
  EXPECT_EQ(flow.u(outside(c, W)), 1.0f);
  EXPECT_EQ(flow.v(outside(c, S)), -0.5f);
  // The tangential outside values are copies (equal depths).
  EXPECT_EQ(flow.v(outside(c, W)), -0.1f);
  EXPECT_EQ(flow.u(outside(c, S)), 0.3f);
  EXPECT_EQ(linsys.su(c), 1.0f + aw * 1.0f);
  EXPECT_EQ(linsys.sv(c), 2.0f + as * -0.5f);
  EXPECT_EQ(linsys.spu(c), -3.0f - aw - as);
  EXPECT_EQ(linsys.spv(c), linsys.spu(c));
  EXPECT_EQ(linsys.acoef(c, W), 0.0f);
  EXPECT_EQ(linsys.acoef(c, S), 0.0f);
  EXPECT_EQ(linsys.acoef(c, N), 7.0f);
  EXPECT_EQ(linsys.acoef(c, E), 7.0f);
  EXPECT_EQ(linsys.su(d), 1.0f + coef(-4.0f) * -0.2f);
  EXPECT_EQ(linsys.sv(d), 2.0f);
  EXPECT_EQ(linsys.spv(d), -3.0f - coef(0.0f) - coef(-4.0f));
  EXPECT_EQ(linsys.acoef(d, N), 0.0f);
  EXPECT_EQ(linsys.acoef(d, E), 0.0f);
  // A north/south face of a water-level string: the u equation gets the sink but no source.
  assemble();
  bnd = BC_RECORDS{};
  add_record<TIDAL_BC>({{cell(2, 3), N}});
  BOUND_UV();
  EXPECT_EQ(linsys.su(cell(2, 3)), 1.0f);
  EXPECT_EQ(linsys.spu(cell(2, 3)), -3.0f - coef(0.0f));
}

TEST_F(BoundUV, FluxStringImposesBothComponentsWhateverTheFlux) {
  const Pairs west = column(1, 1, 2, W);
  add_record<FLUX_BC>(west);
  face_flux(cell(1, 1), W, -6.0f);
  face_flux(cell(1, 2), W, 3.0f);
  flow.u(outside(cell(1, 1), W)) = 0.4f;
  flow.v(outside(cell(1, 1), W)) = 0.1f;
  flow.u(outside(cell(1, 2), W)) = -0.2f;
  flow.v(outside(cell(1, 2), W)) = 0.05f;
  BOUND_UV();
  EXPECT_EQ(linsys.su(cell(1, 1)), 1.0f + coef(-6.0f) * 0.4f);
  EXPECT_EQ(linsys.sv(cell(1, 1)), 2.0f + coef(-6.0f) * 0.1f);
  EXPECT_EQ(linsys.su(cell(1, 2)), 1.0f + coef(3.0f) * -0.2f);
  EXPECT_EQ(linsys.sv(cell(1, 2)), 2.0f + coef(3.0f) * 0.05f);
  EXPECT_EQ(linsys.spu(cell(1, 2)), -3.0f - coef(3.0f));
  EXPECT_EQ(linsys.acoef(cell(1, 2), W), 0.0f);
}

TEST_F(BoundUV, VelocityStringImposesOnlyWhereItFlowsIn) {
  MULTI_WSEVEL_BC& b = add_record<MULTI_WSEVEL_BC>(column(3, 1, 3, E));
  b.ubnd.fill(-0.6f);
  b.vbnd.fill(0.3f);
  flow.u.fill(0.25f);
  flow.v.fill(0.125f);
  const float fluxes[3] = {-2.0f, 0.0f, 5.0f};
  for (int j = 1; j <= 3; ++j) face_flux(cell(3, j), E, fluxes[j - 1]);
  flow.h(outside(cell(3, 2), E)) = 1.0f;
  BOUND_UV();
  const int in = cell(3, 1);
  EXPECT_EQ(flow.u(outside(in, E)), -0.6f);
  EXPECT_EQ(flow.v(outside(in, E)), 0.3f);
  EXPECT_EQ(linsys.su(in), 1.0f + coef(-2.0f) * -0.6f);
  EXPECT_EQ(linsys.sv(in), 2.0f + coef(-2.0f) * 0.3f);
  EXPECT_EQ(linsys.spu(in), -3.0f - coef(-2.0f));
  // Zero flux counts as outflow: zero gradient of the unit discharge, no term at all.
  for (int j : {2, 3}) {
    const int c = cell(3, j);
    const float ratio = 2.0f / flow.h(outside(c, E));
    EXPECT_EQ(flow.u(outside(c, E)), 0.25f * ratio) << j;
    EXPECT_EQ(flow.v(outside(c, E)), 0.125f * ratio) << j;
    EXPECT_EQ(linsys.su(c), 1.0f) << j;
    EXPECT_EQ(linsys.sv(c), 2.0f) << j;
    EXPECT_EQ(linsys.spu(c), -3.0f) << j;
    EXPECT_EQ(linsys.acoef(c, E), 0.0f) << j;
  }
}

// The damped single water-level boundary on the south faces: a face that does not flow out takes
// the local momentum balance with the velocity damping as its velocity.
TEST_F(BoundUV, DampedBoundaryBalancesStillAndInflowingFaces) {
  const int c = cell(2, 1);
  add_record<WSE_BC>(row(1, 1, 3, S));
  wind.windcurve_on = true;
  wind.tauwindcy = 1e-4f;
  for (int i = 1; i <= grid.ncellsD; ++i) {
    flow.dvx(i) = 0.001f * grid.x(i) * grid.x(i);
    flow.fc(i) = 1e-4f;
  }
  flow.u.fill(0.1f);
  flow.dpy.fill(0.002f);
  flow.vis.fill(0.3f);
  flow.uv.fill(0.2f);
  flow.vs.fill(0.05f);
  bnd.veldamping = 0.5f;
  float d2 = 0.0f;
  DERX_CELL(c, flow.dvx, d2);
  EXPECT_NE(d2, 0.0f);
  const float balance = (1e-4f + (-1e-4f * 0.1f - 0.002f - 0.3f * d2) * 2.0f) / (0.0025f * 0.2f + 0.5f) + 0.05f;
  struct Case {
    const char* what;
    float damping, F, v;
  };
  for (const Case& k : {Case{"still face", 0.5f, 0.0f, balance}, Case{"inflow", 0.5f, -3.0f, balance},
                        Case{"outflow: flux velocity", 0.5f, 4.0f, -0.2f},
                        Case{"no damping: flux velocity", 0.0f, -3.0f, 0.15f}}) {
    assemble();
    bnd.veldamping = k.damping;
    face_flux(c, S, k.F);
    BOUND_UV();
    EXPECT_FLOAT_EQ(flow.v(outside(c, S)), k.v) << k.what;
    EXPECT_FLOAT_EQ(linsys.sv(c), 2.0f + coef(k.F) * flow.v(outside(c, S))) << k.what;
    EXPECT_EQ(linsys.su(c), 1.0f) << k.what;
  }
}

// Without damping the single water-level string is exactly every other water-level string.
TEST_F(BoundUV, UndampedSingleLevelIsAnyWaterLevelString) {
  const Pairs faces = {{cell(1, 1), W}, {cell(1, 1), S}, {cell(2, 1), S}, {cell(3, 1), S}, {cell(3, 1), E}};
  const float F[5] = {-2.0f, 0.0f, 1.0f, -0.5f, 3.0f};
  for (int i = 0; i < 5; ++i) face_flux(faces[static_cast<size_t>(i)].first, faces[static_cast<size_t>(i)].second, F[i]);
  for (int i = 1; i <= grid.ncellsD; ++i) {
    flow.u(i) = 0.01f * i;
    flow.v(i) = -0.02f * i;
    flow.h(i) = 1.0f + 0.1f * i;
  }
  const FLOW_STATE start = flow;
  Array1<int> cells(5), slots(5);
  for (int i = 1; i <= 5; ++i) {
    cells(i) = faces[static_cast<size_t>(i - 1)].first;
    slots(i) = faces[static_cast<size_t>(i - 1)].second;
  }
  bnd.veldamping = 0.0f;
  BOUND_UV_WSE_DAMPED(5, cells, slots);
  const LINSYS_COEFS damped = linsys;
  const FLOW_STATE after = flow;
  assemble();
  flow = start;
  BOUND_UV_WSE(5, cells, slots);
  EXPECT_TRUE(linsys.acoef == damped.acoef && linsys.su == damped.su && linsys.sv == damped.sv &&
              linsys.sp == damped.sp);
  EXPECT_TRUE(flow.u == after.u && flow.v == after.v);
}

TEST_F(BoundUV, DryCellEndsPinnedWhateverTheStringsAdded) {
  const int c = cell(1, 2);
  add_record<WSE_BC>({{c, W}});
  add_record<FLUX_BC>({{cell(1, 1), W}});
  face_flux(c, W, -5.0f);
  flow.iwet(c) = 0;
  flow.u(c) = 0.7f;
  flow.v(c) = 0.2f;
  BOUND_UV();
  EXPECT_EQ(flow.u(c), 0.0f);
  EXPECT_EQ(flow.v(c), 0.0f);
  EXPECT_EQ(linsys.su(c), 0.0f);
  EXPECT_EQ(linsys.sv(c), 0.0f);
  EXPECT_EQ(linsys.sp(c), -1.0f);
  EXPECT_EQ(linsys.spu(c), -1.0f);
  EXPECT_EQ(linsys.spv(c), -1.0f);
  // A dry boundary cell gives its outside cell no velocity.
  EXPECT_EQ(flow.v(outside(c, W)), 0.0f);
}

TEST_F(BoundUV, WallFrictionActsAcrossDryNeighboursOnly) {
  const int c = cell(2, 2);
  flow.u.fill(0.4f);
  flow.v.fill(-0.3f);
  const float z = 0.001f, area = 10.0f * 2.0f;
  const float cd = std::pow(0.4f / std::log(5.0f / z), 2.0f);
  struct Case {
    const char* what;
    int dry;  // the neighbour made dry, 0 none
    bool on;
    float z0, du, dv;  // roughness length, the drops of spu and spv
  };
  const std::vector<Case> cases = {
      {"no dry neighbour", 0, true, z, 0, 0},
      {"east wall damps v", cell(3, 2), true, z, 0, cd * 0.3f * area},
      {"west wall damps v", cell(1, 2), true, z, 0, cd * 0.3f * area},
      {"north wall damps u", cell(2, 3), true, z, cd * 0.4f * area, 0},
      {"switched off", cell(2, 3), false, z, 0, 0},
      // A roughness beyond the wall distance: the log law is floored, the drag 0.16.
      {"rough wall", cell(2, 1), true, 20.0f, 0.16f * 0.4f * area, 0},
  };
  for (const Case& k : cases) {
    assemble();
    flow.iwet.fill(1);
    if (k.dry != 0) flow.iwet(k.dry) = 0;
    fric.wallfric = k.on;
    fricarr.z0b.fill(k.z0);
    BOUND_UV();
    EXPECT_FLOAT_EQ(linsys.spu(c), -3.0f - k.du) << k.what;
    EXPECT_FLOAT_EQ(linsys.spv(c), -3.0f - k.dv) << k.what;
    EXPECT_TRUE(std::isfinite(linsys.spu(c))) << k.what;
  }
}

TEST_F(BoundUV, OutsideCellWithoutDepthTakesThePlainCopy) {
  const int c = cell(2, 3);
  add_record<TIDAL_BC>({{c, N}});
  flow.u(c) = 0.35f;
  flow.h(outside(c, N)) = 0.0f;
  BOUND_UV();
  EXPECT_EQ(flow.u(outside(c, N)), 0.35f);
}

// An east/west string on the west column, forced by a wind stress along x. Where the current the
// balance gives flows in, the face imposes it; where it flows out, the outside cell copies the
// cell's velocity with no term. The current decides, not the face's flux: a face whose flux
// points the other way is treated alike (judged by the flux it would flip at every pass).
TEST_F(BoundUV, CrossShoreFacesFollowTheLongshoreCurrent) {
  for (const float stress : {2e-4f, -2e-4f}) {
    assemble();
    bnd = BC_RECORDS{};
    flow.iwet.fill(1);
    CROSS_SHORE_BC& b = add_record<CROSS_SHORE_BC>(column(1, 1, 3, W));
    wind.windcurve_on = true;
    wind.tauwindcx = stress;
    hydro.iter = 1;
    face_flux(cell(1, 1), W, -3.0f);
    face_flux(cell(1, 2), W, 2.0f);
    face_flux(cell(1, 3), W, -1.0f);
    flow.iwet(cell(1, 3)) = 0;
    fric.wallfric = false;  // the dry cell would be a wall of its neighbour
    flow.u.fill(0.3f);
    flow.v.fill(0.1f);
    BOUND_UV();
    // The current the balance gave: along the stress, the other component zero.
    EXPECT_GT(b.xsu(1) * stress, 0.0f);
    for (float v : b.xsv) EXPECT_EQ(v, 0.0f);
    const bool in = stress > 0.0f;  // a current along +x enters through a west face
    for (int j = 1; j <= 2; ++j) {
      const int c = cell(1, j);
      const float a = coef(j == 1 ? -3.0f : 2.0f);
      EXPECT_EQ(cross_shore_outflow(b, j), !in) << stress << " " << j;
      EXPECT_EQ(flow.u(outside(c, W)), in ? b.xsu(j) : 0.3f) << stress << " " << j;
      EXPECT_EQ(flow.v(outside(c, W)), 0.1f);
      EXPECT_EQ(linsys.su(c), in ? 1.0f + a * b.xsu(j) : 1.0f) << stress << " " << j;
      EXPECT_EQ(linsys.spu(c), in ? -3.0f - a : -3.0f) << stress << " " << j;
      EXPECT_EQ(linsys.spv(c), -3.0f);
      EXPECT_EQ(linsys.acoef(c, W), 0.0f);
    }
    // A dry cross-shore cell is left as the dry-cell step made it, its face coupled.
    const int dry = cell(1, 3);
    EXPECT_EQ(b.xsu(3), 0.0f);
    EXPECT_EQ(linsys.acoef(dry, W), 7.0f);
    EXPECT_EQ(linsys.spu(dry), -1.0f);
  }
}

// A turned, distorted triangle mesh: every edge face is oblique. A water-level string on one
// edge imposes the flux velocity along the normal on both components; the other edges are dry
// walls whose friction acts on the tangential speed.
TEST_F(BoundUV, ObliqueFacesOfADistortedMesh) {
  const Pairs west = turned_mesh_west_edge(5, 10.0f, 30.0f, 2.0f);
  add_record<WSE_BC>(west);
  bnd.veldamping = 1.0f;  // the damping acts on north/south and east/west faces only
  flow.visk.fill(0.5f);
  flow.u.fill(0.2f);
  flow.v.fill(-0.1f);
  for (const auto& [c, k] : edge_faces()) {
    bool open = false;
    for (const auto& p : west) open = open || (p.first == c && p.second == k);
    if (!open) flow.iwet(outside(c, k)) = 0;
  }
  linsys.acoef.fill(7.0f);
  linsys.su.fill(1.0f);
  linsys.sv.fill(2.0f);
  linsys.sp.fill(-3.0f);
  for (size_t i = 0; i < west.size(); ++i) {
    const auto [c, k] = west[i];
    flow.flux(c, k) = -1.0f - static_cast<float>(i);
  }
  const LINSYS_COEFS before = linsys;
  BOUND_UV();
  for (const auto& [c, k] : west) {
    const int nb = outside(c, k);
    const float F = flow.flux(c, k);
    const float un = F / (grid.ds(c, k) * 2.0f);
    EXPECT_FLOAT_EQ(flow.u(nb), grid.fnx(c, k) * un);
    EXPECT_FLOAT_EQ(flow.v(nb), grid.fny(c, k) * un);
    EXPECT_EQ(linsys.acoef(c, k), 0.0f);
  }
  // Every cell: its sources carry the terms of its open faces, its sinks those and the friction
  // of its walls.
  for (int c = 1; c <= grid.ncells; ++c) {
    float su = before.su(c), sv = before.sv(c), sp = before.sp(c), wall = 0.0f;
    for (int k = 1; k <= grid.ncface(c); ++k) {
      const int nb = outside(c, k);
      bool open = false;
      for (const auto& p : west) open = open || (p.first == c && p.second == k);
      if (open) {
        const float ak = 0.5f * 2.0f * grid.dsxy(c, k) + std::fmax(0.0f, -flow.flux(c, k));
        su += ak * flow.u(nb);
        sv += ak * flow.v(nb);
        sp -= ak;
      } else if (flow.iwet(nb) == 0) {
        const float fx = grid.fnx(c, k), fy = grid.fny(c, k);
        ASSERT_LT(std::fabs(fx), 0.999f);
        ASSERT_LT(std::fabs(fy), 0.999f);
        const float d = std::sqrt(grid.rx(c, k) * grid.rx(c, k) + grid.ry(c, k) * grid.ry(c, k));
        const float un = fx * 0.2f + fy * -0.1f;
        const float ut = std::hypot(0.2f - fx * un, -0.1f - fy * un);
        wall += std::pow(0.4f / std::log(d / 0.001f), 2.0f) * ut * grid.ds(c, k) * 2.0f;
      }
    }
    EXPECT_NEAR(linsys.su(c), su, 1e-5f * std::fabs(su)) << c;
    EXPECT_NEAR(linsys.sv(c), sv, 1e-5f * std::fabs(sv)) << c;
    EXPECT_NEAR(linsys.spu(c), sp - wall, 1e-5f * std::fabs(sp - wall)) << c;
    EXPECT_NEAR(linsys.spv(c), sp - wall, 1e-5f * std::fabs(sp - wall)) << c;
  }
}

// The parallel steps (dry cells and walls here, dry cells of the pressure correction) write only
// their own cell's row: the same bits whatever the number of threads.
// The momentum assembly may make the wet/dry and wall terms of the cells off the strings in its own
// pass; BOUND_UV then takes the string cells alone (each once, a corner cell of two strings too)
// and the system comes out the same bits.
TEST_F(BoundUV, CellsDoneAheadGiveTheSameSystem) {
  make_uniform_cart(9, 7, 10.0f);
  flow_on_grid(2.0f);
  add_record<WSE_BC>(column(9, 1, 7, E));
  add_record<FLUX_BC>(column(1, 2, 7, W));
  add_record<TIDAL_BC>({{cell(1, 1), W}, {cell(1, 1), S}, {cell(2, 1), S}});
  add_record<MULTI_WSEVEL_BC>({{cell(5, 7), N}, {cell(9, 7), N}});
  fric.wallfric = true;
  fricarr.z0b.fill(0.002f);
  for (int i = 1; i <= grid.ncells; ++i) {
    flow.iwet(i) = (i * 7) % 5 == 0 ? 0 : 1;
    flow.u(i) = 0.01f * static_cast<float>(i % 11) - 0.04f;
    flow.v(i) = -0.02f * static_cast<float>(i % 13) + 0.1f;
  }
  const FLOW_STATE start = flow;
  assemble();
  BOUND_UV();
  const LINSYS_COEFS whole = linsys;
  const FLOW_STATE after = flow;
  flow = start;
  assemble();
  const std::vector<unsigned char>& marks = bound_uv_string_cells();
  int marked = 0;
  for (int i = 1; i <= grid.ncells; ++i) {
    if (marks[static_cast<size_t>(i)] == 0) {
      bound_uv_cell(i);
    } else {
      ++marked;
    }
  }
  EXPECT_EQ(marked, 7 + 6 + 2 + 2 - 1);  // (9, 7) is on two strings
  BOUND_UV(true);
  EXPECT_TRUE(linsys.acoef == whole.acoef && linsys.su == whole.su && linsys.sv == whole.sv &&
              linsys.sp == whole.sp && linsys.spu == whole.spu && linsys.spv == whole.spv);
  EXPECT_TRUE(flow.u == after.u && flow.v == after.v);
}

TEST_F(BoundUV, SameResultsOnAnyNumberOfThreads) {
  make_uniform_cart(9, 7, 10.0f);
  flow_on_grid(2.0f);
  add_record<WSE_BC>(column(9, 1, 7, E));
  add_record<FLUX_BC>(column(1, 1, 7, W));
  for (int i = 1; i <= grid.ncells; ++i) {
    flow.iwet(i) = (i * 7) % 5 == 0 ? 0 : 1;
    flow.u(i) = 0.01f * static_cast<float>(i % 11);
    flow.v(i) = -0.02f * static_cast<float>(i % 13);
    flow.p(i) = 0.1f * static_cast<float>(i % 17);
  }
  auto run = [](int threads) {
    omp_set_num_threads(threads);
    assemble();
    BOUND_UV();
    LINSYS_COEFS uv = linsys;
    assemble();
    BOUND_PP();
    omp_set_num_threads(1);
    return std::make_pair(uv, linsys);
  };
  const FLOW_STATE start = flow;
  const auto one = run(1);
  flow = start;
  const auto four = run(4);
  for (const auto* p : {&one, &four}) ASSERT_EQ(p->first.spu.size(), grid.ncellsD);
  EXPECT_TRUE(one.first.spu == four.first.spu && one.first.spv == four.first.spv && one.first.su == four.first.su);
  EXPECT_TRUE(one.second.acoef == four.second.acoef && one.second.su == four.second.su &&
              one.second.sp == four.second.sp);
}

}  // namespace
}  // namespace tav::testing_boundary
