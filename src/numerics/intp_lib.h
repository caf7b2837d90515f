// INTP_LIB: face interpolation and the averaging between mesh cells and mesh nodes.
//
// fintp(c,k) is the weight of the neighbour across face k of cell c: the linear face value is
// (1 - fintp) phi(c) + fintp phi(n). It is the distance from c's centre to the face over the
// distance between the two centres (cell sizes on Cartesian and telescoping grids, normal
// distances on meshes). On Cartesian and telescoping grids the slots of dummy cells keep 0; on a
// mesh a slot without a neighbour (closed boundary) keeps 0, so its face value is the cell's own.
#pragma once

#include "core/array.h"

namespace tav {

struct INTP_DATA {
  FaceArray<float> fintp;  // ncellsD x nmaxfaces
  Array2<float> wnode;     // nnodes x nmaxcellnode: inverse-area weights of the cells at a node
};

extern INTP_DATA intp;

// Face weights, and on meshes the node weights (after the grid geometry).
void INTP_INIT();
void INTP_FACE_WEIGHTS();

// Face values of a cell field. Only faces owned by active cells and their twin slots are
// written. Options: 0 linear; 1 wet-aware (one wet side gives its value, two dry sides their
// mean); 2 linear except a dry dummy neighbour, which gives the cell's value; 3 linear between
// two wet cells, else 0; -1 both sides extrapolated with the gradients and clamped (needs them);
// other values leave the option pass out. With the skewness switch on and gradients given,
// joint and polygon faces then get the tangential correction of both sides.
void INTP_CELL2FACE(const Array1<float>& phi, int iopt, FaceArray<float>& phik);
void INTP_CELL2FACE(const Array1<float>& phi, int iopt, FaceArray<float>& phik, const Array1<float>& gx,
                    const Array1<float>& gy);
// The same with gradients, inside a parallel region: each thread sets every slot of its share
// (share_of) of the active cells, a face its neighbour owns computed as the owner does, with the
// same bits. A loop of the same shares that reads its own cells' faces may follow without a
// barrier; a barrier follows the skew corrections where the grid has them.
void intp_cell2face_in_region(const Array1<float>& phi, int iopt, FaceArray<float>& phik, const Array1<float>& gx,
                              const Array1<float>& gy);
// The same option pass over the cells lo..hi alone, on the calling thread, where the skew
// corrections do not act (intp_skew_acts): runs of cells may then go to any thread, each setting
// every slot of its cells.
void intp_cell2face_cells(const Array1<float>& phi, int iopt, FaceArray<float>& phik, const Array1<float>& gx,
                          const Array1<float>& gy, int lo, int hi);
// The same for an option that reads no gradients (0 to 3).
void intp_cell2face_cells(const Array1<float>& phi, int iopt, FaceArray<float>& phik, int lo, int hi);
// Whether the skew corrections act on this grid (the switch on, joint or polygon cells): they
// read faces of other cells, after every cell's option pass.
bool intp_skew_acts();
// Face values (iwet-aware linear) and the Green-Gauss gradients of those face values.
void INTERP2FACEGRAD(const Array1<float>& phi, Array1<float>& gx, Array1<float>& gy, FaceArray<float>& phik);

// Cell-to-node weights: 1/area of each active cell around a node, normalised to sum 1; slots of
// dummy cells and beyond nncell stay 0, and a node without an active cell keeps all 0.
void INTP_NODE_WEIGHTS(int nnodes, const Array1<int>& nncell, int nmaxcellnode, const Array2<int>& node2cell,
                       int ncells, int ncellsD, const Array1<float>& areap, Array2<float>& w);
// Inverse-distance (power p) and linear-fit weights; uncalled alternatives.
void INTP_NODE_WEIGHTS_IDW(int nnodes, const Array1<int>& nncell, int nmaxcellnode, const Array2<int>& node2cell,
                           int ncells, int ncellsD, const Array1<float>& xnode, const Array1<float>& ynode,
                           const Array1<float>& x, const Array1<float>& y, float power, Array2<float>& w);
void INTP_NODE_WEIGHTS_LIN(int nnodes, const Array1<int>& nncell, int nmaxcellnode, const Array2<int>& node2cell,
                           int ncells, int ncellsD, const Array1<float>& xnode, const Array1<float>& ynode,
                           const Array1<float>& x, const Array1<float>& y, Array2<float>& w);
// Cells to nodes: option 1 all active cells; any other option the wet cells only, renormalised,
// -999 where the wet cells hold no more than 0.001 of the weight. Node pairs are (2, nnodes).
void INTP_CELL2NODE_SCAL(const Array1<float>& cellval, Array1<float>& nodeval, int iopt);
void INTP_CELL2NODE_VEC(const Array1<float>& u, const Array1<float>& v, Array2<float>& nodeval, int iopt);
// Nodes to cells: the mean over the cell's corners (active cells only).
void INTP_NODE2CELL_SCAL(const Array1<float>& nodeval, Array1<float>& cellval);
void INTP_NODE2CELL_VEC(const Array2<float>& nodeval, Array1<float>& u, Array1<float>& v);
// Mean of a face's two end nodes.
void INTP_NODE2FACE_SCAL(const Array1<float>& nodeval, FaceArray<float>& faceval);
// 1 at t = 0 falling to 0 at t = T, 0 after.
float COS_RAMP_DOWN(float t, float T);

}  // namespace tav
