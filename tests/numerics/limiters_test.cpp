// Limiter functions, directional and face-based limiters, and least-squares coefficients.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>

#include "numerics_fixture.h"

namespace tav {
namespace {

using namespace testing_num;

TEST(SlopeFunctions, Table) {
  const float inf = std::numeric_limits<float>::infinity();
  const SlopeFn four[] = {SLOPE_MINMOD, SLOPE_VAN_LEER, SLOPE_VAN_ALBADA, SLOPE_MUSCL};
  const float at3[] = {0.5f, 0.75f, 0.6f, 1.0f};
  for (int i = 0; i < 4; ++i) {
    EXPECT_NEAR(four[i](3.0f), at3[i], 1e-6f) << i;
    EXPECT_NEAR(four[i](1.0f), 1.0f, 1e-6f) << i;
    for (float r : {0.0f, -0.5f, -3.0f}) EXPECT_EQ(four[i](r), 0.0f) << i << " r " << r;
    EXPECT_EQ(four[i](inf), 0.0f) << i;
    EXPECT_EQ(four[i](-inf), 0.0f) << i;
    EXPECT_EQ(four[i](std::nanf("")), 0.0f) << i;
  }
  EXPECT_FLOAT_EQ(SLOPE_BJ(0.4f), 0.4f);
  EXPECT_FLOAT_EQ(SLOPE_BJ(2.0f), 1.0f);
  EXPECT_EQ(SLOPE_BJ(-1.0f), 0.0f);
  EXPECT_FLOAT_EQ(SLOPE_BJV(0.0f), 0.001f / 2.001f);
  EXPECT_FLOAT_EQ(SLOPE_BJV(1.0f), 3.001f / 4.001f);
  EXPECT_FLOAT_EQ(SLOPE_BJV(2.0f), 1.0f);
  float best = 0.0f, at = 0.0f;
  for (float r = 2.0f; r < 10.0f; r += 0.001f) {
    if (SLOPE_BJV(r) > best) {
      best = SLOPE_BJV(r);
      at = r;
    }
  }
  EXPECT_NEAR(best, 1.094f, 1e-3f);
  EXPECT_NEAR(at, 4.83f, 0.02f);
}

TEST(LimitSlope, LinearFieldUnchangedOnUniformAndStretchedRows) {
  for (int stretched : {0, 1}) {
    if (stretched) {
      make_cart({3.0f, 5.0f, 8.0f, 13.0f, 9.0f, 6.0f}, {4.0f, 7.0f, 11.0f, 6.0f});
    } else {
      make_uniform_cart(6, 4, 10.0f);
    }
    init_numerics(1, 1);
    const Array1<float> phi = sample([](float x, float y) { return 1.0f + 0.3f * x - 0.2f * y; });
    for (int code = 1; code <= 4; ++code) {
      Array1<float> gx(grid.ncellsD), gy(grid.ncellsD), lx(grid.ncellsD), ly(grid.ncellsD);
      GRADXY(phi, 0, 1, 0, gx, gy);
      GRADXY(phi, 0, 1, code, lx, ly);
      for (int c = 1; c <= grid.ncells; ++c) {
        EXPECT_NEAR(lx(c), gx(c), 1e-5f) << "code " << code << " cell " << c;
        EXPECT_NEAR(ly(c), gy(c), 1e-5f) << "code " << code << " cell " << c;
      }
    }
  }
}

TEST(LimitSlope, ExtremumInXZeroesOnlyTheXGradient) {
  make_uniform_cart(5, 5, 10.0f);
  init_numerics(1, 2);
  // A ridge along x = 25 (the middle column) on a slope in y.
  const Array1<float> phi = sample([](float x, float y) { return -0.01f * (x - 25.0f) * (x - 25.0f) + 0.2f * y + 0.03f * x; });
  const int c = 13;  // centre cell, a local maximum along its row
  ASSERT_GT(phi(c), phi(12));
  ASSERT_GT(phi(c), phi(14));
  for (int code = 1; code <= 4; ++code) {
    Array1<float> gx(grid.ncellsD), gy(grid.ncellsD);
    GRADXY(phi, 0, 1, code, gx, gy);
    EXPECT_EQ(gx(c), 0.0f) << code;
    EXPECT_NEAR(gy(c), 0.2f, 1e-5f) << code;
  }
  // The vector form limits v by v's own ratios: here v is linear and keeps its gradient.
  const Array1<float> v = sample([](float x, float) { return 0.1f * x; });
  Array1<float> ux(grid.ncellsD), uy(grid.ncellsD), vx(grid.ncellsD), vy(grid.ncellsD);
  GRADXYVEC(phi, v, 0, 1, 1, ux, uy, vx, vy);
  EXPECT_EQ(ux(c), 0.0f);
  EXPECT_NEAR(vx(c), 0.1f, 1e-6f);
}

TEST(LimitSlope, JointCellUsesFarthestEastValueAndMeshIsUntouched) {
  // A 10 m cell (1) with two 5 m east neighbours (2 north half, 3 south half).
  make_tel(
      "east step\n0 0 0 3\n"
      "1  5.0 5.0 10 10  0 0 2 3 0 0 0 0  1.0\n"
      "2 12.5 7.5  5  5  0 0 0 0 3 0 1 0  1.0\n"
      "3 12.5 2.5  5  5  2 0 0 0 0 0 1 0  1.0\n");
  init_numerics(1, 1);
  ASSERT_EQ(grid.njointcells, 3);
  Array1<float> phi(grid.ncellsD);
  phi.fill(1.0f);
  phi(1) = 1.0f;
  const int west = [] {
    for (int k = 1; k <= grid.ncface(1); ++k)
      if (grid.idirface(1, k) == 4) return grid.cell2cell(1, k);
    return 0;
  }();
  phi(west) = 0.0f;
  phi(2) = 1.5f;  // east values 1.5 and 3: the farther, 3, makes r = 2 * dxratio
  phi(3) = 3.0f;
  Array1<float> gx(grid.ncellsD), gy(grid.ncellsD);
  gx(1) = 1.0f;
  gy(1) = 1.0f;
  LIMITSLOPE(SLOPE_MINMOD, phi, gx, gy);
  EXPECT_FLOAT_EQ(gx(1), SLOPE_MINMOD(2.0f * der.dxratio(1)));
  make_tri_mesh(3, 10.0f, 0.1f);
  init_numerics(2, 1);
  const Array1<float> q = sample([](float x, float y) { return std::sin(0.3f * x) * y; });
  Array1<float> a(grid.ncellsD), b(grid.ncellsD);
  a.fill(0.7f);
  b.fill(-0.4f);
  const Array1<float> a0 = a, b0 = b;
  LIMITSLOPE(SLOPE_MINMOD, q, a, b);
  LIMITSLOPEVEC(SLOPE_VAN_LEER, q, q, a, b, a, b);
  EXPECT_EQ(a, a0);
  EXPECT_EQ(b, b0);
}

// Barth-Jespersen: after limiting, every face increment that the limiter looks at stays within
// the bounds it used. Regular cells are bounded by direction over their owned faces, joint and
// polygon cells by all neighbours.
void check_bj_bounds(const Array1<float>& phi, const Array1<float>& gx, const Array1<float>& gy) {
  const GRID_DATA& g = grid;
  const float tol = 2e-5f;
  for (int j = 1; j <= (g.npolycells > 0 ? 0 : g.nregcells); ++j) {
    const int c = g.regcells(j);
    for (int dir = 0; dir < 2; ++dir) {
      const Array1<int>& nown = dir == 0 ? g.nfaceownx : g.nfaceowny;
      const FaceArray<int>& kown = dir == 0 ? g.kfaceownx : g.kfaceowny;
      float mx = phi(c), mn = phi(c);
      for (int q = 1; q <= nown(c); ++q) {
        mx = std::max(mx, phi(g.cell2cell(c, kown(c, q))));
        mn = std::min(mn, phi(g.cell2cell(c, kown(c, q))));
      }
      for (int q = 1; q <= nown(c); ++q) {
        const int k = kown(c, q);
        const float d = dir == 0 ? gx(c) * g.rx(c, k) : gy(c) * g.ry(c, k);
        if (std::fabs(d) <= 1e-6f) continue;
        EXPECT_LE(phi(c) + d, mx + tol) << c;
        EXPECT_GE(phi(c) + d, mn - tol) << c;
      }
    }
  }
  auto full = [&](int c) {
    float mx = phi(c), mn = phi(c);
    for (int k = 1; k <= g.ncface(c); ++k) {
      mx = std::max(mx, phi(g.cell2cell(c, k)));
      mn = std::min(mn, phi(g.cell2cell(c, k)));
    }
    for (int k = 1; k <= g.ncface(c); ++k) {
      const float d = gx(c) * g.rx(c, k) + gy(c) * g.ry(c, k);
      if (std::fabs(d) <= 1e-6f) continue;
      EXPECT_LE(phi(c) + d, mx + tol) << c;
      EXPECT_GE(phi(c) + d, mn - tol) << c;
    }
  };
  for (int j = 1; j <= (g.npolycells > 0 ? 0 : g.njointcells); ++j) full(g.jointcells(j));
  for (int c = 1; c <= g.npolycells; ++c) full(c);
}

TEST(FaceLimiters, BarthJespersenBoundOnThreeGridKinds) {
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> u(-1.0f, 1.0f);
  for (int kind : {0, 1, 2}) {
    if (kind == 0) make_uniform_cart(6, 5, 10.0f);
    if (kind == 1) make_tel(refined_tel_text(5, 10.0f, 2, 3));
    if (kind == 2) make_quad_mesh(5, 10.0f, 0.2f);
    init_numerics(2, 5);
    Array1<float> phi(grid.ncellsD);
    for (int i = 1; i <= grid.ncellsD; ++i) phi(i) = u(rng);
    Array1<float> gx(grid.ncellsD), gy(grid.ncellsD), ux(grid.ncellsD), uy(grid.ncellsD), vx(grid.ncellsD),
        vy(grid.ncellsD);
    GRADXY(phi, 0, 1, 5, gx, gy);
    check_bj_bounds(phi, gx, gy);
    GRADXYVEC(phi, phi, 0, 1, 5, ux, uy, vx, vy);
    check_bj_bounds(phi, ux, uy);
    check_bj_bounds(phi, vx, vy);
  }
}

// BJ's inlined form skips the faces whose ratio is at least 1; through a pointer every face
// divides. Both must give the same bits, also where a ratio is exactly 1 (integer levels with
// increments of exactly the neighbour differences) and where the gradients are far too steep.
float bj_through_pointer(float r) { return SLOPE_BJ(r); }

TEST(FaceLimiters, BarthJespersenSkipsNoLimitingFace) {
  std::mt19937 rng(11);
  std::uniform_int_distribution<int> level(-3, 3);
  std::uniform_int_distribution<int> scale(0, 4);
  for (int kind : {0, 1, 2}) {
    if (kind == 0) make_uniform_cart(7, 6, 10.0f);
    if (kind == 1) make_tel(refined_tel_text(5, 10.0f, 2, 3));
    if (kind == 2) make_quad_mesh(5, 10.0f, 0.2f);
    init_numerics(2, 0);
    Array1<float> u(grid.ncellsD), v(grid.ncellsD);
    for (int i = 1; i <= grid.ncellsD; ++i) {
      u(i) = static_cast<float>(level(rng));
      v(i) = 0.25f * static_cast<float>(level(rng));
    }
    Array1<float> ux(grid.ncellsD), uy(grid.ncellsD), vx(grid.ncellsD), vy(grid.ncellsD);
    // 0.2 per metre over a half cell of 5 m is an increment of exactly 1; scaled by 0 to 2.
    for (int i = 1; i <= grid.ncellsD; ++i) {
      ux(i) = 0.1f * static_cast<float>(scale(rng));
      uy(i) = -0.1f * static_cast<float>(scale(rng));
      vx(i) = 0.05f * static_cast<float>(scale(rng) - 2);
      vy(i) = 0.05f * static_cast<float>(scale(rng));
    }
    Array1<float> a[4] = {ux, uy, vx, vy}, b[4] = {ux, uy, vx, vy};
    BJLIMVEC(SLOPE_BJ, u, v, a[0], a[1], a[2], a[3]);
    BJLIMVEC(bj_through_pointer, u, v, b[0], b[1], b[2], b[3]);
    bool limited = false;
    for (int m = 0; m < 4; ++m) {
      for (int i = 1; i <= grid.ncells; ++i) {
        ASSERT_EQ(std::bit_cast<std::uint32_t>(a[m](i)), std::bit_cast<std::uint32_t>(b[m](i)))
            << "kind " << kind << " component " << m << " cell " << i;
        limited = limited || a[m](i) != (m == 0 ? ux : m == 1 ? uy : m == 2 ? vx : vy)(i);
      }
    }
    EXPECT_TRUE(limited) << kind;
    // The scalar form, likewise.
    Array1<float> sx = ux, sy = uy, px = ux, py = uy;
    BJLIM(SLOPE_BJ, u, sx, sy);
    BJLIM(bj_through_pointer, u, px, py);
    EXPECT_EQ(sx, px);
    EXPECT_EQ(sy, py);
  }
}

TEST(FaceLimiters, LcdAndBjvOnRegularCells) {
  make_uniform_cart(3, 3, 10.0f);
  init_numerics(1, 7);
  const int c = 5, north = grid.cell2cell(c, 1);
  Array1<float> phi(grid.ncellsD);
  phi.fill(1.0f);
  phi(north) = 2.0f;
  // The east neighbour holds the cell's own value: any x increment towards it is limited by
  // psi(0), whatever its size.
  for (auto [psi, want] : {std::pair<SlopeFn, float>{SLOPE_BJ, 0.0f}, {SLOPE_BJV, 0.001f / 2.001f}}) {
    Array1<float> gx(grid.ncellsD), gy(grid.ncellsD);
    gx(c) = 1e-3f;
    gy(c) = 0.05f;  // increment 0.25 within the north difference 1: left alone
    LCDLIM(psi, phi, gx, gy);
    EXPECT_FLOAT_EQ(gx(c), 1e-3f * want);
    EXPECT_FLOAT_EQ(gy(c), 0.05f);
  }
  // BJV: a gradient whose increment reaches the bound exactly (ratio 1) is scaled by 3.001/4.001.
  Array1<float> gx(grid.ncellsD), gy(grid.ncellsD);
  gy(c) = 0.2f;  // increment 1 = north difference
  BJLIM(SLOPE_BJV, phi, gx, gy);
  EXPECT_NEAR(gy(c), 0.2f * 3.001f / 4.001f, 1e-6f);
  // The vector LCD limits each component with its own neighbour differences.
  Array1<float> ux(grid.ncellsD), uy(grid.ncellsD), vx(grid.ncellsD), vy(grid.ncellsD);
  ux(c) = 1e-3f;
  vy(c) = 0.05f;
  LCDLIMVEC(SLOPE_BJ, phi, phi, ux, uy, vx, vy);
  EXPECT_EQ(ux(c), 0.0f);
  EXPECT_FLOAT_EQ(vy(c), 0.05f);
}

TEST(FaceLimiters, LocalMaximumAtJointAndPolygonCells) {
  for (int kind : {0, 1}) {
    if (kind == 0) make_tel(refined_tel_text(4, 10.0f, 2, 3));
    if (kind == 1) make_tri_mesh(3, 10.0f, 0.1f);
    init_numerics(2, 5);
    const int c = kind == 0 ? grid.jointcells(1) : 5;
    Array1<float> phi(grid.ncellsD);
    phi(c) = 1.0f;
    Array1<float> gx(grid.ncellsD), gy(grid.ncellsD);
    gx(c) = 0.3f;
    gy(c) = 0.1f;
    BJLIM(SLOPE_BJ, phi, gx, gy);
    EXPECT_EQ(gx(c), 0.0f);
    EXPECT_EQ(gy(c), 0.0f);
  }
}

TEST(FaceLimiters, EveryCodeOnHandComputedCases) {
  // The centre cell 5 of a 3 x 3 grid of 10 m cells: W = 4, E = 6, S = 2, N = 8; it owns its
  // east and north faces, whose reconstruction offsets are 5 m.
  //   u: 1 at the centre, W 0, E 4, S 0.75, N 1.5. Along x the downwind/upwind ratio is 3, and a
  //   gradient of 0.8 gives an increment of 4 towards E, whose difference is 3 (ratio 0.75). Along
  //   y the ratio is 2, and a gradient of -1e-7 gives an increment of -5e-7: BJ skips it (below
  //   1e-6), LCD does not, and the north difference is positive, so LCD applies psi(0).
  //   v: 1 at the centre, W 0.5, E 1.5, S 0.5, N 2: both ratios 1; gradients 0.2 (increment 1,
  //   east difference 0.5: ratio 0.5) and 0.1 (increment 0.5, north difference 1: ratio 2).
  make_uniform_cart(3, 3, 10.0f);
  init_numerics(1, 0);
  const int c = 5;
  ASSERT_EQ(grid.cell2cell(c, 2), 6);
  ASSERT_EQ(grid.cell2cell(c, 1), 8);
  Array1<float> u(grid.ncellsD), v(grid.ncellsD);
  u(5) = 1.0f, u(4) = 0.0f, u(6) = 4.0f, u(2) = 0.75f, u(8) = 1.5f;
  v(5) = 1.0f, v(4) = 0.5f, v(6) = 1.5f, v(2) = 0.5f, v(8) = 2.0f;
  const float gux = 0.8f, guy = -1e-7f, gvx = 0.2f, gvy = 0.1f;
  // psi by hand: MINMOD, VAN_LEER, VAN_ALBADA, MUSCL at r = 3 and r = 2 (r = 1 gives 1); BJ at
  // 0.75, 0.5 and 0; BJV = (r^2 + 2r + 0.001) / (r^2 + r + 2.001) at 0.75, 0.5, 0 and 2.
  const float bjv075 = 2.0635f / 3.3135f, bjv05 = 1.251f / 2.751f, bjv0 = 0.001f / 2.001f;
  struct Row {
    int code;
    float fux, fuy, fvx, fvy;  // the factors on dudx, dudy, dvdx, dvdy
  };
  const Row rows[] = {
      {0, 1.0f, 1.0f, 1.0f, 1.0f},
      {1, 0.5f, 2.0f / 3.0f, 1.0f, 2.0f / 3.0f},
      {2, 0.75f, 8.0f / 9.0f, 1.0f, 8.0f / 9.0f},
      {3, 0.6f, 0.8f, 1.0f, 0.8f},
      {4, 1.0f, 1.0f, 1.0f, 1.0f},
      {5, 0.75f, 1.0f, 0.5f, 1.0f},
      {6, bjv075, 1.0f, bjv05, 1.0f},  // BJV(2) = 1
      {7, 0.75f, 0.0f, 0.5f, 1.0f},
      {8, bjv075, bjv0, bjv05, 1.0f},
      {9, 1.0f, 1.0f, 1.0f, 1.0f},
  };
  for (const Row& r : rows) {
    Array1<float> gx(grid.ncellsD), gy(grid.ncellsD);
    gx(c) = gux;
    gy(c) = guy;
    LIMITER_SCAL(u, r.code, gx, gy);
    EXPECT_NEAR(gx(c), r.fux * gux, 1e-6f * gux) << "code " << r.code;
    EXPECT_NEAR(gy(c), r.fuy * guy, 1e-6f * std::fabs(guy)) << "code " << r.code;
    // The vector limiter limits each component by its own values, whatever the other's.
    Array1<float> ux(grid.ncellsD), uy(grid.ncellsD), vx(grid.ncellsD), vy(grid.ncellsD);
    ux(c) = gux;
    uy(c) = guy;
    vx(c) = gvx;
    vy(c) = gvy;
    LIMITER_VEC(u, v, r.code, ux, uy, vx, vy);
    EXPECT_EQ(ux(c), gx(c)) << "code " << r.code;
    EXPECT_EQ(uy(c), gy(c)) << "code " << r.code;
    EXPECT_NEAR(vx(c), r.fvx * gvx, 1e-6f * gvx) << "code " << r.code;
    EXPECT_NEAR(vy(c), r.fvy * gvy, 1e-6f * gvy) << "code " << r.code;
    // The gradient routines limit by the same codes.
    Array1<float> ax(grid.ncellsD), ay(grid.ncellsD);
    GRADXY(u, 0, 1, r.code, ax, ay);
    Array1<float> bx(grid.ncellsD), by(grid.ncellsD);
    GRADXY(u, 0, 1, 0, bx, by);
    LIMITER_SCAL(u, r.code, bx, by);
    EXPECT_EQ(ax(c), bx(c)) << "code " << r.code;
    EXPECT_EQ(ay(c), by(c)) << "code " << r.code;
  }
}

// ---- Weighted least squares ----

TEST(LeastSquares, UniformGridGivesCentralDifferences) {
  make_uniform_cart(4, 3, 10.0f);
  init_numerics(6, 0);
  EXPECT_EQ(der.dermethod, 6);
  const GRADCOEF ls = gradcoef;
  init_numerics(1, 0);
  for (int c = 1; c <= grid.ncells; ++c) {
    ASSERT_EQ(ls.ncoefx(c), gradcoef.ncoefx(c)) << c;
    ASSERT_EQ(ls.ncoefy(c), gradcoef.ncoefy(c)) << c;
    for (int t = 1; t <= ls.ncoefx(c); ++t) {
      EXPECT_EQ(ls.kcoefx(c, t), gradcoef.kcoefx(c, t));
      EXPECT_NEAR(ls.coefx(c, t), gradcoef.coefx(c, t), 1e-7f);
    }
    for (int t = 1; t <= ls.ncoefy(c); ++t) EXPECT_NEAR(ls.coefy(c, t), gradcoef.coefy(c, t), 1e-7f);
  }
}

TEST(LeastSquares, LinearFieldsExactOnTelescopingGridsAndTriangles) {
  for (int kind : {0, 1}) {
    if (kind == 0) make_tel(refined_tel_text(5, 10.0f, 2, 3));
    if (kind == 1) make_tri_mesh(5, 10.0f, 0.2f);
    init_numerics(6, 0);
    const Array1<float> phi = sample([](float x, float y) { return 3.0f + 0.2f * x - 0.5f * y; });
    Array1<float> gx(grid.ncellsD), gy(grid.ncellsD);
    GRADXY(phi, 0, der.dermethod, 0, gx, gy);
    for (int c = 1; c <= grid.ncells; ++c) {
      EXPECT_NEAR(gx(c), 0.2f, 1e-5f) << kind << " cell " << c;
      EXPECT_NEAR(gy(c), -0.5f, 1e-5f) << kind << " cell " << c;
    }
  }
}

TEST(LeastSquares, DegenerateCellFallsBackToGreenGauss) {
  // A row of cells in a closed channel: every neighbour of the middle cell lies on its x axis
  // once its north and south faces are closed, so the fit has no y direction.
  make_quad_mesh(3, 10.0f, 0.0f);
  // Close cell 5's north and south faces (the centre quad): drop its links to cells 2 and 8.
  for (int k = 1; k <= grid.ncface(5); ++k) {
    const int n = grid.cell2cell(5, k);
    if (n == 2 || n == 8) {
      grid.cell2cell(n, grid.llec2llec(5, k)) = 0;
      grid.cell2cell(5, k) = 0;
    }
  }
  ConsoleCapture cap;
  init_numerics(6, 0);
  EXPECT_NE(cap.text().find("WARNING: "), std::string::npos);
  const Array1<float> phi = sample([](float x, float y) { return 0.2f * x - 0.5f * y; });
  Array1<float> gx(grid.ncellsD), gy(grid.ncellsD);
  GRADXY(phi, 0, 6, 0, gx, gy);
  for (int c = 1; c <= grid.ncells; ++c) {
    EXPECT_TRUE(std::isfinite(gx(c)) && std::isfinite(gy(c))) << c;
  }
  // The fallback is the cell's Green-Gauss gradient: closed faces carry the cell's own value.
  EXPECT_NEAR(gx(5), 0.2f, 1e-5f);
  EXPECT_NEAR(gy(5), 0.0f, 1e-5f);
}

}  // namespace
}  // namespace tav
