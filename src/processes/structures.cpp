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

// Every cell of a gate or weir needs a back and a front face: the levels on its two sides are
// means over them, and an empty side would be 0/0.
void check_sides(const char* kind, int n, const Array1<int>& cellend, const Array1<int>& cells,
                 const Array1<int>& ids, const Array1<int>& dir, const Array1<int>& opp) {
  for (int s = 1; s <= n; ++s) {
    for (int j = cellend(s - 1) + 1; j <= cellend(s); ++j) {
      for (const int code : {opp(s), dir(s)}) {
        if (has_face(cells(j), code)) continue;
        fatal_stop(Channel::Both, {std::string("ERROR: ") + kind + " " + std::to_string(s) + " cell " +
                                   std::to_string(ids(j)) + " has no face with direction code " +
                                   std::to_string(code)});
      }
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
  const Array1<int> tg_ids = t.tg_cells, wr_ids = w.wr_cells;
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
  check_sides("Tide gate", t.ntidegates, t.tg_cellend, t.tg_cells, tg_ids, t.tg_dir, t.tg_dir_opp);
  check_sides("Weir", w.nweirs, w.wr_cellend, w.wr_cells, wr_ids, w.wr_dir, w.wr_dir_opp);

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
