#include "grid/grid.h"

namespace tav {

GRID_DATA grid;

// The run's grid names were set from the control file's name; the other fields start afresh.
void GRID_DEFAULT() {
  GRID_DATA fresh;
  fresh.gridfile = grid.gridfile;
  fresh.telfile = grid.telfile;
  grid = fresh;
}

void GRID_CARDS(const std::string& keyword, bool& found) { found = false; }
void READ_GRID_CART() {}
void READ_GRID_TEL() {}
void READ_GRID_2DM() {}
void GRID_GEOM_TEL() {}
void GRID_GEOM_MESH() {}
void GRID_SUMMARY() {}

}  // namespace tav
