// The "Hydrodynamics" block of the set-up summary: the settings as the initialisation left them
// (the solver after its replacement, the derived iteration limits, the turbulence model after its
// fall-back, the Coriolis parameter), once on the console and once in the log.
#include <string>
#include <vector>

#include "cards/code_table.h"
#include "core/console.h"
#include "core/fortran_format.h"
#include "grid/grid.h"
#include "hydro/hydro.h"
#include "numerics/advection.h"
#include "numerics/der_lib.h"
#include "services/run_records.h"
#include "solvers/solvers.h"
#include "steering/coupling_data.h"

namespace tav {

namespace {

std::string on_off(bool on) { return on ? "ON" : "OFF"; }

// The second 2 is the minimum digit count of a Fortran I2.2 field, so month 3 prints as 03 and the
// start time keeps its date-like form.
std::string two_digits(int n) { return fmt_I(n, 2, 2); }

}  // namespace

// Only builds the text and prints nothing. The values are read from the global settings at the
// moment of the call, and the order of the push_back calls is the order of the printed lines.
std::vector<std::string> hydro_summary_lines() {
  const HYDRO_PARAMS& hp = hydro;
  const FLOW_TIME& t = flow_time;
  // Decides whether the wave lines appear at all, both the mass flux switches and the two wave
  // coefficients of the turbulence model.
  const bool waves = run_control.runmode >= RUN_STEERING;
  std::vector<std::string> l;
  l.push_back("");
  l.push_back("Hydrodynamics");
  l.push_back("  Water Properties:");
  l.push_back("    Temperature:             " + fmt_F(hp.tempw, 8, 2) + " deg C");
  // Salinity is left out unless the density option is above 0 or the viscosity option is 2.
  if (hp.idensity > 0 || hp.iviscosity == 2) {
    l.push_back("    Salinity:                " + fmt_F(hp.salw, 8, 2) + " ppt");
    l.push_back("      Note: Used for constant viscosity and density if not specified");
  }
  l.push_back("    Density:                  " + fmt_F(hp.rhow, 9, 2) + " kg/m^3");
  l.push_back("    Kinematic Viscosity:      " + fmt_ES(hp.viscw, 11, 3) + " m^2/s");
  l.push_back("  Timing");
  // The elements are read as year, month, day, hour, minute and second, in that order.
  const auto& d = t.startdate;
  l.push_back("    Simulation Start Time:      " + fmt_I(d[0], 4) + "-" + two_digits(d[1]) + "-" + two_digits(d[2]) + " " +
              two_digits(d[3]) + ":" + two_digits(d[4]) + ":" + two_digits(d[5]) + " UTC");
  l.push_back("    Hydrodynamic time step:    " + fmt_F(t.dt, 9, 3) + " sec");
  l.push_back(" " + std::string("        Note: Same time step for sediment, morphology change and salinity"));
  l.push_back("    Simulation Duration:    " + fmt_F(t.durrun, 11, 3) + " hours");
  l.push_back("    Ramp Duration:          " + fmt_F(t.durramp, 10, 3) + " hours");
  l.push_back("  Wetting and Drying");
  l.push_back("    Drying Depth:            " + fmt_F(hp.hdry, 8, 3) + " m");
  l.push_back("    Water Ponding:              " + on_off(hp.ponding));
  l.push_back("    Narrow Channels:            " + on_off(hp.narrowchan));
  if (waves) {
    l.push_back("  Wave Mass Flux:               " + on_off(hp.waveflux));
    // The roller switch is listed only beneath a wave mass flux that is on, so its absence does
    // not say how it is set.
    if (hp.waveflux) l.push_back("    Roller Mass Flux:           " + on_off(roller.roller_massflux));
  }
  // Any value other than 2 is reported as F-PLANE.
  if (hp.icoriolis == 2) {
    l.push_back("  Coriolis Approximation:       BETA-PLANE");
  } else {
    l.push_back("  Coriolis Approximation:       F-PLANE");
  }
  l.push_back("    Average Latitude:         " + fmt_F(grid.avglat, 8, 3) + " deg");
  // Both branches print the same fcor; only the label and the field width differ.
  if (hp.icoriolis == 2) {
    l.push_back("    Central Value:            " + fmt_ES(hp.fcor, 12, 3) + " 1/s");
  } else {
    l.push_back("    Constant Value:           " + fmt_ES(hp.fcor, 11, 3) + " 1/s");
  }
  l.push_back("  Turbulence Model:             " + table_word(TURBULENCE_MODEL_TABLE, hp.iturb));
  l.push_back("    Coefficients");
  l.push_back("    Constant:                  " + fmt_E(hp.visconst, 10, 3));
  // The thresholds build on each other: model 2 lists the bottom shear coefficient, model 3 lists
  // bottom and horizontal shear, and models below 2 show the constant alone.
  if (hp.iturb >= 2) l.push_back("    Current Bottom Shear:      " + fmt_F(hp.viscbot, 6, 3));
  if (hp.iturb >= 3) l.push_back("    Current Horizontal Shear:  " + fmt_F(hp.vischor, 6, 3));
  if (waves) {
    l.push_back("    Wave Bottom Shear:         " + fmt_F(hp.viscwave, 6, 3));
    l.push_back("    Wave Breaking:             " + fmt_F(hp.viscbrk, 6, 3));
  }
  l.push_back("  Numerical Methods");
  l.push_back("    Solution Scheme:            IMPLICIT");
  // The comparison is strict: a step of 0.5 s brings the warning, one of exactly 1 s does not. It
  // is only text among the other lines and neither changes the step nor stops the run.
  if (t.dt < 1.0f) {
    l.push_back(" ");
    l.push_back(" WARNING: Extremely small time step for implicit scheme");
  }
  l.push_back("    Predictor-Corrector Scheme: " + on_off(hp.predcorr));
  if (t.iorder == 2) {
    l.push_back("    Temporal Scheme:            THREE-LEVEL");
    l.push_back("    Implicit Weighting Factor: " + fmt_F(t.wtime, 6, 3));
  } else {
    l.push_back("    Temporal Scheme:            TWO-LEVEL");
  }
  // The index is checked at both ends before the table is read; an iadvect outside it gives an
  // empty name, so the line ends after its label. The size is cast to int to keep the comparison
  // signed.
  const std::string scheme =
      hp.iadvect >= 0 && hp.iadvect < static_cast<int>(ADVECTION_SCHEME_TABLE.size())
          ? std::string(ADVECTION_SCHEME_TABLE[static_cast<size_t>(hp.iadvect)])
          : std::string();
  l.push_back("    Advection Scheme:           " + scheme);
  l.push_back("    Matrix Solver:              " + solver_name(hp.isolver));
  // The SOR constant is listed for solvers 2 and 5 only.
  if (hp.isolver == 2 || hp.isolver == 5) l.push_back("    SOR Constant:           " + fmt_F(hp.sorconst, 9, 3));
  l.push_back("    Maximum Solver Iterations:  " + fmt_I(hp.maxiter, 3));
  l.push_back("    Pressure Iterations:        " + fmt_I(hp.iterlim(1), 3));
  l.push_back("    Velocity Iterations:        " + fmt_I(hp.iterlim(2), 3));
  // This is the factor that coupling_coefficients takes as alpha for the pressure-correction
  // coupling.
  l.push_back("    Velocity Relaxation:        " + fmt_F(hp.relax(2), 6, 3));
  // A value such as 1.00E-04 fills the eight columns exactly, leaving no room for a sign.
  l.push_back("    Pressure Max Residual:      " + fmt_ES(hp.pmaxres, 8, 2));
  l.push_back("    Pressure Target Residual:   " + fmt_ES(hp.ptargres, 8, 2));
  l.push_back("    Pressure Min Residual:      " + fmt_ES(hp.pminres, 8, 2));
  l.push_back("    Velocity Max Residual:      " + fmt_ES(hp.vmaxres, 8, 2));
  l.push_back("    Velocity Target Residual:   " + fmt_ES(hp.vtargres, 8, 2));
  l.push_back("    Velocity Min Residual:      " + fmt_ES(hp.vminres, 8, 2));
  // Dividing by gravity alone gives metres because pmax is a pressure over density: 98.1 prints as
  // 10.000 m.
  l.push_back("    Water Level Max:            " + fmt_F(hp.pmax / 9.81f, 7, 3) + " m");
  l.push_back("    Velocity Max:               " + fmt_F(hp.velmax, 7, 3) + " m/s");
  l.push_back("    Skewness Correction:        " + on_off(hp.skewcorr));
  l.push_back("    Slope Limiter:              " + slope_limiter_name(der.slopelimiter));
  l.push_back("    Spatial Derivative Scheme:  " + der_method_name(der.dermethod));
  l.push_back("    Maximum Number of Threads:  " + fmt_I(hp.maxthreads, 3));
  l.push_back("    Number of Threads used:     " + fmt_I(hp.nthreads, 3));
  return l;
}

// The lines are built once and then sent twice, so console and log cannot differ.
void HYDRO_SUMMARY() {
  const std::vector<std::string> lines = hydro_summary_lines();
  for (const std::string& s : lines) con(s);
  // Never used by name: it works through its lifetime, which must span every diag call below, so
  // it has to be declared before that loop.
  DiagBlock log;
  for (const std::string& s : lines) diag(s);
}

}  // namespace tav
