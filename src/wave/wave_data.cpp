// The wave model's state: its planes, sized from the grid, and the orientation map between the
// simulation grid and the marching frame.
#include <algorithm>
#include <climits>
#include <vector>
#include <new>
#include <stdexcept>
#include <string>
#include <utility>

#include "core/console.h"
#include "core/platform.h"
#include "core/stop.h"
#include "wave/wave.h"

namespace tav {

WAVE_STATIC_ARRAYS wave;

namespace {

// Every plane and line that wave_alloc sizes.
struct Planes {
  std::vector<Array2<float>*> grid;   // NI x NJ
  std::vector<Array2<float>*> frame;  // the marching frame and its border: (NI + 2) x (NJ + 2) turned
  std::vector<Array2<int>*> flags;    // the same
  std::vector<Array1<float>*> lines;  // M + 2
  std::vector<Array1<int>*> ilines;   // M + 2
};

// wl_in, first in the list of frame planes, follows the orientation only when the march uses it.
Planes planes(WAVE_STATIC_ARRAYS& w) {
  return {{&w.depth, &w.depth0, &w.wlev, &w.flowu, &w.flowv, &w.fref, &w.bref},
          {&w.wl_in, &w.rs_fx, &w.rs_fy, &w.wave_hgt, &w.wave_per, &w.wave_dir, &w.brk_diss, &w.view_hgt, &w.dep,
           &w.curu, &w.curv, &w.ucorn, &w.vcorn, &w.swell_hgt, &w.swell_per, &w.swell_dir, &w.sea_hgt, &w.sea_per,
           &w.sea_dir, &w.fric, &w.mudf, &w.wndx, &w.wndy, &w.depc, &w.hgt2, &w.per2, &w.dir2, &w.surf_out, &w.icell0,
           &w.rs_xx, &w.rs_xy, &w.rs_yy, &w.drs_xx_dx, &w.drs_xy_dx, &w.drs_xy_dy, &w.drs_yy_dy, &w.roll_c,
           &w.roll_e, &w.fx_keep, &w.fy_keep, &w.vflux_x, &w.vflux_y},
          {&w.brk_flag, &w.icell},
          {&w.dxc, &w.dyc, &w.dxl, &w.rowmdir, &w.runupfac, &w.dyl, &w.bndrowfac, &w.hbnd, &w.coldmin, &w.xcen,
           &w.ycen, &w.bnddirshift},
          {&w.icolflat, &w.icolflat2}};
}

// The frame planes' counts for orientation `code` of a grid of ni x nj cells: the frame's columns
// and rows, and a border of two for the corner row and column.
CellIJ frame_shape(int code, int ni, int nj) {
  return code % 2 ? CellIJ{nj + 2, ni + 2} : CellIJ{ni + 2, nj + 2};
}

// Gives a plane the counts n1 x n2; every element (i, j) inside both the old and the new counts
// keeps its value, the others are 0. A turn of the frame exchanges the counts without moving a
// value that a cell index of either frame can reach.
template <typename T>
void reshape_plane(Array2<T>& a, CellIJ n) {
  if (a.size1() == n.i && a.size2() == n.j) return;
  Array2<T> b(n.i, n.j);
  const int c1 = std::min(a.size1(), n.i), c2 = std::min(a.size2(), n.j);
  for (int j = 1; j <= c2; ++j)
    for (int i = 1; i <= c1; ++i) b(i, j) = a(i, j);
  a = std::move(b);
}

}  // namespace

double wave_grid_bytes(int ni, int nj) {
  const Planes p = planes(wave);
  const double m = std::max(ni, nj) + 2.0;
  const double plane = (ni + 2.0) * (nj + 2.0);
  return 4.0 * (static_cast<double>(p.grid.size()) * ni * nj + static_cast<double>(p.frame.size() + p.flags.size()) * plane +
                static_cast<double>(p.lines.size() + p.ilines.size()) * m);
}

void wave_alloc(int ni, int nj) {
  const Planes p = planes(wave);
  // Zeroing planes the computer cannot hold would end the process without a word, so a grid
  // that cannot fit in its memory stops before anything is taken; counts whose frame (two more)
  // an int cannot hold never fit.
  const double have = physical_memory_bytes();
  bool ok = ni <= INT_MAX - 2 && nj <= INT_MAX - 2 && (have <= 0.0 || wave_grid_bytes(ni, nj) < have);
  if (ok) {
    const int m = std::max(ni, nj) + 2;
    const CellIJ f = frame_shape(0, ni, nj);
    try {
      for (Array2<float>* a : p.frame) a->resize(f.i, f.j);
      for (Array2<int>* a : p.flags) a->resize(f.i, f.j);
      for (Array2<float>* a : p.grid) a->resize(ni, nj);
      for (Array1<float>* a : p.lines) a->resize(m);
      for (Array1<int>* a : p.ilines) a->resize(m);
    } catch (const std::bad_alloc&) {
      ok = false;
    } catch (const std::length_error&) {
      ok = false;
    }
  }
  if (ok) return;
  // Give back what was taken: the stop's lines and whatever the caller does next need memory.
  for (Array2<float>* a : p.frame) *a = {};
  for (Array2<int>* a : p.flags) *a = {};
  for (Array2<float>* a : p.grid) *a = {};
  for (Array1<float>* a : p.lines) *a = {};
  for (Array1<int>* a : p.ilines) *a = {};
  both("ERROR: not enough memory for a wave grid of " + std::to_string(ni) + " x " + std::to_string(nj) + " cells");
  stop_run("", false);
}

// Grid cell (I, J) of an ni x nj grid is held at these elements of a plane turned by a quarter
// turn times the code; odd codes exchange the counts.
CellIJ orient_to_frame(int code, int I, int J, int ni, int nj) {
  switch (code) {
    case 1: return {J, ni + 1 - I};
    case 2: return {ni + 1 - I, nj + 1 - J};
    case 3: return {nj + 1 - J, I};
    default: return {I, J};
  }
}

CellIJ orient_to_grid(int code, int i, int j, int ni, int nj) {
  switch (code) {
    case 1: return {ni + 1 - j, i};
    case 2: return {ni + 1 - i, nj + 1 - j};
    case 3: return {j, nj + 1 - i};
    default: return {i, j};
  }
}

void wave_orient(int code) {
  WAVE_STATIC_ARRAYS& w = wave;
  w.grid_orient = code;
  const int ni = w.depth.size1(), nj = w.depth.size2();
  const Planes p = planes(w);
  const CellIJ f = frame_shape(code, ni, nj);
  // wl_in goes back to the grid's frame, where the next pass reads its water levels.
  reshape_plane(w.wl_in, frame_shape(0, ni, nj));
  for (size_t k = 1; k < p.frame.size(); ++k) reshape_plane(*p.frame[k], f);
  for (Array2<int>* a : p.flags) reshape_plane(*a, f);
}

void wave_wl_in_to_frame() {
  WAVE_STATIC_ARRAYS& w = wave;
  const CellIJ f = frame_shape(w.grid_orient, w.depth.size1(), w.depth.size2());
  w.wl_in.resize(f.i, f.j);
}

void wave_column_alloc(int rows, int nfreq, int ndir) {
  WAVE_STATIC_ARRAYS& w = wave;
  if (w.colspec.size1() != rows || w.colspec.size2() != nfreq || w.colspec.size3() != ndir) {
    for (Array3<float>* a : {&w.colspec, &w.colwk, &w.colspec_prev}) a->resize(rows, nfreq, ndir);
    w.colenergy_bin.resize(rows, nfreq);
    w.colspec1d.resize(rows, nfreq);
    w.coldir1d.resize(rows, ndir);
  }
  if (w.colenergy.size() != rows) {
    for (Array1<float>* a : {&w.colenergy, &w.rowhgt, &w.rowpkdir, &w.hpk, &w.sigpk, &w.cpk, &w.lpk, &w.slopepk, &w.dbr,
                             &w.colenergy_prev, &w.rowfpeak, &w.rowhq, &w.rowh_slow, &w.rowh_mean, &w.rowtmp, &w.deptmp})
      a->resize(rows);
  }
}

double wave_state_bytes() {
  const WAVE_STATIC_ARRAYS& w = wave;
  double n = 0.0;
  const auto add = [&n](const auto& a) { n += static_cast<double>(a.size()) * sizeof(*a.data()); };
  const Planes p = planes(const_cast<WAVE_STATIC_ARRAYS&>(w));
  for (const auto* a : p.grid) add(*a);
  for (const auto* a : p.frame) add(*a);
  for (const auto* a : p.flags) add(*a);
  for (const auto* a : p.lines) add(*a);
  for (const auto* a : p.ilines) add(*a);
  for (const Array3<float>* a : {&w.colspec, &w.colwk, &w.colspec_prev, &w.pt_spec, &w.bref_spec}) add(*a);
  for (const Array2<float>* a : {&w.colenergy_bin, &w.colspec1d, &w.coldir1d, &w.spec, &w.bwd_brk_diss}) add(*a);
  add(w.bwd_brk_flag);
  for (const Array1<float>* a : {&w.colenergy, &w.rowhgt, &w.rowpkdir, &w.hpk, &w.sigpk, &w.cpk, &w.lpk, &w.slopepk,
                                 &w.dbr, &w.colenergy_prev, &w.rowfpeak, &w.rowhq, &w.rowh_slow, &w.rowh_mean,
                                 &w.rowtmp, &w.deptmp})
    add(*a);
  std::vector<const ColumnWork*> works{&w.col};
  for (const ColumnWork& c : w.col_more) works.push_back(&c);
  for (const ColumnWork* c : works) {
    add(c->amat);
    add(c->imat);
    for (const Array1<float>* a : {&c->bvec, &c->xsol, &c->xnew, &c->line_c, &c->line_d, &c->wsum}) add(*a);
    for (const Array2<float>* a : {&c->wac, &c->sigc, &c->sigp, &c->wsave}) add(*a);
    add(c->ccorn);
    add(c->cgcorn);
  }
  return n;
}

void wave_exchange_dims(bool exchanged) {
  if (wave.nij_exchanged == exchanged) return;
  std::swap(wave.NI, wave.NJ);
  wave.nij_exchanged = exchanged;
}

}  // namespace tav
