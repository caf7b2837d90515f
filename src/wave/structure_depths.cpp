// The geometry an incident spectrum is marched over, finished in the marching frame: the depth of
// the mound breakwaters from the spectrum's water level, the first column holding a structure,
// the columns from which the depth is no longer uniform along j, the depth at the cell corners
// and the smallest depth of each column, and the leading columns deep enough to pass quickly.
#include <algorithm>
#include <cmath>

#include "wave/wave.h"

namespace tav {

namespace {

bool in_runup_list(int I, int J) {
  for (const WaveRunupCell& r : wave.runup)
    if (r.i == I && r.j == J) return true;
  return false;
}

}  // namespace

void wave_structure_depths() {
  WAVE_STATIC_ARRAYS& w = wave;
  const int NI = w.NI, NJ = w.NJ;
  const int gni = w.depth.size1(), gnj = w.depth.size2();

  int first = 10000;
  for (const WaveRunupCell& r : w.runup) first = std::min(first, wave_local_cell(r.i, r.j).i);
  for (const WaveBreakwater& b : w.breakwaters) first = std::min(first, wave_local_cell(b.i, b.j).i);
  for (const WaveMound& m : w.mounds) first = std::min(first, wave_local_cell(m.i, m.j).i);
  w.istrfirst = first - 1;

  // Mounds: their depth below the water level of the spectrum, and whether the level falls
  // towards the cell ahead of them.
  for (WaveMound& m : w.mounds) {
    const CellIJ c = wave_local_cell(m.i, m.j);
    int I2 = m.i, J2 = m.j;
    switch (w.grid_orient) {
      case 1: J2 = std::min(m.j + 1, gnj); break;
      case 2: I2 = std::max(m.i - 1, 1); break;
      case 3: J2 = std::max(m.j - 1, 1); break;
      default: I2 = std::min(m.i + 1, gni);
    }
    m.depth = w.sptide + w.wl_in(m.i, m.j) - m.crest;
    if ((w.wl_in(m.i, m.j) - w.wl_in(I2, J2)) / w.dxl(c.i) > 0.0f) m.slope = 1;
    w.dep(c.i, c.j) = m.depth;
    if (!in_runup_list(m.i, m.j)) w.dep(c.i, c.j) = std::max(0.01f, w.dep(c.i, c.j));
  }

  // Uniform columns: the scan stops at the first column that is not (or at the structures).
  w.icolflat.fill(0);
  w.icolflat2.fill(0);
  for (int i = 1; i <= NI - 1; ++i) {
    if (i + 1 >= w.istrfirst) {
      w.icolflat(i) = w.icolflat2(i) = 1;
      break;
    }
    float m2 = 0.0f, m3 = 0.0f;
    for (int j = 1; j <= NJ; ++j) {
      m2 += w.dep(i, j) + w.dep(i + 1, j);
      if (i + 2 <= NI) m3 += w.dep(i, j) + w.dep(i + 1, j) + w.dep(i + 2, j);
    }
    m2 /= static_cast<float>(NJ);
    m3 /= static_cast<float>(NJ);
    bool two = false, three = false;
    for (int j = 1; j <= NJ; ++j) {
      if (std::fabs(w.dep(i, j) + w.dep(i + 1, j) - m2) > 1.0e-5f) two = true;
      if (i + 2 <= NI && std::fabs(w.dep(i, j) + w.dep(i + 1, j) + w.dep(i + 2, j) - m3) > 1.0e-5f) three = true;
    }
    if (two) {
      w.icolflat(i) = 1;
      break;
    }
    if (three) w.icolflat2(i) = 1;
  }
  for (int i = 1; i <= NI - 1; ++i) {
    if (w.icolflat(i) == 1) w.icolflat(i + 1) = 1;
    if (w.icolflat2(i) == 1) w.icolflat2(i + 1) = 1;
  }

  // Corner depths and column minima (before the block cells become land).
  Array2<float>& d = w.dep;
  Array2<float>& k = w.depc;
  k(1, 1) = d(1, 1);
  k(1, NJ + 1) = d(1, NJ);
  bool seaward_wet = false;
  for (int j = 2; j <= NJ; ++j) {
    k(1, j) = std::max(0.01f, (d(1, j - 1) + d(1, j)) / 2.0f);
    if (k(1, j) > 0.01f) seaward_wet = true;
  }
  for (int i = 2; i <= NI; ++i) {
    k(i, 1) = (d(i - 1, 1) + d(i, 1)) / 2.0f;
    k(i, NJ + 1) = (d(i - 1, NJ) + d(i, NJ)) / 2.0f;
  }
  for (int i = 2; i <= NI; ++i) {
    for (int j = 2; j <= NJ; ++j) {
      k(i, j) = std::max(0.01f, (d(i - 1, j - 1) + d(i, j - 1) + d(i - 1, j) + d(i, j)) / 4.0f);
      w.coldmin(i) = std::min(w.coldmin(i), d(i, j));
    }
  }
  for (int i = 2; i <= NI; ++i) w.coldmin(i) = std::min(w.coldmin(i), d(i, 1));
  w.coldmin(1) = w.coldmin(2);
  if (!seaward_wet) {
    // A dry seaward edge: the second column of corners follows column 2 alone.
    k(2, 1) = d(2, 1);
    k(2, NJ + 1) = d(2, NJ);
    for (int j = 2; j <= NJ; ++j) k(2, j) = std::max(0.01f, (d(2, j - 1) + d(2, j)) / 2.0f);
  }
  k(NI + 1, 1) = d(NI, 1);
  k(NI + 1, NJ + 1) = d(NI, NJ);
  for (int j = 2; j <= NJ; ++j) k(NI + 1, j) = std::max(0.01f, (d(NI, j - 1) + d(NI, j)) / 2.0f);
}

void wave_deep_columns() {
  WAVE_STATIC_ARRAYS& w = wave;
  w.ndeep = 1;
  if (w.dbmin <= 1.0f) return;
  for (int i = 2; i <= w.NI; ++i) {
    for (int j = 2; j <= w.NJ - 1; ++j) {
      const int c = w.icell(i, j);
      if (c != 1 && c != -1 && w.dep(i, j) < 5.0f) return;
    }
    w.ndeep = i;
  }
}

}  // namespace tav
