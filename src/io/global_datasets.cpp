// The global solution datasets: for each output group whose output time has come, one time step
// of each of its datasets is appended under "<label>/" in the group's file. Groups 9 (TRANS) and
// 12 (WAVEADV) have no datasets of their own: they lend their times and file to others.
#include <cmath>
#include <string>

#include "core/fortran_format.h"
#include "core/parallel.h"
#include "core/text.h"
#include "grid/grid.h"
#include "hydro/flow_state.h"
#include "hydro/friction.h"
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

constexpr int kAllCells = 1, kWetCells = 0;

// The writes of one call share the group path and the time stamp.
struct Writer {
  std::string group = rtrim(output.sim_label) + "/";
  // After the output-time test, which may have snapped the clock.
  float t() const { return flow_time.timehrs; }
  void scal(int g, const char* name, const Array1<float>& a, const char* units, int flag) const {
    WRITE_SCAL_DSET(output.group(g).file_name, group, name, a, units, t(), flag);
  }
  void vec(int g, const char* name, const Array1<float>& a, const Array1<float>& b, const char* units,
           int flag) const {
    WRITE_VEC_DSET(output.group(g).file_name, group, name, a, b, units, t(), flag);
  }
};

// Column j of a (cell, j) array.
template <typename A2>
Array1<float>& column(Array1<float>& s, const A2& a, int j) {
  return fill_cells(s, [&](int i) { return a(i, j); });
}

void wse_group(const Writer& w, bool& announced) {
  ANNOUNCE_OUTPUT(announced, w.t());
  const OUTPUT_SETTINGS& o = output;
  const FLOW_STATE& f = flow;
  OUTPUT_WORK& s = output_work;
  w.scal(GROUP_WSE, "Water_Elevation", f.eta, "m", kWetCells);
  if (run_control.debugmode || o.PRESSURE_RESIDUALS_OUTPUT)
    w.scal(GROUP_WSE, "Pres_Norm_Res", cell_field_or_zero(s.s1, f.respp), "none", kWetCells);
  if (o.PRESSURE_OUTPUT) w.scal(GROUP_WSE, "Pressure", f.p, "m^2/s^2", kAllCells);
  if (o.TOTAL_DEPTH_OUTPUT) w.scal(GROUP_WSE, "Total_Water_Depth", f.h, "m", kWetCells);
  if (o.WATER_LEVEL_GRADIENT_OUTPUT) {
    w.scal(GROUP_WSE, "detax", fill_cells(s.s1, [&](int i) { return f.dpx(i) / 9.81f; }), "none", kWetCells);
    w.scal(GROUP_WSE, "detay", fill_cells(s.s1, [&](int i) { return f.dpy(i) / 9.81f; }), "none", kWetCells);
  }
  if (o.PRESSURE_GRADIENT_OUTPUT) {
    w.scal(GROUP_WSE, "dpx", f.dpx, "none", kAllCells);
    w.scal(GROUP_WSE, "dpy", f.dpy, "none", kAllCells);
  }
  if (o.PRESSURE_CORRECTION_OUTPUT) w.scal(GROUP_WSE, "Pressure_Correction", f.pp, "m^2/s^2", kAllCells);
  if (o.PRESSURE_CORRECTION_GRADIENT_OUTPUT) {
    w.scal(GROUP_WSE, "dppx", f.dppx, "m/s^2", kAllCells);
    w.scal(GROUP_WSE, "dppy", f.dppy, "m/s^2", kAllCells);
  }
}

// The quasi-3D fields beside the current: the dispersion coefficients and their force, the
// velocities of the output layers, and the surface deviation of the wave-current interaction.
// (The unit labels of the coefficients and of the deviation are "m" whatever their dimension.)
void q3d_datasets(const Writer& w) {
  const Q3D_DATA& q = q3d;
  OUTPUT_WORK& s = output_work;
  w.scal(GROUP_VEL, "f3dxx", cell_field_or_zero(s.s1, q.f3dxx), "m", kWetCells);
  w.scal(GROUP_VEL, "f3dxy", cell_field_or_zero(s.s1, q.f3dxy), "m", kWetCells);
  w.scal(GROUP_VEL, "f3dyy", cell_field_or_zero(s.s1, q.f3dyy), "m", kWetCells);
  w.scal(GROUP_VEL, "f3du", cell_field_or_zero(s.s1, q.f3du), "m", kWetCells);
  w.scal(GROUP_VEL, "f3dv", cell_field_or_zero(s.s1, q.f3dv), "m", kWetCells);
  if (q.layers_on) {
    Q3D_PROFILE_GLOBAL();
    // A layer is a row of the (layer, cell) arrays, strided in memory: each is gathered into a
    // cell field of its own before the writer sees it.
    for (int k = 1; k <= q.nlayers; ++k) {
      fill_cells(s.s1, [&](int i) { return q.u_layer(k, i); });
      fill_cells(s.s2, [&](int i) { return q.v_layer(k, i); });
      const std::string name = "Current_Velocity_Lay" + std::to_string(k);
      w.vec(GROUP_VEL, name.c_str(), s.s1, s.s2, "m/s", kWetCells);
      fill_cells(s.s3, [&](int i) {
        return i <= grid.ncells ? std::sqrt(s.s1(i) * s.s1(i) + s.s2(i) * s.s2(i)) : 0.0f;
      });
      w.scal(GROUP_VEL, (name + "_mag").c_str(), s.s3, "m/s", kWetCells);
    }
  }
  if (q.wave_current) {
    w.scal(GROUP_VEL, "udsx", cell_field_or_zero(s.s1, q.udsx), "m", kWetCells);
    w.scal(GROUP_VEL, "udsy", cell_field_or_zero(s.s1, q.udsy), "m", kWetCells);
  }
}

void vel_group(const Writer& w, bool& announced) {
  ANNOUNCE_OUTPUT(announced, w.t());
  const OUTPUT_SETTINGS& o = output;
  const FLOW_STATE& f = flow;
  OUTPUT_WORK& s = output_work;
  const bool wflux = hydro.waveflux;
  if (o.VEL_MAG_OUTPUT) w.scal(GROUP_VEL, "Current_Magnitude", f.uv, "m/s", kWetCells);
  // With the wave mass flux the model's u, v are total flux velocities; the current is the rest.
  auto uc = [&](int i) { return wflux ? f.u(i) - cell_value(f.us, i) : f.u(i); };
  auto vc = [&](int i) { return wflux ? f.v(i) - cell_value(f.vs, i) : f.v(i); };
  fill_cells(s.s1, uc);
  fill_cells(s.s2, vc);
  w.vec(GROUP_VEL, "Current_Velocity", s.s1, s.s2, "m/s", kWetCells);
  if (wflux && o.TOTAL_VEL_OUTPUT) {
    w.vec(GROUP_VEL, "Total_Flux_Velocity", f.u, f.v, "m/s", kWetCells);
    if (o.TOTAL_VEL_MAG_OUTPUT) {
      fill_cells(s.s3, [&](int i) { return std::sqrt(f.u(i) * f.u(i) + f.v(i) * f.v(i)); });
      w.scal(GROUP_VEL, "Total_Flux_Velocity_Magnitude", s.s3, "m/s", kWetCells);
    }
  }
  if (o.VELOCITY_GRADIENT_OUTPUT) {
    w.scal(GROUP_WSE, "dux", f.dux, "none", kWetCells);
    w.scal(GROUP_WSE, "duy", f.duy, "none", kWetCells);
    w.scal(GROUP_WSE, "dvx", f.dvx, "none", kWetCells);
    w.scal(GROUP_WSE, "dvy", f.dvy, "none", kWetCells);
  }
  if (o.VELOCITY_CURVATURE_OUTPUT) {
    for (int comp = 0; comp < 2; ++comp) {
      velocity_curvature(comp, s.s1, s.s2);
      w.scal(GROUP_VEL, comp == 0 ? "d2udx2" : "d2vdx2", s.s1, "1/m/s", kWetCells);
      w.scal(GROUP_VEL, comp == 0 ? "d2udy2" : "d2vdy2", s.s2, "1/m/s", kWetCells);
    }
  }
  if (o.STREAMWISE_CURVATURE_OUTPUT) {
    fill_cells(s.s1, [&](int i) {
      return i <= grid.ncells ? STREAMLINE_CURV(uc(i), vc(i), f.uv(i), f.dux(i), f.duy(i), f.dvx(i), f.dvy(i)) : 0.0f;
    });
    w.scal(GROUP_VEL, "Streamwise_Curvature", s.s1, "1/m", kWetCells);
  }
  if (q3d.q3d_on) q3d_datasets(w);
  if (run_control.debugmode || o.VELOCITY_RESIDUALS_OUTPUT) {
    w.scal(GROUP_VEL, "Vx_Norm_Res", cell_field_or_zero(s.s1, f.resu), "none", kWetCells);
    w.scal(GROUP_VEL, "Vy_Norm_Res", cell_field_or_zero(s.s1, f.resv), "none", kWetCells);
  }
}

void sed_group(const Writer& w, bool& announced) {
  ANNOUNCE_OUTPUT(announced, w.t());
  const SED_STATE& sd = sedstate;
  if (output.CONC_OUTPUT) w.scal(GROUP_SED, "Concentration", sd.Ct, "kg/m^3", kWetCells);
  if (output.CAPAC_OUTPUT && sedpar.SED_TRAN_FORMULATION != 3)
    w.scal(GROUP_SED, "Capacity", sd.Ctstar, "kg/m^3", kWetCells);
  w.vec(GROUP_SED, "Total_Sediment_Transport", sd.Qtx, sd.Qty, "kg/m/s", kWetCells);
  if (output.FRAC_SUSP_OUTPUT) w.scal(GROUP_SED, "Fraction_Suspended", sd.rs, "none", kWetCells);
  // The wave-induced transport of all classes, onshore along the waves: a mass rate, as the
  // total transport it is part of.
  if (sedpar.WAVE_INDUCED_SED_TRANS && sd.Qws.size1() >= grid.ncellsD) {
    OUTPUT_WORK& s = output_work;
    const WAVE_FORCING_FIELDS& wf = wavefields;
    fill_cells(s.s1, [&](int i) {
      float q = 0.0f;
      for (int k = 1; k <= sd.Qws.size2(); ++k) q += sd.Qws(i, k);
      return q;
    });
    w.scal(GROUP_SED, "Wave_Sed_Trans_Onshore", s.s1, "kg/m/s", kWetCells);
    fill_cells(s.s2, [&](int i) { return s.s1(i) * cell_value(wf.wunitx, i); });
    fill_cells(s.s3, [&](int i) { return s.s1(i) * cell_value(wf.wunity, i); });
    w.vec(GROUP_SED, "Wave_Sed_Trans", s.s2, s.s3, "kg/m/s", kWetCells);
  }
}

void morph_group(const Writer& w, bool& announced) {
  ANNOUNCE_OUTPUT(announced, w.t());
  OUTPUT_WORK& s = output_work;
  w.scal(GROUP_MORPH, "Depth", fill_cells(s.s1, [](int i) { return -grid.zb(i); }), "m", kAllCells);
  if (output.MORPH_OUTPUT) {
    fill_cells(s.s1, [](int i) { return static_cast<float>(bed_change_since_start(i)); });
    w.scal(GROUP_MORPH, "Morphology_Change", s.s1, "m", kAllCells);
  }
}

void wind_group(const Writer& w, bool& announced) {
  const OUTPUT_SETTINGS& o = output;
  OUTPUT_WORK& s = output_work;
  const WIND_DATA& wd = wind;
  if (wd.windfield_on || wd.metsta_on) {
    ANNOUNCE_OUTPUT(announced, w.t());
    if (wd.WINDFIELD_TYPE != 7) {
      w.vec(GROUP_WIND, "Wind_Velocity", wd.uwind, wd.vwind, "m/s", kAllCells);
      if (o.WIND_MAG_OUTPUT) {
        fill_cells(s.s1, [&](int i) { return std::sqrt(wd.uwind(i) * wd.uwind(i) + wd.vwind(i) * wd.vwind(i)); });
        w.scal(GROUP_WIND, "Wind_Magnitude", s.s1, "m/s", kAllCells);
      }
    }
    if (o.WIND_STRESS_OUTPUT) w.vec(GROUP_WIND, "Wind_Stress", wd.tauwindx, wd.tauwindy, "N/m^2", kAllCells);
    if (o.WIND_STRESS_MAG_OUTPUT) {
      fill_cells(s.s1, [&](int i) { return std::sqrt(wd.tauwindx(i) * wd.tauwindx(i) + wd.tauwindy(i) * wd.tauwindy(i)); });
      w.scal(GROUP_WIND, "Wind_Stress_Magnitude", s.s1, "N/m^2", kAllCells);
    }
  } else if (wd.windcurve_on) {
    ANNOUNCE_OUTPUT(announced, w.t());
    const float cu = wd.uwindc, cv = wd.vwindc;
    fill_cells(s.s1, [&](int) { return cu; });
    fill_cells(s.s2, [&](int) { return cv; });
    w.vec(GROUP_WIND, "Wind_Velocity", s.s1, s.s2, "m/s", kAllCells);
    const float mag = std::sqrt(cu * cu + cv * cv);
    w.scal(GROUP_WIND, "Wind_Magnitude", fill_cells(s.s3, [&](int) { return mag; }), "m/s", kAllCells);
  }
  if (o.ATM_PRESS_OUTPUT)
    w.scal(GROUP_WIND, "Atm_Pressure", fill_cells(s.s1, [&](int i) { return wd.pressatm(i) / 100.0f; }), "mbar", kAllCells);
}

void bedcomp_group(const Writer& w) {
  OUTPUT_WORK& s = output_work;
  const SED_STATE& sd = sedstate;
  w.scal(GROUP_BEDCOMP, "D50", fill_cells(s.s1, [&](int i) { return sd.d50(i) * 1000.0f; }), "mm", kAllCells);
  if (sedpar.perc_needed(sedpar.perc_slot(90)))
    w.scal(GROUP_BEDCOMP, "D90", fill_cells(s.s1, [&](int i) { return sd.d90(i) * 1000.0f; }), "mm", kAllCells);
  for (int slot = 1; slot <= kPercentileSlots; ++slot) {
    const int pc = PERCENTILE_LIST(slot);
    if (pc == 50 || pc == 90 || !sedpar.perc_needed(slot)) continue;
    fill_cells(s.s1, [&](int i) { return sd.dper(i, slot) * 1000.0f; });
    // The percentile right-aligned in two characters: "D 5", "D16".
    w.scal(GROUP_BEDCOMP, ("D" + fmt_I(pc, 2)).c_str(), s.s1, "mm", kAllCells);
  }
}

void sedfrac_group(const Writer& w) {
  OUTPUT_WORK& s = output_work;
  const SED_STATE& sd = sedstate;
  for (int k = 1; k <= sedpar.nsed; ++k) {
    const std::string& label = sedpar.class_labels(k);
    w.scal(GROUP_SEDFRAC, ("Concentration_" + label).c_str(), column(s.s1, sd.Ctk, k), "kg/m^3", kWetCells);
    if (sedpar.SED_TRAN_FORMULATION != 3)
      w.scal(GROUP_SEDFRAC, ("Capacity_" + label).c_str(), column(s.s1, sd.Ctkstar, k), "kg/m^3", kWetCells);
  }
  // The bed layers go to the file of the wave-details group.
  for (int n = 1; n <= sedpar.nlay; ++n) {
    const std::string suffix = " (" + std::to_string(n) + ")";
    w.scal(GROUP_WAVEADV, ("Thickness" + suffix).c_str(), column(s.s1, sd.db, n), "m", kAllCells);
    for (int k = 1; k <= sedpar.nsed; ++k) {
      fill_cells(s.s1, [&](int i) { return sd.pbk(i, k, n); });
      w.scal(GROUP_WAVEADV, ("Fraction_" + sedpar.class_labels(k) + suffix).c_str(), s.s1, "none", kAllCells);
    }
  }
}

// The roughness the flow feels, relative to the depth: the apparent one from the drag that acts
// on the current (the drag coefficient times the speed of the friction law, per unit of the
// current's speed, which waves raise), and the bed's own roughness height.
void rough_group(const Writer& w) {
  const OUTPUT_SETTINGS& o = output;
  OUTPUT_WORK& s = output_work;
  const FLOW_STATE& f = flow;
  if (o.MEAN_BED_SHEAR_STRESS_OUTPUT)
    w.scal(GROUP_ROUGH, "Bed_Shear_Stress_Mean", fill_cells(s.s1, [](int i) { return cell_value(fricarr.taub, i); }),
           "Pa", kWetCells);
  if (o.NORMALIZED_APPARENT_ROUGHNESS_OUTPUT) {
    fill_cells(s.s1, [&](int i) {
      return i <= grid.ncells
                 ? ROUGHNESS_FROM_DRAG(cell_value(fricarr.cfrict, i), f.uv(i), cell_value(fricarr.uelwc, i))
                 : 0.0f;
    });
    w.scal(GROUP_ROUGH, "Norm_App_Rough", s.s1, "-", kWetCells);
  }
  if (o.NORMALIZED_BED_ROUGHNESS_OUTPUT) {
    fill_cells(s.s1, [&](int i) { return i <= grid.ncells ? cell_value(fricarr.z0b, i) / f.h(i) : 0.0f; });
    w.scal(GROUP_ROUGH, "Norm_Rough", s.s1, "-", kWetCells);
  }
}

// The wave fields on the flow cells, θ the wave direction; the roller's fields of the wave grid
// are brought to the cells for the purpose (they exist only in a steered run with the roller on,
// which the output set-up's switches ensure).
void wave_group(const Writer& w, bool& announced) {
  ANNOUNCE_OUTPUT(announced, w.t());
  const OUTPUT_SETTINGS& o = output;
  const WAVE_FORCING_FIELDS& wf = wavefields;
  const FLOW_STATE& f = flow;
  OUTPUT_WORK& s = output_work;
  w.scal(GROUP_WAVE, "Wave_Height", wf.Whgt, "m", kWetCells);
  w.scal(GROUP_WAVE, "Wave_Period", wf.Wper, "s", kWetCells);
  fill_cells(s.s1, [&](int i) { return wf.Whgt(i) * wf.wunitx(i); });
  fill_cells(s.s2, [&](int i) { return wf.Whgt(i) * wf.wunity(i); });
  w.vec(GROUP_WAVE, "Wave_Height_Vec", s.s1, s.s2, "m", kWetCells);
  if (o.WAVE_DISS_OUTPUT) w.scal(GROUP_WAVE, "Wave_Dissipation", wf.wavediss, "none", kWetCells);
  if (o.WAVE_BREAK_INDEX_OUTPUT) w.scal(GROUP_WAVE, "Wave_Breaking", wf.wbrkind, "none", kWetCells);
  if (o.WAVE_RAD_OUTPUT) {
    w.vec(GROUP_WAVE, "Wave_Rad_Str", wf.wavestrx, wf.wavestry, "none", kWetCells);
    fill_cells(s.s3, [&](int i) { return std::sqrt(wf.wavestrx(i) * wf.wavestrx(i) + wf.wavestry(i) * wf.wavestry(i)); });
    w.scal(GROUP_WAVE, "Wave_Rad_Str_Mag", s.s3, "none", kWetCells);
  }
  if (o.WAVE_BOT_ORB_VEL_OUTPUT) w.scal(GROUP_WAVE, "Wave_Bot_Orb_Vel", wf.Worb, "m/s", kWetCells);
  if (o.WAVE_LENGTH_OUTPUT) w.scal(GROUP_WAVE, "Wave_Length", wf.Wlen, "m", kWetCells);
  if (o.WAVE_VELOCITY_OUTPUT) {
    w.vec(GROUP_WAVE, "Wave_Flux_Velocity", f.us, f.vs, "m/s", kWetCells);
    if (o.WAVE_VELOCITY_MAGNITUDE_OUTPUT) {
      fill_cells(s.s3, [&](int i) { return std::sqrt(f.us(i) * f.us(i) + f.vs(i) * f.vs(i)); });
      w.scal(GROUP_WAVE, "Wave_Flux_Velocity_Magnitude", s.s3, "m/s", kWetCells);
    }
  }
  if (o.ROLLER_ENERGY_OUTPUT) {
    fill_cells(s.s1, [&](int i) { return 0.5f * wf.Er2_cell(i); });
    w.scal(GROUP_WAVE, "Roller_Energy", s.s1, "", kWetCells);
  }
  auto sized = [](Array1<float>& a) {
    if (a.size() != grid.ncellsD) a.resize(grid.ncellsD);
  };
  sized(s.s1);
  sized(s.s2);
  if (o.ROLLER_STRESS_OUTPUT) {
    INTPOLATE_WAVFL(roller.Frxw, s.s1);
    INTPOLATE_WAVFL(roller.Fryw, s.s2);
    w.vec(GROUP_WAVE, "Roller_Stress", s.s1, s.s2, "m/s", kWetCells);
  }
  if (o.ROLLER_DISSIPATION_OUTPUT) {
    INTPOLATE_WAVFL(roller.Drw, s.s1);
    w.scal(GROUP_WAVE, "Roller_Dissipation", s.s1, "", kWetCells);
  }
}

}  // namespace

void WRITE_GLOBAL_DATASETS(bool& announced) {
  announced = false;
  const Writer w;
  if (IS_OUTPUT_TIME(GROUP_WSE)) wse_group(w, announced);
  if (IS_OUTPUT_TIME(GROUP_VEL)) vel_group(w, announced);
  if (IS_OUTPUT_TIME(GROUP_EDDY)) {
    ANNOUNCE_OUTPUT(announced, w.t());
    w.scal(GROUP_EDDY, "Eddy_Viscosity", flow.vis, "m^2/s", kWetCells);
  }
  if (IS_OUTPUT_TIME(GROUP_SED)) sed_group(w, announced);
  if (IS_OUTPUT_TIME(GROUP_MORPH)) morph_group(w, announced);
  if (IS_OUTPUT_TIME(GROUP_SALT)) w.scal(GROUP_SALT, "Salinity", saldata.sal, "ppt", kWetCells);
  // Without wave fields on the cells (a run whose waves are not set up) the times pass unwritten.
  if (IS_OUTPUT_TIME(GROUP_WAVE) && wavefields.Whgt.size() == grid.ncellsD) wave_group(w, announced);
  if (IS_OUTPUT_TIME(GROUP_WIND)) wind_group(w, announced);
  if (IS_OUTPUT_TIME(GROUP_BEDCOMP)) bedcomp_group(w);
  if (IS_OUTPUT_TIME(GROUP_SEDFRAC)) sedfrac_group(w);
  if (IS_OUTPUT_TIME(GROUP_ROUGH)) rough_group(w);
}

}  // namespace tav
