// Boundary forcing at the time of the step. Placeholder until the forcing update is built.
#include "boundary/boundary.h"

namespace tav {

void BOUND_UPDATE() {}

}  // namespace tav
