// The pause prompt of the wave model, also shown by the grid readers after an invalid-ocean-cell
// report.
#pragma once

#include <string>

namespace tav {

// Shows " Press <RETURN> to continue..." and returns at once: it reads nothing, so the caller
// decides whether the run waits. The argument is not used.
void PAUSE_RETURN(const std::string& text);

}  // namespace tav
