// Observation cells: per-step time series of a few flow, transport and bed quantities at chosen
// cells, one plain-text file per variable. The set-up writes each file's header (the cell IDs of
// the card file) and then turns the IDs into active-cell indexes; every output call appends one
// value line per variable of each group whose increment has come round. No file stays open.
#include <cmath>
#include <fstream>
#include <string>
#include <vector>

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

namespace tav {

namespace {

constexpr int kItemsPerLine = 255;
constexpr size_t kPathLen = 200;

[[noreturn]] void write_failed(const std::string& file) {
  fatal_stop(Channel::Both, {"ERROR: Could not write file " + file}, kPressAnyKeyListed);
}

// Whether variable i of group g has its file in this run.
bool has_file(int g, int i) {
  if (g == 1 && i == 4) return q3d.q3d_on;
  if (g == 3 && i <= 3) return sedpar.CALC_SEDIMENT_TRANSPORT;
  if (g == 3 && i == 4) return saldata.sal_on;
  return true;
}

std::string obs_header(const Array1<int>& ids, int n) {
  std::string text;
  for (int first = 1; first <= std::max(n, 1); first += kItemsPerLine) {
    text += "% time(hrs)";
    for (int k = first; k <= std::min(n, first + kItemsPerLine - 1); ++k) text += fmt_I(ids(k), 10);
    text += '\n';
  }
  return text;
}

bool due(float increment) { return increment > 0.0f && std::fmod(flow_time.timesec, increment) < 0.5f; }

// One value line of group g's variable i: value(k) of the k-th observation cell (an index).
template <typename Value>
void obs_line(int g, int i, Value value) {
  const OBS_CELL_GROUP& o = output.obs(g);
  std::vector<float> v(static_cast<size_t>(o.nobs));
  for (int k = 1; k <= o.nobs; ++k) v[static_cast<size_t>(k - 1)] = value(o.obs_cells(k));
  append_series_text(o.file_names(i), series_record(flow_time.timehrs, v));
}


}  // namespace

// The values of a record after its leading fields, 255 to a line, continuation lines holding
// values only.
std::string record_values(std::string text, const std::vector<float>& values) {
  for (size_t k = 0; k < values.size(); ++k) {
    if (k > 0 && k % kItemsPerLine == 0) text += '\n';
    text += ' ';
    text += fmt_ES(values[k], 11, 4);
  }
  return text + '\n';
}

std::string series_record(float hours, const std::vector<float>& values) {
  return record_values(" " + fmt_F(hours, 10, 4), values);
}

std::string profile_record(float hours, int kind, const std::vector<float>& values) {
  return record_values(" " + fmt_F(hours, 9, 3) + " " + fmt_I(kind, 3), values);
}

void append_series_text(const std::string& file, const std::string& text) {
  std::ofstream f(file, std::ios::out | std::ios::app | std::ios::binary);
  if (f) f.write(text.data(), static_cast<std::streamsize>(text.size()));
  f.close();
  if (!f) write_failed(file);
}

void replace_series_text(const std::string& file, const std::string& text) {
  if (!write_file_atomically(file, text)) write_failed(file);
}

void OBSCELL_INIT() {
  const std::string prefix = rtrim(run_files.flowdir) + rtrim(run_files.cardbase) + "_";
  // Every ID is checked before any file is touched: an unknown or inactive cell stops the run
  // instead of writing values of whatever cell index 0 or a stray ID would read.
  Array1<Array1<int>> index(4);
  for (int g = 1; g <= 4; ++g) {
    const OBS_CELL_GROUP& o = output.obs(g);
    if (!o.is_on) continue;
    index(g) = o.obs_cells;
    CHECK_CELL_ID(o.nobs, index(g));
  }
  for (int g = 1; g <= 4; ++g) {
    OBS_CELL_GROUP& o = output.obs(g);
    if (!o.is_on) {
      o.increment = -1.0f;
      continue;
    }
    o.increment = std::max(o.increment, flow_time.dtbase);
    o.file_units.resize(o.nvars);
    o.file_names.resize(o.nvars);
    for (int i = 1; i <= o.nvars; ++i)
      o.file_names(i) = rtrim(first_chars(prefix + rtrim(o.var_names(i)) + ".txt", kPathLen));
    const std::string header = obs_header(o.obs_cells, o.nobs);
    for (int i = 1; i <= o.nvars; ++i) {
      if (!has_file(g, i)) continue;
      // A hot start continues the earlier run's file below a further header.
      replace_at_start([file = o.file_names(i), header, cold = hotstart.cold_start] {
        if (cold)
          replace_series_text(file, header);
        else
          append_series_text(file, header);
      });
    }
    o.obs_cells = index(g);
  }
}

void OBSCELL_WRITE() {
  const FLOW_STATE& f = flow;
  const SED_STATE& sd = sedstate;
  if (output.obs(1).is_on && due(output.obs(1).increment)) {
    obs_line(1, 1, [&](int c) { return f.u(c); });
    obs_line(1, 2, [&](int c) { return f.v(c); });
    obs_line(1, 3, [&](int c) { return f.eta(c); });
    if (q3d.q3d_on) OBSCELL_PROFILE_WRITE();
  }
  if (output.obs(2).is_on && due(output.obs(2).increment)) {
    obs_line(2, 1, [&](int c) { return f.h(c) * f.u(c); });
    obs_line(2, 2, [&](int c) { return f.h(c) * f.v(c); });
  }
  if (output.obs(3).is_on && due(output.obs(3).increment)) {
    if (sedpar.CALC_SEDIMENT_TRANSPORT) {
      obs_line(3, 1, [&](int c) { return suspended_conc(c, f.iwet(c)); });
      obs_line(3, 2, [&](int c) { return cell_value(sd.Qtx, c); });
      obs_line(3, 3, [&](int c) { return cell_value(sd.Qty, c); });
    }
    if (saldata.sal_on) obs_line(3, 4, [&](int c) { return cell_value(saldata.sal, c); });
  }
  if (output.obs(4).is_on && due(output.obs(4).increment)) {
    for (int k = 1; k <= sedpar.nsed; ++k) obs_line(4, 1, [&](int c) { return top_fraction(c, k); });
  }
}

// One profile record per cell of the Time_Series group, in list order: the cell's depth,
// velocity and wave mass-flux velocity, what the profile was built from (its depth-mean current,
// transverse and wind parts, roughnesses, curvature and viscosities), then u and v at each of the
// station heights, lowest first. The whole output time is appended in one write.
void OBSCELL_PROFILE_WRITE() {
  const OBS_CELL_GROUP& o = output.obs(1);
  Q3D_DATA& q = q3d;
  const FLOW_STATE& f = flow;
  const int nz = q.nz_station;
  std::string text;
  std::vector<float> v;
  for (int k = 1; k <= o.nobs; ++k) {
    const int c = o.obs_cells(k);
    Q3dProfileScalars p;
    Q3D_PROFILE_POINTS(c, nz, q.sig_station, p, q.u_station, q.v_station);
    v = {f.h(c), f.u(c), f.v(c), cell_value(f.us, c), cell_value(f.vs, c), p.du, p.dv, p.Tx, p.Ty, p.Wx, p.Wy,
         p.zb, p.zs, p.kappa, p.nut, p.nub, p.S};
    for (int j = 1; j <= nz; ++j) {
      v.push_back(q.u_station(j));
      v.push_back(q.v_station(j));
    }
    text += profile_record(flow_time.timehrs, p.kind, v);
  }
  append_series_text(o.file_names(4), text);
}

}  // namespace tav
