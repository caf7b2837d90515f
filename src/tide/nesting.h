// Nested boundary forcing from a parent simulation, in two levels of record windows:
// - per parent and variable, the order + 1 parent records around the current time, at the
//   parent's own points (NEST_WSE_READ, NEST_VEL_READ, kept in the PARENT_REC);
// - per nested boundary, the same records put onto its cells (NEST_WSE_EVAL, NEST_VEL_EVAL),
//   interpolated in time to the boundary values of the step and, when asked, written as the
//   series "Nest_bnd_wse<ID>.tsd" and "Nest_bnd_vel<ID>.tsd" in the flow directory.
// A parent's source is chosen by its file's extension: "h5" an OLVA dataset of a run of this
// program (times in hours), "63"/"64" ADCIRC output (seconds). Parent times become model hours as
// time * time_scale + time_offset.
//
// Parent values at or below -90 are dry or null and never enter a boundary value; a boundary cell
// none of whose parent points is valid holds -999 m (0 m/s for velocities). A wet cell left at
// -999 m is a gap, filled along the boundary from its valid neighbours.
//
// Everything here runs on the main thread, inside the forcing update.
#pragma once

#include <memory>
#include <string>

#include "boundary/boundary_records.h"
#include "core/array.h"
#include "tide/adcirc_output.h"

namespace tav {

// Keeps the parent water-level window around the current time (flow_time.timehrs): the first
// call (nread 0) reads order + 1 records; every call then moves the window on by one record while
// t >= times(max(order, 2)). reader is the parent's ADCIRC file, opened on the first read.
void NEST_WSE_READ(const std::string& file, const std::string& path, int npoints, float time_scale,
                   float time_offset, int order, int& nread, Array1<float>& times, Array2<float>& values,
                   std::shared_ptr<AdcircSolutionReader>& reader);
// The same for the parent's x and y velocities.
void NEST_VEL_READ(const std::string& file, const std::string& path, int npoints, float time_scale,
                   float time_offset, int order, int& nread, Array1<float>& times, Array2<float>& uvalues,
                   Array2<float>& vvalues, std::shared_ptr<AdcircSolutionReader>& reader);

// Record k (1-based) of an OLVA scalar or two-component dataset: its time in the file's unit and
// npoints values. status is negative when the file, the group or the record is not there.
void READ_OLVA_WSE_STEP(const std::string& file, const std::string& path, int npoints, int k, float& time,
                        float* values, int& status);
void READ_OLVA_VEL_STEP(const std::string& file, const std::string& path, int k, int npoints, float& time,
                        float* u, float* v, int& status);

// Column prec of the parent values (npoints x records) onto column brec of the boundary values
// (nbcells x records): per cell the weighted mean of its valid parent points (above -90), fill
// where their weights sum below 1e-4.
void PARENT_TO_BND(int nbcells, const Array2<int>& intpidx, const Array2<float>& intpwts, float fill,
                   const Array2<float>& pvalues, int prec, Array2<float>& bvalues, int brec);

// Updates the boundary's water-level window from its parent's window (filled on the first call,
// then moved on while t > wsewintime(max(tintorder, 2))) and sets wsebnd at the current time,
// gaps filled. A boundary whose gaps have no valid neighbour stops the run.
void NEST_WSE_EVAL(NEST_WSE_BC& b, const PARENT_REC& p);
void NEST_WSE_EVAL(NEST_WSEVEL_BC& b, const PARENT_REC& p);
// The same for the velocities (no null test, no gap filling); components above 3 m/s in
// magnitude are reported, not changed.
void NEST_VEL_EVAL(NEST_WSEVEL_BC& b, const PARENT_REC& p);

// Fills the gaps (flag 1) of values along the boundary: linearly between the nearest positions
// below and above that are not gaps and hold a value (not -999), else from the one found.
// False when some gap has neither.
bool NEST_GAP_FILL(int nbcells, const Array1<int>& gap, Array1<float>& values);

}  // namespace tav
