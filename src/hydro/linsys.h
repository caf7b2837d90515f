// The coefficients of the linear system being assembled, shared in turn by the u, v,
// pressure-correction, sediment and salinity equations: ap phi(c) = sum of acoef(c,k)
// phi(cell2cell(c,k)) + source(c), with ap = sum of acoef - sink.
#pragma once

#include "core/array.h"

namespace tav {

struct LINSYS_COEFS {
  FaceArray<float> acoef;     // neighbour coefficient per cell and face slot
  Array1<float> su, sv;       // sources: su for u, pressure correction, sediment, salinity; sv for v
  Array1<float> sp, spu, spv;  // linearised sinks: sp for the scalar equations, spu and spv momentum
};

extern LINSYS_COEFS linsys;

// Sizes every array to the grid, all zero.
void LINSYS_ALLOC(int ncellsD, int nmaxfaces);

}  // namespace tav
