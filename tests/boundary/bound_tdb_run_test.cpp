// Tidal-database boundaries in whole runs: a level boundary on a gridded database runs, and the
// database's stops end the run with status 1, on the console and in the log. The fixture's two
// cells lie in UTM zone 31 near 3 E, 5 N.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>

#include "support/run_fixture.h"
#include "support/tdb_files.h"

namespace tav {
namespace {

// The gridded databases write their check files in the working directory: the scratch directory.
class BoundTdbRun : public support::RunFixture {
 protected:
  void SetUp() override { std::filesystem::current_path(dir_); }
  void TearDown() override { std::filesystem::current_path(back_); }
  std::filesystem::path back_ = std::filesystem::current_path();
  int run_cards(const std::string& kind_block, const std::string& dbname) {
    write("ids.bid", "1\n2\n1 2\n");
    return run({write_cards("bay.tavcards",
                            "TAV_VERSION 1.0\nHYDRO_TIMESTEP 60.0\nDURATION_RUN 0.05\n"
                            "STARTING_DATE_TIME 2012-03-01 00:00:00\n"
                            "GRID_ORIGIN_X 500000\nGRID_ORIGIN_Y 550000\n"
                            "HORIZ_PROJ_BEGIN\nDATUM NAD83\nSYSTEM UTM\nZONE 31\nUNITS METERS\nHORIZ_PROJ_END\n"
                            "BOUNDARY_BEGIN\nCELLSTRING ids.bid 1\n" +
                                kind_block + "TIDAL_DATABASE_BEGIN\nNAME " + dbname + "\nPATH \"" + dir() +
                                "db\"\nCONSTITUENTS 1 M2\nTIDAL_DATABASE_END\nBOUNDARY_END\nEND_PARAMETERS\n")});
  }
  void write_m2() {
    write("db/M2.legi", support::grid_file_text({"0. 348.", "0. 10.", "12. 10.", "30 2", "999.9 999.9"}, 30, 2,
                                                [](int, int) { return std::pair<double, double>{30.0, 45.0}; }));
  }
  static constexpr const char* kLevel = "WSE_BEGIN\nWSE_CONSTITUENTS TIDAL_DATABASE\nWSE_END\n";
  static constexpr const char* kLevelAndVelocity =
      "WSE_BEGIN\nWSE_CONSTITUENTS TIDAL_DATABASE\nWSE_END\nVEL_BEGIN\nVEL_CONSTITUENTS TIDAL_DATABASE\nVEL_END\n";
};

TEST_F(BoundTdbRun, ALevelBoundaryOnAGriddedDatabaseRuns) {
  write_m2();
  EXPECT_EQ(run_cards(kLevel, "LEPROVOST"), 0) << out();
  EXPECT_TRUE(has_line("  " + dir() + "db/M2.legi")) << out();
  EXPECT_NE(read("LEPROVOST_M2_Amp.xyz"), "");
}

TEST_F(BoundTdbRun, StopsEndTheRunWithStatusOne) {
  EXPECT_EQ(run_cards(kLevel, "LEPROVOST"), 1);
  EXPECT_TRUE(has_line("ERROR: Could not find tidal database file: " + dir() + "db/M2.legi")) << out();
  EXPECT_NE(read("TAV_DIAG.txt").find("ERROR: Could not find tidal database file: "), std::string::npos);
  write_m2();
  EXPECT_EQ(run_cards(kLevelAndVelocity, "FES2004"), 1);
  EXPECT_TRUE(has_line("ERROR: Invalid Boundary Specified")) << out();
  EXPECT_NE(read("TAV_DIAG.txt").find("ERROR: Invalid Boundary Specified"), std::string::npos);
  EXPECT_EQ(run_cards(kLevel, "TPXO"), 1);
  EXPECT_TRUE(has_line("ERROR: Tidal database TPXO is not supported")) << out();
  EXPECT_NE(read("TAV_DIAG.txt").find("ERROR: Tidal database TPXO is not supported"), std::string::npos);
}

}  // namespace
}  // namespace tav
