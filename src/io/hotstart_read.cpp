// The initial-condition reader of a hot-started run: water level (or pressure), currents and,
// when those modules run, bed, sediment and salinity, each from the last step stored; the time
// at which the run continues; and the last time already in the run's own output, so that
// nothing is written twice. Every quantity not found falls back to a stated value with a
// warning; only a missing file stops the run.
//
// Null points (-999, the dry cells of a global water-level output) are not levels: such a cell
// starts dry, with its level on the bed and no current.
#include <filesystem>
#include <string>
#include <system_error>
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
bool read_column(const std::string& file, const std::string& path, Array2<float>& a, int c) {
  const int n = grid.ncellsD;
  Array1<float> col(n);
  for (int i = 1; i <= n; ++i) col(i) = a(i, c);
  int k = 0, status = 0;
  float t = 0.0f;
  READ_SCAL_DSET_LAST(file, path, k, col, t, status);
  if (status < 0) return false;
  for (int i = 1; i <= n; ++i) a(i, c) = col(i);
  return true;
}

void read_sediment(const std::string& file, const std::string& grp) {
  SED_STATE& s = sedstate;
  const int n = grid.ncellsD;
  const int nsed = sedpar.nsed;
  int k = 0, status = 0;
  float t = 0.0f;

  // Only the active cells are read: the dummy cells keep their beds (the completion takes their
  // depth from their boundary cell).
  Array1<float> depth(n);
  depth.fill(kNullValue);
  READ_SCAL_DSET_LAST(file, grp + "Depth", k, depth, t, status);
  if (status >= 0) {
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
    if (read_column(file, grp + "Concentration", s.Ctk, 1)) {
      report({name_line("  Read sediment concentrations: ", grp + "Concentration")});
    } else {
      report(no_conc);
      hotstart.sed_equilibrium = true;
    }
    return;
  }

  const int nlay = sedpar.nlay;
  ensure_cells(s.db, nlay);
  for (int j = 1; j <= nlay; ++j) {
    if (!read_column(file, grp + "Thickness" + hotstart_layer_suffix(j), s.db, j)) {
      report({" WARNING: Unable to find initial bed layer thickness"});
      break;
    }
  }
  if (s.pbk.size() != n * nsed * nlay) {
    s.pbk.resize(n, nsed, nlay);
    s.pbk.fill(0.0f);
  }
  bool fractions = true;
  Array1<float> col(n);
  for (int j = 1; j <= nlay && fractions; ++j) {
    for (int c = 1; c <= nsed; ++c) {
      for (int i = 1; i <= n; ++i) col(i) = s.pbk(i, c, j);
      READ_SCAL_DSET_LAST(file, grp + "Fraction_" + hotstart_class_label(c) + hotstart_layer_suffix(j), k, col, t,
                          status);
      if (status < 0) {
        report({" WARNING: Unable to find initial bed layer fractions"});
        fractions = false;
        break;
      }
      for (int i = 1; i <= n; ++i) s.pbk(i, c, j) = col(i);
    }
  }

  ensure_cells(s.Ctkstar, nsed);
  Array1<float> total(n);
  total.fill(0.0f);
  READ_SCAL_DSET_LAST(file, grp + "Concentration", k, total, t, status);
  if (status >= 0) {
    report({name_line("  Read sediment concentration: ", grp + "Concentration")});
    for (int c = 1; c <= nsed; ++c)
      for (int i = 1; i <= n; ++i) {
        s.Ctkstar(i, c) = s.pbk(i, c, 1) * total(i);
        s.Ctk(i, c) = s.Ctkstar(i, c);
      }
  } else {
    for (int c = 1; c <= nsed; ++c) {
      if (!read_column(file, grp + "Concentration_" + hotstart_class_label(c), s.Ctk, c)) {
        report(no_conc);
        hotstart.sed_equilibrium = true;
        break;
      }
    }
  }

  s.Ctk1 = s.Ctk;
  s.db1 = s.db;
  ensure_cells(s.pbk1, nsed);
  for (int c = 1; c <= nsed; ++c)
    for (int i = 1; i <= n; ++i) s.pbk1(i, c) = s.pbk(i, c, 1);
}

// The last time already in the water-level output file, -1 when the file or its groups are
// missing (nothing there to be repeated).
float last_output_time() {
  const std::string file = rtrim(output.group(GROUP_WSE).file_name);
  hid_t f = -1;
  if (file.empty() || ovOpenFile(file, true, f) < 0) {
    report({"   Solution file is missing.", "   -Will create new solution file."});
    return -1.0f;
  }
  OvFileCloser closer;
  closer.file = f;
  const std::string label = rtrim(output.sim_label);
  hid_t g = -1;
  if (ovOpenGroup(f, label + "/Water_Elevation", g) < 0 && ovOpenGroup(f, label + "/Current_Velocity", g) < 0)
    return -1.0f;
  float last = -1.0f;
  int nsteps = 0;
  if (ovCountTimeSteps(g, nsteps) >= 0 && nsteps > 0) {
    std::vector<double> times(static_cast<size_t>(nsteps));
    if (ovReadTimes(g, nsteps, times.data()) >= 0) last = static_cast<float>(times.back());
  }
  ovCloseGroup(g);
  return last;
}

}  // namespace

void READ_HOTSTART() { READ_HOTSTART_FILE(); }

void READ_HOTSTART_FILE() {
  HOTSTART_SETTINGS& h = hotstart;
  const std::string ic = rtrim(h.ic_file);
  if (!file_exists(ic))
    fatal_stop(Channel::Both, {"", "ERROR: Unable to find Hot Start File: " + first50(ic)}, kPressAnyKeyAtMargin);

  std::string dir, name, ext;
  SPLIT_PATH(ic, dir, name, ext);
  ScratchCopy scratch;
  {
    const std::string copy = temp_name_for(rtrim(dir) + "temp.h5");
    std::error_code ec;
    std::filesystem::copy_file(ic, copy, std::filesystem::copy_options::overwrite_existing, ec);
    if (ec) {
      remove_file(copy);
      fatal_stop(Channel::Both, {"ERROR: Could not copy the Hot Start File " + ic, "  to " + copy + ": " + ec.message()});
    }
    scratch.path = copy;
  }
  const std::string& file = scratch.path;
  const std::string grp = rtrim(h.ic_group);
  report({"", " *** Reading Hot Start File ***"});

  FLOW_STATE& f = flow;
  const int n = grid.ncellsD;
  float model_t = flow_time.timehrs;
  int k = 0, status = -1;
  float t = 0.0f;

  // Water level, else pressure. A null point marks a cell without water: level on the bed.
  Array1<int> null_cell(n);
  null_cell.fill(0);
  std::string path;
  for (const char* nm : {"Water_Elevation", "Water_Level", "eta"}) {
    path = grp + nm;
    READ_SCAL_DSET_LAST(file, path, k, f.eta, t, status);
    if (status >= 0) break;
  }
  if (status >= 0) {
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
    READ_SCAL_DSET_LAST(file, path, k, f.p, t, status);
    if (status >= 0) {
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
  READ_VEC_DSET_LAST(file, path, k, f.u, f.v, t, status);
  if (status < 0) {
    READ_SCAL_DSET_LAST(file, grp + "u", k, f.u, t, status);
    path = grp + "v";
    READ_SCAL_DSET_LAST(file, path, k, f.v, t, status);
  }
  if (status >= 0) {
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
  if (sedpar.calcsedtrans) read_sediment(file, grp);

  if (saldata.calcsal) {
    if (saldata.sal.size() != n) {
      saldata.sal.resize(n);
      saldata.sal.fill(0.0f);
    }
    path = grp + "Salinity";
    READ_SCAL_DSET_LAST(file, path, k, saldata.sal, t, status);
    if (status >= 0) {
      report({name_line("  Read salinity concentrations: ", path)});
    } else {
      report({" WARNING: Unable to find initial salinity concentrations", "    Setting salinity concentrations to zero"});
      saldata.sal.fill(0.0f);
    }
  }

  h.last_output_time = last_output_time();

  if (h.ic_time >= 0.0f) model_t = h.ic_time;
  if (model_t < 1e-6f) {
    if (h.last_output_time > 0.0f) model_t = h.last_output_time;
    std::vector<std::string> lines = {" WARNING: Time set to zero in Initial Conditions File.",
                                      "   Use the INITIAL_CONDITION_TIME card to set the starting time or",
                                      "   change the times in the Initial Condition File and restart."};
    if (h.last_output_time > 0.0f) lines.push_back("   Using last output time as hot start time...");
    report(lines);
  }

  flow_time.timehrs = model_t;
  flow_time.timesec = model_t * 3600.0f;
  flow_time.tstart = model_t * 3600.0f;
  h.hs_start_time = model_t;

  READ_HOTSTART_STATISTICS(file);

  report({time_line("  Hot Start Time:   ", model_t), time_line("  Last Output Time: ", h.last_output_time),
          " *** Hot Start Initialization Complete ***"});
}

}  // namespace tav
