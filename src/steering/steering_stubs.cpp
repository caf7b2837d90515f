// Roller, coupled start and per-step wave forcing: nothing to do until the coupling is built.
#include "steering/steering.h"

namespace tav {

void ROLLER_DEFAULT() {}
void ROLLER_CARDS(const std::string& keyword, bool& found) { found = false; }
void ROLLER_PRINT() {}
void STEERING_START() {}
void WAVE_EVAL() {}

}  // namespace tav
