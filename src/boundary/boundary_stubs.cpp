#include "boundary/boundary.h"

namespace tav {

void BOUND_SUMMARY() {}

}  // namespace tav
