// Coupled start and per-step wave forcing: nothing to do until the coupling is built.
#include "steering/steering.h"

namespace tav {

void STEERING_START() {}
void WAVE_EVAL() {}
void WAVE_WETDRY() {}

}  // namespace tav
