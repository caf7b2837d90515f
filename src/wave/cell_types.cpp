// Cell types of the marching frame and the wall cells that reflect waves. A wet cell (dep > 0)
// with land beside it across the marching axis reflects sideways during the march (forward
// reflection, wall angle 0, +-30 or +-45 degrees); a wet cell with land right ahead sends energy
// back towards the sea in the backward pass. Each wall cell carries the coefficient of its grid
// cell from the reflection files, or the constant coefficient.
#include <algorithm>
#include <string>
#include <vector>

#include "core/console.h"
#include "core/fortran_format.h"
#include "wave/wave.h"

namespace tav {

namespace {

// A growing wall list: cells, angles and coefficients.
struct WallList {
  std::vector<int> i, j;
  std::vector<float> ang, coef;
  void add(int ci, int cj, float a, float c) {
    i.push_back(ci);
    j.push_back(cj);
    ang.push_back(a);
    coef.push_back(c);
  }
  void store(int& n, Array2<int>& cells, Array1<float>& angles, Array1<float>& coefs) const {
    n = static_cast<int>(i.size());
    cells.resize(2, n);
    angles.resize(n);
    coefs.resize(n);
    for (int k = 1; k <= n; ++k) {
      cells(1, k) = i[static_cast<size_t>(k - 1)];
      cells(2, k) = j[static_cast<size_t>(k - 1)];
      angles(k) = ang[static_cast<size_t>(k - 1)];
      coefs(k) = coef[static_cast<size_t>(k - 1)];
    }
  }
};

// The coefficient of local cell (i, j): from the grid cell it maps to when a coefficient file was
// read, else the constant one.
float coefficient(int iopt, float constant, const Array2<float>& plane, int i, int j) {
  if (iopt == 0 || iopt == 1) return constant;
  const CellIJ g = orient_to_grid(wave.grid_orient, i, j, wave.depth.size1(), wave.depth.size2());
  const float v = plane(g.i, g.j);
  return v > 1.0f ? constant : v;
}

}  // namespace

void wave_cell_types() {
  WAVE_STATIC_ARRAYS& w = wave;
  const int NI = w.NI, NJ = w.NJ;
  Array2<int>& c = w.icell;
  auto wet = [&](int i, int j) { return w.dep(i, j) > 0.0f; };

  for (int i = 1; i <= NI; ++i) c(i, 1) = c(i, NJ) = 2;
  for (int j = 1; j <= NJ; ++j)
    for (int i = 1; i <= NI; ++i)
      if (!wet(i, j)) c(i, j) = 0;
  for (int j = 2; j <= NJ - 1; ++j) {
    for (int i = 2; i <= NI - 1; ++i) {
      if (!wet(i, j)) continue;
      if (!wet(i, j - 1)) c(i, j) = 4;
      if (!wet(i, j + 1)) c(i, j) = 5;
      if (!wet(i - 1, j)) {
        c(i, j) = 8;
        if (!wet(i, j - 1)) c(i, j) = 6;
        if (!wet(i, j + 1)) c(i, j) = 7;
      }
    }
  }
  for (int j : {1, NJ})
    for (int i = 2; i <= NI; ++i)
      if (wet(i, j) && !wet(i - 1, j)) c(i, j) = 9;
  // Block cells; a lateral wall beside one is no wall.
  for (const CellIJ& b : w.blocks) {
    c(b.i, b.j) = -1;
    if (b.j + 1 <= NJ && c(b.i, b.j + 1) == 4) c(b.i, b.j + 1) = 2;
    if (b.j - 1 >= 1 && c(b.i, b.j - 1) == 5) c(b.i, b.j - 1) = 2;
  }

  // Forward cells: lateral walls, their angle from the edge cells (type 4 or above) around them.
  WallList fwd;
  auto edge = [&](int i, int j) { return c(i, j) >= 4; };
  for (int j = 2; j <= NJ - 1; ++j) {
    for (int i = 2; i <= NI - 1; ++i) {
      if (c(i, j) != 4 && c(i, j) != 5) continue;
      float a = 0.0f;
      if (edge(i - 1, j - 1) && !edge(i + 1, j - 1)) a = 45.0f;
      if (edge(i - 1, j + 1) && !edge(i + 1, j + 1)) a = -45.0f;
      if (edge(i + 1, j - 1) && !edge(i - 1, j - 1)) a = -45.0f;
      if (edge(i + 1, j + 1) && !edge(i - 1, j + 1)) a = 45.0f;
      if (edge(i - 1, j) && edge(i + 1, j + 1)) a = 30.0f;
      if (edge(i - 1, j) && edge(i + 1, j - 1)) a = -30.0f;
      if (edge(i + 1, j) && edge(i - 1, j + 1)) a = -30.0f;
      if (edge(i + 1, j) && edge(i - 1, j - 1)) a = 30.0f;
      fwd.add(i, j, a, coefficient(w.opt.iark, w.opt.ark, w.fref, i, j));
    }
  }
  fwd.store(w.nfref, w.ifref, w.fref_ang, w.fref_coef);
  if (w.opt.iark >= 1) {
    con(" Total forward reflection cells  =" + list_item(w.nfref));
    con("");
  }

  // Backward cells: land right ahead.
  WallList bwd;
  auto dry = [&](int i, int j) { return c(i, j) == 0; };
  for (int j = 1; j <= NJ; ++j) {
    const int jp = std::min(j + 1, NJ), jm = std::max(j - 1, 1);
    for (int i = 2; i <= NI - 1; ++i) {
      if (c(i, j) == 0 || c(i + 1, j) != 0) continue;
      float a = 0.0f;
      if (dry(i + 1, jp) && !dry(i + 1, jm)) a = 30.0f;
      if (dry(i + 1, jm) && !dry(i + 1, jp)) a = -30.0f;
      if (dry(i, jp) && !dry(i, jm)) {
        a = 45.0f;
        if (dry(i + 1, jm)) a = 30.0f;
      }
      if (dry(i, jm) && !dry(i, jp)) {
        a = -45.0f;
        if (dry(i + 1, jp)) a = -30.0f;
      }
      if (j == 1) {
        a = 0.0f;
        if (dry(i, jp)) a = -30.0f;
        if (dry(i - 1, jp)) a = -45.0f;
      } else if (j == NJ) {
        a = 0.0f;
        if (dry(i, jm)) a = 30.0f;
        if (dry(i - 1, jm)) a = 45.0f;
      }
      bwd.add(i, j, a, coefficient(w.opt.iarkr, w.opt.arkr, w.bref, i, j));
    }
  }
  bwd.store(w.nbref, w.ibref, w.bref_ang, w.bref_coef);
  if (w.opt.iarkr >= 1) {
    con(" Total backward reflection cells =" + list_item(w.nbref));
    con("");
  }
}

}  // namespace tav
