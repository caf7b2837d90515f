// The hot-start file: the state a later run needs to continue from the current time (pressure,
// currents and, when those modules run, bed, concentrations, bed layers and salinity), one time
// step of each, all cells, and the statistics windows of the run. Each output builds the whole
// file under a temporary name and renames it over the previous one, so a crash during the write
// leaves the last complete restart in place.
#include <cmath>
#include <string>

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
#include "services/run_records.h"

namespace tav {

std::string hotstart_class_label(int k) { return std::to_string(k); }
std::string hotstart_layer_suffix(int j) { return " (" + std::to_string(j) + ")"; }

bool hotstart_single_due(float timehrs) {
  return hotstart.hs_single_on && std::fabs(timehrs - hotstart.hs_time) <= 1e-10f;
}

// The multiple of the interval nearest the step, when it lies within half a step of it and has
// not been written yet; a remainder of the step time by the interval in single precision misses
// most multiples of intervals such as 0.1 h. An interval that is not positive never recurs (the
// card warned about it).
bool hotstart_recurring_due(float timehrs) {
  const HOTSTART_SETTINGS& h = hotstart;
  if (!h.hs_recurring_on || !(h.hs_interval > 0.0f)) return false;
  const double t = timehrs, interval = h.hs_interval;
  const double k = std::nearbyint(t / interval);
  const double half_step = 0.5 * static_cast<double>(flow_time.dt) / 3600.0;
  return k >= 1.0 && k > h.hs_last_multiple && std::fabs(t - k * interval) <= half_step;
}

namespace {

// Column c (1-based) of a column-major block of n values per column, as a cell array; zeros
// where the sediment set-up has not sized the block (the state of a module still without arrays).
Array1<float> column(const float* data, int size, int n, int c) {
  Array1<float> a(n);
  a.fill(0.0f);
  const size_t first = static_cast<size_t>(c - 1) * static_cast<size_t>(n);
  if (first + static_cast<size_t>(n) > static_cast<size_t>(size)) return a;
  for (int i = 1; i <= n; ++i) a(i) = data[first + static_cast<size_t>(i - 1)];
  return a;
}

// The three-level scheme steps from the current level and the one before it: a restart exact to
// the step needs that level too, and the length of the step between the two (the scheme is used
// only when the next step is as long).
void write_previous_level(const std::string& file, float t) {
  const std::string& g = hotstart.hs_group;
  const FLOW_TIME& ft = flow_time;
  const float tprev = t - ft.dt / 3600.0f;
  WRITE_SCAL_DSET(file, g, kHotstartPrevPressure, flow.p1, "m^2/s^2", tprev, 1);
  WRITE_VEC_DSET(file, g, kHotstartPrevVelocity, flow.u1, flow.v1, "m/s", tprev, 1);
  const std::string path = rtrim(g) + kHotstartPrevPressure + "/PROPERTIES";
  OvFileCloser f;
  OvGroupCloser props;
  hid_t id = -1;
  bool ok = ovOpenFile(file, false, id) >= 0;
  if (ok) {
    f.file = id;
    ok = ovOpenGroup(f.file, path, props.group) >= 0 &&
         ovWriteFloatProperty(props.group, kHotstartTimeStep, 1, &ft.dt, -1) >= 0;
  }
  if (!ok) {
    fatal_stop(Channel::Both, {"ERROR: COULD NOT WRITE DATASET - " + path + "/" + kHotstartTimeStep, " File: " + file},
               kPressReturn);
  }
}

void write_datasets(const std::string& file, float t) {
  const std::string& g = hotstart.hs_group;
  WRITE_SCAL_DSET(file, g, "Water_Pressure", flow.p, "m^2/s^2", t, 1);
  WRITE_VEC_DSET(file, g, "Current_Velocity", flow.u, flow.v, "m/s", t, 1);
  if (flow_time.wtime > 1e-4f) write_previous_level(file, t);
  const int n = grid.ncellsD;
  if (sedpar.CALC_SEDIMENT_TRANSPORT) {
    Array1<float> depth(n);
    for (int i = 1; i <= n; ++i) depth(i) = -grid.zb(i);
    WRITE_SCAL_DSET(file, g, "Depth", depth, "m", t, 1);
    const SED_STATE& s = sedstate;
    if (sedpar.nsed == 1) {
      WRITE_SCAL_DSET(file, g, "Concentration", column(s.Ctk.data(), s.Ctk.size(), n, 1), "kg/m^3", t, 1);
    } else {
      for (int k = 1; k <= sedpar.nsed; ++k)
        WRITE_SCAL_DSET(file, g, "Concentration_" + hotstart_class_label(k), column(s.Ctk.data(), s.Ctk.size(), n, k), "kg/m^3",
                        t, 1);
      for (int j = 1; j <= sedpar.nlay; ++j) {
        const std::string suffix = hotstart_layer_suffix(j);
        WRITE_SCAL_DSET(file, g, "Thickness" + suffix, column(s.db.data(), s.db.size(), n, j), "m", t, 1);
        for (int k = 1; k <= sedpar.nsed; ++k) {
          const int c = (j - 1) * sedpar.nsed + k;  // pbk(cell, class, layer), cell fastest
          WRITE_SCAL_DSET(file, g, "Fraction_" + hotstart_class_label(k) + suffix, column(s.pbk.data(), s.pbk.size(), n, c),
                          "none", t, 1);
        }
      }
    }
  }
  if (saldata.sal_on) WRITE_SCAL_DSET(file, g, "Salinity", saldata.sal, "ppt", t, 1);
  WRITE_HOTSTART_FLOW_STATE(file);
  WRITE_HOTSTART_STATISTICS(file);
}

// Removes a half-written temporary file when a dataset write stops the run.
struct TempFileGuard {
  std::string path;
  bool committed = false;
  ~TempFileGuard() {
    if (!committed) remove_file(path);
  }
};

}  // namespace

void WRITE_HOTSTART() {
  const float t = flow_time.timehrs;
  const bool single = hotstart_single_due(t);
  const bool recurring = hotstart_recurring_due(t);
  if (!single && !recurring) return;
  {
    DiagBlock log;
    for (const std::string& l : {std::string(), " Writing Hotstart File at: " + list_item(t) + " hrs"}) {
      con(l);
      diag(l);
    }
  }
  const std::string target = rtrim(hotstart.hs_file);
  const std::string temp = temp_name_for(target);
  if (path_exists(temp)) remove_file(temp);
  TempFileGuard guard{temp};
  write_datasets(temp, t);
  guard.committed = true;  // the rename below removes the temporary file when it fails
  if (!commit_temp_file(temp, target)) {
    fatal_stop(Channel::Both, {"ERROR: Could not replace the hot-start file " + target,
                               "  The new hot-start file could not be renamed from " + temp});
  }
  if (single) hotstart.hs_single_written = true;
  if (recurring) hotstart.hs_last_multiple = std::nearbyint(static_cast<double>(t) / hotstart.hs_interval);
}

// A requested time that no step reached exactly would otherwise leave the user without the
// restart they asked for and without a word.
void HOTSTART_END() {
  const HOTSTART_SETTINGS& h = hotstart;
  if (!h.hs_single_on || h.hs_single_written) return;
  DiagBlock log;
  for (const std::string& l : {"WARNING: No hot-start file was written for the hot-start time" + fmt_F(h.hs_time, 10, 3) +
                                   " hours",
                               std::string("  No time step ended exactly at that time (or the run ended before it).")}) {
    con(l);
    diag(l);
  }
}

}  // namespace tav
