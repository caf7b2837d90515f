// Planar primitives: triangles, quadrilaterals, polygons and their weights.
#include <gtest/gtest.h>

#include <cmath>

#include "core/fortran_format.h"
#include "numerics_fixture.h"

namespace tav {
namespace {

using namespace testing_num;

// Fills from index 1, because Array1 is indexed from 1 here. The array gets the larger of nmax and
// the list length, so arr({1, 0, 1, 0}, 6) has six slots of which this helper assigns only the
// first four. That lets a test pass a declared size larger than its vertex count.
Array1<float> arr(std::initializer_list<float> v, int nmax = 0) {
  Array1<float> a(std::max(nmax, static_cast<int>(v.size())));
  int k = 0;
  for (const float x : v) a(++k) = x;
  return a;
}

// A 10 m triangle whose coordinates are multiples of 0.25, so that it stays exact when moved to
// (500000, 4000000), where floats are 0.25 m apart.
struct Tri {
  float x[3], y[3];
  Tri moved(float dx, float dy) const { return {{x[0] + dx, x[1] + dx, x[2] + dx}, {y[0] + dy, y[1] + dy, y[2] + dy}}; }
  // Flips the orientation while keeping the same shape: vertex k moves to index 2 - k, so weights
  // of the reversed triangle must be read back in mirrored order.
  Tri reversed() const { return {{x[2], x[1], x[0]}, {y[2], y[1], y[0]}}; }
};
const Tri kTri{{0.0f, 10.0f, 2.5f}, {0.0f, 1.5f, 9.0f}};

TEST(TriangleWeights, CentroidVertexAndEdge) {
  float w[3];
  const float xc = (kTri.x[0] + kTri.x[1] + kTri.x[2]) / 3.0f, yc = (kTri.y[0] + kTri.y[1] + kTri.y[2]) / 3.0f;
  ASSERT_TRUE(PT_IN_TRIANGLE(xc, yc, kTri.x, kTri.y));
  INTP_TRI_WEIGHTS(xc, yc, kTri.x, kTri.y, w);
  for (const float v : w) EXPECT_NEAR(v, 1.0f / 3.0f, 1e-6f);
  // A vertex counts as inside, and weight k belongs to vertex k: it is 1 there and 0 at the other
  // two.
  for (int k = 0; k < 3; ++k) {
    ASSERT_TRUE(PT_IN_TRIANGLE(kTri.x[k], kTri.y[k], kTri.x, kTri.y)) << k;
    INTP_TRI_WEIGHTS(kTri.x[k], kTri.y[k], kTri.x, kTri.y, w);
    for (int m = 0; m < 3; ++m) EXPECT_NEAR(w[m], m == k ? 1.0f : 0.0f, 1e-6f) << k << "," << m;
  }
  // Midpoint of edge 1-2 is inside with weights (0.5, 0.5, 0).
  const float xm = 0.5f * (kTri.x[0] + kTri.x[1]), ym = 0.5f * (kTri.y[0] + kTri.y[1]);
  ASSERT_TRUE(PT_IN_TRIANGLE(xm, ym, kTri.x, kTri.y));
  INTP_TRI_WEIGHTS(xm, ym, kTri.x, kTri.y, w);
  EXPECT_NEAR(w[0], 0.5f, 1e-6f);
  EXPECT_NEAR(w[1], 0.5f, 1e-6f);
  EXPECT_NEAR(w[2], 0.0f, 1e-6f);
}

TEST(TriangleWeights, DegenerateTrianglesHoldNothing) {
  // The query point (5, 5) lies on the segment itself, where the three partial areas add up to 0,
  // exactly the area of the triangle. Comparing areas alone would accept it, so zero area has to
  // be refused separately.
  const float xl[3] = {0.0f, 5.0f, 10.0f}, yl[3] = {0.0f, 5.0f, 10.0f};  // collinear
  EXPECT_EQ(TRIANGLE_AREA(xl, yl), 0.0f);
  EXPECT_FALSE(PT_IN_TRIANGLE(5.0f, 5.0f, xl, yl));
  const float xd[3] = {1.0f, 1.0f, 4.0f}, yd[3] = {2.0f, 2.0f, 7.0f};  // two vertices coincide
  EXPECT_FALSE(PT_IN_TRIANGLE(1.0f, 2.0f, xd, yd));
}

TEST(TriangleWeights, OrderAndTranslationDoNotChangeTheAnswer) {
  // Points inside, on an edge, and outside; all multiples of 0.25.
  const float pts[][2] = {{3.0f, 3.0f}, {5.0f, 0.75f}, {2.5f, 9.0f}, {-1.0f, 4.0f}, {9.0f, 6.0f}, {4.25f, 2.5f}};
  // Both offsets and the points are multiples of 0.25, so coordinate differences survive the move
  // without rounding. This is what justifies exact comparison of areas and weights below.
  const Tri far = kTri.moved(500000.0f, 4000000.0f);
  for (const auto& p : pts) {
    const bool in = PT_IN_TRIANGLE(p[0], p[1], kTri.x, kTri.y);
    const Tri r = kTri.reversed();
    EXPECT_EQ(PT_IN_TRIANGLE(p[0], p[1], r.x, r.y), in) << p[0] << "," << p[1];
    EXPECT_EQ(PT_IN_TRIANGLE(p[0] + 500000.0f, p[1] + 4000000.0f, far.x, far.y), in) << p[0] << "," << p[1];
    EXPECT_EQ(TRIANGLE_AREA(far.x, far.y), TRIANGLE_AREA(kTri.x, kTri.y));
    if (!in) continue;
    float w[3], wr[3], wf[3];
    INTP_TRI_WEIGHTS(p[0], p[1], kTri.x, kTri.y, w);
    INTP_TRI_WEIGHTS(p[0], p[1], r.x, r.y, wr);
    INTP_TRI_WEIGHTS(p[0] + 500000.0f, p[1] + 4000000.0f, far.x, far.y, wf);
    for (int k = 0; k < 3; ++k) {
      // Reversal changes the order of the arithmetic, so a few units in the last place are
      // allowed. Translation leaves the coordinate differences identical, so those weights must
      // match exactly.
      EXPECT_FLOAT_EQ(wr[2 - k], w[k]);
      EXPECT_EQ(wf[k], w[k]) << "translated weights differ";
    }
  }
}

TEST(TriangleWeights, SlightlyOutsideIsAcceptedWithOneSmallNegativeWeight) {
  // Right triangle of legs 10, area 50. A point d below the bottom edge makes the three areas
  // exceed it by 10 d: d = 0.0004 is 8e-5 of the area (accepted), d = 0.002 is 4e-4 (refused).
  const float xt[3] = {0.0f, 10.0f, 0.0f}, yt[3] = {0.0f, 0.0f, 10.0f};
  ASSERT_TRUE(PT_IN_TRIANGLE(4.0f, -0.0004f, xt, yt));
  EXPECT_FALSE(PT_IN_TRIANGLE(4.0f, -0.002f, xt, yt));
  float w[3];
  // The third weight is the height above the bottom edge divided by 10, here -0.0004 / 10 = -4e-5.
  // It is not clipped to zero, and the other two, about 0.60004 and 0.4, keep the sum at 1.
  INTP_TRI_WEIGHTS(4.0f, -0.0004f, xt, yt, w);
  EXPECT_NEAR(w[0] + w[1] + w[2], 1.0f, 1e-6f);
  EXPECT_LT(w[2], 0.0f);
  EXPECT_GT(w[2], -1e-4f);
  EXPECT_GT(w[0], 0.0f);
  EXPECT_GT(w[1], 0.0f);
}

TEST(TriangleWeights, PassedAreaIsTakenAsItStands) {
  const float xt[3] = {0.0f, 10.0f, 0.0f}, yt[3] = {0.0f, 0.0f, 10.0f};
  // The partial areas for (2, 2) are 10, 10 and 30, which add up to 50. Against a passed 40 the
  // excess is 25 %, so the point is refused, and a passed 0 is refused rather than replaced by the
  // computed area.
  EXPECT_TRUE(PT_IN_TRIANGLE(2.0f, 2.0f, xt, yt, 50.0f));
  EXPECT_FALSE(PT_IN_TRIANGLE(2.0f, 2.0f, xt, yt, 40.0f));
  EXPECT_FALSE(PT_IN_TRIANGLE(2.0f, 2.0f, xt, yt, 0.0f));
}

TEST(TriangleWeights, FailedSumIsReportedAndStopsTheRun) {
  // Far outside a unit triangle the signed weights are huge and cancel: their float sum misses 1.
  ConsoleCapture cap;
  const float xt[3] = {0.0f, 1.0f, 0.0f}, yt[3] = {0.0f, 0.0f, 1.0f};
  float w[3];
  try {
    // For this triangle the exact second and third weights equal xi and yi, and the first is about
    // -3.6e7. Floats of these sizes are 1, 2 and 4 apart, so rounding is large enough to spoil a
    // sum of 1.
    INTP_TRI_WEIGHTS(12345679.0f, 23456789.0f, xt, yt, w);
    FAIL() << "no stop";
  } catch (const RunStop& s) {
    EXPECT_EQ(s.status, 1);
  }
  const auto l = cap.lines();
  // A fatal assertion, because the checks below index up to l[8].
  ASSERT_EQ(l.size(), 9u);
  EXPECT_EQ(l[0], "ERROR: Problem calculating interpolation coefficients");
  const char* labels[] = {" w = ", " sum = w(1:3) = ", " xt(1:3) = ", " yt(1:3) = ", " xi = ", " yi = ", " d = "};
  // rfind with position 0 matches only at the start, so this is a prefix test. The numbers after
  // each label are left unchecked, and k + 1 skips the header in l[0].
  for (int k = 0; k < 7; ++k) EXPECT_EQ(l[static_cast<size_t>(k + 1)].rfind(labels[k], 0), 0u) << l[static_cast<size_t>(k + 1)];
  EXPECT_EQ(l[8], "  Press any key to continue.");
}

TEST(LineWeights, LinearClampsAndQuadraticPassesThroughItsPoints) {
  const float x2[2] = {1.0f, 3.0f}, f2[2] = {10.0f, 20.0f};
  EXPECT_FLOAT_EQ(INTP_LINEAR_2PT(x2, f2, 2.0f), 15.0f);
  EXPECT_FLOAT_EQ(INTP_LINEAR_2PT(x2, f2, -5.0f), 10.0f);
  EXPECT_FLOAT_EQ(INTP_LINEAR_2PT(x2, f2, 9.0f), 20.0f);
  const float x3[3] = {0.0f, 1.0f, 3.0f}, f3[3] = {1.0f, 4.0f, -2.0f};
  for (int k = 0; k < 3; ++k) EXPECT_FLOAT_EQ(INTP_QUADRATIC_3PT(x3, f3, x3[k]), f3[k]);
  // Outside the range of x3 the end values are held. The parabola itself would give -6 at x = -1
  // and -62 at x = 7.
  EXPECT_FLOAT_EQ(INTP_QUADRATIC_3PT(x3, f3, -1.0f), 1.0f);
  EXPECT_FLOAT_EQ(INTP_QUADRATIC_3PT(x3, f3, 7.0f), -2.0f);
  // The parabola through the three points: f = 1 + 5 x - 2 x^2.
  EXPECT_NEAR(INTP_QUADRATIC_3PT(x3, f3, 2.0f), 3.0f, 1e-5f);
}

TEST(QuadWeights, CornerTakesNearlyAllAndCentreQuarters) {
  const float xq[4] = {0.0f, 4.0f, 4.0f, 0.0f}, yq[4] = {0.0f, 0.0f, 2.0f, 2.0f};
  float w[4];
  INTP_QUAD_WEIGHTS_IDW(2.0f, 1.0f, xq, yq, w);
  for (const float v : w) EXPECT_NEAR(v, 0.25f, 1e-6f);
  INTP_QUAD_WEIGHTS_IDW(4.0f, 2.0f, xq, yq, w);
  // The point coincides with the third corner, at distance zero. The bound leaves up to 3e-6 for
  // the other three weights instead of demanding exactly 1.
  EXPECT_GT(w[2], 0.999997f);
}

// ---------------------------------------------------------------------------------------------

TEST(PolygonSorted, UnitSquareEdges) {
  // Vertices in a scrambled order: the routine sorts its copy.
  const Array1<float> xv = arr({1.0f, 0.0f, 1.0f, 0.0f}, 6), yv = arr({1.0f, 0.0f, 0.0f, 1.0f}, 6);
  // The square is half open: its left and bottom edges belong to it, its right and top edges do
  // not. Corners follow the same rule, so (0, 0) is in while (1, 0) and (0, 1) are out.
  struct Case {
    float x, y;
    bool in;
  } cases[] = {{0.5f, 0.5f, true},  {0.0f, 0.0f, true},  {0.0f, 0.5f, true},  {0.0f, 0.999f, true},
               {0.5f, 0.0f, true},  {1.0f, 0.5f, false}, {1.0f, 0.0f, false}, {0.5f, 1.0f, false},
               {0.0f, 1.0f, false}, {1.5f, 0.5f, false}, {-0.1f, 0.5f, false}};
  // The arguments 6 and 4 are the array size and the number of vertices in use; slots 5 and 6 must
  // not affect the answer.
  for (const auto& c : cases) EXPECT_EQ(PT_IN_POLYGON_SORTED(c.x, c.y, 6, 4, xv, yv), c.in) << c.x << "," << c.y;
  EXPECT_EQ(xv(1), 1.0f);  // the caller's arrays are unchanged
  EXPECT_EQ(yv(2), 0.0f);
}

TEST(PolygonSorted, AnyInputOrderOfAStarShapedPolygonAndTooFewVertices) {
  // A hexagon-ish star-shaped polygon given in three different orders.
  const float hx[6] = {2.0f, 1.0f, -1.0f, -2.0f, -1.0f, 1.0f}, hy[6] = {0.0f, 1.7f, 1.7f, 0.0f, -1.7f, -1.5f};
  // Each row is a permutation of the six vertex indices. The test demands only that the three
  // orders agree on each point, with the first order as reference; it does not state which points
  // are inside.
  const int orders[3][6] = {{0, 1, 2, 3, 4, 5}, {5, 3, 1, 0, 4, 2}, {2, 4, 0, 5, 1, 3}};
  const float pts[][2] = {{0.1f, 0.2f}, {1.9f, 0.05f}, {-1.5f, 1.0f}, {0.0f, -1.65f}, {1.6f, 1.0f}, {3.0f, 0.0f}};
  for (const auto& p : pts) {
    bool first = false;
    for (int o = 0; o < 3; ++o) {
      Array1<float> xv(8), yv(8);
      for (int k = 0; k < 6; ++k) {
        xv(k + 1) = hx[orders[o][k]];
        yv(k + 1) = hy[orders[o][k]];
      }
      const bool in = PT_IN_POLYGON_SORTED(p[0], p[1], 8, 6, xv, yv);
      if (o == 0) first = in;
      EXPECT_EQ(in, first) << p[0] << "," << p[1];
    }
  }
  const Array1<float> xs = arr({0.0f, 1.0f, 1.0f, 0.0f}), ys = arr({0.0f, 0.0f, 1.0f, 1.0f});
  EXPECT_FALSE(PT_IN_POLYGON_SORTED(0.5f, 0.5f, 4, 2, xs, ys));
  // The point coincides with the single vertex and is still refused, since fewer than three
  // vertices enclose nothing.
  EXPECT_FALSE(PT_IN_POLYGON_SORTED(0.0f, 0.0f, 4, 1, xs, ys));
  EXPECT_FALSE(PT_IN_POLYGON_SORTED(0.5f, 0.5f, 4, 0, xs, ys));
}

TEST(PolygonAngleOrder, SquareComesBackClockwiseFromSouth) {
  Array1<float> xv = arr({1.0f, -1.0f, 1.0f, -1.0f}), yv = arr({1.0f, -1.0f, -1.0f, 1.0f});
  // Sorts both arrays in place and in step. Measured clockwise from south, the corners lie at 45,
  // 135, 225 and 315 degrees, which gives southwest, northwest, northeast, southeast.
  POLYGON_ANGLE_ORDER(4, 4, xv, yv);
  const float ex[4] = {-1.0f, -1.0f, 1.0f, 1.0f}, ey[4] = {-1.0f, 1.0f, 1.0f, -1.0f};
  for (int k = 1; k <= 4; ++k) {
    EXPECT_EQ(xv(k), ex[k - 1]) << k;
    EXPECT_EQ(yv(k), ey[k - 1]) << k;
  }
}

TEST(PolygonQuad, TenthOfAPercentTolerance) {
  // 10 x 10 square, both orientations. A point d outside an edge makes the four triangles exceed
  // the area by 10 d: d = 0.009 is 0.09 % (accepted), d = 0.011 is 0.11 % (refused).
  const float xq[4] = {0.0f, 10.0f, 10.0f, 0.0f}, yq[4] = {0.0f, 0.0f, 10.0f, 10.0f};
  const float xr[4] = {0.0f, 0.0f, 10.0f, 10.0f}, yr[4] = {0.0f, 10.0f, 10.0f, 0.0f};
  EXPECT_FLOAT_EQ(QUAD_AREA(xq, yq), 100.0f);
  for (const auto* q : {&xq, &xr}) {
    const float* x = *q;
    // Picks the y array that belongs to the x array by comparing addresses. Mixing the two
    // orientations would collapse the square, for example xr with yq gives only (0, 0) and (10,
    // 10).
    const float* y = q == &xq ? yq : yr;
    EXPECT_TRUE(PT_IN_QUAD(5.0f, 5.0f, x, y));
    EXPECT_TRUE(PT_IN_QUAD(10.0f, 3.0f, x, y));  // edge
    EXPECT_TRUE(PT_IN_QUAD(0.0f, 10.0f, x, y));  // corner
    EXPECT_TRUE(PT_IN_QUAD(5.0f, -0.009f, x, y));
    EXPECT_FALSE(PT_IN_QUAD(5.0f, -0.011f, x, y));
    EXPECT_FALSE(PT_IN_QUAD(15.0f, 5.0f, x, y));
  }
  EXPECT_FALSE(PT_IN_QUAD(5.0f, 5.0f, xq, yq, 50.0f));  // a passed area is used as it stands
}

TEST(PolygonArea, ShoelaceMatchesTriangleAndPolygonTestTolerances) {
  // This is kTri moved far from the origin. Raw shoelace products here are near 2e12, where floats
  // are 131072 apart, so forming them in float would swamp the area of 43.125.
  const Array1<float> xv = arr({500000.0f, 500010.0f, 500002.5f}), yv = arr({4000000.0f, 4000001.5f, 4000009.0f});
  const float xt[3] = {xv(1), xv(2), xv(3)}, yt[3] = {yv(1), yv(2), yv(3)};
  EXPECT_FLOAT_EQ(POLYGON_AREA(3, 3, xv, yv), TRIANGLE_AREA(xt, yt));
  const Array1<float> xr = arr({xv(3), xv(2), xv(1)}), yr = arr({yv(3), yv(2), yv(1)});
  // Reversing the vertices must not change the result, so the area carries no orientation sign.
  EXPECT_FLOAT_EQ(POLYGON_AREA(3, 3, xr, yr), POLYGON_AREA(3, 3, xv, yv));
  EXPECT_EQ(POLYGON_AREA(3, 0, xv, yv), 0.0f);
  // Square 10 x 10: inside, edge, just outside within 0.1 %, and beyond.
  const Array1<float> sx = arr({0.0f, 10.0f, 10.0f, 0.0f}), sy = arr({0.0f, 0.0f, 10.0f, 10.0f});
  EXPECT_TRUE(PT_IN_POLYGON(3.0f, 4.0f, 4, 4, sx, sy));
  EXPECT_TRUE(PT_IN_POLYGON(10.0f, 4.0f, 4, 4, sx, sy));
  EXPECT_TRUE(PT_IN_POLYGON(4.0f, -0.009f, 4, 4, sx, sy));
  EXPECT_FALSE(PT_IN_POLYGON(4.0f, -0.011f, 4, 4, sx, sy));
  EXPECT_FALSE(PT_IN_POLYGON(40.0f, 4.0f, 4, 4, sx, sy));
  EXPECT_FALSE(PT_IN_POLYGON(3.0f, 4.0f, 4, 0, sx, sy));
  EXPECT_FALSE(PT_IN_POLYGON(5.0f, 500.0f, 4, 4, sx, sy, 1.0f));
}

TEST(PolygonWeights, InverseDistanceAndTheFatalReport) {
  const Array1<float> xp = arr({0.0f, 4.0f, 4.0f, 0.0f}), yp = arr({0.0f, 0.0f, 2.0f, 2.0f});
  Array1<float> w(6);
  // A nonzero fill makes it visible that the slots beyond the four vertices are set to 0 by the
  // call, not merely left alone.
  w.fill(9.0f);
  INTP_POLY_WEIGHTS_IDW(2.0f, 1.0f, 6, 4, xp, yp, w);
  for (int k = 1; k <= 4; ++k) EXPECT_NEAR(w(k), 0.25f, 1e-6f);
  EXPECT_EQ(w(5), 0.0f);
  EXPECT_EQ(w(6), 0.0f);
  INTP_POLY_WEIGHTS_IDW(4.0f, 0.0f, 6, 4, xp, yp, w);  // on a vertex
  EXPECT_GT(w(2), 0.999997f);

  // A polygon without vertices has weights that sum to 0: the report, then the stop.
  ConsoleCapture cap;
  try {
    INTP_POLY_WEIGHTS_IDW(1.0f, 2.0f, 3, 0, xp, yp, w);
    FAIL() << "no stop";
  } catch (const RunStop& s) {
    EXPECT_EQ(s.status, 1);
  }
  const auto l = cap.lines();
  ASSERT_EQ(l.size(), 8u);
  EXPECT_EQ(l[0], "ERROR: Problem calculating polygon interpolation coefficients");
  // Three zeros appear because the array size is 3, even though the vertex count is 0. They also
  // show that the weights left by the previous call were cleared.
  EXPECT_EQ(l[1], " w(1:np) = " + list_item(0.0f) + list_item(0.0f) + list_item(0.0f));
  EXPECT_EQ(l[2], " wsum = " + list_item(0.0f));
  // With no vertices the coordinate lists are empty, so only the label is printed.
  EXPECT_EQ(l[3], " xp(1:np) = ");
  EXPECT_EQ(l[4], " yp(1:np) = ");
  EXPECT_EQ(l[5], " xi = " + list_item(1.0f));
  EXPECT_EQ(l[6], " yi = " + list_item(2.0f));
  EXPECT_EQ(l[7], "  Press any key to continue.");
}

}  // namespace
}  // namespace tav
