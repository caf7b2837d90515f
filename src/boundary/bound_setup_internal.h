// What the per-kind set-up steps share: the warning for a string without pairs, the stop for a
// series without points, and the run-time arrays created at zero.
#pragma once

#include <string>

#include "core/array.h"

namespace tav {

// "WARNING: ..." on both channels when the n-th boundary called `what` has no pairs; true then.
bool warn_without_pairs(int nbcells, const std::string& what, int n);
// A series source that gave no point leaves the boundary without forcing: the run stops.
void require_points(int npoints, const std::string& what, int n, const std::string& file, const std::string& path);
// nbcells values, all zero.
void zeros(Array1<float>& a, int nbcells);

// The level arrays of a water-level or tidal boundary at zero: start, target and gradient levels,
// and the wind-and-wave correction only where the string is long enough to carry it.
template <typename Rec>
void zero_level_arrays(Rec& b) {
  zeros(b.wsestart, b.nbcells);
  zeros(b.wsebnd, b.nbcells);
  zeros(b.wsegrad, b.nbcells);
  if (b.windwave)
    zeros(b.wsecorr, b.nbcells);
  else
    b.wsecorr = Array1<float>{};
}

}  // namespace tav
