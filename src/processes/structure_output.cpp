// The discharge of every tide gate, weir and culvert once per flow step. A gate or weir total is
// the volume flux through the whole structure in its direction: for method 1 its discharge per
// unit length times the length of its back faces, for method 2 the face flux entering its cells
// across those faces. Each total goes to the series file of its kind and method, one line (model
// hours, total) per structure, in structure order; culverts are reported on the console and in
// the log.
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "core/console.h"
#include "core/fortran_format.h"
#include "core/stop.h"
#include "grid/grid.h"
#include "hydro/flow_state.h"
#include "processes/structures.h"
#include "services/run_records.h"

namespace tav {

namespace {

// The series file of a channel: created anew by the run's first line, then kept open.
std::ofstream& channel(std::unique_ptr<std::ofstream>& file, const char* name) {
  if (!file) file = std::make_unique<std::ofstream>(name, std::ios::out | std::ios::trunc | std::ios::binary);
  return *file;
}

void write_line(std::unique_ptr<std::ofstream>& file, const char* name, float hours, float total) {
  std::ofstream& f = channel(file, name);
  const std::string line = list_item(hours) + list_item(total) + "\n";
  f.write(line.data(), static_cast<std::streamsize>(line.size()));
  if (!f) fatal_stop(Channel::Both, {std::string("ERROR: Could not write ") + name});
}

void flush(std::unique_ptr<std::ofstream>& file, const char* name) {
  if (!file) return;
  file->flush();
  if (!*file) fatal_stop(Channel::Both, {std::string("ERROR: Could not write ") + name});
}

// Sum over the back faces of the cells of one structure (positions first..last, those with open
// flag 1 where flags are given) of value(j, c, k).
template <class Value>
float back_sum(int first, int last, const Array1<int>& cells, const Array1<int>* open, int opp, Value&& value) {
  const GRID_DATA& g = grid;
  float sum = 0.0f;
  for (int j = first; j <= last; ++j) {
    if (open && (*open)(j) != 1) continue;
    const int c = cells(j);
    for (int k = 1; k <= g.ncface(c); ++k)
      if (g.idirface(c, k) == opp) sum += value(j, c, k);
  }
  return sum;
}

}  // namespace

void STRUCT_WRITE() {
  TIDE_GATE_DATA& t = tidegates;
  WEIR_DATA& w = weirs;
  const CULVERT_DATA& v = culverts;
  const GRID_DATA& g = grid;
  const FLOW_STATE& f = flow;
  STRUCT_WORK& out = struct_work;
  const float hours = flow_time.timesec / 3600.0f;
  for (int s = 1; s <= t.ntidegates; ++s) {
    const int first = t.tg_cellend(s - 1) + 1, last = t.tg_cellend(s);
    if (t.tg_method(s) == 1) {
      t.tg_qsum(s) = back_sum(first, last, t.tg_cells, &t.tg_isopen, t.tg_dir_opp(s),
                              [&](int j, int c, int k) { return t.tg_q(j) * g.ds(c, k); });
      write_line(out.fort107, "fort.107", hours, t.tg_qsum(s));
    } else if (t.tg_method(s) == 2) {
      t.tg_qsum(s) = back_sum(first, last, t.tg_cells, &t.tg_isopen, t.tg_dir_opp(s),
                              [&](int, int c, int k) { return -f.flux(c, k); });
      write_line(out.fort207, "fort.207", hours, t.tg_qsum(s));
    }
  }
  for (int s = 1; s <= w.nweirs; ++s) {
    const int first = w.wr_cellend(s - 1) + 1, last = w.wr_cellend(s);
    if (w.wr_method(s) == 1) {
      w.wr_qsum(s) = back_sum(first, last, w.wr_cells, nullptr, w.wr_dir_opp(s),
                              [&](int j, int c, int k) { return w.wr_q(j) * g.ds(c, k); });
      write_line(out.fort108, "fort.108", hours, w.wr_qsum(s));
    } else if (w.wr_method(s) == 2) {
      w.wr_qsum(s) = back_sum(first, last, w.wr_cells, nullptr, w.wr_dir_opp(s),
                              [&](int, int c, int k) { return -f.flux(c, k); });
      write_line(out.fort208, "fort.208", hours, w.wr_qsum(s));
    }
  }
  flush(out.fort107, "fort.107");
  flush(out.fort207, "fort.207");
  flush(out.fort108, "fort.108");
  flush(out.fort208, "fort.208");
  if (v.nculverts <= 0) return;
  std::vector<std::string> lines;
  for (int i = 1; i <= v.nculverts; ++i)
    lines.push_back("   Culvert " + fmt_I(i, 4) + " Flow" + fmt_F(v.cv_q(i), 12, 5) + " m^3/s");
  both_lines(lines);
}

}  // namespace tav
