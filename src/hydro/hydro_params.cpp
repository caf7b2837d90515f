#include <omp.h>

#include <algorithm>

#include "core/console.h"
#include "core/fortran_format.h"
#include "core/platform.h"
#include "core/stop.h"
#include "core/text.h"
#include "grid/grid.h"
#include "hydro/hydro.h"
#include "hydro/linsys.h"
#include "run/card_loop.h"
#include "run/run_control.h"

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
  run_control.debugmode = false;
}

namespace {

// An ON/OFF value: the first two characters ON, or the first three OFF (case-sensitive).
void card_on_off(const std::string& keyword, bool& v) {
  std::string w;
  card_word(w, kKeywordLen);
  if (same_prefix(w, "ON", 2)) {
    v = true;
  } else if (same_prefix(w, "OFF", 3)) {
    v = false;
  } else {
    con("WARNING: Invalid value for card");
    con(rtrim(keyword));
    con("Value must be either ON or OFF");
  }
}

void read_timestep() {
  float dt = flow_time.dt;
  card_value(dt);
  if (static_cast<double>(dt) < 1e-6) {
    both("ERROR: Invalid time step:");
    both(list_item(dt));
    stop_run("  Press any key to continue.");
  }
  if (dt < 1.0f) {
    both("WARNING: Extremely small time step for implicit scheme");
    con(list_item(dt));
    con("  Press any key to continue.");
  }
  flow_time.dt = dt;
  flow_time.dtbase = dt;
  flow_time.dtprev = dt;
}

}  // namespace

void HYDRO_CARDS(const std::string& keyword, bool& found) {
  found = true;
  if (keyword_is(keyword, {"HYDRO_TIMESTEP"})) {
    read_timestep();
  } else if (keyword_is(keyword, {"DURATION_RUN", "SIMULATION_DURATION"})) {
    card_value(flow_time.durrun);
    flow_time.tend = flow_time.durrun * 3600.0f;
  } else if (keyword_is(keyword, {"DURATION_RAMP", "RAMP_DURATION"})) {
    float days = flow_time.durramp / 24.0f;
    card_value(days);
    flow_time.durramp = days * 24.0f;
  } else if (keyword_is(keyword, {"SPIN_UP_ITERATIONS", "SPINUP_ITERATIONS"})) {
    card_value(flow_time.nspinup);
  } else if (keyword_is(keyword, {"TEMPORAL_SCHEME", "IMPLICIT_SCHEME"})) {
    std::string w;
    card_word(w, 100);
    flow_time.wtime = same_text(w, "THREE-LEVEL") ? 1.0f : 0.0f;
  } else if (keyword_is(keyword, {"IMPLICIT_WEIGHTING_FACTOR"})) {
    card_value(flow_time.wtime);
    flow_time.wtime = std::clamp(flow_time.wtime, 0.0f, 1.0f);
  } else if (keyword_is(keyword, {"PRESSURE_TARGET_RESIDUAL"})) {
    card_value(hydro.ptargres);
  } else if (keyword_is(keyword, {"NUM_THREADS", "OPENMP_THREADS"})) {
    card_value(hydro.nthreads);
    hydro.maxthreads = omp_get_max_threads();
    hydro.nthreads = std::min(hydro.nthreads, hydro.maxthreads);
  } else if (keyword_is(keyword, {"WATER_PONDING"})) {
    card_on_off(keyword, hydro.ponding);
  } else if (keyword_is(keyword, {"DEBUG_MODE"})) {
    card_on_off(keyword, run_control.debugmode);
  } else {
    found = false;
  }
}

void HYDRO_ALLOC(int ncellsD, int nmaxfaces) {
  FLOW_STATE& f = flow;
  for (Array1<float>* a : {&f.u, &f.u1, &f.u2, &f.v, &f.v1, &f.v2, &f.p, &f.p1, &f.p2, &f.h, &f.h1,
                           &f.h2, &f.eta, &f.uv, &f.pp, &f.dppx, &f.dppy, &f.dux, &f.duy, &f.dvx, &f.dvy,
                           &f.dpx, &f.dpy, &f.vis})
    a->resize(ncellsD);
  f.iwet.resize(ncellsD);
  f.iwet1.resize(ncellsD);
  f.flux.resize(ncellsD, nmaxfaces);
  f.flux1.resize(ncellsD, nmaxfaces);
  f.visk.resize(ncellsD, nmaxfaces);
  LINSYS_ALLOC(ncellsD, nmaxfaces);
}

// Derived settings, the flow clock at the start time, the flow state and the thread count.
void HYDRO_INIT() {
  FLOW_TIME& t = flow_time;
  // The ramp lasts at least one time step, so the ramp factor never divides by zero.
  t.durramp = std::max(t.durramp, t.dt / 3600.0f);
  t.timesec = t.tstart;
  t.timehrs = t.timesec / 3600.0f;
  t.ramp = t.durramp <= t.dt / 3600.0f ? 1.0f : ramp_factor(t.timehrs, t.durramp);
  t.nstep = 0;
  t.nhalf = 0;
  t.nsteady = 0;
  t.iorder = 1;
  HYDRO_ALLOC(grid.ncellsD, grid.nmaxfaces);
  omp_set_num_threads(std::max(1, std::min(hydro.nthreads, processors_available())));
  run_control.solstatus = STATUS_ITERATING;
}

void HYDRO_SUMMARY() {}

void HYDRO_DEALLOC() { flow = FLOW_STATE{}; }

}  // namespace tav
