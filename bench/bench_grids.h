// A Cartesian grid of n x n active 10 m cells with a dummy cell behind every edge face, set up the
// way the grid reader leaves it, with its geometry; and a smooth field sampled on it.
#pragma once

#include <cmath>

#include "core/array.h"
#include "grid/grid.h"

namespace tav::bench {

inline void make_cart_grid(int n) {
  grid = GRID_DATA{};
  GRID_DEFAULT();
  grid.nmaxfaces = 4;
  grid.nmaxfacesx = 2;
  grid.nmaxfacesy = 2;
  grid.ncells = n * n;
  grid.ncellsD = n * n + 4 * n;
  const int nd = grid.ncellsD;
  for (auto* a : {&grid.x, &grid.y, &grid.dx, &grid.dy, &grid.zb}) a->resize(nd);
  grid.ncface.resize(nd);
  grid.cell2cell.resize(nd, 4);
  grid.idirface.resize(nd, 4);
  auto id = [n](int i, int j) { return (j - 1) * n + i; };
  const int di[5] = {0, 0, 1, 0, -1}, dj[5] = {0, 1, 0, -1, 0};
  int d = grid.ncells;
  for (int j = 1; j <= n; ++j) {
    for (int i = 1; i <= n; ++i) {
      const int k = id(i, j);
      grid.x(k) = 10.0f * static_cast<float>(i) - 5.0f;
      grid.y(k) = 10.0f * static_cast<float>(j) - 5.0f;
      grid.dx(k) = grid.dy(k) = 10.0f;
      grid.ncface(k) = 4;
      for (int f = 1; f <= 4; ++f) {
        grid.idirface(k, f) = f;
        const int ii = i + di[f], jj = j + dj[f];
        if (ii >= 1 && ii <= n && jj >= 1 && jj <= n) {
          grid.cell2cell(k, f) = id(ii, jj);
          continue;
        }
        ++d;
        grid.cell2cell(k, f) = d;
        grid.cell2cell(d, grid.iopface(f)) = k;
        grid.ncface(d) = 4;
        grid.x(d) = grid.x(k) + 10.0f * static_cast<float>(di[f]);
        grid.y(d) = grid.y(k) + 10.0f * static_cast<float>(dj[f]);
        grid.dx(d) = grid.dy(d) = 10.0f;
      }
    }
  }
  GRID_GEOM_TEL();
}

inline Array1<float> smooth_field(float kx, float ky) {
  Array1<float> a(grid.ncellsD);
  for (int i = 1; i <= grid.ncellsD; ++i) a(i) = std::sin(kx * grid.x(i)) * std::cos(ky * grid.y(i));
  return a;
}

}  // namespace tav::bench
