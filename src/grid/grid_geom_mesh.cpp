// Mesh geometry: not built yet; a mesh run is refused with a clear message.
#include "core/console.h"
#include "core/stop.h"
#include "grid/grid.h"

namespace tav {

void GRID_GEOM_MESH() {
  both("ERROR: 2dm mesh geometry is not supported yet");
  stop_run("  Press any key to continue.", true);
}

}  // namespace tav
