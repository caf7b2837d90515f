// The boundary cards in whole runs: the card loop hands them over, the set-up settles what they
// leave, and a bad boundary ends the run with status 1.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "boundary/boundary_records.h"
#include "projection/proj_convert.h"
#include "services/run_records.h"
#include "support/run_fixture.h"
#include "support/tdb_files.h"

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

// Two ADCIRC parents in one whole run, each feeding a boundary of its own: the south sides of
// the two cells (a UTM grid) nested in meshes given in degrees, one with levels and currents
// (kind 8), the other with levels only. Levels uniform in space and linear in time, records every
// 0.05 h (180 s); the boundary series carry the records as the run passes them.
TEST_F(BoundRun, TwoAdcircParentsForceOneRun) {
  const PROJECTION_REC utm{1, 1, 18, 2, 9, 2, 0.0f}, degrees{1, 0, 18, 4, 9, 2, 0.0f};
  Array1<float> x(1), y(1);
  x(1) = 10.0f;
  y(1) = 5.0f;
  PROJ_CONVERT(utm, degrees, 1, x, y);
  const std::string mesh = support::lattice_mesh_text(3, 3, x(1) - 0.01, y(1) - 0.01, 0.01, 0.01);
  auto levels = [](double rate) {
    std::string s = "levels\n7 9 180 1 1\n";
    for (int r = 0; r <= 6; ++r) {
      s += std::to_string(180.0 * r) + " " + std::to_string(r) + "\n";
      for (int k = 1; k <= 9; ++k) s += std::to_string(k) + " " + std::to_string(rate * 0.05 * r) + "\n";
    }
    return s;
  };
  std::string vel = "currents\n7 9 180 1 2\n";
  for (int r = 0; r <= 6; ++r) {
    vel += std::to_string(180.0 * r) + " " + std::to_string(r) + "\n";
    for (int k = 1; k <= 9; ++k) vel += std::to_string(k) + " 0.05 -0.02\n";
  }
  for (const char* d : {"a", "b"}) {
    write(std::string(d) + "/fort.15", "parent run\n");
    write(std::string(d) + "/fort.14", mesh);
  }
  write("a/fort.63", levels(0.2));
  write("a/fort.64", vel);
  write("b/fort.63", levels(-0.4));
  // A 4 x 3 grid of 10 m cells, 1 m deep: string 1 the middle two cells of the south row, string
  // 2 those of the north row.
  std::string tel = "grid\n0.0 0.0 0.0 12\n";
  for (int j = 1; j <= 3; ++j)
    for (int i = 1; i <= 4; ++i) {
      const int id = (j - 1) * 4 + i;
      const int n = j < 3 ? id + 4 : 0, e = i < 4 ? id + 1 : 0, so = j > 1 ? id - 4 : 0, w = i > 1 ? id - 1 : 0;
      tel += std::to_string(id) + " " + std::to_string(10 * i - 5) + " " + std::to_string(10 * j - 5) + " 10 10 " +
             std::to_string(n) + " 0 " + std::to_string(e) + " 0 " + std::to_string(so) + " 0 " +
             std::to_string(w) + " 0 1.0\n";
    }
  write("two.bid", "2\n2\n2\n3\n2\n10\n11\n");
  auto block = [&](int id, const char* dn, bool velocities) {
    const std::string d = path(dn);
    std::string s = "BOUNDARY_BEGIN\nCELLSTRING two.bid " + std::to_string(id) + "\nWSE_BEGIN\nWSE_NEST\nWSE_OUTPUT ON\nWSE_END\n";
    if (velocities) s += "VEL_BEGIN\nVEL_NEST\nVEL_OUTPUT ON\nVEL_END\n";
    // Quoted: an item that begins with "/" would end the list.
    s += "PARENT_BEGIN\nCONTROL_FILE \"" + d + "/fort.15\"\nGRID_FILE \"" + d + "/fort.14\"\nWSE_FILE \"" + d +
         "/fort.63\"\n";
    if (velocities) s += "VEL_FILE \"" + d + "/fort.64\"\n";
    return s + "RELATIVE_START_TIME 0\nPARENT_END\nBOUNDARY_END\n";
  };
  const std::string cards =
      write_cards("bay.tavcards", "TAV_VERSION 1.0\nHYDRO_TIMESTEP 60.0\n"
                                  "HORIZ_PROJ_BEGIN\nDATUM NAD83\nSYSTEM UTM\nZONE 18\nUNITS METERS\nHORIZ_PROJ_END\n"
                                  "DURATION_RUN 0.2\nDURATION_RAMP 0\n" +
                                      block(1, "a", true) + block(2, "b", false) + "END_PARAMETERS\n");
  write("bay.tel", tel);
  ASSERT_EQ(run({cards}), 0) << out();
  ASSERT_EQ(bnd.nparent, 2);
  // The records from the first step (0 h) to the one after the end (0.25 h), one line each.
  auto records = [&](const std::string& name) {
    std::vector<std::vector<double>> rows;
    std::istringstream in(read(name));
    std::string line;
    std::getline(in, line);
    std::getline(in, line);
    while (std::getline(in, line)) {
      std::istringstream l(line);
      std::vector<double> r;
      for (double v; l >> v;) r.push_back(v);
      rows.push_back(r);
    }
    return rows;
  };
  for (const auto& [name, rate] : {std::pair<std::string, double>{"Nest_bnd_wse1.tsd", 0.2},
                                   std::pair<std::string, double>{"Nest_bnd_wse2.tsd", -0.4}}) {
    const auto rows = records(name);
    ASSERT_GE(rows.size(), 6u) << name;
    for (size_t r = 0; r < rows.size(); ++r) {
      ASSERT_EQ(rows[r].size(), 3u) << name;
      EXPECT_NEAR(rows[r][0], 0.05 * static_cast<double>(r), 1e-4) << name;
      EXPECT_NEAR(rows[r][1], rate * 0.05 * static_cast<double>(r), 1e-4) << name;
      EXPECT_EQ(rows[r][2], rows[r][1]) << name;
    }
  }
  const auto vrows = records("Nest_bnd_vel1.tsd");
  ASSERT_FALSE(vrows.empty());
  EXPECT_EQ(vrows.back(), (std::vector<double>{vrows.back()[0], 0.05, -0.02, 0.05, -0.02}));
  // The levels at the end of the run, 0.2 h into the parents' rises.
  EXPECT_NEAR(bnd.nestwsevelbc(1).wsebnd(1), 0.2f * 0.2f, 1e-5f);
  EXPECT_NEAR(bnd.nestwsebc(1).wsebnd(1), -0.4f * 0.2f, 1e-5f);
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
