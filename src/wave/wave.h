// The spectral wave model. For now WAVE_MODEL returns at once.
#pragma once

#include <string>

namespace tav {

// Runs the wave model once from wavesimfile in wavedir.
void WAVE_MODEL();
// Writes " Press <RETURN> to continue..." and returns without reading anything.
void PAUSE_RETURN(const std::string& unused);

}  // namespace tav
