/*
 * Builds the tidal forcing of a boundary from a tidal database. The boundary points are converted
 * to the database's projection, the reader chosen by the database name fills in names, amplitudes
 * and phases, and a table made for the run's start date supplies nodal factors and equilibrium
 * arguments. Speeds, phases and equilibrium arguments stay in degrees until the table checks are
 * done, then become radians, and optional smoothing along the boundary comes last. The run's start
 * date and grid projection must therefore be set before the call.
 */
#include "tide/tdb_boundary.h"

#include <cmath>
#include <string>

#include "core/console.h"
#include "core/fortran_format.h"
#include "core/stop.h"
#include "core/text.h"
#include "grid/grid.h"
#include "projection/proj_convert.h"
#include "services/run_records.h"
#include "solvers/solvers.h"
#include "tide/tdb_leprovost.h"
#include "tide/tidal_const.h"

namespace tav {

namespace {

constexpr float kDegToRad = 0.017453292f;
constexpr float kSpeedTolerance = 1e-4f;  // degrees per hour

// The table index of a database constituent: 1..37, 0 for the mean level "STEADY", -1 when the
// table lacks it. The first entry is tried before "STEADY" and the rest after it.
int table_index(const std::string& name, const Array1<std::string>& table) {
  // Names are brought to six characters before comparing, so "M2" is looked up as "M2" and four
  // blanks; "STEADY" already fills the width.
  const std::string n = fixlen(name, 6);
  if (n == table(1)) return 1;
  if (n == "STEADY") return 0;
  for (int k = 2; k <= table.size(); ++k)
    if (n == table(k)) return k;
  return -1;
}

void to_radians(Array2<float>& a) {
  float* v = a.data();
  for (int i = 0; i < a.size(); ++i) v[i] *= kDegToRad;
}

// Each constituent's series of (amplitude, phase) along the boundary, smoothed as vectors.
void smooth_columns(int iter, int& width, int npts, int ncon, Array2<float>& amp, Array2<float>& pha) {
  // Passing the address of row 1 relies on each constituent's points lying next to each other in
  // memory.
  for (int k = 1; k <= ncon; ++k) SMOOTH_SERIES_VEC(iter, width, npts, &amp(1, k), &pha(1, k));
}

}  // namespace

void TDB_BOUNDARY_INIT(const TdbBoundaryArgs& a) {
  Array1<std::string> tnames;
  Array1<float> tspeed, tnodal, teqarg;
  Array1<int> species;
  TIDAL_CONST_INIT(flow_time.startdate[0], tnames, tspeed, species, tnodal, teqarg);

  // Only the datum tells whether the block gave a projection.
  if (a.dbproj.hdatum == 2) {
    both("WARNING: Tidal Database Horizontal Projection not specified");
    both(" Assuming Projection: Geographic, NAD83, degrees");
    // These defaults are written through the argument block, so they remain in its projection
    // record after the return.
    a.dbproj.hdatum = 1;
    a.dbproj.hsystem = 0;
    a.dbproj.hunits = 4;
    a.dbproj.vdatum = 9;
    a.dbproj.vunits = 2;
    a.dbproj.voffset = 0.0f;
  }

  // The conversion works on xdb and ydb, which leaves the boundary's own coordinates in the grid
  // projection.
  Array1<float> xdb = a.x, ydb = a.y;
  PROJ_CONVERT(grid.gridproj, a.dbproj, a.npts, xdb, ydb);

  if (same_prefix(a.dbname, "EC2001", 6) || same_prefix(a.dbname, "ENPAC2003", 9)) {
    TDB_ADCIRC(a.dbname, a.dbpath, a.npts, xdb, ydb, a.nreq, a.reqnames, a.ntdbcon, a.names, a.speeds, a.amp, a.pha,
               a.vel);
  } else if (same_prefix(a.dbname, "LEPROVOST", 9) || same_prefix(a.dbname, "FES", 3)) {
    TDB_LEPROVOST(a.dbname, a.dbpath, a.npts, xdb, ydb, a.nreq, a.reqnames, a.ntdbcon, a.names, a.amp, a.pha);
    // No speeds in these files: the negative mark takes the table's.
    a.speeds.resize(a.ntdbcon);
    a.speeds.fill(-1.0f);
  } else if (same_prefix(a.dbname, "TPXO", 4)) {
    // Nothing reads it: a boundary without tide would pass for a tidal one.
    fatal_stop(Channel::Console, {"ERROR: Tidal database TPXO is not supported"}, kPressAnyKeyAtMargin);
  } else {
    fatal_stop(Channel::Console, {"ERROR: Invalid Tidal Database Name "}, kPressAnyKeyAtMargin);
  }

  // The count comes from the reader and can be below nreq, since requested names the database
  // lacks are dropped.
  const int ncon = a.ntdbcon;
  a.nodal.resize(ncon);
  a.eqarg.resize(ncon);
  for (int k = 1; k <= ncon; ++k) {
    const int idx = table_index(a.names(k), tnames);
    if (idx < 0) {
      DiagBlock log;
      both("WARNING: Constituent " + rtrim(a.names(k)) + " not found");
      both("Speed: " + list_item(a.speeds(k)));
      both("Setting nodal factor to 1.0");
      both("Setting equilibrium argument to 0.0");
    }
    // Index 0 (mean level) and -1 (unknown) both get neutral factors, but only -1 is warned about.
    if (idx <= 0) {
      a.nodal(k) = 1.0f;
      a.eqarg(k) = 0.0f;
      continue;
    }
    a.nodal(k) = tnodal(idx);
    a.eqarg(k) = teqarg(idx);
    // The negative mark has to be tested first, or -1 would fail the tolerance check below and
    // stop the run. With a table speed of 28.9841, a file speed of 28.9843 differs by 0.0002 and
    // stops it.
    if (a.speeds(k) < 0.0f) {
      a.speeds(k) = tspeed(idx);
    } else if (std::fabs(a.speeds(k) - tspeed(idx)) > kSpeedTolerance) {
      fatal_stop(Channel::Both,
                 {"ERROR: Invalide Constituent Speed found in Tidal Database", " Constituent Name: " + pad(a.names(k), 6),
                  " Tidal Database Speed: " + list_item(a.speeds(k)), " Actual Speed: " + list_item(tspeed(idx))},
                 kPressAnyKeyAtMargin);
    }
  }

  for (int k = 1; k <= ncon; ++k) {
    // Degrees per hour become radians per hour: 28.9841 gives about 0.50587.
    a.speeds(k) *= kDegToRad;
    a.eqarg(k) *= kDegToRad;
  }
  to_radians(a.pha);
  const bool smooth = a.smoothiter >= 1 && a.smoothwidth >= 3 && ncon >= 1;
  if (smooth) smooth_columns(a.smoothiter, a.smoothwidth, a.npts, ncon, a.amp, a.pha);

  if (a.vel) {
    if (a.dbangle) *a.dbangle = grid.gridangle;
    to_radians(a.vel->upha);
    to_radians(a.vel->vpha);
    if (smooth) {
      smooth_columns(a.smoothiter, a.smoothwidth, a.npts, ncon, a.vel->uamp, a.vel->upha);
      smooth_columns(a.smoothiter, a.smoothwidth, a.npts, ncon, a.vel->vamp, a.vel->vpha);
    }
  }
}

}  // namespace tav
