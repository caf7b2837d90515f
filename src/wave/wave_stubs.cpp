#include "core/console.h"
#include "wave/wave.h"

namespace tav {

void WAVE_MODEL() {}


}  // namespace tav
