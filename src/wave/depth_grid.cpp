// The depth grid of the wave model and the water level on it. The depth file fixes the grid (NI x
// NJ cells, their sizes) and the still-water depth, positive below the datum and clamped at 20 m
// of land; the water-level file adds a level per cell, record by record, one record per incident
// spectrum. Both files store rows from j = NJ down to 1, so that they read like a map.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "core/console.h"
#include "core/fortran_format.h"
#include "core/platform.h"
#include "core/stop.h"
#include "core/text.h"
#include "core/text_input.h"
#include "services/run_records.h"
#include "wave/wave.h"

namespace tav {

namespace {

bool steered() { return run_control.runmode == RUN_STEERING; }

// Land is held no higher than 20 m; with iwet 1 every cell shallower than 1 cm is land at -10 m.
float clamp_depth(float v) {
  v = std::max(v, -20.0f);
  if (wave.opt.iwet == 1 && v < 0.01f) v = -10.0f;
  return v;
}

void depth_row(TextUnit& u, int ni, int j, float* row) {
  const FieldRead r = wave_read_values(u, ni, row);
  if (r != FieldRead::Ok) wave_read_stop(u, "depth", "row j = " + std::to_string(j), r);
}

// Levels of 900 m or more in magnitude mark missing values. A single gap along j takes the mean
// of its neighbours (a filled value serves as the lower neighbour of the next cell); a side row
// takes the level of its neighbour row where the bed is flat across them; what is still missing
// counts as 0. Then the level is added to the depth.
void apply_water_level(int ni, int nj) {
  WAVE_STATIC_ARRAYS& w = wave;
  auto missing = [](float v) { return std::fabs(v) >= 900.0f; };
  for (int i = 1; i <= ni; ++i) {
    for (int j = 2; j <= nj - 1; ++j) {
      if (missing(w.wl_in(i, j)) && !missing(w.wl_in(i, j + 1)) && !missing(w.wl_in(i, j - 1)))
        w.wl_in(i, j) = 0.5f * (w.wl_in(i, j + 1) + w.wl_in(i, j - 1));
    }
  }
  if (nj >= 2) {
    for (int i = 1; i <= ni; ++i) {
      if (w.depth(i, 2) == w.depth(i, 1)) w.wl_in(i, 1) = w.wl_in(i, 2);
      if (w.depth(i, nj - 1) == w.depth(i, nj)) w.wl_in(i, nj) = w.wl_in(i, nj - 1);
    }
  }
  for (int j = 1; j <= nj; ++j) {
    for (int i = 1; i <= ni; ++i) {
      if (missing(w.wl_in(i, j))) w.wl_in(i, j) = 0.0f;
      w.depth(i, j) += w.wl_in(i, j);
    }
  }
}

// The first record of the water-level file: a title, a time-stamp line, then NI x NJ levels in one
// free-format read (rows j = NJ..1). A record that cannot be read whole is not applied, silently,
// and the file is not read again; a stamp line that holds no number stops the run.
void first_water_level(int ni, int nj) {
  WAVE_STATIC_ARRAYS& w = wave;
  TextUnit& u = w.wl_unit;
  u.close();
  if (steered() || !file_exists(w.files.sur) || !u.open(w.files.sur)) return;
  std::string title, stamp;
  if (!u.read_record(title) || !u.read_record(stamp)) {
    u.close();
    return;
  }
  double t = 0.0;
  ListReader r(fixlen(stamp, 150));
  r.read(t);
  if (!r.ok() || r.last_null() || r.slash_seen()) {
    both("ERROR: The time-stamp line of the water-level file " + u.path() + " (record 2) holds no number");
    stop_run("", false);
  }
  std::vector<float> v(static_cast<size_t>(ni) * static_cast<size_t>(nj));
  if (wave_read_values(u, static_cast<long long>(v.size()), v.data()) != FieldRead::Ok) {
    u.close();
    return;
  }
  size_t k = 0;
  for (int j = nj; j >= 1; --j)
    for (int i = 1; i <= ni; ++i) w.wl_in(i, j) = v[k++];
  apply_water_level(ni, nj);
}

// Cell sizes: dx everywhere, dy along j when the header gives a constant one, or the lists that
// follow the rows when dy is 999 (square cells of dx when they cannot be read whole).
void cell_sizes(TextUnit& u, int ni, int nj) {
  WAVE_STATIC_ARRAYS& w = wave;
  w.dxc.fill(w.dx);
  w.dyc.fill(w.dx);
  if (w.dy == 0.0f) return;
  if (w.dy != 999.0f) {
    w.dyc.fill(w.dy);
    wave_note("");
    wave_note(" Constant dx=" + list_item(w.dx));
    wave_note(" Constant dy=" + list_item(w.dy));
    return;
  }
  con("");
  std::vector<float> xs(static_cast<size_t>(ni)), ys(static_cast<size_t>(nj));
  auto sizes_ok = [](const std::vector<float>& s) {
    return std::all_of(s.begin(), s.end(), [](float v) { return v > 0.0f; });
  };
  const bool complete = wave_read_values(u, ni, xs.data()) == FieldRead::Ok &&
                        wave_read_values(u, nj, ys.data()) == FieldRead::Ok && sizes_ok(xs) && sizes_ok(ys);
  if (!complete) {
    con("*** Incomplete dx dy arrays ***");
    con("  So switch to square cell grid");
    return;
  }
  for (int i = 1; i <= ni; ++i) w.dxc(i) = xs[static_cast<size_t>(i - 1)];
  for (int j = 1; j <= nj; ++j) w.dyc(j) = ys[static_cast<size_t>(j - 1)];
  con(" *** Variable dx and dy arrays ***");
  if (steered()) {
    diag("");
    diag("*** Variable dx & dy arrays ***");
    diag("");
  }
}

}  // namespace

void wave_read_depth_grid() {
  WAVE_STATIC_ARRAYS& w = wave;
  TextUnit& u = w.dep_unit;
  const std::string& path = u.path();

  // Header: NI, NJ, dx and an optional dy in the first 150 characters of line 1.
  u.rewind();
  std::string head;
  const bool have = u.read_record(head);
  int ni = 0, nj = 0;
  float dx = 0.0f, dy = 0.0f;
  ListReader r(fixlen(head, 150));
  r.read(ni).read(nj).read(dx);
  if (!have || !r.ok() || r.last_null() || r.slash_seen())
    fatal_stop(Channel::Both,
               {"ERROR: Could not read NI, NJ and dx from the header of the depth file " + path + " (record 1)"}, "",
               false);
  r.read(dy);
  if (r.status() > 0)
    fatal_stop(Channel::Both,
               {"ERROR: The fourth value of the header of the depth file " + path + " is not a number"}, "", false);
  if (ni < 1 || nj < 1)
    fatal_stop(Channel::Both,
               {"ERROR: The depth file " + path + " gives a grid of NI = " + std::to_string(ni) +
                ", NJ = " + std::to_string(nj) + " cells: both must be at least 1"},
               "", false);
  if (!std::isfinite(dx) || dx <= 0.0f)
    fatal_stop(Channel::Both,
               {"ERROR: The depth file " + path + " gives a cell size dx =" + list_item(dx) + ": it must be above 0"},
               "", false);
  if (!std::isfinite(dy) || dy < 0.0f)
    fatal_stop(Channel::Both,
               {"ERROR: The depth file " + path + " gives a cell size dy =" + list_item(dy) +
                ": it must be 0, 999 or above 0"},
               "", false);

  // The rows must be there before the planes are sized by the counts: a file that cannot hold
  // them stops as its reading would, at the row where its values run out.
  if (const long long held = u.values_left(); static_cast<double>(ni) * nj > static_cast<double>(held))
    wave_read_stop(u, "depth", "row j = " + std::to_string(nj - held / ni), FieldRead::End);

  wave_alloc(ni, nj);
  w.NI = ni;
  w.NJ = nj;
  w.nij_exchanged = false;
  w.dx = dx;
  w.dy = dy;

  // Rows j = NJ..1. Column 1's statistics see the values as read, the grid's after the clamps.
  w.dmax = 0.0f;
  w.dbmax = 0.0f;
  w.dmin = 10000.0f;
  w.dbmin = 10000.0f;
  std::vector<float> row(static_cast<size_t>(ni));
  for (int j = nj; j >= 1; --j) {
    depth_row(u, ni, j, row.data());
    w.dbmax = std::max(w.dbmax, row[0]);
    w.dbmin = std::min(w.dbmin, row[0]);
    for (int i = 1; i <= ni; ++i) {
      const float v = clamp_depth(row[static_cast<size_t>(i - 1)]);
      w.depth(i, j) = v;
      w.dmax = std::max(w.dmax, v);
      w.dmin = std::min(w.dmin, v);
    }
  }
  w.hcut = w.dmax > 3.0f ? 0.05f : 0.001f;
  w.hlim = 0.78f * w.dbmax;
  w.depth0 = w.depth;

  first_water_level(ni, nj);
  for (int j = 1; j <= nj; ++j)
    for (int i = 1; i <= ni; ++i) w.wlev(i, j) = w.wl_in(i, j);

  cell_sizes(u, ni, nj);
  u.close();
  w.xlen = 0.0f;
  w.ylen = 0.0f;
  for (int i = 1; i <= ni; ++i) w.xlen += w.dxc(i);
  for (int j = 1; j <= nj; ++j) w.ylen += w.dyc(j);
}

void wave_depth_of_spectrum() {
  WAVE_STATIC_ARRAYS& w = wave;
  // The grid's own frame: the planes of that frame hold exactly NI x NJ cells.
  const int ni = w.depth.size1(), nj = w.depth.size2();
  if (steered()) {
    // The flow model marks dry cells with a level below -900: their level counts as 0.
    for (int j = 1; j <= nj; ++j) {
      for (int i = 1; i <= ni; ++i) {
        const float wl = w.wlev(i, j) < -900.0f ? 0.0f : w.wlev(i, j);
        w.wl_in(i, j) = wl;
        w.depth(i, j) = w.depth0(i, j) + wl;
      }
    }
    return;
  }
  if (w.spec_count < 2) return;
  TextUnit& u = w.wl_unit;
  if (!u.is_open()) {
    w.wl_in.fill(0.0f);
    return;
  }
  // A record is its stamp line, then per row j = NJ..1 a depth row (read again from the depth
  // file) and a level row. It is applied only when read whole: a record cut short leaves the
  // depth and level of the last one, and the file is not read again.
  std::string stamp;
  if (!u.read_record(stamp)) return;
  double t = 0.0;
  ListReader r(fixlen(stamp, 150));
  r.read(t);
  if (!r.ok() || r.last_null() || r.slash_seen()) {
    u.close();
    return;
  }
  TextUnit d;
  if (!d.open(w.files.dep)) {
    both("ERROR: Could not open the depth file " + w.files.dep);
    stop_run("", false);
  }
  std::string head;
  d.read_record(head);
  const size_t n = static_cast<size_t>(ni) * static_cast<size_t>(nj);
  std::vector<float> dep(n), wl(n);
  for (int j = nj; j >= 1; --j) {
    const size_t k = static_cast<size_t>(nj - j) * static_cast<size_t>(ni);
    depth_row(d, ni, j, &dep[k]);
    if (wave_read_values(u, ni, &wl[k]) != FieldRead::Ok) {
      u.close();
      return;
    }
  }
  for (int j = nj; j >= 1; --j) {
    const size_t k = static_cast<size_t>(nj - j) * static_cast<size_t>(ni);
    for (int i = 1; i <= ni; ++i) {
      w.depth(i, j) = clamp_depth(dep[k + static_cast<size_t>(i - 1)]);
      w.wl_in(i, j) = wl[k + static_cast<size_t>(i - 1)];
    }
  }
  apply_water_level(ni, nj);
}

}  // namespace tav
