// The backward reflection pass. Waves that meet land ahead of them (the backward-reflection cells)
// are partly sent back to sea, but the forward march cannot carry energy against its direction.
// So the frame is mirrored along the marching axis and marched once more from the land side:
// mirrored column i is unmirrored column io = NI + 1 - i. At each wall cell the spectrum the
// forward march left there, bref_spec, enters scaled by Kr^2 (Kr = bref_coef, so that Hr = Kr Hi)
// and turned by twice the wall angle; in the mirrored frame a wall normal to the march sends the
// waves back with the forward directions. The reflected energy of a row may not exceed
// (d^2 - H^2) / 16, what the depth leaves beside the forward height H.
//
// Only the second-component planes (and, with irs >= 1, the stresses) receive the reflected waves;
// the forward planes stay as the forward march left them.
#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "core/console.h"
#include "core/fortran_format.h"
#include "wave/column_internal.h"
#include "wave/column_step.h"
#include "wave/wave.h"

namespace tav {

namespace {

// Columns i and NI + 1 - i of rows 1..rows exchanged for i <= NI / 2; with `reverse` the values
// change sign, the middle column of an odd NI included (an along-march current points the other
// way in the mirrored frame wherever it lies).
template <typename T>
void mirror_columns(Array2<T>& a, int ni, int rows, bool reverse) {
  for (int j = 1; j <= rows; ++j) {
    for (int i = 1; i <= ni / 2; ++i) {
      T& l = a(i, j);
      T& r = a(ni + 1 - i, j);
      std::swap(l, r);
      if (reverse) {
        l = -l;
        r = -r;
      }
    }
    if (reverse && ni % 2 == 1) a(ni / 2 + 1, j) = -a(ni / 2 + 1, j);
  }
}

// Cell type of the mirrored cell from the unmirrored type t, the type ta of the cell ahead of it
// and whether it is a backward-reflection cell: walls behind become walls ahead and the reverse.
int mirrored_type(int t, int ta, bool wall) {
  const bool open = wall || (ta >= 1 && ta <= 5);
  switch (t) {
    case 1: return open ? 1 : 8;
    case 2:
    case 9: return 3;
    case 3: return open ? 3 : 9;
    case 4: return open ? 4 : 6;
    case 5: return open ? 5 : 7;
    case 6: return 4;
    case 7: return 5;
    case 8: return 1;
    default: return t;
  }
}

// The frame mirrored for the pass: cell widths, depths, currents, cell types, corner depths and
// the forward-reflection list.
void mirror_frame() {
  WAVE_STATIC_ARRAYS& w = wave;
  const int NI = w.NI, NJ = w.NJ;
  for (int i = 1; i <= NI / 2; ++i) std::swap(w.dxl(i), w.dxl(NI + 1 - i));
  mirror_columns(w.depc, NI, NJ + 1, false);
  mirror_columns(w.dep, NI, NJ + 1, false);
  mirror_columns(w.vcorn, NI, NJ + 1, false);
  mirror_columns(w.curv, NI, NJ + 1, false);
  mirror_columns(w.ucorn, NI, NJ + 1, true);
  mirror_columns(w.curu, NI, NJ + 1, true);

  // Which unmirrored cells are backward-reflection cells.
  std::vector<unsigned char> wall(static_cast<size_t>(NI + 2) * static_cast<size_t>(NJ + 2), 0);
  for (int m = 1; m <= w.nbref; ++m) {
    const int i = w.ibref(1, m), j = w.ibref(2, m);
    if (i >= 1 && i <= NI && j >= 1 && j <= NJ + 1) wall[static_cast<size_t>(j) * (NI + 2) + i] = 1;
  }
  // The cell ahead of column NI lies outside the grid: it counts as dry.
  for (int j = 1; j <= NJ + 1; ++j) {
    for (int i = 1; i <= NI; ++i) {
      const int t = static_cast<int>(w.icell0(i, j));
      const int ta = i < NI ? static_cast<int>(w.icell0(i + 1, j)) : 0;
      w.icell(NI + 1 - i, j) = mirrored_type(t, ta, wall[static_cast<size_t>(j) * (NI + 2) + i] != 0);
    }
  }
  for (int i = 1; i <= NI; ++i) {
    for (int j : {1, NJ})
      if (w.icell(i, j) == 3) w.icell(i, j) = 2;
  }
  for (int j = 1; j <= NJ + 1; ++j) w.depc(NI + 1, j) = w.depc(NI, j);
  if (w.frefl_on == 1) {
    for (int k = 1; k <= w.nfref; ++k) {
      w.ifref(1, k) = NI + 1 - w.ifref(1, k);
      w.fref_ang(k) = -w.fref_ang(k);
    }
  }
}

// The wall cells of unmirrored column io into bl_cell, by row, each row's in list order (a later
// cell of a row overwrites what an earlier one injected). `order` holds the list entries sorted
// by column, `first`(io) the place of column io's first.
void column_walls(int io, const std::vector<int>& order, const std::vector<int>& first) {
  WAVE_STATIC_ARRAYS& w = wave;
  w.bl_cell.clear();
  for (int p = first[static_cast<size_t>(io)]; p < first[static_cast<size_t>(io) + 1]; ++p) {
    const int m = order[static_cast<size_t>(p)];
    w.bl_cell.push_back({m, w.ibref(2, m), w.bref_coef(m), w.bref_ang(m)});
  }
  std::stable_sort(w.bl_cell.begin(), w.bl_cell.end(),
                   [](const WAVE_STATIC_ARRAYS::WallEntry& a, const WAVE_STATIC_ARRAYS::WallEntry& b) { return a.j < b.j; });
}

// The wall spectra of the column's list into colspec: energy Kr^2 times the forward energy, turned
// by s bins for twice the wall angle a (s rounds up only when the remainder is 0.5 rad or more).
// Bins turned past either end are lost; bins no wall hits keep what the march carried there.
void inject_walls() {
  WAVE_STATIC_ARRAYS& w = wave;
  const int jd1 = w.jd1, jd2 = w.jd2, nf = w.nf;
  for (const WAVE_STATIC_ARRAYS::WallEntry& e : w.bl_cell) {
    if (e.j < 1 || e.j > w.NJ) continue;
    const float a = 2.0f * e.ang * w.pi / 180.0f;
    int s = static_cast<int>(a / w.dtheta);
    if (a - static_cast<float>(s) * w.dtheta >= 0.5f) ++s;
    const float r2 = e.coef * e.coef;
    for (int d = jd1; d <= jd2; ++d) {
      const int t = d - s;
      if (t < jd1 || t > jd2) continue;
      for (int k = 1; k <= nf; ++k) w.colspec(e.j, k, t) = r2 * w.bref_spec(e.m, k, d);
    }
  }
}

// Row j of mirrored column i after its step: the reflected energy capped by the depth, then the
// reflected height, period and direction at unmirrored column io. The direction of the mirrored
// frame, theta, is turned back: 180 - theta (or -180 - theta), degrees.
void reflected_row(int i, int io, int j) {
  WAVE_STATIC_ARRAYS& w = wave;
  const int jd1 = w.jd1, jd2 = w.jd2, nf = w.nf;
  const float d = w.dep(i, j), H = w.view_hgt(io, j);
  const float ecap = std::max(0.0f, (d * d - H * H) / 16.0f);
  if (w.colenergy(j) > ecap) {
    if (w.colenergy(j) > 1e-15f) {
      const float f = ecap / w.colenergy(j);
      for (int m = jd1; m <= jd2; ++m)
        for (int k = 1; k <= nf; ++k) w.colspec(j, k, m) *= f;
    }
    w.colenergy(j) = ecap;
  }
  if (w.colenergy(j) < 1e-15f) return;
  w.hgt2(io, j) = 4.0f * std::sqrt(w.colenergy(j));
  w.per2(io, j) = 1.0f / w.rowfpeak(j);
  float sn = 0.0f, cs = 0.0f;
  for (int m = jd1; m <= jd2; ++m) {
    float s = 0.0f;
    for (int k = 1; k <= nf; ++k) s += w.colspec(j, k, m);
    w.coldir1d(j, m) = s;
    sn += s * w.sindir(m);
    cs += s * w.cosdir(m);
  }
  const float theta = std::atan2(sn, cs) / w.deg2rad;
  w.dir2(io, j) = theta >= 0.0f ? 180.0f - theta : -180.0f - theta;
}

}  // namespace

void wave_backward_pass(int lead) {
  WAVE_STATIC_ARRAYS& w = wave;
  const int NI = w.NI, NJ = w.NJ;
  w.bwd_done = 1;
  w.bwd_pass = 1;
  con(" ");
  con("*** Backward Reflection Calculation ***");
  con(" ");
  mirror_frame();
  w.colspec.fill(0.0f);
  w.refl_on = 0;
  w.bwd_brk_flag = w.brk_flag;
  w.bwd_brk_diss = w.brk_diss;

  // The list entries by unmirrored column, each column's in list order.
  std::vector<int> first(static_cast<size_t>(NI) + 2, 0), order(static_cast<size_t>(std::max(0, w.nbref)));
  for (int m = 1; m <= w.nbref; ++m) {
    const int c = w.ibref(1, m);
    if (c >= 1 && c <= NI) ++first[static_cast<size_t>(c) + 1];
  }
  for (int c = 1; c <= NI; ++c) first[static_cast<size_t>(c) + 1] += first[static_cast<size_t>(c)];
  {
    std::vector<int> next(first.begin(), first.end());
    for (int m = 1; m <= w.nbref; ++m) {
      const int c = w.ibref(1, m);
      if (c >= 1 && c <= NI) order[static_cast<size_t>(next[static_cast<size_t>(c)]++)] = m;
    }
  }

  bool started = false;
  w.bwd_steps = 0;
  for (int i = 1; i <= NI; ++i) {
    const int io = NI + 1 - i;
    if ((i - 1) % 25 == 0) con("Calc. Backward Reflection at " + fmt_I(i, 5));
    column_walls(io, order, first);
    if (w.bl_cell.empty() && !started) continue;
    inject_walls();
    // Single-column steps: the distance from the previous column is this column's width, whatever
    // the forward march's last step left.
    w.nstep = 1;
    w.stepdist = w.dxl(i);
    COLUMN_STEP(i, lead);
    started = true;
    ++w.bwd_steps;
    for_segment_rows(1, NJ, [&](int j) -> long long {
      reflected_row(i, io, j);
      return 0;
    });
    if (w.opt.irs >= 1) RADSTRESS_COLUMN(io, i);
  }

  w.refl_on = 1;
  w.bwd_pass = 0;
  for (int i = 1; i <= NI / 2; ++i) std::swap(w.dxl(i), w.dxl(NI + 1 - i));
  mirror_columns(w.dep, NI, NJ, false);
  std::swap(w.brk_flag, w.bwd_brk_flag);
  std::swap(w.brk_diss, w.bwd_brk_diss);
}

}  // namespace tav
