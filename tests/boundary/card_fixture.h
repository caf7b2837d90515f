// A run's state before its boundary cards: boundaries emptied, no grid angle or start date yet,
// the flow directory a scratch directory holding the ID and series files the cards name.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "boundary/boundary.h"
#include "grid/grid.h"
#include "services/run_records.h"
#include "support/cards.h"
#include "support/console.h"
#include "support/scratch.h"

namespace tav {

class BoundaryCardsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    BOUND_DEFAULT();
    run_files = RUN_FILES{};
    flow_time = FLOW_TIME{};
    grid = GRID_DATA{};
    run_files.flowdir = dir.dir();
    for (const char* f : {"ids.h5", "ids.bid", "flow.xys", "wse.h5", "vel.h5", "parent_sol.h5"}) dir.write(f);
  }
  void TearDown() override { BOUND_DEFAULT(); }
  // Offers the cards to BOUND_CARDS as the card loop does; returns the keywords it did not take.
  std::vector<std::string> cards(const std::string& text) { return support::feed_cards(text, BOUND_CARDS); }

  support::ScratchDir dir{"bndcards"};
  support::ConsoleCapture console;
};

}  // namespace tav
