// Helpers shared by the files of the column step (not part of the wave model's interface).
#pragma once

#include <omp.h>

#include <algorithm>
#include <cmath>

#include "wave/dispersion.h"
#include "wave/wave.h"

namespace tav {

// Segments with fewer rows run their row loops on one thread: a parallel region would cost more
// than it saves.
constexpr int kColumnParallelRows = 16;

// Runs body(j) for the rows j1..j2, which are independent of each other, in parallel (static
// division) unless the caller already runs in parallel; the sum of what the bodies return (the
// dispersion evaluations), added in no particular order: it is an integer.
template <typename Body>
long long for_segment_rows(int j1, int j2, Body body) {
  long long total = 0;
  const bool par = j2 - j1 + 1 >= kColumnParallelRows && !omp_in_parallel() && omp_get_max_threads() > 1;
#pragma omp parallel for schedule(static) if (par) reduction(+ : total)
  for (int j = j1; j <= j2; ++j) total += body(j);
  return total;
}

// A step that ends on column i and advances nstep columns is one control volume from the west face
// of its first column, i - nstep + 1, to the east face of column i: the action enters through the
// first face from the previous computed column i - nstep and leaves through the last. Taking
// the group velocity and the depth and current differences across the whole volume keeps the
// energy flux and the turning of a long step in deep water as those of its single columns.
inline int step_first_column(int i) { return std::max(1, i - wave.nstep + 1); }
inline int step_previous_column(int i) { return std::max(1, i - wave.nstep); }

// The wind of cell (i, j) of the wind field: speed (m/s) and direction (radians, towards).
inline void cell_wind(int i, int j, float& speed, float& dir) {
  const float x = wave.wndx(i, j), y = wave.wndy(i, j);
  speed = std::sqrt(x * x + y * y);
  dir = std::atan2(y, x);
}

// DISPERSION_CURRENT at depth h on the current (u, v) and angular frequency omega for every
// direction bin jd1..jd2 at its angle theta(m): out(m, c, cg, sigma, k). Without current the
// result does not depend on the angle and is evaluated once. The number of evaluations.
template <typename Out>
long long dispersion_bins(float h, float u, float v, float omega, Out out) {
  const WAVE_STATIC_ARRAYS& w = wave;
  float c = 0.0f, cg = 0.0f, sigma = 0.0f, k = 0.0f;
  if (dispersion_without_current(u, v)) {
    DISPERSION_CURRENT(w.theta(w.jd1), h, u, v, omega, c, cg, sigma, k);
    for (int m = w.jd1; m <= w.jd2; ++m) out(m, c, cg, sigma, k);
    return 1;
  }
  for (int m = w.jd1; m <= w.jd2; ++m) {
    DISPERSION_CURRENT(w.theta(m), h, u, v, omega, c, cg, sigma, k);
    out(m, c, cg, sigma, k);
  }
  return w.jd2 - w.jd1 + 1;
}

}  // namespace tav
