// Gradients, interpolation and advection schemes: the umbrella header that other modules include.
//   der_lib.h   derivative settings, gradient coefficients, cell gradients, slope limiters
//   intp_lib.h  face interpolation, mesh node weights and cell-node averaging
//   intp_geometry.h, intp_points.h, intp_flow_wave.h, intp_curvilinear.h
//               interpolation between grids: planar primitives, stencils to points, the
//               flow-wave coefficients, met grids to cells
//   advection.h convection weighting functions, scheme choice and deferred corrections
#pragma once

#include "numerics/der_lib.h"
#include "numerics/intp_lib.h"
#include "numerics/intp_geometry.h"
#include "numerics/intp_points.h"
#include "numerics/intp_flow_wave.h"
#include "numerics/intp_curvilinear.h"
#include "numerics/advection.h"
