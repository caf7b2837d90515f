// The structure file: cells that carry a land, reef or trench feature, a breakwater, a bottom
// mound or a run-up boundary. Read once, on the first call, right after the depth grid: features,
// breakwaters and mounds change `depth` at once and go to their lists; run-up cells come from a
// second reading of the file, or from a search of the beach when `irunup` asks for one and the
// grid has land. The lists hold simulation-grid indices in file order (a cell given twice is
// listed twice) and grow with the file.
#include <algorithm>
#include <string>

#include "core/console.h"
#include "core/fortran_format.h"
#include "core/stop.h"
#include "core/text.h"
#include "core/text_input.h"
#include "services/run_records.h"
#include "wave/wave.h"

namespace tav {

namespace {

bool steered() { return run_control.runmode == RUN_STEERING; }

// The file's count line: n, or 0 when the first line holds no integer.
int record_count(TextUnit& u) {
  std::string head;
  if (!u.read_record(head)) return 0;
  int n = 0;
  ListReader r(fixlen(head, 180));
  r.read(n);
  if (!r.ok() || r.last_null() || r.slash_seen()) return 0;
  return n;
}

// Calls use(i, j, kind, value) for each cell line of the file, from its start; a line without a
// usable j is skipped, reading stops at the end of the file. `want` picks the lines whose cell is
// checked against the grid before use.
template <typename Want, typename Use>
void each_line(TextUnit& u, Want want, Use use) {
  u.rewind();
  const int n = record_count(u);
  const int ni = wave.depth.size1(), nj = wave.depth.size2();
  std::string line;
  for (int k = 1; k <= n; ++k) {
    if (!u.read_record(line)) return;
    int i = 0, j = 0, kind = 0;
    float value = -1000.0f;
    bool bad = false;
    if (!wave_structure_line(line, i, j, kind, value, bad)) continue;
    if (bad)
      fatal_stop(Channel::Both,
                 {"ERROR: The kind or value of line " + std::to_string(u.position()) + " of the structure file " +
                  u.path() + " is not a number: " + trim(line)},
                 "", false);
    if (!want(kind)) continue;
    if (i < 1 || i > ni || j < 1 || j > nj)
      fatal_stop(Channel::Both,
                 {"ERROR: Line " + std::to_string(u.position()) + " of the structure file " + u.path() +
                  " gives the cell i =" + list_item(i) + ", j =" + list_item(j) + " outside the grid of" +
                  list_item(ni) + " x" + list_item(nj) + " cells"},
                 "", false);
    use(i, j, kind, value);
  }
}

void group(const std::vector<std::string>& heading, const std::string& count_con, const std::string& count_log,
           int n) {
  if (n < 1) return;
  const bool log = steered();
  auto out = [log](const std::string& l) {
    con(l);
    if (log) diag(l);
  };
  out("");
  for (const std::string& l : heading) out(l);
  con(count_con + list_item(n));
  if (log) diag(count_log + list_item(n));
}

void summary() {
  const WAVE_STATIC_ARRAYS& w = wave;
  int n3 = 0, n6 = 0, n7 = 0;
  for (const WaveBreakwater& b : w.breakwaters) {
    n3 += b.kind == 3;
    n6 += b.kind == 6;
    n7 += b.kind == 7;
  }
  const int nfeat = static_cast<int>(w.features.size());
  const int nrun = static_cast<int>(w.runup.size());
  const int nmound = static_cast<int>(w.mounds.size());
  group({"*** Land/reef/trench feature ***", "   (need feature depth info,", "    can be negative for land)"},
        "Total Struc 1 Cell(s)=", "Total Struc 1 Cell(s)=", nfeat);
  group({"*** Wave run-up calculation ***", "    (input max beach height,", "     or top structure elev.,",
         "     no effect if elev < 0 m)"},
        "Total Struc 2 Cell(s)=  ", "Total Struc 2 Cell(s)=", nrun);
  group({"*** Floating Breakwater ***", "    (need average draft", "     < depth & > 0.05 m)"},
        "Total Struc 3 Cell(s)=", "Total Struc 3 Cell(s)=", n3);
  group({"*** Flexible Porous Breakwater ***", "    (need without-breakwater", "     depth & > 0.05 m)"},
        "Total Struc 6 Cell(s)=", "Total Struc 6 Cell(s)=", n6);
  group({"*** Normal Permeable Breakwater ***", "    (need without-breakwater", "     depth & > 0.05 m)"},
        "Total Struc 7 Cell(s)=", "Total Struc 7 Cell(s)=", n7);
  group({"*** Bottom-mound Breakwater ***", "    (input crest elevation,", "     can be submerged < 0 m)"},
        "Total Struc 4/5 Cell(s)=", "Total Struc 4/5 Cell(s)=", nmound);
}

}  // namespace

bool wave_structure_line(const std::string& line, int& i, int& j, int& kind, float& value, bool& bad) {
  i = 0;
  j = 0;
  kind = 0;
  value = -1000.0f;
  bad = false;
  ListReader r(fixlen(line, 180));
  r.read(i).read(j);
  if (!r.ok() || r.last_null() || r.slash_seen() || j == 0) return false;
  r.read(kind);
  if (r.status() > 0) {
    bad = true;
    return true;
  }
  r.read(value);
  bad = r.status() > 0;
  return true;
}

void wave_read_structures() {
  WAVE_STATIC_ARRAYS& w = wave;
  w.features.clear();
  w.breakwaters.clear();
  w.mounds.clear();
  w.runup.clear();
  w.runup_local.clear();
  w.runup_orient = -1;
  TextUnit& u = w.struct_unit;
  Array2<float>& depth = w.depth;
  const Array2<float>& wl = w.wl_in;  // the first water level, in the grid's frame

  if (u.is_open()) {
    each_line(u, [](int kind) { return kind != 2; }, [&](int i, int j, int kind, float value) {
      if (kind < 2) {
        const float v = value < -999.0f ? -10.0f : value;
        depth(i, j) = v;
        w.features.push_back({i, j, v});
      } else if (kind == 3 || kind >= 6) {
        // Drafts and depths below 5 cm, and a floating body deeper than the water, are ignored.
        if (value < 0.05f) return;
        float prior = 0.0f;
        if (kind >= 6) {
          prior = depth(i, j);
          depth(i, j) = std::max(depth(i, j), value);
        }
        if (depth(i, j) >= value) w.breakwaters.push_back({i, j, value, kind, prior});
        if (kind >= 6) depth(i, j) += wl(i, j);
      } else {
        // Kinds 4 and 5: without a crest the mound keeps the cell's depth.
        const float c = value < -999.0f ? wl(i, j) - depth(i, j) : value;
        w.mounds.push_back({i, j, kind, c, 0.0f, 0});
        depth(i, j) = wl(i, j) - c;
      }
    });
  }

  if (w.opt.irunup >= 1 && w.dmin < -0.01f) {
    // The beach between 3 m above and 5 cm below the datum, row by row.
    for (int j = 1; j <= depth.size2(); ++j)
      for (int i = 1; i <= depth.size1(); ++i)
        if (depth(i, j) > -3.0f && depth(i, j) < 0.05f) w.runup.push_back({i, j, -depth(i, j)});
    con("*** Automatic Runup trigger ***");
  } else if (u.is_open()) {
    each_line(u, [](int kind) { return kind == 2; }, [&](int i, int j, int, float value) {
      // A value is the top above the datum; without one the cell keeps its depth.
      float h = -depth(i, j);
      if (value >= 0.0f) {
        h = value - wl(i, j);
        depth(i, j) = -h;
      }
      w.runup.push_back({i, j, h});
    });
    u.close();
  }
  w.nrunup = static_cast<int>(w.runup.size());

  summary();
  if (w.nrunup > 0) w.opt.irs = 2;
}

CellIJ wave_local_cell(int I, int J) {
  return orient_to_frame(wave.grid_orient, I, J, wave.depth.size1(), wave.depth.size2());
}

}  // namespace tav
