/*
 * Works on the shared grid record: sizes its cell and face arrays, stops on an empty grid, and
 * finds the face leading back to a neighbour.
 */
#include "grid/grid_internal.h"

#include "core/console.h"
#include "core/stop.h"
#include "core/text.h"
#include "grid/grid.h"

namespace tav {

int twin_slot(int c, int j) {
  int slot = 0;
  // No early exit: if slots 2 and 4 both hold j, the result is 4.
  for (int f = 1; f <= grid.ncface(c); ++f)
    if (grid.cell2cell(c, f) == j) slot = f;
  return slot;
}

void allocate_cell_arrays() {
  // ncellsD and nmaxfaces must be set before this call.
  const int nd = grid.ncellsD;
  for (Array1<float>* a : {&grid.x, &grid.y, &grid.dx, &grid.dy, &grid.zb}) a->resize(nd);
  grid.ncface.resize(nd);
  grid.cell2cell.resize(nd, grid.nmaxfaces);
  grid.idirface.resize(nd, grid.nmaxfaces);
  grid.zbk.resize(nd, grid.nmaxfaces);
}

void check_active_cells(const std::string& file) {
  if (grid.ncells > 0) return;
  fatal_stop(Channel::Both, {"ERROR: Grid has no active cells", "  Grid file: " + rtrim(file)});
}

}  // namespace tav
