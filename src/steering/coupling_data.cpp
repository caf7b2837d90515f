#include "steering/coupling_data.h"

namespace tav {

COUPLING_DATA coupling;

}  // namespace tav
