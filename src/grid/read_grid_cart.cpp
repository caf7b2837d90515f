// Cartesian OLVA grid reader. The grid file holds, for ni columns by nj rows numbered with I
// fastest: "CellTypes" (> 0 active) in the group that GRID_CELL_TYPES names up to its last "/",
// "CoordsI" and "CoordsJ" (far edge of each column and row, measured from the grid origin) in the
// group named by the first component of the bathymetry path, and the bathymetry (depths, positive
// down) as step 1 of the scalar dataset group at that path.
//
// Active cells are numbered in full-grid order; every open face (grid edge or inactive
// neighbour) gets a dummy cell one cell size across it, created per cell in N, E, S, W order.
// Every file access is checked: a grid that cannot be read whole is never run.
#include <cstdint>
#include <cmath>
#include <string>
#include <vector>

#include "core/console.h"
#include "core/fortran_format.h"
#include "core/stop.h"
#include "core/text.h"
#include "datafile/olva.h"
#include "grid/grid.h"
#include "grid/grid_internal.h"
#include "services/pause_return.h"

namespace tav {

namespace {

// The group at `path` ("" is the root); stops naming it when the file lacks it.
hid_t open_group(hid_t file, const std::string& path, const std::string& file_name) {
  hid_t g = -1;
  if (ovOpenGroup(file, path.empty() ? "/" : path, g) < 0)
    fatal_stop(Channel::Both, {"ERROR: Could not open group " + (path.empty() ? std::string("/") : path),
                               "  Grid file: " + file_name});
  return g;
}

int dataset_count(hid_t group, const std::string& group_path, const char* name, const std::string& file) {
  int n = 0;
  const int r = ovGetPropertyCount(group, name, n);
  if (r == kOvBeyondFile)
    fatal_stop(Channel::Both,
               {"ERROR: " + group_path + name + " declares more values than the file holds", "  Grid file: " + file});
  if (r < 0) fatal_stop(Channel::Both, {"ERROR: Could not read " + group_path + name, "  Grid file: " + file});
  return n;
}

// Edge coordinates must increase from the origin: a column or row of no width has no area.
void check_edges(const Array1<float>& edges, const std::string& name, const std::string& file) {
  float prev = 0.0f;
  for (int i = 1; i <= edges.size(); ++i) {
    if (!(edges(i) > prev) || !std::isfinite(edges(i)))
      fatal_stop(Channel::Both,
                 {"ERROR: " + name + " does not increase at position " + std::to_string(i), "  Grid file: " + file});
    prev = edges(i);
  }
}

struct CartFile {
  Array1<int> celltypes;
  Array1<float> coordsi, coordsj, depth;
};

void read_file(CartFile& c) {
  const std::string file = rtrim(grid.gridfile);
  OvFileCloser closer;
  hid_t fid = -1;
  if (ovOpenFile(file, true, fid) < 0) {
    fatal_stop(Channel::Both, {"ERROR: Could not open grid file: " + file});
  }
  closer.file = fid;

  const std::string ctpath = rtrim(grid.celltypesdset);
  const std::string dpath = rtrim(grid.depthdset);
  const size_t last = ctpath.rfind('/');
  const std::string ctgroup = last == std::string::npos ? "" : ctpath.substr(0, last + 1);
  const size_t first = dpath.find('/');
  const std::string cogroup = first == std::string::npos ? "" : dpath.substr(0, first + 1);

  if (dpath.empty())
    fatal_stop(Channel::Both,
               {"ERROR: No bathymetry dataset given (card BATHYMETRY_DATASET)", "  Grid file: " + file});
  const hid_t gct = open_group(fid, ctgroup, file);
  grid.ncellsfull = dataset_count(gct, ctgroup, "CellTypes", file);
  const hid_t gco = open_group(fid, cogroup, file);
  grid.ni = dataset_count(gco, cogroup, "CoordsI", file);
  grid.nj = dataset_count(gco, cogroup, "CoordsJ", file);

  if (static_cast<std::int64_t>(grid.ni) * grid.nj != grid.ncellsfull) {
    fatal_stop(Channel::Both,
               {"MAPPING ERROR: Grid structure is not understood by this code",
                "ERROR: " + ctgroup + "CellTypes has " + std::to_string(grid.ncellsfull) + " values for " +
                    std::to_string(grid.ni) + " columns (" + cogroup + "CoordsI) by " + std::to_string(grid.nj) +
                    " rows (" + cogroup + "CoordsJ)",
                "  Grid file: " + file},
               kPressAnyKeyAtMargin);
  }
  const int n = grid.ncellsfull;
  c.coordsi.resize(grid.ni);
  c.coordsj.resize(grid.nj);
  c.depth.resize(n);
  c.celltypes.resize(n);
  if (n == 0) return;  // nothing to read: the grid has no active cell

  if (ovReadFloatProperty(gco, "CoordsI", grid.ni, c.coordsi.data()) < 0)
    fatal_stop(Channel::Both, {"ERROR: Could not read " + cogroup + "CoordsI", "  Grid file: " + file});
  if (ovReadFloatProperty(gco, "CoordsJ", grid.nj, c.coordsj.data()) < 0)
    fatal_stop(Channel::Both, {"ERROR: Could not read " + cogroup + "CoordsJ", "  Grid file: " + file});

  hid_t gdepth = -1;
  if (ovOpenGroup(fid, dpath, gdepth) < 0)
    fatal_stop(Channel::Both, {"ERROR: Could not open bathymetry dataset " + dpath, "  Grid file: " + file});
  int nvalues = 0;
  const int r = ovGetNumValues(gdepth, nvalues);
  if (r == kOvBeyondFile)
    fatal_stop(Channel::Both, {"ERROR: Bathymetry dataset " + dpath + " declares more values than the file holds",
                               "  Grid file: " + file});
  if (r < 0)
    fatal_stop(Channel::Both, {"ERROR: Could not read bathymetry dataset " + dpath, "  Grid file: " + file});
  if (nvalues != n) {
    fatal_stop(Channel::Both, {"ERROR: Bathymetry dataset " + dpath + " has " + std::to_string(nvalues) +
                                   " values for " + std::to_string(n) + " grid cells",
                               "  Grid file: " + file});
  }
  if (ovReadScalarStep(gdepth, 1, n, c.depth.data()) < 0)
    fatal_stop(Channel::Both, {"ERROR: Could not read bathymetry dataset " + dpath, "  Grid file: " + file});
  if (ovReadIntProperty(gct, "CellTypes", n, c.celltypes.data()) < 0)
    fatal_stop(Channel::Both, {"ERROR: Could not read " + ctgroup + "CellTypes", "  Grid file: " + file});

  check_edges(c.coordsi, "CoordsI", file);
  check_edges(c.coordsj, "CoordsJ", file);
  // A NaN or infinite depth of an active cell would spread through every equation unseen.
  for (int m = 1; m <= n; ++m) {
    if (c.celltypes(m) > 0 && !std::isfinite(c.depth(m)))
      fatal_stop(Channel::Both,
                 {"ERROR: Depth of cell " + std::to_string(m) + " in " + dpath + " is not a finite number",
                  "  Grid file: " + file});
  }
}

}  // namespace

void READ_GRID_CART() {
  grid.nmaxfaces = 4;
  grid.nmaxfacesx = 2;
  grid.nmaxfacesy = 2;
  // The set-up comes here when the telescoping file does not exist.
  if (grid.telfile_card) {
    fatal_stop(Channel::Both, {"ERROR: Telescoping grid file not found: " + rtrim(grid.telfile)});
  }

  CartFile c;
  read_file(c);
  const int ni = grid.ni, nj = grid.nj;
  auto active = [&](int i, int j) { return c.celltypes((j - 1) * ni + i) > 0; };

  // Active and dummy cells.
  int ncells = 0, ndummy = 0;
  for (int j = 1; j <= nj; ++j) {
    for (int i = 1; i <= ni; ++i) {
      if (!active(i, j)) continue;
      ++ncells;
      ndummy += (j == nj || !active(i, j + 1)) + (i == ni || !active(i + 1, j)) +
                (j == 1 || !active(i, j - 1)) + (i == 1 || !active(i - 1, j));
    }
  }
  grid.ncells = ncells;
  grid.ncellsD = ncells + ndummy;
  check_active_cells(grid.gridfile);

  allocate_cell_arrays();
  grid.icol.resize(grid.ncellsD);
  grid.jrow.resize(grid.ncellsD);
  grid.indmap.resize(grid.ncellsfull);
  grid.idmap.resize(grid.ncellsfull);

  // A grid longer in x than in y is numbered column by column: a run of consecutive cells then
  // spans the short side, so the threads' contiguous shares and the factors' blocks meet along
  // short borders. Files keep the grid's row-by-row order (filenum).
  const bool by_columns = ni > nj;
  int k = 0;
  const int nouter = by_columns ? ni : nj, ninner = by_columns ? nj : ni;
  for (int outer = 1; outer <= nouter; ++outer) {
    for (int inner = 1; inner <= ninner; ++inner) {
      const int i = by_columns ? outer : inner, j = by_columns ? inner : outer;
      const int m = (j - 1) * ni + i;
      if (!active(i, j)) continue;
      ++k;
      grid.indmap(m) = k;
      grid.idmap(k) = m;
      grid.icol(k) = i;
      grid.jrow(k) = j;
      grid.zb(k) = 0.0f - c.depth(m);
      grid.dx(k) = i == 1 ? c.coordsi(1) : c.coordsi(i) - c.coordsi(i - 1);
      grid.dy(k) = j == 1 ? c.coordsj(1) : c.coordsj(j) - c.coordsj(j - 1);
      grid.x(k) = c.coordsi(i) - 0.5f * grid.dx(k);
      grid.y(k) = c.coordsj(j) - 0.5f * grid.dy(k);
    }
  }

  // The active cells row by row, the order files keep; the dummy cells take their numbers in it.
  std::vector<int> by_rows;
  by_rows.reserve(static_cast<size_t>(ncells));
  for (int m = 1; m <= grid.ncellsfull; ++m)
    if (grid.indmap(m) != 0) by_rows.push_back(grid.indmap(m));
  if (by_columns) {
    grid.filenum.resize(grid.ncellsD);
    for (int d = 1; d <= grid.ncellsD; ++d) grid.filenum(d) = d;
    for (size_t r = 0; r < by_rows.size(); ++r) grid.filenum(by_rows[r]) = static_cast<int>(r) + 1;
  }

  for (int kk = 1; kk <= ncells; ++kk) {
    const int i = grid.icol(kk), j = grid.jrow(kk);
    if (j < nj && active(i, j + 1)) grid.cell2cell(kk, 1) = grid.indmap(j * ni + i);
    if (i < ni && active(i + 1, j)) grid.cell2cell(kk, 2) = grid.indmap((j - 1) * ni + i + 1);
    if (j > 1 && active(i, j - 1)) grid.cell2cell(kk, 3) = grid.indmap((j - 2) * ni + i);
    if (i > 1 && active(i - 1, j)) grid.cell2cell(kk, 4) = grid.indmap((j - 1) * ni + i - 1);
  }

  // Dummy cells: one cell size across each open face, the owner's size and bed.
  const float offx[5] = {0.0f, 0.0f, 1.0f, 0.0f, -1.0f};
  const float offy[5] = {0.0f, 1.0f, 0.0f, -1.0f, 0.0f};
  int d = ncells;
  for (const int kk : by_rows) {
    for (int f = 1; f <= 4; ++f) {
      if (grid.cell2cell(kk, f) != 0) continue;
      ++d;
      grid.cell2cell(kk, f) = d;
      grid.cell2cell(d, grid.iopface(f)) = kk;
      grid.dx(d) = grid.dx(kk);
      grid.dy(d) = grid.dy(kk);
      grid.zb(d) = grid.zb(kk);
      grid.x(d) = grid.x(kk) + offx[f] * grid.dx(kk);
      grid.y(d) = grid.y(kk) + offy[f] * grid.dy(kk);
    }
  }

  grid.ncface.fill(4);
  for (int kk = 1; kk <= ncells; ++kk)
    for (int f = 1; f <= 4; ++f) grid.idirface(kk, f) = f;

  for (const int kk : by_rows) {
    bool isolated = true;
    for (int f = 1; f <= 4; ++f) isolated = isolated && grid.cell2cell(kk, f) > ncells;
    // An active cell whose four neighbours are all dummy cells.
    if (isolated) {
      both("ERROR: Invalid ocean cell at i=" + fmt_I(grid.icol(kk), 6) + " j=" + fmt_I(grid.jrow(kk), 6));
      PAUSE_RETURN("");
      stop_run("", true);
    }
  }
}

}  // namespace tav
