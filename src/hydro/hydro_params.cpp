#include <fmt/format.h>
#include <omp.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <string>
#include <string_view>
#include <utility>

#include "cards/card_readers.h"
#include "cards/cards.h"
#include "cards/code_table.h"
#include "core/console.h"
#include "core/fortran_format.h"
#include "core/parallel.h"
#include "core/platform.h"
#include "core/stop.h"
#include "core/text.h"
#include "core/text_input.h"
#include "grid/grid.h"
#include "hydro/water_properties.h"
#include "numerics/advection.h"
#include "steering/coupling_data.h"
#include "hydro/hydro.h"
#include "hydro/linsys.h"
#include "services/calendar.h"
#include "services/clocks.h"
#include "services/run_records.h"

namespace tav {

HYDRO_PARAMS hydro;
FLOW_STATE flow;

void HYDRO_DEFAULT() {
  hydro = HYDRO_PARAMS{};
  hydro.relax.fill(0.8f);
  hydro.relax(1) = 1.0f;
  flow_time.nspinup = 0;
  flow_time.durramp = 0.0f;
  flow_time.ramp = 0.0f;
  flow_time.tstart = 0.0f;
  flow_time.wtime = -1.0f;
  flow_time.iorder = 1;
  flow_time.nrampsteps = 0;
  flow_time.startdate = {};
  flow_time.iyearday = 0;
  run_control.debugmode = false;
}

namespace {

void read_timestep() {
  float dt = flow_time.dt;
  int status = 0;
  CARD_SCALAR(kCardUnit, "sec", "sec", dt, status);
  if (!(static_cast<double>(dt) >= 1e-6)) {
    fatal_stop(Channel::Both, {"ERROR: Invalid time step:", list_item(dt)});
  }
  if (dt < 1.0f) {
    both("WARNING: Extremely small time step for implicit scheme");
    both(list_item(dt));
    con(kPressAnyKey);
  }
  flow_time.dt = dt;
  flow_time.dtbase = dt;
  flow_time.dtprev = dt;
}

// The derived start values from the start date and time as they stand: the day number, the
// start in hours, the hours of 1 January of the start year and the hours between the two; the
// day of the year only when the whole date was given (STARTING_DATE_TIME).
void set_start_values(bool with_yearday) {
  FLOW_TIME& t = flow_time;
  const auto& d = t.startdate;
  DATETIME2JDAY(d[0], d[1], d[2], d[3], d[4], d[5], t.startjday);
  t.starthrs = 24.0 * t.startjday;
  t.yearhrs = 24.0 * static_cast<double>(DATE2JDAY(d[0], 1, 1));
  t.hrsofyear = t.starthrs - t.yearhrs;
  if (with_yearday) t.iyearday = static_cast<int>(t.hrsofyear / 24.0);
}

// STARTING_JDATE: a word whose characters 1-2 are the year (0-20 the 2000s, 21-99 the 1900s) and
// 3-5 the day of the year. Year, day of year, month and day are set, and the derived start values
// follow at once from the time of day as it stands (00:00 unless a start card set it): a run
// given this card alone would otherwise start its tides and series at day number 0, with no
// offset into its year. STARTING_JDATE_HOUR, after it, moves the start to its hour.
void read_start_yearday() {
  std::string w;
  card_word(w, 12);
  const std::string f = first_chars(w, 5);
  int yy = 0, yday = 0;
  if (!read_fixed_int(f.substr(0, 2), yy) || !read_fixed_int(f.substr(2, 3), yday) || yy < 0 || yy > 99) {
    fatal_stop(Channel::Both, {"ERROR: Could not read the value of card STARTING_JDATE: " + w});
  }
  auto& d = flow_time.startdate;
  const int year = yy <= 20 ? 2000 + yy : 1900 + yy;
  // The calendar routine's own report follows this line, which names the card.
  if (yday < 1 || yday > (year % 4 == 0 ? 366 : 365)) both("ERROR: Invalid day of the year on card STARTING_JDATE: " + w);
  d[0] = year;
  YEARDAY2DATE(d[0], yday, d[1], d[2]);
  set_start_values(false);
  flow_time.iyearday = yday;
}

// Spin-up steps stay at the start time: a count beyond this would never let the run move on.
constexpr int kMaxSpinup = 10000;
// Outer iterations of one step: far beyond what a step that converges at all needs.
constexpr int kMaxOuterIterations = 1000;

// The run's duration gives its end time in seconds, which must be a number (1e35 hours is
// finite, its seconds are not).
void check_duration(const std::string& card) {
  const FLOW_TIME& t = flow_time;
  if (std::isfinite(t.tend)) return;
  fatal_stop(Channel::Both, {fmt::format("ERROR: Invalid run duration on card {}: {} hrs", card, t.durrun)});
}

// A word card whose first three letters "OFF" switch a group of terms off (for testing only).
bool off_word() {
  std::string w;
  card_word(w, 100);
  return w.compare(0, 3, "OFF") == 0;
}

void turning_off(const std::string& what) {
  con("");
  both("WARNING: Turning off " + what);
  both("  Only recomended for testing");
}

// A drying depth of zero or less lets the total depth reach 0, which the friction, vegetation and
// face-flux formulas divide by.
void read_drying_depth() {
  int status = 0;
  CARD_SCALAR(kCardUnit, "m", "m", hydro.hdry, status, above(0.0));
}

}  // namespace

void HYDRO_CARDS(const std::string& keyword, bool& found) {
  HYDRO_PARAMS& hp = hydro;
  FLOW_TIME& t = flow_time;
  found = true;
  int status = 0;
  if (keyword_is(keyword, {"PARAMS_FILE"})) {
    std::string name;
    card_word(name, 200);
    // A bare name lies beside the control file.
    if (name.find_first_of("/\\") == std::string::npos) name = rtrim(run_files.flowdir) + name;
    run_files.mpfile = name;
  } else if (keyword_is(keyword, {"2D_MODE"})) {
    // accepted; the model is always depth-averaged
  } else if (keyword_is(keyword, {"WATER_DENSITY"})) {
    // From the lightest fresh water to the densest brines and muddy water.
    CARD_SCALAR(kCardUnit, "kg/m^3", "kg/m^3", hp.rhow, status, between(900.0, 1300.0));
    hp.idensity = 0;
  } else if (keyword_is(keyword, {"WATER_TEMPERATURE"})) {
    CARD_SCALAR(kCardUnit, "C", "C", hp.tempw, status, between(-5.0, 100.0));  // liquid water
  } else if (keyword_is(keyword, {"WATER_VISCOSITY_KINEMATIC", "WATER_KINMATIC_VISCOSITY"})) {
    card_value(hp.viscw, above(0.0).at_most(0.01));  // m^2/s; water's is about 1e-6
    hp.iviscosity = 0;
  } else if (keyword_is(keyword, {"DRYING_DEPTH"})) {
    read_drying_depth();
  } else if (keyword_is(keyword, {"WATER_PONDING"})) {
    CARD_BOOLEAN(kCardUnit, hp.ponding, status);
  } else if (keyword_is(keyword, {"ONE_CELL_WIDE_CHANNELS", "ONE-CELL-WIDE_CHANNELS", "NARROW_CHANNELS"})) {
    CARD_BOOLEAN(kCardUnit, hp.narrowchan, status);
  } else if (keyword_is(keyword, {"CORIOLIS_APPROXIMATION", "CORIOLIS_PLANE"})) {
    std::string w;
    card_word(w, 100);
    hp.icoriolis = to_lower(w).compare(0, 1, "b") == 0 ? 2 : 1;
  } else if (keyword_is(keyword, {"HYDRO_TIMESTEP"})) {
    read_timestep();
  } else if (keyword_is(keyword, {"STARTING_DATE_TIME"})) {
    auto& d = t.startdate;
    CARD_DATETIME(kCardUnit, d[0], d[1], d[2], d[3], d[4], d[5]);
    set_start_values(true);
  } else if (keyword_is(keyword, {"STARTING_JDATE"})) {
    read_start_yearday();
  } else if (keyword_is(keyword, {"STARTING_JDATE_HOUR"})) {
    auto& d = t.startdate;
    card_value(d[3], between(0, 24));
    d[4] = 0;
    d[5] = 0;
    set_start_values(false);
  } else if (keyword_is(keyword, {"DURATION_RUN", "SIMULATION_DURATION"})) {
    CARD_SCALAR(kCardUnit, "hrs", "hrs", t.durrun, status, at_least(0.0));
    t.tend = t.durrun * 3600.0f;
    check_duration(rtrim(keyword));
  } else if (keyword_is(keyword, {"DURATION_RAMP", "RAMP_DURATION"})) {
    // Without a unit word the ramp is given in days.
    CARD_SCALAR(kCardUnit, "days", "hrs", t.durramp, status, at_least(0.0));
  } else if (keyword_is(keyword, {"SPIN_UP_ITERATIONS", "SPINUP_ITERATIONS"})) {
    card_value(t.nspinup, between(0, kMaxSpinup));
  } else if (keyword_is(keyword, {"PREDICTOR_CORRECTOR_SCHEME", "PREDICTOR_CORRECTOR"})) {
    CARD_BOOLEAN(kCardUnit, hp.predcorr, status);
  } else if (keyword_is(keyword, {"USE_ADVECTION_TERMS"})) {
    if (off_word()) {
      hp.iadvect = 0;
      turning_off("advection");
    }
  } else if (keyword_is(keyword, {"USE_MIXING_TERMS"})) {
    if (off_word()) {
      hp.iturb = 0;
      hp.visconst = 0.0f;
      turning_off("diffusion");
    }
  } else if (keyword_is(keyword, {"TURBULENCE_MODEL"})) {
    std::string w;
    card_word(w, 32);
    const int code = table_code(TURBULENCE_MODEL_TABLE, w);
    if (code >= 0) hp.iturb = code;
  } else if (keyword_is(keyword, {"EDDY_VISCOSITY_CONSTANT"})) {
    card_value(hp.visconst, at_least(0.0));
  } else if (keyword_is(keyword, {"EDDY_VISCOSITY_BOTTOM"})) {
    card_value(hp.viscbot, at_least(0.0));
  } else if (keyword_is(keyword, {"EDDY_VISCOSITY_HORIZONTAL", "EDDY_VISCOSITY_HORIZ"})) {
    card_value(hp.vischor, at_least(0.0));
  } else if (keyword_is(keyword, {"EDDY_VISCOSITY_WAVE"})) {
    card_value(hp.viscwave, at_least(0.0));
  } else if (keyword_is(keyword, {"EDDY_VISCOSITY_BREAKING", "VISCOSITY_COEF_WAVE_BREAKING"})) {
    card_value(hp.viscbrk, at_least(0.0));
  } else if (keyword_is(keyword, {"EDDY_VISCOSITY_MAX_LIMIT", "EDDY_VISCOSITY_MAX", "EDDY_VISCOSITY_MAXIMUM"})) {
    card_value(hp.viscmax, at_least(0.0));
  } else if (keyword_is(keyword, {"WAVE_FLUX", "WAVE_MASS_FLUX", "STOKES_VELOCITY", "STOKES_VELOCITIES",
                                  "WAVE_VOLUME_FLUX", "WAVE_TRANSPORT_VELOCITY"})) {
    CARD_BOOLEAN(kCardUnit, hp.waveflux, status);
  } else if (keyword_is(keyword, {"ROLLER_MASS_FLUX", "ROLLER_VOLUME_FLUX", "ROLLER_FLUX_VELOCITY"})) {
    CARD_BOOLEAN(kCardUnit, roller.roller_massflux, status);
  } else if (keyword_is(keyword, {"SOLUTION_SCHEME"})) {
    std::string w;
    card_word(w, 100);
    if (w.compare(0, 3, "EXP") == 0) {
      both("WARNING: Invalid solution scheme");
      both("    The flow code is only implicit");
    }
  } else if (keyword_is(keyword, {"RIEMANN_SOLVER"})) {
    std::string w;
    card_word(w, 100);
    if (same_text(w, "ROE")) hp.riemann = 1;
    if (same_text(w, "HLL")) hp.riemann = 2;
    if (same_text(w, "HLLC")) hp.riemann = 3;
  } else if (keyword_is(keyword, {"EXPLICIT_ORDER"})) {
    card_value(hp.explicitorder, clamped(1, 2));
  } else if (keyword_is(keyword, {"HYDRO_MAX_ITERATIONS", "HYDRO_MAX_ITER", "SOLVER_MAX_ITER"})) {
    // 0 leaves the count to the grid's size.
    card_value(hp.maxiter, at_least(0));
    check_card_range(keyword, hp.maxiter, clamped(0, kMaxOuterIterations));
    hp.maxiterbase = hp.maxiter;
  } else if (keyword_is(keyword, {"PRESSURE_MAX_RESIDUAL"})) {
    card_value(hp.pmaxres, above(0.0));
  } else if (keyword_is(keyword, {"PRESSURE_TARGET_RESIDUAL"})) {
    card_value(hp.ptargres, above(0.0));
  } else if (keyword_is(keyword, {"PRESSURE_MIN_RESIDUAL"})) {
    card_value(hp.pminres, above(0.0));
  } else if (keyword_is(keyword, {"VELOCITY_MAX_RESIDUAL"})) {
    card_value(hp.vmaxres, above(0.0));
  } else if (keyword_is(keyword, {"VELOCITY_TARGET_RESIDUAL"})) {
    card_value(hp.vtargres, above(0.0));
  } else if (keyword_is(keyword, {"VELOCITY_MIN_RESIDUAL"})) {
    card_value(hp.vminres, above(0.0));
  } else if (keyword_is(keyword, {"VELOCITY_MAX", "VELOCITY_MAXIMUM"})) {
    CARD_SCALAR(kCardUnit, "m/s", "m/s", hp.velmax, status);
    hp.velmax = std::fabs(hp.velmax);
  } else if (keyword_is(keyword, {"WSE_MAX", "WATER_SURFACE_ELEVATION_MAXIMUM", "WATER_LEVEL_MAX",
                                  "WATER_LEVEL_MAXIMUM"})) {
    float level = std::nanf("");  // stays NaN when the card's value cannot be read
    CARD_SCALAR(kCardUnit, "m", "m", level, status);
    if (!std::isnan(level)) hp.pmax = std::fabs(9.81f * level);
  } else if (keyword_is(keyword, {"ADVECTION_SCHEME"})) {
    std::string w;
    card_word(w, 32);
    const int code = advection_scheme_code(w);
    if (code >= 0) hp.iadvect = code;  // a word in no entry leaves the scheme unchanged
  } else if (keyword_is(keyword, {"TEMPORAL_SCHEME", "IMPLICIT_SCHEME"})) {
    std::string w;
    card_word(w, 100);
    t.wtime = same_text(w, "THREE-LEVEL") ? 1.0f : 0.0f;
  } else if (keyword_is(keyword, {"IMPLICIT_WEIGHTING_FACTOR"})) {
    card_value(t.wtime, clamped(0.0, 1.0));
  } else if (keyword_is(keyword, {"NUM_THREADS", "OPENMP_THREADS"})) {
    card_value(hp.nthreads);
    hp.maxthreads = omp_get_max_threads();
    hp.nthreads = std::min(hp.nthreads, hp.maxthreads);
  } else if (keyword_is(keyword, {"SKEWNESS_CORRECTION"})) {
    CARD_BOOLEAN(kCardUnit, hp.skewcorr, status);
  } else if (keyword_is(keyword, {"MAKE_FLOW_1D"})) {
    card_value(hp.makeflow1d);
  } else if (keyword_is(keyword, {"DEBUG_MODE"})) {
    CARD_BOOLEAN(kCardUnit, run_control.debugmode, status);
  } else {
    hydro_solver_cards(keyword, found);
  }
}

void HYDRO_ALLOC(int ncellsD, int nmaxfaces) {
  FLOW_STATE& f = flow;
  for (Array1<float>* a : {&f.eta, &f.p, &f.p1, &f.dpx, &f.dpy, &f.pp, &f.dppx, &f.dppy, &f.h, &f.h1, &f.u,
                           &f.u1, &f.v, &f.v1, &f.uv, &f.dux, &f.duy, &f.dvx, &f.dvy, &f.su0, &f.sv0, &f.sp0,
                           &f.sup0, &f.spp0, &f.dcoef, &f.dsum, &f.ddcoefx, &f.ddcoefy, &f.uhat, &f.vhat,
                           &f.duhatx, &f.duhaty, &f.dvhatx, &f.dvhaty, &f.resu, &f.resv, &f.respp, &f.vis})
    a->resize(ncellsD);
  for (FaceArray<float>* a : {&f.pk, &f.hk, &f.flux, &f.flux1, &f.visk, &f.viskflow, &f.ppskew}) a->resize(ncellsD, nmaxfaces);
  for (Array1<int>* a : {&f.iwet, &f.iwet1}) {
    a->resize(ncellsD);
    a->fill(1);
  }
  f.iwetedge.resize(ncellsD);
  f.hheld.resize(ncellsD);
  f.hheld1.resize(ncellsD);
  if (flow_time.iorder == 2) {
    f.iwet2.resize(ncellsD);
    f.iwet2.fill(1);
    f.hheld2.resize(ncellsD);
  } else {
    f.iwet2.clear();
    f.hheld2.clear();
  }
  for (Array1<float>* a : {&f.u2, &f.v2, &f.p2, &f.h2}) {
    if (flow_time.iorder == 2) {
      a->resize(ncellsD);
    } else {
      a->clear();
    }
  }
  if (hydro.iturb == 4) {
    f.dist2wall.resize(ncellsD);
    f.dist2wall.fill(1e8f);
  } else {
    f.dist2wall.clear();
  }
  LINSYS_ALLOC(ncellsD, nmaxfaces);
}

namespace {

// The latitude of the Coriolis parameter: AVERAGE_LATITUDE when given, else the mean of the cell
// latitudes when CELL_LATITUDES gave them, else 0 with a warning.
float coriolis_latitude() {
  if (grid.avglat_card) return grid.avglat;
  if (grid.celllat.size() >= grid.ncells && grid.ncells > 0) {
    double sum = 0.0;
    for (int i = 1; i <= grid.ncells; ++i) sum += grid.celllat(i);
    return static_cast<float>(sum / grid.ncells);
  }
  both(" WARNING: No average latitude or cell latitudes given");
  both("   Setting latitude to zero.");
  return 0.0f;
}

// f = 2 Omega sin(latitude), constant on the f-plane; on the beta-plane it grows northward by
// beta = 2 Omega cos(latitude) / R from its value at the grid's mean y.
void coriolis() {
  HYDRO_PARAMS& hp = hydro;
  FLOW_STATE& f = flow;
  grid.avglat = coriolis_latitude();
  const float lat = grid.avglat;
  hp.fcor = 1.4544411e-4f * std::sin(0.017453292f * lat);
  f.fc.resize(grid.ncellsD);
  if (hp.icoriolis == 2) {
    hp.betacor = 1.4544411e-4f * std::cos(0.017453292f * lat) / 6371000.0f;
    const Array1<float>& y = grid.nregcells > 0 ? grid.yg : grid.y;
    double sum = 0.0;
    for (int i = 1; i <= grid.ncells; ++i) sum += y(i);
    const float ym = grid.ncells > 0 ? static_cast<float>(sum / grid.ncells) : 0.0f;
    for (int i = 1; i <= grid.ncellsD; ++i) f.fc(i) = hp.fcor + hp.betacor * (y(i) - ym);
  } else {
    f.fc.fill(hp.fcor);
  }
}

}  // namespace

// Derived settings, the flow clock at the start time, the flow state, the first wet/dry state,
// Coriolis, the solver and its limits, and the thread count.
void HYDRO_INIT() {
  HYDRO_PARAMS& hp = hydro;
  FLOW_TIME& t = flow_time;
  FLOW_STATE& f = flow;
  water_properties_init();
  // Ramp: at least one time step long; the factor starts from the clock as it stands (0 at a cold
  // start). A missing time step (0) is stopped by the driver; nothing here divides by it.
  t.ramp = 1.0f;
  t.durramp = std::max(t.durramp, t.dt / 3600.0f);
  t.nrampsteps = t.dt > 0.0f ? static_cast<int>(t.durramp * 3600.0f / t.dt) : 0;
  if (t.nrampsteps > 1) t.ramp = COS_RAMP(t.timehrs, t.durramp);
  t.timehrs = t.tstart / 3600.0f;
  t.timesec = t.tstart;
  t.nstep = 0;
  t.nsteady = 0;
  t.nhalf = 0;
  t.iorder = t.wtime > 1e-4f ? 2 : 1;
  HYDRO_ALLOC(grid.ncellsD, grid.nmaxfaces);
  if (grid.npolycells > 0) hp.narrowchan = true;
  if (!hp.narrowchan) {
    hp.hnarrow1 = 5.0f * hp.hdry;
    hp.hnarrow2 = 2.0f * hp.hdry;
  }
  FLOW_WETDRY();
  f.u1 = f.u;
  f.v1 = f.v;
  f.p1 = f.p;
  f.h1 = f.h;
  if (t.iorder == 2) {
    f.u2 = f.u1;
    f.v2 = f.v1;
    f.p2 = f.p1;
    f.h2 = f.h1;
    t.ctime1 = 1.0f + 0.5f * t.wtime;
    t.ctime2 = 1.0f + t.wtime;
    t.ctime3 = 0.5f * t.wtime;
  }
  coriolis();
  hp.vishor2 = hp.vischor * hp.vischor * grid.areaavg;
  hp.vishor4 = hp.vishor2 * hp.vishor2;
  if (hp.iturb >= 3 && hp.vischor < 1e-6f) hp.iturb = 2;
  hydro_solver_init();
  if (hp.nthreads > 0) omp_set_num_threads(hp.nthreads);
  // The flow's team, sized to the grid (NUM_THREADS the most): every phase of the run uses it.
  set_run_threads(omp_get_max_threads());
  const CellsPerThread per = cells_per_thread();
  if (!per.valid)
    both("WARNING: TAV_CELLS_PER_THREAD is not a whole number from 1 to 1000000000: " + per.text + "; " +
         std::to_string(per.cells) + " cells a thread taken");
  hp.nthreads = threads_for_cells(grid.ncells, run_threads(), per.cells);
  omp_set_num_threads(hp.nthreads);
  f.us.resize(grid.ncellsD);
  f.vs.resize(grid.ncellsD);
  if (grid.njointcells == 0 && grid.npolycells == 0) hp.skewcorr = false;
}

void FLOW_WETDRY_SETUP() {
  FLOW_WETDRY();
  int ndry = 0;
  for (int i = 1; i <= grid.ncells; ++i) ndry += 1 - flow.iwet(i);
  if (ndry == grid.ncells) {
    hydro.ponding = true;
    FLOW_WETDRY();
  }
}

// fc, us and vs outlive the flow run.
void HYDRO_DEALLOC() {
  FLOW_STATE kept;
  kept.fc = std::move(flow.fc);
  kept.us = std::move(flow.us);
  kept.vs = std::move(flow.vs);
  flow = std::move(kept);
}

}  // namespace tav
