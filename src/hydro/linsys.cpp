/*
 * Defines the program's one linsys instance and gives its six arrays their sizes.
 */
#include "hydro/linsys.h"

namespace tav {

LINSYS_COEFS linsys;

void LINSYS_ALLOC(int ncellsD, int nmaxfaces) {
  linsys.acoef.resize(ncellsD, nmaxfaces);
  for (Array1<float>* a : {&linsys.su, &linsys.sv, &linsys.sp, &linsys.spu, &linsys.spv}) a->resize(ncellsD);
}

}  // namespace tav
