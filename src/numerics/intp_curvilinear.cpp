#include "numerics/intp_curvilinear.h"

#include <algorithm>
#include <cmath>

#include "core/console.h"
#include "core/fortran_format.h"
#include "core/parallel.h"
#include "numerics/intp_rect_rules.h"

namespace tav {

namespace {

// Twice the signed area of the triangle (x1, y1), (x2, y2), (x3, y3), from the coordinates as they
// stand (met cells are large): positive when its corners turn anticlockwise.
float cross3(float x1, float y1, float x2, float y2, float x3, float y3) {
  return x1 * (y2 - y3) + x2 * (y3 - y1) + x3 * (y1 - y2);
}

// The windowed search over the points 1..npts at (X(k), Y(k)); row k of idx and w.
//
// A cell holds a point when the four triangles the point makes with its sides add up to less
// than 1.02 times its area; the 2 per cent let points on an edge, and a thin band outside it,
// find a cell. Within that band a point lies in the neighbour's cell too, and the first cell of
// the scan is not always that one: a point just beyond the line of points i + 1 is found in
// cell (i, j) before (i + 1, j). So the cell found first places the point only when it holds it
// strictly (no side has the point outside); otherwise the first of its neighbours that holds it
// strictly does, and only a point that no cell holds strictly (outside the grid by the band, or
// on an edge within rounding) stays with the first cell. The weights come from the triangles'
// signed areas (oriented as the cell's corners turn), clamped to the cell: taken as absolute
// areas they would place a point outside an edge at its mirror image inside, reversing every
// gradient across the band. A point outside the grid by the band thus takes the values of the
// nearest edge.
void curv_search(int nx, int ny, const Array2<float>& xm, const Array2<float>& ym, int npts, const Array1<float>& X,
                 const Array1<float>& Y, Array2<int>& idx, Array3<float>& w) {
  const int ni = nx - 1, nj = ny - 1;
  Array2<float> A(std::max(ni, 0), std::max(nj, 0));
  Array2<float> orient(std::max(ni, 0), std::max(nj, 0));  // +0.5 or -0.5: half, with the turn of the corners
  for (int j = 1; j <= nj; ++j)
    for (int i = 1; i <= ni; ++i) {
      const float c1 = cross3(xm(i, j), ym(i, j), xm(i + 1, j), ym(i + 1, j), xm(i + 1, j + 1), ym(i + 1, j + 1));
      const float c2 = cross3(xm(i, j), ym(i, j), xm(i + 1, j + 1), ym(i + 1, j + 1), xm(i, j + 1), ym(i, j + 1));
      A(i, j) = 0.5f * std::fabs(c1) + 0.5f * std::fabs(c2);
      orient(i, j) = c1 + c2 < 0.0f ? -0.5f : 0.5f;
    }
  // The four triangles of P with the sides of cell (i, j), signed so that a point inside has all
  // four at least 0: S on the side (i, j)-(i + 1, j), E on (i + 1, j)-(i + 1, j + 1), N on
  // (i + 1, j + 1)-(i, j + 1), W on (i, j + 1)-(i, j).
  struct Sides {
    float S, E, N, W;
    bool strict() const { return S >= 0.0f && E >= 0.0f && N >= 0.0f && W >= 0.0f; }
    float sum_abs() const { return std::fabs(S) + std::fabs(E) + std::fabs(N) + std::fabs(W); }
  };
  auto sides = [&](int i, int j, float px, float py) {
    const float o = orient(i, j);
    return Sides{o * cross3(px, py, xm(i, j), ym(i, j), xm(i + 1, j), ym(i + 1, j)),
                 o * cross3(px, py, xm(i + 1, j), ym(i + 1, j), xm(i + 1, j + 1), ym(i + 1, j + 1)),
                 o * cross3(px, py, xm(i + 1, j + 1), ym(i + 1, j + 1), xm(i, j + 1), ym(i, j + 1)),
                 o * cross3(px, py, xm(i, j + 1), ym(i, j + 1), xm(i, j), ym(i, j))};
  };
  // The position between opposite sides, 0 on the first and 1 on the second, kept within them.
  auto position = [](float first, float second) {
    const float d = first + second;
    const float r = d > 0.0f ? first / d : 0.5f;
    return std::min(1.0f, std::max(0.0f, r));
  };
  // The window of the search and the part of it already searched in vain for this point (empty
  // at first): a widened window is searched only where it is new, in the order of a full search
  // of it (rows, then columns), so the cell found is the one the full search finds. Searching it
  // whole again would cost the cube of the distance a point lies from the one before (the start
  // of each row of cells), hours on a large grid.
  int ilo = 1, ihi = ni, jlo = 1, jhi = nj;
  DiagBlock log;  // a widening is a log line: the log stays open through the search
  for (int m = 1; m <= npts; ++m) {
    const float px = X(m), py = Y(m);
    int silo = 1, sihi = 0, sjlo = 1, sjhi = 0;
    for (;;) {
      int fi = 0, fj = 0;
      Sides found{};
      auto holds = [&](int i, int j) {
        const Sides q = sides(i, j, px, py);
        if (q.sum_abs() < 1.02f * A(i, j)) {
          fi = i;
          fj = j;
          found = q;
          return true;
        }
        return false;
      };
      for (int i = ilo; i <= ihi && fi == 0; ++i) {
        if (i >= silo && i <= sihi) {
          for (int j = jlo; j <= std::min(jhi, sjlo - 1); ++j)
            if (holds(i, j)) break;
          for (int j = std::max(jlo, sjhi + 1); j <= jhi && fi == 0; ++j)
            if (holds(i, j)) break;
        } else {
          for (int j = jlo; j <= jhi; ++j)
            if (holds(i, j)) break;
        }
      }
      if (fi > 0) {
        if (!found.strict()) {
          bool moved = false;
          for (int i = std::max(fi - 1, 1); i <= std::min(fi + 1, ni) && !moved; ++i)
            for (int j = std::max(fj - 1, 1); j <= std::min(fj + 1, nj) && !moved; ++j) {
              if (i == fi && j == fj) continue;
              const Sides q = sides(i, j, px, py);
              if (q.strict() && q.sum_abs() < 1.02f * A(i, j)) {
                fi = i;
                fj = j;
                found = q;
                moved = true;
              }
            }
        }
        const float t = position(found.S, found.N);  // from the edge j (0) to the edge j + 1 (1)
        const float s = position(found.W, found.E);  // from the edge i (0) to the edge i + 1 (1)
        idx(m, 1) = fi;
        idx(m, 2) = fj;
        w(m, 1, 1) = (1.0f - s) * (1.0f - t);
        w(m, 2, 1) = s * (1.0f - t);
        w(m, 1, 2) = (1.0f - s) * t;
        w(m, 2, 2) = s * t;
        ilo = std::max(fi - 1, 1);
        ihi = std::min(fi + 1, ni);
        jlo = std::max(fj - 1, 1);
        jhi = std::min(fj + 1, nj);
        break;
      }
      if (ilo == 1 && ihi == ni && jlo == 1 && jhi == nj) {
        both(" no wind grid cell found for TAV cell i,x,y = " + list_item(m) + list_item(px) + list_item(py));
        break;
      }
      silo = ilo;
      sihi = ihi;
      sjlo = jlo;
      sjhi = jhi;
      ilo = std::max(ilo - 1, 1);
      ihi = std::min(ihi + 1, ni);
      jlo = std::max(jlo - 1, 1);
      jhi = std::min(jhi + 1, nj);
      diag(" expand search: " + list_item(ilo) + list_item(ihi) + list_item(jlo) + list_item(jhi));
    }
  }
}

bool counts(float v, float undef, float lower, float upper) {
  return std::fabs(v - undef) > 0.001f && lower < v && v < upper;
}

// One parallel pass over the cells; phi2/out2 null for a single field. Corner indices that name
// no met cell (only a damaged cache could hold them) count as no cell found.
void curv_apply(int nx, int ny, int ncell, const Array2<int>& idx, const Array3<float>& w, float undef, float lower, float upper,
                float def, const Array2<float>& phi1, Array1<float>& out1, const Array2<float>* phi2,
                Array1<float>* out2) {
#pragma omp parallel
  for (const int c : share_of(1, ncell)) {
    const int i = idx(c, 1), j = idx(c, 2);
    float r1 = def, r2 = def;
    if (i * j != 0 && i >= 1 && i < nx && j >= 1 && j < ny) {
      float W = 0.0f, s1 = 0.0f, s2 = 0.0f;
      for (int b = 1; b <= 2; ++b) {
        for (int a = 1; a <= 2; ++a) {
          const float v1 = phi1(i + a - 1, j + b - 1);
          bool ok = counts(v1, undef, lower, upper);
          float v2 = 0.0f;
          if (phi2) {
            v2 = (*phi2)(i + a - 1, j + b - 1);
            ok = ok && counts(v2, undef, lower, upper);
          }
          if (!ok) continue;
          const float wc = w(c, a, b);
          W += wc;
          s1 += wc * v1;
          s2 += wc * v2;
        }
      }
      if (W > 1e-6f) {
        r1 = s1 / W;
        r2 = s2 / W;
      }
    }
    out1(c) = r1;
    if (out2) (*out2)(c) = r2;
  }
}

}  // namespace

void INTPCOEF_WIND2FLOW(int nx, int ny, const Array2<float>& xm, const Array2<float>& ym, int ld, int npts,
                        const Array1<float>& xp, const Array1<float>& yp, Array2<int>& idx, Array3<float>& w) {
  curv_search(nx, ny, xm, ym, npts, xp, yp, idx, w);
}

void INTPCOEF_CURV2CELLS(int nx, int ny, const Array2<float>& xm, const Array2<float>& ym, int ld, float x0,
                         float y0, float angle, const Array1<float>& xc, const Array1<float>& yc, int nlist,
                         const Array1<int>& list, Array2<int>& idx, Array3<float>& w) {
  const float c = std::cos(intp_detail::kDegToRad * angle), s = std::sin(intp_detail::kDegToRad * angle);
  Array1<float> X(std::max(nlist, 0)), Y(std::max(nlist, 0));
  for (int k = 1; k <= nlist; ++k) intp_detail::from_frame(xc(list(k)), yc(list(k)), x0, y0, c, s, X(k), Y(k));
  curv_search(nx, ny, xm, ym, nlist, X, Y, idx, w);
}

void INTP_CURV2TEL(int nx, int ny, int ld, int ncell, const Array2<int>& idx, const Array3<float>& w, float undef,
                   float lower, float upper, float def, const Array2<float>& phi1, Array1<float>& out1) {
  curv_apply(nx, ny, ncell, idx, w, undef, lower, upper, def, phi1, out1, nullptr, nullptr);
}

void INTP_CURV2TEL(int nx, int ny, int ld, int ncell, const Array2<int>& idx, const Array3<float>& w, float undef,
                   float lower, float upper, float def, const Array2<float>& phi1, Array1<float>& out1,
                   const Array2<float>& phi2, Array1<float>& out2) {
  curv_apply(nx, ny, ncell, idx, w, undef, lower, upper, def, phi1, out1, &phi2, &out2);
}

void INTP_CURV2PTS(int nx, int ny, int npts, const Array2<int>& idx, const Array3<float>& w, float undef,
                   float lower, float upper, float def, const Array2<float>& phi1, Array1<float>& out1) {
  curv_apply(nx, ny, npts, idx, w, undef, lower, upper, def, phi1, out1, nullptr, nullptr);
}

void INTP_CURV2PTS(int nx, int ny, int npts, const Array2<int>& idx, const Array3<float>& w, float undef,
                   float lower, float upper, float def, const Array2<float>& phi1, Array1<float>& out1,
                   const Array2<float>& phi2, Array1<float>& out2) {
  curv_apply(nx, ny, npts, idx, w, undef, lower, upper, def, phi1, out1, &phi2, &out2);
}

}  // namespace tav
