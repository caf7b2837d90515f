// The fatal stop. The site of a fatal error writes its own "ERROR: ..." lines, then calls
// stop_run, which writes the pause line and throws RunStop. Only model_main (and tests) catch it:
// model_main waits for one line when asked to and input is a terminal, then returns status 1.
// A RunStop must never cross an OpenMP region: record the failure inside, stop after it.
#pragma once

#include <string>
#include <string_view>

namespace tav {

struct RunStop {
  bool wait = true;  // the routine asked for a wait for the Enter key
  int status = 1;
};

// Writes the pause line on the console ("" for none) and throws RunStop.
[[noreturn]] void stop_run(std::string_view pause_line, bool wait = true);

// A pause without a stop: writes the line, waits for one line only on a terminal, goes on.
void pause_run(std::string_view pause_line);

}  // namespace tav
