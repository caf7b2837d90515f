// Cell fields in OLVA files, forcing series in text and OLVA files, and the plain-text scatter
// datasets.
//
// Dataset points. Every OLVA dataset the flow model reads or writes has grid.ncellsfull points per
// time step: one per full-grid cell in full-grid ID order (I fastest) on Cartesian and telescoping
// grids, one per mesh node on a mesh (grid.npolycells > 0, where ncellsfull is the node count).
// A vector dataset stores its two components point by point, in the grid's local axes
// ("LocalCoords" = 1). The null value -999 marks points without a value. Readers map points to
// the active cells 1..ncells (a mesh cell takes the plain mean of its corner nodes); writers map
// cells to points. Dummy cells are never read or written.
//
// Statuses: 0 or more is success, negative the OLVA status of the first operation that failed.
// A reader that fails leaves the caller's cell arrays as they were and prints nothing; the
// caller decides (try another name, stop with DSET_NOT_FOUND, ...). A writer either succeeds or
// stops the run: an output that cannot be written is never lost silently.
#pragma once

#include <string>

#include "core/array.h"

namespace tav {

inline constexpr float kNullValue = -999.0f;

// ---- Cell dataset readers (one time step of one dataset, file opened and closed per call) ----
// Step 1 of a scalar dataset.
void READ_SCAL_DSET(const std::string& file, const std::string& path, Array1<float>& values, int& status);
// Step k (from 1) and its time in hours.
void READ_SCAL_DSET_TIME(const std::string& file, const std::string& path, int k, float& time,
                         Array1<float>& values, int& status);
// The last step, its index and its time in hours.
void READ_SCAL_DSET_LAST(const std::string& file, const std::string& path, int& k, Array1<float>& values,
                         float& time, int& status);
void READ_VEC_DSET(const std::string& file, const std::string& path, Array1<float>& u, Array1<float>& v,
                   int& status);
void READ_VEC_DSET_TIME(const std::string& file, const std::string& path, int k, float& time, Array1<float>& u,
                        Array1<float>& v, int& status);
void READ_VEC_DSET_LAST(const std::string& file, const std::string& path, int& k, Array1<float>& u,
                        Array1<float>& v, float& time, int& status);

// All values of the single-precision 1-D dataset `name` in the group `group` of an OLVA file;
// values is replaced (1..n). A missing file, group or dataset gives n = 0, an empty array and a
// negative status.
void READ_DSET_1D(const std::string& file, const std::string& group, const std::string& name, int& n,
                  Array1<float>& values, int& status);

// A series kept as 1-D datasets of an OLVA group: "Times" and the values dataset `name` ("Flow",
// "WaterLevel", ...), both replaced (1..n). A dataset that cannot be read stops the run through
// DSET_NOT_FOUND; lengths that differ or times that do not increase stop it naming the file.
void read_dset_series(const std::string& file, const std::string& group, const std::string& name, int& n,
                      Array1<float>& times, Array1<float>& values);

// The fatal report of a required dataset that is missing: "ERROR: Dataset <label> not found",
// the file and the path, on the console and in the diagnostic log; then the stop.
[[noreturn]] void DSET_NOT_FOUND(const std::string& file, const std::string& path, const std::string& label);

// ---- Cell dataset writers: one time step appended per call -----------------------------------
// The file and the dataset group `group` + `name` are created on first use (units, "Hours", the
// OLVA_COMPRESSION setting, the run's reference time, "nullvalue" -999 and the location
// attributes). iflag 1 writes every active cell; any other value writes wet cells only and -999
// for dry ones (on a mesh: -999 at nodes whose cells hold no wet weight).
void WRITE_SCAL_DSET(const std::string& file, const std::string& group, const std::string& name,
                     const Array1<float>& values, const std::string& units, float timehrs, int iflag);
void WRITE_VEC_DSET(const std::string& file, const std::string& group, const std::string& name,
                    const Array1<float>& u, const Array1<float>& v, const std::string& units, float timehrs,
                    int iflag);

// ---- Time-series text files -------------------------------------------------------------------
// ".xys": a first line "<word> <int> n", then n pairs time value in free format. times and
// values are replaced (1..n). A missing or unreadable file, or times that do not increase, stop
// the run.
void READ_XYS(const std::string& file, int& n, Array1<float>& times, Array1<float>& values);
// ".tsd": an optional "TIME_SERIES" line; the header "name1" "name2" columns records
// "MM/DD/YYYY HH:MM:SS"; then one record per line: time and (columns - 1) values. Returns the
// value-column count (columns - 1), the record count, the start as a day number since 1899-12-30
// in double, the times and the table (records x value columns), both replaced. A missing or
// unreadable file stops the run.
void READ_TSD(const std::string& file, std::string& name1, std::string& name2, int& nval, int& nrec,
              double& startjday, Array1<float>& times, Array2<float>& table);
// Starts (or replaces) a ".tsd" file with its "TIME_SERIES" line and header.
void WRITE_TSD_HEADER(const std::string& file, const std::string& name1, const std::string& name2, int ncol,
                      int nrec, double startjday);
// Appends one record: the time (F10.4), one blank, n values (F11.4). A number too wide for its
// field widens it (with a separating blank) instead of turning into asterisks.
void WRITE_TSD_RECORD(const std::string& file, int n, float time, const Array1<float>& values);

// ---- Plain-text scatter datasets -----------------------------------------------------------
// All named from a prefix (flow directory + control-file base name): the super file
// prefix + "_sol.sup" lists the set, prefix + ".xy" holds the cell centres in global
// coordinates, prefix + "_" + short name + ".dat" one quantity, one "TS" block per output time
// and "ENDDS" last. Points are the active cells (active and dummy cells in debug mode).
void WRITE_SUPER_FILE(const std::string& prefix);
void WRITE_SCATTER_FILE(const std::string& prefix, const std::string& base);
// One output time (the flow clock) of a dataset. At time 0, or when the file is missing, the
// dataset is started (and listed in the super file); later times replace its final "ENDDS".
// Vectors are turned from grid axes to global axes. NaN is written as -999.
void WRITE_ASCII_SCAL_DSET(const std::string& prefix, const std::string& dsetname, const std::string& shortname,
                           const Array1<float>& values);
void WRITE_ASCII_VEC_DSET(const std::string& prefix, const std::string& dsetname, const std::string& shortname,
                          const Array1<float>& u, const Array1<float>& v);

}  // namespace tav
