// Save points: named points whose quantities are written as time series, one ".sp" file per
// variable with a self-describing header, listed by one ".spx" file. Each point is tied at set-up
// to the active cell whose centre is nearest; vectors are written in global axes.
#include <cmath>
#include <string>
#include <vector>

#include "core/console.h"
#include "core/fortran_format.h"
#include "core/platform.h"
#include "core/stop.h"
#include "core/text.h"
#include "grid/grid.h"
#include "hydro/flow_state.h"
#include "io/cell_fields.h"
#include "io/io.h"
#include "processes/processes.h"
#include "sediment/sediment.h"
#include "services/run_records.h"
#include "steering/coupling_data.h"

namespace tav {

namespace {

constexpr size_t kPathLen = 200;

std::string two(int n) { return fmt_I(n, 2, 2); }

std::string keyword(const char* k) { return pad(k, 20); }

// From the grid's axes to global axes.
struct Turn {
  float c = 1.0f, s = 0.0f;
  float x(float a, float b) const { return c * a - s * b; }
  float y(float a, float b) const { return s * a + c * b; }
};
Turn grid_turn() {
  const float a = grid.gridangle * 0.017453292f;
  return {std::cos(a), std::sin(a)};
}

float at(const Array2<float>& a, int i, int k) { return i <= a.size1() && k <= a.size2() ? a(i, k) : 0.0f; }

// The active cell whose centre is nearest to (x, y); the first of equal distances. 0 when no
// centre lies nearer than 1e10 m (coordinates beyond every cell, or not numbers).
// The cells go in the files' order (cells: cells_in_file_order), which settles a tie whatever
// order the program keeps.
int nearest_cell(float x, float y, const std::vector<int>& cells) {
  const Array1<float>& cx = projected_x();
  const Array1<float>& cy = projected_y();
  float best = 1.0e10f;
  int found = 0;
  for (int f = 1; f <= grid.ncells; ++f) {
    const int i = cells[static_cast<size_t>(f)];
    const float dx = cx(i) - x, dy = cy(i) - y;
    const float d = std::sqrt(dx * dx + dy * dy);
    if (d < best) {
      best = d;
      found = i;
    }
  }
  return found;
}

// Every point of a group in use is tied to its cell before any file is touched: a point that no
// cell is near would index the arrays with cell 0.
void tie_points_to_cells() {
  const std::vector<int> cell_of = cells_in_file_order();
  for (int g = 1; g <= 4; ++g) {
    SAVE_POINT_GROUP& s = output.savept(g);
    if (!s.is_on) continue;
    for (int p = 1; p <= s.npoints; ++p) {
      const int found = nearest_cell(s.point_x(p), s.point_y(p), cell_of);
      if (found == 0) {
        fatal_stop(Channel::Both, {"ERROR: The save point " + rtrim(s.point_names(p)) + " at (" +
                                   trim(list_item(s.point_x(p))) + ", " + trim(list_item(s.point_y(p))) +
                                   ") lies beyond every cell of the grid"});
      }
      const int id = s.point_cells(p);
      if (id >= 1 && id <= grid.ncells && id != file_cell_number(found)) {
        both("WARNING: Specifie cell ID for Save Point may be incorrect");
        both(" Specified Cell ID: " + list_item(id));
        both(" Calculated Cell ID: " + list_item(file_cell_number(found)));
      }
      s.point_cells(p) = found;
    }
  }
}

// One data line: value(p) gives the values of point p (one or two).
template <typename Values>
void point_line(int g, int v, Values values) {
  const SAVE_POINT_GROUP& s = output.savept(g);
  std::vector<float> line;
  line.reserve(static_cast<size_t>(s.npoints * s.var_ncomp(v)));
  for (int p = 1; p <= s.npoints; ++p) values(s.point_cells(p), line);
  append_series_text(s.file_names(v), series_record(flow_time.timehrs, line));
}

bool due(const SAVE_POINT_GROUP& s) {
  return s.is_on && s.interval > 0.0f && std::fabs(std::fmod(flow_time.timesec, s.interval)) < 0.5f;
}

}  // namespace

std::string SAVEPOINT_HEADER(int npoints, int group, int variable) {
  const SAVE_POINT_GROUP& s = output.savept(group);
  const auto& d = flow_time.startdate;
  const LocalDateTime now = local_datetime();
  std::string h;
  auto line = [&](const std::string& l) { h += l + "\n"; };
  line(keyword("SAVE_POINT_OUTPUT") + rtrim(s.var_names(variable)));
  line(keyword("REFERENCE_TIME") + fmt_I(d[0], 4) + "-" + two(d[1]) + "-" + two(d[2]) + " " + two(d[3]) + ":" +
       two(d[4]) + ":00 UTC");
  line(keyword("SAVE_POINT_LABEL") + "\"" + rtrim(output.save_point_label) + "\"");
  line(keyword("CREATION_DATE") + fmt_I(now.year, 4) + "-" + two(now.month) + "-" + two(now.day) + " " +
       two(now.hour) + ":" + two(now.minute));
  line(pad("TAV_VERSION", 19) + fmt_F(run_control.version, 5, 2) + "." + two(run_control.revision));
  line(keyword("HORIZ_PROJECTION") + trim(grid.hprojdesc));
  line(keyword("VERT_DATUM") + trim(grid.vprojdesc));
  line(keyword("TIME_UNITS") + "hrs");
  line(keyword("OUTPUT_UNITS") + pad(s.var_units(variable), 10));
  line(keyword("NUMBER_POINTS") + std::to_string(npoints));
  line(" ");
  line("NAME_BEGIN");
  for (int p = 1; p <= npoints; ++p) line("  " + rtrim(s.point_names(p)));
  line("NAME_END");
  line(" ");
  line("XY_BEGIN");
  for (int p = 1; p <= npoints; ++p) line("  " + fmt_F(s.point_x(p), 12, 4) + " " + fmt_F(s.point_y(p), 12, 4));
  line("XY_END");
  line(" ");
  line(s.var_ncomp(variable) == 2 ? "VECTOR_TS_BEGIN    !Global space" : "SCALAR_TS_BEGIN");
  return h;
}

void SAVEPOINT_INIT() {
  const std::string base = rtrim(run_files.flowdir) + rtrim(run_files.cardbase);
  const std::string list_file = rtrim(first_chars(base + ".spx", kPathLen));
  for (int g = 1; g <= 4; ++g) {
    SAVE_POINT_GROUP& s = output.savept(g);
    s.interval = std::max(s.interval, flow_time.dt);
    s.file_units.resize(s.nvars);
    s.file_names.resize(s.nvars);
    for (int v = 1; v <= s.nvars; ++v)
      s.file_names(v) = rtrim(first_chars(base + "_" + rtrim(s.var_names(v)) + ".sp", kPathLen));
    if (!s.is_on) s.interval = -1.0f;
  }
  if (!sedpar.CALC_SEDIMENT_TRANSPORT) output.savept(2).is_on = false;
  if (!saldata.sal_on) output.savept(3).is_on = false;
  if (run_control.runmode < RUN_STEERING) output.savept(4).is_on = false;

  tie_points_to_cells();

  // The files are written only once every input of the set-up is checked; their texts are
  // formed now.
  if (!hotstart.cold_start) {
    // The earlier run's files continue; only a variable new to this run gets a header.
    for (int g = 1; g <= 4; ++g) {
      const SAVE_POINT_GROUP& s = output.savept(g);
      if (!s.is_on) continue;
      for (int v = 1; v <= s.nvars; ++v) {
        replace_at_start([file = s.file_names(v), header = SAVEPOINT_HEADER(s.npoints, g, v)] {
          if (!file_exists(file)) replace_series_text(file, header);
        });
      }
    }
  } else {
    grid.hprojdesc.clear();
    grid.vprojdesc.clear();
    std::vector<std::string> old_files;
    for (const SAVE_POINT_GROUP& s : output.savept)
      for (int v = 1; v <= s.nvars; ++v) old_files.push_back(s.file_names(v));
    std::vector<std::pair<std::string, std::string>> headers;
    std::string list = "TAV_FLOW_SAVE_PTS_FILENAMES\n" + keyword("SAVE_POINT_LABEL") + "\"" +
                       rtrim(output.save_point_label) + "\"\n";
    for (int g = 1; g <= 4; ++g) {
      const SAVE_POINT_GROUP& s = output.savept(g);
      if (!s.is_on) continue;
      for (int v = 1; v <= s.nvars; ++v) {
        list += pad(s.file_names(v), kPathLen) + "\n";
        headers.emplace_back(s.file_names(v), SAVEPOINT_HEADER(s.npoints, g, v));
      }
    }
    replace_at_start([old_files, headers, list_file, list] {
      for (const std::string& f : old_files)
        if (file_exists(f)) remove_file(f);
      for (const auto& [file, header] : headers) replace_series_text(file, header);
      replace_series_text(list_file, list);
    });
  }
}

void SAVEPOINT_WRITE_SCAL(int group, int variable, const Array1<float>& values) {
  point_line(group, variable, [&](int c, std::vector<float>& l) { l.push_back(cell_value(values, c)); });
}

void SAVEPOINT_WRITE_VEC(int group, int variable, const Array1<float>& x, const Array1<float>& y) {
  point_line(group, variable, [&](int c, std::vector<float>& l) {
    l.push_back(cell_value(x, c));
    l.push_back(cell_value(y, c));
  });
}

void SAVEPOINT_WRITE() {
  // The record of the restart time is already in the files of the run a hot start continues.
  if (!hotstart.cold_start && flow_time.timesec / 3600.0f == hotstart.hs_start_time) return;
  const FLOW_STATE& f = flow;
  const SED_STATE& sd = sedstate;
  const Turn r = grid_turn();
  auto wet = [&](int c) { return static_cast<float>(f.iwet(c)); };
  const SAVE_POINT_GROUP& g1 = output.savept(1);
  if (due(g1)) {
    auto uc = [&](int c) { return f.u(c) - cell_value(f.us, c); };
    auto vc = [&](int c) { return f.v(c) - cell_value(f.vs, c); };
    SAVEPOINT_WRITE_SCAL(1, 1, f.eta);
    point_line(1, 2, [&](int c, std::vector<float>& l) {
      l.push_back(r.x(uc(c), vc(c)));
      l.push_back(r.y(uc(c), vc(c)));
    });
    point_line(1, 3, [&](int c, std::vector<float>& l) {
      l.push_back(f.h(c) * r.x(uc(c), vc(c)));
      l.push_back(f.h(c) * r.y(uc(c), vc(c)));
    });
    SAVEPOINT_WRITE_SCAL(1, 4, f.h);
  }
  if (due(output.savept(2)) && sedpar.CALC_SEDIMENT_TRANSPORT) {
    point_line(2, 1, [&](int c, std::vector<float>& l) { l.push_back(suspended_conc(c, f.iwet(c))); });
    point_line(2, 2, [&](int c, std::vector<float>& l) {
      l.push_back(r.x(cell_value(sd.Qtx, c), cell_value(sd.Qty, c)));
      l.push_back(r.y(cell_value(sd.Qtx, c), cell_value(sd.Qty, c)));
    });
    // Class sums weighted by the fractions of the top bed layer.
    auto class_sum = [&](const Array2<float>& a, int c) {
      float sum = 0.0f;
      for (int k = 1; k <= sedpar.nsed; ++k) sum += at(a, c, k) * top_fraction(c, k);
      return wet(c) * sum;
    };
    point_line(2, 3, [&](int c, std::vector<float>& l) { l.push_back(class_sum(sd.sedmix, c)); });
    point_line(2, 4, [&](int c, std::vector<float>& l) { l.push_back(class_sum(sd.bsk, c)); });
  }
  if (due(output.savept(3)) && saldata.sal_on) SAVEPOINT_WRITE_SCAL(3, 1, saldata.sal);
  if (due(output.savept(4)) && run_control.runmode >= RUN_STEERING) {
    const WAVE_FORCING_FIELDS& w = wavefields;
    SAVEPOINT_WRITE_SCAL(4, 1, w.Whgt);
    SAVEPOINT_WRITE_SCAL(4, 2, w.Wper);
    point_line(4, 3, [&](int c, std::vector<float>& l) {
      const float H = cell_value(w.Whgt, c);
      const float hx = H * cell_value(w.wunitx, c), hy = H * cell_value(w.wunity, c);
      l.push_back(r.x(hx, hy));
      l.push_back(r.y(hx, hy));
    });
    SAVEPOINT_WRITE_SCAL(4, 4, w.wavediss);
  }
}

}  // namespace tav
