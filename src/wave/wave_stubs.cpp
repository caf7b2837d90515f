// Phases of the wave model that are not built yet. Each keeps its place in WAVE_MODEL's order.
#include "wave/wave.h"

namespace tav {

void wave_read_structures() {}
void wave_friction_mud() {}
void wave_current_wind() {}
void wave_structure_depths() {}
void wave_block_depths() {}
void wave_cell_types() {}
void wave_deep_columns() {}
void wave_nested_spectra() {}
void BOUNDARY_SPECTRUM() {}
void SPECTRAL_MARCH(int /*lead*/) {}
void WAVE_FORCING() {}
void WAVE_TEXT_OUTPUT() {}
void WAVE_OLVA_OUTPUT() {}

}  // namespace tav
