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
//
// Beside them, the records of the coupling that the flow model reads: the wave fields on the flow
// cells and the surface roller's settings.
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

// The wave fields on the flow cells that the flow model reads when waves are present (run mode 3
// or more): interpolated to the current flow time and ramped by the coupling. Per cell, ncellsD
// entries, allocated by the coupling's set-up; empty in a run without waves.
struct WAVE_FORCING_FIELDS {
  Array1<float> wavestrx, wavestry;  // wave forcing per unit area over the water density (m^2/s^2)
  Array1<float> Whgt;                // wave height (m)
  Array1<float> Wper;                // wave period (s)
  Array1<float> Wlen;                // wave length (m)
  Array1<float> Worb;                // near-bed orbital velocity (m/s)
  Array1<float> Worbrep;             // representative near-bed orbital velocity (m/s)
  Array1<float> waveangle;           // wave direction (deg) in the frame of the wave data
  Array1<float> wavediss;            // wave-breaking dissipation (W/m^2)
  Array1<float> wcos, wsin;          // cosine and sine of the wave direction in the flow grid's axes
};

extern WAVE_FORCING_FIELDS wavefields;

// Surface roller settings. The hydrodynamic cards set the mass-flux switch.
struct ROLLER_DATA {
  bool roller_on = false;
  bool roller_massflux = false;  // the roller adds to the wave mass flux on the flow cells
};

extern ROLLER_DATA roller;

}  // namespace tav
