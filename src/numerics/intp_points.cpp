/*
 * Finds, for target points, which source values to combine and with what weights, over either a
 * rotated grid of rectangular cells or a triangle mesh. A point the source covers takes its
 * weights from the cell rules or from its triangle; any other point takes the nearest source
 * alone, with a weight faded over the distance D. Row k of src holds the number of sources and
 * then their indices, and row k of wgt their weights. The builders for listed cells first turn the
 * cells' positions into points, then run the same search as the builders for plain points.
 */
#include "numerics/intp_points.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "core/console.h"
#include "core/fortran_format.h"
#include "core/stop.h"
#include "numerics/intp_geometry.h"
#include "numerics/intp_rect_rules.h"

namespace tav {

namespace intp_detail {

// Tested as D > 0 rather than D <= 0, so that a NaN distance is also refused, along with zero and
// negative ones.
void check_fade_distance(float D, const char* what) {
  if (D > 0.0f) return;
  con(std::string("ERROR: The extrapolation distance of the ") + what + " must be positive:" + list_item(D));
  stop_run(kPressAnyKey);
}

}  // namespace intp_detail

using namespace intp_detail;

namespace {

// Target positions of listed cells of a rotated grid.
void place_listed(float x02, float y02, float angle2, const Array1<float>& x2, const Array1<float>& y2, int nlist,
                  const Array1<int>& list, Array1<float>& X, Array1<float>& Y) {
  const float c2 = std::cos(kDegToRad * angle2), s2 = std::sin(kDegToRad * angle2);
  // A negative count gives empty arrays, and the loop below then does nothing.
  X.resize(std::max(nlist, 0));
  Y.resize(std::max(nlist, 0));
  // Results are numbered by place in the list, not by cell: with list = (7, 3), X(1) belongs to
  // cell 7 and X(2) to cell 3. The stencil rows built from them keep this order.
  for (int k = 1; k <= nlist; ++k) from_frame(x2(list(k)), y2(list(k)), x02, y02, c2, s2, X(k), Y(k));
}

// The cell builders' search for the points 1..npts; the source array is cleared first and every
// row gets n, four sources and four weights.
void cell_stencils(int nact, int ncell, float x0, float y0, float angle, const Array1<float>& x, const Array1<float>& y,
                   const Array1<float>& dx, const Array1<float>& dy, const Array2<int>& nb, const Array2<int>& side,
                   const Array1<int>& nf, int npts, const Array1<float>& xp, const Array1<float>& yp, float D,
                   Array2<int>& src, Array2<float>& wgt, IntpSearch search) {
  check_fade_distance(D, "parent grid interpolation");
  const float c = std::cos(kDegToRad * angle), s = std::sin(kDegToRad * angle);
  // Built once and shared by all points.
  const RectRules<Array2<int>, Array2<int>> rules(nact, ncell, x, y, dx, dy, nb, side, nf, true, search);
  src.fill(0);
  INTP_STENCIL st;
  for (int k = 1; k <= npts; ++k) {
    float xl, yl;
    // The cell centres and sizes are given along the grid's own axes, so the point has to be
    // turned into that frame before it is compared with them.
    to_frame(xp(k), yp(k), x0, y0, c, s, xl, yl);
    if (!rules.inside(xl, yl, st)) {
      // Without an active cell to take, j is not positive: the weight is then 0 and x(j) is not
      // read. The row still counts one source, so a reader of src can meet index 0 with n = 1.
      const int j = rules.nearest_active(xl, yl);
      const float w = j > 0 ? fade(search_distance(x(j) - xl, y(j) - yl), D) : 0.0f;
      RectRules<Array2<int>, Array2<int>>::set(st, 1, j, 0, 0, 0, w, 0.0f, 0.0f, 0.0f);
    }
    // The count takes column 1, so source m sits in column m + 1 while its weight sits in column
    // m.
    src(k, 1) = st.n;
    for (int m = 1; m <= 4; ++m) {
      src(k, m + 1) = st.src(m);
      wgt(k, m) = st.w(m);
    }
  }
}

// The mesh builders' search: the first triangle (in number order) that holds the point, else the
// nearest node. Writes n and up to three sources and weights through put(k, n, s, w).
template <typename Put>
void tri_stencils(int ntri, int nnode, const Array1<float>& xn, const Array1<float>& yn, const Array2<int>& tri,
                  int npts, const Array1<float>& xp, const Array1<float>& yp, float D, bool pass_area,
                  IntpSearch search, Put put) {
  check_fade_distance(D, "mesh interpolation");
  auto corners = [&](int t, float* xt, float* yt) {
    for (int v = 1; v <= 3; ++v) {
      xt[v - 1] = xn(tri(t, v));
      yt[v - 1] = yn(tri(t, v));
    }
  };
  // Filled only when the caller wants areas passed to the triangle test; otherwise it stays empty
  // and the test without an area is used.
  Array1<float> area;
  if (pass_area) {
    area.resize(ntri);
    for (int t = 1; t <= ntri; ++t) {
      float xt[3], yt[3];
      corners(t, xt, yt);
      area(t) = TRIANGLE_AREA(xt, yt);
    }
  }
  BinIndex tris, nodes;
  if (search == IntpSearch::indexed) {
    // The triangle test admits points outside by a relative area excess of 1e-4, which is less
    // than 1e-4 of the triangle's extent: a margin of 1e-3 of it covers them.
    tris.build(ntri, [&](int t) {
      float xt[3], yt[3];
      corners(t, xt, yt);
      const float x0 = std::min({xt[0], xt[1], xt[2]}), x1 = std::max({xt[0], xt[1], xt[2]});
      const float y0 = std::min({yt[0], yt[1], yt[2]}), y1 = std::max({yt[0], yt[1], yt[2]});
      // The second term covers rounding at large coordinates. With x0 = 500000, y0 = 4000000 and a
      // triangle 10 wide, the first term is 0.01, which is lost in a float y whose steps there are
      // 0.25; the second adds 4.5.
      const float m = 1e-3f * std::max(x1 - x0, y1 - y0) + 1e-6f * (std::fabs(x0) + std::fabs(y0));
      return BinIndex::Box{x0 - m, x1 + m, y0 - m, y1 + m};
    });
    // Nodes go in as boxes of zero size, since they are looked up by distance and not by cover.
    nodes.build(nnode, [&](int v) { return BinIndex::Box{xn(v), xn(v), yn(v), yn(v)}; });
  }
  for (int k = 1; k <= npts; ++k) {
    const float px = xp(k), py = yp(k);
    float xt[3], yt[3];
    const int t = first_of(search, tris, ntri, px, py, [&](int i) {
      corners(i, xt, yt);
      return pass_area ? PT_IN_TRIANGLE(px, py, xt, yt, area(i)) : PT_IN_TRIANGLE(px, py, xt, yt);
    });
    if (t > 0) {
      // The search test overwrites xt and yt for each triangle it tries, so the corners of the one
      // found are fetched again.
      corners(t, xt, yt);
      float w[3];
      INTP_TRI_WEIGHTS(px, py, xt, yt, w);
      const int s[3] = {tri(t, 1), tri(t, 2), tri(t, 3)};
      put(k, 3, s, w);
      continue;
    }
    auto dist = [&](int v) { return search_distance(px - xn(v), py - yn(v)); };
    const int best = nearest_of(search, nodes, nnode, px, py, dist);
    const int s[3] = {best, 0, 0};
    // The check on best keeps dist from reading node 0 when no node was found; the row then has
    // one source, 0, with weight 0.
    const float w[3] = {best > 0 ? fade(dist(best), D) : 0.0f, 0.0f, 0.0f};
    put(k, 1, s, w);
  }
}

// A row of the mesh builders: n, three sources, three weights (and a fourth weight 0 in the cell
// builders' shape).
auto tri_row(Array2<int>& src, Array2<float>& wgt, bool fourth) {
  // The returned function holds references to src and wgt, so both arrays must outlive it.
  return [&src, &wgt, fourth](int k, int n, const int* s, const float* w) {
    src(k, 1) = n;
    for (int m = 1; m <= 3; ++m) {
      src(k, m + 1) = s[m - 1];
      wgt(k, m) = w[m - 1];
    }
    if (fourth) wgt(k, 4) = 0.0f;
  };
}

}  // namespace

void INTPCOEF_CELL2PTS(int nact, int ncell, int nslot, float x0, float y0, float angle, const Array1<float>& x,
                       const Array1<float>& y, const Array1<float>& dx, const Array1<float>& dy,
                       const Array2<int>& nb, const Array2<int>& side, const Array1<int>& nf, int npts,
                       const Array1<float>& xp, const Array1<float>& yp, float D, Array2<int>& src,
                       Array2<float>& wgt, IntpSearch search) {
  cell_stencils(nact, ncell, x0, y0, angle, x, y, dx, dy, nb, side, nf, npts, xp, yp, D, src, wgt, search);
}

// Row k of src and wgt belongs to cell list(k) of the second grid, whose positions are placed by
// x02, y02 and angle2 in degrees before the search.
void INTPCOEF_CELL2CELLS(int nact, int ncell, int nslot, float x0, float y0, float angle, const Array1<float>& x,
                         const Array1<float>& y, const Array1<float>& dx, const Array1<float>& dy,
                         const Array2<int>& nb, const Array2<int>& side, const Array1<int>& nf, int ncell2,
                         int unused, float x02, float y02, float angle2, const Array1<float>& x2,
                         const Array1<float>& y2, float D, int nlist, const Array1<int>& list, Array2<int>& src,
                         Array2<float>& wgt, IntpSearch search) {
  Array1<float> X, Y;
  place_listed(x02, y02, angle2, x2, y2, nlist, list, X, Y);
  cell_stencils(nact, ncell, x0, y0, angle, x, y, dx, dy, nb, side, nf, nlist, X, Y, D, src, wgt, search);
}

// Both arrays are cleared whole, so rows past npts read as no sources with zero weights. Three
// weights are written per row.
void INTPCOEF_TRI2PTS(int ntri, int nnode, const Array1<float>& xn, const Array1<float>& yn, const Array2<int>& tri,
                      int npts, const Array1<float>& xp, const Array1<float>& yp, float D, Array2<int>& src,
                      Array2<float>& wgt, IntpSearch search) {
  src.fill(0);
  wgt.fill(0.0f);
  tri_stencils(ntri, nnode, xn, yn, tri, npts, xp, yp, D, false, search, tri_row(src, wgt, false));
}

void INTPCOEF_TRI2CELLS(int ntri, int nnode, const Array1<float>& xn, const Array1<float>& yn,
                        const Array2<int>& tri, int ncell2, float x02, float y02, float angle2,
                        const Array1<float>& x2, const Array1<float>& y2, float D, int nlist,
                        const Array1<int>& list, Array2<int>& src, Array2<float>& wgt, IntpSearch search) {
  Array1<float> X, Y;
  place_listed(x02, y02, angle2, x2, y2, nlist, list, X, Y);
  // Only src is cleared here: rows 1 to nlist get all four weights from tri_row, and a row past
  // nlist shows a count of 0 whatever its weights hold.
  src.fill(0);
  tri_stencils(ntri, nnode, xn, yn, tri, nlist, X, Y, D, true, search, tri_row(src, wgt, true));
}

}  // namespace tav
