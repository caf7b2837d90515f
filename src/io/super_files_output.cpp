// The global solution fields also written as plain-text scatter datasets of the super file, for
// viewers without the OLVA library. Group by group it follows the global dataset writer, with
// its own short file names and fewer quantities, and acts on the same output-time decisions.
#include <string>

#include "core/text.h"
#include "grid/grid.h"
#include "hydro/flow_state.h"
#include "io/cell_fields.h"
#include "io/io.h"
#include "met/wind_data.h"
#include "numerics/der_lib.h"
#include "processes/processes.h"
#include "sediment/sediment.h"
#include "services/math_functions.h"
#include "services/run_records.h"
#include "steering/steering.h"

namespace tav {

namespace {

// Each output group has its own function here, and WRITE_ASCII_GLOBAL runs those whose output time
// has come. They choose fields by the output settings and pass them to the writer, which adds the
// common path prefix. Fields that need computing are built in the scratch arrays of output_work,
// which the groups share, so each must be written before the next fill reuses its array. The
// water-level group also updates the flow state itself, on the steps when it is due.
struct AsciiWriter {
  // Built once per WRITE_ASCII_GLOBAL call from the flow directory and card base name, trimmed and
  // cut to 200 characters, so every dataset of that call shares one prefix.
  std::string prefix = rtrim(first_chars(rtrim(run_files.flowdir) + rtrim(run_files.cardbase), 200));
  void scal(const char* name, const char* shortname, const Array1<float>& a) const {
    WRITE_ASCII_SCAL_DSET(prefix, name, shortname, a);
  }
  void vec(const char* name, const char* shortname, const Array1<float>& a, const Array1<float>& b) const {
    WRITE_ASCII_VEC_DSET(prefix, name, shortname, a, b);
  }
};

void wse(const AsciiWriter& w) {
  const OUTPUT_SETTINGS& o = output;
  FLOW_STATE& f = flow;
  OUTPUT_WORK& s = output_work;
  // The dummy cells carry the water level of their pressure from here on, in the model state too.
  for (int i = grid.ncells + 1; i <= grid.ncellsD; ++i) f.eta(i) = f.p(i) / 9.81f;
  w.scal("Water_Elevation", "eta", f.eta);
  if (run_control.debugmode || o.PRESSURE_RESIDUALS_OUTPUT) w.scal("Pres_Norm_Res", "rsp", cell_field_or_zero(s.s1, f.respp));
  if (o.PRESSURE_OUTPUT) w.scal("Pressure", "p", f.p);
  if (o.TOTAL_DEPTH_OUTPUT) w.scal("Total_Water_Depth", "h", f.h);
  if (o.WATER_LEVEL_GRADIENT_OUTPUT) {
    // Pressure here is gravity times water level, so dividing its gradient by 9.81 gives the
    // surface slope: dpx = 0.0981 is written as 0.01. Both slopes go through s1, one after the
    // other.
    w.scal("detax", "detax", fill_cells(s.s1, [&](int i) { return f.dpx(i) / 9.81f; }));
    w.scal("detay", "detay", fill_cells(s.s1, [&](int i) { return f.dpy(i) / 9.81f; }));
  }
  if (o.PRESSURE_GRADIENT_OUTPUT) {
    w.scal("dpx", "dpx", f.dpx);
    w.scal("dpy", "dpy", f.dpy);
  }
  if (o.PRESSURE_CORRECTION_OUTPUT) w.scal("Pressure_Correction", "pp", f.pp);
  if (o.PRESSURE_CORRECTION_GRADIENT_OUTPUT) {
    w.scal("dppx", "dppx", f.dppx);
    w.scal("dppy", "dppy", f.dppy);
  }
}

void vel(const AsciiWriter& w) {
  const OUTPUT_SETTINGS& o = output;
  const FLOW_STATE& f = flow;
  OUTPUT_WORK& s = output_work;
  const bool wflux = hydro.waveflux;
  // With the wave flux on, the solved velocity includes the wave part, which is taken off to leave
  // the current: u = 0.50 and us = 0.12 give 0.38. Total_Velocity below then carries the full
  // 0.50.
  auto uc = [&](int i) { return wflux ? f.u(i) - cell_value(f.us, i) : f.u(i); };
  auto vc = [&](int i) { return wflux ? f.v(i) - cell_value(f.vs, i) : f.v(i); };
  // The two components need separate scratch arrays because one call writes both.
  w.vec("Current_Velocity", "vel", fill_cells(s.s1, uc), fill_cells(s.s2, vc));
  if (wflux && o.TOTAL_VEL_OUTPUT) w.vec("Total_Velocity", "totvel", f.u, f.v);
  if (o.VELOCITY_GRADIENT_OUTPUT) {
    w.scal("dux", "dux", f.dux);
    w.scal("duy", "duy", f.duy);
    w.scal("dvx", "dvx", f.dvx);
    w.scal("dvy", "dvy", f.dvy);
  }
  if (o.VELOCITY_CURVATURE_OUTPUT) {
    for (int comp = 0; comp < 2; ++comp) {
      velocity_curvature(comp, s.s1, s.s2);
      w.scal(comp == 0 ? "d2udx2" : "d2vdx2", comp == 0 ? "d2udx2" : "d2vdx2", s.s1);
      w.scal(comp == 0 ? "d2udy2" : "d2vdy2", comp == 0 ? "d2udy2" : "d2vdy2", s.s2);
    }
  }
  if (o.STREAMWISE_CURVATURE_OUTPUT) {
    fill_cells(s.s1, [&](int i) {
      // Cells above ncells are dummy cells and get zero instead of a computed curvature.
      return i <= grid.ncells ? STREAMLINE_CURV(uc(i), vc(i), f.uv(i), f.dux(i), f.duy(i), f.dvx(i), f.dvy(i)) : 0.0f;
    });
    w.scal("curv", "curv", s.s1);
  }
  if (run_control.debugmode || o.VELOCITY_RESIDUALS_OUTPUT) {
    w.scal("Vx_Norm_Res", "rsu", cell_field_or_zero(s.s1, f.resu));
    w.scal("Vy_Norm_Res", "rsv", cell_field_or_zero(s.s1, f.resv));
  }
}

void sed(const AsciiWriter& w) {
  const SED_STATE& sd = sedstate;
  if (output.CONC_OUTPUT) w.scal("Concentration", "Ct", sd.Ct);
  // Formulation 3 writes no capacity, even when the setting asks for it.
  if (output.CAPAC_OUTPUT && sedpar.SED_TRAN_FORMULATION != 3) w.scal("Capacity", "Ctstar", sd.Ctstar);
  w.vec("Total_Sediment_Transport", "Qt", sd.Qtx, sd.Qty);
  if (output.FRAC_SUSP_OUTPUT) w.scal("Fraction_Suspended", "rs", sd.rs);
}

void morph(const AsciiWriter& w) {
  OUTPUT_WORK& s = output_work;
  // Depth is the bed elevation with its sign turned: zb = -2.5 gives 2.5, and a bed above the
  // datum gives a negative depth.
  w.scal("Depth", "dep", fill_cells(s.s1, [](int i) { return -grid.zb(i); }));
  if (output.MORPH_OUTPUT)
    w.scal("Morphology_Change", "dzb", fill_cells(s.s1, [](int i) { return static_cast<float>(bed_change_since_start(i)); }));
}

// The wave group, θ the wave direction; the roller's wave-grid fields brought to the cells.
void waves(const AsciiWriter& w) {
  const OUTPUT_SETTINGS& o = output;
  const WAVE_FORCING_FIELDS& wf = wavefields;
  OUTPUT_WORK& s = output_work;
  w.scal("Wave_Height", "Hs", wf.Whgt);
  w.scal("Wave_Period", "Tp", wf.Wper);
  // The height scales the components of the direction vector, so the written vector is as long as
  // the wave is high: height 2 with direction (0.6, 0.8) gives (1.2, 1.6).
  fill_cells(s.s1, [&](int i) { return wf.Whgt(i) * wf.wunitx(i); });
  fill_cells(s.s2, [&](int i) { return wf.Whgt(i) * wf.wunity(i); });
  w.vec("Wave_Vector", "wav", s.s1, s.s2);
  if (o.WAVE_DISS_OUTPUT) w.scal("Wave_Dissipation", "wdiss", wf.wavediss);
  if (o.WAVE_BREAK_INDEX_OUTPUT) w.scal("Wave_Breaking", "wbrkind", wf.wbrkind);
  if (o.WAVE_RAD_OUTPUT) w.vec("Wave_Stress", "rad", wf.wavestrx, wf.wavestry);
  if (o.WAVE_BOT_ORB_VEL_OUTPUT) w.scal("Wave_Bot_Orb_Vel", "wOrb", wf.Worb);
  if (o.WAVE_LENGTH_OUTPUT) w.scal("Wave_Length", "wLen", wf.Wlen);
  if (o.WAVE_VELOCITY_OUTPUT) w.vec("Wave_Flux_Velocity", "wvel", flow.us, flow.vs);
  // The cell field holds twice the roller energy, hence the half: 300 is written as 150.
  if (o.ROLLER_ENERGY_OUTPUT) w.scal("Roller_Energy", "rolenergy", fill_cells(s.s1, [&](int i) { return 0.5f * wf.Er2_cell(i); }));
  // s3 is not filled earlier in this function, so it is given the cell count before the
  // interpolation below writes into it.
  if (s.s3.size() != grid.ncellsD) s.s3.resize(grid.ncellsD);
  if (o.ROLLER_STRESS_OUTPUT) {
    INTPOLATE_WAVFL(roller.Frxw, s.s1);
    INTPOLATE_WAVFL(roller.Fryw, s.s2);
    w.vec("Roller_Stress", "rolstress", s.s1, s.s2);
  }
  if (o.ROLLER_DISSIPATION_OUTPUT) {
    INTPOLATE_WAVFL(roller.Drw, s.s3);
    w.scal("Roller_Dissipation", "roldiss", s.s3);
  }
}

}  // namespace

void WRITE_ASCII_GLOBAL(bool& announced) {
  announced = false;
  const AsciiWriter w;
  const float t = flow_time.timehrs;
  if (IS_OUTPUT_TIME(GROUP_WSE)) {
    ANNOUNCE_OUTPUT(announced, t);
    wse(w);
  }
  if (IS_OUTPUT_TIME(GROUP_VEL)) {
    ANNOUNCE_OUTPUT(announced, t);
    vel(w);
  }
  if (IS_OUTPUT_TIME(GROUP_EDDY)) {
    ANNOUNCE_OUTPUT(announced, t);
    w.scal("Eddy_Viscosity", "vis", flow.vis);
  }
  if (IS_OUTPUT_TIME(GROUP_SED)) {
    ANNOUNCE_OUTPUT(announced, t);
    sed(w);
  }
  if (IS_OUTPUT_TIME(GROUP_MORPH)) {
    ANNOUNCE_OUTPUT(announced, t);
    morph(w);
  }
  // Salinity is written without an announcement, so a step on which it alone is due leaves the
  // flag false.
  if (IS_OUTPUT_TIME(GROUP_SALT)) w.scal("Salinity", "sal", saldata.sal);
  // Without wave fields on the cells (as in the global datasets) the times pass unwritten.
  if (IS_OUTPUT_TIME(GROUP_WAVE) && wavefields.Whgt.size() == grid.ncellsD) {
    ANNOUNCE_OUTPUT(announced, t);
    waves(w);
  }
  if (IS_OUTPUT_TIME(GROUP_WIND)) {
    const WIND_DATA& wd = wind;
    // A wind curve on its own is announced but yields no dataset, since both writes below need a
    // wind field or met stations.
    if (wd.windcurve_on || wd.windfield_on || wd.metsta_on) ANNOUNCE_OUTPUT(announced, t);
    if (wd.windfield_on || wd.metsta_on) {
      // Type 7 leaves out the velocity only; the stress still follows its own setting.
      if (wd.WINDFIELD_TYPE != 7) w.vec("Wind_Velocity", "wind", wd.uwind, wd.vwind);
      if (output.WIND_STRESS_OUTPUT) w.vec("Wind_Stress", "wndstr", wd.tauwindx, wd.tauwindy);
    }
  }
}

}  // namespace tav
