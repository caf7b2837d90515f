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

}  // namespace tav
