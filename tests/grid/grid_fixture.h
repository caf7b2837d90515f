// Shared set-up of the grid tests: a captured console, a fresh grid module, and telescoping
// files written into the test's temporary directory.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/console.h"
#include "core/stop.h"
#include "core/text_input.h"
#include "grid/grid.h"
#include "run/run_control.h"

namespace tav::testing_grid {

class GridTest : public ::testing::Test {
 protected:
  void SetUp() override {
    console_attach(Console{&out_, &in_, false});
    diag_reset();
    close_all_units();
    grid = GRID_DATA{};
    GRID_DEFAULT();
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    dir_ = ::testing::TempDir() + "/grid_" + info->test_suite_name() + "_" + info->name();
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    run_files = RUN_FILES{};
    run_files.flowdir = dir_ + "/";
  }
  void TearDown() override {
    diag_reset();
    close_all_units();
  }

  // Writes a telescoping file and names it as the grid's.
  void write_tel(const std::string& text) {
    grid.telfile = dir_ + "/grid.tel";
    std::ofstream(grid.telfile) << text;
  }
  // Reader and geometry, as the set-up runs them.
  void build(const std::string& text) {
    write_tel(text);
    READ_GRID_TEL();
    GRID_GEOM_TEL();
  }
  // Runs `fn`, expecting a fatal stop; returns it.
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
  std::vector<std::string> console_lines() const {
    std::vector<std::string> lines;
    std::istringstream s(out_.str());
    for (std::string l; std::getline(s, l);) lines.push_back(l);
    return lines;
  }
  // Offers every card of `text` to a handler (the grid's unless named), as the card loop does.
  void read_cards(const std::string& text, void (*handler)(const std::string&, bool&) = GRID_CARDS) {
    TextUnit& unit = fortran_unit(77);
    unit.open_text(text, dir_ + "/run.tavcards");
    for (;;) {
      std::string keyword;
      ListReader r(unit);
      r.read(keyword, 37);
      if (!r.ok()) break;
      bool found = false;
      handler(keyword, found);
      EXPECT_TRUE(found) << keyword;
    }
  }

  std::ostringstream out_;
  std::istringstream in_;
  std::string dir_;
};

}  // namespace tav::testing_grid
