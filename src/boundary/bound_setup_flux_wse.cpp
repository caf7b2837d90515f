// Set-up of the boundaries whose forcing the input gives directly: discharge (flux), one water
// level, a water level per cell, and a water level and velocity per cell. Series are smoothed in
// the input's units and converted after, so that the smoothing never sees the unit factor.
#include <cmath>
#include <string>

#include "boundary/bound_setup.h"
#include "boundary/bound_setup_internal.h"
#include "boundary/boundary.h"
#include "core/text.h"
#include "grid/grid.h"
#include "solvers/solvers.h"

namespace tav {

namespace {

// The default inflow direction in degrees from the grid's x axis: straight into the grid
// through the face of the reference pair. On a cell string the face's compass direction gives
// it (a north face 270, east 180, south 90, west 0); on a node string the face's outward
// vector turned round.
float default_inflow_direction(const FLUX_BC& b) {
  const int k = reference_pair(b.nbcells);
  const int c = b.bcells(k), f = b.bfaces(k);
  if (b.idtype == 1) return static_cast<float>(4 - grid.idirface(c, f)) * 90.0f;
  return std::atan2(grid.rny(c, f), grid.rnx(c, f)) * 57.29578f - 180.0f;
}

// A series given without its own file is read from the string's file and path.
void series_source_from_string(std::string& file, std::string& path, const BoundaryHead& b) {
  if (!is_blank(file)) return;
  file = b.idfile;
  path = b.idpath;
}

void smooth(int iter, int& width, int n, float* values) {
  if (iter > 0 && width > 0 && n > 0) SMOOTH_SERIES_SCAL(iter, width, n, values);
}

// Column j of a (time, cell) table, contiguous in the column-major store.
float* column(Array2<float>& t, int j) { return t.data() + static_cast<size_t>(j - 1) * static_cast<size_t>(t.size1()); }

}  // namespace

void flux_bc_setup(FLUX_BC& b, int n) {
  const bool none = warn_without_pairs(b.nbcells, "flux boundary", n);
  if (b.inflowdir < -900.0f && !none) b.inflowdir = default_inflow_direction(b);
  float factor = 1.0f;
  if (b.qunits == 0) factor = static_cast<float>(b.nbcells);
  if (b.qunits == 2) factor = 0.028316848f;
  if (b.qsource == 2) {
    series_source_from_string(b.datafile, b.datapath, b);
    READ_FLUX_SERIES(b.datafile, b.datapath, b.nser, b.tser, b.fser);
    require_points(b.nser, "flux boundary", n, b.datafile, b.datapath);
    smooth(b.smoothiter, b.smoothwidth, b.nser, b.fser.data());
    for (int i = 1; i <= b.nser; ++i) b.fser(i) *= factor;
  } else {
    b.qconst *= factor;
  }
}

void wse_bc_setup(WSE_BC& b, int n) {
  warn_without_pairs(b.nbcells, "water-level boundary", n);
  if (b.nbcells < 3) b.windwave = false;
  if (!is_blank(b.datafile)) {
    READ_WSE_SERIES(b.datafile, b.datapath, b.nser, b.tser, b.fser);
    require_points(b.nser, "water-level boundary", n, b.datafile, b.datapath);
    smooth(b.smoothiter, b.smoothwidth, b.nser, b.fser.data());
  }
  zero_level_arrays(b);
  if (b.nbcells > 0 && (std::fabs(b.wsegradx) > 1.0e-20f || std::fabs(b.wsegrady) > 1.0e-20f)) {
    const int r = b.bcells(reference_pair(b.nbcells));
    for (int i = 1; i <= b.nbcells; ++i) {
      const int c = b.bcells(i);
      b.wsegrad(i) = b.wsegradx * (grid.x(c) - grid.x(r)) + b.wsegrady * (grid.y(c) - grid.y(r));
    }
  }
}

void multi_wse_bc_setup(MULTI_WSE_BC& b, int n) {
  warn_without_pairs(b.nbcells, "multiple water-level boundary", n);
  series_source_from_string(b.datafile, b.datapath, b);
  READ_MULTI_WSE_SERIES(b.datafile, b.datapath, b.nbcells, b.bcells, b.nser, b.tser, b.wser);
  require_points(b.nser, "multiple water-level boundary", n, b.datafile, b.datapath);
  for (int j = 1; j <= b.nbcells; ++j) smooth(b.smoothiter, b.smoothwidth, b.nser, column(b.wser, j));
  zeros(b.wsebnd, b.nbcells);
  zeros(b.wsestart, b.nbcells);
}

void multi_wsevel_bc_setup(MULTI_WSEVEL_BC& b, int n) {
  warn_without_pairs(b.nbcells, "water-level and velocity boundary", n);
  series_source_from_string(b.wsefile, b.wsepath, b);
  series_source_from_string(b.velfile, b.velpath, b);
  READ_MULTI_WSEVEL_SERIES(b.wsefile, b.wsepath, b.velfile, b.velpath, b.nbcells, b.bcells, b.nser, b.tser, b.wser,
                           b.user, b.vser);
  require_points(b.nser, "water-level and velocity boundary", n, b.velfile, b.velpath);
  for (int j = 1; j <= b.nbcells; ++j) {
    smooth(b.smoothiter, b.smoothwidth, b.nser, column(b.wser, j));
    smooth(b.smoothiter, b.smoothwidth, b.nser, column(b.user, j));
    smooth(b.smoothiter, b.smoothwidth, b.nser, column(b.vser, j));
  }
  for (Array1<float>* a : {&b.wsebnd, &b.wsestart, &b.ubnd, &b.ustart, &b.vbnd, &b.vstart}) zeros(*a, b.nbcells);
}

}  // namespace tav
