// The stencil rules on a grid of rectangular cells with a neighbour table, shared by the point
// builders and the flow-to-wave builder (not part of the module's interface).
//
// A cell anchors a bilinear rectangle when it has exactly one north and one east neighbour (so N
// is in slot 1 and E in slot 2), E is a cell with exactly one north neighbour, and that one, NE,
// is > 0. N's east neighbour need not be NE: the quadrilateral is c, E, NE, N as the tables give
// them, and next to a refinement step it is no rectangle (N and NE can even be one cell). Bilinear
// weights on such a quadrilateral are wrong for linear fields, so there the point takes the
// barycentric weights of a triangle of three of its corners that holds it, which reproduce linear
// fields; an anchor whose triangles do not hold the point leaves it to the later anchors and the
// fan.
// Coincidence, containment and the fan look at active cells only; the bilinear corners are taken
// from the table as they stand (dummy cells included).
#pragma once

#include <algorithm>
#include <cmath>

#include "core/array.h"
#include "numerics/intp_geometry.h"
#include "numerics/intp_lib.h"
#include "numerics/intp_points.h"
#include "numerics/intp_search.h"

namespace tav::intp_detail {

constexpr float kDegToRad = 0.017453292f;

// A position in a rotated frame (origin x0, y0; c, s the cosine and sine of its angle).
inline void to_frame(float X, float Y, float x0, float y0, float c, float s, float& xl, float& yl) {
  const float dX = X - x0, dY = Y - y0;
  xl = dX * c + dY * s;
  yl = -dX * s + dY * c;
}
inline void from_frame(float xl, float yl, float x0, float y0, float c, float s, float& X, float& Y) {
  X = x0 + xl * c - yl * s;
  Y = y0 + xl * s + yl * c;
}

// Fading weight of a source at distance d: 1 at 0, 0.5 at D/2, 0 from D outward.
inline float fade(float d, float D) { return COS_RAMP_DOWN(d, D); }

// The fading distance divides: a distance that is not positive stops the run.
void check_fade_distance(float D, const char* what);

// Runs test(i) over the candidates in increasing i and returns the first that passes (0: none).
template <typename Test>
int first_of(IntpSearch search, const BinIndex& index, int n, float x, float y, Test test) {
  if (search == IntpSearch::exhaustive) {
    for (int i = 1; i <= n; ++i)
      if (test(i)) return i;
    return 0;
  }
  for (const int i : index.query(x, y))
    if (test(i)) return i;
  return 0;
}

// The nearest of the points 1..n by dist(i) below 1e20, the lowest number on ties (0: none): a
// scan in order where only a strictly smaller distance replaces the best, or the index's ring
// search, which gives the same answer.
template <typename Dist>
int nearest_of(IntpSearch search, const BinIndex& index, int n, float x, float y, Dist dist) {
  if (search == IntpSearch::indexed) return index.nearest(x, y, dist);
  float dmin = 1e20f;
  int best = 0;
  for (int i = 1; i <= n; ++i) {
    const float d = dist(i);
    if (d < dmin) {
      dmin = d;
      best = i;
    }
  }
  return best;
}

// Nb and Side index as (cell, slot): Array2 for a parent grid, FaceArray for the flow grid.
template <typename Nb, typename Side>
class RectRules {
 public:
  // pts_rules: the point builders' variant (bilinear bounds with a 1e-15 slack and unclamped
  // fractions); otherwise the flow-to-wave variant (exact bounds, fractions clamped to [0, 1]).
  RectRules(int nact, int ncell, const Array1<float>& x, const Array1<float>& y, const Array1<float>& dx,
            const Array1<float>& dy, const Nb& nb, const Side& side, const Array1<int>& nf, bool pts_rules,
            IntpSearch search)
      : nact_(nact), ncell_(ncell), x_(x), y_(y), dx_(dx), dy_(dy), nb_(nb), side_(side), nf_(nf),
        pts_rules_(pts_rules), search_(search), anchor_(std::max(nact, 0)), rect_(std::max(nact, 0)) {
    for (int c = 1; c <= nact; ++c) {
      anchor_(c) = is_anchor(c) ? 1 : 0;
      if (anchor_(c)) rect_(c) = is_rectangle(c) ? 1 : 0;
    }
    if (search_ == IntpSearch::exhaustive) return;
    centres_.build(nact, [&](int c) {
      return BinIndex::Box{x_(c) - 0.002f, x_(c) + 0.002f, y_(c) - 0.002f, y_(c) + 0.002f};
    });
    anchors_.build(nact, [&](int c) {
      if (!anchor_(c)) return BinIndex::Box{1.0f, 0.0f, 1.0f, 0.0f};
      const int e = nb_(c, 2), n = nb_(c, 1);
      return BinIndex::Box{std::min(x_(c), x_(e)), std::max(x_(c), x_(e)), std::min(y_(c), y_(n)),
                           std::max(y_(c), y_(n))};
    });
    rects_.build(nact, [&](int c) {
      const float hx = 0.5f * (std::fabs(dx_(c)) + 1e-5f) * 1.0001f, hy = 0.5f * (std::fabs(dy_(c)) + 1e-5f) * 1.0001f;
      return BinIndex::Box{x_(c) - hx, x_(c) + hx, y_(c) - hy, y_(c) + hy};
    });
  }

  // a. The first active cell within 0.001 m.
  bool coincident(float xl, float yl, INTP_STENCIL& st) const {
    const int c = first_of(search_, centres_, nact_, xl, yl,
                           [&](int j) { return search_distance(x_(j) - xl, y_(j) - yl) < 0.001f; });
    if (c == 0) return false;
    set(st, 1, c, 0, 0, 0, 1.0f, 0.0f, 0.0f, 0.0f);
    return true;
  }

  // a to c, then the first anchor whose bounds held the point (see bilinear): the rules that
  // serve a point inside the grid.
  bool inside(float xl, float yl, INTP_STENCIL& st) const {
    int first_box = 0;
    if (coincident(xl, yl, st) || bilinear(xl, yl, st, first_box) || fan(xl, yl, st)) return true;
    if (first_box == 0) return false;
    bilinear_weights(first_box, xl, yl, st);
    return true;
  }

  // b. The first anchor whose rectangle holds the point: bilinear weights when its four centres
  // form a rectangle, else those of a triangle of its corners that holds the point; an anchor
  // none of whose triangles holds the point is passed over. first_box is the first anchor whose
  // bounds held the point, taken or passed over: should neither a later anchor nor the fan serve
  // the point, it takes that anchor's bilinear weights after all. Such a point lies beyond the
  // centres, in the strip along the edge of the grid (the fan skips dummy neighbours), where
  // nothing interpolates: the weights stay between 0 and 1.
  bool bilinear(float xl, float yl, INTP_STENCIL& st, int& first_box) const {
    const float eps = pts_rules_ ? 1e-15f : 0.0f;
    first_box = 0;
    const int c = first_of(search_, anchors_, nact_, xl, yl, [&](int j) {
      if (!anchor_(j)) return false;
      const int e = nb_(j, 2), n = nb_(j, 1);
      if (!(x_(j) <= xl + eps && y_(j) <= yl + eps && xl - eps <= x_(e) && yl - eps <= y_(n))) return false;
      if (first_box == 0) first_box = j;
      return rect_(j) != 0 || quad_triangle(j, xl, yl, st);
    });
    if (c == 0) return false;
    if (rect_(c)) bilinear_weights(c, xl, yl, st);  // else the triangle's weights are in st
    return true;
  }

  // The bilinear weights of anchor c, its fractions clamped to [0, 1] in the flow-to-wave rules.
  void bilinear_weights(int c, float xl, float yl, INTP_STENCIL& st) const {
    const int e = nb_(c, 2), n = nb_(c, 1), ne = nb_(e, 1);
    float a = (xl - x_(c)) / (x_(e) - x_(c));
    float b = (yl - y_(c)) / (y_(n) - y_(c));
    if (!pts_rules_) {
      a = std::clamp(a, 0.0f, 1.0f);
      b = std::clamp(b, 0.0f, 1.0f);
    }
    set(st, 4, c, e, ne, n, (1.0f - a) * (1.0f - b), a * (1.0f - b), a * b, (1.0f - a) * b);
  }

  // c. The fan of triangles (cell, neighbour k, neighbour k+1) of the first active cell whose
  // rectangle holds the point; only that cell is tried, and pairs with a neighbour that is not
  // active are skipped.
  bool fan(float xl, float yl, INTP_STENCIL& st) const {
    const int c = first_of(search_, rects_, nact_, xl, yl, [&](int j) {
      return 2.0f * std::fabs(x_(j) - xl) <= dx_(j) + 1e-5f && 2.0f * std::fabs(y_(j) - yl) <= dy_(j) + 1e-5f;
    });
    if (c == 0) return false;
    const int nf = nf_(c);
    for (int k = 1; k <= nf; ++k) {
      const int p = nb_(c, k), q = nb_(c, k < nf ? k + 1 : 1);
      if (p < 1 || p > nact_ || q < 1 || q > nact_) continue;
      const float xt[3] = {x_(c), x_(p), x_(q)}, yt[3] = {y_(c), y_(p), y_(q)};
      if (!PT_IN_TRIANGLE(xl, yl, xt, yt)) continue;
      float w[3];
      INTP_TRI_WEIGHTS(xl, yl, xt, yt, w);
      set(st, 3, c, p, q, 0, w[0], w[1], w[2], 0.0f);
      return true;
    }
    return false;
  }

  // d of the point builders: the nearest active cell (strictly nearer replaces, from 1e20).
  int nearest_active(float xl, float yl) const {
    return nearest_of(search_, centres_, nact_, xl, yl,
                      [&](int j) { return search_distance(x_(j) - xl, y_(j) - yl); });
  }

  static void set(INTP_STENCIL& st, int n, int s1, int s2, int s3, int s4, float w1, float w2, float w3, float w4) {
    st.n = n;
    st.src(1) = s1;
    st.src(2) = s2;
    st.src(3) = s3;
    st.src(4) = s4;
    st.w(1) = w1;
    st.w(2) = w2;
    st.w(3) = w3;
    st.w(4) = w4;
  }

 private:
  bool valid(int c) const { return c >= 1 && c <= ncell_; }
  int count_side(int c, int code) const {
    int m = 0;
    for (int k = 1; k <= nf_(c); ++k)
      if (side_(c, k) == code) ++m;
    return m;
  }
  // The quadrilateral of anchor c is an axis-parallel rectangle: N above c, NE above E.
  bool is_rectangle(int c) const {
    const int e = nb_(c, 2), n = nb_(c, 1), ne = nb_(e, 1);
    return x_(n) == x_(c) && x_(ne) == x_(e) && y_(e) == y_(c) && y_(ne) == y_(n);
  }

  // Barycentric weights of the point in a triangle of three corners of anchor c's quadrilateral,
  // as a four-term stencil (c, E, NE, N) whose fourth corner has weight 0: the first of
  // (c, E, NE), (c, NE, N), (c, E, N), (E, NE, N) that holds the point (a degenerate one, where N
  // and NE are one cell, holds none).
  bool quad_triangle(int c, float xl, float yl, INTP_STENCIL& st) const {
    const int e = nb_(c, 2), n = nb_(c, 1), ne = nb_(e, 1);
    const int corner[4] = {c, e, ne, n};
    static constexpr int kTri[4][3] = {{0, 1, 2}, {0, 2, 3}, {0, 1, 3}, {1, 2, 3}};
    for (const auto& t : kTri) {
      const float xt[3] = {x_(corner[t[0]]), x_(corner[t[1]]), x_(corner[t[2]])};
      const float yt[3] = {y_(corner[t[0]]), y_(corner[t[1]]), y_(corner[t[2]])};
      if (!PT_IN_TRIANGLE(xl, yl, xt, yt)) continue;
      float w[3];
      INTP_TRI_WEIGHTS(xl, yl, xt, yt, w);
      float w4[4] = {0.0f, 0.0f, 0.0f, 0.0f};
      for (int v = 0; v < 3; ++v) w4[t[v]] = w[v];
      set(st, 4, c, e, ne, n, w4[0], w4[1], w4[2], w4[3]);
      return true;
    }
    return false;
  }

  bool is_anchor(int c) const {
    if (count_side(c, 1) != 1 || count_side(c, 2) != 1) return false;
    const int e = nb_(c, 2), n = nb_(c, 1);
    if (e == 0 || !valid(e) || !valid(n) || count_side(e, 1) != 1) return false;
    const int ne = nb_(e, 1);
    return ne > 0 && valid(ne);
  }

  int nact_, ncell_;
  const Array1<float>&x_, &y_, &dx_, &dy_;
  const Nb& nb_;
  const Side& side_;
  const Array1<int>& nf_;
  bool pts_rules_;
  IntpSearch search_;
  Array1<char> anchor_, rect_;
  BinIndex centres_, anchors_, rects_;
};

}  // namespace tav::intp_detail
