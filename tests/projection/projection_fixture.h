// Shared set-up of the projection tests: a captured console and log, the grid module's defaults
// (they fill the projection keyword tables), and record builders.
#pragma once

#include <gtest/gtest.h>

#include <numbers>
#include <string>
#include <vector>

#include "core/console.h"
#include "core/stop.h"
#include "grid/grid.h"
#include "projection/projection.h"
#include "support/console.h"
#include "support/scratch.h"
#include "support/stops.h"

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
    diag_reset();
    grid = GRID_DATA{};
    GRID_DEFAULT();
    diag_set_path(dir_ + "/TAV_DIAG.txt");
  }
  void TearDown() override {
    diag_reset();
    diag_set_path("");
  }

  template <typename Fn>
  RunStop expect_stop(Fn fn) {
    return support::expect_stop(fn);
  }
  static std::vector<std::string> lines_of(const std::string& text) { return support::split_lines(text); }
  std::vector<std::string> console_lines() const { return console_.lines(); }
  std::vector<std::string> log_lines() const { return lines_of(scratch_.read("TAV_DIAG.txt")); }
  void clear_console() { console_.clear(); }

  support::ConsoleCapture console_;
  support::ScratchDir scratch_{"projection"};
  const std::string dir_ = scratch_.path();
};

}  // namespace tav::testing_projection
