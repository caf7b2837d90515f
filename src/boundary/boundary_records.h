// The boundary module's records: every open boundary of the flow model, one growing list per
// boundary kind, the parent simulations that feed nested boundaries, the common list of boundary
// strings, the closed (wall) faces and the mesh's node strings.
//
// Life of a record: the boundary cards and blocks append it (the *_ADD routines of boundary.h,
// which give it the defaults written beside each field below) and copy the card values in; the
// boundary initialisation reads its string of cell-face pairs and its forcing, and creates its
// per-cell arrays, all zero; the forcing update writes its current values every step; the
// momentum and pressure-correction terms read them. Records are never released before the end
// of the run, and a record's position in its list (1..count, creation order) is its identity.
//
// Conventions of every record:
// - A boundary is a list of pairs (bcells(i), bfaces(i)): an active cell and the slot of its face
//   on the boundary; a cell with two open faces occurs twice and nbcells counts pairs. The
//   outside (dummy) cell of pair i is cell2cell(bcells(i), bfaces(i)).
// - Per-cell arrays have nbcells entries in bcells order. Water levels in metres, velocities in
//   m/s, times in hours (relative to the run's start), angles in radians and speeds in radians
//   per hour unless a field says degrees.
// - Texts are stored trimmed; "blank" is the empty string. The fixed widths (200 for files and
//   paths, 10 for a database name, 6 for a constituent name) are cut where the text is read.
// - A series inside a record is a file and path (datafile, datapath or their per-component
//   variants), nser points at times tser, one value array per component (fser, wser, user, vser),
//   the interpolation order tintorder, the smoothing smoothwidth/smoothiter and the look-up
//   position iser, which the forcing update carries from step to step.
// - The start values wsestart, ustart, vstart stay zero unless an initial-condition or hot-start
//   file sets them; the forcing update blends r * target + (1 - r) * start with the ramp factor r.
// - -999 (or -999.0) marks a value the input did not give.
//
// References into a list are invalidated by the next add: while cards are still being read hold
// indices, never addresses.
#pragma once

#include <string>

#include "boundary/bnd_string.h"
#include "boundary/nodestring.h"
#include "core/array.h"
#include "projection/projection.h"
#include "tide/parent_rec.h"

namespace tav {

// Kind codes, as stored in BND_STRING::bckind and looped over in this order.
constexpr int kFluxBC = 1;            // FLUX_BC: total discharge, constant or series
constexpr int kTidalBC = 2;           // TIDAL_BC: tidal or harmonic constituents
constexpr int kWseBC = 3;             // WSE_BC: one water level for all cells
constexpr int kMultiWseBC = 4;        // MULTI_WSE_BC: a water-level series per cell
constexpr int kMultiWseVelBC = 5;     // MULTI_WSEVEL_BC: water-level and velocity series per cell
constexpr int kCrossShoreBC = 6;      // CROSS_SHORE_BC: set-up and longshore current by the model
constexpr int kNestWseBC = 7;         // NEST_WSE_BC: water level from a parent simulation
constexpr int kNestWseVelBC = 8;      // NEST_WSEVEL_BC: water level and velocity from a parent
constexpr int kTidalDbWseBC = 9;      // TIDAL_DB_WSE_BC: water level from a tidal database
constexpr int kTidalDbWseVelBC = 10;  // TIDAL_DB_WSEVEL_BC: water level and velocity from a database
constexpr int kNumBcKinds = 10;

// The head every boundary record begins with: where its string comes from and its pairs.
struct BoundaryHead {
  int bndid = 0;       // string number inside its ID file (-999 when a block gives no string line)
  int idtype = 0;      // 1 cell string, 2 node string; set by the creator
  std::string idfile;  // boundary ID file ("Cellstring File")
  std::string idpath;  // the string inside that file, e.g. an OLVA group path ("Cellstring Path")
  int nbcells = 0;     // cell-face pairs, 0 until the boundary initialisation
  Array1<int> bcells;  // 1..nbcells, active cells in string order
  Array1<int> bfaces;  // 1..nbcells, the face slot of each cell that opens to the outside
  bool operator==(const BoundaryHead&) const = default;
};

// Kind 1. The discharge qcur is spread over the faces by depth^conveyance / Manning's n, along
// the inflow direction.
struct FLUX_BC : BoundaryHead {
  int qsource = 2;           // 1 constant qconst, 2 the series fser
  int nser = 0;              // series points
  int iser = 1;              // series look-up position
  float conveyance = 0.667f;  // exponent of the depth in the distribution (0.5..1 from a block)
  float inflowdir = -999.0f;  // degrees counter-clockwise from the grid's x axis; below -900 the
                              // initialisation takes the direction normal to the string
  float qcur = 0.0f;         // m^3/s for the boundary at the current step, ramp applied
  float qconst = 0.0f;       // constant discharge in qunits; m^3/s for the boundary after set-up
  Array1<float> tser;        // 1..nser, hours
  Array1<float> fser;        // 1..nser, discharges in qunits; m^3/s for the boundary after set-up
  int qunits = 0;            // input unit: 0 m^3/s per cell, 1 m^3/s, 2 ft^3/s for the boundary
  int tintorder = 1;         // temporal interpolation order 1..3
  int smoothwidth = 0;       // series smoothing window 0..9 (made odd when used)
  int smoothiter = 0;        // smoothing passes 0..3
  std::string datafile;      // series file ("Flux Data File"); blank: idfile
  std::string datapath;      // series path ("Flux Data Path"); blank: idpath
  bool distwarned = false;   // the distribution warning was written in this step
  bool operator==(const FLUX_BC&) const = default;
};

// Kind 2. The level is wseoffset + the constituent sum + the gradient addition; a tidal boundary
// (tidal true) also applies nodal factors and equilibrium arguments, a harmonic one does not.
struct TIDAL_BC : BoundaryHead {
  bool tidal = true;            // false for harmonic constituents; card TIDAL_CORRECTIONS
  int ncon = 0;                 // constituents
  Array1<float> tamp;           // 1..ncon, amplitude, m
  Array1<float> tspeed;         // 1..ncon, rad/h
  Array1<float> tphase;         // 1..ncon, rad
  Array1<float> tnodal;         // 1..ncon, nodal factor (tidal only)
  Array1<float> teqarg;         // 1..ncon, equilibrium argument, rad (tidal only)
  Array1<std::string> tname;    // 1..ncon, 6-character names (tidal only)
  float incangle = -999.0f;     // incident direction of the tide in grid terms, rad; <= -900 none
  Array2<float> tlag;           // (nbcells, ncon) phase lag of each constituent along the string, rad
  float wsegradx = 0.0f;        // level gradient along the grid's x axis, m/m
  float wsegrady = 0.0f;        // and along its y axis
  float wseoffset = 0.0f;       // m, added to the tide
  Array1<float> wsestart;       // start of the ramp
  Array1<float> wsebnd;         // level of the current step
  Array1<float> wsegrad;        // addition from the gradients
  Array1<float> wsecorr;        // level with the wind and wave correction; only while windwave is on
  bool windwave = true;         // wind and wave correction; off for fewer than 3 pairs
  bool operator==(const TIDAL_BC&) const = default;
};

// Kind 3. One level for every cell: the series value (or wseconst when nser is 0) + wseoffset +
// the gradient addition.
struct WSE_BC : BoundaryHead {
  int nser = 0;           // series points; 0 means the constant wseconst
  int iser = 1;           // series look-up position
  float wseconst = 0.0f;  // m
  float wseoffset = 0.0f;  // m
  float wsegradx = 0.0f;  // m/m along the grid's x axis (card values turned into grid axes)
  float wsegrady = 0.0f;
  Array1<float> wsestart;  // start of the ramp
  Array1<float> wsebnd;    // level of the current step
  Array1<float> wsegrad;   // addition from the gradients
  Array1<float> wsecorr;   // level with the wind and wave correction; only while windwave is on
  Array1<float> tser;      // 1..nser, hours
  Array1<float> fser;      // 1..nser, m
  int tintorder = 2;       // temporal interpolation order 1..3
  int smoothwidth = 0;
  int smoothiter = 0;
  std::string datafile;    // series file; blank: the constant level
  std::string datapath;
  bool windwave = true;    // wind and wave correction; off for fewer than 3 pairs
  bool operator==(const WSE_BC&) const = default;
};

// Kind 4. A water-level series per boundary cell, all on one time axis.
struct MULTI_WSE_BC : BoundaryHead {
  int nser = 0;
  int iser = 1;
  float wseoffset = 0.0f;  // m, added to every cell's level
  Array1<float> wsebnd;    // level of the current step
  Array1<float> wsestart;  // start of the ramp
  Array1<float> tser;      // 1..nser, hours
  Array2<float> wser;      // (nser, nbcells), m
  int tintorder = 2;
  int smoothwidth = 0;
  int smoothiter = 0;
  std::string datafile;    // OLVA file and group of the series; blank: idfile, idpath
  std::string datapath;
  bool operator==(const MULTI_WSE_BC&) const = default;
};

// Kind 5. Water-level and velocity series per boundary cell on one time axis; the offset acts on
// the levels only.
struct MULTI_WSEVEL_BC : BoundaryHead {
  int nser = 0;
  int iser = 1;
  float wseoffset = 0.0f;
  Array1<float> wsebnd, wsestart;  // level of the current step; start of the ramp
  Array1<float> ubnd, ustart;      // x velocity of the current step; start of the ramp
  Array1<float> vbnd, vstart;      // y velocity
  Array1<float> tser;              // 1..nser, hours
  Array2<float> user, vser, wser;  // (nser, nbcells): x, y velocity and level
  int tintorder = 2;
  int smoothwidth = 0;
  int smoothiter = 0;
  std::string wsefile, wsepath;  // OLVA file and group of the levels
  std::string velfile, velpath;  // of the velocities; blank: idfile, idpath for both
  bool operator==(const MULTI_WSEVEL_BC&) const = default;
};

// Kind 6. The model computes the boundary values itself (created by the cross-shore cards only).
struct CROSS_SHORE_BC : BoundaryHead {
  Array1<float> xswse;  // set-up level at each boundary cell
  Array1<float> xsu;    // longshore current of a string whose faces point east or west
  Array1<float> xsv;    // longshore current of a string whose faces point north or south
  bool operator==(const CROSS_SHORE_BC&) const = default;
};

// Kind 7. Levels interpolated in space (intpidx, intpwts) and time (tcoef over the window wsewin)
// from the parent simulation parentrec(parent). A block gives tintorder 2 unless it says otherwise.
struct NEST_WSE_BC : BoundaryHead {
  Array1<float> xbnd, ybnd;  // boundary cell centres in the grid's projection
  int tintorder = 1;         // order over the parent's water-level records
  Array1<float> tcoef;       // 1..tintorder+1, time weights of the current step
  float wseoffset = 0.0f;    // m; printed, but not added to the nested levels
  Array1<float> wsestart;    // start of the ramp
  Array1<float> wsebnd;      // level of the current step
  Array2<float> wsewin;      // (nbcells, tintorder+1) parent levels around the current time
  int npinterp = 0;          // parent points per cell: 4 for a parent of this model, 3 ADCIRC
  Array2<int> intpidx;       // (nbcells, npinterp+1): column 1 the points used, then their numbers
                             // (the stencil builders' layout)
  Array2<float> intpwts;     // (nbcells, npinterp) their weights
  bool wseout = false;       // write the nested levels to a series file
  int parent = 0;            // position in bnd.parentrec, 1..nparent
  Array1<float> wsewintime;  // 1..tintorder+1, model hours of the wsewin columns
  bool wsefilled = false;    // wsewin holds parent records (set on the first update)
  bool operator==(const NEST_WSE_BC&) const = default;
};

// Kind 8. As kind 7, with velocities on their own order and window.
struct NEST_WSEVEL_BC : BoundaryHead {
  Array1<float> xbnd, ybnd;
  int tintorder = 1;         // order over the parent's water-level records (a block gives 2)
  int veltintorder = 1;      // order over the parent's velocity records
  float wseoffset = 0.0f;
  Array1<float> wsestart, wsebnd;
  Array2<float> wsewin;      // (nbcells, tintorder+1)
  Array1<float> ustart, ubnd;
  Array2<float> uwin;        // (nbcells, veltintorder+1)
  Array1<float> vstart, vbnd;
  Array2<float> vwin;        // (nbcells, veltintorder+1)
  Array1<float> tcoef;       // 1..tintorder+1
  Array1<float> veltcoef;    // 1..veltintorder+1
  int npinterp = 0;
  Array2<int> intpidx;       // (nbcells, npinterp+1), as in NEST_WSE_BC
  Array2<float> intpwts;     // (nbcells, npinterp)
  bool wseout = false;
  bool velout = false;
  int parent = 0;            // position in bnd.parentrec, 1..nparent
  Array1<float> wsewintime;  // 1..tintorder+1
  Array1<float> velwintime;  // 1..veltintorder+1, model hours of the uwin, vwin columns
  bool wsefilled = false, velfilled = false;
  bool operator==(const NEST_WSEVEL_BC&) const = default;
};

// Kind 9. wseoffset + the sum over the database constituents of
// tdbnodal * tdbamp * cos(tdbspeed * t + tdbeqarg - tdbphase) at each cell.
struct TIDAL_DB_WSE_BC : BoundaryHead {
  Array1<float> xbnd, ybnd;  // boundary cell centres in the grid's projection (the database
                             // set-up converts copies)
  float wseoffset = 0.0f;
  Array1<float> wsebnd;      // level of the current step
  Array1<float> wsecorr;     // level with the wind and wave correction; created whatever windwave
  Array1<float> wsestart;    // start of the ramp
  int ncon = 0;              // constituents asked for on the block's CONSTITUENTS card
  Array1<std::string> conname;  // 1..ncon, in card order; absent when ncon is 0
  int ntdbcon = 0;           // constituents taken from the database
  Array2<float> tdbamp;      // (nbcells, ntdbcon), m
  Array2<float> tdbphase;    // (nbcells, ntdbcon), rad
  Array1<float> tdbnodal;    // 1..ntdbcon
  Array1<float> tdbeqarg;    // 1..ntdbcon, rad
  Array1<float> tdbspeed;    // 1..ntdbcon, rad/h
  Array1<std::string> tdbname;  // 1..ntdbcon
  std::string dbname;        // "EC2001", "ENPAC2003", "LEPROVOST", "FES..." (10 characters)
  std::string dbpath;        // directory of the database files
  PROJECTION_REC dbproj;     // projection of the database; not defined (PROJ_DEFAULT) on add
  bool wseout = false;       // write the boundary levels to a series file
  int dbsmoothiter = 0;      // smoothing along the boundary; a block without the card gives -999
  int dbsmoothwidth = 0;
  bool windwave = true;
  bool operator==(const TIDAL_DB_WSE_BC&) const = default;
};

// Kind 10. As kind 9, with x and y velocity tables whose sums are turned into grid axes by dbangle.
struct TIDAL_DB_WSEVEL_BC : BoundaryHead {
  Array1<float> xbnd, ybnd;
  float wseoffset = 0.0f;
  Array1<float> wsestart, wsecorr, wsebnd;
  Array1<float> ustart, ubnd;
  Array1<float> vstart, vbnd;
  int ncon = 0;
  Array1<std::string> conname;
  int ntdbcon = 0;
  Array2<float> tdbamp, tdbuamp, tdbvamp;        // (nbcells, ntdbcon) level, x and y velocity
  Array2<float> tdbphase, tdbuphase, tdbvphase;  // (nbcells, ntdbcon), rad
  Array1<float> tdbnodal, tdbeqarg, tdbspeed;
  Array1<std::string> tdbname;
  std::string dbname;
  std::string dbpath;
  PROJECTION_REC dbproj;
  bool wseout = false;
  bool velout = false;
  int dbsmoothiter = 0;
  int dbsmoothwidth = 0;
  float dbangle = 0.0f;      // degrees the database velocities are turned by into grid axes
  bool windwave = false;     // the block sets it
  bool operator==(const TIDAL_DB_WSEVEL_BC&) const = default;
};

struct BC_RECORDS {
  float veldamping = 0.0f;  // velocity damping at open water-level boundaries, 0..100

  int nflux = 0, ntidal = 0, nwse = 0, nmultiwse = 0, nmultiwsevel = 0, ncrossshore = 0;
  int nnestwse = 0, nnestwsevel = 0, ntdbwse = 0, ntdbwsevel = 0;
  Array1<FLUX_BC> fluxbc;                  // 1..nflux
  Array1<TIDAL_BC> tidalbc;                // 1..ntidal
  Array1<WSE_BC> wsebc;                    // 1..nwse
  Array1<MULTI_WSE_BC> multiwsebc;         // 1..nmultiwse
  Array1<MULTI_WSEVEL_BC> multiwsevelbc;   // 1..nmultiwsevel
  Array1<CROSS_SHORE_BC> crossshorebc;     // 1..ncrossshore
  Array1<NEST_WSE_BC> nestwsebc;           // 1..nnestwse
  Array1<NEST_WSEVEL_BC> nestwsevelbc;     // 1..nnestwsevel
  Array1<TIDAL_DB_WSE_BC> tdbwsebc;        // 1..ntdbwse
  Array1<TIDAL_DB_WSEVEL_BC> tdbwsevelbc;  // 1..ntdbwsevel

  int nparent = 0;
  Array1<PARENT_REC> parentrec;  // 1..nparent; nested boundaries hold a position in it

  // Pairing of the single-line tidal cards: a cell string waiting for its constituent block, and
  // a constituent block waiting for its cell string.
  bool tidstrpending = false;
  bool tidconpending = false;
  int tidpendrec = 0;  // the TIDAL_BC that waits for its partner (0 none)

  // One entry per boundary of kinds 1..10, kinds in code order, records in list order; built by
  // the boundary initialisation and walked by every subsystem that needs the open faces.
  int nbndstr = 0;
  Array1<BND_STRING> bndstr;

  // Closed faces: faces of active cells towards a dummy cell behind no boundary string, by cell
  // and then face slot.
  int nwallfaces = 0;
  Array1<int> wallcell, wallface;

  int nnodestr = 0;                    // node strings read from the mesh file
  Array1<NODESTRING_REC> nodestrings;  // 1..nnodestr, in file order
};

extern BC_RECORDS bnd;

// Kind code, list and count of each record type, for code that treats the ten kinds alike.
template <class Rec, int Kind, Array1<Rec> BC_RECORDS::*List, int BC_RECORDS::*Count>
struct BcKindInfo {
  using record = Rec;
  static constexpr int kind = Kind;
  static constexpr Array1<Rec> BC_RECORDS::*list = List;
  static constexpr int BC_RECORDS::*count = Count;
};

template <class Rec>
struct BcKindOf;
template <>
struct BcKindOf<FLUX_BC> : BcKindInfo<FLUX_BC, kFluxBC, &BC_RECORDS::fluxbc, &BC_RECORDS::nflux> {};
template <>
struct BcKindOf<TIDAL_BC> : BcKindInfo<TIDAL_BC, kTidalBC, &BC_RECORDS::tidalbc, &BC_RECORDS::ntidal> {};
template <>
struct BcKindOf<WSE_BC> : BcKindInfo<WSE_BC, kWseBC, &BC_RECORDS::wsebc, &BC_RECORDS::nwse> {};
template <>
struct BcKindOf<MULTI_WSE_BC>
    : BcKindInfo<MULTI_WSE_BC, kMultiWseBC, &BC_RECORDS::multiwsebc, &BC_RECORDS::nmultiwse> {};
template <>
struct BcKindOf<MULTI_WSEVEL_BC>
    : BcKindInfo<MULTI_WSEVEL_BC, kMultiWseVelBC, &BC_RECORDS::multiwsevelbc, &BC_RECORDS::nmultiwsevel> {};
template <>
struct BcKindOf<CROSS_SHORE_BC>
    : BcKindInfo<CROSS_SHORE_BC, kCrossShoreBC, &BC_RECORDS::crossshorebc, &BC_RECORDS::ncrossshore> {};
template <>
struct BcKindOf<NEST_WSE_BC>
    : BcKindInfo<NEST_WSE_BC, kNestWseBC, &BC_RECORDS::nestwsebc, &BC_RECORDS::nnestwse> {};
template <>
struct BcKindOf<NEST_WSEVEL_BC>
    : BcKindInfo<NEST_WSEVEL_BC, kNestWseVelBC, &BC_RECORDS::nestwsevelbc, &BC_RECORDS::nnestwsevel> {};
template <>
struct BcKindOf<TIDAL_DB_WSE_BC>
    : BcKindInfo<TIDAL_DB_WSE_BC, kTidalDbWseBC, &BC_RECORDS::tdbwsebc, &BC_RECORDS::ntdbwse> {};
template <>
struct BcKindOf<TIDAL_DB_WSEVEL_BC>
    : BcKindInfo<TIDAL_DB_WSEVEL_BC, kTidalDbWseVelBC, &BC_RECORDS::tdbwsevelbc,
                 &BC_RECORDS::ntdbwsevel> {};

// Calls f(record) for every record of kind Rec of bnd, in list order.
template <class Rec, class F>
void for_each_record(F&& f) {
  Array1<Rec>& list = bnd.*BcKindOf<Rec>::list;
  const int count = bnd.*BcKindOf<Rec>::count;
  for (int r = 1; r <= count; ++r) f(list(r));
}

// Calls f(kind, list, count) for the ten kinds in code order; b may be const.
template <class B, class F>
void for_each_bc_kind(B& b, F&& f) {
  auto visit = [&]<class... Rec>() {
    (f(BcKindOf<Rec>::kind, b.*BcKindOf<Rec>::list, b.*BcKindOf<Rec>::count), ...);
  };
  visit.template operator()<FLUX_BC, TIDAL_BC, WSE_BC, MULTI_WSE_BC, MULTI_WSEVEL_BC, CROSS_SHORE_BC,
                            NEST_WSE_BC, NEST_WSEVEL_BC, TIDAL_DB_WSE_BC, TIDAL_DB_WSEVEL_BC>();
}

}  // namespace tav
