// Runs tav2d in-process on files written into a scratch directory, with the console captured.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "run/model_main.h"
#include "support/console.h"
#include "support/scratch.h"

namespace tav::support {

// Two active 10 m cells side by side, 1 m deep: a telescoping grid file.
inline const char* kTinyGrid =
    "two-cell telescoping grid\n"
    "0.0 0.0 0.0 2\n"
    "1  5.0 5.0 10.0 10.0  0 0 2 0 0 0 0 0  1.0\n"
    "2 15.0 5.0 10.0 10.0  0 0 0 0 0 0 1 0  1.0\n";

class RunFixture : public ::testing::Test {
 protected:
  // Writes a file into the scratch directory and returns its full path.
  std::string write(const std::string& name, const std::string& text) { return scratch_.write(name, text); }
  // Writes a control file and, beside it, the tiny grid that a flow run needs (kTinyGrid, named
  // like the control file, which the set-up reads whatever the grid cards say).
  std::string write_cards(const std::string& name, const std::string& text) {
    write(std::filesystem::path(name).replace_extension(".tel").string(), kTinyGrid);
    return write(name, text);
  }
  // A wave simulation file with the small inputs the wave model opens beside it (options, a
  // spectral input without records, a 2 x 2 depth grid): a steered start runs the real wave model
  // on them. `sim` may name a subdirectory of the scratch directory.
  std::string write_wave_run(const std::string& sim) {
    const std::filesystem::path at = std::filesystem::path(sim).parent_path();
    write((at / "options.std").string(), "1 0 0 0 0 0 0 0 0 0\n");
    write((at / "spec.in").string(), "3 4\n0.05 0.1 0.15\n");
    write((at / "dep.in").string(), "2 2 10.0\n1 1\n1 1\n");
    return write(sim, "TAV       0.0 0.0 0.0\n");
  }
  std::string path(const std::string& name) const { return scratch_.path(name); }
  std::string dir() const { return scratch_.dir(); }
  std::string read(const std::string& name) const { return scratch_.read(name); }

  // Runs model_main with the given arguments and console input; returns the exit status.
  int run(const std::vector<std::string>& args, const std::string& input = "") {
    ConsoleCapture c(input);
    const int status = model_main(args, c.console());
    out_ = c.text();
    return status;
  }
  const std::string& out() const { return out_; }
  std::vector<std::string> out_lines() const { return split_lines(out_); }
  bool has_line(const std::string& line) const {
    for (const auto& l : out_lines())
      if (l == line) return true;
    return false;
  }

  ScratchDir scratch_{"run"};
  const std::string dir_ = scratch_.path();

 private:
  std::string out_;
};

// A control file that runs no step: no duration.
inline const char* kNoStepCards = "TAV_VERSION 1.0\nHYDRO_TIMESTEP 60.0\nEND_PARAMETERS\n";

}  // namespace tav::support
