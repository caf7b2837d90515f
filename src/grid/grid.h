// Grid: cards, readers of the Cartesian, telescoping and mesh grids, geometry and summary.
// Minimal for now: the record's core fields and readers that leave an empty grid when no grid
// file exists.
#pragma once

#include <string>

#include "core/array.h"

namespace tav {

struct GRID_DATA {
  int igridtype = 0;  // 0 Cartesian, 1 telescoping, 2 mesh
  std::string gridfile, telfile;
  int ncells = 0, ncellsD = 0, nmaxfaces = 4;
  Array1<float> zb, areap;
  Array1<float> dzbx, dzby;  // bed slope per cell
  FaceArray<float> zbk;      // bed elevation at each face slot
};

extern GRID_DATA grid;

void GRID_DEFAULT();
void GRID_CARDS(const std::string& keyword, bool& found);
void READ_GRID_CART();
void READ_GRID_TEL();
void READ_GRID_2DM();
void GRID_GEOM_TEL();
void GRID_GEOM_MESH();
void GRID_SUMMARY();

}  // namespace tav
