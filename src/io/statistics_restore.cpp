// Statistics across a hot start. A window that is open when the hot-start file is written would
// otherwise lose everything it sampled before: the statistics file holds a window's results only
// once the window has ended. So every hot-start output also stores, under "Statistics/", the raw
// accumulators and the sample count of each open window (flow, sediment, salinity), and a run
// that starts from that file takes them back and carries the window on as if never interrupted.
//
// The hot-start file is written before the step's own statistics sample, so the stored window
// already holds the sample that this step is about to take (computed on a copy): the resumed run
// then starts with exactly what the interrupted run had after the step, and does not sample the
// restart time again.
//
// Files without that group (written by other means) go through STAT_RESTORE, which loads the
// first step of the statistics file's datasets; since that step of a written window is the zero
// row of its start, windows that began before the hot start are reported as not restored.
#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "core/console.h"
#include "core/fortran_format.h"
#include "core/stop.h"
#include "core/text.h"
#include "datafile/olva.h"
#include "grid/grid.h"
#include "io/hotstart_properties.h"
#include "io/io.h"
#include "io/statistics_internal.h"
#include "sediment/sediment.h"
#include "services/run_records.h"

namespace tav {

namespace {

constexpr const char* kStatGroup = "Statistics";

// One accumulator and the dataset name it is stored under (that of the dataset it feeds, with
// _X and _Y for the components; sums are stored as sums).
template <typename Acc>
struct AccField {
  const char* name;
  Array1<float> Acc::*member;
};

const std::array<AccField<FLOW_STAT_ACC>, 29> kFlowFields = {{
    {"Current_Max_X", &FLOW_STAT_ACC::curmax_x},
    {"Current_Max_Y", &FLOW_STAT_ACC::curmax_y},
    {"Current_Max_Mag", &FLOW_STAT_ACC::curmax_mag},
    {"Water_Level_Max", &FLOW_STAT_ACC::wsemax},
    {"Current_Residual_X", &FLOW_STAT_ACC::curres_x},
    {"Current_Residual_Y", &FLOW_STAT_ACC::curres_y},
    {"Current_Residual_Mag", &FLOW_STAT_ACC::curres_mag},
    {"Flow_Curvature", &FLOW_STAT_ACC::curv},
    {"Hydroperiod", &FLOW_STAT_ACC::hydroperiod},
    {"Water_Level_Grad_Max_Mag", &FLOW_STAT_ACC::wsegrad_max},
    {"Cur_Grad_Max_Mag", &FLOW_STAT_ACC::curgrad_max},
    {"Vx_Norm_Res_Avg", &FLOW_STAT_ACC::resu_avg},
    {"Vy_Norm_Res_Avg", &FLOW_STAT_ACC::resv_avg},
    {"Pres_Norm_Res_Avg", &FLOW_STAT_ACC::respp_avg},
    {"Vx_Norm_Res_Max", &FLOW_STAT_ACC::resu_max},
    {"Vy_Norm_Res_Max", &FLOW_STAT_ACC::resv_max},
    {"Pres_Norm_Res_Max", &FLOW_STAT_ACC::respp_max},
    {"Froude_Max_X", &FLOW_STAT_ACC::froude_x},
    {"Froude_Max_Y", &FLOW_STAT_ACC::froude_y},
    {"dudx_Max", &FLOW_STAT_ACC::dudx},
    {"dudy_Max", &FLOW_STAT_ACC::dudy},
    {"dvdx_Max", &FLOW_STAT_ACC::dvdx},
    {"dvdy_Max", &FLOW_STAT_ACC::dvdy},
    {"Courant_Max_X", &FLOW_STAT_ACC::courant_x},
    {"Courant_Max_Y", &FLOW_STAT_ACC::courant_y},
    {"Grid_Qual_Courant_X", &FLOW_STAT_ACC::gq_courant_x},
    {"Grid_Qual_Courant_Y", &FLOW_STAT_ACC::gq_courant_y},
    {"Grid_Qual_Froude_X", &FLOW_STAT_ACC::gq_froude_x},
    {"Grid_Qual_Froude_Y", &FLOW_STAT_ACC::gq_froude_y},
}};

const std::array<AccField<SED_STAT_ACC>, 8> kSedFields = {{
    {"Sed_Transp_Max_X", &SED_STAT_ACC::max_x},
    {"Sed_Transp_Max_Y", &SED_STAT_ACC::max_y},
    {"Sed_Transp_Max_Mag", &SED_STAT_ACC::max_mag},
    {"Sed_Transp_Net_X", &SED_STAT_ACC::net_x},
    {"Sed_Transp_Net_Y", &SED_STAT_ACC::net_y},
    {"Sed_Transp_Net_Mag", &SED_STAT_ACC::net_mag},
    {"Sed_Transp_Gross_Mag", &SED_STAT_ACC::gross},
    {"Conc_Norm_Res", &SED_STAT_ACC::conc_res},
}};

const std::array<AccField<SAL_STAT_ACC>, 2> kSalFields = {{
    {"Salinity_Avg", &SAL_STAT_ACC::avg},
    {"Salinity_Norm_Res", &SAL_STAT_ACC::res},
}};

// One kind of window: its name (also its group in the hot-start file) and its word in
// messages, its window and accumulators in STAT_DATA, and its sample.
template <typename Acc, size_t N>
struct StatKind {
  const char* what;  // "Flow", "Sediment", "Salinity"
  const char* word;  // "flow", "sediment", "salinity"
  STAT_WINDOW STAT_DATA::*window;
  Acc STAT_DATA::*acc;
  const std::array<AccField<Acc>, N>& fields;
  void (*sample)(Acc&);
  float end_tol;
};

const StatKind<FLOW_STAT_ACC, 29> kFlow{
    "Flow", "flow", &STAT_DATA::stat_flow, &STAT_DATA::flowacc, kFlowFields, flow_sample, kFlowEndTol};
const StatKind<SED_STAT_ACC, 8> kSed{
    "Sediment", "sediment", &STAT_DATA::stat_sed, &STAT_DATA::sedacc, kSedFields, sed_sample, kTransportEndTol};
const StatKind<SAL_STAT_ACC, 2> kSal{
    "Salinity", "salinity", &STAT_DATA::stat_sal, &STAT_DATA::salacc, kSalFields, sal_sample, kTransportEndTol};

template <typename F>
void for_each_kind(F f) {
  f(kFlow);
  f(kSed);
  f(kSal);
}

// A window's start, end and interval in hours, as its results are written.
std::array<float, 3> window_hours(const STAT_WINDOW& w) {
  if (w.written) return {w.t_start, w.t_end, w.t_interval};
  return {w.t_start / 3600.0f, w.t_end / 3600.0f, w.t_interval / 3600.0f};
}

std::string first50(const std::string& s) { return s.substr(0, 50); }

// ---- Writing -----------------------------------------------------------------------------------

// The handles of the snapshot's writes, closed on every way out.
struct Groups {
  std::vector<hid_t> open;
  Groups() = default;
  Groups(const Groups&) = delete;
  Groups& operator=(const Groups&) = delete;
  ~Groups() {
    for (auto g = open.rbegin(); g != open.rend(); ++g) ovCloseGroup(*g);
  }
};

[[noreturn]] void write_failed(const std::string& path, const std::string& file) {
  fatal_stop(Channel::Both, {"ERROR: COULD NOT WRITE DATASET - " + path, " File: " + file}, kPressReturn);
}

hid_t create_group(hid_t parent, const std::string& path, const std::string& file, Groups& groups) {
  hid_t g = -1;
  if (ovCreateGenericGroup(parent, path, g) <= 0) write_failed(path, file);
  groups.open.push_back(g);
  return g;
}

int compression() { return output.compression > 0 ? output.compression : -1; }

template <typename Acc, size_t N>
void write_kind(hid_t file_id, const std::string& file, const StatKind<Acc, N>& kind, Groups& groups) {
  const STAT_DATA& s = stat_data;
  const STAT_WINDOW& live = s.*kind.window;
  if (!live.stat_on && !live.written) return;

  // The window as it will stand after this step's sample (taken later in the step).
  STAT_WINDOW w = live;
  const Acc* acc = &(s.*kind.acc);
  Acc after;
  const float t = flow_time.timesec;
  if (w.stat_on && flow_time.timehrs > hotstart.last_output_time && stat_sampled(w, t)) {
    after = *acc;
    kind.sample(after);
    acc = &after;
    w.nsamples += 1;
    if (stat_at_end(w, t, kind.end_tol)) {
      // This step writes the results: the window ends here.
      w.stat_on = false;
      w.written = true;
      w.t_start /= 3600.0f;
      w.t_end /= 3600.0f;
      w.t_interval /= 3600.0f;
    }
  }

  const std::string path = std::string(kStatGroup) + "/" + kind.what;
  const hid_t g = create_group(file_id, path, file, groups);
  const std::array<float, 3> times = window_hours(w);
  const int written = w.written ? 1 : 0;
  bool ok = ovWriteFloatProperty(g, "Window", 3, times.data(), -1) >= 0 &&
            ovWriteIntProperty(g, "Written", 1, &written, -1) >= 0;
  if (!ok) write_failed(path, file);
  if (w.written) return;
  if (ovWriteIntProperty(g, "nsamples", 1, &w.nsamples, -1) < 0) write_failed(path + "/nsamples", file);
  const int n = grid.ncellsD;
  for (const AccField<Acc>& f : kind.fields) {
    const Array1<float>& a = (*acc).*f.member;
    if (a.size() != n || ovWriteFloatProperty(g, f.name, n, a.data(), compression()) < 0)
      write_failed(path + "/" + f.name, file);
  }
}

// ---- Reading -----------------------------------------------------------------------------------

// The reason a window could not be taken back, with the two lines around it.
template <typename K>
void not_restored(const K& kind, const std::string& reason) {
  both_lines({std::string(" WARNING: ") + kind.what + " statistics before the hot start could not be restored",
              "    " + reason,
              std::string("    The ") + kind.word + " statistics will cover only the time from the hot start on"});
}

// A window that sampled before the hot start (its start lies before it) and has nothing back.
bool began_before(const STAT_WINDOW& w) { return w.t_start < flow_time.timesec - 1e-4f; }

// Restores one kind's window from its group; every check comes before anything changes.
template <typename Acc, size_t N>
void read_kind(hid_t file_id, const StatKind<Acc, N>& kind) {
  STAT_DATA& s = stat_data;
  STAT_WINDOW& w = s.*kind.window;
  if (!w.stat_on) return;
  const std::string path = std::string(kStatGroup) + "/" + kind.what;
  OvGroupCloser g;
  if (ovOpenGroup(file_id, path, g.group) < 0) {
    g.group = -1;
    if (began_before(w))
      not_restored(kind, "The hot-start file holds no " + std::string(kind.word) + " statistics window");
    return;
  }
  std::array<float, 3> stored{};
  int written = 0;
  if (!read_exact(g.group, "Window", 3, stored.data()) || !read_exact(g.group, "Written", 1, &written)) {
    not_restored(kind, "Unreadable " + path + " in the hot-start file");
    return;
  }
  const std::array<float, 3> mine = window_hours(w);
  if (stored != mine) {
    not_restored(kind, "The hot-start file holds the window" + fmt_F(stored[0], 10, 3) + fmt_F(stored[1], 10, 3) +
                                fmt_F(stored[2], 10, 3) + " hours, not this run's" + fmt_F(mine[0], 10, 3) +
                                fmt_F(mine[1], 10, 3) + fmt_F(mine[2], 10, 3));
    return;
  }
  if (written != 0) {
    // Its results are in the statistics file already: sampling on would only write them twice.
    // Closed as if this run had written them, so that its own hot-start outputs say so too.
    w.stat_on = false;
    w.written = true;
    w.t_start /= 3600.0f;
    w.t_end /= 3600.0f;
    w.t_interval /= 3600.0f;
    both_lines({"   The " + std::string(kind.word) + " statistics window was written before the hot start"});
    return;
  }
  const int n = grid.ncellsD;
  int nsamples = -1;
  Acc back = s.*kind.acc;  // sized by the set-up
  bool ok = read_exact(g.group, "nsamples", 1, &nsamples) && nsamples >= 0;
  for (const AccField<Acc>& f : kind.fields) {
    if (!ok) break;
    Array1<float>& a = back.*f.member;
    a.resize(n);
    ok = read_exact(g.group, f.name, n, a.data());
  }
  if (!ok) {
    not_restored(kind, "Unreadable " + path + " in the hot-start file (or one of another grid)");
    return;
  }
  s.*kind.acc = std::move(back);
  w.nsamples = nsamples;
  w.t_restored = flow_time.timesec;
  both_lines({"   Read " + std::string(kind.word) + " statistics: " + first50(path) + " (" + std::to_string(nsamples) +
              " samples)"});
}

}  // namespace

void WRITE_HOTSTART_STATISTICS(const std::string& file) {
  const STAT_DATA& s = stat_data;
  bool any = false;
  for_each_kind([&](const auto& kind) {
    const STAT_WINDOW& w = s.*kind.window;
    any = any || w.stat_on || w.written;
  });
  if (!any) return;
  OvFileCloser f;
  if (ovOpenFile(file, false, f.file) < 0) {
    f.file = -1;
    write_failed(kStatGroup, file);
  }
  Groups groups;
  const hid_t top = create_group(f.file, kStatGroup, file, groups);
  const float t = flow_time.timehrs;
  if (ovWriteFloatProperty(top, "Time", 1, &t, -1) < 0) write_failed(std::string(kStatGroup) + "/Time", file);
  for_each_kind([&](const auto& kind) { write_kind(f.file, file, kind, groups); });
}

void READ_HOTSTART_STATISTICS(const std::string& file) {
  STAT_DATA& s = stat_data;
  s.hotstart_stats = false;
  OvFileCloser f;
  if (ovOpenFile(file, true, f.file) < 0) {
    f.file = -1;
    return;
  }
  OvGroupCloser top;
  if (ovOpenGroup(f.file, kStatGroup, top.group) < 0) {
    top.group = -1;
    return;
  }
  s.hotstart_stats = true;
  float t = 0.0f;
  const float start = hotstart.hs_start_time;
  if (!read_exact(top.group, "Time", 1, &t) || std::fabs(t - start) > 1e-6f * std::max(1.0f, std::fabs(start))) {
    const std::string reason = "The statistics of the hot-start file are not those of the start time" +
                               fmt_F(start, 10, 3) + " hours";
    for_each_kind([&](const auto& kind) {
      const STAT_WINDOW& w = s.*kind.window;
      if (w.stat_on && began_before(w)) not_restored(kind, reason);
    });
    return;
  }
  for_each_kind([&](const auto& kind) { read_kind(f.file, kind); });
}

void STAT_RESTORE() {
  const STAT_DATA& s = stat_data;
  const std::string file = rtrim(s.stat_file);
  OvFileCloser f;
  if (ovOpenFile(file, true, f.file) < 0) {
    f.file = -1;
    both(" WARNING: Could not open file " + first50(file));
    return;
  }
  const std::string label = rtrim(output.sim_label);
  OvGroupCloser g;
  if (ovOpenGroup(f.file, label, g.group) < 0) {
    g.group = -1;
    both(" WARNING: Could not open sim stats " + first50(label));
    return;
  }
  ovCloseGroup(g.group);
  g.group = -1;
  ovCloseFile(f.file);
  f.file = -1;

  // Step 1 of each dataset; a dataset that cannot be read leaves its accumulator as it was.
  FLOW_STAT_ACC& fa = stat_data.flowacc;
  SED_STAT_ACC& sa = stat_data.sedacc;
  const std::string grp = rtrim(s.stat_group);
  const int n = grid.ncellsD;
  int status = 0;
  auto scal = [&](const char* name, Array1<float>& a) {
    if (a.size() == n) READ_SCAL_DSET(file, grp + name, a, status);
  };
  auto vec = [&](const char* name, Array1<float>& x, Array1<float>& y) {
    if (x.size() == n && y.size() == n) READ_VEC_DSET(file, grp + name, x, y, status);
  };
  vec("Current_Max", fa.curmax_x, fa.curmax_y);
  scal("Current_Max_Mag", fa.curmax_mag);
  scal("Water_Level_Max", fa.wsemax);
  vec("Current_Residual", fa.curres_x, fa.curres_y);
  scal("Current_Residual_Mag", fa.curres_mag);
  scal("Hydroperiod", fa.hydroperiod);
  scal("Water_Level_Grad_Max_Mag", fa.wsegrad_max);
  scal("Cur_Grad_Max_Mag", fa.curgrad_max);
  if (!sedpar.CALC_SEDIMENT_TRANSPORT) return;
  vec("Sed_Transp_Net", sa.net_x, sa.net_y);
  scal("Sed_Transp_Net_Mag", sa.net_mag);
  scal("Sed_Transp_Gross_Mag", sa.gross);
  vec("Sed_Transp_Max", sa.max_x, sa.max_y);
}

void STAT_WARN_NOT_RESTORED() {
  const STAT_DATA& s = stat_data;
  for_each_kind([&](const auto& kind) {
    const STAT_WINDOW& w = s.*kind.window;
    if (w.stat_on && began_before(w)) not_restored(kind, "The hot-start file holds no statistics");
  });
}

}  // namespace tav
