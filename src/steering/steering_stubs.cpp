// Coupled start and per-step wave forcing: nothing to do until the coupling is built; the flow
// side's wave number is the explicit one without current meanwhile.
#include "steering/steering.h"

#include "wave/dispersion.h"

namespace tav {

void STEERING_START() {}
void WAVE_EVAL() {}
void WAVE_WETDRY() {}

float wavenumber(float omega, float theta, float h, float u, float v, float tolerance) {
  return dispersion_kh0(omega, h) / h;
}

}  // namespace tav
