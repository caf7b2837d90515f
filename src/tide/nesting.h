// Nested boundary forcing from a parent simulation: the window of parent records around the
// current time, kept in the PARENT_REC, and its interpolation in space and time to the cells of a
// nested boundary. Not built yet: the readers leave the windows and the evaluators leave their
// outputs as they stand.
#pragma once

#include <string>

#include "boundary/boundary_records.h"
#include "core/array.h"

namespace tav {

// Advances the window of parent water-level records (times in model hours as parent time *
// time_scale + time_offset; values npoints x order + 1): the first call (nread 0) reads order + 1
// records, later calls move on by one record once the current time reaches the window.
void NEST_WSE_READ(const std::string& file, const std::string& path, int npoints, float time_scale,
                   float time_offset, int order, int& nread, Array1<float>& times, Array2<float>& values);
// The same for the parent's x and y velocities.
void NEST_VEL_READ(const std::string& file, const std::string& path, int npoints, float time_scale,
                   float time_offset, int order, int& nread, Array1<float>& times, Array2<float>& uvalues,
                   Array2<float>& vvalues);
// The parent levels at the boundary cells of rec: in space with intpidx/intpwts (npinterp points
// per cell), in time with order `order` over the parent window (ptimes, pvalues of porder + 1
// records); tcoef the time weights, win the per-cell window, wsebnd one level per pair; appended
// to a series file when `out`.
void NEST_WSE_EVAL(const BoundaryHead& rec, int porder, const Array1<float>& ptimes, int npoints,
                   const Array2<float>& pvalues, int nbcells, const Array1<int>& bcells, int npinterp,
                   const Array2<int>& intpidx, const Array2<float>& intpwts, int order, Array1<float>& tcoef,
                   Array2<float>& win, Array1<float>& wsebnd, bool out);
// The same for the x and y velocities.
void NEST_VEL_EVAL(const BoundaryHead& rec, int porder, const Array1<float>& ptimes, int npoints,
                   const Array2<float>& puvalues, const Array2<float>& pvvalues, int nbcells,
                   const Array1<int>& bcells, int npinterp, const Array2<int>& intpidx, const Array2<float>& intpwts,
                   int order, Array1<float>& tcoef, Array2<float>& uwin, Array2<float>& vwin, Array1<float>& ubnd,
                   Array1<float>& vbnd, bool out);

}  // namespace tav
