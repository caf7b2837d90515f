// The wave model's state: its planes, sized from the grid, and the orientation map between the
// simulation grid and the marching frame.
#include <algorithm>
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
  std::vector<Array2<float>*> frame;  // (M + 2) x (M + 2)
  std::vector<Array2<int>*> flags;    // (M + 2) x (M + 2)
  std::vector<Array1<float>*> lines;  // M + 2
  std::vector<Array1<int>*> ilines;   // M + 2
};

Planes planes(WAVE_STATIC_ARRAYS& w) {
  return {{&w.depth, &w.depth0, &w.wlev, &w.flowu, &w.flowv, &w.fref, &w.bref},
          {&w.wl_in, &w.rs_fx, &w.rs_fy, &w.wave_hgt, &w.wave_per, &w.wave_dir, &w.brk_diss, &w.view_hgt, &w.dep,
           &w.curu, &w.curv, &w.ucorn, &w.vcorn, &w.swell_hgt, &w.swell_per, &w.swell_dir, &w.sea_hgt, &w.sea_per,
           &w.sea_dir, &w.fric, &w.mudf, &w.wndx, &w.wndy, &w.depc, &w.hgt2, &w.per2, &w.dir2, &w.surf_out},
          {&w.brk_flag, &w.icell},
          {&w.dxc, &w.dyc, &w.dxl, &w.rowmdir, &w.runupfac, &w.dyl, &w.bndrowfac, &w.hbnd, &w.coldmin, &w.xcen,
           &w.ycen},
          {&w.icolflat, &w.icolflat2}};
}

}  // namespace

double wave_grid_bytes(int ni, int nj) {
  const Planes p = planes(wave);
  const double m = std::max(ni, nj) + 2.0;
  return 4.0 * (static_cast<double>(p.grid.size()) * ni * nj + static_cast<double>(p.frame.size() + p.flags.size()) * m * m +
                static_cast<double>(p.lines.size() + p.ilines.size()) * m);
}

void wave_alloc(int ni, int nj) {
  const Planes p = planes(wave);
  const int m = std::max(ni, nj) + 2;
  // Zeroing planes the computer cannot hold would end the process without a word, so a grid
  // that cannot fit in its memory stops before anything is taken.
  const double have = physical_memory_bytes();
  bool ok = have <= 0.0 || wave_grid_bytes(ni, nj) < have;
  if (ok) {
    try {
      for (Array2<float>* a : p.frame) a->resize(m, m);
      for (Array2<int>* a : p.flags) a->resize(m, m);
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

void wave_exchange_dims(bool exchanged) {
  if (wave.nij_exchanged == exchanged) return;
  std::swap(wave.NI, wave.NJ);
  wave.nij_exchanged = exchanged;
}

}  // namespace tav
