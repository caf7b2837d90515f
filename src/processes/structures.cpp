// The structure records, their defaults, the set-up that turns cell IDs into active cells and
// shapes the bed, and the structures' lines of the module summaries.
#include "processes/structures.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "core/console.h"
#include "core/fortran_format.h"
#include "core/stop.h"
#include "grid/grid.h"

namespace tav {

TIDE_GATE_DATA tidegates;
WEIR_DATA weirs;
CULVERT_DATA culverts;
RUBBLE_MOUND_DATA mounds;
STRUCT_WORK struct_work;

void STRUCT_RESET() {
  tidegates = TIDE_GATE_DATA{};
  weirs = WEIR_DATA{};
  culverts = CULVERT_DATA{};
  mounds = RUBBLE_MOUND_DATA{};
  struct_work = STRUCT_WORK{};
}

namespace {

// A mesh has no face direction codes (its idirface is empty).
bool has_face(int c, int code) {
  if (grid.idirface.ncells() < c) return false;
  for (int k = 1; k <= grid.ncface(c); ++k)
    if (grid.idirface(c, k) == code) return true;
  return false;
}

// Every face of the code leads to an active cell: a face on the grid's edge or beside an
// inactive cell has a dummy cell behind it, which holds no water a method-1 law could move.
bool faces_reach_active_cells(int c, int code) {
  for (int k = 1; k <= grid.ncface(c); ++k) {
    if (grid.idirface(c, k) != code) continue;
    const int nb = grid.cell2cell(c, k);
    if (nb < 1 || nb > grid.ncells) return false;
  }
  return true;
}

// Every cell of a gate or weir needs a back and a front face: the levels on its two sides are
// means over them, and an empty side would be 0/0. A method-1 structure moves water between the
// cells across those faces, so they must all be active cells, or it never passes a drop.
void check_sides(const char* kind, int n, const Array1<int>& cellend, const Array1<int>& cells,
                 const Array1<int>& ids, const Array1<int>& dir, const Array1<int>& opp,
                 const Array1<int>& method) {
  for (int s = 1; s <= n; ++s) {
    for (int j = cellend(s - 1) + 1; j <= cellend(s); ++j) {
      for (const int code : {opp(s), dir(s)}) {
        const bool present = has_face(cells(j), code);
        if (present && (method(s) != 1 || faces_reach_active_cells(cells(j), code))) continue;
        std::string line = std::string("ERROR: ") + kind + " " + std::to_string(s) + " cell " +
                           std::to_string(ids(j)) + " has no face with direction code " + std::to_string(code);
        if (present) line += " to an active cell";
        fatal_stop(Channel::Both, {line});
      }
    }
  }
}

// One structure's hold on a cell, for the message when two hold the same one.
struct CellOwner {
  const char* card = nullptr;  // none yet
  int number = 0;
  const char* part = "";
  bool sets_faces = false;  // a gate or weir
};

std::string owner_text(const CellOwner& o) { return std::string(o.card) + " " + std::to_string(o.number) + o.part; }

// A gate, weir or rubble mound takes its cells whole: it sets their bed, their wet state or their
// storage, and the discharges and drags of two would be added or overwrite each other. A culvert
// end may share a cell with other culvert ends (barrels side by side) and lie in a mound, but not
// in a gate or weir cell, whose bed the culvert would lower under the sill or crest. Checked on
// the active cells, before any bed is changed.
void check_shared_cells(const Array1<int>& tg_ids, const Array1<int>& wr_ids, const Array1<int>& rm_ids,
                        const Array2<int>& cv_ids) {
  const TIDE_GATE_DATA& t = tidegates;
  const WEIR_DATA& w = weirs;
  const CULVERT_DATA& v = culverts;
  const RUBBLE_MOUND_DATA& r = mounds;
  std::vector<CellOwner> owner(static_cast<size_t>(grid.ncells) + 1);
  auto refuse = [](int id, const CellOwner& a, const CellOwner& b) {
    const std::string cell = "ERROR: Cell " + std::to_string(id);
    if (owner_text(a) == owner_text(b)) fatal_stop(Channel::Both, {cell + " is given twice to " + owner_text(a)});
    fatal_stop(Channel::Both, {cell + " is given to two structures: " + owner_text(a) + " and " + owner_text(b)});
  };
  auto take = [&](int c, int id, const CellOwner& o) {
    CellOwner& held = owner[static_cast<size_t>(c)];
    if (held.card) refuse(id, held, o);
    held = o;
  };
  for (int g = 1; g <= t.ntidegates; ++g)
    for (int j = t.tg_cellend(g - 1) + 1; j <= t.tg_cellend(g); ++j) take(t.tg_cells(j), tg_ids(j), {"TIDE_GATE", g, "", true});
  for (int s = 1; s <= w.nweirs; ++s)
    for (int j = w.wr_cellend(s - 1) + 1; j <= w.wr_cellend(s); ++j) take(w.wr_cells(j), wr_ids(j), {"WEIR", s, "", true});
  for (int m = 1; m <= r.nrubblemounds; ++m)
    for (int j = r.rm_cellend(m - 1) + 1; j <= r.rm_cellend(m); ++j) take(r.rm_cells(j), rm_ids(j), {"RUBBLE_MOUND", m});
  for (int i = 1; i <= v.nculverts; ++i) {
    for (int e = 1; e <= 2; ++e) {
      const CellOwner& held = owner[static_cast<size_t>(v.cv_cells(i, e))];
      if (held.sets_faces) refuse(cv_ids(i, e), held, {"CULVERT", i, e == 1 ? " end 1" : " end 2"});
    }
  }
}

}  // namespace

void STRUCT_DEFAULT() {
  tidegates.ntidegates = 0;
  weirs.nweirs = 0;
  culverts.nculverts = 0;
  mounds.nrubblemounds = 0;
}

void STRUCT_INIT() {
  TIDE_GATE_DATA& t = tidegates;
  WEIR_DATA& w = weirs;
  CULVERT_DATA& v = culverts;
  RUBBLE_MOUND_DATA& r = mounds;
  if (t.ntidegates > 0 && t.tg_sched_type.size() != t.ntidegates) {
    fatal_stop(Channel::Both,
               {"ERROR: Tide gates need a TIDE_GATE_OPERATION_SCHEDULE card", "  after their TIDE_GATE card."});
  }
  // The IDs as the cards gave them, for the messages.
  const Array1<int> tg_ids = t.tg_cells, wr_ids = w.wr_cells, rm_ids = r.rm_cells;
  const Array2<int> cv_ids = v.cv_cells;
  if (t.ntidegates > 0) CHECK_CELL_ID(t.tg_cellend(t.ntidegates), t.tg_cells);
  if (w.nweirs > 0) CHECK_CELL_ID(w.wr_cellend(w.nweirs), w.wr_cells);
  if (v.nculverts > 0) {
    const int n = v.nculverts;
    Array1<int> end1(n), end2(n);
    for (int i = 1; i <= n; ++i) {
      end1(i) = v.cv_cells(i, 1);
      end2(i) = v.cv_cells(i, 2);
    }
    CHECK_CELL_ID(n, end1);
    CHECK_CELL_ID(n, end2);
    for (int i = 1; i <= n; ++i) {
      v.cv_cells(i, 1) = end1(i);
      v.cv_cells(i, 2) = end2(i);
    }
  }
  if (r.nrubblemounds > 0) CHECK_CELL_ID(r.rm_cellend(r.nrubblemounds), r.rm_cells);
  check_shared_cells(tg_ids, wr_ids, rm_ids, cv_ids);
  check_sides("Tide gate", t.ntidegates, t.tg_cellend, t.tg_cells, tg_ids, t.tg_dir, t.tg_dir_opp, t.tg_method);
  check_sides("Weir", w.nweirs, w.wr_cellend, w.wr_cells, wr_ids, w.wr_dir, w.wr_dir_opp, w.wr_method);

  // A circle's part-full section holds no more than its diameter.
  for (int i = 1; i <= v.nculverts; ++i) {
    const float d = 2.0f * v.cv_radius(i);
    if (v.cv_type(i) == 1 && std::fabs(v.cv_height(i) - d) > 1e-6f * d)
      both("WARNING: Culvert " + std::to_string(i) + " height differs from its diameter");
  }

  // Bed shaping, in this order: a cell of several structures keeps the last step's result.
  Array1<float>& zb = grid.zb;
  for (int g = 1; g <= t.ntidegates; ++g)
    for (int j = t.tg_cellend(g - 1) + 1; j <= t.tg_cellend(g); ++j)
      zb(t.tg_cells(j)) = std::max(zb(t.tg_cells(j)), t.tg_bottom(g));
  for (int s = 1; s <= w.nweirs; ++s)
    for (int j = w.wr_cellend(s - 1) + 1; j <= w.wr_cellend(s); ++j)
      zb(w.wr_cells(j)) = std::max(zb(w.wr_cells(j)), w.wr_crest(s));
  for (int i = 1; i <= v.nculverts; ++i) {
    zb(v.cv_cells(i, 1)) = std::min(zb(v.cv_cells(i, 1)), v.cv_invert1(i));
    zb(v.cv_cells(i, 2)) = std::min(zb(v.cv_cells(i, 2)), v.cv_invert2(i));
  }
}

void STRUCT_PRINT() {
  const int ngates = tidegates.ntidegates, nweirs = weirs.nweirs, nculverts = culverts.nculverts;
  const int nmounds = mounds.nrubblemounds;
  std::vector<std::string> lines;
  if (ngates + nweirs + nculverts + nmounds > 0) {
    lines.push_back("  Structures                    ON");
    if (ngates > 0) lines.push_back("    Number of Tidal Gates: " + fmt_I(ngates, 2));
    if (nweirs > 0) lines.push_back("    Number of Weirs: " + fmt_I(nweirs, 2));
    if (nculverts > 0) lines.push_back("    Number of Culverts: " + fmt_I(nculverts, 2));
    if (nmounds > 0) lines.push_back("    Number of Rubble Mounds: " + fmt_I(nmounds, 2));
  } else {
    lines.push_back("  Structures                    OFF");
  }
  both_lines(lines);
}

}  // namespace tav
