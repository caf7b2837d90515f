// Roller, coupled start and per-step wave forcing: nothing to do until the coupling is built.
#include "steering/steering.h"
#include "steering/wave_fields.h"

namespace tav {

ROLLER_DATA roller;
WAVE_FORCING_FIELDS wavefields;

void ROLLER_DEFAULT() {}
void ROLLER_CARDS(const std::string& keyword, bool& found) { found = false; }
void ROLLER_PRINT() {}
void STEERING_START() {}
void WAVE_EVAL() {}

}  // namespace tav
