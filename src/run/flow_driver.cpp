// The flow time loop: each step begins with the time-step control and ends with the shift of
// the time levels.
#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "core/console.h"
#include "core/fortran_format.h"
#include "core/parallel.h"
#include "core/stop.h"
#include "core/sync_count.h"
#include "core/text.h"
#include "grid/grid.h"
#include "hydro/hydro.h"
#include "io/io.h"
#include "processes/processes.h"
#include "run/run_control.h"
#include "sediment/sediment.h"
#include "services/calendar.h"
#include "steering/steering.h"

namespace tav {

// Without a positive time step the clock never advances and the loop would never end.
void check_time_step() {
  const FLOW_TIME& t = flow_time;
  if (t.tend > t.timesec && t.dtbase <= 0.0f) {
    fatal_stop(Channel::Both, {"ERROR: Invalid time step:", list_item(t.dtbase),
                               "  The card HYDRO_TIMESTEP must give a positive time step"});
  }
  // A step longer than the whole run would take the clock past its end in one step, leaving
  // the output times within the run unwritten.
  if (t.tend > t.timesec && t.dtbase > t.tend) {
    fatal_stop(Channel::Both,
               {fmt::format("ERROR: Invalid value for card HYDRO_TIMESTEP: {} sec", t.dtbase),
                fmt::format("  The value must be at most the duration of the run (SIMULATION_DURATION): {} sec.",
                            t.tend)});
  }
  // Near the end time a step this small would vanish in the single-precision clock: the run
  // would compute for days and then stop, so it stops before it starts.
  if (t.tend > t.timesec && !(t.tend + t.dtbase > t.tend)) {
    fatal_stop(Channel::Both,
               {"ERROR: The time step (HYDRO_TIMESTEP) is too small to reach the end of the run (SIMULATION_DURATION)",
                "  End time (s): " + list_item(t.tend), "  Time step (s):" + list_item(t.dtbase)});
  }
}

namespace {

// A run that starts at or after its end (a hot start from an earlier run's last output, say)
// writes nothing new and would otherwise end like a run that did its work.
void no_step_warning() {
  const FLOW_TIME& t = flow_time;
  DiagBlock log;
  for (const std::string& l :
       {std::string("WARNING: No time step was computed: the run starts at") + fmt_F(t.timesec / 3600.0f, 10, 3) +
            " hours, not before its end at" + fmt_F(t.tend / 3600.0f, 10, 3) + " hours",
        std::string("  Nothing new was written. A longer DURATION_RUN continues the run.")}) {
    con(l);
    diag(l);
  }
}

}  // namespace

void FLOW_DRIVER() {
  FLOW_SETUP();
  FLOW_TIME& t = flow_time;
  while (t.tend > t.timesec) {
    TIMESTEP_CONTROL();
    if (run_control.waveon) {
      const SyncPhase phase("waves");
      WAVE_EVAL();
    }
    FLOW_IMP();
    if (sedpar.CALC_SEDIMENT_TRANSPORT) {
      const SyncPhase phase("sediment");
      SED_IMP();
    }
    if (saldata.sal_on) {
      const SyncPhase phase("salinity");
      SAL_IMP();
    }
    if (hotstart.hs_out_on) WRITE_HOTSTART();
    if (t.timehrs > hotstart.last_output_time) {
      WRITE_OUTPUT();
      if (stat_data.stat_flow.stat_on) FLOW_STAT();
      if (stat_data.stat_sed.stat_on) SED_STAT();
      if (stat_data.stat_sal.stat_on) SAL_STAT();
    }
    // A stop asked for by a signal comes here, with the step's output written whole.
    stop_if_signalled("at " + trim(fmt_F(t.timehrs, 14, 4)) + " hrs, after step " + std::to_string(t.nstep));
    UPDATE();
  }
  if (t.nstep == 0) no_step_warning();
  if (hotstart.hs_out_on) HOTSTART_END();
  HYDRO_DEALLOC();
}

// Spin-up steps stay at the start time with a step growing linearly to dtbase. Afterwards a
// slow step halves the next one (down to dtbase/16), and after two or more well converged steps
// the step doubles back, but only where the time lies on the grid of the doubled step.
void TIMESTEP_CONTROL() {
  FLOW_TIME& t = flow_time;
  const int n = t.nstep + 1;
  t.nstep = n;
  con(" ");
  if (n <= t.nspinup) {
    t.dt = static_cast<float>(n + 1) * t.dtbase / static_cast<float>(t.nspinup + 1);
  } else {
    const float presid = hydro.rmsres(1);
    const float target = hydro.ptargres;
    if (run_control.solstatus == STATUS_SLOW && t.dtbase / t.dt <= 8.0f) {
      con("Time Step Reduced");
      t.nhalf += 1;
      t.dt = t.dtbase / std::pow(2.0f, static_cast<float>(t.nhalf));
      t.nsteady = 0;
    } else if (t.nsteady >= 2 && (presid < target / 100.0f || (t.nsteady >= 4 && presid < target / 10.0f)) &&
               t.nhalf > 0) {
      const float d = t.dtbase / std::pow(2.0f, static_cast<float>(t.nhalf - 1));
      const float r = std::fmod(t.timesec + d, d);
      if (r < 0.01f || std::fabs(r - d) < 0.01f) {
        t.dt = d;
        t.nhalf -= 1;
        t.nsteady = 0;
      }
    }
    t.nsteady += 1;
    const float before = t.timesec;
    t.timesec = t.timesec + t.dt;
    // Late in a long run a small step can vanish in single precision: the clock would stand still
    // and the loop would never end.
    if (!(t.timesec > before)) {
      fatal_stop(Channel::Both, {"ERROR: The time step is too small to advance the simulation time",
                                 "  Time (s):     " + list_item(before), "  Time step (s):" + list_item(t.dt)});
    }
    t.timehrs = t.timesec / 3600.0f;
    t.ramp = COS_RAMP(t.timehrs, t.durramp);
  }
  // The first step has no older level, unless a hot start read it.
  t.iorder = ((n >= 2 || t.prev_level_read) && t.wtime > 1e-4f && std::fabs(t.dt - t.dtprev) < 1e-4f) ? 2 : 1;
}

namespace {

// Entries r of one level copied into the level before; `from` and `to` point at element 1.
template <typename T>
void copy_cells(const T* from, T* to, Range r) {
  if (r.empty()) return;
  const auto src = one_based(from);
  const auto dst = one_based(to);
  std::copy(&src[r.first], &src[r.last] + 1, &dst[r.first]);
}

// Cells below which UPDATE copies on one thread.
constexpr int kUpdateParallelCells = 50000;

// The entries of cells r in a per-face array of `nslots` slots (slots fastest).
Range face_entries(Range r, int nslots) { return {(r.first - 1) * nslots + 1, r.last * nslots}; }

}  // namespace

// Shifts the current time level into the previous ones (and those into the level before, with
// the three-level scheme), and clears the pressure correction.
void UPDATE() {
  FLOW_TIME& t = flow_time;
  t.dtprev = t.dt;
  FLOW_STATE& f = flow;
  SED_STATE& s = sedstate;
  const int n = static_cast<int>(f.u.size());
  const bool three = t.wtime > 1e-4f;
  const bool sed = sedpar.CALC_SEDIMENT_TRANSPORT;
  const bool btk = sed && (sedpar.corr_method == 1 || sedpar.corr_method == 2);
  const bool multi = sed && sedpar.nsed > 1;
  const bool sal = saldata.sal_on;
  const int nslots = f.flux.nslots();
  // Every thread copies and clears its own cells, so no stage waits for another thread. A small
  // grid is copied on the calling thread: waking the team costs more than the copies.
#pragma omp parallel if (n >= kUpdateParallelCells)
  {
    const Range r = thread_range(1, n);
    if (three) {
      copy_cells(f.u1.data(), f.u2.data(), r);
      copy_cells(f.v1.data(), f.v2.data(), r);
      copy_cells(f.p1.data(), f.p2.data(), r);
      copy_cells(f.h1.data(), f.h2.data(), r);
      copy_cells(f.iwet1.data(), f.iwet2.data(), r);
      copy_cells(f.hheld1.data(), f.hheld2.data(), r);
    }
    copy_cells(f.iwet.data(), f.iwet1.data(), r);
    copy_cells(f.hheld.data(), f.hheld1.data(), r);
    copy_cells(f.flux.data(), f.flux1.data(), face_entries(r, nslots));
    copy_cells(f.u.data(), f.u1.data(), r);
    copy_cells(f.v.data(), f.v1.data(), r);
    copy_cells(f.p.data(), f.p1.data(), r);
    copy_cells(f.h.data(), f.h1.data(), r);
    for (Array1<float>* a : {&f.pp, &f.dppx, &f.dppy}) {
      const auto x = one_based(*a);
      for (int i = r.first; i <= r.last; ++i) x[i] = 0.0f;
    }
    if (sed) {
      copy_cells(grid.zb.data(), s.zb1.data(), r);
      copy_cells(s.dzbsum.data(), s.dzbsum1.data(), r);
      // Column k of the (cell, class) arrays begins at entry (k - 1) n + 1.
      for (int k = 1; k <= sedpar.nsed; ++k) {
        const size_t c = static_cast<size_t>(k - 1) * static_cast<size_t>(n);
        if (three) copy_cells(s.Ctk1.data() + c, s.Ctk2.data() + c, r);
        copy_cells(s.Ctk.data() + c, s.Ctk1.data() + c, r);
        if (btk) {
          if (three) copy_cells(s.btk1.data() + c, s.btk2.data() + c, r);
          copy_cells(s.btk.data() + c, s.btk1.data() + c, r);
        }
        if (multi) copy_cells(s.pbk.data() + c, s.pbk1.data() + c, r);  // bed layer 1
      }
      if (multi) {
        for (int j = 1; j <= sedpar.nlay; ++j) {
          const size_t c = static_cast<size_t>(j - 1) * static_cast<size_t>(n);
          copy_cells(s.db.data() + c, s.db1.data() + c, r);
        }
      }
    }
    if (sal) {
      if (three) {
        copy_cells(saldata.sal1.data(), saldata.sal2.data(), r);
      }
      copy_cells(saldata.sal.data(), saldata.sal1.data(), r);
    }
  }
}

}  // namespace tav
