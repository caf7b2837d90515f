// Cartesian OLVA grid reader. Reading the OLVA grid file is not built yet. A grid or telescoping
// file that a card names but that does not exist is refused, naming it; without any grid card and
// without a grid file the run goes on with an empty grid (a run that only exercises the time
// loop); a grid file that exists is refused rather than silently ignored.
#include "core/console.h"
#include "core/platform.h"
#include "core/stop.h"
#include "core/text.h"
#include "grid/grid.h"

namespace tav {

void READ_GRID_CART() {
  grid.nmaxfaces = 4;
  grid.nmaxfacesx = 2;
  grid.nmaxfacesy = 2;
  // The set-up comes here when the telescoping file does not exist.
  if (grid.telfile_card) {
    both("ERROR: Telescoping grid file not found: " + rtrim(grid.telfile));
    stop_run("  Press any key to continue.", true);
  }
  if (!file_exists(rtrim(grid.gridfile))) {
    if (!grid.gridfile_card) return;
    both("ERROR: Grid file not found: " + rtrim(grid.gridfile));
    stop_run("  Press any key to continue.", true);
  }
  both("ERROR: Cartesian OLVA grid files are not supported yet: " + rtrim(grid.gridfile));
  stop_run("  Press any key to continue.", true);
}

}  // namespace tav
