// Transport capacities by formula. These are placeholders: each formula needs the fall
// velocities, critical stresses, dimensionless grain sizes, bed stresses and wave fields that the
// sediment set-up and transport step provide, and those are not built yet. Until they are, each
// routine leaves CtstarP as it stands, so a caller that rebuilds concentrations from it (the
// completion of a hot start) takes the capacities the state already holds.
#include "sediment/sediment.h"

namespace tav {

void SEDCAPAC_LUNDKAVO() {}
void SEDCAPAC_VANRIJN() {}
void SEDCAPAC_WATANABE() {}
void SEDCAPAC_SOULSBY() {}
void SEDCAPAC_WU() {}

}  // namespace tav
