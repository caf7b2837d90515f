// Phases of the wave model that are not built yet. Each keeps its place in WAVE_MODEL's order.
#include "wave/wave.h"

namespace tav {

void wave_read_structures() {}
// Steps of the march that later issues build: breakwaters and mounds, the set-up and run-up
// estimate.
void wave_breakwaters(int /*i*/) {}
void wave_setup_runup(int /*i*/) {}
void wave_mounds(int /*i*/) {}

// Set-up processing with irs >= 2, which a later issue builds.
void wave_setup_processing() {}

}  // namespace tav
