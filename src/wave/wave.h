// The spectral wave model. For now WAVE_MODEL returns at once.
#pragma once

#include <string>

#include "services/pause_return.h"

namespace tav {

// Runs the wave model once from wavesimfile in wavedir.
void WAVE_MODEL();

}  // namespace tav
