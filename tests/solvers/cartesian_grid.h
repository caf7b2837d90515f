// A Cartesian grid of ni x nj active cells (I fastest) with a dummy cell behind every edge face,
// set up as the grid readers leave it for the solvers: counts, ncface, cell2cell, llec2llec,
// idirface, the regular-cell list and cell centres. Shared by the solver tests and benchmarks.
#pragma once

#include "grid/grid.h"

namespace tav::testing_solvers {

inline void make_cartesian_grid(int ni, int nj) {
  GRID_DATA& g = grid;
  g = GRID_DATA{};
  GRID_DEFAULT();
  g.igridtype = 0;
  g.ni = ni;
  g.nj = nj;
  g.nmaxfaces = 4;
  g.ncells = ni * nj;
  g.ncellsD = g.ncells + 2 * ni + 2 * nj;
  const int nd = g.ncellsD;
  g.ncface.resize(nd);
  g.x.resize(nd);
  g.y.resize(nd);
  g.cell2cell.resize(nd, 4);
  g.llec2llec.resize(nd, 4);
  g.idirface.resize(nd, 4);
  g.nregcells = g.ncells;
  g.regcells.resize(g.ncells);
  const int di[5] = {0, 0, 1, 0, -1}, dj[5] = {0, 1, 0, -1, 0};
  const int opp[5] = {0, 3, 4, 1, 2};
  int d = g.ncells;
  for (int j = 1; j <= nj; ++j) {
    for (int i = 1; i <= ni; ++i) {
      const int c = (j - 1) * ni + i;
      g.regcells(c) = c;
      g.ncface(c) = 4;
      g.x(c) = static_cast<float>(i) - 0.5f;
      g.y(c) = static_cast<float>(j) - 0.5f;
      for (int f = 1; f <= 4; ++f) {
        g.idirface(c, f) = f;
        g.llec2llec(c, f) = opp[f];
        const int ii = i + di[f], jj = j + dj[f];
        if (ii >= 1 && ii <= ni && jj >= 1 && jj <= nj) {
          g.cell2cell(c, f) = (jj - 1) * ni + ii;
          continue;
        }
        ++d;
        g.cell2cell(c, f) = d;
        g.ncface(d) = 4;
        g.cell2cell(d, opp[f]) = c;
        g.llec2llec(d, opp[f]) = f;
        g.x(d) = g.x(c) + static_cast<float>(di[f]);
        g.y(d) = g.y(c) + static_cast<float>(dj[f]);
      }
    }
  }
}

}  // namespace tav::testing_solvers
