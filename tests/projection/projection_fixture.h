// Shared set-up of the projection tests: a captured console and log, the grid module's defaults
// (they fill the projection keyword tables), and record builders.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

#include "core/console.h"
#include "core/stop.h"
#include "grid/grid.h"
#include "projection/projection.h"

namespace tav::testing_projection {

constexpr double kRad = std::numbers::pi / 180.0;
// One US survey foot in metres.
constexpr double kUsFoot = 1200.0 / 3937.0;

// Datum, system, zone and units codes of a record (vertical fields left at their defaults).
inline PROJECTION_REC rec(int hdatum, int hsystem, int hzone, int hunits) {
  PROJECTION_REC r;
  PROJ_DEFAULT(r);
  r.hdatum = hdatum;
  r.hsystem = hsystem;
  r.hzone = hzone;
  r.hunits = hunits;
  return r;
}

// Codes used by the tests.
constexpr int NAD27 = 0, NAD83 = 1, LOCAL_DATUM = 2;
constexpr int GEO = 0, UTM = 1, SP = 2, MERCATOR = 5, LOCAL_SYSTEM = 22;
constexpr int RADIANS = 0, FEET = 1, METERS = 2, SECONDS = 3, DEGREES = 4;

class ProjectionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    console_attach(Console{&out_, &in_, false});
    diag_reset();
    grid = GRID_DATA{};
    GRID_DEFAULT();
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    dir_ = ::testing::TempDir() + "/projection_" + info->test_suite_name() + "_" + info->name();
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    diag_set_path(dir_ + "/TAV_DIAG.txt");
  }
  void TearDown() override {
    diag_reset();
    diag_set_path("");
    console_attach(Console{});
  }

  template <typename Fn>
  RunStop expect_stop(Fn fn) {
    try {
      fn();
    } catch (const RunStop& s) {
      return s;
    }
    ADD_FAILURE() << "expected a fatal stop; console:\n" << out_.str();
    return RunStop{};
  }
  static std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream s(text);
    for (std::string l; std::getline(s, l);) lines.push_back(l);
    return lines;
  }
  std::vector<std::string> console_lines() const { return lines_of(out_.str()); }
  std::vector<std::string> log_lines() const {
    std::ifstream f(dir_ + "/TAV_DIAG.txt");
    std::stringstream s;
    s << f.rdbuf();
    return lines_of(s.str());
  }
  void clear_console() { out_.str(""); }

  std::ostringstream out_;
  std::istringstream in_;
  std::string dir_;
};

}  // namespace tav::testing_projection
