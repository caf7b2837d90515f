// The gridded global tidal databases: the LeProvost solution and the FES95 and FES2004 ones, one
// text file per constituent on a regular longitude-latitude grid. They hold water levels only and
// no speeds; the set-up takes the speeds from the constituent table.
//
// A constituent file: longitudes of the first and last column, latitudes of the first and last
// row, the two steps, the column and row counts, the missing-value markers of the amplitudes and
// of the phases; then per row, in groups of 30 columns, 30 amplitudes (cm) from a new line and 30
// phases (degrees) from a new line. FES2004 files follow every row with two lines that are
// skipped, and count their longitudes from -360.
#pragma once

#include <string>

#include "core/array.h"

namespace tav {

// The file of constituent `name` under the database path: the path (trailing blanks removed),
// the name's first three characters (trailing blanks removed) and the family's suffix ("FES95..."
// ".fes95.2", "FES2004..." "_fes2004.asc", anything else ".legi"). Built whole, however long.
std::string tdb_leprovost_file(const std::string& dbname, const std::string& dbpath, const std::string& name);

// Chooses the constituents (the requested list, or the default list of the database name; an
// unknown name without a list stops the run) and reads them at the points (xp, yp: longitude
// and latitude in degrees, in the database's projection). Out: ncon, names, amplitudes (m) and
// phases (degrees, [0, 360)), npts x ncon.
void TDB_LEPROVOST(const std::string& dbname, const std::string& dbpath, int npts, const Array1<float>& xp,
                   const Array1<float>& yp, int nreq, const Array1<std::string>& reqnames, int& ncon,
                   Array1<std::string>& names, Array2<float>& amp, Array2<float>& pha);

// Fills column k of amp and pha (sized npts x ncon by the caller) from the file of constituent k,
// by bilinear interpolation of the complex values A e^(i phase) over the corners that hold data,
// and writes the check files <dbname>_<stem>_Amp.xyz and _Pha.xyz in the working directory: the
// valid nodes of a window 100 columns and rows around the points. On a global grid (columns
// spanning 360 degrees) longitudes wrap; a point outside any other grid stops the run.
void TDB_READ_LEPROVOST(const std::string& dbpath, const std::string& dbname, int npts, const Array1<float>& xp,
                        const Array1<float>& yp, int ncon, const Array1<std::string>& names, Array2<float>& amp,
                        Array2<float>& pha);

}  // namespace tav
