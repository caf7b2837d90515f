// The program's entry: MODEL_MAIN behind a C++ entry that takes the arguments and the console,
// resets every module's state first, and returns the exit status (0 complete, 1 fatal stop).
#pragma once

#include <string>
#include <vector>

#include "core/console.h"

namespace tav {

int model_main(const std::vector<std::string>& args, const Console& console);

}  // namespace tav
