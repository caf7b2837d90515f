// The initial-condition reader of a hot-started run: water level (or pressure), currents and,
// when those modules run, bed, sediment and salinity, each from the last step stored; the time
// at which the run continues; and the last time already in the run's own output, so that
// nothing is written twice. Every quantity not found falls back to a stated value with a
// warning. A file that is missing, is no OLVA file, is damaged or cut short, belongs to another
// grid or gives a time that is not a number stops the run: going on would start from rest, or
// from garbage, without a word.
//
// Null points (-999, the dry cells of a global water-level output) are not levels: such a cell
// starts dry, with its level on the bed and no current.
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "boundary/boundary_records.h"
#include "core/console.h"
#include "core/fortran_format.h"
#include "core/platform.h"
#include "core/stop.h"
#include "core/text.h"
#include "datafile/olva.h"
#include "grid/grid.h"
#include "hydro/flow_state.h"
#include "io/hotstart_carried.h"
#include "io/io.h"
#include "processes/processes.h"
#include "sediment/sediment.h"
#include "services/paths.h"
#include "services/run_records.h"

namespace tav {

namespace {

// A group of lines: all to the screen first, then all to the log (once each).
void report(const std::vector<std::string>& lines) { both_lines(lines); }
std::string first50(const std::string& s) { return s.substr(0, 50); }
std::string name_line(const std::string& text, const std::string& name) { return " " + text + first50(name); }
std::string time_line(const std::string& text, float t) { return " " + text + fmt_F(t, 10, 3) + " hours"; }

bool is_null(float v) { return v == kNullValue; }

// The initial-condition file of this run: the name the user gave (for the messages) and the
// scratch copy that is read.
struct IcFile {
  std::string name, copy;
};
IcFile ic_file;

[[noreturn]] void ic_error(const std::string& what, const std::vector<std::string>& more) {
  std::vector<std::string> lines = {"ERROR: Hot Start File " + what + ": " + ic_file.name};
  lines.insert(lines.end(), more.begin(), more.end());
  fatal_stop(Channel::Both, lines, kPressAnyKeyAtMargin);
}

// A number for a message: NaN and infinities by name.
std::string number_text(double x) {
  if (std::isnan(x)) return "NaN";
  if (std::isinf(x)) return x > 0 ? "Infinity" : "-Infinity";
  return trim(list_item(x));
}

std::string read_failure(int status) {
  switch (status) {
    case kOvBeyondFile: return "it declares more data than the file holds (the file is cut short)";
    case kOvWrongCount: return "it holds fewer values or time steps than it declares";
    case kOvBadDataspace: return "its values are not stored as an OLVA dataset's are";
    default: return "it is not a readable OLVA dataset (status " + std::to_string(status) + ")";
  }
}

// Whether the dataset `path` is in the file. Absent is the reader's fall-back; a dataset that is
// there must be whole, of this grid and stamped with a time that is a number.
bool ic_dataset_present(const std::string& path) {
  OvFileCloser f;
  hid_t id = -1;
  const hid_t r = ovOpenFile(ic_file.copy, true, id);
  if (r < 0) {
    ic_error(r == kOvNotHdf5 ? "is not an HDF5 file, or it is cut short" : "is not an OLVA file, or it is damaged or cut short",
             {"  A hot-start file is written by a run with HOT_START_TIME or AUTO_HOT_START_INTERVAL."});
  }
  f.file = id;
  bool exists = false;
  if (ovPathExists(f.file, path, exists) < 0) ic_error("is damaged", {"  The group " + path + " cannot be looked up."});
  if (!exists) return false;
  OvGroupCloser g;
  if (ovOpenGroup(f.file, path, g.group) < 0) ic_error("is damaged", {"  The dataset " + path + " cannot be opened."});
  int npoints = 0, nsteps = 0;
  int s = ovGetNumValues(g.group, npoints);
  if (s >= 0) s = ovCountTimeSteps(g.group, nsteps);
  if (s < 0) ic_error("is damaged", {"  The dataset " + path + " cannot be read: " + read_failure(s) + "."});
  if (npoints != grid.ncellsfull) {
    ic_error("is not of this grid",
             {"  The dataset " + path + " holds " + std::to_string(npoints) + " values per time step; the grid has " +
              std::to_string(grid.ncellsfull) + " " + (grid.npolycells > 0 ? "nodes." : "cells.")});
  }
  if (nsteps < 1) ic_error("holds no time step", {"  The dataset " + path + " is empty."});
  std::vector<double> times(static_cast<size_t>(nsteps));
  s = ovReadTimes(g.group, nsteps, times.data());
  if (s < 0) ic_error("is damaged", {"  The times of dataset " + path + " cannot be read: " + read_failure(s) + "."});
  const double last = times.back();
  if (!std::isfinite(last) || !std::isfinite(static_cast<float>(last))) {
    ic_error("gives a time that is not a number", {"  The dataset " + path + ", time step " + std::to_string(nsteps) +
                                                   ": " + number_text(last) + " hours."});
  }
  return true;
}

// A value that is not a number (NaN or infinite, the null value aside) would make the first step
// diverge, far from its cause.
template <typename A>
void check_values(const std::string& path, const A& a, int n) {
  for (int i = 1; i <= n; ++i)
    if (!std::isfinite(a(i)))
      ic_error("holds a value that is not a number", {"  The dataset " + path + ", cell " + std::to_string(file_cell_number(i)) + ": " +
                                                      number_text(a(i)) + "."});
}

// READ_SCAL_DSET_LAST / READ_VEC_DSET_LAST of a dataset of the initial-condition file: false when
// it is absent; a dataset that is there but cannot be read stops the run.
bool ic_read_scalar(const std::string& path, int& k, Array1<float>& a, float& t) {
  if (!ic_dataset_present(path)) return false;
  int status = 0;
  READ_SCAL_DSET_LAST(ic_file.copy, path, k, a, t, status);
  if (status < 0) ic_error("is damaged", {"  The dataset " + path + " cannot be read: " + read_failure(status) + "."});
  check_values(path, a, grid.ncells);
  return true;
}
bool ic_read_vector(const std::string& path, int& k, Array1<float>& u, Array1<float>& v, float& t) {
  if (!ic_dataset_present(path)) return false;
  int status = 0;
  READ_VEC_DSET_LAST(ic_file.copy, path, k, u, v, t, status);
  if (status < 0) ic_error("is damaged", {"  The dataset " + path + " cannot be read: " + read_failure(status) + "."});
  check_values(path, u, grid.ncells);
  check_values(path, v, grid.ncells);
  return true;
}

// The scratch copy the datasets are read from: beside the initial-condition file under a name of
// this process alone, removed on every way out.
struct ScratchCopy {
  std::string path;
  ~ScratchCopy() {
    if (!path.empty()) remove_file(path);
  }
};

template <typename R>
void level_start(R& r, const Array1<float>& eta) {
  if (r.wsestart.size() != r.nbcells) r.wsestart.resize(r.nbcells);
  for (int i = 1; i <= r.nbcells; ++i) r.wsestart(i) = eta(r.bcells(i));
}
template <typename R>
void velocity_start(R& r, const Array1<float>& u, const Array1<float>& v) {
  if (r.ustart.size() != r.nbcells) r.ustart.resize(r.nbcells);
  if (r.vstart.size() != r.nbcells) r.vstart.resize(r.nbcells);
  for (int i = 1; i <= r.nbcells; ++i) {
    r.ustart(i) = u(r.bcells(i));
    r.vstart(i) = v(r.bcells(i));
  }
}

// The ramps of the water-level boundaries start from the level read (and from the currents where
// the boundary also forces them); discharge and cross-shore boundaries have no start values.
void boundary_start_values() {
  const Array1<float>& eta = flow.eta;
  for (int n = 1; n <= bnd.ntidal; ++n) level_start(bnd.tidalbc(n), eta);
  for (int n = 1; n <= bnd.nwse; ++n) level_start(bnd.wsebc(n), eta);
  for (int n = 1; n <= bnd.nmultiwse; ++n) level_start(bnd.multiwsebc(n), eta);
  for (int n = 1; n <= bnd.nnestwse; ++n) level_start(bnd.nestwsebc(n), eta);
  for (int n = 1; n <= bnd.ntdbwse; ++n) level_start(bnd.tdbwsebc(n), eta);
  for (int n = 1; n <= bnd.nmultiwsevel; ++n) {
    level_start(bnd.multiwsevelbc(n), eta);
    velocity_start(bnd.multiwsevelbc(n), flow.u, flow.v);
  }
  for (int n = 1; n <= bnd.nnestwsevel; ++n) {
    level_start(bnd.nestwsevelbc(n), eta);
    velocity_start(bnd.nestwsevelbc(n), flow.u, flow.v);
  }
  for (int n = 1; n <= bnd.ntdbwsevel; ++n) {
    level_start(bnd.tdbwsevelbc(n), eta);
    velocity_start(bnd.tdbwsevelbc(n), flow.u, flow.v);
  }
}

// An (ncellsD, m) sediment array as the reader fills it: kept when the set-up sized it.
void ensure_cells(Array2<float>& a, int m) {
  if (a.size() != grid.ncellsD * m) {
    a.resize(grid.ncellsD, m);
    a.fill(0.0f);
  }
}

// Reads one scalar dataset into column c of a cell block; true when found.
bool read_column(const std::string& path, Array2<float>& a, int c) {
  const int n = grid.ncellsD;
  Array1<float> col(n);
  for (int i = 1; i <= n; ++i) col(i) = a(i, c);
  int k = 0;
  float t = 0.0f;
  if (!ic_read_scalar(path, k, col, t)) return false;
  for (int i = 1; i <= n; ++i) a(i, c) = col(i);
  return true;
}

// An (ncellsD) sediment field as the reader fills it: kept when the set-up sized it.
void ensure_cells(Array1<float>& a) {
  if (a.size() != grid.ncellsD) {
    a.resize(grid.ncellsD);
    a.fill(0.0f);
  }
}

// The layer thicknesses the bed starts with when the file does not give them all: every layer
// at the largest thickness, the mixing layer at its constant thickness and the layer below it
// taking the rest, so that the top two layers together hold one full layer.
void default_layer_thicknesses() {
  SED_STATE& s = sedstate;
  const float full = sedpar.BED_LAYERS_MAX_THICKNESS, mixing = sedpar.MIXING_LAYER_THICKNESS;
  for (int i = 1; i <= grid.ncellsD; ++i) {
    for (int j = 1; j <= sedpar.nlay; ++j) s.db(i, j) = full;
    if (sedpar.nlay >= 2) s.db(i, 2) = full - mixing;
    s.db(i, 1) = mixing;
  }
}

// Every layer of every cell takes the surface composition that `compose` computes from
// percentile diameters in millimetres (the unit of the datasets): the class diameters and
// limits go in as millimetre copies, so the state's own values in metres are not touched.
template <typename Compose>
void compose_all_layers(Compose compose) {
  SED_STATE& s = sedstate;
  const int n = grid.ncellsD, nsed = sedpar.nsed;
  Array1<float> diam_mm(nsed), dlim_mm(nsed + 1);
  for (int k = 1; k <= nsed; ++k) diam_mm(k) = s.diam(k) * 1000.0f;
  for (int k = 1; k <= nsed + 1; ++k) dlim_mm(k) = s.dlim(k) * 1000.0f;
  Array2<float> top(n, nsed);
  for (int k = 1; k <= nsed; ++k)
    for (int i = 1; i <= n; ++i) top(i, k) = s.pbk(i, k, 1);
  compose(diam_mm, dlim_mm, top);
  for (int j = 1; j <= sedpar.nlay; ++j)
    for (int k = 1; k <= nsed; ++k)
      for (int i = 1; i <= n; ++i) s.pbk(i, k, j) = top(i, k);
}

// The bed composition from percentile diameters when the file has no complete set of fractions:
// from D35, D50 and D90, else from D50 and the geometric standard deviation of the top layer,
// else the composition the bed already has.
void composition_from_percentiles(const std::string& grp) {
  SED_STATE& s = sedstate;
  const int nsed = sedpar.nsed;
  ensure_cells(s.d50);
  ensure_cells(s.d90);
  int k = 0;
  float t = 0.0f;
  Array1<float> d35(grid.ncellsD);
  d35.fill(0.0f);
  if (ic_read_scalar(grp + "D35", k, d35, t)) {
    if (!ic_read_scalar(grp + "D90", k, s.d90, t)) report({" WARNING: Unable to find initial D90 dataset"});
    ic_read_scalar(grp + "D50", k, s.d50, t);
    report({"   Read initial D35, D50 and D90 datasets ",
            "   -Calculating bed composition based on D35, D50, and D90 datasets"});
    compose_all_layers([&](const Array1<float>& d, const Array1<float>& dlim, Array2<float>& top) {
      BEDCOMP_D35_D50_D90(nsed, d, dlim, d35, s.d50, s.d90, top);
    });
    return;
  }
  report({" WARNING: Unable to find initial D35 dataset"});
  if (!ic_read_scalar(grp + "D50", k, s.d50, t)) {
    report({" WARNING: Unable to find initial D50 dataset"});
    return;
  }
  // Without a spread (the top layer's composition was not given by D50 and a standard
  // deviation) the distribution is undefined: every fraction would be a NaN.
  const float sigma = bed_layers.size() >= 1 ? bed_layers(1).sigma : -999.0f;
  if (!(sigma > 1.0f)) {
    report({"   Read initial D50 dataset ", " WARNING: No geometric standard deviation for bed layer 1",
            "    Keeping the initial bed composition"});
    return;
  }
  report({"   Read initial D50 dataset ", "   -Calculating bed composition based on D50 dataset and standard deviation"});
  compose_all_layers([&](const Array1<float>& d, const Array1<float>& dlim, Array2<float>& top) {
    BEDCOMP_D50_SIGMA(nsed, d, dlim, s.d50, sigma, top);
  });
}

void read_sediment(const std::string& grp) {
  SED_STATE& s = sedstate;
  const int n = grid.ncellsD;
  const int nsed = sedpar.nsed;
  int k = 0;
  float t = 0.0f;

  // Only the active cells are read: the dummy cells keep their beds (the completion takes their
  // depth from their boundary cell).
  Array1<float> depth(n);
  depth.fill(kNullValue);
  if (ic_read_scalar(grp + "Depth", k, depth, t)) {
    report({name_line("  Read initial water depths: ", grp + "Depth")});
    for (int i = 1; i <= grid.ncells; ++i)
      if (!is_null(depth(i))) grid.zb(i) = -depth(i);
    s.zb1 = grid.zb;
  } else {
    report({" WARNING: Unable to find depths", "    Using grid depths as depths"});
  }

  ensure_cells(s.Ctk, nsed);
  const std::vector<std::string> no_conc = {" WARNING: Unable to find initial sediment concentrations",
                                            "    Setting initial sediment concentrations to equilibrium concentration"};
  if (nsed == 1) {
    if (read_column(grp + "Concentration", s.Ctk, 1)) {
      report({name_line("  Read sediment concentrations: ", grp + "Concentration")});
      // The first step takes its old level from Ctk1: it must be the concentration read.
      s.Ctk1 = s.Ctk;
    } else {
      report(no_conc);
      hotstart.sed_equilibrium = true;
    }
    return;
  }

  const int nlay = sedpar.nlay;
  ensure_cells(s.db, nlay);
  for (int j = 1; j <= nlay; ++j) {
    if (!read_column(grp + "Thickness" + hotstart_layer_suffix(j), s.db, j)) {
      report({" WARNING: Unable to find initial bed layer thickness"});
      default_layer_thicknesses();
      break;
    }
  }

  // The fractions are taken only as a complete set: a bed part from the file and part from the
  // set-up would mix two distributions in one layer.
  if (s.pbk.size() != n * nsed * nlay) {
    s.pbk.resize(n, nsed, nlay);
    s.pbk.fill(0.0f);
  }
  Array3<float> frac = s.pbk;
  bool fractions = true;
  Array1<float> col(n);
  for (int j = 1; j <= nlay && fractions; ++j) {
    for (int c = 1; c <= nsed; ++c) {
      for (int i = 1; i <= n; ++i) col(i) = frac(i, c, j);
      if (!ic_read_scalar(grp + "Fraction_" + hotstart_class_label(c) + hotstart_layer_suffix(j), k, col, t)) {
        fractions = false;
        break;
      }
      for (int i = 1; i <= n; ++i) frac(i, c, j) = col(i);
    }
  }
  if (fractions) {
    s.pbk = std::move(frac);
  } else {
    report({" WARNING: Unable to find initial bed layer fractions"});
    composition_from_percentiles(grp);
  }

  ensure_cells(s.Ctkstar, nsed);
  Array1<float> total(n);
  total.fill(0.0f);
  if (ic_read_scalar(grp + "Concentration", k, total, t)) {
    report({name_line("  Read sediment concentration: ", grp + "Concentration")});
    for (int c = 1; c <= nsed; ++c)
      for (int i = 1; i <= n; ++i) {
        s.Ctkstar(i, c) = s.pbk(i, c, 1) * total(i);
        s.Ctk(i, c) = s.Ctkstar(i, c);
      }
  } else {
    for (int c = 1; c <= nsed; ++c) {
      if (!read_column(grp + "Concentration_" + hotstart_class_label(c), s.Ctk, c)) {
        report(no_conc);
        hotstart.sed_equilibrium = true;
        break;
      }
    }
  }

  // What follows from the bed read: the percentile diameters of the surface layer and the
  // previous levels.
  s.lndlim.resize(s.dlim.size());
  for (int m = 1; m <= s.dlim.size(); ++m) s.lndlim(m) = std::log(s.dlim(m));
  ensure_cells(s.d50);
  ensure_cells(s.d90);
  SEDPERCENTILE(50, s.d50);
  SEDPERCENTILE(90, s.d90);
  s.Ctk1 = s.Ctk;
  s.db1 = s.db;
  ensure_cells(s.pbk1, nsed);
  for (int c = 1; c <= nsed; ++c)
    for (int i = 1; i <= n; ++i) s.pbk1(i, c) = s.pbk(i, c, 1);
}

// The three-level scheme's older time level, when the file holds it (a hot-start file of a run
// with that scheme): the first step then uses three levels, as the run that wrote the file would
// have. Without it the first step is two-level, as after a cold start.
void read_previous_level(const std::string& grp) {
  FLOW_STATE& f = flow;
  const int n = grid.ncellsD;
  for (Array1<float>* a : {&f.p2, &f.u2, &f.v2, &f.h2})
    if (a->size() != n) a->resize(n);
  int k = 0;
  float t = 0.0f;
  const std::string ppath = grp + kHotstartPrevPressure, vpath = grp + kHotstartPrevVelocity;
  Array1<float> p = f.p2, u = f.u2, v = f.v2;
  if (!ic_read_scalar(ppath, k, p, t) || !ic_read_vector(vpath, k, u, v, t)) return;
  Array1<float> dt;
  int count = 0, status = 0;
  READ_DSET_1D(ic_file.copy, ppath + "/PROPERTIES", kHotstartTimeStep, count, dt, status);
  if (status < 0 || count != 1 || !(dt(1) > 0.0f) || !std::isfinite(dt(1))) {
    ic_error("is damaged", {"  The dataset " + ppath + " lacks a valid time step (" + kHotstartTimeStep + ")."});
  }
  for (int i = 1; i <= grid.ncells; ++i) {
    if (is_null(p(i))) {
      p(i) = 9.81f * grid.zb(i);
      u(i) = v(i) = 0.0f;
    }
    f.p2(i) = p(i);
    f.u2(i) = u(i);
    f.v2(i) = v(i);
    f.h2(i) = std::max(hydro.hdry, p(i) / 9.81f - grid.zb(i));
  }
  flow_time.dtprev = dt(1);
  flow_time.prev_level_read = true;
  report({name_line("  Read previous time level: ", ppath)});
}

// The last time of the datasets under the simulation label of an output file; -1 when the file,
// the label or the datasets are missing. A time that is not a number stops the run: it would
// write no output at all after such a time.
float last_time_in(const std::string& file, const std::vector<std::string>& names) {
  hid_t f = -1;
  if (file.empty() || ovOpenFile(file, true, f) < 0) return -1.0f;
  OvFileCloser closer;
  closer.file = f;
  const std::string label = rtrim(output.sim_label);
  std::vector<std::string> datasets = names;
  if (datasets.empty()) {
    OvGroupCloser g;
    if (ovOpenGroup(f, label, g.group) < 0) {
      g.group = -1;
      return -1.0f;
    }
    ovListGroupNames(g.group, datasets);
  }
  float last = -1.0f;
  for (const std::string& name : datasets) {
    hid_t g = -1;
    if (ovOpenGroup(f, label + "/" + name, g) < 0) continue;
    int nsteps = 0;
    if (ovCountTimeSteps(g, nsteps) >= 0 && nsteps > 0) {
      std::vector<double> times(static_cast<size_t>(nsteps));
      if (ovReadTimes(g, nsteps, times.data()) >= 0) {
        const float t = static_cast<float>(times.back());
        if (!std::isfinite(t)) {
          ovCloseGroup(g);
          fatal_stop(Channel::Both, {"ERROR: The output file " + file + " holds a time that is not a number: " +
                                         number_text(t),
                                     "  Remove or rename it to start afresh."});
        }
        last = std::max(last, t);
      }
    }
    ovCloseGroup(g);
    // The water-level file is judged by its first group found, as it always was.
    if (!names.empty() && last > -1.0f) break;
  }
  return last;
}

// The last time already in the run's output: that of the water-level file and, since a run may
// write no water levels, of its other output files; -1 when none holds a time (nothing there to
// be repeated).
float last_output_time() {
  const std::string file = rtrim(output.group(GROUP_WSE).file_name);
  {
    hid_t f = -1;
    if (file.empty() || ovOpenFile(file, true, f) < 0)
      report({"   Solution file is missing.", "   -Will create new solution file."});
    else
      ovCloseFile(f);
  }
  float last = last_time_in(file, {"Water_Elevation", "Current_Velocity"});
  for (int g = 1; g <= kOutputGroups; ++g) {
    const OUTPUT_GROUP& og = output.group(g);
    const std::string other = rtrim(og.file_name);
    if (g == GROUP_WSE || !og.is_on || other == file) continue;
    last = std::max(last, last_time_in(other, {}));
  }
  return last;
}

}  // namespace

void READ_HOTSTART() { READ_HOTSTART_FILE(); }

namespace {

// Everything READ_HOTSTART_FILE reads, from the scratch copy of the initial-condition file.
void read_hotstart_copy() {
  HOTSTART_SETTINGS& h = hotstart;
  const std::string& ic = ic_file.name;
  const std::string& file = ic_file.copy;
  const std::string grp = rtrim(h.ic_group);
  report({"", " *** Reading Hot Start File ***"});

  FLOW_STATE& f = flow;
  const int n = grid.ncellsD;
  float model_t = flow_time.timehrs;
  int k = 0;
  float t = 0.0f;

  // Water level, else pressure. A null point marks a cell without water: level on the bed.
  Array1<int> null_cell(n);
  null_cell.fill(0);
  std::string path;
  bool found = false;
  for (const char* nm : {"Water_Elevation", "Water_Level", "eta"}) {
    path = grp + nm;
    found = ic_read_scalar(path, k, f.eta, t);
    if (found) break;
  }
  if (found) {
    report({name_line("  Read water level: ", path)});
    for (int i = 1; i <= grid.ncells; ++i)
      if (is_null(f.eta(i))) {
        null_cell(i) = 1;
        f.eta(i) = grid.zb(i);
      }
    for (int i = 1; i <= n; ++i) f.p(i) = 9.81f * f.eta(i);
    model_t = t;
    if (k > 1) report({name_line("  Found multiple time steps in: ", ic), "   Using last time step."});
  } else {
    path = grp + "Water_Pressure";
    if (ic_read_scalar(path, k, f.p, t)) {
      report({name_line("  Read water pressure: ", path), "   -Water level calculated from water pressure"});
      for (int i = 1; i <= grid.ncells; ++i)
        if (is_null(f.p(i))) {
          null_cell(i) = 1;
          f.p(i) = 9.81f * grid.zb(i);
        }
      for (int i = 1; i <= n; ++i) f.eta(i) = f.p(i) / 9.81f;
      model_t = t;
    } else {
      report({" WARNING: Unable to find initial water level/pressure", "     Use one of the following paths and names:",
              "       \"Datasets\\Water_Level\"", "       \"Datasets\\Water_Elevation\"",
              "       \"Datasets\\Water_Pressure\"", "     Setting water level to zero."});
      f.eta.fill(0.0f);
      f.p.fill(0.0f);
    }
  }

  // Currents: the vector, else the pair "u" and "v" (found when "v" is).
  path = grp + "Current_Velocity";
  found = ic_read_vector(path, k, f.u, f.v, t);
  if (!found) {
    ic_read_scalar(grp + "u", k, f.u, t);
    path = grp + "v";
    found = ic_read_scalar(path, k, f.v, t);
  }
  if (found) {
    report({name_line("  Read current velocity level: ", path)});
    model_t = t;
  } else {
    report({" WARNING: Unable to find current velocities", "     Use one of the following paths and names:",
            "       \"Datasets\\Current_Velocity\"", "       \"Datasets\\u\"", "       \"Datasets\\v\"",
            "    Setting current velocities to zero."});
    f.u.fill(0.0f);
    f.v.fill(0.0f);
  }
  for (int i = 1; i <= grid.ncells; ++i)
    if (null_cell(i) || is_null(f.u(i)) || is_null(f.v(i))) f.u(i) = f.v(i) = 0.0f;

  boundary_start_values();
  if (sedpar.CALC_SEDIMENT_TRANSPORT) read_sediment(grp);
  if (flow_time.wtime > 1e-4f) read_previous_level(grp);

  if (saldata.sal_on) {
    if (saldata.sal.size() != n) {
      saldata.sal.resize(n);
      saldata.sal.fill(0.0f);
    }
    path = grp + "Salinity";
    if (ic_read_scalar(path, k, saldata.sal, t)) {
      report({name_line("  Read salinity concentrations: ", path)});
    } else {
      report({" WARNING: Unable to find initial salinity concentrations", "    Setting salinity concentrations to zero"});
      saldata.sal.fill(0.0f);
    }
  }

  READ_HOTSTART_FLOW_STATE(file, model_t);
  // With three levels the salinity and the concentrations of the level before come only with the
  // flow state: without them the first step is two-level, as after a cold start (the level before
  // guessed from the current one carries the first step's salt or sand far beyond anything given).
  if (flow_time.prev_level_read &&
      ((saldata.sal_on && !hotstart_carries("Flow_State", "Previous_Salinity")) ||
       (sedpar.CALC_SEDIMENT_TRANSPORT && !hotstart_carries("Sediment_State", "Previous_Concentration"))))
    flow_time.prev_level_read = false;
  h.last_output_time = last_output_time();

  if (h.ic_time >= 0.0f) model_t = h.ic_time;
  if (model_t < 1e-6f) {
    if (h.last_output_time > 0.0f) model_t = h.last_output_time;
    std::vector<std::string> lines = {" WARNING: Time set to zero in Initial Conditions File.",
                                      "   Use the INITIAL_CONDITION_TIME card to set the starting time or",
                                      "   change the times in the Initial Condition File and restart."};
    if (h.last_output_time > 0.0f) {
      // An earlier run's output in the same folder decides where this run starts: say which.
      lines.push_back("   Using last output time as hot start time...");
      lines.push_back(" WARNING: The output file " + rtrim(output.group(GROUP_WSE).file_name) +
                      " already holds times up to" + fmt_F(h.last_output_time, 10, 3) + " hours");
      lines.push_back("   This run continues from there and writes output only after that time.");
      lines.push_back("   To start afresh, remove or rename the earlier run's output files first.");
    }
    report(lines);
  }
  // Not a time the clock can start from (an INITIAL_CONDITION_TIME of nan, or a broken output file).
  if (!std::isfinite(model_t)) ic_error("gives a start time that is not a number", {"  Start time: " + number_text(model_t)});

  flow_time.timehrs = model_t;
  flow_time.timesec = model_t * 3600.0f;
  flow_time.tstart = model_t * 3600.0f;
  h.hs_start_time = model_t;

  READ_HOTSTART_STATISTICS(file);

  report({time_line("  Hot Start Time:   ", model_t), time_line("  Last Output Time: ", h.last_output_time),
          " *** Hot Start Initialization Complete ***"});
}

}  // namespace

void READ_HOTSTART_FILE() {
  HOTSTART_SETTINGS& h = hotstart;
  const std::string ic = rtrim(h.ic_file);
  if (!file_exists(ic))
    fatal_stop(Channel::Both, {"", "ERROR: Unable to find Hot Start File: " + first50(ic)}, kPressAnyKeyAtMargin);

  std::string dir, name, ext;
  SPLIT_PATH(ic, dir, name, ext);
  ScratchCopy scratch;
  {
    // The copies of runs killed while they read a hot-start file here.
    remove_dead_temporaries_of(rtrim(dir) + "temp.h5");
    const std::string copy = temp_name_for(rtrim(dir) + "temp.h5");
    std::error_code ec;
    std::filesystem::copy_file(ic, copy, std::filesystem::copy_options::overwrite_existing, ec);
    if (ec) {
      remove_file(copy);
      fatal_stop(Channel::Both, {"ERROR: Could not copy the Hot Start File " + ic, "  to " + copy + ": " + ec.message()});
    }
    scratch.path = copy;
  }
  ic_file = {ic, scratch.path};
  // The HDF5 library decodes the object headers of a damaged file without bounds checks, and the
  // lookups below (a group or attribute by a name the file may not hold) reach parts of a header
  // that a walk of the file does not: the whole read is tried in a child process first, and a
  // file that brings the child down is refused before this process reads a byte of it.
  if (run_in_child(read_hotstart_copy) == ChildEnd::Fault)
    ic_error("is damaged", {"  The HDF5 library fails reading it."});
  read_hotstart_copy();
}

}  // namespace tav
