// Stencils from a telescoping grid's cells and a triangle mesh's nodes to target points.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "numerics_fixture.h"

namespace tav {
namespace {

using namespace testing_num;

// One row per target point, 1-based. Column 1 of src holds the number of terms and the next
// columns the source numbers, so weight wgt(k, j) belongs to source src(k, j + 1).
struct Stencils {
  Array2<int> src;
  Array2<float> wgt;
};

// The flow grid as parent, placed at (x0, y0) with the given angle; targets in world coordinates.
Stencils cell2pts(const Array1<float>& xp, const Array1<float>& yp, float x0 = 0.0f, float y0 = 0.0f,
                  float angle = 0.0f, float D = 1e6f, IntpSearch search = IntpSearch::indexed) {
  // The neighbour tables come from the global grid, as do the coordinates passed below, so a test
  // must build its grid before calling this.
  const ParentTables t = parent_tables();
  Stencils s;
  // Five columns: the term count and up to four source cells, hence four weights.
  s.src.resize(xp.size(), 5);
  s.wgt.resize(xp.size(), 4);
  INTPCOEF_CELL2PTS(grid.ncells, grid.ncellsD, grid.nmaxfaces, x0, y0, angle, grid.x, grid.y, grid.dx, grid.dy, t.nb,
                    t.side, t.nf, xp.size(), xp, yp, D, s.src, s.wgt, search);
  return s;
}

// The mesh's nodes as sources, its triangles as elements.
Stencils tri2pts(const Array1<float>& xp, const Array1<float>& yp, float D = 1e6f,
                 IntpSearch search = IntpSearch::indexed) {
  Array2<int> tri(grid.ncells, 3);
  for (int c = 1; c <= grid.ncells; ++c)
    for (int v = 1; v <= 3; ++v) tri(c, v) = grid.cell2node(c, v);
  Stencils s;
  // Four columns here, as a triangle gives at most three terms after the count.
  s.src.resize(xp.size(), 4);
  s.wgt.resize(xp.size(), 3);
  INTPCOEF_TRI2PTS(grid.ncells, grid.nnodes, grid.xnode, grid.ynode, tri, xp.size(), xp, yp, D, s.src, s.wgt, search);
  return s;
}

// Builds a 1-based array: k is raised before each store, so the first value lands in element 1.
Array1<float> pts(std::initializer_list<float> v) {
  Array1<float> a(static_cast<int>(v.size()));
  int k = 0;
  for (const float x : v) a(++k) = x;
  return a;
}

TEST(CellToPoints, TenMetreCellsQuarterPointGetsTheBilinearWeights) {
  make_uniform_cart(4, 4, 10.0f);
  // Cell 6 (column 2, row 2) at (15, 15): the point 2.5 m east and 5 m north of it.
  const Stencils s = cell2pts(pts({17.5f, 15.0005f}), pts({20.0f, 15.0f}));
  EXPECT_EQ(s.src(1, 1), 4);
  // The point lies 2.5 / 10 = 0.25 of the way east and 5 / 10 = 0.5 of the way north between
  // centres. Cell 6 gets 0.75 * 0.5 = 0.375 and cell 7 gets 0.25 * 0.5 = 0.125, then cells 11 and
  // 10 the same pair in the upper row: the sources run counter-clockwise from the south-west.
  const int src[4] = {6, 7, 11, 10};
  const float w[4] = {0.375f, 0.125f, 0.125f, 0.375f};
  for (int k = 1; k <= 4; ++k) {
    EXPECT_EQ(s.src(1, k + 1), src[k - 1]);
    EXPECT_FLOAT_EQ(s.wgt(1, k), w[k - 1]);
  }
  // Within 0.001 m of a centre: that cell alone, though a rectangle also holds the point.
  EXPECT_EQ(s.src(2, 1), 1);
  EXPECT_EQ(s.src(2, 2), 6);
  EXPECT_EQ(s.wgt(2, 1), 1.0f);
  // With a count of 1 the remaining source columns must be 0, not left as they were.
  for (int k = 3; k <= 5; ++k) EXPECT_EQ(s.src(2, k), 0);
}

TEST(CellToPoints, RotatedGridGivesTheSameStencilsForRotatedPoints) {
  make_tel(refined_tel_text(6, 10.0f, 3, 4));
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> u(-5.0f, 65.0f);
  const int n = 300;
  Array1<float> xl(n), yl(n), X(n), Y(n);
  const double a = 0.017453292 * 30.0;
  for (int k = 1; k <= n; ++k) {
    xl(k) = u(rng);
    yl(k) = u(rng);
    // Turned counter-clockwise by 30 degrees, then shifted: local (10, 0) lands at about (1008.66,
    // 2005). The sum is formed in double and rounded once to float.
    X(k) = static_cast<float>(1000.0 + xl(k) * std::cos(a) - yl(k) * std::sin(a));
    Y(k) = static_cast<float>(2000.0 + xl(k) * std::sin(a) + yl(k) * std::cos(a));
  }
  const Stencils s0 = cell2pts(xl, yl), s1 = cell2pts(X, Y, 1000.0f, 2000.0f, 30.0f);
  int same = 0;
  for (int k = 1; k <= n; ++k) {
    bool eq = true;
    // Source numbers must agree exactly, including the count in column 1. Weights get a tolerance,
    // because near 2000 m a float steps by 0.0001 to 0.0002 m, which is some 1e-5 of a cell
    // spacing.
    for (int m = 1; m <= 5; ++m) eq = eq && s0.src(k, m) == s1.src(k, m);
    for (int m = 1; m <= 4; ++m) eq = eq && std::fabs(s0.wgt(k, m) - s1.wgt(k, m)) < 1e-4f;
    same += eq ? 1 : 0;
  }
  // Rounding of the rotation can move a point that lies on a rule's boundary across it.
  EXPECT_GE(same, n - 3);
}

TEST(CellToPoints, FadingWeightAndTies) {
  make_uniform_cart(2, 1, 10.0f);  // centres (5, 5) and (15, 5)
  // 500 km from cell 2 with D = 1e6 and 1e20, beyond D, and equidistant from both cells.
  const Array1<float> xp = pts({500015.0f, 500015.0f, 10.0f}), yp = pts({5.0f, 5.0f, -300.0f});
  const Stencils s = cell2pts(xp, yp, 0.0f, 0.0f, 0.0f, 1e6f);
  EXPECT_EQ(s.src(1, 1), 1);
  // Cell 2 at x = 15 is the nearer one, 500000 m from the target. Halfway to D the weight is 0.5;
  // at D = 500000 and at D = 400000 it must be exactly 0, not negative, and with D = 1e20 the
  // distance no longer shows in a float weight.
  EXPECT_EQ(s.src(1, 2), 2);
  EXPECT_NEAR(s.wgt(1, 1), 0.5f, 1e-6f);
  EXPECT_EQ(s.src(3, 2), 1);  // the lower number of two equal distances
  EXPECT_EQ(cell2pts(xp, yp, 0.0f, 0.0f, 0.0f, 1e20f).wgt(1, 1), 1.0f);
  EXPECT_EQ(cell2pts(xp, yp, 0.0f, 0.0f, 0.0f, 500000.0f).wgt(1, 1), 0.0f);
  EXPECT_EQ(cell2pts(xp, yp, 0.0f, 0.0f, 0.0f, 400000.0f).wgt(1, 1), 0.0f);
  for (int m = 2; m <= 4; ++m) EXPECT_EQ(s.wgt(1, m), 0.0f);
}

TEST(CellToPoints, NonPositiveFadingDistanceStops) {
  make_uniform_cart(2, 1, 10.0f);
  ConsoleCapture cap;
  EXPECT_THROW(cell2pts(pts({1.0f}), pts({1.0f}), 0.0f, 0.0f, 0.0f, 0.0f), RunStop);
  // rfind with start position 0 can match only at the beginning, so this requires the output to
  // open with the error prefix, not just to contain it.
  EXPECT_EQ(cap.text().rfind("ERROR: ", 0), 0u);
}

TEST(TriangleToPoints, SharedEdgeGoesToTheLowerTriangleAndTiesToTheLowerNode) {
  // Square cut into triangles 1 (1,2,3) and 2 (1,3,4); the diagonal 1-3 is shared.
  make_mesh({{0.0f, 0.0f}, {10.0f, 0.0f}, {10.0f, 10.0f}, {0.0f, 10.0f}}, {{1, 2, 3}, {1, 3, 4}});
  // The three targets are (4, 4) on the diagonal, (5, 30) above the square and (-20, 5) to its
  // left.
  const Stencils s = tri2pts(pts({4.0f, 5.0f, -20.0f}), pts({4.0f, 30.0f, 5.0f}));
  EXPECT_EQ(s.src(1, 1), 3);
  EXPECT_EQ(s.src(1, 2), 1);
  // Node 2 belongs to triangle 1 only; triangle 2 would give nodes 1, 3, 4 here. Its weight is 0
  // on the diagonal, and the other two follow from 10 * w3 = 4, so w3 = 0.4 and w1 = 0.6.
  EXPECT_EQ(s.src(1, 3), 2);
  EXPECT_EQ(s.src(1, 4), 3);
  EXPECT_NEAR(s.wgt(1, 1), 0.6f, 1e-6f);
  EXPECT_NEAR(s.wgt(1, 2), 0.0f, 1e-6f);
  EXPECT_NEAR(s.wgt(1, 3), 0.4f, 1e-6f);
  EXPECT_EQ(s.src(2, 1), 1);  // outside: nearest node, nodes 3 and 4 equally near
  // Nodes (10, 10) and (0, 10) are both sqrt(25 + 400) = 20.6 m from (5, 30).
  EXPECT_EQ(s.src(2, 2), 3);
  EXPECT_EQ(s.src(3, 2), 1);  // nodes 1 and 4 equally near
  EXPECT_EQ(s.src(3, 3), 0);
}

// Every stencil of 3 terms reproduces a linear field, every aligned bilinear stencil a bilinear
// one, and the weights of every multi-term stencil sum to 1. Tolerance: 1e-5 of the field's
// range, a few float roundings of the weights times values of order 100.
void expect_reproduces(int npts, const Array1<float>& xl, const Array1<float>& yl, const Array1<float>& sx,
                       const Array1<float>& sy, const std::function<int(int)>& n,
                       const std::function<int(int, int)>& src, const std::function<float(int, int)>& w,
                       const std::function<bool(int)>& aligned, bool expect_triangles, bool expect_bilinear) {
  auto lin = [](double x, double y) { return 3.0 + 0.7 * x - 1.3 * y; };
  auto bil = [](double x, double y) { return 3.0 + 0.7 * x - 1.3 * y + 0.011 * x * y; };
  // Counts of the stencils really checked, so that the test cannot pass merely because no stencil
  // of a kind turned up.
  int n3 = 0, n4 = 0;
  for (int k = 1; k <= npts; ++k) {
    const int m = n(k);
    // A stencil of one source carries no slope and cannot reproduce either field.
    if (m < 3) continue;
    double ws = 0.0, fl = 0.0, fb = 0.0;
    for (int j = 1; j <= m; ++j) {
      const int c = src(k, j);
      ws += w(k, j);
      fl += w(k, j) * lin(sx(c), sy(c));
      fb += w(k, j) * bil(sx(c), sy(c));
    }
    EXPECT_NEAR(ws, 1.0, 1e-5) << k;
    if (m == 3) {
      ++n3;
      EXPECT_NEAR(fl, lin(xl(k), yl(k)), 1e-5 * 200.0) << k;
    } else if (m == 4 && aligned(k)) {
      // Four sources that form no rectangle are held only to the weight sum above. The test of m
      // comes before aligned(k), which may therefore read all four source columns as valid cell
      // numbers.
      ++n4;
      EXPECT_NEAR(fb, bil(xl(k), yl(k)), 1e-5 * 200.0) << k;
    }
  }
  if (expect_triangles) {
    EXPECT_GT(n3, 0);
  }
  if (expect_bilinear) {
    EXPECT_GT(n4, 0);
  }
}

TEST(CellToPoints, StencilsReproduceLinearAndBilinearFields) {
  for (const bool tel : {false, true}) {
    if (tel) make_tel(refined_tel_text(8, 10.0f, 3, 5));
    else make_cart({8.0f, 12.0f, 10.0f, 7.0f, 15.0f, 9.0f}, {11.0f, 6.0f, 10.0f, 14.0f, 8.0f});
    std::mt19937 rng(tel ? 3 : 4);
    // 61 m is the sum of the six column widths, so the Cartesian draws span the grid's full width.
    std::uniform_real_distribution<float> u(0.0f, tel ? 80.0f : 61.0f);
    const int n = 400;
    Array1<float> xl(n), yl(n), X(n), Y(n);
    const double a = 0.017453292 * (tel ? 30.0 : 0.0);
    for (int k = 1; k <= n; ++k) {
      xl(k) = u(rng);
      // The five rows add up to 49 m, so Cartesian targets above that lie outside the grid. On the
      // telescoping grid draws from 60 to 80 collect at exactly y = 60.
      yl(k) = std::min(u(rng), 60.0f);
      X(k) = static_cast<float>(500.0 + xl(k) * std::cos(a) - yl(k) * std::sin(a));
      Y(k) = static_cast<float>(-300.0 + xl(k) * std::sin(a) + yl(k) * std::cos(a));
    }
    const Stencils s = cell2pts(X, Y, 500.0f, -300.0f, tel ? 30.0f : 0.0f);
    // Local positions as the builder sees them (float rotation).
    const float c = std::cos(0.017453292f * (tel ? 30.0f : 0.0f)), sn = std::sin(0.017453292f * (tel ? 30.0f : 0.0f));
    for (int k = 1; k <= n; ++k) {
      // Adding 300 takes off the origin y0 = -300, and the transposed rotation turns the point
      // back. The field is then evaluated at the rounded point the stencil was built for, not at
      // the original draw.
      const float dX = X(k) - 500.0f, dY = Y(k) + 300.0f;
      xl(k) = dX * c + dY * sn;
      yl(k) = -dX * sn + dY * c;
    }
    expect_reproduces(
        n, xl, yl, grid.x, grid.y, [&](int k) { return s.src(k, 1); }, [&](int k, int j) { return s.src(k, j + 1); },
        [&](int k, int j) { return s.wgt(k, j); },
        [&](int k) {
          // The sources run south-west, south-east, north-east, north-west. They form an
          // axis-parallel rectangle only if the centres pair up exactly in x and y, which cells of
          // different sizes need not do; only then is the xy term reproduced.
          const int c0 = s.src(k, 2), e = s.src(k, 3), ne = s.src(k, 4), nn = s.src(k, 5);
          return grid.x(e) == grid.x(ne) && grid.y(nn) == grid.y(ne) && grid.x(nn) == grid.x(c0) &&
                 grid.y(e) == grid.y(c0);
        },
        tel, true);
  }
}

TEST(TriangleToPoints, StencilsReproduceLinearFields) {
  make_tri_mesh(6, 10.0f, 0.2f);
  std::mt19937 rng(5);
  std::uniform_real_distribution<float> u(-5.0f, 65.0f);
  const int n = 400;
  Array1<float> X(n), Y(n);
  for (int k = 1; k <= n; ++k) {
    X(k) = u(rng) + 400000.0f;
    // At this size a float moves in steps of 0.25 m in y and 0.03125 m in x, so targets and nodes
    // are snapped to those steps, as with real map coordinates.
    Y(k) = u(rng) + 3000000.0f;
  }
  for (int v = 1; v <= grid.nnodes; ++v) {
    // Only the node coordinates move; the other geometry of the global grid stays behind. That
    // suffices because tri2pts reads nothing else but the node numbers of each cell.
    grid.xnode(v) += 400000.0f;
    grid.ynode(v) += 3000000.0f;
  }
  const Stencils s = tri2pts(X, Y);
  // The field is linear in coordinates relative to the mesh's corner.
  Array1<float> xr(grid.nnodes), yr(grid.nnodes), xl(n), yl(n);
  for (int v = 1; v <= grid.nnodes; ++v) {
    // These differences are exact in float. With the full coordinates, 1.3 * 3000000 times one
    // float rounding of a weight would already give an error of about 0.2, far above the tolerance
    // of 0.002.
    xr(v) = grid.xnode(v) - 400000.0f;
    yr(v) = grid.ynode(v) - 3000000.0f;
  }
  for (int k = 1; k <= n; ++k) {
    xl(k) = X(k) - 400000.0f;
    yl(k) = Y(k) - 3000000.0f;
  }
  expect_reproduces(
      n, xl, yl, xr, yr, [&](int k) { return s.src(k, 1); }, [&](int k, int j) { return s.src(k, j + 1); },
      [&](int k, int j) { return s.wgt(k, j); }, [](int) { return false; }, true, false);
}

TEST(PointStencils, IndexedSearchGivesTheExhaustiveStencils) {
  for (int trial = 0; trial < 3; ++trial) {
    // Each trial changes the seed, the refined block, the grid angle (0, 10, 20 degrees) and the
    // mesh distortion (0.1, 0.2, 0.3).
    std::mt19937 rng(11 + trial);
    std::uniform_real_distribution<float> u(-20.0f, 100.0f);
    const int n = 600;
    Array1<float> X(n), Y(n);
    for (int k = 1; k <= n; ++k) {
      X(k) = u(rng);
      Y(k) = u(rng);
    }
    // Some targets exactly on centres and on cell edges.
    make_tel(refined_tel_text(8, 10.0f, 2 + trial, 4 + trial));
    for (int k = 1; k <= 40; ++k) {
      // The first 40 random targets are replaced: odd k takes the centre of cell k, even k the
      // middle of its north edge. Such points test that both searches settle ties alike.
      X(k) = grid.x(k);
      Y(k) = grid.y(k) + (k % 2 == 0 ? 0.5f * grid.dy(k) : 0.0f);
    }
    const float angle = 10.0f * static_cast<float>(trial);
    const Stencils a = cell2pts(X, Y, 0.0f, 0.0f, angle, 50.0f, IntpSearch::indexed);
    const Stencils b = cell2pts(X, Y, 0.0f, 0.0f, angle, 50.0f, IntpSearch::exhaustive);
    // Compared without tolerance: the index may only narrow the search, never change the chosen
    // sources or the arithmetic of the weights. D = 50 makes fading weights part of the
    // comparison.
    EXPECT_TRUE(a.src == b.src) << trial;
    EXPECT_TRUE(a.wgt == b.wgt) << trial;
    make_tri_mesh(8, 10.0f, 0.1f * static_cast<float>(trial + 1));
    for (int k = 1; k <= 40; ++k) {
      // A node is shared by several triangles, so the two searches must also pick the same one of
      // them.
      X(k) = grid.xnode(k);
      Y(k) = grid.ynode(k);
    }
    const Stencils c = tri2pts(X, Y, 50.0f, IntpSearch::indexed), d = tri2pts(X, Y, 50.0f, IntpSearch::exhaustive);
    EXPECT_TRUE(c.src == d.src) << trial;
    EXPECT_TRUE(c.wgt == d.wgt) << trial;
  }
}

TEST(PointStencils, ListedCellsOfARotatedGridAreItsPlacedCentres) {
  // A second grid of 3 x 2 cells turned by 20 degrees; cells 5, 2 and 6 listed.
  make_tel(refined_tel_text(6, 10.0f, 2, 3));
  const ParentTables t = parent_tables();
  const Array1<float> x2 = pts({5.0f, 15.0f, 25.0f, 5.0f, 15.0f, 25.0f}), y2 = pts({5.0f, 5.0f, 5.0f, 15.0f, 15.0f, 15.0f});
  // Deliberately out of order: row k of the result belongs to cell list(k), not to cell k.
  Array1<int> list(3);
  list(1) = 5;
  list(2) = 2;
  list(3) = 6;
  // Cosine and sine are taken in float, unlike the double rotations above, because the stencils
  // are compared exactly below. Cell 5 at local (15, 15) lands at about (20.96, 26.23).
  const float c2 = std::cos(0.017453292f * 20.0f), s2 = std::sin(0.017453292f * 20.0f);
  Array1<float> X(3), Y(3);
  for (int k = 1; k <= 3; ++k) {
    X(k) = 12.0f + x2(list(k)) * c2 - y2(list(k)) * s2;
    Y(k) = 7.0f + x2(list(k)) * s2 + y2(list(k)) * c2;
  }
  const Stencils ref = cell2pts(X, Y, 0.0f, 0.0f, 0.0f);
  Stencils s;
  s.src.resize(3, 5);
  s.wgt.resize(3, 4);
  INTPCOEF_CELL2CELLS(grid.ncells, grid.ncellsD, grid.nmaxfaces, 0.0f, 0.0f, 0.0f, grid.x, grid.y, grid.dx, grid.dy,
                      t.nb, t.side, t.nf, 6, 0, 12.0f, 7.0f, 20.0f, x2, y2, 1e6f, 3, list, s.src, s.wgt);
  EXPECT_TRUE(s.src == ref.src);
  EXPECT_TRUE(s.wgt == ref.wgt);

  make_tri_mesh(4, 10.0f, 0.2f);
  Array2<int> tri(grid.ncells, 3);
  for (int c = 1; c <= grid.ncells; ++c)
    for (int v = 1; v <= 3; ++v) tri(c, v) = grid.cell2node(c, v);
  const Stencils tref = tri2pts(X, Y);
  // The tables keep their five and four columns from the cell stencils. Filled with -1, they show
  // whether the triangle routine clears the last column of each, which its three terms do not
  // need.
  s.src.fill(-1);
  s.wgt.fill(-1.0f);
  INTPCOEF_TRI2CELLS(grid.ncells, grid.nnodes, grid.xnode, grid.ynode, tri, 6, 12.0f, 7.0f, 20.0f, x2, y2, 1e6f, 3,
                     list, s.src, s.wgt);
  for (int k = 1; k <= 3; ++k) {
    for (int m = 1; m <= 4; ++m) EXPECT_EQ(s.src(k, m), tref.src(k, m));
    EXPECT_EQ(s.src(k, 5), 0);
    for (int m = 1; m <= 3; ++m) EXPECT_FLOAT_EQ(s.wgt(k, m), tref.wgt(k, m));
    EXPECT_EQ(s.wgt(k, 4), 0.0f);
  }
}

}  // namespace
}  // namespace tav
