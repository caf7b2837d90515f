// The wave model reads and writes files in the working directory ("std.dat", "wind1.dat",
// "struct.dat" ...): every test runs in its own scratch directory, with fresh module state, the
// console captured and a diagnostic log in the scratch directory.
#pragma once

#include <gtest/gtest.h>
#include <omp.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/console.h"
#include "core/stop.h"
#include "run/model_main.h"
#include "services/run_records.h"
#include "support/console.h"
#include "support/scratch.h"
#include "support/stops.h"
#include "wave/wave.h"

namespace tav::testing {

class WaveFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    cwd_ = std::filesystem::current_path();
    std::filesystem::current_path(dir_);
    threads_ = omp_get_max_threads();
    reset_modules();
    diag_set_path("TAV_DIAG.txt");
  }
  void TearDown() override {
    reset_modules();
    omp_set_num_threads(threads_);
    std::filesystem::current_path(cwd_);
  }

  // Writes a file (directories created) relative to the scratch directory.
  void write(const std::string& name, const std::string& text) {
    const std::filesystem::path p(name);
    if (p.has_parent_path()) std::filesystem::create_directories(p.parent_path());
    std::ofstream(p) << text;
  }
  std::string read(const std::string& name) const {
    std::ifstream f(name);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
  }
  bool exists(const std::string& name) const { return std::filesystem::exists(name); }

  // The inputs a run opens at its start: a simulation file whose names lie beside it, the
  // options, a spectral input without records and a depth file.
  void write_inputs(const std::string& sim, const std::string& options = "1 0 0 0 0 0 0 0 0 0\n") {
    write(sim, "TAV       0.0 0.0 0.0\n");
    const std::string dir = sim.substr(0, sim.find_last_of("\\/") + 1);
    write(dir + "options.std", options);
    write(dir + "spec.in", "3 4\n0.05 0.1 0.15\n");
    write(dir + "dep.in", "3 2 10.0\n1 1 1\n1 1 1\n");
  }

  // Runs the whole program in-process; the exit status.
  int run(const std::vector<std::string>& args) {
    console_.clear();
    const int status = model_main(args, console_.console());
    console_attach(console_.console());
    return status;
  }

  std::string out() const { return console_.text(); }
  void clear_out() { console_.clear(); }
  std::vector<std::string> lines(const std::string& text) const { return support::split_lines(text); }
  std::vector<std::string> out_lines() const { return console_.lines(); }
  bool has_line(const std::string& line) const {
    const auto v = out_lines();
    return std::find(v.begin(), v.end(), line) != v.end();
  }
  int count_line(const std::string& text, const std::string& line) const {
    const auto v = lines(text);
    return static_cast<int>(std::count(v.begin(), v.end(), line));
  }

  // Runs f, which must stop the run; the stop's status.
  template <typename F>
  int stop_status(F f) {
    return support::expect_stop(f).status;
  }

  support::ScratchDir scratch_{"wave"};
  const std::filesystem::path dir_ = scratch_.path();
  std::filesystem::path cwd_;
  support::ConsoleCapture console_;
  int threads_ = 1;
};

}  // namespace tav::testing
