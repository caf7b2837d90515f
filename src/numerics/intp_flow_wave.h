// INTP_LIB: the interpolation coefficients between the flow cells and the points of the wave
// model's rectangular grid, built once at the coupled start (the coupling caches and applies them).
//
// Wave point (i, j) is the centre of wave cell (i, j): (xw(i), yw(j)) in the wave grid's axes,
// placed by its origin (x0w, y0w) and angle aw (degrees). Flow-to-wave: fw_cell(i, j, 0) = n and
// fw_cell(i, j, 1..n) the flow cells, fw_wgt(i, j, 1..n) their weights. Wave-to-flow: wf_ij(c, 1..2)
// = (I, J) and wf_wgt(c, 1..4) the weights of the wave points (I, J), (I+1, J), (I+1, J+1),
// (I, J+1); dummy cells keep I = J = 0.
//
// Outside the grid that supplies the values the nearest source is taken with the weight
// 0.5 cos(pi min(d, D)/D) + 0.5, so the fields fade to 0 at the extrapolation distance D (> 0).
// Progress lines go to the console. The coefficients depend on geometry only.
#pragma once

#include "boundary/bnd_string.h"
#include "core/array.h"
#include "numerics/intp_search.h"

namespace tav {

// Flow grid of rectangular cells (Cartesian, telescoping), centres x, y in the grid's own frame
// (origin x0f, y0f; angle af). Rules per wave point: a flow centre within 0.001 m; bilinear in the
// rectangle of an anchor cell and its E, NE, N neighbours (fractions clamped), or, where these
// four centres are no rectangle (next to a refinement step), barycentric in a triangle of three
// of them that holds the point (the fourth weight 0); the fan triangles
// of the first cell whose rectangle holds the point; else the nearest cell of the boundary strings
// (list order, the first of equal distances) with the fading weight. With no boundary cell at all
// the point gets n = 1, cell 1 and weight 0 (value 0). Clears planes 0..4 of fw_cell and 1..4 of
// fw_wgt (which must have at least 4 planes); "  Percent complete: " every 10000 points and at
// the end.
void INTPCOEF_FLOW2WAVE(int ncells, int ncellsD, int nmaxfaces, float x0f, float y0f, float af,
                        const Array1<float>& x, const Array1<float>& y, const Array1<float>& dx,
                        const Array1<float>& dy, const FaceArray<int>& cell2cell, const FaceArray<int>& idirface,
                        const Array1<int>& ncface, int NI, int NJ, float x0w, float y0w, float aw,
                        const Array1<float>& xw, const Array1<float>& yw, float D, int nbndstr,
                        const Array1<BND_STRING>& bndstr, Array3<int>& fw_cell, Array3<float>& fw_wgt,
                        IntpSearch search = IntpSearch::indexed);

// Mesh (centres x, y as they stand). Rules: a centre within 0.1 sqrt(Amin) on each axis (Amin the
// smallest active cell area, grid.areamin); the first fan triangle of any cell (cell order, face
// order); the polygon of the active cells around a node (node order) with inverse-distance
// weights; else the nearest active cell with the fading weight. Clears all planes; writes a
// progress table every 5000 points and at the end, and "Poly2cart.xyz" in the working directory
// (X, Y and the rule code 1..4 of every wave point).
void INTPCOEF_FLOW2WAVE_POLY(int ncells, int ncellsD, int nmaxfaces, const Array1<float>& x, const Array1<float>& y,
                             const Array1<int>& ncface, const FaceArray<int>& cell2cell, int nnodes,
                             int nmaxcellnode, const Array1<int>& nncell, const Array2<int>& node2cell, int NI,
                             int NJ, float x0w, float y0w, float aw, const Array1<float>& xw,
                             const Array1<float>& yw, float D, Array3<int>& fw_cell, Array3<float>& fw_wgt,
                             IntpSearch search = IntpSearch::indexed);

// Rules per active flow cell, in the wave grid's frame: a wave point within 0.001 m; bilinear
// between the four surrounding wave points (fractions clamped); the wave cell that holds the
// centre (weight 1); else the nearest cell of the first and last wave columns, then rows, with the
// fading weight (a single column or row is visited once). Progress every 10000 cells and at the
// end. The flow centres are given in the flow grid's frame (origin x0f, y0f; angle af).
void INTPCOEF_WAVE2FLOW(int NI, int NJ, float x0w, float y0w, float aw, const Array1<float>& xw,
                        const Array1<float>& yw, const Array1<float>& dxw, const Array1<float>& dyw, int ncells,
                        int ncellsD, float x0f, float y0f, float af, const Array1<float>& x, const Array1<float>& y,
                        float Dw, Array2<int>& wf_ij, Array2<float>& wf_wgt,
                        IntpSearch search = IntpSearch::indexed);

// The same for a mesh, whose centres are used as they stand (note the order of the two cell
// counts); progress every 2000 cells, no closing line.
void INTPCOEF_WAVE2FLOW_POLY(int NI, int NJ, float x0w, float y0w, float aw, const Array1<float>& xw,
                             const Array1<float>& yw, const Array1<float>& dxw, const Array1<float>& dyw,
                             int ncellsD, int ncells, const Array1<float>& x, const Array1<float>& y, float Dw,
                             Array2<int>& wf_ij, Array2<float>& wf_wgt, IntpSearch search = IntpSearch::indexed);

}  // namespace tav
