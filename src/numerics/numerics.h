// Gradients, interpolation and advection schemes: the umbrella header that other modules include.
//   der_lib.h   derivative settings, gradient coefficients, cell gradients, slope limiters
//   intp_lib.h  face interpolation, mesh node weights and cell-node averaging
//   intp_geometry.h, intp_points.h, intp_flow_wave.h, intp_curvilinear.h
//               interpolation between grids: planar primitives, stencils to points, the
//               flow-wave coefficients, met grids to cells
//   advection.h convection weighting functions, scheme choice and deferred corrections
#pragma once

#include "core/parallel.h"
#include "numerics/der_lib.h"
#include "numerics/intp_lib.h"
#include "numerics/intp_geometry.h"
#include "numerics/intp_points.h"
#include "numerics/intp_flow_wave.h"
#include "numerics/intp_curvilinear.h"
#include "numerics/advection.h"

namespace tav {

// Work arrays of the gradient routines and the deferred corrections, sized on first use and kept
// only so that later calls do not allocate again: no value carries over from one call to the
// next. gx0 .. gy0v are the entry copies of the gradients that the CBGGCR corrections read; dcu
// and dcv the face corrections of one call (u, and v for the vector routines).
struct NUMERICS_WORK {
  Array1<float> gx0, gy0, gx0v, gy0v;
  FaceArray<float> dcu, dcv;
  // The waits of a region whose cells read their faces' neighbours and the cells of their
  // gradient lists: the stencil is made with the lists (DER_INIT).
  NeighbourWaits cell_waits;
  // Per dummy cell (dummy_run[d - ncells - 1]): the run of cell_waits whose cells alone read it
  // through their faces or gradient lists, -1 where none does, -2 where cells of several runs do.
  // A run may then set its dummies in its own pass.
  std::vector<int> dummy_run;
};

extern NUMERICS_WORK numerics_work;

}  // namespace tav
