// What the statistics settings, the statistics routines and their hot-start snapshot share: the
// flow fields a sample reads, the grid-quality measures of one cell, the hours field of the
// messages, the sampling test and the samples themselves.
#pragma once

#include <algorithm>
#include <cfloat>
#include <cmath>

#include <cmath>
#include <string>
#include <vector>

#include "core/array.h"
#include "core/fortran_format.h"
#include "core/parallel.h"
#include "grid/grid.h"
#include "hydro/flow_state.h"
#include "io/io_records.h"

namespace tav {

// Unchecked views of the fields one flow sample reads; a field the flow step has not allocated
// (the residuals before the first solve, the cell sizes of a mesh) reads as zeros.
struct FlowInputs {
  FlowInputs() : zeros(static_cast<size_t>(grid.ncellsD > 0 ? grid.ncellsD : 1), 0.0f) {
    const FLOW_STATE& f = flow;
    u = view(f.u);
    v = view(f.v);
    uv = view(f.uv);
    eta = view(f.eta);
    h = view(f.h);
    dux = view(f.dux);
    duy = view(f.duy);
    dvx = view(f.dvx);
    dvy = view(f.dvy);
    dpx = view(f.dpx);
    dpy = view(f.dpy);
    resu = view(f.resu);
    resv = view(f.resv);
    respp = view(f.respp);
    dx = view(grid.dx);
    dy = view(grid.dy);
    iwet_zero.assign(zeros.size(), 0);
    iwet = f.iwet.size() >= grid.ncellsD ? one_based(f.iwet) : one_based(static_cast<const int*>(iwet_zero.data()));
  }
  FlowInputs(const FlowInputs&) = delete;
  FlowInputs& operator=(const FlowInputs&) = delete;

  OneBased<const float> u{}, v{}, uv{}, eta{}, h{}, dux{}, duy{}, dvx{}, dvy{}, dpx{}, dpy{}, resu{}, resv{},
      respp{}, dx{}, dy{};
  OneBased<const int> iwet{};

 private:
  OneBased<const float> view(const Array1<float>& a) const {
    return a.size() >= grid.ncellsD ? one_based(a) : one_based(static_cast<const float*>(zeros.data()));
  }
  std::vector<float> zeros;
  std::vector<int> iwet_zero;
};

// The grid-quality measures of a cell (grids without polygon cells). A cell without depth has
// no wave celerity to divide by: not valid, and its terms are left out.
struct GridQuality {
  bool valid = false;
  float courant_x = 0.0f, courant_y = 0.0f, froude_x = 0.0f, froude_y = 0.0f;
};
inline GridQuality grid_quality(const FlowInputs& in, int i, float dt) {
  GridQuality q;
  const float h = in.h[i];
  if (!(h > 0.0f)) return q;
  const float c = std::sqrt(9.81f * h);
  const float au = std::fabs(in.u[i]), av = std::fabs(in.v[i]);
  const float sx = in.dx[i] / dt, sy = in.dy[i] / dt;
  q.valid = true;
  q.courant_x = sx / (au + c);
  q.courant_y = sy / (c + av);
  q.froude_x = sx * au / c;
  q.froude_y = sy * av / c;
  return q;
}

// A running maximum that takes the new value whenever the comparison fails (a NaN sample wins).
inline float stat_max(float acc, float x) { return acc > x ? acc : x; }

// Hours in the field of the summary and the messages (F7.2).
inline std::string stat_hours(float hours) { return fmt_F(hours, 7, 2); }

// Whether a window samples the step at time t (seconds): not before its start, on its sampling
// grid (t within 1e-4 s of a multiple of the interval, on either side), and not among the
// samples restored from a hot-start file.
bool stat_sampled(const STAT_WINDOW& w, float t);
// How close a sampled step must come to a window's end to close the window (seconds).
inline constexpr float kFlowEndTol = 1e-4f;
inline constexpr float kTransportEndTol = 1e-5f;  // sediment and salinity
// The clock is single precision, and an output time snaps it onto the list time (float hours
// times 3600), so late in a run it lies a few units of its last place off the sampling grid:
// every test of a time allows that much besides its own tolerance. Without it a long window
// silently misses samples and, missing its end, is never written.
inline float stat_clock_tol(float t, float tol) { return std::max(tol, 4.0f * FLT_EPSILON * std::fabs(t)); }
inline bool stat_at_end(const STAT_WINDOW& w, float t, float tol) {
  return std::fabs(t - w.t_end) <= stat_clock_tol(t, tol);
}
// One sample of the current state added to a kind's accumulators (the count is the caller's).
void flow_sample(FLOW_STAT_ACC& a);
void sed_sample(SED_STAT_ACC& a);
void sal_sample(SAL_STAT_ACC& a);

}  // namespace tav
