// INTP_LIB: interpolation from a curvilinear grid (a met grid of nx x ny points given point by
// point, row index fastest) to the flow cells.
//
// Met cell (i, j), 1 <= i < nx and 1 <= j < ny, is the quadrilateral of the points (i, j),
// (i+1, j), (i+1, j+1), (i, j+1). A target point lies in it when the four triangles it makes with
// the sides add up to less than 1.02 times the cell's area; a cell that holds it strictly (inside
// or on its sides) goes before one that holds it only within those 2 per cent. Its coefficients:
// corner indices idx(m, 1..2) = (i, j) (left as the caller set them, 0, when no cell holds the
// point) and weights w(m, a, b) of the point (i + a - 1, j + b - 1), bilinear on a parallelogram,
// from the triangles' signed areas and kept within the cell: a point just outside the grid takes
// the values of its nearest edge, never those of its mirror image inside.
#pragma once

#include "core/array.h"

namespace tav {

// Places the points 1..npts, searching a window around the cell of the previous point and
// widening it by one cell on every side when the search fails ("expand search: " with the new
// ranges to the diagnostic log); a point that the whole grid does not hold is reported on the
// console and in the log ("no wind grid cell found for TAV cell i,x,y = "). The order of the
// points matters: the window is carried from one to the next.
void INTPCOEF_WIND2FLOW(int nx, int ny, const Array2<float>& xm, const Array2<float>& ym, int ld, int npts,
                        const Array1<float>& xp, const Array1<float>& yp, Array2<int>& idx, Array3<float>& w);

// The same for the cells list(1..nlist) of a grid with origin (x0, y0), angle (degrees) and
// centres xc, yc in its own frame; row k belongs to list(k).
void INTPCOEF_CURV2CELLS(int nx, int ny, const Array2<float>& xm, const Array2<float>& ym, int ld, float x0,
                         float y0, float angle, const Array1<float>& xc, const Array1<float>& yc, int nlist,
                         const Array1<int>& list, Array2<int>& idx, Array3<float>& w);

// Applies the coefficients to a field (or a pair of components) for the cells 1..ncell: corners
// whose value is the undefined value (within 0.001) or not strictly between the bounds are left
// out (for a pair, a corner counts only when both components pass) and the rest renormalised; the
// default value when no cell was found or the corners kept weigh no more than 1e-6.
void INTP_CURV2TEL(int nx, int ny, int ld, int ncell, const Array2<int>& idx, const Array3<float>& w, float undef,
                   float lower, float upper, float def, const Array2<float>& phi1, Array1<float>& out1);
void INTP_CURV2TEL(int nx, int ny, int ld, int ncell, const Array2<int>& idx, const Array3<float>& w, float undef,
                   float lower, float upper, float def, const Array2<float>& phi1, Array1<float>& out1,
                   const Array2<float>& phi2, Array1<float>& out2);
// INTP_CURV2TEL for a plain list of npts points.
void INTP_CURV2PTS(int nx, int ny, int npts, const Array2<int>& idx, const Array3<float>& w, float undef,
                   float lower, float upper, float def, const Array2<float>& phi1, Array1<float>& out1);
void INTP_CURV2PTS(int nx, int ny, int npts, const Array2<int>& idx, const Array3<float>& w, float undef,
                   float lower, float upper, float def, const Array2<float>& phi1, Array1<float>& out1,
                   const Array2<float>& phi2, Array1<float>& out2);

}  // namespace tav
