// Boundary conditions: the routines over the records of boundary_records.h: the records' defaults
// and add routines, the boundary-string list, the boundary cards and blocks (the block and its
// sub-block readers in bound_blocks.h) with the settling of a nested block's parent, the boundary
// ID files and forcing series (bound_id_files.h, bound_series.h), the set-up (BOUND_INIT,
// bound_setup.h), and the boundaries in the flow step: the forcing update, the flux distribution,
// the terms of the momentum and pressure-correction systems, the explicit forcing at a cell and
// the balances along a string, and the boundary section of the run summary.
#pragma once

#include <string>
#include <vector>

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
// (the caller completes the file names first), or a new one. The block's files and projection
// replace what the record held (blanks included), its start day and offset only when the block
// gives a start (a later block without one keeps the earlier start), its orders rise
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
// sub-block gave in terms of the other. Tidal constituents without a start date get one warning.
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
// (iwet of the boundary cell times ds hk u.n), with the opposite sign on the dummy's slot; then
// the structure discharges (STRUCT_FLUX), so every caller also refreshes those. The dummy of a
// wet cross-shore face that water leaves through first takes its cell's present velocity
// (depth-scaled).
void BOUND_FLUX_FACES();
// Whether BOUND_FLUX_FACES has nothing to set: no flux or cross-shore string, no structure.
bool bound_flux_faces_idle();
// The outside cell of each pair (cells(j), faces(j)), j = 1..n, takes the unit discharge of its
// inside cell: u(o) = depth_scaled_copy(c, o, u(c)), v likewise.
void BOUND_EXTRAP_UV(int n, const Array1<int>& cells, const Array1<int>& faces);
// The value an outside cell nb takes so that the unit discharge matches that of its wet boundary
// cell c: iwet(c) value h(c) / h(nb); with no depth outside, the plain copy iwet(c) value.
float depth_scaled_copy(int c, int nb, float value);

// The "  Boundaries" section of the run summary: the velocity damping when in use and one
// paragraph per record, kinds 1 to 10 in order. BOUND_SUMMARY writes it to the console and then,
// identically, to the log.
std::vector<std::string> bound_summary_lines();
void BOUND_SUMMARY();

// ---- The boundaries in the flow step ---------------------------------------------------------
//
// Once per step (and again for a step recomputed with a smaller dt) BOUND_UPDATE turns each
// record's forcing into its current values; in every outer iteration BOUND_FLUX_DIST spreads the
// discharges over the flux faces, BOUND_UV puts the boundaries, dry cells and walls into the u and
// v systems, and BOUND_PP into the pressure-correction system.

// The current values of every record at the flow time t (hours) with the ramp r: qcur of flux
// boundaries (r times the series or constant discharge), and the level (and velocity, where the
// kind has one) of every boundary cell, r target + (1 - r) start. Kinds in code order 1..10;
// the parent windows are advanced before the nested kinds. Tidal sums take t + t0, t0 the hours
// from 1 January of the start year (flow_time.hrsofyear). Also clears the flux boundaries' "warned
// in this step" marks.
void BOUND_UPDATE();
// The nested boundaries' parent windows at the run's start: their files' first records are read
// and their times checked in the set-up, before the earlier results give way.
void BOUND_OPEN_PARENTS();

// The level a record forces at its string cell j at the flow time t (hours), before the ramp, as
// BOUND_UPDATE forms it (t0 as there): a tidal or harmonic record's offset, constituents with
// their lags along the string and its gradient addition; a tidal-database record's offset and
// constituents. Other modules ask for it at times of their own (the wave model's water level).
float TIDAL_LEVEL(const TIDAL_BC& b, int j, float t, float t0);
float TIDAL_DB_LEVEL(const TIDAL_DB_WSE_BC& b, int j, float t, float t0);
float TIDAL_DB_LEVEL(const TIDAL_DB_WSEVEL_BC& b, int j, float t, float t0);

// Each flux boundary's qcur spread over its faces in proportion to hk^conveyance / n (Manning's n
// of the cell) times the face's share of the inflow direction: the outside cells take the wet
// flag of their cell and the velocity along the inflow direction, the faces the volume flux.
// The spread is signed, so the discharge entering equals qcur whatever its sign; an inflow
// direction pointing out of the model is turned round. Faces that cannot carry it (all dry, or
// parallel to the inflow direction) carry nothing. Either case, or a mismatch above 0.1 %, gives
// the distribution warning, once per step and boundary.
void BOUND_FLUX_DIST();
// The four lines of the distribution warning (console and log): the boundary's ID, the discharge
// asked for and the one the faces carry.
void flux_distribution_warning(int bndid, float specified, float calculated);

// The boundary terms of the u and v systems (linsys) as the momentum assembly leaves them: the
// strings of kinds 1-5 and 7-10 on acoef, su, sv and the common sink sp; then, per active cell in
// parallel, a dry cell's row pinned to zero velocity and a wet cell's sinks spu = spv = sp, with
// wall friction across faces to dry neighbours (fric.wallfric); then the cross-shore current and
// the cross-shore strings on spu, spv; last STRUCT_COEF_UV. Every string face ends with acoef 0
// and its outside cell's u, v set. With other_cells_done the wet/dry step takes only the cells of
// those strings, as the last bound_uv_string_cells found them: the caller's own pass over the
// cells did the others (bound_uv_cell), which the strings neither read nor write.
void BOUND_UV(bool other_cells_done = false);
// The cells of the strings whose terms come before the wet/dry step, marked 1 (index 1..ncells),
// anew at each call; and the wet/dry step of one cell.
const std::vector<unsigned char>& bound_uv_string_cells();
void bound_uv_cell(int c);
// One string each (pairs 1..n): a flux string imposes the outside velocities the distribution
// set; a water-level string the face's flux velocity along the normal and the depth-scaled copy
// along it; the damped form balances the normal velocity of an inflowing face against the local
// forcing and friction plus the velocity damping (bnd.veldamping); a velocity string imposes
// ub, vb where the face flows in and copies the cell's velocity where it flows out.
void BOUND_UV_FLUX(int n, const Array1<int>& bcells, const Array1<int>& bfaces);
void BOUND_UV_WSE(int n, const Array1<int>& bcells, const Array1<int>& bfaces);
void BOUND_UV_WSE_DAMPED(int n, const Array1<int>& bcells, const Array1<int>& bfaces);
void BOUND_UV_WSEVEL(int n, const Array1<int>& bcells, const Array1<int>& bfaces, const Array1<float>& ub,
                     const Array1<float>& vb);

// The boundary terms of the pressure-correction system (linsys acoef, su, sp): dry cells take the
// mean corrected pressure of their wet neighbours (in parallel); flux and cross-shore faces are
// decoupled (their discharge comes from the outside velocity); water-level strings fix the outside
// pressure correction so that p + pp there is 9.81 times the level (with the wind-and-wave
// correction where the record has it on); last STRUCT_COEF_PP.
//
// A cross-shore face that water leaves through is open with no gradient of level or velocity
// along the coast: fixed instead at the one-dimensional set-up (CROSS_SHORE_SETUP, whose trapezoid
// differs from the flow step's level by up to half a millimetre at the shoreline), it bent the
// shoreline cells' current by some per cent and drove one of 1 mm/s along a beach under normal waves.
void BOUND_PP();
// BOUND_PP in two: the row and source of dry cell i (iwet 0), reading only the cell's and its
// neighbours' p and iwet and writing only its own row, so that the pass that forms the sources
// sets them (one wake-up of the threads fewer); then everything else BOUND_PP does.
void bound_pp_dry_cell(int i);
void bound_pp_open();
// BOUND_PP's changes to the matrix alone (acoef and sink sp of the pressure-correction system,
// here a and sp), the same values in the same order, on the system COEFSOURCESINK_PP would hand
// it; nothing else changes. False, with a and sp partly set, where those changes depend on the
// flow the momentum solves give (structures).
bool BOUND_PP_MATRIX(FaceArray<float>& a, Array1<float>& sp);
// Whether BOUND_PP_MATRIX can set the matrix: no structures.
bool bound_pp_matrix_alone();
// Imposes the levels eta(1..n) on one string: pp(outside) = 9.81 eta - p(outside), the face's
// coefficient moved into source and sink, acoef 0.
void BOUND_PP_WSE(int n, const Array1<int>& bcells, const Array1<int>& bfaces, const Array1<float>& eta);

// Explicit forcing of the depth-averaged momentum equations at active cell i, per unit water
// density and bed area (m^2/s^2), along +x and +y: wave forcing, streaming, quasi-3D dispersion and
// the mass-flux friction when waves are present; wind by its frame; the atmospheric pressure
// gradient. Read-only; any thread.
float FLOW_FORCE_X(int i);
float FLOW_FORCE_Y(int i);

// ---- Balances along a boundary string (bound_alongstring.cpp) --------------------------------
// The set-up steps are the trapezoidal form of d eta / ds = F / (9.81 h), F the forcing along s.
// eta_out = eta_in + the wind-and-wave set-up along the string, zero at its middle pair.
void BOUND_WSE_WINDWAVE(int n, const Array1<int>& bcells, const Array1<int>& bfaces, const Array1<float>& eta_in,
                        Array1<float>& eta_out);
// xswse of every cross-shore string: the first cell's present level, then the set-up along it.
// The flow step does not call it (see BOUND_PP).
void CROSS_SHORE_SETUP();
// xsu (east/west strings) or xsv (north/south strings) of every cross-shore string: relaxed
// Gauss-Seidel sweeps of h dV/dt = F + d/ds(vis h dV/ds) - L V along the string, the storage over
// the string cells' own previous levels as the flow step forms it, 30 - iter^2 sweeps (at least
// 5) at outer iteration hydro.iter; the other component is set to 0. A string faces the side most
// of its pairs face (the middle pair's where two sides count alike); a pair on another side, or
// whose cell has no wet active cell across its other side, carries 0 (its face stands closed).
void CROSS_SHORE_CURRENT();
// Whether pair i of a cross-shore string lets water out: its longshore current (xsu, xsv) points
// out through the face. The current decides, not the face's flux: an inflowing face imposes that
// current, so a face judged by its flux where the current points out would flow out at the next
// pass and in again at the one after, and the pressure correction never settles.
bool cross_shore_outflow(const CROSS_SHORE_BC& b, int i);

}  // namespace tav
