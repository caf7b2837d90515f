// The records through which the flow model and the wave model exchange fields: the coupling's
// copy of the wave grid, the wave fields on the wave grid and on the flow cells, the flow fields
// prepared for the wave grid, the interpolation coefficients between the two grids (in the layout
// of their cache files "Intpcoef_flwav.bin" and "Intpcoef_wavfl.bin"), and the surface roller.
//
// Two grids, two layouts:
// - wave grid: niw x njw points, Array2(niw, njw) indexed (i, j) from 1 with i fastest. Point
//   (i, j) is the centre of wave cell (i, j), at (xw(i), yw(j)) in the wave grid's own axes,
//   placed in the world by xw0, yw0 and anglew (degrees). A 2500 x 2500 grid costs 25 MB per
//   field, so every field is sized from the grid, never to a fixed capacity.
// - flow cells: Array1 of grid.ncellsD entries (dummy cells included); the routines that fill them
//   loop over the active cells 1..ncells.
//
// Vectors (forcing, direction, current) are in the wave grid's axes on the wave grid and in the
// flow grid's axes on the flow cells.
//
// Lifecycle. A steered run (run mode 3) builds everything at the coupled start (COUPLING_SETUP,
// the coefficients, ROLLER_INIT), then releases the geometry xw, yw, dxw, dyw
// (WAVEGRID_GEOM_FREE); the rest lives to the end of the run. A run on wave datasets (run mode 4)
// has only the flow-side arrays (COUPLING_ALLOC). A run without waves has none: the flow model's
// wave terms are on exactly when wavefields.Whgt is sized to the cells.
#pragma once

#include <string>

#include "core/array.h"

namespace tav {

struct COUPLING_DATA {
  // Wave grid, copied from the wave model at the coupled start.
  int niw = 0, njw = 0;   // points along the wave grid's first and second axis
  int nijw = 0;           // niw * njw
  float xw0 = 0.0f, yw0 = 0.0f;  // origin (m)
  float anglew = 0.0f;           // angle (degrees), as the wave model holds it
  // Geometry in the wave grid's axes (released once the coefficients and the roller are built).
  Array1<float> dxw, dyw;  // cell sizes (m), niw and njw
  Array1<float> xw, yw;    // cell centres: xw(1) = dxw(1)/2, xw(i+1) = xw(i) + (dxw(i) + dxw(i+1))/2

  // Flow fields on the wave grid, prepared for each wave run (niw x njw).
  Array2<float> dep_wav;   // still-water depth (m, positive down); the wave model's at the start
  Array2<float> dep0_wav;  // the depth at the coupled start; only with sediment transport on
  Array2<float> htot_wav;  // total water depth (m); dep_wav (level 0) until the first transfer
  Array2<float> wse_wav;   // water level (m)
  Array2<float> u_wav, v_wav;  // current (m/s)

  // Flow-to-wave coefficients: fw_cell(i, j, 0) = n, fw_cell(i, j, 1..n) the flow cells and
  // fw_wgt(i, j, 1..n) their weights (niw x njw x 0..nmaxcellnode, resp. 1..nmaxcellnode).
  Array3<int> fw_cell;
  Array3<float> fw_wgt;
  // Wave-to-flow coefficients per flow cell: wf_ij(c, 1..2) = (I, J), the first corner of the
  // cell's stencil (0: none, the cell receives 0), and wf_wgt(c, 1..4) the weights of the wave
  // points (I, J), (I+1, J), (I+1, J+1), (I, J+1) (ncellsD x 2, ncellsD x 4).
  Array2<int> wf_ij;
  Array2<float> wf_wgt;

  // The coefficient caches: the flow directory + "Intpcoef_flwav.bin", the wave directory +
  // "Intpcoef_wavfl.bin".
  std::string flwav_file, wavfl_file;

  // Coupling time state, carried from one wave exchange to the next: the flow times (s) of the
  // previous and the next wave fields, and the mean boundary water level (m) at the flow time of
  // the latest wave run and at its wave time.
  float wave_time_prev = 0.0f, wave_time_next = 0.0f;
  float tide_flow = 0.0f, tide_wave = 0.0f;

  // A hot start whose file carries this state (the wave fields of the last runs, their times and
  // the wave model's bed): the wave records the run that wrote it had taken, which the set-up
  // skips without running the wave model; 0 on any other start.
  int resume_records = 0;
};

extern COUPLING_DATA coupling;

// The eight wave fields on the wave grid (niw x njw, in the wave grid's axes), as the last wave
// run left them once the coupling has smoothed them and added the roller.
struct WAVEGRID_FIELDS {
  Array2<float> wxrs1, wyrs1;  // radiation-stress forcing over the water density (m^2/s^2)
  Array2<float> wheight;       // wave height (m)
  Array2<float> wperiod;       // wave period (s)
  Array2<float> wcos, wsin;    // cosine and sine of the wave direction
  Array2<float> wbreak;        // breaking indicator
  Array2<float> wdissip;       // breaking dissipation
};

extern WAVEGRID_FIELDS wavegrid;

// The wave fields on the flow cells (ncellsD each, in the flow grid's axes). Each of the eight
// fields is held at three levels: `_next` at the next wave time, `_prev` at the previous one, and
// the plain name at the current flow time (interpolated in time, ramped and masked by the wet
// state), which is what hydrodynamics, sediment transport and output read.
struct WAVE_FORCING_FIELDS {
  // Current level. Period and wave length start at 1.0, everything else at 0.
  Array1<float> wavestrx, wavestry;  // radiation-stress forcing over the water density (m^2/s^2)
  Array1<float> Whgt;                // wave height (m)
  Array1<float> Wper;                // wave period (s)
  Array1<float> wunitx, wunity;      // cosine and sine of the wave direction
  Array1<float> wbrkind;             // breaking indicator
  Array1<float> wavediss;            // breaking dissipation
  // At the next and at the previous wave time.
  Array1<float> wavestrx_next, wavestry_next, Whgt_next, Wper_next, wunitx_next, wunity_next, wbrkind_next,
      wavediss_next;
  Array1<float> wavestrx_prev, wavestry_prev, Whgt_prev, Wper_prev, wunitx_prev, wunity_prev, wbrkind_prev,
      wavediss_prev;
  // Derived per cell.
  Array1<float> waveangle;  // wave direction (radians) in the flow grid's axes
  Array1<float> wavedir;    // wave datasets: the direction (degrees) of the last record that had one
  Array1<float> Wlen;       // wave length (m)
  Array1<float> Worb;       // near-bed orbital velocity (m/s)
  Array1<float> Worbrep;    // representative near-bed orbital velocity (m/s)
  Array1<float> Er2_cell;   // twice the roller energy, from the roller's wave-grid field
  // With sediment transport on, 1 for a cell that was wet at some flow step since the last
  // exchange; otherwise its start value: 1 where the bed lies deeper than the drying depth.
  Array1<float> wetflag_wav;
  Array1<float> ucur_wav, vcur_wav;  // current handed to the wave model (m/s)
};

extern WAVE_FORCING_FIELDS wavefields;

// The surface roller: its settings (cards), the spacings of the wave grid (also used by the wave
// mass-flux forcing) and, with the roller on in a steered run, its fields on the wave grid.
struct ROLLER_DATA {
  bool roller_on = false;        // solve the roller after each wave run
  int roller_scheme = 1;         // transport scheme: 1 UPWIND1, 2 LAX, 3 UPWIND2
  bool roller_massflux = false;  // the roller adds to the wave mass flux on the flow cells
  float roller_diss = 0.1f;      // dissipation coefficient
  float roller_eff = 1.0f;       // fraction of the breaking dissipation fed to the roller
  float roller_tol = 0.001f;     // tolerance of the residual norm of the roller iteration
  // Spacings (m): dx2(i) spans the two intervals around point i (one at the ends), dxf(i) the
  // interval to point i + 1 (the last repeats the one before); dy2, dyf likewise along j. On an
  // axis of one point both are that cell's size.
  Array1<float> dx2, dy2, dxf, dyf;
  // Roller fields (niw x njw): twice the roller energy per unit area (kept from one wave run to
  // the next), its dissipation, and its force along the wave grid's two axes over the density.
  Array2<float> Er2w, Drw, Frxw, Fryw;
};

extern ROLLER_DATA roller;

}  // namespace tav
