// Cartesian grids for the benchmarks (and the numerics tests): active cells numbered with I
// fastest and a mirror-placed dummy cell behind every edge face, set up the way the grid reader
// leaves them; and a smooth field sampled on the cell centres.
#pragma once

#include <cmath>
#include <vector>

#include "core/array.h"
#include "grid/grid.h"
#include "hydro/hydro.h"
#include "numerics/numerics.h"

namespace tav::bench {

// Cells of a grid with column widths w (west to east) and row heights h (south to north), with
// `nslots` face slots per cell (4 Cartesian, 6 telescoping); the geometry is left to the caller.
inline void cart_cells(const std::vector<float>& w, const std::vector<float>& h, int nslots) {
  grid = GRID_DATA{};
  GRID_DEFAULT();
  grid.igridtype = nslots == 4 ? 0 : 1;
  grid.nmaxfaces = nslots;
  grid.nmaxfacesx = nslots == 4 ? 2 : 4;
  grid.nmaxfacesy = grid.nmaxfacesx;
  const int ni = static_cast<int>(w.size()), nj = static_cast<int>(h.size());
  grid.ncells = ni * nj;
  grid.ncellsD = ni * nj + 2 * ni + 2 * nj;
  const int nd = grid.ncellsD;
  for (auto* a : {&grid.x, &grid.y, &grid.dx, &grid.dy, &grid.zb}) a->resize(nd);
  grid.ncface.resize(nd);
  grid.cell2cell.resize(nd, nslots);
  grid.idirface.resize(nd, nslots);
  std::vector<float> xc(w.size()), yc(h.size());
  float s = 0.0f;
  for (size_t i = 0; i < w.size(); ++i) {
    xc[i] = s + 0.5f * w[i];
    s += w[i];
  }
  s = 0.0f;
  for (size_t j = 0; j < h.size(); ++j) {
    yc[j] = s + 0.5f * h[j];
    s += h[j];
  }
  auto id = [ni](int i, int j) { return (j - 1) * ni + i; };
  const int di[5] = {0, 0, 1, 0, -1}, dj[5] = {0, 1, 0, -1, 0};
  int d = grid.ncells;
  for (int j = 1; j <= nj; ++j) {
    for (int i = 1; i <= ni; ++i) {
      const int k = id(i, j);
      grid.x(k) = xc[static_cast<size_t>(i - 1)];
      grid.y(k) = yc[static_cast<size_t>(j - 1)];
      grid.dx(k) = w[static_cast<size_t>(i - 1)];
      grid.dy(k) = h[static_cast<size_t>(j - 1)];
      grid.ncface(k) = 4;
      for (int f = 1; f <= 4; ++f) {
        grid.idirface(k, f) = f;
        const int ii = i + di[f], jj = j + dj[f];
        if (ii >= 1 && ii <= ni && jj >= 1 && jj <= nj) {
          grid.cell2cell(k, f) = id(ii, jj);
          continue;
        }
        ++d;
        grid.cell2cell(k, f) = d;
        grid.cell2cell(d, grid.iopface(f)) = k;
        grid.ncface(d) = 4;
        grid.dx(d) = grid.dx(k);
        grid.dy(d) = grid.dy(k);
        grid.x(d) = grid.x(k) + grid.dx(k) * static_cast<float>(di[f]);
        grid.y(d) = grid.y(k) + grid.dy(k) * static_cast<float>(dj[f]);
      }
    }
  }
}

// n x n cells of 10 m with their geometry.
inline void make_cart_grid(int n) {
  const std::vector<float> w(static_cast<size_t>(n), 10.0f);
  cart_cells(w, w, 4);
  GRID_GEOM_TEL();
}

// The flow state sized to the grid with every cell wet, the face weights and the gradient
// coefficients of the default method, with the given slope limiter.
inline void numerics_state(int limiter = 0) {
  flow = FLOW_STATE{};
  HYDRO_ALLOC(grid.ncellsD, grid.nmaxfaces);
  flow.iwet.fill(1);
  der = DER_SETTINGS{};
  der.slopelimiter = limiter;
  INTP_INIT();
  DER_INIT();
}

inline Array1<float> smooth_field(float kx, float ky) {
  Array1<float> a(grid.ncellsD);
  for (int i = 1; i <= grid.ncellsD; ++i) a(i) = std::sin(kx * grid.x(i)) * std::cos(ky * grid.y(i));
  return a;
}

}  // namespace tav::bench
