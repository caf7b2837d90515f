// The state of the model when a flow, sediment or salinity solution fails: a fixed set of
// "_Debug" datasets appended, one time step per failure, to the diagnostic dataset file, and on
// a polygon mesh a few of them also as plain-text scatter datasets. The water level is reset
// from the pressure (-999 at dry cells) and stays so in the model state.
#include <cmath>
#include <string>

#include "core/text.h"
#include "grid/grid.h"
#include "hydro/flow_state.h"
#include "io/cell_fields.h"
#include "io/io.h"
#include "met/wind_data.h"
#include "sediment/sediment.h"
#include "services/run_records.h"
#include "steering/coupling_data.h"

namespace tav {

namespace {

constexpr int kAllCells = 1, kWetCells = 0;

struct DebugWriter {
  std::string file = rtrim(output.diag_file);
  std::string group = rtrim(first_chars(rtrim(output.sim_label) + "/", 100));
  float t = flow_time.timehrs;
  void scal(const char* name, const Array1<float>& a, const char* units, int flag) const {
    WRITE_SCAL_DSET(file, group, name, a, units, t, flag);
  }
  void vec(const char* name, const Array1<float>& a, const Array1<float>& b, const char* units, int flag) const {
    WRITE_VEC_DSET(file, group, name, a, b, units, t, flag);
  }
};

// Column j of a (cell, j) array, zeros where it is not allocated.
Array1<float>& class_column(Array1<float>& s, const Array2<float>& a, int j) {
  return fill_cells(s, [&](int i) { return i <= a.size1() && j <= a.size2() ? a(i, j) : 0.0f; });
}

void sediment_datasets(const DebugWriter& w) {
  const SED_STATE& sd = sedstate;
  OUTPUT_WORK& s = output_work;
  w.scal("Concentration_Debug", sd.Ct, "kg/m^3", kWetCells);
  if (sedpar.SED_TRAN_FORMULATION != 3) w.scal("Capacity_Debug", sd.Ctstar, "kg/m^3", kWetCells);
  w.vec("Total_Sediment_Transport_Debug", sd.Qtx, sd.Qty, "kg/m/s", kWetCells);
  w.scal("alphat_Debug", cell_field_or_zero(s.s1, sd.alphat), "", kWetCells);
  w.scal("vLsus_Debug", cell_field_or_zero(s.s1, sd.vLsus), "", kWetCells);
  w.scal("vLtot_Debug", cell_field_or_zero(s.s1, sd.vLtot), "", kWetCells);
  w.scal("Beta_t_Debug", class_column(s.s1, sd.btk, 1), "", kWetCells);
  w.scal("Beta_s_Debug", class_column(s.s1, sd.bsk, 1), "", kWetCells);
  // The bed's diameters as the run holds them: none for a single constant grain size; D50 and
  // D90 follow the surface; the other percentiles exist only where the bed composition of
  // several classes asked for them (one grain size has no D35).
  const SED_PARAMS& p = sedpar;
  if (p.single_grain_size && (p.constant_grain_size || p.sediment_grain_size)) return;
  auto mm = [&](const char* name, const Array1<float>& d) {
    w.scal(name, fill_cells(s.s1, [&](int i) { return cell_value(d, i) * 1000.0f; }), "mm", kAllCells);
  };
  auto percentile = [&](const char* name, int pc) {
    const int slot = p.perc_slot(pc);
    if (p.single_grain_size || !p.perc_needed(slot)) return;
    mm(name, class_column(s.s2, sd.dper, slot));
  };
  mm("D50", sd.d50);
  if (bed_layer1_comp_mode() != 2) {
    percentile("D35", 35);
    mm("D90", sd.d90);
  } else {
    percentile("D16", 16);
    percentile("D84", 84);
  }
}

// The wave fields on the cells, as the failed step saw them.
void wave_datasets(const DebugWriter& w) {
  const WAVE_FORCING_FIELDS& wf = wavefields;
  OUTPUT_WORK& s = output_work;
  w.scal("Wave_Height_Debug", cell_field_or_zero(s.s1, wf.Whgt), "m", kWetCells);
  w.scal("Wave_Period_Debug", cell_field_or_zero(s.s1, wf.Wper), "s", kWetCells);
  // Over the active cells only.
  const int n = grid.ncells;
  fill_cells(s.s1, [&](int i) { return i <= n ? cell_value(wf.Whgt, i) * cell_value(wf.wunitx, i) : 0.0f; });
  fill_cells(s.s2, [&](int i) { return i <= n ? cell_value(wf.Whgt, i) * cell_value(wf.wunity, i) : 0.0f; });
  w.vec("Wave_Height_Vec", s.s1, s.s2, "m", kWetCells);
  fill_cells(s.s1, [&](int i) { return cell_value(wf.wavestrx, i); });
  fill_cells(s.s2, [&](int i) { return cell_value(wf.wavestry, i); });
  w.vec("Wave_Rad_Stress_Debug", s.s1, s.s2, "none", kWetCells);
  fill_cells(s.s3, [&](int i) { return std::sqrt(s.s1(i) * s.s1(i) + s.s2(i) * s.s2(i)); });
  w.scal("Wave_Rad_Str_Mag_Debug", s.s3, "none", kWetCells);
}

void wind_dataset(const DebugWriter& w) {
  const WIND_DATA& wd = wind;
  OUTPUT_WORK& s = output_work;
  if (wd.windcurve_on) {
    const float tx = wd.tauwindcx, ty = wd.tauwindcy;
    w.vec("Wind_Stress_Debug", fill_cells(s.s1, [&](int) { return tx; }), fill_cells(s.s2, [&](int) { return ty; }),
          "none", kWetCells);
  } else if (wd.windfield_on) {
    w.vec("Wind_Stress_Debug", cell_field_or_zero(s.s1, wd.tauwindx), cell_field_or_zero(s.s2, wd.tauwindy), "none",
          kWetCells);
  }
}

}  // namespace

void WRITE_DEBUG_DSETS() {
  const DebugWriter w;
  FLOW_STATE& f = flow;
  OUTPUT_WORK& s = output_work;
  w.scal("Depth_Debug", fill_cells(s.s1, [](int i) { return -grid.zb(i); }), "m", kAllCells);
  w.scal("Wet_Debug", fill_cells(s.s1, [&](int i) { return static_cast<float>(f.iwet(i)); }), "m", kAllCells);
  w.scal("Total_Depth_Debug", f.h, "m", kAllCells);
  fill_cells(f.eta, [&](int i) {
    const float wet = static_cast<float>(f.iwet(i));
    return wet * f.p(i) / 9.81f + (1.0f - wet) * -999.0f;
  });
  w.scal("Water_Elevation_Debug", f.eta, "m", kWetCells);
  w.vec("Current_Velocity_Debug", f.u, f.v, "m/s", kWetCells);
  w.scal("dux_Debug", f.dux, "m/s", kWetCells);
  w.scal("duy_Debug", f.duy, "m/s", kWetCells);
  w.scal("dvx_Debug", f.dvx, "m/s", kWetCells);
  w.scal("dvy_Debug", f.dvy, "m/s", kWetCells);
  w.scal("Current_Magnitude_Debug", f.uv, "m/s", kWetCells);
  w.scal("Eddy_Viscosity_Debug", f.vis, "m^2/s", kWetCells);
  w.scal("Pressure_Debug", f.p, "m^2/s^2", kAllCells);
  w.scal("dpx_Debug", f.dpx, "m/s^2", kAllCells);
  w.scal("dpy_Debug", f.dpy, "m/s^2", kAllCells);
  w.scal("Pressure_Correction_Debug", f.pp, "m^2/s^2", kAllCells);
  w.scal("dppx_Debug", f.dppx, "m/s^2", kAllCells);
  w.scal("dppy_Debug", f.dppy, "m/s^2", kAllCells);
  w.scal("Vx_Norm_Res", cell_field_or_zero(s.s1, f.resu), "none", kAllCells);
  w.scal("Vy_Norm_Res", cell_field_or_zero(s.s1, f.resv), "none", kAllCells);
  w.scal("Pres_Norm_Res", cell_field_or_zero(s.s1, f.respp), "none", kAllCells);
  if (sedpar.CALC_SEDIMENT_TRANSPORT) sediment_datasets(w);
  if (run_control.runmode >= RUN_STEERING) wave_datasets(w);
  wind_dataset(w);
}

// Short names of their own ("_dbg"), so that a failure never appends into the global ASCII
// datasets of the same quantity, nor the total depth into the bed depth's file.
void WRITE_DEBUG_ASCII() {
  const std::string prefix = rtrim(first_chars(rtrim(run_files.flowdir) + rtrim(run_files.cardbase), 100));
  const FLOW_STATE& f = flow;
  OUTPUT_WORK& s = output_work;
  WRITE_ASCII_SCAL_DSET(prefix, "Pressure_Debug", "pres_dbg", f.p);
  WRITE_ASCII_SCAL_DSET(prefix, "dpx_Debug", "dpx_dbg", f.dpx);
  WRITE_ASCII_SCAL_DSET(prefix, "dpy_Debug", "dpy_dbg", f.dpy);
  WRITE_ASCII_SCAL_DSET(prefix, "Pressure_Correction_Debug", "pp_dbg", f.pp);
  WRITE_ASCII_SCAL_DSET(prefix, "Depth_Debug", "depth_dbg", fill_cells(s.s1, [](int i) { return -grid.zb(i); }));
  WRITE_ASCII_SCAL_DSET(prefix, "Total_Depth_Debug", "h_dbg", f.h);
  WRITE_ASCII_SCAL_DSET(prefix, "Eddy_Viscosity_Debug", "vis_dbg", f.vis);
  WRITE_ASCII_VEC_DSET(prefix, "Current_Velocity_Debug", "vel_dbg", f.u, f.v);
  WRITE_ASCII_SCAL_DSET(prefix, "Vx_Norm_Res", "rsu_dbg", cell_field_or_zero(s.s1, f.resu));
  WRITE_ASCII_SCAL_DSET(prefix, "Vy_Norm_Res", "rsv_dbg", cell_field_or_zero(s.s1, f.resv));
  WRITE_ASCII_SCAL_DSET(prefix, "Pres_Norm_Res", "rsp_dbg", cell_field_or_zero(s.s1, f.respp));
}

void WRITE_DEBUG() {
  WRITE_DEBUG_DSETS();
  if (grid.npolycells > 0) WRITE_DEBUG_ASCII();
}

}  // namespace tav
