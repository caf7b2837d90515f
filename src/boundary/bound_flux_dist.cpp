// Discharge of the flux boundaries spread over their faces. Placeholder until it is built.
#include "boundary/boundary.h"

namespace tav {

void BOUND_FLUX_DIST() {}

}  // namespace tav
