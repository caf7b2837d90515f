// Boundary conditions: the routines over the records of boundary_records.h: the records' defaults
// and add routines, the boundary-string list, the boundary cards and blocks (the block and its
// sub-block readers in bound_blocks.h) with the settling of a nested block's parent, the boundary
// ID files and forcing series (bound_id_files.h, bound_series.h), and the set-up (BOUND_INIT,
// bound_setup.h), the per-step forcing update and boundary terms; the summary is still empty.
#pragma once

#include <string>

#include "boundary/bound_id_files.h"
#include "boundary/bound_series.h"
#include "boundary/bound_setup.h"
#include "boundary/boundary_records.h"

namespace tav {

// Every list emptied and every count zero, velocity damping 0, both tidal pairing flags cleared.
// Runs before the control file and the grid are read (the mesh reader fills the node strings).
void BOUND_DEFAULT();

// Each appends one record to its list, set to the defaults of its record type, as the new last
// record (position = the new count); the records already there keep all their contents. The
// tidal-database and parent records get a projection that is not defined.
void FLUX_BC_ADD();
void TIDAL_BC_ADD();
void WSE_BC_ADD();
void MULTI_WSE_BC_ADD();
void MULTI_WSEVEL_BC_ADD();
void CROSS_SHORE_BC_ADD();
void NEST_WSE_BC_ADD();
void NEST_WSEVEL_BC_ADD();
void TIDAL_DB_WSE_BC_ADD();
void TIDAL_DB_WSEVEL_BC_ADD();
void PARENT_REC_ADD();

// Fills entry counter + 1 of bnd.bndstr with the kind code and copies of the first n cells and
// faces, and advances the counter. A negative n gives an empty entry. The list is normally sized
// beforehand; one that is too short grows rather than being written past its end.
void BOUND_STRING_ADD(int& counter, int kind, int n, const Array1<int>& cells, const Array1<int>& faces);

// What a nested boundary block says of its parent simulation: the PARENT sub-block's files,
// projection and start, the boundary's water-level order, and whether a VEL sub-block made it a
// water-level-and-velocity boundary (with its order).
struct NestParentInput {
  std::string ctl_file, grid_file, wse_file, wse_path, vel_file, vel_path;
  PROJECTION_REC proj;
  double start_jday = -999.0;
  float time_offset = -999.0f;
  int tintorder = 2;
  bool velocity = false;
  int veltintorder = 1;
};

// The parent of a nested block: the first parent record whose grid file equals in.grid_file
// (the caller completes the file names first), or a new one. The block's files, projection,
// start day and offset replace what the record held (blanks and -999 included), its orders rise
// to the block's, and a velocity block marks the parent as needed for velocities and stores the
// velocity file and path. Returns the parent's position, 1..nparent.
int settle_nest_parent(const NestParentInput& in);

// A parent's start given as a date (day number) or as hours after the run's start, and the other
// of the two from it; run_jday is the run's start day number. Day numbers stay double and only
// the relative hours become float, so a parent starting an hour after the run is 1 h, not 1.03 h.
float parent_offset_hours(double parent_jday, double run_jday);
double parent_start_jday(float offset_hours, double run_jday);

// The boundary cards: VELOCITY_DAMPING, BOUNDARY_BEGIN blocks, the single-line cell-string
// cards (one record each, forcing read from the cell string's own file and path), and the legacy
// constituent blocks, which pair with a TIDAL_CELLSTRING or HARMONIC_CELLSTRING card in either
// order (tidstrpending, tidconpending, tidpendrec).
void BOUND_CARDS(const std::string& keyword, bool& found);

// The legacy constituent blocks after TIDAL_CONSTITUENTS_BEGIN and HARMONIC_BEGIN (at most 37
// lines each; the end line stays for the card loop). Each fills the tidal record whose cell
// string waits for it, or a new one. The tidal block names constituents of the built-in table
// ("TIDAL_CONSTITUENT_M2 amplitude phase"; an unknown name is warned about and skipped) and
// returns false, filling nothing, when the file ends inside it; the harmonic block reads
// "name amplitude phase speed" lines, the speed times pi in radians per hour.
bool TIDAL_CARD_BLOCK();
void HARMONIC_CARD_BLOCK();

// Set-up steps for what the cards leave: a cell string still waiting for its constituents stops
// the run; constituents that never met a cell string are warned about and their records dropped
// (no other tidal record).
void check_tidal_pairing();
// Values that depend on the run's start date, formed once every card is read so that the place
// of STARTING_DATE_TIME among the cards does not matter: the nodal factors and equilibrium
// arguments of named tidal constituents, and the parent start or offset that a PARENT
// sub-block gave in terms of the other.
void settle_start_date_values();

// The boundary initialisation (bound_init.cpp): every string read and every boundary of kinds 1
// to 6 set up (bound_setup.h), the strings of kinds 7 to 10 read, then the two lists below.
void BOUND_INIT();
// bndstr from the records: kinds in code order 1..10, records in list order.
void bound_string_list();
// wallcell/wallface: every face of an active cell towards a dummy cell that no boundary string
// opens, by cell and then face slot.
void bound_wall_faces();
// Zero gradient at the open boundaries: each dummy cell of a boundary string takes its cell's value.
void BOUND_ZEROGRAD(Array1<float>& phi);
// Face fluxes of the flux and cross-shore boundaries from the velocity held by their dummy cells
// (iwet of the boundary cell times ds hk u.n), with the opposite sign on the dummy's slot.
void BOUND_FLUX_FACES();
// The outside cell of each pair (cells(j), faces(j)), j = 1..n, takes the unit discharge of its
// inside cell: u(o) = u(c) h(c) / h(o) iwet(c), v likewise; 0 when h(o) is not positive.
void BOUND_EXTRAP_UV(int n, const Array1<int>& cells, const Array1<int>& faces);
void BOUND_SUMMARY();

// ---- Per flow step ----------------------------------------------------------------------------
// Current boundary values at the step's time and ramp: discharges, levels, velocities.
void BOUND_UPDATE();
// Discharge of each flux boundary spread over its faces: outside-cell velocities and face fluxes.
void BOUND_FLUX_DIST();
// Open boundaries, dry cells and walls in the u and v systems (spu, spv from sp).
void BOUND_UV();
// Dry cells and open boundaries in the pressure-correction system.
void BOUND_PP();

}  // namespace tav
