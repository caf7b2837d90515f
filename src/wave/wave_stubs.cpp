// Phases of the wave model that are not built yet. Each keeps its place in WAVE_MODEL's order.
#include "wave/wave.h"

namespace tav {

// Steps of the march that later issues build: the backward-reflection pass.
void wave_backward_pass(int /*lead*/) {}

}  // namespace tav
