// The boundary cards in whole runs: the card loop hands them over, the set-up settles what they
// leave, and a bad boundary ends the run with status 1.
#include <gtest/gtest.h>

#include <string>

#include "support/run_fixture.h"

namespace tav {
namespace {

class BoundRun : public support::RunFixture {
 protected:
  int run_cards(const std::string& cards) {
    write("ids.bid", "1\n2\n1 2\n");  // the south side of the fixture's two cells
    return run({write_cards("bay.tavcards", "TAV_VERSION 1.0\nHYDRO_TIMESTEP 60.0\n" + cards + "END_PARAMETERS\n")});
  }
};

TEST_F(BoundRun, LegacyCardsGoThroughTheCardLoop) {
  EXPECT_EQ(run_cards("HARMONIC_CELLSTRING ids.bid 1\n"
                      "HARMONIC_BEGIN\nh1 0.5 90 0.161\nHARMONICS_END\n"
                      "TIDAL_CONSTITUENTS_BEGIN\nTIDAL_CONSTITUENT_M2 0.5 90\nTIDAL_CONSTITUENTS_END\n"
                      "VELOCITY_DAMPING 10\n"),
            0)
      << out();
  EXPECT_TRUE(has_line("Harmonic components read"));
  EXPECT_TRUE(has_line(" HARMONICS_END not found"));
  EXPECT_FALSE(has_line(" TIDAL_CONSTITUENTS_END not found"));
  EXPECT_FALSE(has_line(" VELOCITY_DAMPING not found"));
  // The second block found no cell string: reported at set-up, the run goes on.
  EXPECT_TRUE(has_line("WARNING: Missing cell string for tidal constituents"));
  EXPECT_NE(read("TAV_DIAG.txt").find("Tidal constituents will be ignored."), std::string::npos);
}

TEST_F(BoundRun, BadBoundariesEndTheRunWithStatusOne) {
  EXPECT_EQ(run_cards("TIDAL_CELLSTRING ids.bid 1\n"), 1);
  EXPECT_TRUE(has_line("ERROR: Missing tidal constituents for cell string"));
  EXPECT_EQ(run_cards("BOUNDARY_BEGIN\nCELLSTRING ids.bid 1\nFLUX_BEGIN\nVALUE 1\nFLUX_END\nWSE_BEGIN\nWSE_END\n"
                      "BOUNDARY_END\n"),
            1);
  EXPECT_TRUE(has_line("ERROR: Invalid boundary specification"));
  EXPECT_EQ(run_cards("BOUNDARY_BEGIN\nWSE_BEGIN\nWSE_VALUE 1\nWSE_END\nBOUNDARY_END\n"), 1);
  EXPECT_TRUE(has_line(" ERROR: Missing Boundary ID file"));
}

}  // namespace
}  // namespace tav
