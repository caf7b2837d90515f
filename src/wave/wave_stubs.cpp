#include "core/console.h"
#include "wave/wave.h"

namespace tav {

void WAVE_MODEL() {}

void PAUSE_RETURN(const std::string& unused) { con(" Press <RETURN> to continue..."); }

}  // namespace tav
