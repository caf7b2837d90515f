// Distance of every active cell to the nearest dry cell (mixing-length model): the centre
// distance less half the dry cell's width, at most 1e6.
//
// The dry centres are binned on a uniform grid and each cell searches rings of bins outward
// until no unvisited bin can hold a closer dry cell: a dry cell in ring r lies at least
// (r - 1) * s from the query (bin size s), so its value is at least that less the largest half
// width. Every candidate that could be the minimum is evaluated with the same single-precision
// expression as an exhaustive search, and a minimum does not depend on the order of its
// candidates, so the result equals the exhaustive one bit for bit; the margin of the bound is
// generous against rounding.
#include <algorithm>
#include <cmath>
#include <vector>

#include "grid/grid.h"
#include "hydro/hydro.h"

namespace tav {

namespace {

struct DryBins {
  double x0 = 0.0, y0 = 0.0, s = 1.0;
  int nbx = 1, nby = 1;
  std::vector<int> start;  // CSR offsets per bin, nbx * nby + 1
  std::vector<float> px, py, half;
  std::vector<int> id;
  float halfmax = 0.0f;
};

int bin_of(double v, double v0, double s, int nb) {
  const double r = std::floor((v - v0) / s);
  if (!(r > 0.0)) return 0;
  return r >= nb - 1 ? nb - 1 : static_cast<int>(r);
}

DryBins bin_dry_cells(const Array1<int>& dry_cells) {
  const GRID_DATA& g = grid;
  DryBins b;
  const int n = dry_cells.size();
  double xmin = 1e300, xmax = -1e300, ymin = 1e300, ymax = -1e300;
  for (int j : dry_cells) {
    xmin = std::min(xmin, static_cast<double>(g.x(j)));
    xmax = std::max(xmax, static_cast<double>(g.x(j)));
    ymin = std::min(ymin, static_cast<double>(g.y(j)));
    ymax = std::max(ymax, static_cast<double>(g.y(j)));
  }
  const double w = xmax - xmin, h = ymax - ymin;
  // About one dry cell per bin, and never more bins along one side than dry cells.
  b.s = std::max({std::sqrt(w * h / n), std::max(w, h) / n, 1e-3});
  b.x0 = xmin;
  b.y0 = ymin;
  b.nbx = static_cast<int>(w / b.s) + 1;
  b.nby = static_cast<int>(h / b.s) + 1;
  const size_t nbins = static_cast<size_t>(b.nbx) * static_cast<size_t>(b.nby);
  std::vector<int> binof(static_cast<size_t>(n));
  b.start.assign(nbins + 1, 0);
  for (int q = 0; q < n; ++q) {
    const int j = dry_cells(q + 1);
    const size_t bin = static_cast<size_t>(bin_of(g.y(j), b.y0, b.s, b.nby)) * b.nbx +
                       static_cast<size_t>(bin_of(g.x(j), b.x0, b.s, b.nbx));
    binof[static_cast<size_t>(q)] = static_cast<int>(bin);
    ++b.start[bin + 1];
  }
  for (size_t k = 0; k < nbins; ++k) b.start[k + 1] += b.start[k];
  std::vector<int> fill(b.start.begin(), b.start.end() - 1);
  b.px.resize(static_cast<size_t>(n));
  b.py.resize(static_cast<size_t>(n));
  b.half.resize(static_cast<size_t>(n));
  b.id.resize(static_cast<size_t>(n));
  for (int q = 0; q < n; ++q) {
    const int j = dry_cells(q + 1);
    const size_t at = static_cast<size_t>(fill[static_cast<size_t>(binof[static_cast<size_t>(q)])]++);
    b.px[at] = g.x(j);
    b.py[at] = g.y(j);
    b.half[at] = 0.5f * std::sqrt(g.areap(j));
    b.id[at] = j;
    b.halfmax = std::max(b.halfmax, b.half[at]);
  }
  return b;
}

float nearest_dry(const DryBins& b, int i, double tol) {
  const GRID_DATA& g = grid;
  const float xi = g.x(i), yi = g.y(i);
  const int bx = bin_of(xi, b.x0, b.s, b.nbx), by = bin_of(yi, b.y0, b.s, b.nby);
  float best = 1.0e6f;
  auto visit = [&](int ix, int iy) {
    if (ix < 0 || iy < 0 || ix >= b.nbx || iy >= b.nby) return;
    const size_t bin = static_cast<size_t>(iy) * b.nbx + static_cast<size_t>(ix);
    for (int q = b.start[bin]; q < b.start[bin + 1]; ++q) {
      if (b.id[static_cast<size_t>(q)] == i) continue;
      const float dx = xi - b.px[static_cast<size_t>(q)], dy = yi - b.py[static_cast<size_t>(q)];
      const float d = std::sqrt(dx * dx + dy * dy) - b.half[static_cast<size_t>(q)];
      best = std::min(best, d);
    }
  };
  const int rmax = std::max({bx, by, b.nbx - 1 - bx, b.nby - 1 - by});
  for (int r = 0; r <= rmax; ++r) {
    if (r >= 1 && (r - 1) * b.s - b.halfmax > static_cast<double>(best) + tol) break;
    if (r == 0) {
      visit(bx, by);
      continue;
    }
    for (int ix = bx - r; ix <= bx + r; ++ix) {
      visit(ix, by - r);
      visit(ix, by + r);
    }
    for (int iy = by - r + 1; iy <= by + r - 1; ++iy) {
      visit(bx - r, iy);
      visit(bx + r, iy);
    }
  }
  return best;
}

}  // namespace

void DISTANCE2WALL(Array1<float>& dist) {
  const GRID_DATA& g = grid;
  const FLOW_STATE& f = flow;
  int ndry = 0;
  for (int j = 1; j <= g.ncellsD; ++j) ndry += f.iwet(j) == 0 ? 1 : 0;
  const int n = g.ncells;
  if (ndry == 0) {
    for (int i = 1; i <= n; ++i) dist(i) = 1.0e6f;
    return;
  }
  Array1<int> dry(ndry);
  int q = 0;
  for (int j = 1; j <= g.ncellsD; ++j)
    if (f.iwet(j) == 0) dry(++q) = j;
  const DryBins b = bin_dry_cells(dry);
  // Rounding of a float distance is far below 1e-4 of the coordinates' size.
  double scale = 1.0;
  for (int j = 1; j <= g.ncellsD; ++j) scale = std::max({scale, std::fabs(static_cast<double>(g.x(j))),
                                                          std::fabs(static_cast<double>(g.y(j)))});
  const double tol = 1e-4 * scale + 2.0 * b.halfmax * 1e-6;
#pragma omp parallel for schedule(static)
  for (int i = 1; i <= n; ++i) dist(i) = nearest_dry(b, i, tol);
}

}  // namespace tav
