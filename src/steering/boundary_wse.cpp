// One representative water level of the open water-level boundaries at any time: the mean over
// the boundaries of kinds 2, 3, 4, 5, 9 and 10 of the level each one forces at the middle cell of
// its string, as the boundary update forms it, ramped from that cell's start level with the ramp
// factor of the current flow time (also for a time ahead of it). The water-level transfer to the
// wave grid calls it the tide.
//
// It reads the boundary records and never writes them: a series is looked up from a copy of its
// window index, so the boundary update of the next flow step finds its own index unchanged.
#include <algorithm>
#include <cmath>

#include "boundary/boundary.h"
#include "boundary/boundary_records.h"
#include "services/lagrange.h"
#include "services/run_records.h"
#include "steering/steering.h"

namespace tav {

namespace {

// The string cell that stands for a boundary: the middle one, n / 2, or the only one.
int representative(int n) { return std::max(1, n / 2); }

// The series value at t_h through a window of at most three points, from a copy of the window
// index; `values` gives the value column once the window is known (values(1) at the first time).
template <class Values>
float series_at(int nser, const Array1<float>& tser, float th, int order, int iser, Values values) {
  float w[3];
  int d = 0;
  int s = iser;
  plagr_fit(nser, tser.data(), th, 3, w, order, d, s);
  return plagr_eval(values(), w, d, s);
}

struct Mean {
  float sum = 0.0f;
  int count = 0;
  void add(float r, float level, float start) {
    sum = sum + r * level + (1.0f - r) * start;
    ++count;
  }
};

// Kinds 4 and 5: the series of the representative cell's column, on the record's datum offset.
template <class Rec>
void multi_levels(const Array1<Rec>& list, int count, float th, float r, Mean& m) {
  for (int b = 1; b <= count; ++b) {
    const Rec& rec = list(b);
    if (rec.nbcells < 1) continue;
    const int q = representative(rec.nbcells);
    const float L = series_at(rec.nser, rec.tser, th, rec.tintorder, rec.iser, [&] { return &rec.wser(1, q); });
    m.add(r, L + rec.wseoffset, rec.wsestart(q));
  }
}

// Kinds 9 and 10: the constituents of the representative cell.
template <class Rec>
void database_levels(const Array1<Rec>& list, int count, float th, float t0, float r, Mean& m) {
  for (int b = 1; b <= count; ++b) {
    const Rec& rec = list(b);
    if (rec.nbcells < 1) continue;
    const int q = representative(rec.nbcells);
    m.add(r, TIDAL_DB_LEVEL(rec, q, th, t0), rec.wsestart(q));
  }
}

}  // namespace

void BOUNDARY_WSE_AT(float time, float& level) {
  const float th = time / 3600.0f;
  const float r = flow_time.ramp;
  // As the boundary update takes it: formed in double, held in float.
  const float t0 = static_cast<float>(flow_time.hrsofyear);
  Mean m;
  // A record whose string holds no cell (never initialised) names no level and is left out.
  for (int b = 1; b <= bnd.ntidal; ++b) {
    const TIDAL_BC& rec = bnd.tidalbc(b);
    if (rec.nbcells < 1) continue;
    const int q = representative(rec.nbcells);
    m.add(r, TIDAL_LEVEL(rec, q, th, t0), rec.wsestart(q));
  }
  for (int b = 1; b <= bnd.nwse; ++b) {
    const WSE_BC& rec = bnd.wsebc(b);
    if (rec.nbcells < 1) continue;
    const int q = representative(rec.nbcells);
    const float L =
        rec.nser >= 1
            ? series_at(rec.nser, rec.tser, th, rec.tintorder, rec.iser, [&] { return rec.fser.data(); }) + rec.wseoffset
            : rec.wseconst + rec.wseoffset;
    m.add(r, L + rec.wsegrad(q), rec.wsestart(q));
  }
  multi_levels(bnd.multiwsebc, bnd.nmultiwse, th, r, m);
  multi_levels(bnd.multiwsevelbc, bnd.nmultiwsevel, th, r, m);
  database_levels(bnd.tdbwsebc, bnd.ntdbwse, th, t0, r, m);
  database_levels(bnd.tdbwsevelbc, bnd.ntdbwsevel, th, t0, r, m);
  level = m.sum / static_cast<float>(std::max(m.count, 1));
}

}  // namespace tav
