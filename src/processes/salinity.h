// Salinity: a depth-averaged passive tracer in ppt, carried by the currents and spread by the eddy
// viscosity over a Schmidt number. It never acts on the water's density or viscosity: those come
// once, at start-up, from the water salinity and temperature of HYDRO_PARAMS (the card
// WATER_SALINITY sets both that and the constant initial salinity).
//
// Levels. `sal` is the current level, `sal1` the previous one (the transport step starts from it;
// the halved-step recalculation restores `sal` from it), `sal2` the one before, allocated only
// under the three-level time scheme. Per-cell arrays have ncellsD entries (active cells, then the
// dummy cells outside the open boundaries) and exist only when salinity is on.
//
// Boundaries. Every open boundary of the flow model is a salinity boundary: the list `salbnd` is
// rebuilt at initialisation with one record per flow boundary record, kinds in code order and
// records in list order, each reading its series ("Sal_Times", "Salinity") from the group of its
// cell string in its OLVA ID file. Water entering through a boundary face carries the record's
// salinity; water leaving carries its cell's (zero gradient).
#pragma once

#include <string>

#include "core/array.h"

namespace tav {

// One salinity boundary: its cell-face pairs in the order of the flow record, and its series.
// Times in hours of simulation time, salinities in ppt.
struct SALBND {
  int ncells = 0;
  Array1<int> cells;   // 1..ncells, active cells
  Array1<int> faces;   // 1..ncells, the face slot of each cell on the boundary
  int nvalues = 0;     // series points; 0: no series (the salinity stays as set)
  int index = 1;       // the current interval: times(index) .. times(index + 1); never moves back
  float sal = 0.0f;    // current boundary salinity
  Array1<float> times;
  Array1<float> values;
  std::string file, path;  // SALINITY_CURVE of a card block; nothing reads them
};

struct SAL_DATA {
  bool sal_on = false;      // CALC_SALINITY
  int maxitersal = 30;      // outer iterations per step
  float tolsal = 1.0e-5f;   // residual below which the iterations stop
  int salic_kind = 1;       // initial condition: 1 constant, 2 OLVA dataset, 3 scatter set
  float salic = 35.0f;      // constant initial salinity, ppt
  float schmidt = 1.0f;     // turbulent Schmidt number
  std::string salic_file, salic_path;  // kind 2
  std::string salic_scatter;           // kind 3, taken as written

  // Records made by SALINITY_BOUNDARY_BEGIN blocks (counted by nsalbnd) and the names given by
  // SALINITY_CELLSTRING cards are kept apart; SAL_BND_INIT replaces both by the list built from
  // the flow boundaries, so nothing is ever copied from a record that was not made.
  int nsalbnd = 0;
  Array1<SALBND> salbnd;  // 1..nsalbnd
  Array1<std::string> salcellstr;

  Array1<float> sal, sal1, sal2;
  Array1<float> susal;         // explicit source of the salinity equation, rebuilt every step
  Array1<float> dsalx, dsaly;  // gradients of sal
  Array1<float> rsal;          // normalised residual of the salinity solve, per cell
};

extern SAL_DATA saldata;

// Set-up: defaults; the salinity cards (keywords compared on their first 32 characters; the
// SALINITY_BOUNDARY_BEGIN block ends at SALINITY_BOUNDARY_END or SALT_BOUNDARY_END, or after 10
// lines, comments and unknown words counted); the boundary list, the arrays and the initial
// field (called whenever salinity is on); the summary on the console and then in the log.
void SAL_DEFAULT();
void SAL_CARDS(const std::string& keyword, bool& found);
void SAL_INIT();
void SAL_PRINT();

// Boundaries. A new blank record at the end of the list; the list rebuilt from the flow boundary
// records; one record's series read from the group `path` of the OLVA file `file` into position
// counter + 1 of the list (counter raised); the series advanced to the current time; the wet/dry
// state and the boundary faces put into the coefficients of the salinity equation.
void SAL_BND_ADD();
void SAL_BND_INIT();
void SAL_BND_READ(const std::string& file, const std::string& path, int ncells, const Array1<int>& cells,
                  const Array1<int>& faces, int& counter);
void SAL_BND_TIME();
void BOUND_SAL();

// The transport step, the initial field from a scatter set and the salt moved by structures:
// not built yet (they do nothing).
void SAL_IMP();
void SAL_IC_SCATTER();
void STRUCT_SAL_SRCSNK();

}  // namespace tav
