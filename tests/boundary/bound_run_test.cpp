// The boundary cards in whole runs: the card loop hands them over, the set-up settles what they
// leave, and a bad boundary ends the run with status 1.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "boundary/boundary_records.h"
#include "services/run_records.h"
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

// A parent named by an ADCIRC control file alone needs its mesh beside it: through the card loop
// of a whole run, a fort.15 without fort.14 or fort.grd stops the run with status 1, on the
// console and in the log.
TEST_F(BoundRun, ParentWithoutItsMeshEndsTheRun) {
  write("lone/fort.15", "parent run\n");
  EXPECT_EQ(run_cards("BOUNDARY_BEGIN\nCELLSTRING ids.bid 1\nWSE_BEGIN\nWSE_END\nPARENT_BEGIN\n"
                      "CONTROL_FILE lone/fort.15\nPARENT_END\nBOUNDARY_END\n"),
            1);
  EXPECT_TRUE(has_line("ERROR: Could not find Parent Grid File:")) << out();
  EXPECT_NE(read("TAV_DIAG.txt").find("ERROR: Could not find Parent Grid File:\n"), std::string::npos);
}

// A boundary block's tidal constituents and the start date: the date card may come before or
// after the block, and without one the run warns once, on the console and in the log, and goes
// on with neutral corrections.
constexpr const char* kTidalBlock =
    "BOUNDARY_BEGIN\nCELLSTRING ids.bid 1\nTIDAL_CONSTITUENTS_BEGIN\nCONSTITUENT M2 0.1 0.0\n"
    "CONSTITUENT K1 0.05 30.0\nTIDAL_CONSTITUENTS_END\nBOUNDARY_END\n";
constexpr const char* kNoDateWarning =
    "WARNING: No starting date given: tidal constituents use nodal factor 1.0 and equilibrium argument 0.0";

int count_lines(const std::vector<std::string>& lines, const std::string& line) {
  int n = 0;
  for (const auto& l : lines) n += l == line;
  return n;
}

TEST_F(BoundRun, TidalConstituentsTakeTheStartYearWhereverTheDateCardStands) {
  const std::string date = "STARTING_DATE_TIME 2013-02-14 06:00:00\n";
  ASSERT_EQ(run_cards(std::string(kTidalBlock) + date), 0) << out();
  const TIDAL_BC after = bnd.tidalbc(1);
  ASSERT_EQ(run_cards(date + kTidalBlock), 0) << out();
  const TIDAL_BC& before = bnd.tidalbc(1);
  ASSERT_EQ(before.ncon, 2);
  EXPECT_EQ(after.tnodal, before.tnodal);
  EXPECT_EQ(after.teqarg, before.teqarg);
  // M2 of 2013: f 1.022, V0 + u 270.449 degrees (published 270.449, the rule 270.448).
  EXPECT_NEAR(before.tnodal(1), 1.022f, 1e-6f);
  EXPECT_NEAR(before.teqarg(1), 270.448f * 0.017453292f, 1e-5f);
  EXPECT_EQ(flow_time.hrsofyear, 1062.0);
  EXPECT_FALSE(has_line(kNoDateWarning));
}

// The day alone starts the run at 00:00 of that day, so its tide is the one of the full date and
// time: before, it counted the tide's hours from the start instead of from 1 January (1056 h of
// M2 and K1 lost).
TEST_F(BoundRun, TheDayAloneForcesTheTideOfItsMidnight) {
  const std::string run = "DURATION_RUN 0.5\nDURATION_RAMP 0\n";
  ASSERT_EQ(run_cards(run + "STARTING_DATE_TIME 2013-02-14 00:00:00\n" + kTidalBlock), 0) << out();
  const TIDAL_BC full = bnd.tidalbc(1);
  ASSERT_EQ(run_cards(run + "STARTING_JDATE 13045\n" + kTidalBlock), 0) << out();
  const TIDAL_BC& day = bnd.tidalbc(1);
  EXPECT_EQ(flow_time.hrsofyear, 1056.0);
  ASSERT_GE(day.nbcells, 1);
  EXPECT_EQ(day.tnodal, full.tnodal);
  EXPECT_EQ(day.teqarg, full.teqarg);
  EXPECT_EQ(day.wsebnd, full.wsebnd);
  EXPECT_GT(std::fabs(day.wsebnd(1)), 1e-3f);
}

TEST_F(BoundRun, TidalConstituentsWithoutAStartDateWarnOnce) {
  ASSERT_EQ(run_cards(std::string(kTidalBlock) + kTidalBlock), 0) << out();
  EXPECT_EQ(count_lines(out_lines(), kNoDateWarning), 1) << out();
  const std::string log = read("TAV_DIAG.txt");
  const size_t at = log.find(kNoDateWarning);
  EXPECT_NE(at, std::string::npos);
  EXPECT_EQ(log.find(kNoDateWarning, at + 1), std::string::npos);
  for (int r = 1; r <= 2; ++r) {
    EXPECT_EQ(bnd.tidalbc(r).tnodal(1), 1.0f);
    EXPECT_EQ(bnd.tidalbc(r).teqarg(2), 0.0f);
  }
  // Harmonic constituents have no date to miss; nor have tidal ones with their corrections off.
  ASSERT_EQ(run_cards("BOUNDARY_BEGIN\nCELLSTRING ids.bid 1\nHARMONIC_BEGIN\nHARMONIC 28.9841042 0.1 0.0\n"
                      "HARMONIC_END\nBOUNDARY_END\n"
                      "TIDAL_CELLSTRING ids.bid 1\nTIDAL_CONSTITUENTS_BEGIN\nTIDAL_CONSTITUENT_M2 0.5 90\n"
                      "TIDAL_CONSTITUENTS_END\nTIDAL_CORRECTIONS OFF\n"),
            0)
      << out();
  EXPECT_FALSE(has_line(kNoDateWarning));
}

// L2 and M1 carry nodal factors (1.224 and 0.877 in 2013) and so force the boundary.
TEST_F(BoundRun, L2AndM1ForceATidalBoundary) {
  ASSERT_EQ(run_cards("STARTING_DATE_TIME 2013-01-01 00:00:00\nDURATION_RUN 0.05\nDURATION_RAMP 0\n"
                      "BOUNDARY_BEGIN\nCELLSTRING ids.bid 1\nTIDAL_CONSTITUENTS_BEGIN\n"
                      "CONSTITUENT L2 0.01 0.0\nCONSTITUENT M1 0.01 0.0\nTIDAL_CONSTITUENTS_END\nBOUNDARY_END\n"),
            0)
      << out();
  const TIDAL_BC& t = bnd.tidalbc(1);
  ASSERT_EQ(t.ncon, 2);
  EXPECT_NEAR(t.tnodal(1), 1.224f, 0.002f);
  EXPECT_NEAR(t.tnodal(2), 0.877f, 0.002f);
  ASSERT_GE(t.nbcells, 1);
  // 0.05 h in: L2 at 0.01 * 1.224 * cos(V0 + u), M1 at 0.01 * 0.877 * cos(V0 + u), each moved by
  // less than 1.5 degrees.
  const float level = t.wsebnd(1);
  const float l2 = 0.01f * t.tnodal(1) * std::cos(t.teqarg(1)), m1 = 0.01f * t.tnodal(2) * std::cos(t.teqarg(2));
  EXPECT_NEAR(level, l2 + m1, 0.01f * (1.224f + 0.877f) * 0.03f);
  EXPECT_GT(std::fabs(level), 1e-3f);
}

}  // namespace
}  // namespace tav
