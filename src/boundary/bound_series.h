// Forcing series of the flux, water-level, multiple water-level and multiple water-level-and-
// velocity boundaries, read once at initialisation. Times are hours of simulation time.
//
// The file's extension decides the reader, compared case-sensitively by its leading characters:
// "h5..." an OLVA file (the path names a group), "xys..." and "tsd..." text series. A file of a
// kind the reader does not take (".H5", ".XYS", a ".tsd" flux series) stops the run with
// "ERROR: Unsupported time-series file type": a boundary without its series has no defined
// forcing.
//
// Per-cell series live in the group as one dataset per boundary cell, named after the cell's
// full-grid ID in minimal-width decimal ("WaterLevel_1523" in subgroup "WSE"; "Velocity_1523" in
// "Left", "Right", "Top" and "Bottom", averaged in pairs to the cell). Tables are indexed
// (time, boundary cell). Every dataset must have as many values as "Times", and times must
// increase; otherwise the run stops naming the file and the path.
#pragma once

#include <string>

#include "core/array.h"

namespace tav {

// OLVA "Times" and "Flow", or ".xys".
void READ_FLUX_SERIES(const std::string& file, const std::string& path, int& npoints, Array1<float>& times,
                      Array1<float>& values);
// OLVA "Times" and "WaterLevel", ".xys", or the first value column of a ".tsd" file, whose times
// are moved from the series' start to the run's start (flow_time.startjday).
void READ_WSE_SERIES(const std::string& file, const std::string& path, int& npoints, Array1<float>& times,
                     Array1<float>& values);
// OLVA only: values(npoints, nbcells) from "WSE/WaterLevel_<id>".
void READ_MULTI_WSE_SERIES(const std::string& file, const std::string& path, int nbcells, const Array1<int>& bcells,
                           int& npoints, Array1<float>& times, Array2<float>& values);
// OLVA only: u = mean of "Left" and "Right", v = mean of "Top" and "Bottom", (npoints, nbcells).
void READ_MULTI_VEL_SERIES(const std::string& file, const std::string& path, int nbcells, const Array1<int>& bcells,
                           int& npoints, Array1<float>& times, Array2<float>& u, Array2<float>& v);
// Both series of a water-level-and-velocity boundary on their one time axis: the two files must
// give the same times (the same count, each equal within 1e-5 of its size, or 1e-5 h near
// zero), or the run stops.
void READ_MULTI_WSEVEL_SERIES(const std::string& wsefile, const std::string& wsepath, const std::string& velfile,
                              const std::string& velpath, int nbcells, const Array1<int>& bcells, int& npoints,
                              Array1<float>& times, Array2<float>& wse, Array2<float>& u, Array2<float>& v);

}  // namespace tav
