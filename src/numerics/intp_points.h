// INTP_LIB: interpolation coefficients from a source grid to target points, for the nested
// boundaries (from a parent's telescoping grid or ADCIRC mesh) and the tidal databases.
//
// Each target point gets an INTP_STENCIL: n sources and n weights, the value at the point being
// w1 phi(s1) + ... + wn phi(sn). Rules, the first that applies: a source within 0.001 m of the
// point (n = 1, weight 1); bilinear in the rectangle of a cell and its east, north-east and north
// neighbours (n = 4: lower-left, lower-right, upper-right, upper-left), or, where these four
// centres are no rectangle (next to a refinement step), barycentric in a triangle of three of them
// (n = 4, the fourth weight 0); barycentric in a triangle (n = 3); else the nearest source with the fading weight 0.5 cos(pi min(d, D)/D) + 0.5 (n = 1),
// so values fade out to 0 at the distance D from the source grid.
//
// The stencils of all points are kept in two arrays the caller allocates, one row per point:
// sources (npts, K+1) with n in column 1 and the sources in columns 2..K+1, weights (npts, K).
// K is 4 for the cell builders, 3 for the mesh builders. Entries beyond n are 0.
//
// The searches are "the first cell (in number order) such that ..."; a spatial index finds the
// candidates without changing the answer. The trailing IntpSearch argument selects the plain
// exhaustive scans instead (the reference in the tests).
#pragma once

#include "core/array.h"
#include "numerics/intp_search.h"

namespace tav {

// The stencil of one target point; src(1..n), w(1..n).
struct INTP_STENCIL {
  static constexpr int kMax = 4;
  int n = 0;
  int src_[kMax + 1] = {};
  float w_[kMax + 1] = {};
  int& src(int k) { return src_[k]; }
  float& w(int k) { return w_[k]; }
  int src(int k) const { return src_[k]; }
  float w(int k) const { return w_[k]; }
};

// From the cells of a telescoping grid: nact active cells first of ncell; origin (x0, y0) and
// angle (degrees) of the grid's frame in the targets' coordinates; centres x, y in that frame;
// sizes dx, dy; neighbours nb(c, 1..nf(c)) in the order N, E, S, W with side codes side(c, k)
// 1..4. The targets are rotated into the grid's frame.
void INTPCOEF_CELL2PTS(int nact, int ncell, int nslot, float x0, float y0, float angle, const Array1<float>& x,
                       const Array1<float>& y, const Array1<float>& dx, const Array1<float>& dy,
                       const Array2<int>& nb, const Array2<int>& side, const Array1<int>& nf, int npts,
                       const Array1<float>& xp, const Array1<float>& yp, float D, Array2<int>& src,
                       Array2<float>& wgt, IntpSearch search = IntpSearch::indexed);

// From the nodes of a triangle mesh (tri(t, 1..3)), in the mesh's own coordinates.
void INTPCOEF_TRI2PTS(int ntri, int nnode, const Array1<float>& xn, const Array1<float>& yn, const Array2<int>& tri,
                      int npts, const Array1<float>& xp, const Array1<float>& yp, float D, Array2<int>& src,
                      Array2<float>& wgt, IntpSearch search = IntpSearch::indexed);

// As INTPCOEF_CELL2PTS, the targets being the cells list(1..nlist) of a second grid with origin
// (x02, y02), angle angle2 and centres x2, y2 in its own frame; row k belongs to list(k).
void INTPCOEF_CELL2CELLS(int nact, int ncell, int nslot, float x0, float y0, float angle, const Array1<float>& x,
                         const Array1<float>& y, const Array1<float>& dx, const Array1<float>& dy,
                         const Array2<int>& nb, const Array2<int>& side, const Array1<int>& nf, int ncell2,
                         int unused, float x02, float y02, float angle2, const Array1<float>& x2,
                         const Array1<float>& y2, float D, int nlist, const Array1<int>& list, Array2<int>& src,
                         Array2<float>& wgt, IntpSearch search = IntpSearch::indexed);

// As INTPCOEF_TRI2PTS for listed cells of a rotated grid, with arrays of the cell builders' shape
// (nlist x 5, nlist x 4). Only the source array is cleared first; all four weights of every row
// are written.
void INTPCOEF_TRI2CELLS(int ntri, int nnode, const Array1<float>& xn, const Array1<float>& yn,
                        const Array2<int>& tri, int ncell2, float x02, float y02, float angle2,
                        const Array1<float>& x2, const Array1<float>& y2, float D, int nlist,
                        const Array1<int>& list, Array2<int>& src, Array2<float>& wgt,
                        IntpSearch search = IntpSearch::indexed);

}  // namespace tav
