// Runs tav2d in-process on files written into a scratch directory, with the console captured.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/console.h"
#include "run/model_main.h"

namespace tav::testing {

// Two active 10 m cells side by side, 1 m deep: a telescoping grid file.
inline const char* kTinyGrid =
    "two-cell telescoping grid\n"
    "0.0 0.0 0.0 2\n"
    "1  5.0 5.0 10.0 10.0  0 0 2 0 0 0 0 0  1.0\n"
    "2 15.0 5.0 10.0 10.0  0 0 0 0 0 0 1 0  1.0\n";

class RunFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    dir_ = std::filesystem::temp_directory_path() /
           (std::string("tav_run_") + info->test_suite_name() + "_" + info->name());
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override {
    console_attach(Console{});
    std::filesystem::remove_all(dir_);
  }

  // Writes a file into the scratch directory and returns its full path.
  std::string write(const std::string& name, const std::string& text) {
    const auto p = dir_ / name;
    std::ofstream(p) << text;
    return p.string();
  }
  // Writes a control file and, beside it, the tiny grid that a flow run needs (kTinyGrid, named
  // like the control file, which the set-up reads whatever the grid cards say).
  std::string write_cards(const std::string& name, const std::string& text) {
    write(std::filesystem::path(name).replace_extension(".tel").string(), kTinyGrid);
    return write(name, text);
  }
  std::string path(const std::string& name) const { return (dir_ / name).string(); }
  std::string dir() const { return dir_.string() + "/"; }
  std::string read(const std::string& name) const {
    std::ifstream f(dir_ / name);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
  }

  // Runs model_main with the given arguments and console input; returns the exit status.
  int run(const std::vector<std::string>& args, const std::string& input = "") {
    out_.str("");
    out_.clear();
    std::istringstream in(input);
    const int status = model_main(args, Console{&out_, &in, false});
    console_attach(Console{});
    return status;
  }
  std::string out() const { return out_.str(); }
  std::vector<std::string> out_lines() const {
    std::vector<std::string> lines;
    std::istringstream s(out_.str());
    for (std::string l; std::getline(s, l);) lines.push_back(l);
    return lines;
  }
  bool has_line(const std::string& line) const {
    for (const auto& l : out_lines())
      if (l == line) return true;
    return false;
  }

  std::filesystem::path dir_;
  std::ostringstream out_;
};

// A control file that runs no step: no duration.
inline const char* kNoStepCards = "TAV_VERSION 1.0\nHYDRO_TIMESTEP 60.0\nEND_PARAMETERS\n";

}  // namespace tav::testing
