// Nested boundary forcing: the parent record windows, their interpolation in space onto the
// boundary cells and in time to the current step, and the gap filling along a boundary.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "core/console.h"
#include "core/fortran_format.h"
#include "core/stop.h"
#include "core/text.h"
#include "datafile/olva.h"
#include "hydro/flow_state.h"
#include "io/datasets.h"
#include "services/lagrange.h"
#include "services/paths.h"
#include "services/run_records.h"
#include "tide/nesting.h"

namespace tav {

namespace {

constexpr float kNullParent = -90.0f;   // parent values at or below: dry or null points
constexpr float kMinWeight = 1.0e-4f;   // least sum of the valid spatial weights
constexpr float kNullLevel = -999.0f;   // boundary level of a cell without a valid parent point
constexpr float kNullWindow = -99.0f;   // window levels at or below take no part in time
constexpr float kMinTimeSum = 1.0e-15f;
constexpr float kLargeVelocity = 3.0f;  // m/s, reported at the boundary

float* column(Array2<float>& a, int j) { return a.data() + static_cast<size_t>(j - 1) * static_cast<size_t>(a.size1()); }

// Which reader serves a parent file: an OLVA dataset ("h5") or ADCIRC output (adcirc: "63" or
// "64"), by the first two characters of its extension. Anything else stops the run.
bool is_adcirc(const std::string& file, const char* adcirc) {
  std::string ext;
  PATH_EXT(file, ext, 10);
  const std::string two = ext.substr(0, 2);
  if (two == "h5") return false;
  if (two == adcirc) return true;
  fatal_stop(Channel::Console, {"ERROR: Format not understood for file:", rtrim(file)}, "", true);
}

AdcircSolutionReader& adcirc_reader(std::shared_ptr<AdcircSolutionReader>& reader, const std::string& file,
                                    const char* kind) {
  if (!reader) {
    reader = std::make_shared<AdcircSolutionReader>();
    if (!reader->open(rtrim(file))) {
      fatal_stop(Channel::Console, {std::string("ERROR: Could not open ADCIRC ") + kind + " file:", rtrim(file)}, "",
                 true);
    }
  }
  return *reader;
}

constexpr float kParentTimeEps = 1.0e-4f;  // h: rounding of a parent's times in the run's frame

// Parent records that do not run forward in time, or that all lie after the run's end, give no
// value at the boundary: the window would hold one record (or a level of its own making) for the
// whole run.
void check_parent_record(const std::string& file, int rec, float before, float time) {
  if (time > before) return;
  fatal_stop(Channel::Both, {"ERROR: Parent times do not increase: " + rtrim(file),
                             "  Record " + std::to_string(rec) + " at" + list_item(time) + " h follows one at" +
                                 list_item(before) + " h of the run"});
}

// The parent window: order + 1 records, read(rec, col) putting record rec (1-based in the source)
// into column col with its time in the source's unit. Its columns move with their times.
template <class Read>
void keep_parent_window(const std::string& file, int order, int& nread, Array1<float>& times,
                        std::initializer_list<Array2<float>*> values, float time_scale, float time_offset, Read read) {
  const int n = order + 1;
  const float t = flow_time.timehrs;
  if (nread == 0) {
    for (int k = 1; k <= n; ++k) read(++nread, k);
    for (int k = 1; k <= n; ++k) times(k) = times(k) * time_scale + time_offset;
    const float end = std::max(flow_time.tend / 3600.0f, t);
    if (!(times(1) <= end + kParentTimeEps))
      fatal_stop(Channel::Both, {"ERROR: The parent's records begin after the run's end: " + rtrim(file),
                                 "  First record at" + list_item(times(1)) + " h of the run; the run ends at" +
                                     list_item(end) + " h"});
    for (int k = 2; k <= n; ++k) check_parent_record(file, k, times(k - 1), times(k));
  }
  const int j = std::max(order, 2);
  while (t >= times(j)) {
    ++nread;
    for (int k = 1; k <= order; ++k) times(k) = times(k + 1);
    for (Array2<float>* a : values) {
      const size_t np = static_cast<size_t>(a->size1());
      if (np > 0) std::copy(a->data() + np, a->data() + np * static_cast<size_t>(n), a->data());
    }
    read(nread, n);
    times(n) = times(n) * time_scale + time_offset;
    check_parent_record(file, nread, times(n - 1), times(n));
  }
}

// Time weights of a boundary window at t: the first record s and q + 1 weights c, also left in
// tcoef (zeros after them). Outside the window the nearer end record alone.
struct TimeWeights {
  int s = 1, q = 0;
  float c[3] = {1.0f, 0.0f, 0.0f};
  bool inside = false;
};

TimeWeights time_weights(int order, const Array1<float>& wt, float t, Array1<float>& tcoef) {
  const int n = order + 1;
  TimeWeights w;
  if (t <= wt(1)) {
    w.s = 1;
  } else if (t >= wt(n)) {
    w.s = n;
  } else {
    int s = 1, d = 0;
    plagr_fit(n, wt.data(), t, 3, w.c, order, d, s);
    w.s = s;
    w.q = d;
    w.inside = true;
  }
  tcoef.fill(0.0f);
  for (int m = 1; m <= w.q + 1; ++m) tcoef(m) = w.c[m - 1];
  return w;
}

// One boundary window: its times and value columns (one array per component) fed from the
// parent window's; series is the file its records go to ("" for none).
struct BoundaryWindow {
  int order;
  Array1<float>& times;
  bool& filled;
  std::vector<Array2<float>*> values;
  const Array1<float>& ptimes;
  int porder;
  std::vector<const Array2<float>*> pvalues;
  float fill;
  std::string series;
};

void series_record(const BoundaryWindow& w, int nbcells, int k) {
  if (w.series.empty()) return;
  const int nc = static_cast<int>(w.values.size());
  Array1<float> rec(nc * nbcells);
  for (int j = 1; j <= nbcells; ++j)
    for (int c = 0; c < nc; ++c) rec(nc * (j - 1) + c + 1) = (*w.values[static_cast<size_t>(c)])(j, k);
  WRITE_TSD_RECORD(w.series, nc * nbcells, w.times(k), rec);
}

void take_record(BoundaryWindow& w, const BoundaryHead& b, const Array2<int>& intpidx, const Array2<float>& intpwts,
                 int dst, int src) {
  w.times(dst) = w.ptimes(src);
  for (size_t c = 0; c < w.values.size(); ++c)
    PARENT_TO_BND(b.nbcells, intpidx, intpwts, w.fill, *w.pvalues[c], src, *w.values[c], dst);
  series_record(w, b.nbcells, dst);
}

// Fills the window from the parent's on the first call (starting its series), then moves it on
// while t > times(max(order, 2)), each time taking the first parent record later than its newest.
// A parent window that holds no later record leaves it as it stands.
void keep_boundary_window(BoundaryWindow& w, const BoundaryHead& b, const Array2<int>& intpidx,
                          const Array2<float>& intpwts) {
  const int n = w.order + 1;
  if (!w.filled) {
    if (!w.series.empty()) {
      const int ncol = static_cast<int>(w.values.size()) * b.nbcells;
      WRITE_TSD_HEADER(w.series, "Boundary WSE", "Unassigned", ncol, 0, flow_time.startjday);
    }
    for (int k = 1; k <= n; ++k) take_record(w, b, intpidx, intpwts, k, k);
    w.filled = true;
  }
  const float t = flow_time.timehrs;
  const int j = std::max(w.order, 2);
  while (t > w.times(j)) {
    int i = 0;
    for (int k = 1; k <= w.porder + 1; ++k)
      if (w.ptimes(k) > w.times(n)) {
        i = k;
        break;
      }
    if (i == 0) break;
    for (int k = 1; k < n; ++k) w.times(k) = w.times(k + 1);
    for (Array2<float>* a : w.values) {
      const size_t nb = static_cast<size_t>(a->size1());
      if (nb > 0) std::copy(a->data() + nb, a->data() + nb * static_cast<size_t>(n), a->data());
    }
    take_record(w, b, intpidx, intpwts, n, i);
  }
}

std::string series_name(const char* stem, int id) {
  return rtrim(run_files.flowdir) + stem + std::to_string(id) + ".tsd";
}

template <class Rec>
void wse_eval(Rec& b, const PARENT_REC& p) {
  BoundaryWindow w{b.tintorder, b.wsewintime, b.wsefilled, {&b.wsewin}, p.wse_times, p.wse_order, {&p.wse_values},
                   kNullLevel, b.wseout ? series_name("Nest_bnd_wse", b.bndid) : std::string()};
  keep_boundary_window(w, b, b.intpidx, b.intpwts);
  const TimeWeights tw = time_weights(b.tintorder, b.wsewintime, flow_time.timehrs, b.tcoef);
  for (int c = 1; c <= b.nbcells; ++c) {
    if (!tw.inside) {
      b.wsebnd(c) = b.wsewin(c, tw.s);
      continue;
    }
    float sum = 0.0f, csum = 0.0f;
    for (int m = 1; m <= tw.q + 1; ++m) {
      const float v = b.wsewin(c, tw.s + m - 1);
      if (v > kNullWindow) {
        sum += tw.c[m - 1] * v;
        csum += tw.c[m - 1];
      }
    }
    b.wsebnd(c) = std::abs(csum) < kMinTimeSum ? kNullLevel : sum / csum;
  }
  Array1<int> gap(b.nbcells);
  bool any = false;
  for (int c = 1; c <= b.nbcells; ++c) {
    gap(c) = flow.iwet(b.bcells(c)) == 1 && b.wsebnd(c) == kNullLevel ? 1 : 0;
    any = any || gap(c) == 1;
  }
  // A gap without a valid neighbour would hold the boundary at -999 m: the run cannot go on.
  if (any && !NEST_GAP_FILL(b.nbcells, gap, b.wsebnd)) {
    fatal_stop(Channel::Both, {"ERROR: Nested boundary " + std::to_string(b.bndid) + " has no valid parent water level"},
               "", false);
  }
}

void large_velocity_block(const NEST_WSEVEL_BC& b, int c) {
  std::string idx, wts;
  for (int m = 1; m <= b.npinterp + 1; ++m) idx += " " + std::to_string(b.intpidx(c, m));
  for (int m = 1; m <= b.npinterp; ++m) wts += list_item(b.intpwts(c, m));
  con("");
  con(" WARNING: Large Forcing Velocities at cell " + std::to_string(c));
  con("   Velocities: " + list_item(b.ubnd(c)) + list_item(b.vbnd(c)));
  con("   Interpolation Index: " + idx);
  con("   Interpolation Coeff: " + wts);
  con("");
}

bool large(const NEST_WSEVEL_BC& b, int c) {
  return std::abs(b.ubnd(c)) > kLargeVelocity || std::abs(b.vbnd(c)) > kLargeVelocity;
}

}  // namespace

void NEST_WSE_READ(const std::string& file, const std::string& path, int npoints, float time_scale,
                   float time_offset, int order, int& nread, Array1<float>& times, Array2<float>& values,
                   std::shared_ptr<AdcircSolutionReader>& reader) {
  if (is_adcirc(file, "63")) {
    AdcircSolutionReader& in = adcirc_reader(reader, file, "fort.63");
    keep_parent_window(file, order, nread, times, {&values}, time_scale, time_offset, [&](int, int col) {
      int status = 0;
      READ_FORT63_STEP(in, npoints, times(col), column(values, col), status);
    });
  } else {
    keep_parent_window(file, order, nread, times, {&values}, time_scale, time_offset, [&](int rec, int col) {
      int status = 0;
      READ_OLVA_WSE_STEP(file, path, npoints, rec, times(col), column(values, col), status);
      if (status < 0) DSET_NOT_FOUND(file, path, "Water Elevation");
    });
  }
}

void NEST_VEL_READ(const std::string& file, const std::string& path, int npoints, float time_scale,
                   float time_offset, int order, int& nread, Array1<float>& times, Array2<float>& uvalues,
                   Array2<float>& vvalues, std::shared_ptr<AdcircSolutionReader>& reader) {
  if (is_adcirc(file, "64")) {
    AdcircSolutionReader& in = adcirc_reader(reader, file, "fort.64");
    keep_parent_window(file, order, nread, times, {&uvalues, &vvalues}, time_scale, time_offset, [&](int, int col) {
      int status = 0;
      READ_FORT64_STEP(in, npoints, times(col), column(uvalues, col), column(vvalues, col), status);
    });
  } else {
    keep_parent_window(file, order, nread, times, {&uvalues, &vvalues}, time_scale, time_offset, [&](int rec, int col) {
      int status = 0;
      READ_OLVA_VEL_STEP(file, path, rec, npoints, times(col), column(uvalues, col), column(vvalues, col), status);
      if (status < 0) DSET_NOT_FOUND(file, path, "Current Velocity");
    });
  }
}

namespace {

// Opens the dataset group of an OLVA file and finds record k: its time (single precision) and
// the group left open in g. A negative status when anything fails or k lies beyond the times.
int open_olva_record(const std::string& file, const std::string& path, int k, OvFileCloser& f, OvGroupCloser& g,
                     float& time) {
  hid_t h = ovOpenFile(rtrim(file), true, f.file);
  if (h < 0) return static_cast<int>(h);
  h = ovOpenGroup(f.file, rtrim(path), g.group);
  if (h < 0) return static_cast<int>(h);
  int n = 0;
  if (const int s = ovGetPropertyCount(g.group, "Times", n); s < 0) return s;
  if (k > n || k < 1) return -999;
  std::vector<double> t(static_cast<size_t>(n));
  if (const int s = ovReadTimes(g.group, n, t.data()); s < 0) return s;
  time = static_cast<float>(t[static_cast<size_t>(k - 1)]);
  return 0;
}

}  // namespace

void READ_OLVA_WSE_STEP(const std::string& file, const std::string& path, int npoints, int k, float& time,
                        float* values, int& status) {
  OvFileCloser f;
  OvGroupCloser g;
  float tk = 0.0f;
  status = open_olva_record(file, path, k, f, g, tk);
  if (status < 0) return;
  status = ovReadScalarStep(g.group, k, npoints, values);
  if (status < 0) return;
  time = tk;
  status = 0;
}

void READ_OLVA_VEL_STEP(const std::string& file, const std::string& path, int k, int npoints, float& time,
                        float* u, float* v, int& status) {
  OvFileCloser f;
  OvGroupCloser g;
  float tk = 0.0f;
  status = open_olva_record(file, path, k, f, g, tk);
  if (status < 0) return;
  std::vector<float> uv(2 * static_cast<size_t>(std::max(npoints, 0)));
  status = ovReadVectorStep(g.group, k, npoints, 2, uv.data());
  if (status < 0) return;
  for (size_t i = 0; i < static_cast<size_t>(std::max(npoints, 0)); ++i) {
    u[i] = uv[2 * i];
    v[i] = uv[2 * i + 1];
  }
  time = tk;
  status = 0;
}

void PARENT_TO_BND(int nbcells, const Array2<int>& intpidx, const Array2<float>& intpwts, float fill,
                   const Array2<float>& pvalues, int prec, Array2<float>& bvalues, int brec) {
  const float* pv = pvalues.data() + static_cast<size_t>(prec - 1) * static_cast<size_t>(pvalues.size1());
  float* out = column(bvalues, brec);
  for (int c = 1; c <= nbcells; ++c) {
    float value = 0.0f, wsum = 0.0f;
    const int n = intpidx(c, 1);
    for (int m = 1; m <= n; ++m) {
      const float p = pv[intpidx(c, m + 1) - 1];
      if (p > kNullParent) {
        value += intpwts(c, m) * p;
        wsum += intpwts(c, m);
      }
    }
    out[c - 1] = wsum < kMinWeight ? fill : value / wsum;
  }
}

void NEST_WSE_EVAL(NEST_WSE_BC& b, const PARENT_REC& p) { wse_eval(b, p); }
void NEST_WSE_EVAL(NEST_WSEVEL_BC& b, const PARENT_REC& p) { wse_eval(b, p); }

void NEST_VEL_EVAL(NEST_WSEVEL_BC& b, const PARENT_REC& p) {
  BoundaryWindow w{b.veltintorder,
                   b.velwintime,
                   b.velfilled,
                   {&b.uwin, &b.vwin},
                   p.vel_times,
                   p.vel_order,
                   {&p.u_values, &p.v_values},
                   0.0f,
                   b.velout ? series_name("Nest_bnd_vel", b.bndid) : std::string()};
  keep_boundary_window(w, b, b.intpidx, b.intpwts);
  const TimeWeights tw = time_weights(b.veltintorder, b.velwintime, flow_time.timehrs, b.veltcoef);
  for (int c = 1; c <= b.nbcells; ++c) {
    float u = 0.0f, v = 0.0f;
    for (int m = 1; m <= tw.q + 1; ++m) {
      u += tw.c[m - 1] * b.uwin(c, tw.s + m - 1);
      v += tw.c[m - 1] * b.vwin(c, tw.s + m - 1);
    }
    b.ubnd(c) = u;
    b.vbnd(c) = v;
    if (large(b, c)) large_velocity_block(b, c);
  }
  for (int c = 1; c <= b.nbcells; ++c)
    if (large(b, c)) large_velocity_block(b, c);
}

bool NEST_GAP_FILL(int nbcells, const Array1<int>& gap, Array1<float>& values) {
  const auto valid = [&](int k) { return gap(k) == 0 && values(k) != kNullLevel; };
  bool all = true;
  for (int k = 1; k <= nbcells; ++k) {
    if (gap(k) != 1) continue;
    int before = 0, after = 0;
    for (int i = k - 1; i >= 1 && before == 0; --i)
      if (valid(i)) before = i;
    for (int i = k + 1; i <= nbcells && after == 0; ++i)
      if (valid(i)) after = i;
    if (before > 0 && after > 0) {
      const float x = std::clamp(static_cast<float>(k - before) / static_cast<float>(after - before), 0.0f, 1.0f);
      values(k) = (1.0f - x) * values(before) + x * values(after);
    } else if (before > 0 || after > 0) {
      values(k) = values(before > 0 ? before : after);
    } else {
      all = false;
    }
  }
  return all;
}

}  // namespace tav
