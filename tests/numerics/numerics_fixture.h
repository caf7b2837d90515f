// Set-up of the numerics tests on the grids of tests/support: the flow state and the numerics
// tables of a grid, sampled fields, parent tables and wave grids.
#pragma once

#include <gtest/gtest.h>
#include <omp.h>

#include <cmath>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "boundary/boundary.h"
#include "core/console.h"
#include "core/stop.h"
#include "core/text_input.h"
#include "grid/grid.h"
#include "hydro/hydro.h"
#include "hydro/linsys.h"
#include "numerics/numerics.h"
#include "support/console.h"
#include "support/grids.h"
#include "support/scratch.h"

namespace tav::testing_num {

using namespace support;

// Flow state sized to the grid, every cell wet; then the face weights and gradient tables. Two
// threads, as a run with NUM_THREADS 2 has them: the loops run in parallel without the cost of
// all cores on these small grids.
inline void init_numerics(int method = 2, int limiter = 0) {
  omp_set_num_threads(2);
  flow = FLOW_STATE{};
  HYDRO_ALLOC(grid.ncellsD, grid.nmaxfaces);
  flow.iwet.fill(1);
  hydro = HYDRO_PARAMS{};
  gradcoef = GRADCOEF{};
  intp = INTP_DATA{};
  der = DER_SETTINGS{};
  der.dermethod = method;
  der.slopelimiter = limiter;
  INTP_INIT();
  DER_INIT();
}

// A field sampled at every cell centre, dummy cells included.
inline Array1<float> sample(const std::function<float(float, float)>& f) {
  Array1<float> a(grid.ncellsD);
  for (int i = 1; i <= grid.ncellsD; ++i) a(i) = f(grid.x(i), grid.y(i));
  return a;
}

// True when no face of cell c leads to a dummy cell or a closed boundary.
inline bool interior(int c) {
  for (int k = 1; k <= grid.ncface(c); ++k) {
    const int n = grid.cell2cell(c, k);
    if (n <= 0 || n > grid.ncells) return false;
  }
  return true;
}

// The flow grid as a parent grid of the point builders: neighbour table, side codes and face
// counts as (cell, slot) tables.
struct ParentTables {
  Array2<int> nb, side;
  Array1<int> nf;
};
inline ParentTables parent_tables() {
  ParentTables t;
  t.nb.resize(grid.ncellsD, grid.nmaxfaces);
  t.side.resize(grid.ncellsD, grid.nmaxfaces);
  t.nf.resize(grid.ncellsD);
  for (int c = 1; c <= grid.ncellsD; ++c) {
    t.nf(c) = grid.ncface(c);
    for (int k = 1; k <= grid.nmaxfaces; ++k) {
      t.nb(c, k) = grid.cell2cell(c, k);
      t.side(c, k) = grid.idirface.empty() ? 0 : grid.idirface(c, k);
    }
  }
  return t;
}

// A wave grid: column widths dxw, row heights dyw, origin and angle; centres xw, yw in its axes.
struct WaveGrid {
  int ni = 0, nj = 0;
  float x0 = 0.0f, y0 = 0.0f, angle = 0.0f;
  Array1<float> dxw, dyw, xw, yw;
  WaveGrid(int ni_, int nj_, float dx, float dy, float x0_, float y0_, float angle_)
      : ni(ni_), nj(nj_), x0(x0_), y0(y0_), angle(angle_), dxw(ni_), dyw(nj_), xw(ni_), yw(nj_) {
    dxw.fill(dx);
    dyw.fill(dy);
    for (int i = 1; i <= ni; ++i) xw(i) = i == 1 ? 0.5f * dxw(1) : xw(i - 1) + 0.5f * (dxw(i - 1) + dxw(i));
    for (int j = 1; j <= nj; ++j) yw(j) = j == 1 ? 0.5f * dyw(1) : yw(j - 1) + 0.5f * (dyw(j - 1) + dyw(j));
  }
  // World position of wave point (i, j), in double.
  void at(int i, int j, double& X, double& Y) const {
    const double a = 0.017453292 * angle;
    X = x0 + xw(i) * std::cos(a) - yw(j) * std::sin(a);
    Y = y0 + xw(i) * std::sin(a) + yw(j) * std::cos(a);
  }
};

// The grid's smallest active cell area, which the mesh geometry keeps in areamin.
inline void set_areamin() {
  grid.areamin = 1e30f;
  for (int c = 1; c <= grid.ncells; ++c) grid.areamin = std::min(grid.areamin, grid.areap(c));
}

}  // namespace tav::testing_num
