// Phases of the wave model that are not built yet. Each keeps its place in WAVE_MODEL's order;
// until it is built the spectral input reads as exhausted, so a run sets up, echoes its options
// and ends.
#include "wave/wave.h"

namespace tav {

void wave_read_structures() {}
void wave_output_setup() {}
bool wave_spectral_header() { return true; }
PassInput wave_prepare_pass() { return PassInput::End; }
void BOUNDARY_SPECTRUM() {}
void SPECTRAL_MARCH(int /*lead*/) {}
void WAVE_FORCING() {}
void WAVE_TEXT_OUTPUT() {}
void WAVE_OLVA_OUTPUT() {}

}  // namespace tav
