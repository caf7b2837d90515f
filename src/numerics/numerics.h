// Gradients, interpolation and advection schemes: the umbrella header that other modules include.
//   der_lib.h   derivative settings, gradient coefficients, cell gradients, slope limiters
//   intp_lib.h  face interpolation, mesh node weights and cell-node averaging
//   advection.h convection weighting functions, scheme choice and deferred corrections
#pragma once

#include "numerics/der_lib.h"
#include "numerics/intp_lib.h"
#include "numerics/advection.h"
