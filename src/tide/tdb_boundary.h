// The set-up of one tidal-database boundary: its points carried into the database's coordinates,
// the database read at them, every constituent matched with the built-in table of the run's
// start year (nodal factor, equilibrium argument, speed), the values optionally smoothed along
// the boundary, and every angle in radians. What it leaves is what the forcing update sums at
// every step.
#pragma once

#include <string>

#include "core/array.h"
#include "projection/projection.h"
#include "tide/tdb_adcirc.h"

namespace tav {

// The fields of one boundary record that the set-up reads and fills. Names, speeds (rad/h),
// nodal factors, equilibrium arguments (rad) and the (npts x ntdbcon) amplitude and phase
// (rad) tables are the results; x, y stay in the grid's projection.
struct TdbBoundaryArgs {
  const std::string& dbname;
  const std::string& dbpath;
  PROJECTION_REC& dbproj;  // rewritten to geographic NAD83 degrees when its datum is not given
  int npts;
  const Array1<float>& x;
  const Array1<float>& y;
  int smoothiter;
  int& smoothwidth;
  int nreq;
  const Array1<std::string>& reqnames;
  int& ntdbcon;
  Array1<std::string>& names;
  Array1<float>& speeds;
  Array1<float>& nodal;
  Array1<float>& eqarg;
  Array2<float>& amp;
  Array2<float>& pha;
  TDB_VELOCITY* vel = nullptr;  // a water-level-and-velocity boundary: u and v tables too
  float* dbangle = nullptr;     // and the angle its velocities are turned by (degrees)
};

// The set-up of one boundary. The grid's projection is the source of the conversion; a database
// name must begin with "EC2001", "ENPAC2003", "LEPROVOST" or "FES" (an unknown one, or "TPXO",
// for which there is no reader, stops the run), and an ADCIRC speed more than 1e-4 degrees per
// hour off the table stops it too.
void TDB_BOUNDARY_INIT(const TdbBoundaryArgs& a);

}  // namespace tav
