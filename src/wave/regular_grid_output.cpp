// "wave.pts": the wave height, period and direction at the points of a regular grid in world
// coordinates (another model's grid, say), read from "simgrid.dat" at every spectrum. Each point
// is placed in the wave grid turned by its angle and takes the four cell centres around it,
// each weighted by the area of the rectangle between the point and the opposite centre
// (bilinear weights, not normalised: a sum below 0.01 m2 means no wave); a dry corner (no
// height, the period of a dry cell) has no weight. Directions are averaged as vectors of length
// H and turned into the world frame by the grid angle.
#include <cmath>
#include <string>
#include <vector>

#include "core/console.h"
#include "core/fortran_format.h"
#include "core/text_input.h"
#include "wave/wave.h"

namespace tav {

namespace {

struct SimGrid {
  float xs = 0.0f, ys = 0.0f, ds = 0.0f;
  int nxs = 0, nys = 0;
};

// Both records of "simgrid.dat"; false when either cannot be read whole.
bool read_simgrid(SimGrid& g) {
  TextUnit u;
  if (!u.open("simgrid.dat")) return false;
  float unused = 0.0f;
  ListReader r1(u);
  r1.read(g.xs).read(g.ys).read(unused);
  if (!r1.ok() || r1.last_null() || r1.slash_seen()) return false;
  ListReader r2(u);
  r2.read(g.nxs).read(g.nys).read(g.ds);
  return r2.ok() && !r2.last_null() && !r2.slash_seen();
}

struct Corner {
  int i = 0, j = 0;
  float wt = 0.0f;
};

// The nearest column of the centres c(1..n) to u (the first of equals).
int nearest(const Array1<float>& c, int n, float u) {
  int best = 1;
  for (int q = 2; q <= n; ++q)
    if (std::fabs(u - c(q)) < std::fabs(u - c(best))) best = q;
  return best;
}

// The corners of the point (u, v) along the grid's axes and their weights.
std::vector<Corner> corners(float u, float v) {
  const WAVE_STATIC_ARRAYS& w = wave;
  const int NI = w.NI, NJ = w.NJ;
  const Array1<float>&xc = w.xcen, &yc = w.ycen;
  // A grid of one column or one row has no pair to bracket the point: its nearest cell.
  if (NI < 2 || NJ < 2) return {{nearest(xc, NI, u), nearest(yc, NJ, v), 1.0f}};
  int f = 0, e = 0;
  for (int je = 1; je <= NJ - 1 && f == 0; ++je) {
    if ((v - yc(je)) * (v - yc(je + 1)) > 0.0f) continue;
    for (int jf = 1; jf <= NI - 1; ++jf) {
      if ((u - xc(jf)) * (u - xc(jf + 1)) <= 0.0f) {
        f = jf;
        e = je;
        break;
      }
    }
  }
  // Outside the span of the centres: the last cell, its distances for all four corners.
  int f1 = f, f2 = f + 1, e1 = e, e2 = e + 1;
  if (f == 0) f1 = f2 = NI, e1 = e2 = NJ;
  return {{f1, e1, std::fabs((u - xc(f2)) * (v - yc(e2)))},
          {f1, e2, std::fabs((u - xc(f2)) * (v - yc(e1)))},
          {f2, e1, std::fabs((u - xc(f1)) * (v - yc(e2)))},
          {f2, e2, std::fabs((u - xc(f1)) * (v - yc(e1)))}};
}

std::string point_line(float X, float Y) {
  const WAVE_STATIC_ARRAYS& w = wave;
  const float a = w.grid_angle * w.deg2rad;
  const float u = std::cos(a) * (X - w.x0) + std::sin(a) * (Y - w.y0);
  const float v = -std::sin(a) * (X - w.x0) + std::cos(a) * (Y - w.y0);
  float W = 0.0f, sh = 0.0f, st = 0.0f, ss = 0.0f, sc = 0.0f;
  for (Corner c : corners(u, v)) {
    const float h = w.wave_hgt(c.i, c.j), t = w.wave_per(c.i, c.j);
    if (h < 0.001f && t < 1.01f) c.wt = 0.0f;
    const float b = (w.wave_dir(c.i, c.j) + w.grid_angle) * w.deg2rad;
    W += c.wt;
    sh += c.wt * h;
    st += c.wt * t;
    ss += c.wt * h * std::sin(b);
    sc += c.wt * h * std::cos(b);
  }
  float H = 0.0f, T = 1.0f, D = 0.0f;
  if (W > 0.01f) {
    H = sh / W;
    T = st / W;
    D = std::atan2(ss, sc) / w.deg2rad;
  }
  return fmt_F(X, 12, 3) + fmt_F(Y, 12, 3) + fmt_F(H, 7, 2) + fmt_F(T, 7, 1) + fmt_F(D, 7, 1);
}

}  // namespace

void wave_regular_grid_output() {
  WAVE_STATIC_ARRAYS& w = wave;
  SimGrid g;
  if (!read_simgrid(g)) {
    both("WARNING: simgrid.dat could not be read (origin, then point counts and spacing): no wave.pts record");
    return;
  }
  if (!w.pts_out.is_open()) {
    w.pts_out.open("wave.pts");
    // Held outputs are committed together when they are released.
    if (!w.outputs_held) w.pts_out.commit();
  }
  w.pts_out.line(wave_stamp_line());
  for (int ip = 1; ip <= g.nxs; ++ip) {
    const float X = g.xs + (static_cast<float>(ip) - 0.5f) * g.ds;
    for (int jp = 1; jp <= g.nys; ++jp) w.pts_out.line(point_line(X, g.ys + (static_cast<float>(jp) - 0.5f) * g.ds));
  }
}

}  // namespace tav
