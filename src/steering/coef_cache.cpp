// Interpolation coefficients between the flow cells and the wave grid, read from their cache
// files when these were written for the same grids, else built and saved. Building means
// searching the flow grid for every wave point and the wave grid for every cell, which takes
// minutes on large grids; reading takes seconds.
//
// A cache is trusted on its header alone: the grid modification number, the counts, the
// extrapolation distance and where both grids lie. A grid changed in any other way (another cell
// size, a moved cell) passes, which is why the grid modification number exists. The body is still
// checked item by item, so that a damaged file is rebuilt instead of indexing past the arrays.
#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "boundary/boundary_records.h"
#include "core/console.h"
#include "core/fortran_format.h"
#include "core/platform.h"
#include "core/record_file.h"
#include "grid/grid.h"
#include "numerics/intp_flow_wave.h"
#include "steering/coef_cache.h"
#include "steering/steering.h"

namespace tav {

namespace {

constexpr int32_t kFlwavId = 6;
constexpr int32_t kWavflId = 4;

// The caches store cells by their numbers in the files' order (file_cell_number), so that a cache
// stays valid whatever order the program computes the cells in.

// The four counts and the placement, as both headers hold them.
std::array<int32_t, 4> grid_counts() {
  return {grid.ncells, grid.ncellsD, coupling.niw, coupling.njw};
}
std::array<float, 6> placement() {
  return {grid.xorigin, grid.yorigin, grid.gridangle, coupling.xw0, coupling.yw0, coupling.anglew};
}

// A blank line, the message (and the distance line), a blank line: console, then log.
void message_block(const std::string& message, const float* dist = nullptr) {
  std::vector<std::string> lines = {"", " " + message};
  if (dist) lines.push_back("    Extrapolation distance: " + list_item(*dist) + " m");
  lines.push_back("");
  both_lines(lines);
}

// Records 1 to 4, common to both files up to the distance's tolerance. Stops at the first failure.
bool header_matches(RecordReader& r, int32_t id, float dist, float tolerance) {
  int32_t v = 0;
  if (!r.ints(&v, 1) || v != id) return false;
  if (!r.ints(&v, 1) || v != grid.igridmod) return false;
  std::array<int32_t, 4> counts{};
  if (!r.ints(counts.data(), 4) || counts != grid_counts()) return false;
  float d = 0.0f;
  return r.reals(&d, 1) && std::fabs(d - dist) < tolerance;
}

bool placement_matches(RecordReader& r) {
  std::array<float, 6> p{};
  if (!r.reals(p.data(), 6)) return false;
  const std::array<float, 6> q = placement();
  for (size_t k = 0; k < p.size(); ++k)
    if (p[k] != q[k]) return false;
  return true;
}

void write_header(RecordWriter& w, int32_t id, float dist) {
  w.ints({id});
  w.ints({grid.igridmod});
  const std::array<int32_t, 4> counts = grid_counts();
  w.ints(counts.data(), 4);
  w.reals({dist});
}

// Saving: the file must go to a place that takes a regular file; a failure leaves no file.
bool place_takes_file(const std::string& path) { return output_place_problem(path).empty(); }

void warn_not_saved(const std::string& path) {
  con("WARNING: Could not save interpolation coefficients: " + path);
}

}  // namespace

bool save_flwav_cache(const std::string& path, float dist) {
  if (!place_takes_file(path)) return false;
  const COUPLING_DATA& c = coupling;
  RecordWriter w(path);
  write_header(w, kFlwavId, dist);
  w.ints({grid.nmaxcellnode});
  const std::array<float, 6> p = placement();
  w.reals(p.data(), 6);
  std::vector<int32_t> cells(static_cast<size_t>(grid.nmaxcellnode));
  std::vector<float> wgts(static_cast<size_t>(grid.nmaxcellnode));
  for (int i = 1; i <= c.niw && w.ok(); ++i) {
    for (int j = 1; j <= c.njw; ++j) {
      const int n = c.fw_cell(i, j, 0);
      for (int k = 1; k <= n; ++k) {
        cells[static_cast<size_t>(k - 1)] = file_cell_number(c.fw_cell(i, j, k));
        wgts[static_cast<size_t>(k - 1)] = c.fw_wgt(i, j, k);
      }
      w.ints({n});
      w.ints(cells.data(), n);
      w.reals(wgts.data(), n);
    }
  }
  return w.commit();
}

bool load_flwav_cache(const std::string& path, float dist) {
  COUPLING_DATA& c = coupling;
  RecordReader r(path);
  if (!r.is_open() || !header_matches(r, kFlwavId, dist, 0.001f)) return false;
  int32_t nmax = 0;
  if (!r.ints(&nmax, 1) || nmax != grid.nmaxcellnode || !placement_matches(r)) return false;

  message_block("Reading flow-to-wave interpolation coefficients");
  // Slots beyond a point's count are not in the file: they read as the builders leave them.
  c.fw_cell.fill(0);
  c.fw_wgt.fill(0.0f);
  std::vector<int32_t> cells(static_cast<size_t>(nmax));
  std::vector<float> wgts(static_cast<size_t>(nmax));
  const std::vector<int> cell_of = cells_in_file_order();
  for (int i = 1; i <= c.niw; ++i) {
    for (int j = 1; j <= c.njw; ++j) {
      int32_t n = 0;
      if (!r.ints(&n, 1) || n < 0 || n > nmax) return false;
      if (!r.ints(cells.data(), n) || !r.reals(wgts.data(), n)) return false;
      for (int k = 1; k <= n; ++k)
        if (cells[static_cast<size_t>(k - 1)] < 1 || cells[static_cast<size_t>(k - 1)] > grid.ncellsD) return false;
      c.fw_cell(i, j, 0) = n;
      for (int k = 1; k <= n; ++k) {
        c.fw_cell(i, j, k) = cell_of[static_cast<size_t>(cells[static_cast<size_t>(k - 1)])];
        c.fw_wgt(i, j, k) = wgts[static_cast<size_t>(k - 1)];
      }
    }
  }
  return true;
}

bool save_wavfl_cache(const std::string& path, float dist) {
  if (!place_takes_file(path)) return false;
  const COUPLING_DATA& c = coupling;
  RecordWriter w(path);
  write_header(w, kWavflId, dist);
  const std::array<float, 6> p = placement();
  w.reals(p.data(), 6);
  const std::vector<int> cell_of = cells_in_file_order();
  for (int f = 1; f <= grid.ncellsD && w.ok(); ++f) {
    const int cell = cell_of[static_cast<size_t>(f)];
    w.ints({c.wf_ij(cell, 1), c.wf_ij(cell, 2)});
    w.reals({c.wf_wgt(cell, 1), c.wf_wgt(cell, 2), c.wf_wgt(cell, 3), c.wf_wgt(cell, 4)});
  }
  return w.commit();
}

bool load_wavfl_cache(const std::string& path, float dist) {
  COUPLING_DATA& c = coupling;
  RecordReader r(path);
  if (!r.is_open() || !header_matches(r, kWavflId, dist, 0.0001f) || !placement_matches(r)) return false;

  message_block("Reading wave-to-flow interpolation coefficients");
  c.wf_ij.fill(0);
  c.wf_wgt.fill(0.0f);
  const std::vector<int> cell_of = cells_in_file_order();
  for (int f = 1; f <= grid.ncellsD; ++f) {
    const int cell = cell_of[static_cast<size_t>(f)];
    int32_t ij[2];
    float wgt[4];
    if (!r.ints(ij, 2) || !r.reals(wgt, 4)) return false;
    // Below 1 means no stencil; above the grid can only be damage.
    if (ij[0] > c.niw || ij[1] > c.njw) return false;
    c.wf_ij(cell, 1) = ij[0];
    c.wf_ij(cell, 2) = ij[1];
    for (int k = 1; k <= 4; ++k) c.wf_wgt(cell, k) = wgt[k - 1];
  }
  return true;
}

// Flow-to-wave lists. The automatic distance, 2 sqrt of the mean cell area, is settled before the
// cache is looked at, since the cache is checked against it.
void INTPCOEF_FLWAV_CACHE() {
  COUPLING_DATA& c = coupling;
  STEERING_SETTINGS& s = steering;
  if (s.iflowextrap == 2) s.flowextrapdist = 2.0f * std::sqrt(grid.areaavg);
  const float dist = s.flowextrapdist;

  if (file_exists(c.flwav_file)) {
    if (load_flwav_cache(c.flwav_file, dist)) return;
    remove_file(c.flwav_file);
  }

  message_block("Calculating flow-to-wave interpolation coefficients", &dist);
  // A body read that failed half-way leaves nothing behind.
  c.fw_cell.fill(0);
  c.fw_wgt.fill(0.0f);
  if (grid.nregcells > 0) {
    INTPCOEF_FLOW2WAVE(grid.ncells, grid.ncellsD, grid.nmaxfaces, grid.xorigin, grid.yorigin, grid.gridangle, grid.x,
                       grid.y, grid.dx, grid.dy, grid.cell2cell, grid.idirface, grid.ncface, c.niw, c.njw, c.xw0,
                       c.yw0, c.anglew, c.xw, c.yw, dist, bnd.nbndstr, bnd.bndstr, c.fw_cell, c.fw_wgt);
  } else if (grid.npolycells > 0) {
    INTPCOEF_FLOW2WAVE_POLY(grid.ncells, grid.ncellsD, grid.nmaxfaces, grid.x, grid.y, grid.ncface, grid.cell2cell,
                            grid.nnodes, grid.nmaxcellnode, grid.nncell, grid.node2cell, c.niw, c.njw, c.xw0, c.yw0,
                            c.anglew, c.xw, c.yw, dist, c.fw_cell, c.fw_wgt);
  }

  message_block("Saving flow-to-wave interpolation coefficients");
  if (!save_flwav_cache(c.flwav_file, dist)) warn_not_saved(c.flwav_file);
}

// Wave-to-flow stencils; the automatic distance is twice the largest wave cell size.
void INTPCOEF_WAVFL_CACHE() {
  COUPLING_DATA& c = coupling;
  STEERING_SETTINGS& s = steering;
  if (s.iwaveextrap == 2) {
    float dmax = 0.0f;
    for (int i = 1; i <= c.dxw.size(); ++i) dmax = std::max(dmax, c.dxw(i));
    for (int j = 1; j <= c.dyw.size(); ++j) dmax = std::max(dmax, c.dyw(j));
    s.waveextrapdist = 2.0f * dmax;
  }
  const float dist = s.waveextrapdist;

  if (file_exists(c.wavfl_file)) {
    if (load_wavfl_cache(c.wavfl_file, dist)) return;
    remove_file(c.wavfl_file);
  }

  message_block("Calculating wave-to-flow interpolation coefficients", &dist);
  c.wf_ij.fill(0);
  c.wf_wgt.fill(0.0f);
  if (grid.nregcells > 0) {
    INTPCOEF_WAVE2FLOW(c.niw, c.njw, c.xw0, c.yw0, c.anglew, c.xw, c.yw, c.dxw, c.dyw, grid.ncells, grid.ncellsD,
                       grid.xorigin, grid.yorigin, grid.gridangle, grid.x, grid.y, dist, c.wf_ij, c.wf_wgt);
  } else if (grid.npolycells > 0) {
    INTPCOEF_WAVE2FLOW_POLY(c.niw, c.njw, c.xw0, c.yw0, c.anglew, c.xw, c.yw, c.dxw, c.dyw, grid.ncellsD, grid.ncells,
                            grid.x, grid.y, dist, c.wf_ij, c.wf_wgt);
  }

  message_block("Saving wave-to-flow interpolation coefficients");
  if (!save_wavfl_cache(c.wavfl_file, dist)) warn_not_saved(c.wavfl_file);
}

}  // namespace tav
