// The met grid and its coefficients to the flow cells.
//
// The met grid comes from the first Oceanweather header (a regular latitude-longitude grid whose
// row 1 is the northernmost), from the global blended grid, or from the cards; its points are
// then placed from that origin and spacing or read from an XY file, and converted into the flow
// grid's projection when their coordinate system differs.
//
// Finding the met cell of every flow cell is a search over the met grid; its result is kept in
// "Intpcoef_wndfl.bin" (sequential little-endian records: version 4; ncells, ncellsD, nrowwind,
// ncolwind; then per cell its met cell and its four weights) and reused while the counts match.
// Anything else in that place (another version, other counts, a short or damaged file) is
// replaced; the new file is written under a temporary name and renamed when complete. (Caches of
// version 3 placed a cell centre just outside a met cell at its mirror image inside.)
#include <array>
#include <cmath>
#include <string>
#include <string_view>
#include <vector>

#include "core/console.h"
#include "core/fortran_format.h"
#include "core/platform.h"
#include "core/record_file.h"
#include "core/stop.h"
#include "core/text.h"
#include "core/text_input.h"
#include "grid/grid.h"
#include "met/met.h"
#include "met/met_fields.h"
#include "numerics/intp_curvilinear.h"
#include "projection/proj_convert.h"
#include "services/paths.h"
#include "services/run_records.h"

namespace tav {

namespace {

constexpr int32_t kCacheVersion = 4;

[[noreturn]] void unreadable(const std::string& file, int line) {
  fatal_stop(Channel::Both, {"ERROR: Could not read " + file + ", line " + std::to_string(line)});
}

// A six-character real of an Oceanweather header: without a decimal point the last four digits
// are decimals. Blanks are ignored; a field with no digit is unreadable.
bool owi_real(const std::string& field, float& v) {
  std::string s;
  for (char c : field)
    if (c != ' ') s += c;
  if (s.empty()) return false;
  if (s.find_first_of(".eEdD") != std::string::npos) return parse_fortran_real(s, v);
  long long n = 0;
  if (!parse_fortran_int(s, n)) return false;
  v = static_cast<float>(static_cast<double>(n) / 1e4);
  return true;
}

std::string cols(const std::string& rec, size_t first, size_t last) {
  std::string f = first <= rec.size() ? rec.substr(first - 1, last - first + 1) : std::string();
  f.resize(last - first + 1, ' ');
  return f;
}

// Rows, columns, spacings and the south-west corner from the first header; the title line first.
void owi_grid(const std::string& file) {
  WIND_DATA& w = wind;
  TextUnit u;
  std::string title, h;
  if (!u.open(file) || !u.read_record(title)) unreadable(file, 1);
  if (!u.read_record(h)) unreadable(file, 2);
  float dx = 0.0f, dy = 0.0f, swlat = 0.0f, swlon = 0.0f;
  if (!read_fixed_int(cols(h, 6, 9), w.nrowwind) || !read_fixed_int(cols(h, 16, 19), w.ncolwind) ||
      !owi_real(cols(h, 23, 28), dx) || !owi_real(cols(h, 32, 37), dy) || !owi_real(cols(h, 44, 49), swlat) ||
      !owi_real(cols(h, 58, 63), swlon))
    unreadable(file, 2);
  w.dxwind = dx;
  w.dywind = dy;
  w.xwind0 = swlon;
  w.ywind0 = static_cast<float>(w.nrowwind - 1) * dy + swlat;
}

// Latitude and longitude on NAD83.
void geographic(PROJECTION_REC& p) {
  p.hdatum = 1;
  p.hsystem = 0;
  p.hzone = 0;
  p.hunits = 4;
  p.vdatum = 9;
  p.vunits = 2;
  p.voffset = 0.0f;
}

void read_xy_file() {
  WIND_DATA& w = wind;
  if (!is_blank(run_files.flowdir)) w.windxyfile = path_in_flowdir(w.windxyfile, run_files.flowdir);
  const std::string name = rtrim(w.windxyfile);
  if (!file_exists(name)) fatal_stop(Channel::Console, {"ERROR: Wind location file: " + name + " not found"});
  TextUnit u;
  if (!u.open(name)) unreadable(name, 1);
  for (int i = 1; i <= w.nrowwind; ++i) {
    for (int j = 1; j <= w.ncolwind; ++j) {
      const int line = u.position() + 1;
      if (u.at_eof()) unreadable(name, line);
      ListReader r(u);
      r.read(w.xwind(i, j)).read(w.ywind(i, j));
      if (!r.ok() || !std::isfinite(w.xwind(i, j)) || !std::isfinite(w.ywind(i, j))) unreadable(name, line);
    }
  }
}

void dump_points() {
  const WIND_DATA& w = wind;
  std::string text;
  for (int i = 1; i <= w.nrowwind; ++i)
    for (int j = 1; j <= w.ncolwind; ++j)
      text += list_item(w.xwind(i, j)) + list_item(w.ywind(i, j)) + list_item(0.0f) + "\n";
  if (!write_file_atomically("wind_grid.xyz", text)) con("WARNING: Could not write wind_grid.xyz");
}

}  // namespace

void MET_GRID_INIT() {
  WIND_DATA& w = wind;
  if (w.WINDFIELD_TYPE == 0) {
    owi_grid(rtrim(w.windfile));
    geographic(w.windproj);
  } else if (w.WINDFIELD_TYPE == 1) {
    w.nrowwind = kBlendedRows;
    w.ncolwind = kBlendedCols;
    w.ywind0 = 89.75f;
    w.xwind0 = 0.0f;
    w.dywind = w.dxwind = 0.25f;
    geographic(w.windproj);
  }
  if (w.nrowwind <= 0 || w.ncolwind <= 0)
    fatal_stop(Channel::Console, {"ERROR: Must specify wind grid size"}, kPressAnyKeyAtMargin);

  w.xwind.resize(w.nrowwind, w.ncolwind);
  w.ywind.resize(w.nrowwind, w.ncolwind);
  if (w.windxyflag) {
    read_xy_file();
  } else {
    for (int j = 1; j <= w.ncolwind; ++j)
      for (int i = 1; i <= w.nrowwind; ++i) {
        w.xwind(i, j) = w.xwind0 + static_cast<float>(j - 1) * w.dxwind;
        w.ywind(i, j) = w.ywind0 - static_cast<float>(i - 1) * w.dywind;
      }
  }

  // Only the coordinate system is compared: zone, units and datum are the conversion's business.
  if (w.windproj.hsystem != grid.gridproj.hsystem) {
    const int n = w.nrowwind * w.ncolwind;
    Array1<float> x(n), y(n);
    int k = 0;
    for (int i = 1; i <= w.nrowwind; ++i)
      for (int j = 1; j <= w.ncolwind; ++j) {
        ++k;
        x(k) = w.xwind(i, j);
        y(k) = w.ywind(i, j);
      }
    PROJ_CONVERT(w.windproj, grid.gridproj, n, x, y);
    k = 0;
    for (int i = 1; i <= w.nrowwind; ++i)
      for (int j = 1; j <= w.ncolwind; ++j) {
        ++k;
        w.xwind(i, j) = x(k);
        w.ywind(i, j) = y(k);
      }
  }
  if (run_control.debugmode) dump_points();
}

namespace {

bool load_cache(const std::string& path) {
  WIND_DATA& w = wind;
  RecordReader r(path);
  int32_t version = 0;
  std::array<int32_t, 4> counts{};
  if (!r.is_open() || !r.ints(&version, 1) || version != kCacheVersion || !r.ints(counts.data(), 4)) return false;
  if (counts != std::array<int32_t, 4>{grid.ncells, grid.ncellsD, w.nrowwind, w.ncolwind}) return false;
  // Cells in the files' order (cells_in_file_order), whatever the program's own.
  const std::vector<int> cell_of = cells_in_file_order();
  for (int f = 1; f <= grid.ncellsD; ++f) {
    const int i = cell_of[static_cast<size_t>(f)];
    int32_t rc[2];
    float wgt[4];
    if (!r.ints(rc, 2) || !r.reals(wgt, 4)) return false;
    // A met cell outside the grid can only be damage; 0 and 0 is no cell.
    const bool none = rc[0] == 0 && rc[1] == 0;
    if (!none && (rc[0] < 1 || rc[0] >= w.nrowwind || rc[1] < 1 || rc[1] >= w.ncolwind)) return false;
    w.iwndcell(i, 1) = rc[0];
    w.iwndcell(i, 2) = rc[1];
    w.wndwgt(i, 1, 1) = wgt[0];
    w.wndwgt(i, 2, 1) = wgt[1];
    w.wndwgt(i, 1, 2) = wgt[2];
    w.wndwgt(i, 2, 2) = wgt[3];
  }
  return true;
}

bool save_cache(const std::string& path) {
  const WIND_DATA& w = wind;
  if (!output_place_problem(path).empty()) return false;
  RecordWriter f(path);
  f.ints({kCacheVersion});
  f.ints({grid.ncells, grid.ncellsD, w.nrowwind, w.ncolwind});
  const std::vector<int> cell_of = cells_in_file_order();
  for (int k = 1; k <= grid.ncellsD && f.ok(); ++k) {
    const int i = cell_of[static_cast<size_t>(k)];
    f.ints({w.iwndcell(i, 1), w.iwndcell(i, 2)});
    f.reals({w.wndwgt(i, 1, 1), w.wndwgt(i, 2, 1), w.wndwgt(i, 1, 2), w.wndwgt(i, 2, 2)});
  }
  return f.commit();
}

}  // namespace

void WNDFL_INTPCOEF() {
  WIND_DATA& w = wind;
  const std::string path = rtrim(w.wndflcoeffile);
  if (file_exists(path)) {
    if (load_cache(path)) {
      both_lines({"", "Reading wind-to-flow interpolation coefficients", ""});
      return;
    }
    remove_file(path);
  }
  con("");
  con("Calculating wind-to-flow interpolation coefficients");
  con("");
  diag("");
  diag("Calculating wind-to-flow interpolation coefficients");
  // A cache refused half-way leaves nothing of its own behind.
  w.iwndcell.fill(0);
  w.wndwgt.fill(0.0f);
  INTPCOEF_WIND2FLOW(w.nrowwind, w.ncolwind, w.xwind, w.ywind, grid.ncellsD, grid.ncells, projected_x(), projected_y(),
                     w.iwndcell, w.wndwgt);
  both_lines({"", " Saving wind-to-flow interpolation coefficients", ""});
  if (!save_cache(path)) con("WARNING: Could not save interpolation coefficients: " + path);
}

}  // namespace tav
