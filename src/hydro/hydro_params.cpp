#include <fmt/format.h>
#include <omp.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "cards/card_readers.h"
#include "cards/cards.h"
#include "core/console.h"
#include "core/fortran_format.h"
#include "core/platform.h"
#include "core/stop.h"
#include "core/text.h"
#include "core/text_input.h"
#include "grid/grid.h"
#include "hydro/hydro.h"
#include "hydro/linsys.h"
#include "services/calendar.h"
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

// The start as a day number, from the start date and time as they stand.
void set_start_jday() {
  const auto& d = flow_time.startdate;
  DATETIME2JDAY(d[0], d[1], d[2], d[3], d[4], d[5], flow_time.startjday);
}

// STARTING_JDATE: a word whose characters 1-2 are the year (0-20 the 2000s, 21-99 the 1900s) and
// 3-5 the day of the year. Year, month and day are set; the start day number waits for
// STARTING_JDATE_HOUR.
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
}

// A count on a card that must lie in [lo, hi]: outside, the run stops naming the card. Checked
// before any arithmetic is done with it.
void check_count(const std::string& card, int value, int lo, int hi) {
  if (value >= lo && value <= hi) return;
  fatal_stop(Channel::Both, {fmt::format("ERROR: {} must lie between {} and {}: {}", card, lo, hi, value)});
}

// Spin-up steps stay at the start time: a count beyond this would never let the run move on.
constexpr int kMaxSpinup = 10000;

// The run's duration gives its end time in seconds: it must not be negative, and the end time
// must be a number (1e35 hours is finite, its seconds are not).
void check_duration(const std::string& card) {
  const FLOW_TIME& t = flow_time;
  if (t.durrun >= 0.0f && std::isfinite(t.tend)) return;
  fatal_stop(Channel::Both, {fmt::format("ERROR: Invalid run duration on card {}: {} hrs", card, t.durrun)});
}

}  // namespace

void HYDRO_CARDS(const std::string& keyword, bool& found) {
  found = true;
  int status = 0;
  if (keyword_is(keyword, {"HYDRO_TIMESTEP"})) {
    read_timestep();
  } else if (keyword_is(keyword, {"DURATION_RUN", "SIMULATION_DURATION"})) {
    CARD_SCALAR(kCardUnit, "hrs", "hrs", flow_time.durrun, status);
    flow_time.tend = flow_time.durrun * 3600.0f;
    check_duration(rtrim(keyword));
  } else if (keyword_is(keyword, {"DURATION_RAMP", "RAMP_DURATION"})) {
    // Without a unit word the ramp is given in days.
    CARD_SCALAR(kCardUnit, "days", "hrs", flow_time.durramp, status);
  } else if (keyword_is(keyword, {"STARTING_DATE_TIME"})) {
    auto& d = flow_time.startdate;
    CARD_DATETIME(kCardUnit, d[0], d[1], d[2], d[3], d[4], d[5]);
    set_start_jday();
  } else if (keyword_is(keyword, {"STARTING_JDATE"})) {
    read_start_yearday();
  } else if (keyword_is(keyword, {"STARTING_JDATE_HOUR"})) {
    auto& d = flow_time.startdate;
    card_value(d[3]);
    check_count(rtrim(keyword), d[3], 0, 24);
    d[4] = 0;
    d[5] = 0;
    set_start_jday();
  } else if (keyword_is(keyword, {"SPIN_UP_ITERATIONS", "SPINUP_ITERATIONS"})) {
    card_value(flow_time.nspinup);
    check_count(rtrim(keyword), flow_time.nspinup, 0, kMaxSpinup);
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
    CARD_BOOLEAN(kCardUnit, hydro.ponding, status);
  } else if (keyword_is(keyword, {"DEBUG_MODE"})) {
    CARD_BOOLEAN(kCardUnit, run_control.debugmode, status);
  } else {
    hydro_solver_cards(keyword, found);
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
  t.ramp = t.durramp <= t.dt / 3600.0f ? 1.0f : COS_RAMP(t.timehrs, t.durramp);
  t.nstep = 0;
  t.nhalf = 0;
  t.nsteady = 0;
  t.iorder = 1;
  HYDRO_ALLOC(grid.ncellsD, grid.nmaxfaces);
  hydro_solver_init();
  omp_set_num_threads(std::max(1, std::min(hydro.nthreads, processors_available())));
  run_control.solstatus = STATUS_ITERATING;
}

void HYDRO_SUMMARY() {}

void HYDRO_DEALLOC() { flow = FLOW_STATE{}; }

}  // namespace tav
