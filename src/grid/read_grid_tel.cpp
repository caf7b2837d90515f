// Telescoping grid reader. The file lists one record per cell: ID (unused: a cell's ID is its
// record number), centre, size, two neighbour slots per side (N1 N2 E1 E2 S1 S2 W1 W2, halves
// taken clockwise) and depth; depth -999 marks an inactive cell. Every open face (grid edge or
// inactive neighbour) gets a dummy cell, full size for a whole open side and half size, placed
// off-centre, for an open half side.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "core/console.h"
#include "core/fortran_format.h"
#include "core/parallel.h"
#include "core/stop.h"
#include "core/text.h"
#include "core/text_input.h"
#include "grid/grid.h"
#include "grid/grid_internal.h"
#include "services/pause_return.h"

namespace tav {

namespace {

constexpr int kTelUnit = 55;
constexpr int kOpenFace = -99;  // working marker of a slot whose face gets a dummy cell
constexpr int kSlots = 8;       // N1 N2 E1 E2 S1 S2 W1 W2

// Direction of each neighbour slot: 1 N, 2 E, 3 S, 4 W.
constexpr int kSlotDir[kSlots + 1] = {0, 1, 1, 2, 2, 3, 3, 4, 4};

// Centre offsets, in units of the owner's size, of the half-size dummy of each slot.
constexpr float kHalfX[kSlots + 1] = {0, -0.25f, 0.25f, 0.75f, 0.75f, 0.25f, -0.25f, -0.75f, -0.75f};
constexpr float kHalfY[kSlots + 1] = {0, 0.75f, 0.75f, 0.25f, -0.25f, -0.75f, -0.75f, -0.25f, 0.25f};

struct TelRecords {
  Array1<float> x, y, dx, dy, depth;
  Array2<int> nb;    // (slot 1..8, record)
  Array1<int> line;  // the file's line where each record starts
};

std::string record_text(int i) { return "  Cell record" + list_item(i) + " of " + rtrim(grid.telfile); }

bool inactive_depth(float depth) { return std::fabs(depth - -999.0f) < 1.0e-15f; }

// The items of cell record i: ID (unused), centre, size, the eight neighbour slots, depth.
void read_record_items(ListReader& r, TelRecords& t, int i) {
  int id = 0;
  r.read(id).read(t.x(i)).read(t.y(i)).read(t.dx(i)).read(t.dy(i));
  for (int s = 1; s <= kSlots; ++s) r.read(t.nb(s, i));
  r.read(t.depth(i));
}

// Record i read from one line alone: false unless every item stands on it and reads.
bool read_record_line(const std::string& line, TelRecords& t, int i) {
  ListReader r(line);
  read_record_items(r, t, i);
  return r.ok() && !r.slash_seen();
}

void clear_record(TelRecords& t, int i) {
  t.x(i) = t.y(i) = t.dx(i) = t.dy(i) = t.depth(i) = 0.0f;
  for (int s = 1; s <= kSlots; ++s) t.nb(s, i) = 0;
}

void read_records(TextUnit& unit, TelRecords& t) {
  std::string line;
  if (!unit.read_record(line)) {
    fatal_stop(Channel::Both, {"ERROR: Telescoping grid file is empty", "  File: " + rtrim(grid.telfile)}, "", false);
  }
  float skip = 0.0f;
  int n = 0;
  {
    ListReader r(unit);
    r.read(skip).read(skip).read(skip).read(n);
    if (!r.ok() || r.last_null() || r.slash_seen() || n < 0) {
      fatal_stop(Channel::Both,
                 {"ERROR: Could not read the cell count on line 2 of the telescoping grid file",
                  "  File: " + rtrim(grid.telfile)},
                 "", false);
    }
  }
  // Every record starts on a new line: a count beyond the lines left cannot be met, and sizing
  // the records by it would exhaust memory before the short file is noticed.
  if (n > unit.nrecords() - unit.position()) {
    fatal_stop(Channel::Both,
               {"ERROR: Telescoping grid file ends before all cell records",
                "  File: " + rtrim(grid.telfile) + " (" + std::to_string(n) + " cell records announced)"},
               "", false);
  }
  grid.ncellsfull = n;
  t.x.resize(n);
  t.y.resize(n);
  t.dx.resize(n);
  t.dy.resize(n);
  t.depth.resize(n);
  t.nb.resize(kSlots, n);
  t.line.resize(n);
  // A grid of millions of cells is mostly read here. Files give each record on a line of its own:
  // those lines are read side by side, each as a read of its line alone, which takes the same
  // items as a read of the file there. From the first record that is not whole on its line (or
  // not read) on, the records are read in order from the file, as one read after another takes
  // them, so a record over several lines, and the message of a faulty one, are as before.
  // (The count was checked above against the lines left: every record has its line.)
  const int before = unit.position();
  const int first_not_whole =
      first_failing(1, n, [&](int i) { return !read_record_line(unit.record(before + i), t, i); });
  const int serial_from = first_not_whole != 0 ? first_not_whole : n + 1;
  unit.skip_to(before + serial_from - 1);
  for (int i = 1; i <= n; ++i) {
    t.line(i) = i < serial_from ? before + i : unit.position() + 1;
    if (i >= serial_from) {
      // What a read of the wrong line left here must not stand for a null item of the right one.
      clear_record(t, i);
      ListReader r(unit);
      read_record_items(r, t, i);
      if (!r.ok() || r.slash_seen()) {
        fatal_stop(Channel::Both,
                   {r.status() == kReadEnd ? "ERROR: Telescoping grid file ends before all cell records"
                                           : "ERROR: Could not read a cell record of the telescoping grid file",
                    record_text(i)},
                   "", false);
      }
    }
    // "nan" and "inf" read as numbers, but would spread through the whole geometry.
    for (float v : {t.x(i), t.y(i), t.dx(i), t.dy(i), t.depth(i)}) {
      if (!std::isfinite(v)) {
        fatal_stop(
            Channel::Both,
            {"ERROR: Cell record with a value that is not a finite number in telescoping grid file", record_text(i)},
            "", false);
      }
    }
    // A neighbour ID outside the file would index past the records.
    for (int s = 1; s <= kSlots; ++s) {
      const int nb = t.nb(s, i);
      if (nb < 0 || nb > n) {
        fatal_stop(Channel::Both,
                   {"ERROR: Invalid neighbour ID" + list_item(nb) + " in telescoping grid file", record_text(i)}, "",
                   false);
      }
    }
  }
}

std::string num(int v) { return " " + std::to_string(v); }

const char* side_name(int dir) {
  switch (dir) {
    case 1: return "north";
    case 2: return "east";
    case 3: return "south";
    default: return "west";
  }
}

// Two active cells must list each other, each on the side that faces the other: a cell that
// names a neighbour on its north side is named by it on its south side. A list that disagrees
// would leave a face with one side only, which the geometry cannot mend; the first such record
// (by number) stops the run with both records' lines and the side that disagrees.
void check_neighbour_lists(const TelRecords& t) {
  const int n = grid.ncellsfull;
  auto active = [&](int id) { return id > 0 && !inactive_depth(t.depth(id)); };
  // The slot of record j's list that names record i on side `dir`, 0 for none.
  auto slot_naming = [&](int j, int i, int dir) {
    for (int s = 1; s <= kSlots; ++s)
      if (t.nb(s, j) == i && (dir == 0 || kSlotDir[s] == dir)) return s;
    return 0;
  };
  // The first slot of record i whose active neighbour does not name i back on the facing side.
  auto disagreeing_slot = [&](int i) {
    if (!active(i)) return 0;
    for (int s = 1; s <= kSlots; ++s) {
      const int j = t.nb(s, i);
      if (active(j) && slot_naming(j, i, (kSlotDir[s] + 1) % 4 + 1) == 0) return s;
    }
    return 0;
  };
  const int i = first_failing(1, n, [&](int c) { return disagreeing_slot(c) != 0; });
  if (i == 0) return;
  const int s = disagreeing_slot(i);
  const int j = t.nb(s, i);
  const int facing = (kSlotDir[s] + 1) % 4 + 1;
  const int elsewhere = slot_naming(j, i, 0);
  const std::string other = "cell" + num(i) + " on its " + side_name(facing) + " side";
  fatal_stop(Channel::Both,
             {"ERROR: Cells" + num(i) + " and" + num(j) +
                  " of the telescoping grid file do not list each other as neighbours",
              "  Line" + num(t.line(i)) + ": cell" + num(i) + " has cell" + num(j) + " on its " +
                  side_name(kSlotDir[s]) + " side",
              "  Line" + num(t.line(j)) + ": cell" + num(j) +
                  (elsewhere == 0 ? " does not have " + other
                                  : " has cell" + num(i) + " on its " + side_name(kSlotDir[elsewhere]) +
                                        " side, not its " + side_name(facing) + " side"),
              "  File: " + rtrim(grid.telfile)},
             "", false);
}

// Numbers the active records and marks the open faces in the working neighbour slots; returns
// the number of dummy cells.
int mark_open_faces(TelRecords& t) {
  const int n = grid.ncellsfull;
  grid.indmap.resize(0, n);
  auto inactive = [&](int id) { return id > 0 && inactive_depth(t.depth(id)); };
  int k = 0, ndummy = 0;
  for (int i = 1; i <= n; ++i) {
    if (inactive_depth(t.depth(i))) {
      grid.indmap(i) = 0;
      continue;
    }
    grid.indmap(i) = ++k;
    for (int side = 0; side < 4; ++side) {
      int& s1 = t.nb(2 * side + 1, i);
      int& s2 = t.nb(2 * side + 2, i);
      if (s1 == 0 && s2 == 0) {
        s1 = kOpenFace;
        ++ndummy;
      } else if ((inactive(s1) && (s2 == 0 || inactive(s2))) || (s1 == 0 && inactive(s2))) {
        s1 = kOpenFace;  // one full-size dummy for a side with no active neighbour
        s2 = 0;
        ++ndummy;
      } else if (inactive(s1)) {
        s1 = kOpenFace;
        ++ndummy;
      } else if (inactive(s2)) {
        s2 = kOpenFace;
        ++ndummy;
      }
    }
    int nfaces = 0;
    for (int s = 1; s <= kSlots; ++s) nfaces += t.nb(s, i) != 0 ? 1 : 0;
    if (nfaces > 6) {
      fatal_stop(
          Channel::Both,
          {"ERROR: Cell with" + list_item(nfaces) + " faces in telescoping grid file (at most 6)", record_text(i)},
          "", false);
    }
  }
  grid.ncells = k;
  return ndummy;
}

void build_cells(const TelRecords& t) {
  allocate_cell_arrays();
  grid.idmap.resize(grid.ncellsD);

  int d = grid.ncells;
  for (int i = 1; i <= grid.ncellsfull; ++i) {
    const int k = grid.indmap(i);
    if (k == 0) continue;
    const float x = t.x(i), y = t.y(i), dx = t.dx(i), dy = t.dy(i);
    grid.x(k) = x;
    grid.y(k) = y;
    grid.dx(k) = dx;
    grid.dy(k) = dy;
    grid.zb(k) = 0.0f - t.depth(i);
    grid.idmap(k) = i;
    for (int s = 1; s <= kSlots; ++s) {
      const int nb = t.nb(s, i);
      const int dir = kSlotDir[s];
      if (nb == 0) continue;
      const int f = ++grid.ncface(k);
      grid.idirface(k, f) = dir;
      if (nb > 0) {
        grid.cell2cell(k, f) = grid.indmap(nb);
        continue;
      }
      ++d;
      grid.cell2cell(k, f) = d;
      grid.ncface(d) = 4;
      grid.cell2cell(d, grid.iopface(dir)) = k;
      grid.zb(d) = grid.zb(k);
      const int other = (s % 2 == 1) ? s + 1 : s - 1;  // the other half of the same side
      if (t.nb(other, i) > 0) {
        grid.dx(d) = 0.5f * dx;
        grid.dy(d) = 0.5f * dy;
        grid.x(d) = x + kHalfX[s] * dx;
        grid.y(d) = y + kHalfY[s] * dy;
      } else {
        grid.dx(d) = dx;
        grid.dy(d) = dy;
        grid.x(d) = dir == 2 ? x + dx : dir == 4 ? x - dx : x;
        grid.y(d) = dir == 1 ? y + dy : dir == 3 ? y - dy : y;
      }
    }
  }
  if (d != grid.ncellsD) {
    fatal_stop(Channel::Console, {"ERROR reading telescoping file"}, "", false);
  }
}

// A grid longer in x than in y numbers its active cells by their centres' x, then y (a column at a
// time; records of equal centres in file order): a run of consecutive cells then spans the short
// side, so the threads' contiguous shares and the factors' blocks meet along short borders.
// Otherwise the records' order holds. Files keep the records' order (filenum); the dummy cells,
// made in that order, keep their numbers.
void order_long_grid(const TelRecords& t) {
  std::vector<int> ids;
  float xmin = 0.0f, xmax = 0.0f, ymin = 0.0f, ymax = 0.0f;
  for (int i = 1; i <= grid.ncellsfull; ++i) {
    if (grid.indmap(i) == 0) continue;
    if (ids.empty()) {
      xmin = xmax = t.x(i);
      ymin = ymax = t.y(i);
    }
    xmin = std::min(xmin, t.x(i));
    xmax = std::max(xmax, t.x(i));
    ymin = std::min(ymin, t.y(i));
    ymax = std::max(ymax, t.y(i));
    ids.push_back(i);
  }
  if (!(xmax - xmin > ymax - ymin)) return;
  std::stable_sort(ids.begin(), ids.end(), [&t](int a, int b) {
    return t.x(a) != t.x(b) ? t.x(a) < t.x(b) : t.y(a) < t.y(b);
  });
  grid.filenum.resize(grid.ncellsD);
  for (int d = 1; d <= grid.ncellsD; ++d) grid.filenum(d) = d;
  for (size_t p = 0; p < ids.size(); ++p) {
    const int k = static_cast<int>(p) + 1;
    grid.filenum(k) = grid.indmap(ids[p]);
  }
  for (size_t p = 0; p < ids.size(); ++p) grid.indmap(ids[p]) = static_cast<int>(p) + 1;
}

// An active cell must reach at least one other active cell; the first in the records' order is
// named.
void check_isolated_cells() {
  const std::vector<int> cells = cells_in_file_order();
  for (int f = 1; f <= grid.ncells; ++f) {
    const int k = cells[static_cast<size_t>(f)];
    bool isolated = true;
    for (int f = 1; f <= grid.ncface(k); ++f) {
      if (grid.cell2cell(k, f) <= grid.ncells) isolated = false;
    }
    if (!isolated) continue;
    DiagBlock log;
    both("ERROR: Invalid ocean cell at id=" + fmt_I(grid.idmap(k), 6));
    const float a = grid.gridangle * 0.017453292f;
    const float c = std::cos(a), s = std::sin(a);
    const float xg = grid.xorigin + grid.x(k) * c - grid.y(k) * s;
    const float yg = grid.yorigin + grid.x(k) * s + grid.y(k) * c;
    both("   Coordinates: " + list_item(xg) + list_item(yg));
    PAUSE_RETURN("");
    stop_run("", false);
  }
}

}  // namespace

void READ_GRID_TEL() {
  grid.nmaxfaces = 6;
  grid.nmaxfacesx = 4;
  grid.nmaxfacesy = 4;

  TextUnit& unit = fortran_unit(kTelUnit);
  if (!unit.open(grid.telfile)) {
    fatal_stop(Channel::Both, {"ERROR: Could not open telescoping grid file: " + rtrim(grid.telfile)});
  }
  TelRecords t;
  read_records(unit, t);
  unit.close();

  const int ndummy = mark_open_faces(t);
  check_neighbour_lists(t);
  grid.ncellsD = grid.ncells + ndummy;
  check_active_cells(grid.telfile);
  order_long_grid(t);
  build_cells(t);
  check_isolated_cells();
}

}  // namespace tav
