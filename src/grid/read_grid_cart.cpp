// Cartesian OLVA grid reader. Reading the OLVA grid file is not built yet: without a grid file
// the run goes on with an empty grid (a run that only exercises the time loop); a grid file that
// exists is refused rather than silently ignored.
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
  if (!file_exists(rtrim(grid.gridfile))) return;
  both("ERROR: Cartesian OLVA grid files are not supported yet: " + rtrim(grid.gridfile));
  stop_run("  Press any key to continue.", true);
}

}  // namespace tav
