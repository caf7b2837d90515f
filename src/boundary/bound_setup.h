// The set-up of the open boundaries, run once by BOUND_INIT after the cards and the grid: every
// record's string becomes (cell, face) pairs, its forcing is read and brought into model units,
// its run-time arrays are created at zero; then the common list of boundary strings and the list
// of closed (wall) faces are built (bound_string_list, bound_wall_faces of boundary.h).
//
// The per-kind steps below take a record whose pairs are already read, so that each can be run
// on pairs set by hand. A record without pairs gets a warning and forces nothing; one with a
// single pair takes that pair as its reference (the middle pair, position max(1, nbcells/2), is
// where a default direction is read and from where gradients and tidal lags are measured).
#pragma once

#include "boundary/boundary_records.h"

namespace tav {

// Position of the reference pair of a string of n pairs: the middle, never 0.
inline int reference_pair(int n) { return n / 2 > 1 ? n / 2 : 1; }

// Step 1: a multiple water-level boundary whose idpath equals that of a water-level-and-velocity
// boundary is dropped (every such one: both would force the same cells twice).
void remove_duplicate_multi_wse();

// The per-kind steps; n is the record's position in its list (for messages).
//
// Flux: default inflow direction (normal into the grid at the reference pair) when none was
// given; the series read (a blank datafile reads idfile/idpath), smoothed, then converted; after
// it qconst and fser are m^3/s for the whole boundary.
void flux_bc_setup(FLUX_BC& b, int n);
// One water level: wind-wave correction off below 3 pairs; the series when datafile is not
// blank; the level arrays; the gradient addition relative to the reference cell.
void wse_bc_setup(WSE_BC& b, int n);
// Per-cell water levels (blank datafile: idfile/idpath), smoothed cell by cell.
void multi_wse_bc_setup(MULTI_WSE_BC& b, int n);
// Per-cell water levels and velocities on one time axis (blank files: idfile/idpath for both).
void multi_wsevel_bc_setup(MULTI_WSEVEL_BC& b, int n);
// Tidal and harmonic constituents: wind-wave correction off below 3 pairs; the level arrays; the
// gradient addition; with an incident angle the phase lag of each constituent at each pair, from
// the travel time of a long wave over the mean still-water depth along the boundary.
void tidal_bc_setup(TIDAL_BC& b, int n);
// Cross-shore boundaries are not available on a mesh: stops when there is one.
void cross_shore_grid_check();
// A cross-shore string is kept starting at its deeper end; its three arrays at zero.
void cross_shore_bc_setup(CROSS_SHORE_BC& b, int n);

// Every parent simulation, in order: a flow run of this model (control file "*.tavcards") reads
// its control file and telescoping grid, keeps its points in its own frame and projection, and
// gets the time scale 1 with the start of its control file when no block gave one; an ADCIRC run
// reads its mesh, takes geographic NAD83 degrees when no projection was given, has its nodes
// converted into the grid's projection, and gets the time scale 1/3600. A parent without a start
// stops the run. Its record windows are created at zero.
void parent_sim_setup();
// A nested boundary: its cell centres (xbnd, ybnd, the grid's projection), run-time arrays at
// zero, and the stencils from its parent's points (4 per cell from a parent of this model, 3 from
// an ADCIRC mesh; intpidx(j, 1) the count, then the parent point numbers).
void nest_wse_bc_setup(NEST_WSE_BC& b, int n);
void nest_wsevel_bc_setup(NEST_WSEVEL_BC& b, int n);
// Once every boundary has its stencils: the parent grid arrays that only the stencils used.
void release_parent_grids();

}  // namespace tav
