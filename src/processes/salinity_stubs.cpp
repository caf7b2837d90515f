// Not built yet: the salinity transport step, the initial field from a scatter set and the salt
// that structures move.
#include "processes/salinity.h"

namespace tav {

void SAL_IMP() {}
void SAL_IC_SCATTER() {}
void STRUCT_SAL_SRCSNK() {}

}  // namespace tav
