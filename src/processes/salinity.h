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
#include "numerics/advection.h"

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
  // The scatter set's points: (p, 1..2) x, y on the grid's own axes, (p, 3) salinity, (p, 4) the
  // active cell that holds the point (-1 until found). As many rows as the file has points.
  int nsalpts = 0;
  Array2<float> salscat;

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
  // Per active cell: the part of the salinity below the float's resolution, of the current level
  // and the one before (the storage counts it, so that no change is lost to rounding); what
  // BOUND_SAL put in: the inflow faces' coefficients and their sum times the boundary salinity,
  // and the source and sink before the structures added theirs; the close's scratch (new values,
  // the deferred correction alone).
  Array1<float> salrem, salrem2;
  Array1<float> salbin, salbsrc, salsus, salssp;
  Array1<float> salnew, salremnew, saldc;
};

extern SAL_DATA saldata;

// Set-up: defaults; the salinity cards (keywords compared on their first 32 characters; the
// SALINITY_BOUNDARY_BEGIN block ends at SALINITY_BOUNDARY_END or SALT_BOUNDARY_END, or after 10
// lines, comments and unknown words counted); the boundary list, the arrays and the initial
// field (called whenever salinity is on; a scatter set's field is filled later, by
// SAL_IC_WET_START); the summary on the console and then in the log.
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

// The transport step: boundary series to the current time, the coefficient build with the
// weighting function of the advection scheme (COEFFSOURCESINK_SAL), BOUND_SAL, then outer
// iterations of the deferred correction and one solve (variable 5) until the residual is below
// tolsal after at least six, or maxitersal are spent; the iteration lines and the report of the
// wet cells' mean, maximum and minimum. The step is never repeated for salinity. After at least
// one iteration SAL_CLOSE sets every wet cell from its balance in flux form at the last iterate,
// in double, keeping the part below the float's resolution in salrem: the basin's salt then
// changes by what crosses its boundaries alone, to the rounding of doubles.
void SAL_IMP();
void COEFFSOURCESINK_SAL(AcoefFn acoef);
void SAL_CLOSE(const AdvectionChoice& adv);
// One iteration line: 5 blanks, I10, 2 blanks, E13.4, 1 blank.
std::string SAL_ITER_LINE(int itersal, float residual);
// "   salavg=..., salmax(id)=..., salmin(id)=..." over the wet active cells, full-grid IDs.
std::string SAL_REPORT_LINE();

// The initial field from the scatter set salic_scatter: every point located in an active cell,
// an inverse-distance field over all cells, then at most 3 maxitersal passes of a Laplace fill
// in which the rows fixed by SAL_IC_FIXVAL (dry cells 0, boundary cells and point cells their
// values) hold; the dummy cells copy their boundary cells.
void SAL_IC_SCATTER();
// Its two halves: the points and the inverse-distance field, which need only the grid (the
// set-up's SAL_INIT); the Laplace fill, which needs the wet state the run starts from.
void SAL_IC_WEIGHTS();
void SAL_IC_FILL();
void SAL_IC_FIXVAL();
// A cold start's scatter-set field filled over the wet state the run starts from (a closed basin
// is wet only once FLOW_WETDRY_SETUP has switched ponding on), and the previous levels set from
// it. Any other initial field is complete after SAL_INIT.
void SAL_IC_WET_START();

// The salt carried through open method-1 tide gates, method-1 weirs and culverts, at the end of
// BOUND_SAL: both sides a sink of the discharge, the receiving side the upstream side's salinity.
void STRUCT_SAL_SRCSNK();

}  // namespace tav
