// The output of one flow step: which groups are due (the output-time test, which snaps the flow
// clock onto a list time), the notice, the Tecplot snapshot and history files and the global
// datasets.
#include <omp.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <vector>

#include "core/console.h"
#include "core/fortran_format.h"
#include "core/parallel.h"
#include "core/platform.h"
#include "core/stop.h"
#include "core/text.h"
#include "grid/grid.h"
#include "hydro/flow_state.h"
#include "hydro/friction.h"
#include "io/io.h"
#include "met/wind_data.h"
#include "processes/processes.h"
#include "sediment/sediment.h"
#include "services/run_records.h"
#include "steering/coupling_data.h"

namespace tav {

namespace {

// Rounding of a list time or of the clock (a relative 1e-6 of the time, at least 1e-6 h): a time
// that a step meets but for rounding is that step's, and is never passed over for it.
double rounding_of(double time) { return 1e-6 * std::max(1.0, std::fabs(time)); }

bool decide_output_time(int g) {
  OUTPUT_GROUP& gr = output.group(g);
  if (!gr.is_on) return false;
  FLOW_TIME& t = flow_time;
  const float hs = t.dt / 3600.0f * 0.5f;
  const float q = 0.5f * hs;
  const double now = t.timehrs;
  // A list time more than a quarter step behind is passed over for good.
  while (gr.next_index <= gr.ntimes &&
         now > gr.times(gr.next_index) + static_cast<double>(q) + rounding_of(gr.times(gr.next_index)))
    gr.next_index += 1;
  if (gr.next_index > gr.ntimes) return false;
  const float c = static_cast<float>(gr.times(gr.next_index));
  // Within half a step, ends included: a time half a step beyond the last step (the end of the
  // run) is written there rather than never.
  if (std::fabs(now - static_cast<double>(c)) <= static_cast<double>(hs) + rounding_of(c)) {
    t.timehrs = c;
    t.timesec = c * 3600.0f;
    gr.next_index += 1;
    return true;
  }
  return false;
}

// ---- Tecplot ----------------------------------------------------------------------------------
// Free-format blocks: every value written shortest-exact, so that a reader gets the float back.

constexpr int kValuesPerLine = 10;

void put_float(std::string& out, float x) {
  char buf[32];
  buf[0] = ' ';
  const auto r = std::to_chars(buf + 1, buf + sizeof buf, x);
  out.append(buf, r.ptr);
}

void put_int(std::string& out, int n) {
  char buf[16];
  buf[0] = ' ';
  const auto r = std::to_chars(buf + 1, buf + sizeof buf, n);
  out.append(buf, r.ptr);
}

// One block of n cells' values, kValuesPerLine to a line, onto the stream, the cells in the files'
// order (cell_of: cells_in_file_order). The threads format whole lines into buffers of their own
// (kept between calls, so their memory is not faulted in anew) that are written in thread order:
// the text does not depend on the thread count.
template <typename Value>
void put_block(std::ostream& os, const std::vector<int>& cell_of, int n, Value value) {
  const int nlines = (n + kValuesPerLine - 1) / kValuesPerLine;
  std::vector<std::string>& parts = output_work.text_parts;
  parts.resize(std::max(parts.size(), static_cast<size_t>(omp_get_max_threads())));
  const int used = parallel_parts(1, nlines, [&](int t, int, Range r) {
    std::string& part = parts[static_cast<size_t>(t)];
    part.clear();
    for (int l = r.first; l <= r.last; ++l) {
      const int last = std::min(l * kValuesPerLine, n);
      for (int i = (l - 1) * kValuesPerLine + 1; i <= last; ++i) value(part, cell_of[static_cast<size_t>(i)]);
      part += '\n';
    }
  });
  for (int t = 0; t < used; ++t) {
    const std::string& part = parts[static_cast<size_t>(t)];
    os.write(part.data(), static_cast<std::streamsize>(part.size()));
  }
}

// A field that the module has not allocated is written as zeros (its value while it is not
// computed).
void put_field(std::ostream& os, const std::vector<int>& cell_of, int n, const Array1<float>& a) {
  if (a.size() < n) {
    put_block(os, cell_of, n, [](std::string& o, int) { put_float(o, 0.0f); });
    return;
  }
  const auto x = one_based(a);
  put_block(os, cell_of, n, [&](std::string& o, int i) { put_float(o, x[i]); });
}

bool wind_columns() { return wind.windcurve_on || wind.windfield_on; }
// The wave fields on the cells, in every run that has them (steered or forced by waves).
bool wave_columns() { return run_control.runmode >= RUN_STEERING; }

// Items 1 to 5 of a Tecplot zone; `history` selects the history file's zone and wave lines.
void tecplot_zone(std::ostream& os, bool history) {
  const int n = grid.ncellsD;
  const FLOW_STATE& f = flow;
  std::string out;
  out += " title= \"TAV2D Results\"\n";
  out += " variables = \"x\",\"y\",\"u\",\"v\",\n";
  out += " \"uv\",\"h\",\"zs\",\"zb\",\"taub\",\"vis\",\"iwet\"\n";
  if (sedpar.CALC_SEDIMENT_TRANSPORT) out += " ,\"sed\"\n";
  if (saldata.sal_on) out += " ,\"sal\"\n";
  if (wave_columns()) {
    out += history ? " ,\"wavestrx\",\"wavestry\",  \"waveh\",\"wavet\",\"waveob\",\"wavangle\",\"wavediss\"\n"
                   : " ,\"wavestrx\",\"wavestry\", \"waveh\",\"wavet\",\"waveob\",\"waveangle\",\"wavediss\"\n";
  }
  if (wind_columns()) out += " ,\"tauwindx\",\"tauwindy\"\n";
  if (wind.presfield_on) out += " ,\"pressatm\"\n";
  if (history) {
    std::string t;
    put_float(t, flow_time.timesec / 3600.0f);
    out += " zone t=\"" + t.substr(1) + "\",    f=block,\n";
  } else {
    out += " zone f=block,\n";
  }
  out += " i =" + list_item(n) + "\n";
  os << out;
  const std::vector<int> cells = cells_in_file_order();
  put_field(os, cells, n, grid.x);
  put_field(os, cells, n, grid.y);
  put_field(os, cells, n, f.u);
  put_field(os, cells, n, f.v);
  put_field(os, cells, n, f.uv);
  put_field(os, cells, n, f.h);
  {
    const auto p = one_based(f.p);
    put_block(os, cells, n, [&](std::string& o, int i) { put_float(o, p[i] / 9.81f); });
  }
  put_field(os, cells, n, grid.zb);
  put_field(os, cells, n, fricarr.taub);
  put_field(os, cells, n, f.vis);
  {
    const auto w = one_based(f.iwet);
    put_block(os, cells, n, [&](std::string& o, int i) { put_int(o, w[i]); });
  }
  if (sedpar.CALC_SEDIMENT_TRANSPORT) put_field(os, cells, n, sedstate.Ct);
  if (saldata.sal_on) put_field(os, cells, n, saldata.sal);
  if (wave_columns()) {
    const WAVE_FORCING_FIELDS& w = wavefields;
    for (const Array1<float>* a : {&w.wavestrx, &w.wavestry, &w.Whgt, &w.Wper, &w.Worb, &w.waveangle, &w.wavediss})
      put_field(os, cells, n, *a);
  }
  if (wind_columns()) {
    put_field(os, cells, n, wind.tauwindx);
    put_field(os, cells, n, wind.tauwindy);
  }
  if (wind.presfield_on) put_field(os, cells, n, wind.pressatm);
}

[[noreturn]] void tecplot_write_failed(const std::string& file) {
  fatal_stop(Channel::Both, {"ERROR: Could not write Tecplot file " + file});
}

// The history file stays open from the first output call: rewritten when that call is the
// initial state, appended to when it comes later (a hot start continues the earlier run's file).
void open_history() {
  if (output_work.tecplot_his) return;
  const std::string file = rtrim(output.tecplot_his_file);
  const auto mode = flow_time.nstep == 0 ? std::ios::out | std::ios::trunc : std::ios::out | std::ios::app;
  output_work.tecplot_his = std::make_unique<std::ofstream>(file, mode | std::ios::binary);
  if (!*output_work.tecplot_his) {
    output_work.tecplot_his.reset();
    tecplot_write_failed(file);
  }
}

}  // namespace

bool IS_OUTPUT_TIME(int g) {
  OUTPUT_WORK& w = output_work;
  // Outside an output call (ncall 0) nothing is remembered.
  if (w.ncall > 0 && w.decided_in(g) == w.ncall) return w.decision(g) == 1;
  const bool due = decide_output_time(g);
  if (w.ncall > 0) {
    w.decided_in(g) = w.ncall;
    w.decision(g) = due ? 1 : 0;
  }
  return due;
}

void ANNOUNCE_OUTPUT(bool& announced, float timehrs) {
  if (announced) return;
  const std::string line = " WRITING GLOBAL OUTPUT - " + fmt_F(timehrs, 10, 4) + " hrs.";
  con("");
  con(line);
  DiagBlock log;
  diag("");
  diag(line);
  announced = true;
}

// The snapshot is written beside its file and renamed over it once complete.
void WRITE_TECPLOT_SNAPSHOT() {
  const std::string file = rtrim(output.tecplot_dat_file);
  const std::string tmp = temp_name_for(file);
  bool ok = false;
  {
    std::ofstream f(tmp, std::ios::out | std::ios::trunc | std::ios::binary);
    if (f) {
      tecplot_zone(f, false);
      f.flush();
      ok = static_cast<bool>(f);
    }
  }
  if (!ok) {
    remove_file(tmp);
    tecplot_write_failed(file);
  }
  if (!commit_temp_file(tmp, file)) tecplot_write_failed(file);
}

void WRITE_TECPLOT_HISTORY() {
  open_history();
  std::ofstream& h = *output_work.tecplot_his;
  tecplot_zone(h, true);
  // One zone at a time reaches the disk, so a run that ends badly keeps every zone before it.
  h.flush();
  if (!h) tecplot_write_failed(rtrim(output.tecplot_his_file));
}

void OUTPUT_CLOSE() {
  if (!output_work.tecplot_his) return;
  output_work.tecplot_his->flush();
  output_work.tecplot_his.reset();
}

void WRITE_OUTPUT() {
  bool announced = false;
  output_work.ncall += 1;
  if (output.tecplot_on) {
    open_history();
    if (flow_time.nstep % 2 == 0) WRITE_TECPLOT_SNAPSHOT();
    if (flow_time.nstep % 12 == 0) WRITE_TECPLOT_HISTORY();
  }
  WRITE_GLOBAL_DATASETS(announced);
  if (output.super_on) WRITE_ASCII_GLOBAL(announced);
  if (output.obs_cells_on) OBSCELL_WRITE();
  if (output.save_points_on) SAVEPOINT_WRITE();
}

}  // namespace tav
