// The ADCIRC tidal databases EC2001 and ENPAC2003: amplitudes and phases of the tidal
// constituents at the points of a boundary, from a database mesh ("ec2001.grd",
// "enpac2003.grd") and its constituent file (".tdb"), both in the database directory.
//
// The ".tdb" file, list-directed: NCON; NCON constituent lines "frequency (rad/s), two further
// reals, name"; NPDB; then NPDB node records of exactly three lines in increasing node order:
// (a) the node number and NCON (amplitude, phase) pairs of the water level, (b) NCON pairs of u,
// (c) NCON pairs of v. Amplitudes are metres or metres per second, phases degrees.
//
// A database covers an ocean and holds hundreds of megabytes; a boundary needs a few of its
// nodes. So only the sub-mesh around the boundary points is kept, and the ".tdb" file is
// streamed forward once: each record costs the node number of its line a, and only wanted
// records are parsed. Nothing is cached between boundaries.
#pragma once

#include <string>

#include "core/array.h"

namespace tav {

// Velocity amplitudes and phases (u, v), per node or point and constituent, given all together
// or not at all: a water-level boundary asks for none.
struct TDB_VELOCITY {
  Array2<float> uamp, upha, vamp, vpha;
};

// The two file names of a database under its path: a name whose first six characters are
// "EC2001" gives "ec2001.grd"/"ec2001.tdb", else one whose first nine are "ENPAC2003" gives
// "enpac2003.*"; the path (trailing blanks removed) is put in front as it stands. False for any
// other name.
bool tdb_adcirc_files(const std::string& dbname, const std::string& dbpath, std::string& grd, std::string& tdb);

// The constituents of the database at the points (xp, yp) in the database's coordinates.
// Requested names (nreq of them; 0 asks for all, in file order) select and order the
// constituents; a name the file lacks is warned about and left out. Out: nused, names (at most
// six characters), speeds (degrees per hour, from the file), water-level amplitude and phase
// (npts x nused, phase in [0, 360]), and with vel the u and v ones likewise.
// With DEBUG_MODE on the sub-mesh is written to "subgrid.grd" in the working directory. A box of
// the points that holds no database node (a boundary along a line of constant x or y, or inside
// one large element) is warned about and the whole database mesh is used.
void TDB_ADCIRC(const std::string& dbname, const std::string& dbpath, int npts, const Array1<float>& xp,
                const Array1<float>& yp, int nreq, const Array1<std::string>& reqnames, int& nused,
                Array1<std::string>& names, Array1<float>& speeds, Array2<float>& amp, Array2<float>& pha,
                TDB_VELOCITY* vel = nullptr);

// Reads the constituents of the sub-mesh nodes nodemap(1..npsub) (increasing) from a ".tdb"
// file in one forward pass. Out: nused, names, speeds and the (npsub x nused) amplitude and
// phase arrays, with vel the velocity ones too. Progress lines "    Percent Read: " go to the
// console at every quarter of the records (files of four records or more). A missing or
// unreadable file, a count below 0, a record cut short or a wanted node never met stops the run
// with "ERROR: Could not read Tidal Database File: <name>" and a line saying what failed.
void TDB_READ_TDB(const std::string& file, int npsub, const Array1<int>& nodemap, int nreq,
                  const Array1<std::string>& reqnames, int& nused, Array1<std::string>& names,
                  Array1<float>& speeds, Array2<float>& amp, Array2<float>& pha, TDB_VELOCITY* vel = nullptr);

// Amplitude and phase at the points from the sub-mesh values, summed in complex form
// (A cos(phase), A sin(phase)) with the stencils of INTPCOEF_TRI2PTS (src(p, 1) the count,
// src(p, 2..4) the nodes, wgt(p, 1..3) the weights), so that phases either side of north
// interpolate to north. A zero amplitude has phase 0. With vel_in and vel_out, u and v too.
void TDB_INTERP(int npts, const Array2<int>& src, const Array2<float>& wgt, int npsub, int nused,
                const Array2<float>& amp, const Array2<float>& pha, Array2<float>& pamp, Array2<float>& ppha,
                const TDB_VELOCITY* vel_in = nullptr, TDB_VELOCITY* vel_out = nullptr);

}  // namespace tav
