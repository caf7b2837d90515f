// Phases of the wave model that are not built yet. Each keeps its place in WAVE_MODEL's order.
#include "wave/wave.h"

namespace tav {

void wave_nested_spectra() {}
// Steps of the march that later issues build: the backward-reflection pass.
void wave_backward_pass(int /*lead*/) {}

// Outputs of the output step that later issues build (nesting, selected cells, regular grid).
void wave_nest_output() {}
void wave_regular_grid_output() {}
void wave_selected_output() {}

}  // namespace tav
