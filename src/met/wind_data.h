// The wind and atmospheric-pressure record: which inputs a run uses, the constants of the drag
// and stress formulas, the names taken from the cards, the wind and pressure curves, the met grid,
// the met stations, and the per-cell arrays through which the flow receives the forcing.
//
// Wind stresses are kinematic (surface stress over the water density, m^2/s^2) and, like wind
// components, in the grid's axes. Input directions are those the wind blows from, degrees
// clockwise from north; input times are hours after the start of the run.
//
// A wind curve works through the spatially constant wind and stress (uwindc .. tauwindcy); wind
// fields and met stations through the per-cell arrays. The readers of the forcing choose between
// them by windcurve_on, and count met stations as a wind field.
//
// The met grid has nrowwind x ncolwind points (row index fastest) with coordinates xwind, ywind in
// the flow grid's projection. iwndcell(c, 1..2) is the met cell (r, k) that holds the centre of
// flow cell c, 0 and 0 for none (and for dummy cells); wndwgt(c, a, b) is the weight of point
// (r + a - 1, k + b - 1), the four summing to 1. A corner value counts only when it is not the
// undefined value and lies strictly between the bounds; with none counting the cell gets the
// default value.
#pragma once

#include <string>

#include "core/array.h"
#include "projection/projection.h"

namespace tav {

// One met station (a list grows by one per station block).
struct METSTA_REC {
  std::string staname;   // 100 characters
  std::string stafile;   // OLVA, ".tsd" or speed ".xys" file, or the station name of yearly files
  std::string stapath;   // dataset path, direction ".xys" file, or directory of yearly files
  int npts = 0;
  int ipos = 1;          // start of the interpolation window, kept from step to step
  float windfac = 1.0f;
  float anemht = 10.0f;  // m
  float xsta = -999.0f, ysta = -999.0f;      // grid projection
  float lonsta = -999.0f, latsta = -999.0f;  // degrees
  Array1<float> tsta;    // hours after the start
  Array1<float> usta;    // speed as read; x component (m/s) after set-up
  Array1<float> vsta;    // direction as read; y component (m/s) after set-up
  float uwsta = 0.0f, vwsta = 0.0f;  // ramped wind at the current time
  float power = 1.0f;    // of the inverse-distance weight, 1 to 5
  int nsmooth = 0;
  int wsmooth = 0;
};

// LOCAL datum and system, metres: the wind inputs carry no projection until a block gives one.
PROJECTION_REC local_projection();

struct WIND_DATA {
  // Inputs in force.
  bool windcurve_on = false;  // spatially constant wind from a curve
  bool prescurve_on = false;  // spatially constant pressure from a curve
  bool windfield_on = false;  // wind from met field files
  bool presfield_on = false;  // pressure from met field files
  bool metsta_on = false;     // wind from met stations
  bool windxyflag = false;    // met-grid coordinates from windxyfile
  int windframe = 0;          // 0 Eulerian (stress from the wind), 1 Lagrangian (from wind - current)
  // 0 Oceanweather, 1 blended sea winds, 3 fleet wind, 6 wind and pressure, 7 stress and pressure.
  int WINDFIELD_TYPE = 0;

  // Constants.
  float rhoratio = 0.0012f;  // air over water density, in every stress formula
  float anemheight = 10.0f;  // m, height of the curve's wind
  float windfactor = 1.0f;   // of the curve's and the fields' wind
  float dragkappa = 0.4f;    // numerator of the drag law
  float patmamb = 1010.0f;   // mb, ambient pressure of the pressure curve

  // Wind curve: times (h), then speed and direction as read, x and y components (grid axes, m/s,
  // at 10 m, wind factor applied) once read. iwindcurve only moves forward.
  int nwindcurve = 0;
  int iwindcurve = 1;
  Array1<float> windcurve_t, windcurve_u, windcurve_v;
  float uwindc = 0.0f, vwindc = 0.0f;        // the curve's wind now
  float tauwindcx = 0.0f, tauwindcy = 0.0f;  // its stress now, Eulerian frame only
  // Pressure curve: times (h), pressures as read (mb), then their water-level equivalents (m).
  int nprescurve = 0;
  int iprescurve = 1;
  Array1<float> prescurve_t, prescurve_eta;

  // Met grid and field records.
  int nrowwind = 0, ncolwind = 0;
  float ywind0 = 0.0f, xwind0 = 0.0f, dywind = 0.0f, dxwind = 0.0f;
  float dtwind = 0.0f;                    // h
  float twind1 = -1.0f, twind2 = -1.0f;   // h, wind records held
  float tpres1 = -1.0f, tpres2 = -1.0f;   // h, pressure records held
  Array2<float> xwind, ywind;             // nrowwind x ncolwind

  // Wind-to-flow coefficients, allocated with zeros by the wind initialisation.
  Array2<int> iwndcell;  // ncellsD x 2
  Array3<float> wndwgt;  // ncellsD x 2 x 2

  // Field bounds of the wind components (m/s) and the pressure (mb).
  float velundef = -9999.0f, velmin = -100.0f, velmax = 100.0f, veldefault = 0.0f;
  float presundef = -9999.0f, presmin = 500.0f, presmax = 1050.0f, presdefault = -9999.0f;

  // Projection of the wind inputs, shared by the stations and the fields.
  PROJECTION_REC windproj = local_projection();

  // Met stations and their weights (nmetsta x ncells: a cell's stations contiguous).
  int nmetsta = 0;
  Array1<METSTA_REC> metsta;
  Array2<float> metstawgt;

  // Names as the cards give them.
  std::string windfile;       // wind speed curve, OLVA or ".tsd" curve, station name, or field file
  std::string windpath;       // wind direction curve, dataset path, or directory of station files
  std::string presfile;       // pressure curve or Oceanweather pressure file
  std::string windxyfile;     // met-grid coordinates
  std::string wndflcoeffile;  // wind-to-flow coefficient cache

  // The record on the met grid.
  Array2<float> umet, vmet, pmet;

  // Per cell (ncellsD), allocated by the initialisation where their input needs them: the wind
  // (m/s), its kinematic stress (Eulerian frame), the Lagrangian coefficient (m^3/s), the
  // atmospheric pressure (Pa) and its gradient over the water density (m/s^2).
  Array1<float> uwind, vwind;
  Array1<float> tauwindx, tauwindy;
  Array1<float> windcoef;
  Array1<float> pressatm, dpatmx, dpatmy;
};

extern WIND_DATA wind;

}  // namespace tav
