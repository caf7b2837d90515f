/*
 * Runs the model on the arguments after the program name and returns its result as exit status.
 */
#include <string>
#include <vector>

#include "core/platform.h"
#include "run/model_main.h"

int main(int argc, char** argv) {
  tav::start_with_bounded_wait(argv);
  std::vector<std::string> args(argv + 1, argv + argc);
  return tav::model_main(args, tav::process_console());
}
