/*
 * Measures planar figures, tests whether a point lies in them and computes interpolation weights.
 * Containment is decided by comparing the areas of the triangles the point forms with the sides to
 * the figure's own area, or by counting edge crossings after sorting the vertices by bearing.
 * Weights are formed in the figure's bounding box, so a figure without width or height would
 * divide by zero; run the containment test first. The multi-point weight routines verify their sum
 * and stop the run with a dump of the inputs if it is off.
 */
#include "numerics/intp_geometry.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <string>

#include "core/console.h"
#include "core/fortran_format.h"
#include "core/stop.h"
#include "services/math_functions.h"

namespace tav {

namespace {

// Zero-based for plain corner arrays; the overload below counts from 1 as Array1 does.
std::string items(const float* v, int n) {
  std::string s;
  for (int k = 0; k < n; ++k) s += list_item(v[k]);
  return s;
}

std::string items(const Array1<float>& v, int n) {
  std::string s;
  for (int k = 1; k <= n; ++k) s += list_item(v(k));
  return s;
}

// Bearing order of the first n vertices about their centroid (atan2 of x before y: measured from
// +y towards +x), through the selection sort, which keeps the first of equal bearings first.
void angle_order(int n, Array1<float>& xv, Array1<float>& yv) {
  // Protects the division by n below.
  if (n < 1) return;
  float xc = 0.0f, yc = 0.0f;
  for (int k = 1; k <= n; ++k) {
    xc += xv(k);
    yc += yv(k);
  }
  xc /= static_cast<float>(n);
  yc /= static_cast<float>(n);
  Array1<float> t(n), xs(n), ys(n);
  Array1<int> perm(n);
  // West gives -pi/2, north 0 and east pi/2, so ascending values run clockwise.
  for (int k = 1; k <= n; ++k) t(k) = std::atan2(xv(k) - xc, yv(k) - yc);
  SORT_INDEX(n, t.data(), perm.data());
  for (int k = 1; k <= n; ++k) {
    // Goes through xs and ys because writing in place would overwrite vertices that perm still
    // refers to.
    xs(k) = xv(perm(k));
    ys(k) = yv(perm(k));
  }
  for (int k = 1; k <= n; ++k) {
    xv(k) = xs(k);
    yv(k) = ys(k);
  }
}

}  // namespace

float tri_area(float x1, float y1, float x2, float y2, float x3, float y3) {
  const float xmin = std::min(std::min(x1, x2), x3), ymin = std::min(std::min(y1, y2), y3);
  x1 -= xmin;
  x2 -= xmin;
  x3 -= xmin;
  y1 -= ymin;
  y2 -= ymin;
  y3 -= ymin;
  // Shifting leaves the area unchanged but keeps the products small. At 4000000 m raw products
  // reach about 1e13, where single precision would lose an area of a few square metres. The
  // absolute value makes the vertex orientation irrelevant.
  return 0.5f * std::fabs(x1 * (y2 - y3) + x2 * (y3 - y1) + x3 * (y1 - y2));
}

float TRIANGLE_AREA(const float* xt, const float* yt) {
  return tri_area(xt[0], yt[0], xt[1], yt[1], xt[2], yt[2]);
}

bool PT_IN_TRIANGLE(float xp, float yp, const float* xt, const float* yt, std::optional<float> area) {
  const float a = area ? *area : TRIANGLE_AREA(xt, yt);
  if (a <= 1e-15f) return false;
  // The three part areas add up to the whole for a point inside and exceed it outside. For corners
  // (0,0), (4,0), (0,4), area 8, the point (1,1) gives 4 + 2 + 2 = 8, while (3,3) gives 4 + 6 + 6
  // = 16 and is rejected.
  const float a1 = tri_area(xp, yp, xt[1], yt[1], xt[2], yt[2]);
  const float a2 = tri_area(xp, yp, xt[0], yt[0], xt[2], yt[2]);
  const float a3 = tri_area(xp, yp, xt[0], yt[0], xt[1], yt[1]);
  return std::fabs((a1 + a2 + a3) - a) / a <= 1e-4f;
}

// Signed areas in the triangle's bounding box: scaling each axis leaves barycentric coordinates
// unchanged and keeps their precision far from the origin.
void INTP_TRI_WEIGHTS(float xp, float yp, const float* xt, const float* yt, float* w) {
  const float xmin = std::min(std::min(xt[0], xt[1]), xt[2]), xmax = std::max(std::max(xt[0], xt[1]), xt[2]);
  const float ymin = std::min(std::min(yt[0], yt[1]), yt[2]), ymax = std::max(std::max(yt[0], yt[1]), yt[2]);
  const float rx = xmax - xmin, ry = ymax - ymin;
  const float X1 = (xt[0] - xmin) / rx, X2 = (xt[1] - xmin) / rx, X3 = (xt[2] - xmin) / rx;
  const float Y1 = (yt[0] - ymin) / ry, Y2 = (yt[1] - ymin) / ry, Y3 = (yt[2] - ymin) / ry;
  const float Xp = (xp - xmin) / rx, Yp = (yp - ymin) / ry;
  // Twice the signed area in scaled coordinates. The numerators below carry the same sign, so the
  // weights come out alike for either orientation.
  const float d = X1 * (Y2 - Y3) + X2 * (Y3 - Y1) + X3 * (Y1 - Y2);
  // Each weight is the part triangle opposite its vertex over the whole: for (0,0), (4,0), (0,4)
  // the point (1,1) gets 0.5, 0.25, 0.25.
  w[0] = (Xp * (Y2 - Y3) + X2 * (Y3 - Yp) + X3 * (Yp - Y2)) / d;
  w[1] = (Xp * (Y3 - Y1) + X3 * (Y1 - Yp) + X1 * (Yp - Y3)) / d;
  w[2] = (Xp * (Y1 - Y2) + X1 * (Y2 - Yp) + X2 * (Yp - Y1)) / d;
  const float s = w[0] + w[1] + w[2];
  if (std::fabs(s - 1.0f) > 1e-4f) {
    con("ERROR: Problem calculating interpolation coefficients");
    con(" w = " + items(w, 3));
    con(" sum = w(1:3) = " + list_item(s));
    con(" xt(1:3) = " + items(xt, 3));
    con(" yt(1:3) = " + items(yt, 3));
    con(" xi = " + list_item(xp));
    con(" yi = " + list_item(yp));
    con(" d = " + list_item(d));
    stop_run(kPressAnyKey);
  }
}

float INTP_LINEAR_2PT(const float* x, const float* f, float xp) {
  // The ratio also works for descending abscissas, but the two must differ. For x = 2, 6 and f =
  // 10, 30, xp = 3 gives t = 0.25 and 15; xp = 8 is clamped to 30.
  float t = (xp - x[0]) / (x[1] - x[0]);
  t = std::max(std::min(t, 1.0f), 0.0f);
  return (1.0f - t) * f[0] + t * f[1];
}

float INTP_QUADRATIC_3PT(const float* x, const float* f, float xp) {
  if (xp <= x[0]) return f[0];
  if (xp >= x[2]) return f[2];
  // Newton's divided differences. For x = 0, 1, 3 and f = 0, 1, 9 at xp = 2, the slopes are 1 and
  // 4, their difference over 3 is 1, and the result is 2 * (1 + 1 * 1) = 4.
  const float d12 = (f[1] - f[0]) / (x[1] - x[0]);
  const float d23 = (f[2] - f[1]) / (x[2] - x[1]);
  return f[0] + (xp - x[0]) * (d12 + (d23 - d12) / (x[2] - x[0]) * (xp - x[1]));
}

void INTP_QUAD_WEIGHTS_IDW(float xp, float yp, const float* xq, const float* yq, float* w) {
  const float xmin = *std::min_element(xq, xq + 4), xmax = *std::max_element(xq, xq + 4);
  const float ymin = *std::min_element(yq, yq + 4), ymax = *std::max_element(yq, yq + 4);
  const float rx = xmax - xmin, ry = ymax - ymin;
  const float Xp = (xp - xmin) / rx, Yp = (yp - ymin) / ry;
  for (int k = 0; k < 4; ++k) {
    // Each axis is scaled by its own range, so in a box of 100 m by 10 m, 50 m along x counts as
    // much as 5 m along y.
    const float dX = (xq[k] - xmin) / rx - Xp, dY = (yq[k] - ymin) / ry - Yp;
    // On a corner the floor avoids a division by zero and gives a raw weight of 1e6, which leaves
    // almost nothing to the others.
    w[k] = 1.0f / std::max(std::sqrt(dX * dX + dY * dY), 1e-6f);
  }
  const float s = w[0] + w[1] + w[2] + w[3];
  for (int k = 0; k < 4; ++k) w[k] /= s;
  const float wsum = w[0] + w[1] + w[2] + w[3];
  if (std::fabs(wsum - 1.0f) > 1e-4f) {
    con("ERROR: Problem calculating quadrilateral interpolation coefficients");
    con(" w(1:4) = " + items(w, 4));
    con(" wsum = " + list_item(wsum));
    con(" xq(1:4) = " + items(xq, 4));
    con(" yq(1:4) = " + items(yq, 4));
    con(" xi = " + list_item(xp));
    con(" yi = " + list_item(yp));
    stop_run(kPressAnyKey);
  }
}

bool PT_IN_POLYGON_SORTED(float xp, float yp, int nmax, int n, const Array1<float>& xv, const Array1<float>& yv) {
  Array1<float> xs(nmax), ys(nmax);
  // Copies all nmax entries, so xv and yv must hold that many even when n is smaller.
  for (int k = 1; k <= nmax; ++k) {
    xs(k) = xv(k);
    ys(k) = yv(k);
  }
  angle_order(n, xs, ys);
  if (n < 1) return false;
  // Half-open in y (ya <= yp < yb) so that a ray through a vertex counts it once.
  bool inside = false;
  for (int k = 1; k <= n; ++k) {
    const int m = k < n ? k + 1 : 1;
    const float xa = xs(k), ya = ys(k), xb = xs(m), yb = ys(m);
    // A horizontal edge meets neither condition, so yb - ya below cannot be zero.
    if ((ya <= yp && yp < yb) || (yb <= yp && yp < ya)) {
      const float xcross = xa + (yp - ya) * (xb - xa) / (yb - ya);
      // Counts crossings to the right of the point; an odd number means inside. In the square from
      // (0,0) to (2,2), (1,1) crosses only the right edge.
      if (xp < xcross) inside = !inside;
    }
  }
  return inside;
}

void POLYGON_ANGLE_ORDER(int /*nmax*/, int n, Array1<float>& xv, Array1<float>& yv) { angle_order(n, xv, yv); }

float QUAD_AREA(const float* xq, const float* yq) {
  const float xmin = *std::min_element(xq, xq + 4), ymin = *std::min_element(yq, yq + 4);
  const float x1 = xq[0] - xmin, x2 = xq[1] - xmin, x3 = xq[2] - xmin, x4 = xq[3] - xmin;
  const float y1 = yq[0] - ymin, y2 = yq[1] - ymin, y3 = yq[2] - ymin, y4 = yq[3] - ymin;
  // Half the cross product of the diagonals, which needs the corners in order around the figure.
  // For (0,0), (2,0), (2,1), (0,1) it is 0.5 * (2 + 2) = 2.
  return 0.5f * std::fabs((x1 - x3) * (y2 - y4) + (x2 - x4) * (y3 - y1));
}

bool PT_IN_QUAD(float xp, float yp, const float* xq, const float* yq, std::optional<float> area) {
  const float a = area ? *area : QUAD_AREA(xq, yq);
  const float a1 = tri_area(xp, yp, xq[0], yq[0], xq[3], yq[3]);
  const float a2 = tri_area(xp, yp, xq[2], yq[2], xq[3], yq[3]);
  const float a3 = tri_area(xp, yp, xq[2], yq[2], xq[1], yq[1]);
  const float a4 = tri_area(xp, yp, xq[0], yq[0], xq[1], yq[1]);
  // With a zero area the strict comparison cannot hold, so a collapsed quadrilateral contains no
  // point.
  return std::fabs((a1 + a2 + a3 + a4) - a) < 0.001f * a;
}

float POLYGON_AREA(int /*nmax*/, int n, const Array1<float>& xv, const Array1<float>& yv) {
  if (n < 1) return 0.0f;
  float xmin = xv(1), ymin = yv(1);
  for (int k = 2; k <= n; ++k) {
    xmin = std::min(xmin, xv(k));
    ymin = std::min(ymin, yv(k));
  }
  float s = 0.0f;
  for (int k = 1; k <= n - 1; ++k)
    s += (xv(k) - xmin) * (yv(k + 1) - ymin) - (xv(k + 1) - xmin) * (yv(k) - ymin);
  // Closes the ring from the last vertex to the first; one or two vertices come to 0.
  s += (xv(n) - xmin) * (yv(1) - ymin) - (xv(1) - xmin) * (yv(n) - ymin);
  return 0.5f * std::fabs(s);
}

bool PT_IN_POLYGON(float xp, float yp, int nmax, int n, const Array1<float>& xv, const Array1<float>& yv,
                   std::optional<float> area) {
  const float a = area ? *area : POLYGON_AREA(nmax, n, xv, yv);
  if (n < 1) return false;
  float s = 0.0f, c = 0.0f;
  for (int k = 1; k <= n; ++k) {
    const int m = k < n ? k + 1 : 1;
    s += tri_area(xp, yp, xv(k), yv(k), xv(m), yv(m));
    c = (s - a) / a;
    // Triangle areas are not negative, so the running sum cannot drop back once it is too large. A
    // final excess between 0.1 % and 0.5 % passes here but fails the last test.
    if (c > 0.005f) return false;
  }
  return std::fabs(c) < 0.001f;
}

void INTP_POLY_WEIGHTS_IDW(float xi, float yi, int nmax, int np, const Array1<float>& xp, const Array1<float>& yp,
                           Array1<float>& w) {
  float xmin = FLT_MAX, xmax = -FLT_MAX, ymin = FLT_MAX, ymax = -FLT_MAX;
  for (int k = 1; k <= np; ++k) {
    xmin = std::min(xmin, xp(k));
    xmax = std::max(xmax, xp(k));
    ymin = std::min(ymin, yp(k));
    ymax = std::max(ymax, yp(k));
  }
  const float rx = xmax - xmin, ry = ymax - ymin;
  const float Xi = (xi - xmin) / rx, Yi = (yi - ymin) / ry;
  // Clears the whole array, so weights of an earlier, larger polygon do not linger past np.
  for (int k = 1; k <= nmax; ++k) w(k) = 0.0f;
  float s = 0.0f;
  for (int k = 1; k <= np; ++k) {
    const float dX = (xp(k) - xmin) / rx - Xi, dY = (yp(k) - ymin) / ry - Yi;
    w(k) = 1.0f / std::max(std::sqrt(dX * dX + dY * dY), 1e-6f);
    s += w(k);
  }
  float wsum = 0.0f;
  for (int k = 1; k <= np; ++k) {
    w(k) /= s;
    // Summed again after normalising, so the check below tests the weights actually returned.
    wsum += w(k);
  }
  if (std::fabs(wsum - 1.0f) > 1e-4f) {
    con("ERROR: Problem calculating polygon interpolation coefficients");
    con(" w(1:np) = " + items(w, nmax));
    con(" wsum = " + list_item(wsum));
    con(" xp(1:np) = " + items(xp, np));
    con(" yp(1:np) = " + items(yp, np));
    con(" xi = " + list_item(xi));
    con(" yi = " + list_item(yi));
    stop_run(kPressAnyKey);
  }
}

}  // namespace tav
