// Completion of a parent simulation's file names from each other, and its stops.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/scratch.h"
#include "support/stops.h"
#include "tide/parent_files.h"

namespace tav {
namespace {

using support::lines_of_stop;
using support::ScratchDir;
using Lines = std::vector<std::string>;

// Each row starts with one blank name, apart from the last, which passes both. The expected
// columns also repeat the name that was given, so a call that altered it would fail too.
TEST(ParentFileNames, CompletesTheBlankName) {
  ScratchDir d("parentfiles");
  for (const char* f : {"run.tavcards", "run_grid.h5", "fort.15", "fort.grd", "mesh.14", "mesh.ctl", "bay.h5",
                        "bay.tavcards"})
    d.write(f);
  const struct {
    const char* grid;
    const char* ctl;
    const char* grid_out;
    const char* ctl_out;
  } cases[] = {
      {"", "run.tavcards", "run_grid.h5", "run.tavcards"},
      {"", "fort.15", "fort.grd", "fort.15"},  // no fort.14: the .grd mesh
      {"mesh.14", "", "mesh.14", "mesh.ctl"},  // no mesh.15: the .ctl file
      {"bay.h5", "", "bay.h5", "bay.tavcards"},
      {"bay.h5", "run.tavcards", "bay.h5", "run.tavcards"},  // both given: only checked
  };
  for (const auto& c : cases) {
    // A blank entry must stay an empty string, because emptiness is what marks the name to be
    // completed; joining it to the scratch directory would hide that.
    std::string grid = *c.grid ? d.path(c.grid) : "", ctl = *c.ctl ? d.path(c.ctl) : "";
    PARENT_FILE_NAMES(grid, ctl);
    EXPECT_EQ(grid, d.path(c.grid_out)) << c.grid << " " << c.ctl;
    EXPECT_EQ(ctl, d.path(c.ctl_out)) << c.grid << " " << c.ctl;
  }
  // Written only after the loop: fort.15 gave fort.grd while no fort.14 existed, and now gives
  // fort.14, so the .14 mesh is preferred when both are present.
  d.write("fort.14");
  std::string grid, ctl = d.path("fort.15");
  PARENT_FILE_NAMES(grid, ctl);
  EXPECT_EQ(grid, d.path("fort.14"));
}

TEST(ParentFileNames, StopsWhenNamesCannotBeCompletedOrFound) {
  ScratchDir d("parentfiles_bad");
  // This file exists, so its two stops come from the unknown extension and not from a missing
  // file.
  d.write("run.inp");
  d.write("alone_grid.h5");
  const struct {
    std::string grid, ctl;
    Lines expected;
  } cases[] = {
      {"", "", {"ERROR: Must specify at the parent grid or control file", "  Press any key to continue."}},
      {"", d.path("run.inp"), {"ERROR: Invalid Parent Control File Name:", d.path("run.inp")}},
      {d.path("run.inp"), "", {"ERROR: Invalid Parent Grid File Name", d.path("run.inp")}},
      {"", d.path("gone.tavcards"),
       {"ERROR: Could not find Parent Grid File:", d.path("gone_grid.h5"), "  Press any key to continue."}},
      {d.path("alone_grid.h5"), "",
       {"ERROR: Could not find Parent Control File:", d.path("alone_grid.tavcards"), "  Press any key to continue."}},
  };
  for (const auto& c : cases) {
    // The call fills in its arguments in place, so it gets copies of the constant table entries.
    std::string grid = c.grid, ctl = c.ctl;
    EXPECT_EQ(lines_of_stop([&] { PARENT_FILE_NAMES(grid, ctl); }), c.expected) << c.grid << " " << c.ctl;
  }
}

}  // namespace
}  // namespace tav
