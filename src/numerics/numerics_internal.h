// Helpers shared by the numerics sources (not part of the module's interface).
#pragma once

#include "grid/grid.h"

namespace tav {

// The regular and joint cell lists exist on Cartesian and telescoping grids only; a mesh counts
// its element kinds into nregcells and njointcells without listing them, and every mesh cell
// takes the polygon paths.
inline int nreg_listed() { return grid.npolycells > 0 ? 0 : grid.nregcells; }
inline int njoint_listed() { return grid.npolycells > 0 ? 0 : grid.njointcells; }

}  // namespace tav
