#include "grid/grid.h"

namespace tav {

GRID_DATA grid;

}  // namespace tav
