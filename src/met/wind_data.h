// The wind module's met grid, its wind-to-flow interpolation coefficients (in the layout of the
// cache file "Intpcoef_wndfl.bin") and the fields that pass through them.
//
// The met grid has nrowwind x ncolwind points (row index fastest) with coordinates xwind, ywind in
// the flow grid's projection. iwndcell(c, 1..2) is the met cell (r, k) that holds the centre of
// flow cell c, 0 and 0 for none (and for dummy cells); wndwgt(c, a, b) is the weight of point
// (r + a - 1, k + b - 1), the four summing to 1. A corner value counts only when it is not the
// undefined value and lies strictly between the bounds; with none counting the cell gets the
// default value.
#pragma once

#include "core/array.h"

namespace tav {

struct WIND_DATA {
  // Met grid.
  int nrowwind = 0, ncolwind = 0;
  float ywind0 = 0.0f, xwind0 = 0.0f, dywind = 0.0f, dxwind = 0.0f;
  Array2<float> xwind, ywind;  // nrowwind x ncolwind

  // Wind-to-flow coefficients, allocated with zeros by the wind initialisation.
  Array2<int> iwndcell;  // ncellsD x 2
  Array3<float> wndwgt;  // ncellsD x 2 x 2

  // Field bounds of the wind components (m/s) and the pressure (mb).
  float velundef = -9999.0f, velmin = -100.0f, velmax = 100.0f, veldefault = 0.0f;
  float presundef = -9999.0f, presmin = 500.0f, presmax = 1050.0f, presdefault = -9999.0f;

  // The record on the met grid, and the wind and pressure at the cells (ncellsD).
  Array2<float> umet, vmet, pmet;
  Array1<float> uwind, vwind, pressatm;

  // Wind and pressure inputs in force, the field type (7: stress and pressure, no velocity), the
  // wind curve's uniform components at the current time, and the wind stress per cell.
  bool metsta = false, windcurve = false, windfield = false, presscurve = false, pressfield = false;
  int iwndfield = 0;
  float windcurveu = 0.0f, windcurvev = 0.0f;
  float windcurvetaux = 0.0f, windcurvetauy = 0.0f;  // the wind curve's uniform stress
  Array1<float> tauwindx, tauwindy;

  // What the momentum equations read besides: the frame (0 Eulerian, 1 Lagrangian), the
  // per-cell Lagrangian drag coefficient (m^3/s) and the gradient of the atmospheric pressure over
  // the water density (m/s^2). Zero until the wind module evaluates them.
  int windframe = 0;
  Array1<float> windcoef, dpatmx, dpatmy;
};

extern WIND_DATA wind;

}  // namespace tav
