// Mesh geometry and polygon measures: known shapes, either corner order, mirrored dummy cells,
// face distances, owned faces, the geometry dump, and a randomised check of the measures against
// the divergence theorem and a double-precision shoelace area.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "core/fortran_format.h"
#include "mesh_fixture.h"

namespace tav::testing_grid {
namespace {

struct Measures {
  float area = 0, xc = 0, yc = 0;
  Array1<float> fx, fy, len, lx, ly, rxo, ryo, nxo, nyo, pxo, pyo;
};

Measures measure(const std::vector<std::pair<float, float>>& corners, int nmax = 0) {
  const int n = static_cast<int>(corners.size());
  if (nmax == 0) nmax = n;
  Array1<float> px(nmax), py(nmax);
  for (int k = 1; k <= n; ++k) {
    px(k) = corners[static_cast<size_t>(k - 1)].first;
    py(k) = corners[static_cast<size_t>(k - 1)].second;
  }
  Measures m;
  for (Array1<float>* a : {&m.fx, &m.fy, &m.len, &m.lx, &m.ly, &m.rxo, &m.ryo, &m.nxo, &m.nyo, &m.pxo, &m.pyo})
    a->resize(nmax);
  POLYGON_MEASURES(nmax, n, px, py, m.area, m.xc, m.yc, m.fx, m.fy, m.len, m.lx, m.ly, m.rxo, m.ryo, m.nxo, m.nyo,
                   m.pxo, m.pyo);
  return m;
}

TEST(PolygonMeasures, KnownShapes) {
  struct Case {
    const char* name;
    std::vector<std::pair<float, float>> corners;
    float area, xc, yc;
    float fx1, fy1, len1;  // edge 1
  };
  const float h = 0.70710678f;
  const std::vector<Case> cases = {
      {"square", {{0, 0}, {2, 0}, {2, 2}, {0, 2}}, 4, 1, 1, 0, -1, 2},
      {"square clockwise", {{0, 0}, {0, 2}, {2, 2}, {2, 0}}, 4, 1, 1, -1, 0, 2},
      {"triangle", {{0, 0}, {3, 0}, {0, 3}}, 4.5f, 1, 1, 0, -1, 3},
      {"triangle moved", {{10, 10}, {13, 10}, {10, 13}}, 4.5f, 11, 11, 0, -1, 3},
      {"triangle from the hypotenuse", {{3, 0}, {0, 3}, {0, 0}}, 4.5f, 1, 1, h, h, 4.2426407f},
      {"far from the origin", {{500000, 4000000}, {500010, 4000000}, {500010, 4000010}, {500000, 4000010}}, 100,
       500005, 4000005, 0, -1, 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Measures m = measure(c.corners, 6);  // longer lists than corners, as a mesh passes them
    EXPECT_FLOAT_EQ(m.area, c.area);
    EXPECT_FLOAT_EQ(m.xc, c.xc);
    EXPECT_FLOAT_EQ(m.yc, c.yc);
    EXPECT_NEAR(m.fx(1), c.fx1, 1e-6f);
    EXPECT_NEAR(m.fy(1), c.fy1, 1e-6f);
    EXPECT_FLOAT_EQ(m.len(1), c.len1);
  }
  // Square, edge 1: every per-edge output.
  const Measures s = measure({{0, 0}, {2, 0}, {2, 2}, {0, 2}});
  EXPECT_FLOAT_EQ(s.lx(1), 0.0f);
  EXPECT_FLOAT_EQ(s.ly(1), -2.0f);
  EXPECT_FLOAT_EQ(s.rxo(1), 0.0f);
  EXPECT_FLOAT_EQ(s.ryo(1), -1.0f);
  EXPECT_FLOAT_EQ(s.nxo(1), 0.0f);
  EXPECT_FLOAT_EQ(s.nyo(1), -1.0f);
  EXPECT_FLOAT_EQ(s.pxo(1), 0.0f);
  EXPECT_FLOAT_EQ(s.pyo(1), 0.0f);
  // An isosceles triangle on edge 1: the midpoint lies on the centroid's perpendicular.
  const Measures t = measure({{0, 0}, {4, 0}, {2, 3}});
  EXPECT_FLOAT_EQ(t.pxo(1), 0.0f);
  EXPECT_FLOAT_EQ(t.pyo(1), 0.0f);
  // A skewed edge keeps a tangential part.
  const Measures k = measure({{0, 0}, {4, 0}, {5, 3}});
  EXPECT_GT(std::fabs(k.pxo(1)), 0.1f);
}

// Convex polygons of 3 to 8 corners in either order: the normals are unit and outward, the
// divergence theorem sum_f (r . n) ds = 2 area holds, and the area matches a shoelace in double.
// The centroid and midpoints are put back at their place (plus the smallest corner) before r is
// formed, so r carries an absolute rounding of about 6e-8 times the coordinates: with polygons 1
// to 50 across centred within 50 of the origin that is below 1e-6 relative to the polygon, and
// 1e-5 allows for the sums over up to 8 edges. The area alone works on shifted corners and holds
// 1e-5 anywhere; the polygons far from the origin check that.
TEST(PolygonMeasures, RandomConvexPolygonsSatisfyTheDivergenceTheorem) {
  std::mt19937 rng(12345);
  std::uniform_real_distribution<double> u01(0.0, 1.0);
  for (int trial = 0; trial < 2000; ++trial) {
    const int n = 3 + trial % 6;
    const bool far = trial % 5 == 4;  // map coordinates: the area check only
    const double cx = far ? 500000.0 + 1000.0 * u01(rng) : -50.0 + 100.0 * u01(rng);
    const double cy = far ? 4000000.0 + 1000.0 * u01(rng) : -50.0 + 100.0 * u01(rng);
    const double rx = 0.5 + 25.0 * u01(rng), ry = 0.5 + 25.0 * u01(rng), rot = 6.283185307 * u01(rng);
    std::vector<double> ang;
    for (int k = 0; k < n; ++k) ang.push_back(6.283185307 * u01(rng));
    std::sort(ang.begin(), ang.end());
    if (trial % 2 == 1) std::reverse(ang.begin(), ang.end());
    std::vector<std::pair<float, float>> c;
    for (double a : ang) {
      const double ex = rx * std::cos(a), ey = ry * std::sin(a);
      c.push_back({static_cast<float>(cx + ex * std::cos(rot) - ey * std::sin(rot)),
                   static_cast<float>(cy + ex * std::sin(rot) + ey * std::cos(rot))});
    }
    double shoelace = 0.0, lmax = 0.0;
    for (int k = 0; k < n; ++k) {
      const auto& p = c[static_cast<size_t>(k)];
      const auto& q = c[static_cast<size_t>((k + 1) % n)];
      shoelace += static_cast<double>(p.first) * q.second - static_cast<double>(q.first) * p.second;
      lmax = std::max(lmax, std::hypot(static_cast<double>(q.first) - p.first, static_cast<double>(q.second) - p.second));
    }
    shoelace = std::fabs(0.5 * shoelace);
    if (shoelace < 0.05 * lmax * lmax) continue;  // slivers (nearby angles) say nothing more
    SCOPED_TRACE("trial " + std::to_string(trial));
    const Measures m = measure(c);
    EXPECT_NEAR(m.area, shoelace, 1e-5 * shoelace);
    if (far) continue;
    double div = 0.0;
    for (int k = 1; k <= n; ++k) {
      EXPECT_NEAR(std::hypot(m.fx(k), m.fy(k)), 1.0, 1e-6);
      EXPECT_GT(m.rxo(k) * m.fx(k) + m.ryo(k) * m.fy(k), 0.0f) << "edge " << k << " points inward";
      div += (static_cast<double>(m.rxo(k)) * m.fx(k) + static_cast<double>(m.ryo(k)) * m.fy(k)) * m.len(k);
    }
    EXPECT_NEAR(div, 2.0 * shoelace, 1e-5 * 2.0 * shoelace);
  }
}

TEST_F(MeshTest, UnitSquareInEitherNodeOrder) {
  for (bool reversed : {false, true}) {
    SCOPED_TRACE(reversed ? "clockwise" : "counter-clockwise");
    SetUp();
    MeshText m;
    m.nodes = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    m.elems = {reversed ? std::vector<int>{1, 4, 3, 2} : std::vector<int>{1, 2, 3, 4}};
    m.depth = 2.0f;
    build_mesh(m.text());
    EXPECT_FLOAT_EQ(grid.areap(1), 1.0f);
    EXPECT_FLOAT_EQ(grid.x(1), 0.5f);
    EXPECT_FLOAT_EQ(grid.y(1), 0.5f);
    EXPECT_FLOAT_EQ(grid.zb(1), -2.0f);
    EXPECT_EQ(grid.npolycells, 1);
    EXPECT_FLOAT_EQ(grid.areaavg, 1.0f);
    // Every face's normal points out of the square, whichever way the corners run.
    for (int j = 1; j <= 4; ++j) {
      const float mx = grid.x(1) + grid.rx(1, j), my = grid.y(1) + grid.ry(1, j);
      EXPECT_FLOAT_EQ(grid.fnx(1, j), mx == 1.0f ? 1.0f : mx == 0.0f ? -1.0f : 0.0f) << j;
      EXPECT_FLOAT_EQ(grid.fny(1, j), my == 1.0f ? 1.0f : my == 0.0f ? -1.0f : 0.0f) << j;
      EXPECT_FLOAT_EQ(grid.ds(1, j), 1.0f);
    }
    // The bottom face and its dummy cell.
    const int j = reversed ? 4 : 1;  // face 1-2 (or 2-1)
    EXPECT_FLOAT_EQ(grid.fny(1, j), -1.0f);
    EXPECT_FLOAT_EQ(grid.rx(1, j), 0.0f);
    EXPECT_FLOAT_EQ(grid.ry(1, j), -0.5f);
    EXPECT_FLOAT_EQ(grid.rny(1, j), -0.5f);
    EXPECT_FLOAT_EQ(grid.rpx(1, j), 0.0f);
    EXPECT_FLOAT_EQ(grid.rpy(1, j), 0.0f);
    EXPECT_FLOAT_EQ(grid.dsy(1, j), -1.0f);
    const int d = grid.cell2cell(1, j);
    EXPECT_FLOAT_EQ(grid.x(d), 0.5f);
    EXPECT_FLOAT_EQ(grid.y(d), -0.5f);
    EXPECT_FLOAT_EQ(grid.areap(d), 1.0f);
    EXPECT_FLOAT_EQ(grid.zb(d), -2.0f);
    EXPECT_FLOAT_EQ(grid.fnx(d, 1), 0.0f);
    EXPECT_FLOAT_EQ(grid.fny(d, 1), 1.0f);
    EXPECT_FLOAT_EQ(grid.rx(d, 1), 0.0f);
    EXPECT_FLOAT_EQ(grid.ry(d, 1), 0.5f);
    EXPECT_FLOAT_EQ(grid.dn(1, j), 1.0f);
    EXPECT_FLOAT_EQ(grid.dn(d, 1), 1.0f);
    EXPECT_FLOAT_EQ(grid.dsxy(1, j), 1.0f);
    EXPECT_FLOAT_EQ(grid.dpn(1, j), 1.0f);
    EXPECT_FLOAT_EQ(grid.dny(1, j), -1.0f);
  }
}

TEST_F(MeshTest, RightTriangleAndSkewedNeighbours) {
  MeshText m;
  m.nodes = {{0, 0}, {3, 0}, {0, 3}, {4, 3}};
  m.elems = {{1, 2, 3}, {3, 2, 4}};
  build_mesh(m.text());
  EXPECT_FLOAT_EQ(grid.areap(1), 4.5f);
  EXPECT_FLOAT_EQ(grid.x(1), 1.0f);
  EXPECT_FLOAT_EQ(grid.y(1), 1.0f);
  EXPECT_FLOAT_EQ(grid.ds(1, 2), 4.2426407f);
  EXPECT_NEAR(grid.fnx(1, 2), 0.70710678f, 1e-6f);
  EXPECT_NEAR(grid.fny(1, 2), 0.70710678f, 1e-6f);
  EXPECT_FLOAT_EQ(grid.rx(1, 2), 0.5f);
  EXPECT_FLOAT_EQ(grid.ry(1, 2), 0.5f);
  EXPECT_NEAR(grid.rpx(1, 2), 0.0f, 1e-6f);
  // Across the shared face the centroids are not on one normal: both sides keep a tangential
  // part, and dn exceeds the centroid distance measured along the normal.
  EXPECT_GT(std::fabs(grid.rpx(2, 1)), 1e-3f);
  const float along = (grid.x(2) - grid.x(1)) * grid.fnx(1, 2) + (grid.y(2) - grid.y(1)) * grid.fny(1, 2);
  EXPECT_GT(grid.dn(1, 2), along + 1e-3f);
  EXPECT_FLOAT_EQ(grid.dn(1, 2), grid.dn(2, 1));
  EXPECT_FLOAT_EQ(grid.areamin, 4.5f);
  EXPECT_FLOAT_EQ(grid.areamax, 6.0f);
  EXPECT_FLOAT_EQ(grid.areaavg, 5.25f);
  // The shared face belongs to element 1; element 2 owns its two edges to dummy cells.
  EXPECT_EQ(grid.nfaceown(1), 3);
  EXPECT_EQ(grid.nfaceown(2), 2);
  EXPECT_EQ(grid.kfaceown(2, 1), 2);
  EXPECT_EQ(grid.kfaceown(2, 2), 3);
  for (int d = 3; d <= grid.ncellsD; ++d) EXPECT_EQ(grid.nfaceown(d), 0);
}

TEST_F(MeshTest, NoElementsLeaveTheAreaExtremesUnset) {
  grid.ncells = grid.ncellsD = 0;
  grid.nmaxfaces = 3;
  GRID_GEOM_MESH();
  EXPECT_FLOAT_EQ(grid.areamax, -3.4028235e38f);
  EXPECT_FLOAT_EQ(grid.areamin, 3.4028235e38f);
}

TEST_F(MeshTest, GeometryDumpHasOneBlockPerCell) {
  output.GEOMETRY_OUTPUT = true;
  MeshText m;
  m.nodes = {{0, 0}, {1000, 0}, {1000, 1000}, {0, 1000}, {2000, 500}};
  m.elems = {{1, 2, 3, 4}, {2, 5, 3}};
  build_mesh(m.text());
  const std::string text = dump("_geo.txt");
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  int sumfaces = 0;
  for (int i = 1; i <= grid.ncellsD; ++i) sumfaces += grid.ncface(i);
  EXPECT_EQ(static_cast<int>(lines.size()), 1 + 3 * grid.ncellsD + sumfaces);
  EXPECT_EQ(lines[0], list_item(grid.ncellsD) + list_item(4));
  EXPECT_EQ(lines[1], "     i,       x,          y,        areap,   ncface");
  EXPECT_EQ(lines[2], "     1  5.0000E+02  5.0000E+02  1.0000E+06   4");
  EXPECT_EQ(lines[3].substr(0, 20), "         k, cell2cel");
  // Face 1 of the square: bottom edge, its dummy cell, normal (0, -1), ds 1000.
  const std::string face1 = std::string(8, ' ') + " 1" + "       3" + "  " + "   0.00000" + "  -1.00000";
  EXPECT_EQ(lines[4].substr(0, 40), face1);
  EXPECT_EQ(lines[4].substr(40, 12), "  1.0000E+03");
  EXPECT_EQ(lines[4].size(), 40u + 11u * 12u);
}

}  // namespace
}  // namespace tav::testing_grid
