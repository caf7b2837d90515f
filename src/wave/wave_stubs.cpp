// Phases of the wave model that are not built yet. Each keeps its place in WAVE_MODEL's order.
#include "wave/wave.h"

namespace tav {

void wave_read_structures() {}
void wave_nested_spectra() {}
void BOUNDARY_SPECTRUM() {}
void SPECTRAL_MARCH(int /*lead*/) {}
void WAVE_FORCING() {}
void WAVE_TEXT_OUTPUT() {}
void WAVE_OLVA_OUTPUT() {}

}  // namespace tav
