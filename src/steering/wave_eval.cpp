// The wave forcing on the flow cells at each flow step: the time interpolation between the
// previous and the next wave fields, the roller energy at the cells, the start-up ramp
// (WAVE_EVAL), and the wet/dry state with the derived wave quantities (WAVE_WETDRY).
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

#include "core/console.h"
#include "core/fortran_format.h"
#include "core/parallel.h"
#include "core/stop.h"
#include "grid/grid.h"
#include "hydro/flow_state.h"
#include "io/datasets.h"
#include "sediment/sed_records.h"
#include "services/run_records.h"
#include "steering/steering.h"
#include "wave/dispersion.h"
#include "wave/wave.h"

namespace tav {

std::function<void()> wave_model_run = WAVE_MODEL;

namespace {

constexpr float kTwoPi = 6.2831855f;

// Every current field from its previous and next level at flow time t, then the direction
// normalised. Three branches, not one formula: at t = next the weight would need the 1e-15 that
// a float sum drops.
void interpolate_in_time(float t) {
  WAVE_FORCING_FIELDS& w = wavefields;
  const float prev = coupling.wave_time_prev, next = coupling.wave_time_next;
  Array1<float>* cur[8] = {&w.wavestrx, &w.wavestry, &w.Whgt, &w.Wper, &w.wunitx, &w.wunity, &w.wbrkind, &w.wavediss};
  const Array1<float>* pv[8] = {&w.wavestrx_prev, &w.wavestry_prev, &w.Whgt_prev,   &w.Wper_prev,
                                &w.wunitx_prev,   &w.wunity_prev,   &w.wbrkind_prev, &w.wavediss_prev};
  const Array1<float>* nx[8] = {&w.wavestrx_next, &w.wavestry_next, &w.Whgt_next,   &w.Wper_next,
                                &w.wunitx_next,   &w.wunity_next,   &w.wbrkind_next, &w.wavediss_next};
  OneBased<float> c[8];
  OneBased<const float> a[8], b[8];
  for (int k = 0; k < 8; ++k) {
    c[k] = one_based(*cur[k]);
    a[k] = one_based(*pv[k]);
    b[k] = one_based(*nx[k]);
  }
  const int branch = t <= prev ? 0 : (t >= next ? 1 : 2);
  const float f = branch == 2 ? (t - prev) / (next + 1e-15f - prev) : 0.0f;
  OneBased<float> ux = c[4], uy = c[5], ang = one_based(w.waveangle);
  parallel_for(1, grid.ncellsD, [&](int i) {
    for (int k = 0; k < 8; ++k) {
      if (branch == 0)
        c[k][i] = a[k][i];
      else if (branch == 1)
        c[k][i] = b[k][i];
      else
        c[k][i] = a[k][i] + f * (b[k][i] - a[k][i]);
    }
    const float cs = ux[i], sn = uy[i];
    const float n = std::fmax(std::sqrt(cs * cs + sn * sn), 1e-5f);
    ux[i] = cs / n;
    uy[i] = sn / n;
    ang[i] = std::atan2(uy[i], ux[i]);
  });
}

bool roller_energy_on() {
  return run_control.runmode == RUN_STEERING && roller.roller_on && hydro.waveflux;
}

// Forcing times r, height times sqrt r (the energy follows the ramp), period at least 1 s, on the
// active cells only; the dummy cells keep the interpolated values.
void apply_ramp(float r) {
  WAVE_FORCING_FIELDS& w = wavefields;
  const float s = r < 1e-10f ? 0.0f : std::sqrt(r);
  OneBased<float> fx = one_based(w.wavestrx), fy = one_based(w.wavestry), H = one_based(w.Whgt),
                  T = one_based(w.Wper);
  parallel_for(1, grid.ncells, [&](int i) {
    T[i] = std::fmax(T[i], 1.0f);
    fx[i] = r * fx[i];
    fy[i] = r * fy[i];
    H[i] = s * H[i];
  });
  if (roller_energy_on()) {
    OneBased<float> E = one_based(w.Er2_cell);
    parallel_for(1, grid.ncells, [&](int i) { E[i] = r * E[i]; });
  }
}

// The eight fields of the next level into the previous one, every cell.
void next_to_prev() {
  WAVE_FORCING_FIELDS& w = wavefields;
  const Array1<float>* nx[8] = {&w.wavestrx_next, &w.wavestry_next, &w.Whgt_next,   &w.Wper_next,
                                &w.wunitx_next,   &w.wunity_next,   &w.wbrkind_next, &w.wavediss_next};
  Array1<float>* pv[8] = {&w.wavestrx_prev, &w.wavestry_prev, &w.Whgt_prev,   &w.Wper_prev,
                          &w.wunitx_prev,   &w.wunity_prev,   &w.wbrkind_prev, &w.wavediss_prev};
  OneBased<const float> a[8];
  OneBased<float> b[8];
  for (int k = 0; k < 8; ++k) {
    a[k] = one_based(*nx[k]);
    b[k] = one_based(*pv[k]);
  }
  parallel_for(1, grid.ncellsD, [&](int i) {
    for (int k = 0; k < 8; ++k) b[k][i] = a[k][i];
  });
}

// The linear start ramp: flow time in hours, r = min(t_h / T, 1), 1 without a ramp duration.
float start_ramp(float t) {
  const float th = t / 3600.0f;
  flow_time.timehrs = th;
  const float T = flow_time.durramp;
  flow_time.ramp = T > 0.0f ? std::min(th / T, 1.0f) : 1.0f;
  return flow_time.ramp;
}

// The coupled start of a steered run: the first wave run on the wave model's own input, the
// coupling set-up and the first transfer, whose fields serve as both levels. A hot start that
// carries the coupling's state instead sets the wave model up past the records already taken and
// runs no spectrum: the fields, their times and the wave model's bed come back with the rest of
// the state the run carried, so that the next wave run is the one the uninterrupted run makes.
void start_steering() {
  const float t = flow_time.timesec;
  const int resume = coupling.resume_records;
  if (resume > 0)
    steering.nwaverec = resume;
  else
    steering.nwaverec += 1;
  {
    DiagBlock log_open_while_waves_run;
    // The flow's team is sized to the flow grid; the wave model takes the run's threads.
    const ThreadCount wave_team(run_threads());
    if (resume > 0)
      WAVE_MODEL_RESUME();
    else
      wave_model_run();
  }
  COUPLING_SETUP();
  INTPCOEF_FLWAV_CACHE();
  INTPCOEF_WAVFL_CACHE();
  ROLLER_INIT();
  WAVEGRID_GEOM_FREE();
  if (resume > 0) {
    start_ramp(t);
    both_lines({"", " Wave fields of the hot start: the wave model goes on after wave record" + list_item(resume)});
    con("");
    con("*** Starting TAV-Flow Run ***");
    return;
  }
  GETWAVE();
  con("*** Finished TAV-Wave Run ***");
  con("");
  con("*** Starting TAV-Flow Run ***");
  const float r = start_ramp(t);
  COUPLING_DATA& cp = coupling;
  cp.wave_time_prev = t;
  cp.wave_time_next = t;
  BOUNDARY_WSE_AT(cp.wave_time_next, cp.tide_wave);
  cp.tide_flow = cp.tide_wave;
  // Unlike the per-step ramp: the dissipation too, every cell, the period and direction as
  // delivered.
  next_to_prev();
  WAVE_FORCING_FIELDS& w = wavefields;
  const float s = std::sqrt(r);
  for (int i = 1; i <= grid.ncellsD; ++i) {
    w.wavestrx(i) = r * w.wavestrx_next(i);
    w.wavestry(i) = r * w.wavestry_next(i);
    w.wavediss(i) = r * w.wavediss_next(i);
    w.Whgt(i) = s * w.Whgt_next(i);
    w.Wper(i) = w.Wper_next(i);
    w.wunitx(i) = w.wunitx_next(i);
    w.wunity(i) = w.wunity_next(i);
    w.wbrkind(i) = w.wbrkind_next(i);
  }
}

// A wave run in the time loop (flow time t past the next wave time): the next level becomes the
// previous one, the wave model runs on the current flow state for the next wave time one
// interval on, and its results become the next level.
void wave_run(float t) {
  COUPLING_DATA& cp = coupling;
  both_lines({"", "*** TAV-Flow run succesful ***"});
  cp.wave_time_prev = cp.wave_time_next;
  steering.nwaverec += 1;
  BOUNDARY_WSE_AT(t, cp.tide_flow);
  next_to_prev();
  cp.wave_time_next = cp.wave_time_next + steering.steerint;
  BOUNDARY_WSE_AT(cp.wave_time_next, cp.tide_wave);
  SETWAVE();
  {
    con("*** Starting TAV-Wave run ***");
    con("");
    // The wave model writes its own messages into the log between these banners.
    DiagBlock log_open_while_waves_run;
    diag("*** Starting TAV-Wave run ***");
    diag("");
    const ThreadCount wave_team(run_threads());
    wave_model_run();
    both_lines({"", "*** TAV-Wave run succesful ***", ""});
  }
  GETWAVE();
  if (sedpar.CALC_SEDIMENT_TRANSPORT) wavefields.wetflag_wav.fill(0.0f);
  con("");
  con("*** Starting TAV-Flow Run ***");
  diag("*** Starting TAV-Flow Run ***");
  if (cp.wave_time_prev > cp.wave_time_next) {
    // A negative interval: the wave times run backwards.
    const std::string line = " Wave boundary input time series is wrong at " + list_item(steering.nwaverec);
    con(line);
    {
      DiagBlock log;
      diag(line);
      diag("");
    }
    stop_run("", false);
  }
}

// ---- Wave datasets ----------------------------------------------------------------------------

// One level of the wave fields as the dataset reader fills it.
struct DatasetLevel {
  Array1<float> *fx, *fy, *H, *T, *diss, *cx, *cy;
};
DatasetLevel prev_level() {
  WAVE_FORCING_FIELDS& w = wavefields;
  return {&w.wavestrx_prev, &w.wavestry_prev, &w.Whgt_prev, &w.Wper_prev, &w.wavediss_prev, &w.wunitx_prev, &w.wunity_prev};
}
DatasetLevel next_level() {
  WAVE_FORCING_FIELDS& w = wavefields;
  return {&w.wavestrx_next, &w.wavestry_next, &w.Whgt_next, &w.Wper_next, &w.wavediss_next, &w.wunitx_next, &w.wunity_next};
}

// The datasets are stored with times in hours, as this program writes them: a read that works
// sets `time` (s of flow time). The wave-dataset cards name a file, but the records come from the
// grid file.
int read_height(int k, const DatasetLevel& l, float& time) {
  float th = 0.0f;
  int status = -1;
  READ_SCAL_DSET_TIME(grid.gridfile, run_files.wavedseths, k, th, *l.H, status);
  if (status >= 0) time = th * 3600.0f;
  return status;
}
// Period, direction (degrees, into wavedir), dissipation and forcing of record k; a failed read
// leaves its arrays and the time. The direction has a buffer of its own: waveangle holds the
// current direction in radians between records, which a record without a direction would
// otherwise take for degrees.
void read_others(int k, const DatasetLevel& l, float& time) {
  const std::string& file = grid.gridfile;
  float th = 0.0f;
  int status = -1;
  auto take = [&] {
    if (status >= 0) time = th * 3600.0f;
  };
  READ_SCAL_DSET_TIME(file, run_files.wavedsettp, k, th, *l.T, status);
  take();
  READ_SCAL_DSET_TIME(file, run_files.wavedsetdir, k, th, wavefields.wavedir, status);
  take();
  READ_SCAL_DSET_TIME(file, run_files.wavedsetdiss, k, th, *l.diss, status);
  take();
  READ_VEC_DSET_TIME(file, run_files.wavedsetrs, k, th, *l.fx, *l.fy, status);
  take();
}
// The direction of the last record read (wavedir, degrees) into the cosine and sine in the flow
// grid's axes.
void direction_from_degrees(Array1<float>& cx, Array1<float>& cy) {
  OneBased<const float> deg = one_based(static_cast<const Array1<float>&>(wavefields.wavedir));
  OneBased<float> c = one_based(cx), s = one_based(cy);
  const float ga = grid.gridangle;
  parallel_for(1, grid.ncellsD, [&](int i) {
    const float a = (deg[i] - ga) * 0.0174533f;
    c[i] = std::cos(a);
    s[i] = std::sin(a);
  });
}

// The coupled start on wave datasets: records 1 and 2 become the two levels; the first counts
// from the start time when it lies later.
void start_datasets() {
  const float t = flow_time.timesec;
  const float r = start_ramp(t);
  steering.nwaverec += 1;
  COUPLING_ALLOC();
  COUPLING_DATA& cp = coupling;
  WAVE_FORCING_FIELDS& w = wavefields;
  // Without a direction dataset the waves keep the direction 0 degrees.
  w.wavedir.resize(grid.ncellsD);
  w.wavedir.fill(0.0f);
  const DatasetLevel pl = prev_level(), nl = next_level();
  read_height(steering.nwaverec, pl, cp.wave_time_prev);
  read_others(steering.nwaverec, pl, cp.wave_time_prev);
  const float s = std::sqrt(r);
  for (int i = 1; i <= grid.ncellsD; ++i) {
    w.wavestrx(i) = r * w.wavestrx_prev(i);
    w.wavestry(i) = r * w.wavestry_prev(i);
    w.wavediss(i) = r * w.wavediss_prev(i);
    w.Whgt(i) = s * w.Whgt_prev(i);
    w.Wper(i) = w.Wper_prev(i);
    w.wbrkind(i) = w.wbrkind_prev(i);
  }
  direction_from_degrees(w.wunitx_prev, w.wunity_prev);
  w.wunitx = w.wunitx_prev;
  w.wunity = w.wunity_prev;
  // The set-up's friction reads the start direction, in radians like every later one.
  for (int i = 1; i <= grid.ncellsD; ++i) w.waveangle(i) = std::atan2(w.wunity(i), w.wunitx(i));
  cp.wave_time_next = std::max(cp.wave_time_prev, t);
  cp.wave_time_prev = std::min(cp.wave_time_prev, t);
  steering.nwaverec += 1;
  if (read_height(steering.nwaverec, nl, cp.wave_time_next) >= 0) {
    read_others(steering.nwaverec, nl, cp.wave_time_next);
    direction_from_degrees(w.wunitx_next, w.wunity_next);
  } else {
    // One record: constant forcing (the breaking indicator is not in the datasets).
    w.wavestrx_next = w.wavestrx_prev;
    w.wavestry_next = w.wavestry_prev;
    w.Whgt_next = w.Whgt_prev;
    w.Wper_next = w.Wper_prev;
    w.wavediss_next = w.wavediss_prev;
    w.wunitx_next = w.wunitx_prev;
    w.wunity_next = w.wunity_prev;
  }
}

// The next dataset record in the time loop. Without it the next level keeps the last record and
// each later step tries the following record number.
void dataset_record() {
  COUPLING_DATA& cp = coupling;
  steering.nwaverec += 1;
  const int k = steering.nwaverec;
  cp.wave_time_prev = cp.wave_time_next;
  next_to_prev();
  const DatasetLevel nl = next_level();
  if (read_height(k, nl, cp.wave_time_next) < 0) return;
  read_others(k, nl, cp.wave_time_next);
  direction_from_degrees(wavefields.wunitx_next, wavefields.wunity_next);
}

}  // namespace

void STEERING_START() {
  if (run_control.runmode == RUN_STEERING)
    start_steering();
  else if (run_control.runmode == RUN_WAVE_DATASETS)
    start_datasets();
}

void WAVE_EVAL() {
  const float t = flow_time.timesec;
  // Constant waves: the three levels hold the same constants; no run, no ramp.
  if (run_control.runmode == RUN_CONSTANT_WAVES) {
    interpolate_in_time(t);
    return;
  }
  // New wave data only once the flow time has passed the next wave time, at most one run a step.
  if (t > coupling.wave_time_next) {
    if (run_control.runmode == RUN_STEERING)
      wave_run(t);
    else if (run_control.runmode == RUN_WAVE_DATASETS)
      dataset_record();
  }
  interpolate_in_time(t);
  if (roller_energy_on()) INTPOLATE_WAVFL(roller.Er2w, wavefields.Er2_cell);
  apply_ramp(flow_time.ramp);
}

void WAVE_WETDRY() {
  WAVE_FORCING_FIELDS& w = wavefields;
  FLOW_STATE& fl = flow;
  const int n = grid.ncells;
#ifdef TAV_CHECK_BOUNDS
  // The wet/dry update keeps every active depth at or above the drying depth, which is positive:
  // the orbital velocities and the mass flux divide by it. A depth that is not a number is a
  // diverging step, which the step's own checks report and recompute: no fault of the update.
  const float hdry = hydro.hdry;
  const int bad = first_failing(1, n, [&](int c) { return fl.h(c) < hdry || !(hdry > 0.0f); });
  if (bad != 0) {
    std::fprintf(stderr, "WAVE_WETDRY: depth %g below the drying depth %g at cell %d\n", fl.h(bad), hdry, bad);
    std::abort();
  }
#endif
  const FLOW_STATE& fc = flow;
  const WAVE_FORCING_FIELDS& wc = wavefields;
  OneBased<const float> h = one_based(fc.h), u = one_based(fc.u), v = one_based(fc.v), T = one_based(wc.Wper),
                        ang = one_based(wc.waveangle), ux = one_based(wc.wunitx), uy = one_based(wc.wunity);
  OneBased<const int> wet = one_based(fc.iwet);
  OneBased<float> H = one_based(w.Whgt), fx = one_based(w.wavestrx), fy = one_based(w.wavestry),
                  L = one_based(w.Wlen), ub = one_based(w.Worb), ur = one_based(w.Worbrep);
  // Step 1: limit, wave length, mask, orbital velocities. Min and mask are idempotent, so a
  // recomputed step gives the same fields.
  parallel_for(1, n, [&](int c) {
    const float omega = kTwoPi / T[c];
    H[c] = std::fmin(H[c], 1.5f * h[c]);
    float cel = 0.0f, cg = 0.0f, sigma = 0.0f, k = 0.0f;
    DISPERSION_CURRENT(ang[c], h[c], u[c], v[c], omega, cel, cg, sigma, k);
    L[c] = kTwoPi / k;
    const float d = static_cast<float>(wet[c]);
    fx[c] = d * fx[c];
    fy[c] = d * fy[c];
    H[c] = d * H[c];
    ub[c] = WAVE_ORBITAL_VELOCITY(h[c], H[c], T[c], L[c]);
    ur[c] = WAVE_ORBITAL_REP(h[c], H[c], T[c]);
  });
  // Step 3 reads what step 1 wrote for all cells.
  if (hydro.waveflux) {
    OneBased<float> us = one_based(fl.us), vs = one_based(fl.vs), E = one_based(w.Er2_cell);
    const float rho = hydro.rhow;
    const bool with_roller = roller.roller_on && roller.roller_massflux;
    parallel_for(1, n, [&](int c) {
      const float d = static_cast<float>(wet[c]);
      const float cw = L[c] / T[c];
      float G;
      if (with_roller) {
        E[c] = d * E[c];
        G = d * (0.613125f * H[c] * H[c] + E[c] / rho) / h[c] / cw;
      } else {
        G = d * 0.613125f * H[c] * H[c] / h[c] / cw;
      }
      us[c] = ux[c] * G;
      vs[c] = uy[c] * G;
    });
  }
  if (sedpar.CALC_SEDIMENT_TRANSPORT) {
    OneBased<float> wf = one_based(w.wetflag_wav);
    parallel_for(1, n, [&](int c) { wf[c] = std::fmax(wf[c], static_cast<float>(wet[c])); });
  }
}

}  // namespace tav
