// The wind module's tests: a small Cartesian basin, the run records a set-up leaves, the wind
// record at its defaults, a scratch directory as the flow directory, and the log in it.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "boundary/boundary_records.h"
#include "core/console.h"
#include "grid/grid.h"
#include "hydro/flow_state.h"
#include "io/io_records.h"
#include "met/met.h"
#include "services/run_records.h"
#include "support/cards.h"
#include "support/console.h"
#include "support/grids.h"
#include "support/scratch.h"

namespace tav::testing_met {

class WindTest : public ::testing::Test {
 protected:
  void SetUp() override {
    run_control = RUN_CONTROL{};
    run_files = RUN_FILES{};
    run_files.flowdir = dir_.dir();
    flow_time = FLOW_TIME{};
    hydro = HYDRO_PARAMS{};
    output = OUTPUT_SETTINGS{};
    bnd = BC_RECORDS{};
    support::make_uniform_cart(4, 2, 100.0f);
    WIND_DEFAULT();
    diag_set_path(dir_.path("TAV_DIAG.txt"));
  }
  void TearDown() override {
    diag_reset();
    wind = WIND_DATA{};
    bnd = BC_RECORDS{};
    output = OUTPUT_SETTINGS{};
  }

  // Offers the cards to WIND_CARDS; returns the keywords it did not take.
  std::vector<std::string> cards(const std::string& text) { return support::feed_cards(text, WIND_CARDS); }
  std::string write(const std::string& name, const std::string& text) const { return dir_.write(name, text); }
  std::string log_text() const { return dir_.read("TAV_DIAG.txt"); }

  support::ScratchDir dir_{"wind"};
};

}  // namespace tav::testing_met
