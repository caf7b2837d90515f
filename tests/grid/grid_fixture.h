// Shared set-up of the grid tests: a captured console, a fresh grid module, and telescoping
// files written into the test's scratch directory.
#pragma once

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "core/console.h"
#include "core/stop.h"
#include "core/text_input.h"
#include "grid/grid.h"
#include "services/run_records.h"
#include "support/cards.h"
#include "support/console.h"
#include "support/scratch.h"
#include "support/stops.h"

namespace tav::testing_grid {

using namespace support;

class GridTest : public ::testing::Test {
 protected:
  // Also called again inside a test that starts over: the directory is emptied.
  void SetUp() override {
    diag_reset();
    close_all_units();
    grid = GRID_DATA{};
    GRID_DEFAULT();
    scratch_.clear();
    run_files = RUN_FILES{};
    run_files.flowdir = dir_ + "/";
  }
  void TearDown() override {
    diag_reset();
    close_all_units();
  }

  // Writes a telescoping file and names it as the grid's.
  void write_tel(const std::string& text) { grid.telfile = scratch_.write("grid.tel", text); }
  // Reader and geometry, as the set-up runs them.
  void build(const std::string& text) {
    write_tel(text);
    READ_GRID_TEL();
    GRID_GEOM_TEL();
  }
  std::vector<std::string> console_lines() const { return console_.lines(); }
  // Offers every card of `text` to a handler (the grid's unless named), as the card loop does;
  // each card must be taken.
  void read_cards(const std::string& text, CardHandler handler = GRID_CARDS) {
    EXPECT_EQ(feed_cards(text, handler, dir_ + "/run.tavcards"), std::vector<std::string>{});
  }

  // Properties every Cartesian or telescoping grid must have after its geometry, whatever its
  // shape: twins point back, every face has one owner, the cells close (sum of ds n is 0), the
  // active areas cover the domain, and the two maps invert each other.
  void expect_grid_invariants(float domain_area) {
    const int nc = grid.ncells;
    int distinct = 0, owned = 0;
    float area = 0.0f;
    for (int k = 1; k <= nc; ++k) {
      area += grid.areap(k);
      EXPECT_EQ(grid.indmap(grid.idmap(k)), k);
      float sx = 0.0f, sy = 0.0f;
      std::set<int> own(&grid.kfaceown(k, 1), &grid.kfaceown(k, 1) + grid.nfaceown(k));
      owned += grid.nfaceown(k);
      EXPECT_EQ(grid.nfaceown(k), grid.nfaceownx(k) + grid.nfaceowny(k));
      for (int f = 1; f <= grid.ncface(k); ++f) {
        const int n = grid.cell2cell(k, f);
        ASSERT_GE(n, 1);
        ASSERT_LE(n, grid.ncellsD);
        EXPECT_EQ(grid.cell2cell(n, grid.llec2llec(k, f)), k) << k << "," << f;
        sx += grid.ds(k, f) * grid.fnx(k, f);
        sy += grid.ds(k, f) * grid.fny(k, f);
        if (n > nc) {
          ++distinct;
          EXPECT_TRUE(own.count(f)) << "boundary face " << k << "," << f;
        } else if (k < n) {
          ++distinct;
          const int g = grid.llec2llec(k, f);
          const bool mine = own.count(f) > 0;
          int theirs = 0;
          for (int i = 1; i <= grid.nfaceown(n); ++i) theirs += grid.kfaceown(n, i) == g ? 1 : 0;
          EXPECT_EQ((mine ? 1 : 0) + theirs, 1) << "face " << k << "," << f;
        }
      }
      EXPECT_NEAR(sx, 0.0f, 1e-5f) << k;
      EXPECT_NEAR(sy, 0.0f, 1e-5f) << k;
    }
    EXPECT_EQ(owned, distinct);
    EXPECT_FLOAT_EQ(area, domain_area);
    EXPECT_EQ(grid.nregcells + grid.njointcells, nc);
    for (int i = grid.indmap.lbound(); i <= grid.indmap.ubound(); ++i) {
      if (grid.indmap(i) != 0) {
        EXPECT_EQ(grid.idmap(grid.indmap(i)), i);
      }
    }
  }

  ConsoleCapture console_;
  ScratchDir scratch_{"grid"};
  const std::string dir_ = scratch_.path();
};

}  // namespace tav::testing_grid
