// Recalculation of a failed flow step with a halved time step. The new step depends only on the
// base step and the halving count, so a failure during the start-up ramp also restarts from
// dtbase / 2^nhalf. The previous time level is restored in every cell, dummy cells included,
// since the boundary terms read the outside cells at the start of the next attempt.
#include <algorithm>
#include <cmath>

#include "boundary/boundary.h"
#include "core/console.h"
#include "core/parallel.h"
#include "core/stop.h"
#include "grid/grid.h"
#include "hydro/hydro.h"
#include "io/io.h"
#include "numerics/der_lib.h"
#include "numerics/intp_lib.h"
#include "processes/processes.h"
#include "sediment/sediment.h"
#include "services/run_records.h"

namespace tav {

namespace {

void restore_previous_level() {
  FLOW_STATE& f = flow;
  SED_STATE& s = sedstate;
  const int n = static_cast<int>(f.u.size());
  const int nslots = f.flux.nslots();
  const bool sed = sedpar.CALC_SEDIMENT_TRANSPORT;
  const bool btk = sed && sedpar.corr_method > 0;
  const bool multi = sed && !sedpar.single_grain_size;
  const bool sal = saldata.sal_on;
#pragma omp parallel
  {
    const Range r = thread_range(1, n);
    for (int i = r.first; i <= r.last; ++i) {
      f.u(i) = f.u1(i);
      f.v(i) = f.v1(i);
      f.p(i) = f.p1(i);
      f.h(i) = f.h1(i);
      f.iwet(i) = f.iwet1(i);
      for (int k = 1; k <= nslots; ++k) f.flux(i, k) = f.flux1(i, k);
      f.pp(i) = 0.0f;
      f.dppx(i) = 0.0f;
      f.dppy(i) = 0.0f;
    }
    if (sed) {
#pragma omp barrier
      for (int i = r.first; i <= r.last; ++i) {
        grid.zb(i) = s.zb1(i);
        for (int k = 1; k <= sedpar.nsed; ++k) {
          s.Ctk(i, k) = s.Ctk1(i, k);
          if (btk) s.btk(i, k) = s.btk1(i, k);
          if (multi) s.pbk(i, k, 1) = s.pbk1(i, k);
        }
        if (multi)
          for (int j = 1; j <= sedpar.nlay; ++j) s.db(i, j) = s.db1(i, j);
      }
    }
    if (sal) {
#pragma omp barrier
      for (int i = r.first; i <= r.last; ++i) saldata.sal(i) = saldata.sal1(i);
    }
  }
}

}  // namespace

void FLOW_RECALCULATE() {
  eddy_faces_now();  // as the step left them, for the record of a divergent run
  FLOW_TIME& t = flow_time;
  t.nhalf += 1;
  t.iorder = 1;  // the recomputed step uses the two-level scheme
  t.nsteady = 1;
  const float olddt = t.dt;
  t.dt = t.dtbase / std::pow(2.0f, static_cast<float>(t.nhalf));
  t.timesec = std::max(t.tstart, t.timesec - olddt) + t.dt;
  t.timehrs = t.timesec / 3600.0f;
  if (t.dtbase / 256.0f >= t.dt) {
    // The lines go to the log as well, so that the run's record says why it ended.
    con("");
    both("ERROR: Model is divergent");
    both("Please check model setup and restart run");
    WRITE_DEBUG();
    stop_run(kPressAnyKeyAtMargin, true);
  }
  con("");
  con("Time Step Reduced. Recalculating ...");

  restore_previous_level();
  FLOW_WETDRY();
  BOUND_FLUX_FACES();
  FLOW_STATE& f = flow;
  // Gradient method 1 here, whatever the configured method: the step restarts from the plain
  // gradient.
  GRADXYVEC(f.u, f.v, 1, 1, der.slopelimiter, f.dux, f.duy, f.dvx, f.dvy);
  INTP_CELL2FACE(f.p, 1, f.pk);
  flow_face_depths();
  FRIC_EVAL();
  FLOW_EDDYVIS();
}

void flow_step_attempts(const std::function<bool()>& attempt) {
  while (attempt()) FLOW_RECALCULATE();
}

}  // namespace tav
