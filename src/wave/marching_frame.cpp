// The marching frame of a pass. The march always runs from local column 1 towards NI, so waves
// enter through one side only: under wind the corner of the grid that faces the wind becomes the
// local origin (grid_orient 0..3, odd codes exchanging NI and NJ), the spectrum and the wind
// direction are turned into that frame, and the working depth dep = depth + sptide, the cell
// types and the cell sizes are built in it and cleaned along the edges.
#include <algorithm>
#include <cmath>
#include <string>

#include "core/console.h"
#include "core/fortran_format.h"
#include "wave/wave.h"

namespace tav {

namespace {

const char* const kCornerLine[] = {
    "*** Set Local Lower-Left Corner as Origin",
    "*** Set Local Lower-Right Corner as Origin",
    "*** Set Local Upper-Right Corner as Origin",
    "*** Set Local Upper-Left Corner as Origin",
};

// Mean of the positive depths along a column or row of the grid (10 m without one).
template <typename Depth>
float mean_wet_depth(int n, Depth depth) {
  float s = 0.0f;
  int c = 0;
  for (int k = 1; k <= n; ++k) {
    if (depth(k) > 0.0f) {
      s += depth(k);
      ++c;
    }
  }
  return c > 0 ? s / static_cast<float>(c) : 10.0f;
}

// dep, dxl and dyl of the frame `code` from the grid's depth, cell sizes and the record's level.
void frame_depths(int code, bool cell_types) {
  WAVE_STATIC_ARRAYS& w = wave;
  const int ni = w.depth.size1(), nj = w.depth.size2();  // the grid's own counts
  const int li = code % 2 ? nj : ni, lj = code % 2 ? ni : nj;
  // Cells beyond the frame in use read as 0 (a frame of another orientation may have used them).
  w.dep.fill(0.0f);
  if (cell_types) w.icell.fill(0);
  for (int j = 1; j <= lj; ++j) {
    for (int i = 1; i <= li; ++i) {
      const CellIJ g = orient_to_grid(code, i, j, ni, nj);
      w.dep(i, j) = w.depth(g.i, g.j) + w.sptide;
      if (cell_types) w.icell(i, j) = 1;
    }
  }
  wave_frame_cell_sizes(code);
  wave_orient(code);
  wave_exchange_dims(code % 2 == 1);
}

// Turns the spectrum a quarter turn: directions towards the grid's +y (code 1) or -y (code 3)
// point along the local +x; the others leave the half plane and are dropped. r scales the energy
// by the ratio of the depths along the new and the old seaward side.
void turn_quarter(int code, float r) {
  WAVE_STATIC_ARRAYS& w = wave;
  const int jmid = w.jmid;
  for (int k = 1; k <= w.nf; ++k) {
    if (code == 1) {
      for (int j = 1; j <= jmid - 1; ++j) {
        w.spec(k, j) = r * w.spec(k, j + jmid);
        w.spec(k, j + jmid) = 0.0f;
      }
      if (w.jd2 == 2 * jmid) {
        w.spec(k, jmid) = r * w.spec(k, w.jd2);
        w.spec(k, w.jd2) = 0.0f;
      } else {
        w.spec(k, jmid) = 0.0f;
      }
    } else {
      for (int j = w.jd1; j <= jmid - 1; ++j) {
        w.spec(k, j + jmid) = r * w.spec(k, j);
        w.spec(k, j) = 0.0f;
      }
      if (w.jd2 == 2 * jmid) {
        w.spec(k, w.jd2) = r * w.spec(k, jmid);
        w.spec(k, jmid) = 0.0f;
      } else {
        w.spec(k, jmid) = 0.0f;
      }
    }
  }
}

}  // namespace

void wave_frame_cell_sizes(int code) {
  WAVE_STATIC_ARRAYS& w = wave;
  const int ni = w.depth.size1(), nj = w.depth.size2();  // the grid's own counts
  const int li = code % 2 ? nj : ni, lj = code % 2 ? ni : nj;
  for (int i = 1; i <= li; ++i) {
    switch (code) {
      case 1: w.dxl(i) = w.dyc(i); break;
      case 2: w.dxl(i) = w.dxc(ni + 1 - i); break;
      case 3: w.dxl(i) = w.dyc(nj + 1 - i); break;
      default: w.dxl(i) = w.dxc(i);
    }
  }
  for (int j = 1; j <= lj; ++j) {
    switch (code) {
      case 1: w.dyl(j) = w.dxc(ni + 1 - j); break;
      case 2: w.dyl(j) = w.dyc(nj + 1 - j); break;
      case 3: w.dyl(j) = w.dxc(j); break;
      default: w.dyl(j) = w.dyc(j);
    }
  }
}

void wave_origin_corner() {
  WAVE_STATIC_ARRAYS& w = wave;
  if (w.pass_no == 2) {
    con("");
    con(kCornerLine[2]);
    wave_orient(2);
    return;
  }
  wave_orient(0);
  if (w.pass_no == 0 && w.windspd >= 0.1f && w.iprp_pass == 2) {
    float& wd = w.winddir;
    if (wd > 180.0f) wd -= 360.0f;
    if (wd < -180.0f) wd += 360.0f;
    const int ni = w.NI, nj = w.NJ;
    const float d1 = mean_wet_depth(nj, [&](int J) { return w.depth(1, J); });
    int code = 0;
    if (std::fabs(wd) <= 45.0f) {
      code = 0;
    } else if (std::fabs(wd - 90.0f) < 45.0f) {
      code = 1;
      wd -= 90.0f;
      const float dr = mean_wet_depth(ni, [&](int I) { return w.depth(I, 1); });
      turn_quarter(1, std::min(1.0f, std::sqrt(dr / d1)));
    } else if (std::fabs(wd + 90.0f) < 45.0f) {
      code = 3;
      wd += 90.0f;
      const float du = mean_wet_depth(ni, [&](int I) { return w.depth(I, nj); });
      turn_quarter(3, std::min(1.0f, std::sqrt(du / d1)));
    } else {
      // Wind from the land side: only the wind makes waves in this pass.
      code = 2;
      if (wd < 0.0f) wd += 360.0f;
      wd -= 180.0f;
      w.spec.fill(0.0f);
      w.hsin = 0.0f;
    }
    con(kCornerLine[code]);
    if (code == 1 || code == 3) w.hsin = wave_hs(w.jd1, w.jd2);
    if (code != 0) con(" Original 4*sqrt(E) =" + list_item(w.hsin) + " m");
    wave_orient(code);
  }
  if (w.pass_no == 0) con("");
}

void wave_working_grid() {
  WAVE_STATIC_ARRAYS& w = wave;
  frame_depths(w.grid_orient, true);
  const int NI = w.NI, NJ = w.NJ;  // the frame's counts from here on
  for (int j = 1; j <= NJ; ++j)
    for (int i = 1; i <= NI; ++i)
      if (w.dep(i, j) <= -0.01f) w.dep(i, j) = -2.0002f;
  if (w.hsin < 0.005f && w.windspd >= 0.1f) w.dirin = w.bnddir = w.winddir * 0.017453292f;
  // The seaward column is wet everywhere.
  for (int j = 1; j <= NJ; ++j) w.dep(1, j) = std::max(w.dep(1, j), 0.01f);
  for (int j = 2; j <= NJ - 1; ++j) {
    if (w.dep(NI, j) < 0.01f && w.dep(NI, j + 1) >= 0.0f && w.dep(NI, j - 1) >= 0.0f)
      w.dep(NI, j) = std::max(0.01f, 0.5f * (w.dep(NI, j + 1) + w.dep(NI, j - 1)));
  }
  // A one-row grid has no lateral neighbour row: its edges stay as they are.
  if (NJ >= 2) {
    if (w.dep(NI, NJ) > 0.0f && w.dep(NI, NJ - 1) <= 0.0f) w.dep(NI, NJ) = 0.0f;
    if (w.dep(NI, 1) > 0.0f && w.dep(NI, 2) <= 0.0f) w.dep(NI, 1) = 0.0f;
    for (int i = 2; i <= NI; ++i) {
      if (w.dep(i, 1) >= 0.01f && w.dep(i, 2) < 0.01f) w.dep(i, 1) = 0.0f;
      if (w.dep(i, NJ) >= 0.01f && w.dep(i, NJ - 1) < 0.01f) w.dep(i, NJ) = 0.0f;
    }
  }
  for (int j = 2; j <= NJ - 1; ++j)
    for (int i = 2; i <= NI; ++i)
      if (w.dep(i, j) >= 0.0f && w.dep(i, j) < 0.01f) w.dep(i, j) = 0.0f;
  // One-row strips of water between land become land.
  for (int j = 2; j <= NJ - 1; ++j)
    for (int i = 2; i <= NI; ++i)
      if (w.dep(i, j) >= 0.01f && w.dep(i, j + 1) <= 0.0f && w.dep(i, j - 1) <= 0.0f) w.dep(i, j) = 0.0f;
  con("");
}

void wave_calm_frame() {
  WAVE_STATIC_ARRAYS& w = wave;
  frame_depths(2, false);
  // No march, so no set-up of this view: the level left in wl_in is the first view's, in its
  // own frame, and would reach the set-up processing mirrored.
  wave_wl_in_to_frame();
  w.view_hgt.fill(0.0f);
  w.wave_per.fill(0.0f);
  w.wave_dir.fill(0.0f);
}

}  // namespace tav
