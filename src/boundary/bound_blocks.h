// The boundary block of the control file (BOUNDARY_BEGIN .. BOUNDARY_END) and its sub-blocks.
//
// A block gathers its input in working values, starting from the defaults below; each sub-block
// reader reads its own lines from the control file (unit 77) up to its end card or its line
// limit (10 lines, 20 for the water-level and harmonic sub-blocks; comments and the end card
// count) and writes the working values it knows. BOUND_BLOCK then decides the boundary's kind
// and copies the values into one new record. Keywords compare exactly; a keyword a reader does
// not know is passed over; a value that cannot be read stops the run naming the card.
//
// The kind is one working value that the sub-blocks overwrite in the order they stand: the flux,
// water-level and velocity readers set it to 0 on entry, so the last of them decides.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "boundary/boundary.h"
#include "core/array.h"
#include "tide/tidal_const.h"

namespace tav {

struct BoundBlockValues {
  std::string name;            // NAME: read, kept in no record
  std::string idfile, idpath;  // CELLSTRING or NODESTRING: ID file and specification
  int bndid = -999;
  int idtype = -999;           // 1 cell string, 2 node string
  int kind = -999;             // the boundary kind being decided (kFluxBC ..)

  // Flux sub-block.
  int qsource = 2;             // 1 constant, 2 series
  std::string qfile, qpath;    // series file and path
  float qconst = 0.0f;
  int qunits = 0;              // 0 m^3/s per cell, 1 m^3/s, 2 ft^3/s for the boundary
  float inflowdir = -999.0f;   // degrees from the grid's x axis
  float conveyance = 0.667f;
  int qorder = 1;
  int smoothiter = 0, smoothwidth = 0;  // shared by the flux, water-level and velocity sub-blocks

  // Tidal and harmonic sub-blocks (tidal false: harmonic, no names or nodal corrections).
  bool tidal = true;
  int ncon = 0;
  Array1<float> tamp, tphase, tspeed, tnodal, teqarg;  // m, rad, rad/h, -, rad
  Array1<std::string> tname;
  float incangle = -999.0f;    // grid terms, rad

  // Water-level sub-block.
  float wseconst = 0.0f, wseoffset = 0.0f;
  float wsegradx = 0.0f, wsegrady = 0.0f;  // grid axes
  int wseorder = 2;            // also the parent sub-block's order
  std::string wsefile, wsepath;
  bool wseout = false;
  bool windwave = true;

  // Velocity sub-block.
  int velorder = 1;
  std::string velfile, velpath;
  bool velout = false;

  // Parent sub-block: files, projection, start (day number) and offset (hours) of the parent.
  NestParentInput parent;

  // Tidal-database sub-block.
  std::string dbname;          // 10 characters
  std::string dbpath;          // ends in a separator
  int ndbcon = 0;
  Array1<std::string> dbconname;
  PROJECTION_REC dbproj;
  int dbsmoothiter = -999, dbsmoothwidth = -999;

  // Which sub-blocks the block held.
  bool hasflux = false, haswse = false, hasvel = false, hasparent = false, hasdb = false;
};

// The working values of a new block: the defaults above, both projections not defined.
BoundBlockValues bound_block_defaults();

// Reads the block that follows BOUNDARY_BEGIN (at most 60 lines besides those of its sub-blocks)
// and appends the record of its kind, with its parent simulation for a nested boundary. A block
// whose kind ends up none of 1-5 or 7-10 appends nothing, silently.
void BOUND_BLOCK();

// The sub-block readers. Directions on their cards are degrees in the frame of the grid's
// projection; they are kept as 90 - grid angle - value, brought once into 0..360.
void BOUND_FLUX_BLOCK(BoundBlockValues& w);      // FLUX_BEGIN .. FLUX_END: kind 1
void BOUND_WSE_BLOCK(BoundBlockValues& w);       // WSE_BEGIN .. WSE_END: kind 2, 3, 4, 7 or 9
void BOUND_VEL_BLOCK(BoundBlockValues& w);       // VEL_BEGIN .. VEL_END: kind 5, 8 or 9
void BOUND_TIDAL_BLOCK(BoundBlockValues& w);     // TIDAL_BEGIN .. TIDAL_END: kind 2, named constituents
void BOUND_HARMONIC_BLOCK(BoundBlockValues& w);  // HARMONIC_BEGIN .. HARMONIC_END: kind 2, speeds given
void BOUND_PARENT_BLOCK(BoundBlockValues& w);    // PARENT_BEGIN .. PARENT_END: the parent's files and start
void BOUND_TDB_BLOCK(BoundBlockValues& w);       // TIDAL_DATABASE_BEGIN .. _END: database and constituents

// A direction given on a card (degrees) as the angle from the grid's x axis, in degrees.
float card_direction_to_grid(float degrees);

// Constituents of the built-in table named on the lines of a tidal block (legacy or sub-block):
// their table positions in line order, and per position the amplitude and phase of the last line
// that named it, so a constituent named twice has two entries, both with the later values.
struct NamedConstituents {
  Array1<std::string> names;  // the table, with the speeds and the year's corrections
  Array1<float> speeds, nodal, eqarg;
  Array1<int> species;
  std::vector<int> lines;
  std::array<float, kNumTidalConst + 1> amp{}, phase{};

  // The table of the start year known now (the set-up settles the year's corrections again).
  NamedConstituents();
  // Position 1..37 of a name (exact, trailing blanks ignored), 0 when it is not in the table.
  int index(const std::string& name) const;
  void add(int k, float a, float p);
  // Sets ncon and the six lists of a TIDAL_BC or of the block's working values: amplitude times
  // famp, phase times fphase, and the table's speed (rad/h), nodal factor, equilibrium argument
  // (rad) and name.
  template <class T>
  void fill(T& t, float famp, float fphase) const {
    const int n = static_cast<int>(lines.size());
    t.ncon = n;
    for (Array1<float>* a : {&t.tamp, &t.tspeed, &t.tphase, &t.tnodal, &t.teqarg}) a->resize(n);
    t.tname.resize(n);
    for (int j = 1; j <= n; ++j) {
      const int k = lines[static_cast<size_t>(j - 1)];
      t.tamp(j) = amp[static_cast<size_t>(k)] * famp;
      t.tphase(j) = phase[static_cast<size_t>(k)] * fphase;
      t.tspeed(j) = speeds(k) * 0.017453292f;
      t.tnodal(j) = nodal(k);
      t.teqarg(j) = eqarg(k) * 0.017453292f;
      t.tname(j) = names(k);
    }
  }
};

}  // namespace tav
