// Phases of the wave model that are not built yet. Each keeps its place in WAVE_MODEL's order.
#include "wave/wave.h"

namespace tav {

void wave_read_structures() {}
void wave_nested_spectra() {}
// Steps of the march that later issues build: breakwaters and mounds, the set-up and run-up
// estimate, the backward-reflection pass.
void wave_breakwaters(int /*i*/) {}
void wave_setup_runup(int /*i*/) {}
void wave_mounds(int /*i*/) {}
void wave_backward_pass(int /*lead*/) {}

// Outputs of the output step that later issues build (nesting, selected cells, regular grid,
// set-up processing with irs >= 2).
void wave_nest_output() {}
void wave_regular_grid_output() {}
void wave_setup_processing() {}
void wave_selected_output() {}

}  // namespace tav
