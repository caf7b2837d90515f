// The initial salinity from measured points: the points located in the grid, an inverse-distance
// first field, then a Laplace fill over the wet cells in which the measured cells, the boundary
// cells and the dry cells hold fixed values.
#include <fmt/format.h>

#include <cmath>
#include <string>
#include <vector>

#include "boundary/boundary.h"
#include "core/console.h"
#include "core/fortran_format.h"
#include "core/parallel.h"
#include "core/stop.h"
#include "core/text.h"
#include "core/text_input.h"
#include "grid/grid.h"
#include "hydro/flow_state.h"
#include "hydro/linsys.h"
#include "processes/salinity.h"
#include "solvers/solvers.h"

namespace tav {

namespace {

[[noreturn]] void scatter_missing(const std::string& file) {
  fatal_stop(Channel::Both,
             {" ERROR: Salinity initial condition scatter set: ", " " + file, "  not found ",
              "   Check TAV-Flow card: SALINITY_IC_ASCII"},
             kPressAnyKeyAtMargin);
}

// Every point of the file, in file order: x, y, salinity. A record short of three values goes
// on to the next; what stands after the third is not read.
std::vector<float> read_points(const std::string& file) {
  TextUnit u;
  if (!u.open(file)) scatter_missing(file);
  std::string first;
  u.read_record(first);
  std::vector<float> pts;
  while (!u.at_eof()) {
    const int rec = u.position() + 1;
    float x = 0.0f, y = 0.0f, v = 0.0f;
    ListReader r(u);
    r.finite_only().read(x).read(y).read(v);
    if (r.status() == kReadEnd) break;
    if (!r.ok()) {
      fatal_stop(Channel::Both,
                 {"ERROR: Salinity initial condition scatter set: " + file,
                  "  Record " + std::to_string(rec) + ": value not a number: " + r.bad_item()},
                 kPressAnyKeyAtMargin);
    }
    pts.insert(pts.end(), {x, y, v});
  }
  return pts;
}

}  // namespace

void SAL_IC_SCATTER() {
  SAL_IC_WEIGHTS();
  SAL_IC_FILL();
}

void SAL_IC_WEIGHTS() {
  SAL_DATA& s = saldata;
  const GRID_DATA& g = grid;
  const std::string file = rtrim(s.salic_scatter);

  const std::vector<float> pts = read_points(file);
  const int n = static_cast<int>(pts.size() / 3);
  if (n == 0) {
    fatal_stop(Channel::Both, {"ERROR: Salinity initial condition scatter set holds no points: " + file},
               kPressAnyKeyAtMargin);
  }
  s.nsalpts = n;
  s.salscat = Array2<float>(n, 4);

  // Global to the grid's own axes: the inverse of the grid's placement.
  const float a = g.gridangle * 0.017453292f;
  const float ca = std::cos(a), sa = std::sin(a);
  for (int p = 1; p <= n; ++p) {
    const size_t o = static_cast<size_t>(p - 1) * 3;
    const float dx = pts[o] - g.xorigin, dy = pts[o + 1] - g.yorigin;
    s.salscat(p, 1) = ca * dx + sa * dy;
    s.salscat(p, 2) = -sa * dx + ca * dy;
    s.salscat(p, 3) = pts[o + 2];
  }

  // The first active cell whose rectangle holds the point: a point on a shared edge goes to the
  // lower index.
  for (int p = 1; p <= n; ++p) {
    s.salscat(p, 4) = -1.0f;
    const float x = s.salscat(p, 1), y = s.salscat(p, 2);
    int e = 0;
    for (int i = 1; i <= g.ncells; ++i) {
      if (0.5f * g.dx(i) >= std::fabs(x - g.x(i)) && 0.5f * g.dy(i) >= std::fabs(y - g.y(i))) {
        e = i;
        break;
      }
    }
    if (e == 0) {
      const size_t o = static_cast<size_t>(p - 1) * 3;
      fatal_stop(Channel::Both,
                 {fmt::format("ERROR: Measurement point outside of grid: point {} at ({}, {})", p, pts[o], pts[o + 1]),
                  "  File: " + file},
                 kPressAnyKeyAtMargin);
    }
    s.salscat(p, 4) = static_cast<float>(e);
    const int col = e <= g.icol.size() ? g.icol(e) : 0, row = e <= g.jrow.size() ? g.jrow(e) : 0;
    con(list_item(e) + list_item(col) + list_item(row));
  }

  // Inverse-distance weights over every cell, dummies included; each cell sums the points in file
  // order, so the field does not depend on the threads.
  const Array2<float>& sc = s.salscat;
  parallel_for(1, g.ncellsD, [&](int c) {
    float num = 0.0f, den = 0.0f;
    const float xc = g.x(c), yc = g.y(c);
    for (int p = 1; p <= n; ++p) {
      const float ddx = xc - sc(p, 1), ddy = yc - sc(p, 2);
      const float w = 1.0f / (ddx * ddx + ddy * ddy + 1.0e-15f);
      num += w * sc(p, 3);
      den += w;
    }
    s.sal(c) = num / den;
  });
}

void SAL_IC_FILL() {
  SAL_DATA& s = saldata;
  const GRID_DATA& g = grid;
  SAL_BND_TIME();
  con(" Salinity Initial Condition");
  con("           itersal  ResidueSal");

  LINSYS_COEFS& ls = linsys;
  const int itmax = 3 * s.maxitersal;
  int it = 0;
  while (it < itmax) {
    for (int i = 1; i <= g.ncells; ++i) {
      for (int k = 1; k <= g.ncface(i); ++k) ls.acoef(i, k) = g.dsxy(i, k);
      ls.su(i) = 0.0f;
      ls.sp(i) = 0.0f;
    }
    SAL_IC_FIXVAL();
    SOLVE(ls.acoef, ls.su, ls.sp, s.rsal, s.sal, 5);
    ++it;
    const float res = hydro.rmsres(5);
    if (it % 5 == 0) con("     " + fmt_I(it, 10) + "    " + fmt_E(res, 13, 4) + " ");
    if (res <= s.tolsal) break;
  }
  BOUND_ZEROGRAD(s.sal);
}

// In this order, a later rule overriding an earlier one: dry cells 0 and cut off; wet cells cut
// from dry neighbours; boundary cells their boundary's salinity; measured cells their point's
// (the later point of a cell wins).
void SAL_IC_FIXVAL() {
  const GRID_DATA& g = grid;
  const FLOW_STATE& f = flow;
  SAL_DATA& s = saldata;
  LINSYS_COEFS& ls = linsys;
  const int nslots = ls.acoef.nslots();
  // A fixed row also puts its value into the iterate: the solve relaxes every row, so a row
  // started elsewhere would reach its value only over many passes, and the passes end on the wet
  // cells' residual alone (a dry cell with a point would keep a fraction of its value).
  const auto fix = [&](int c, float v) {
    for (int k = 1; k <= nslots; ++k) ls.acoef(c, k) = 0.0f;
    ls.sp(c) = -1.0f;
    ls.su(c) = v;
    s.sal(c) = v;
  };
  for (int i = 1; i <= g.ncells; ++i) {
    if (f.iwet(i) == 0) fix(i, 0.0f);
  }
  for (int i = 1; i <= g.ncells; ++i) {
    if (f.iwet(i) != 1) continue;
    for (int k = 1; k <= g.ncface(i); ++k)
      if (f.iwet(g.cell2cell(i, k)) == 0) ls.acoef(i, k) = 0.0f;
  }
  for (int r = 1; r <= s.nsalbnd; ++r) {
    const SALBND& b = s.salbnd(r);
    for (int j = 1; j <= b.ncells; ++j)
      if (b.cells(j) != 0) fix(b.cells(j), b.sal);
  }
  for (int p = 1; p <= s.nsalpts; ++p) fix(static_cast<int>(s.salscat(p, 4)), s.salscat(p, 3));
}

}  // namespace tav
