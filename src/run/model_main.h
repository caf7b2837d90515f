// The program's entry. model_main takes the command-line arguments (program name excluded) and
// the console, resets every module's state first (so that one process can run several cases),
// runs MODEL_MAIN and returns the exit status: 0 for a complete run, 1 after a fatal stop.
#pragma once

#include <string>
#include <vector>

#include "core/console.h"

namespace tav {

int model_main(const std::vector<std::string>& args, const Console& console);

// The run itself: build identity, run arguments, banner, the wave model alone or the flow
// driver, and the end block. Fatal errors leave it by RunStop.
void MODEL_MAIN(const std::vector<std::string>& args);

// Gives every module its initial state: fresh records, closed units, no open log.
void reset_modules();

}  // namespace tav
