// One entry of the common list of boundary strings: every open boundary of every kind, as the
// (cell, face) pairs on it. The boundary initialisation fills the list (bndstr, nbndstr); the
// flow-to-wave coefficients, sediment boundaries and the bed-slope term walk it. The outside cell
// of pair i is cell2cell(bcells(i), bfaces(i)).
#pragma once

#include "core/array.h"

namespace tav {

struct BND_STRING {
  int bckind = 0;       // boundary kind code 1..10
  int nbcells = 0;      // cell-face pairs (a cell with two open faces occurs twice)
  Array1<int> bcells;   // 1..nbcells, active cells
  Array1<int> bfaces;   // 1..nbcells, the face slot of each cell on the boundary
};

}  // namespace tav
