// The grid in a whole run: reader selection by the set-up, and grids that cannot be read.
#include <gtest/gtest.h>

#include "grid/grid.h"
#include "grid_fixture.h"
#include "run/run_control.h"
#include "support/run_fixture.h"
#include "support/tel_fixtures.h"

namespace tav::testing {

using namespace support;

using GridSetup = RunFixture;

TEST_F(GridSetup, TelescopingFileNamedLikeTheControlFileWins) {
  // The run must pick this file by its base name, shared with bay.tavcards; no other_grid.h5 is
  // written here, so following the card would fail the run.
  write("bay.tel", kRowOfThree);
  const std::string cards = write("bay.tavcards", std::string("GRID_FILE other_grid.h5\n") + kNoStepCards);
  EXPECT_EQ(run({cards}), 0) << out();
  EXPECT_TRUE(has_line("  Telescoping:                  ON")) << out();
  // Dummy cells count too: three cells in a row have 12 face slots, 4 of them interior, so 3 + 8 =
  // 11.
  EXPECT_TRUE(has_line("  Total cells:                      11")) << out();
  EXPECT_EQ(grid.igridtype, 1);
}

TEST_F(GridSetup, MissingGridFilesStopNamingThem) {
  struct Case {
    const char* card;
    std::string message;
  };
  const Case cases[] = {
      {"GRID_FILE missing_grid.h5", "ERROR: Could not open grid file: " + dir() + "missing_grid.h5"},
      {"TELESCOPING missing.tel", "ERROR: Telescoping grid file not found: " + dir() + "missing.tel"},
      // No grid card and no grid: the Cartesian grid file named after the control file.
      {"! no grid card", "ERROR: Could not open grid file: " + dir() + "bay_grid.h5"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.card);
    // Each pass overwrites the same control file, and no bay.tel may exist in the directory, or it
    // would be picked up by name.
    const std::string cards = write("bay.tavcards", std::string(c.card) + "\n" + kNoStepCards);
    EXPECT_EQ(run({cards}), 1);
    EXPECT_TRUE(has_line(c.message)) << out();
  }
}

TEST_F(GridSetup, ATelescopingGridWithoutActiveCellsStops) {
  // The only cell carries -999 in its last column, which leaves it inactive.
  write("bay.tel", "x\n0 0 0 1\n1 5 5 10 10 0 0 0 0 0 0 0 0 -999\n");
  const std::string cards = write("bay.tavcards", kNoStepCards);
  EXPECT_EQ(run({cards}), 1);
  EXPECT_TRUE(has_line("ERROR: Grid has no active cells")) << out();
  // The stop has to come before module initialization begins.
  EXPECT_FALSE(has_line("Initializing Modules"));
}

}  // namespace tav::testing

namespace tav::testing_grid {

using GridReaderChoice = GridTest;

TEST_F(GridReaderChoice, UnsupportedGridTypeStopsWithAWaitAndNoPauseLine) {
  // Nothing writes this file, so the exact console check below also proves that the type is
  // rejected without a missing-file report.
  grid.telfile = dir_ + "/none.tel";
  grid.igridtype = 3;  // no card sets it
  const RunStop s = expect_stop([] { flow_setup_read_grid(); });
  // The stop asks for a wait, yet the console must not show the "Press any key" line.
  EXPECT_TRUE(s.wait);
  EXPECT_EQ(console_lines(), (std::vector<std::string>{"Reading Grid", "ERROR: Unsupported Input Grid Type"}));
}

}  // namespace tav::testing_grid
