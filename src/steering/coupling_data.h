// The coupling's copy of the wave grid and the interpolation coefficients between the wave grid
// and the flow cells, in the layout of their cache files ("Intpcoef_flwav.bin",
// "Intpcoef_wavfl.bin").
//
// A wave point (i, j) lies at (xw(i), yw(j)) in the wave grid's own axes, placed in the world by
// xw0, yw0 and anglew (degrees). fw_cell(i, j, 0) is the number n of flow cells whose weighted sum
// gives the value at wave point (i, j), fw_cell(i, j, 1..n) the cells and fw_wgt(i, j, 1..n) the
// weights. wf_ij(c, 1..2) is the wave cell (I, J) of flow cell c (0 for none) and wf_wgt(c, 1..4)
// the weights of the wave points (I, J), (I+1, J), (I+1, J+1), (I, J+1), I+1 capped at niw and
// J+1 at njw.
#pragma once

#include "core/array.h"

namespace tav {

struct COUPLING_DATA {
  int niw = 0, njw = 0, nijw = 0;   // wave grid size (at most 2500 each)
  float xw0 = 0.0f, yw0 = 0.0f;     // wave grid origin (m)
  float anglew = 0.0f;              // wave grid angle (degrees)
  Array1<float> dxw, dyw;           // wave cell sizes, niw and njw
  Array1<float> xw, yw;             // wave cell centres in the wave grid's axes
  Array3<int> fw_cell;              // niw x njw x 0..nmaxcellnode
  Array3<float> fw_wgt;             // niw x njw x 1..nmaxcellnode
  Array2<int> wf_ij;                // ncellsD x 2
  Array2<float> wf_wgt;             // ncellsD x 4
};

extern COUPLING_DATA coupling;

}  // namespace tav
