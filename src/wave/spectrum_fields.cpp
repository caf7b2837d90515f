// The per-cell fields an incident spectrum is marched with, loaded in the marching frame: bottom
// friction (option 3 converted to f^2 / max(0.3, d)^(1/3)) and mud; the current, from the flow
// model in a steered run or from the current file, with its corrections and its values at the
// cell corners; the wind field with its statistics; and the block cells a user closes to waves.
// Every field file is in the simulation grid's frame: a grid cell (I, J) lands on the local cell
// the orientation map gives, and a vector pair (us, vs) turns with the frame.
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

// The grid's own counts (the exchange planes hold exactly them).
int grid_ni() { return wave.depth.size1(); }
int grid_nj() { return wave.depth.size2(); }

// A vector (us, vs) of the simulation grid in the marching frame `code`.
void turn_vector(int code, float us, float vs, float& u, float& v) {
  switch (code) {
    case 1: u = vs; v = -us; break;
    case 2: u = -us; v = -vs; break;
    case 3: u = -vs; v = us; break;
    default: u = us; v = vs;
  }
}

// Reads a field of the simulation grid (rows J = NJ..1, `per` values per cell) from u and hands
// each cell's values to put(i, j, values) at its local cell. A short or bad row is returned.
template <typename Put>
FieldRead read_grid_field(TextUnit& u, int per, Put put, int& bad_row) {
  const int ni = grid_ni(), nj = grid_nj();
  std::vector<float> row(static_cast<size_t>(ni * per));
  for (int J = nj; J >= 1; --J) {
    const FieldRead r = wave_read_values(u, ni * per, row.data());
    if (r != FieldRead::Ok) {
      bad_row = J;
      return r;
    }
    for (int I = 1; I <= ni; ++I) {
      const CellIJ c = orient_to_frame(wave.grid_orient, I, J, ni, nj);
      put(c.i, c.j, &row[static_cast<size_t>((I - 1) * per)]);
    }
  }
  return FieldRead::Ok;
}

// A pass in the frame turned half a turn keeps the fields of pass 1, moved with the frame.
void turn_half(Array2<float>& p) {
  const int ni = wave.NI, nj = wave.NJ;
  for (int j = 1; j <= nj; ++j) {
    for (int i = 1; i <= ni; ++i) {
      const int i2 = ni + 1 - i, j2 = nj + 1 - j;
      if (j < j2 || (j == j2 && i < i2)) std::swap(p(i, j), p(i2, j2));
    }
  }
}

// Pass 2 marches in the frame of pass 1 turned half a turn: its vector field moves with the frame
// and both components change sign.
void half_turn_vectors(Array2<float>& u, Array2<float>& v) {
  turn_half(u);
  turn_half(v);
  for (int j = 1; j <= wave.NJ; ++j) {
    for (int i = 1; i <= wave.NI; ++i) {
      u(i, j) = -u(i, j);
      v(i, j) = -v(i, j);
    }
  }
}

// The leading integer of a field's index line; false when it has none.
bool index_line(TextUnit& u, long long& index) {
  std::string rec;
  if (!u.read_record(rec)) return false;
  ListReader r(fixlen(rec, 180));
  r.read(index);
  return r.ok() && !r.last_null() && !r.slash_seen();
}

void current_from_flow() {
  WAVE_STATIC_ARRAYS& w = wave;
  const int ni = grid_ni(), nj = grid_nj();
  for (int J = 1; J <= nj; ++J) {
    for (int I = 1; I <= ni; ++I) {
      const CellIJ c = orient_to_frame(w.grid_orient, I, J, ni, nj);
      // A dry flow cell (below -900) has no current.
      const float us = w.flowu(I, J) < -900.0f ? 0.0f : w.flowu(I, J);
      const float vs = w.flowv(I, J) < -900.0f ? 0.0f : w.flowv(I, J);
      turn_vector(w.grid_orient, us, vs, w.curu(c.i, c.j), w.curv(c.i, c.j));
    }
  }
}

void current_from_file() {
  WAVE_STATIC_ARRAYS& w = wave;
  WAVE_OPTIONS& o = w.opt;
  TextUnit& u = w.cur_unit;
  const std::string& path = w.files.curr;
  if (w.spec_count == 1 || o.icur >= 2 || !u.is_open()) {
    if (!u.open(path)) fatal_stop(Channel::Both, {"ERROR: Could not open the current file " + path}, "", false);
    int ni = 0, nj = 0;
    ListReader r(u);
    r.read(ni).read(nj);
    if (!r.ok() || r.last_null() || r.slash_seen() || ni != grid_ni() || nj != grid_nj()) {
      con(" current field size does not match depth grid size");
      fatal_stop(Channel::Both,
                 {"ERROR: The current file " + path + " is not made for the grid of NI = " +
                  std::to_string(grid_ni()) + ", NJ = " + std::to_string(grid_nj()) + " cells"},
                 "", false);
    }
  }
  long long index = 0;
  if (!index_line(u, index))
    fatal_stop(Channel::Both,
               {"ERROR: Could not read the index line of a field of the current file " + path + " at record " +
                std::to_string(u.position())},
               "", false);
  con(" Current Index =" + list_item(index));
  con("");
  int bad_row = 0;
  const FieldRead r = read_grid_field(u, 2, [&](int i, int j, const float* v) {
    turn_vector(w.grid_orient, v[0], v[1], w.curu(i, j), w.curv(i, j));
  }, bad_row);
  if (r != FieldRead::Ok) wave_read_stop(u, "current", "row J = " + std::to_string(bad_row), r);
  if (o.igrav >= 1) {
    for (int j = 1; j <= w.NJ; ++j) {
      for (int i = 1; i <= w.NI; ++i) {
        w.curu(i, j) *= 1.2f;
        w.curv(i, j) *= 1.2f;
      }
    }
  }
  // The next field's index line, read ahead: the end of the file starts every later spectrum
  // from the first field again.
  std::string rec;
  if (!u.read_record(rec)) {
    u.close();
    o.icur = 3;
    return;
  }
  u.backspace();
  long long next = 0;
  if (!index_line(u, next)) {
    con("Current Input Index Error");
    fatal_stop(Channel::Both,
               {"ERROR: The index line at record " + std::to_string(u.position()) + " of the current file " + path +
                " holds no field index"},
               "", false);
  }
  u.backspace();
}

// Current along the lateral rows follows the row inside where the bed is flat across them; on a
// frictional bed a current across the marching axis stronger than along it turns against the waves.
void correct_current() {
  WAVE_STATIC_ARRAYS& w = wave;
  const int NI = w.NI, NJ = w.NJ;
  if (NJ >= 2) {
    for (int i = 1; i <= NI; ++i) {
      if (std::fabs(w.dep(i, 1) - w.dep(i, 2)) < 0.01f && std::fabs(w.curv(i, 1) - w.curv(i, 2)) > 0.01f)
        w.curv(i, 1) = w.curv(i, 2);
      if (std::fabs(w.dep(i, NJ) - w.dep(i, NJ - 1)) < 0.01f && std::fabs(w.curv(i, NJ) - w.curv(i, NJ - 1)) > 0.01f)
        w.curv(i, NJ) = w.curv(i, NJ - 1);
    }
  }
  if (w.hsin >= 0.002f && w.grid_orient == 0 && w.fricmax >= 0.01f) {
    for (int j = 1; j <= NJ; ++j)
      for (int i = 1; i <= NI; ++i)
        if (std::fabs(w.curv(i, j)) > std::fabs(w.curu(i, j))) w.curu(i, j) = -std::fabs(w.curv(i, j));
  }
}

// Corner (i, j) is the lower-left corner of cell (i, j): the mean of the cells around it.
void corner_values(const Array2<float>& c, Array2<float>& k) {
  const int NI = wave.NI, NJ = wave.NJ;
  k(1, 1) = c(1, 1);
  k(1, NJ + 1) = c(1, NJ);
  k(NI + 1, 1) = c(NI, 1);
  k(NI + 1, NJ + 1) = c(NI, NJ);
  for (int j = 2; j <= NJ; ++j) {
    k(1, j) = 0.5f * (c(1, j - 1) + c(1, j));
    k(NI + 1, j) = 0.5f * (c(NI, j - 1) + c(NI, j));
  }
  for (int i = 2; i <= NI; ++i) {
    k(i, 1) = 0.5f * (c(i - 1, 1) + c(i, 1));
    k(i, NJ + 1) = 0.5f * (c(i - 1, NJ) + c(i, NJ));
  }
  for (int j = 2; j <= NJ; ++j)
    for (int i = 2; i <= NI; ++i) k(i, j) = 0.25f * (c(i - 1, j - 1) + c(i, j - 1) + c(i - 1, j) + c(i, j));
}

// One field of the wind file: its index line (the file starts again at its first field when it
// has none left), then the pairs of every cell.
void wind_field(bool keep) {
  WAVE_STATIC_ARRAYS& w = wave;
  TextUnit& u = w.wind_unit;
  long long index = 0;
  if (!index_line(u, index)) {
    u.rewind();
    std::string head;
    u.read_record(head);
    if (!index_line(u, index))
      fatal_stop(Channel::Both,
                 {"ERROR: Could not read the index line of the first field of the wind file " + u.path()}, "", false);
  }
  con(" Wind Index =" + list_item(index));
  con("");
  int bad_row = 0;
  const FieldRead r = read_grid_field(u, 2, [&](int i, int j, const float* v) {
    if (keep) turn_vector(w.grid_orient, v[0], v[1], w.wndx(i, j), w.wndy(i, j));
  }, bad_row);
  if (r != FieldRead::Ok) wave_read_stop(u, "wind", "row J = " + std::to_string(bad_row), r);
}

void wind_from_file() {
  WAVE_STATIC_ARRAYS& w = wave;
  if (w.pass_no == 2) {
    half_turn_vectors(w.wndx, w.wndy);
  } else {
    // A chained cycle passes over the fields of the cycles before it, once.
    if (!w.wind_cycle_done) {
      for (int n = 0; n < w.windcyc; ++n) wind_field(false);
      w.wind_cycle_done = true;
    }
    wind_field(true);
  }
  // Half the mean cell speed, and the direction of the strongest cell (the first on ties).
  float sum = 0.0f, vmax = 0.0f;
  for (int j = 1; j <= w.NJ; ++j) {
    for (int i = 1; i <= w.NI; ++i) {
      const float s = std::sqrt(w.wndx(i, j) * w.wndx(i, j) + w.wndy(i, j) * w.wndy(i, j));
      sum += s;
      if (s > vmax) {
        vmax = s;
        w.winddir = std::atan2(w.wndy(i, j), w.wndx(i, j) + 1.0e-4f) / 0.017453292f;
      }
    }
  }
  w.windspd = sum / (2.0f * static_cast<float>(w.NI) * static_cast<float>(w.NJ));
  wave_wind_only_grid();
  con(" Max internal-grid wind (m/sec, deg)=" + list_item(vmax) + list_item(w.winddir));
  con("");
}

}  // namespace

void wave_friction_mud() {
  WAVE_STATIC_ARRAYS& w = wave;
  WAVE_OPTIONS& o = w.opt;
  const int NI = w.NI, NJ = w.NJ;
  bool read = false;
  if (o.ibf != 0 && w.fricfile) {
    TextUnit u;
    std::string head;
    if (u.open(w.files.fric) && u.read_record(head)) {
      int bad_row = 0;
      read = read_grid_field(u, 1, [&](int i, int j, const float* v) { w.fric(i, j) = v[0]; }, bad_row) ==
             FieldRead::Ok;
    }
    if (!read) con(" *** Error reading friction field data ***");
  }
  if (!read) {
    con(" Use friction coef=" + list_item(o.bf));
    con("");
    // A rough bed under high waves: the coefficient of option 3 from here on.
    if (w.hsin * o.bf > 0.05f && o.ibf == 1) o.ibf = 3;
    for (int j = 1; j <= NJ; ++j)
      for (int i = 1; i <= NI; ++i) w.fric(i, j) = o.bf;
  }
  w.fricmax = 0.0f;
  for (int j = 1; j <= NJ; ++j) {
    for (int i = 1; i <= NI; ++i) {
      float f = std::max(0.001f, w.fric(i, j));
      if (o.ibf >= 3) f = f * f / std::cbrt(std::max(0.3f, w.dep(i, j)));
      w.fric(i, j) = f;
      w.fricmax = std::max(w.fricmax, f);
    }
  }

  if (o.imud < 1) {
    TextUnit u;
    if (!u.open(w.files.mud))
      fatal_stop(Channel::Both, {"ERROR: Could not open the mud field file " + w.files.mud}, "", false);
    int ni = 0, nj = 0;
    ListReader r(u);
    r.read(ni).read(nj);
    if (!r.ok() || r.last_null() || r.slash_seen())
      wave_read_stop(u, "mud field", "the header", r.status() == kReadEnd ? FieldRead::End : FieldRead::Bad);
    int bad_row = 0;
    const FieldRead fr = read_grid_field(u, 1, [&](int i, int j, const float* v) { w.mudf(i, j) = v[0]; }, bad_row);
    if (fr != FieldRead::Ok) wave_read_stop(u, "mud field", "row J = " + std::to_string(bad_row), fr);
  }
}

void wave_current_wind() {
  WAVE_STATIC_ARRAYS& w = wave;
  const WAVE_OPTIONS& o = w.opt;
  if (steered()) {
    current_from_flow();
  } else if (o.icur >= 1) {
    if (w.pass_no == 2) {
      half_turn_vectors(w.curu, w.curv);
    } else {
      current_from_file();
    }
    correct_current();
  }
  if (w.iwindf == 1) wind_from_file();
  // The march carries the action and turns the waves with the corner currents: without them a
  // steered run's current would reach the waves' frequency only.
  if (steered() || o.icur >= 1) {
    corner_values(w.curu, w.ucorn);
    corner_values(w.curv, w.vcorn);
  }
}

namespace {

// The cells of "block.dat": its count, then one cell i j a line. A cell must lie inside the frame
// of ni x nj cells, or (with `turned`) inside that frame or the one turned a quarter.
std::vector<CellIJ> read_block_cells(int ni, int nj, bool turned) {
  TextUnit u;
  if (!u.open("block.dat")) fatal_stop(Channel::Both, {"ERROR: Could not open block.dat"}, "", false);
  long long n = 0;
  ListReader r(u);
  r.read(n);
  if (!r.ok() || r.last_null() || r.slash_seen() || n < 0)
    fatal_stop(Channel::Both, {"ERROR: Could not read the number of block cells from record 1 of block.dat"}, "",
               false);
  std::vector<CellIJ> cells;
  for (long long k = 1; k <= n; ++k) {
    int i = 0, j = 0;
    ListReader c(u);
    c.read(i).read(j);
    if (!c.ok() || c.last_null() || c.slash_seen())
      fatal_stop(Channel::Both,
                 {"ERROR: Could not read block cell " + std::to_string(k) + " of " + std::to_string(n) +
                  " from record " + std::to_string(u.position()) + " of block.dat"},
                 "", false);
    const bool inside = (i >= 1 && i <= ni && j >= 1 && j <= nj) || (turned && i >= 1 && i <= nj && j >= 1 && j <= ni);
    if (!inside)
      fatal_stop(Channel::Both,
                 {"ERROR: The block cell (" + std::to_string(i) + ", " + std::to_string(j) + ") in record " +
                  std::to_string(u.position()) + " of block.dat lies outside the grid of NI = " + std::to_string(ni) +
                  ", NJ = " + std::to_string(nj) + " cells"},
                 "", false);
    cells.push_back({i, j});
  }
  return cells;
}

}  // namespace

void wave_check_block_cells() {
  // Read at the set-up as well as by every pass, so that a bad file stops the run before the
  // outputs of an earlier run are replaced. A pass with wind may march in a frame turned a quarter
  // (NI and NJ exchanged): the pass itself checks the cells against its own frame.
  if (file_exists("block.dat")) read_block_cells(wave.NI, wave.NJ, true);
}

void wave_block_depths() {
  WAVE_STATIC_ARRAYS& w = wave;
  w.blocks.clear();
  w.block_on = 0;
  if (!file_exists("block.dat")) return;
  w.block_on = 1;
  con(" *** block.dat FILE FOUND ***");
  con("     Read block cell file");
  con("");
  w.blocks = read_block_cells(w.NI, w.NJ, false);
  // Land for the march, except in the seaward column.
  for (const CellIJ& b : w.blocks)
    if (b.i != 1) w.dep(b.i, b.j) = 0.0f;
}

}  // namespace tav
