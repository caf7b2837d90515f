// 2dm mesh reader: not built yet; a mesh run is refused with a clear message.
#include "core/console.h"
#include "core/stop.h"
#include "grid/grid.h"

namespace tav {

void READ_GRID_2DM() {
  both("ERROR: 2dm mesh grids are not supported yet");
  stop_run("  Press any key to continue.", true);
}

}  // namespace tav
