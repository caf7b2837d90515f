// The statistics windows: defaults, the *_STATISTICS cards, the reconciliation after the cards
// (the global window switches the others on and lends them its times), the accumulators, and the
// windows in the run summary.
#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "cards/card_readers.h"
#include "cards/cards.h"
#include "core/console.h"
#include "core/fortran_format.h"
#include "core/parallel.h"
#include "core/text.h"
#include "grid/grid.h"
#include "hydro/flow_state.h"
#include "io/io.h"
#include "io/statistics_internal.h"
#include "processes/processes.h"
#include "sediment/sediment.h"
#include "services/run_records.h"

namespace tav {

STAT_DATA stat_data;

namespace {

// A window without an end of its own takes the global window's three times, as they stand (in
// seconds); one with an end keeps its times and samples no faster than the base time step.
void take_window(STAT_WINDOW& w, const STAT_WINDOW& global, float dtbase) {
  if (w.t_end < 0.0f) {
    w.t_start = global.t_start;
    w.t_end = global.t_end;
    w.t_interval = global.t_interval;
  } else {
    w.t_interval = std::max(w.t_interval, dtbase);
  }
}

void zeroed(std::initializer_list<Array1<float>*> arrays) {
  for (Array1<float>* a : arrays) {
    a->resize(grid.ncellsD);
    a->fill(0.0f);
  }
}

void create_flow_accumulators() {
  FLOW_STAT_ACC& a = stat_data.flowacc;
  zeroed({&a.curmax_x, &a.curmax_y, &a.curmax_mag, &a.wsemax, &a.curres_x, &a.curres_y, &a.curres_mag, &a.curv,
          &a.hydroperiod, &a.wsegrad_max, &a.curgrad_max, &a.resu_avg, &a.resv_avg, &a.respp_avg, &a.resu_max,
          &a.resv_max, &a.respp_max, &a.froude_x, &a.froude_y, &a.dudx, &a.dudy, &a.dvdx, &a.dvdy, &a.courant_x,
          &a.courant_y, &a.gq_courant_x, &a.gq_courant_y, &a.gq_froude_x, &a.gq_froude_y});
  // The grid-quality measures start from the state and time step of the set-up, by plain
  // assignment; cells without depth keep 0.
  if (grid.npolycells != 0) return;
  const FlowInputs in;
  const float dt = flow_time.dt;
  const auto gcx = one_based(a.gq_courant_x), gcy = one_based(a.gq_courant_y);
  const auto gfx = one_based(a.gq_froude_x), gfy = one_based(a.gq_froude_y);
#pragma omp parallel
  {
    const Range r = thread_range(1, grid.ncells);
    for (int i = r.first; i <= r.last; ++i) {
      const GridQuality q = grid_quality(in, i, dt);
      if (!q.valid) continue;
      gcx[i] = q.courant_x;
      gcy[i] = q.courant_y;
      gfx[i] = q.froude_x;
      gfy[i] = q.froude_y;
    }
  }
}

}  // namespace

void STAT_DEFAULT() {
  stat_data = STAT_DATA{};
  stat_data.stat_file = rtrim(rtrim(run_files.flowdir) + rtrim(run_files.cardbase) + "_stat.h5");
}

void STAT_CARDS(const std::string& keyword, bool& found) {
  found = true;
  STAT_DATA& s = stat_data;
  STAT_WINDOW* w = nullptr;
  if (keyword_is(keyword, {"GLOBAL_STATISTICS"}))
    w = &s.stat_global;
  else if (keyword_is(keyword, {"HYDRO_STATISTICS", "FLOW_STATISTICS"}))
    w = &s.stat_flow;
  else if (keyword_is(keyword, {"SEDIMENT_STATISTICS", "SED_STATISTICS"}))
    w = &s.stat_sed;
  else if (keyword_is(keyword, {"SALINITY_STATISTICS", "SALT_STATISTICS"}))
    w = &s.stat_sal;
  else if (keyword_is(keyword, {"WAVE_STATISTICS"}))
    w = &s.stat_wave;
  if (w == nullptr) {
    found = false;
    return;
  }
  // Start, end and interval in hours (or in the unit word after the three); reading ends quietly
  // at the first value missing or unreadable, and the fields from there on keep what they held.
  // A number that is not finite stops the run.
  CardReread c = reread_card(fortran_unit(kCardUnit), CardMode::Line, kCardTextLen);
  float v[3] = {w->t_start, w->t_end, w->t_interval};
  c.values.read(v[0]).read(v[1]).read(v[2]);
  check_finite_values(c);
  convert_card_values(keyword, c.values.ok() ? trailing_unit_word(c) : "", "hrs", "sec", v, 3);
  w->t_start = v[0];
  w->t_end = v[1];
  w->t_interval = v[2];
  w->stat_on = true;
}

void STAT_INIT() {
  STAT_DATA& s = stat_data;
  s.stat_group = rtrim(output.sim_label) + "/";
  if (hotstart.cold_start) queue_removal(s.stat_file);
  const bool waves = run_control.runmode >= RUN_STEERING;
  const bool sed = sedpar.CALC_SEDIMENT_TRANSPORT, sal = saldata.sal_on;
  const float dtbase = flow_time.dtbase;
  STAT_WINDOW& g = s.stat_global;
  if (g.stat_on) {
    s.stat_flow.stat_on = true;
    if (waves) s.stat_wave.stat_on = true;
    g.t_interval = std::max(g.t_interval, dtbase);
    if (sed) s.stat_sed.stat_on = true;
    if (sal) s.stat_sal.stat_on = true;
  }
  if (s.stat_flow.stat_on) {
    take_window(s.stat_flow, g, dtbase);
    create_flow_accumulators();
  }
  if (!sed) s.stat_sed.stat_on = false;
  if (s.stat_sed.stat_on) {
    take_window(s.stat_sed, g, dtbase);
    SED_STAT_ACC& a = s.sedacc;
    zeroed({&a.max_x, &a.max_y, &a.max_mag, &a.net_x, &a.net_y, &a.net_mag, &a.gross, &a.conc_res});
  }
  if (!sal) s.stat_sal.stat_on = false;
  if (s.stat_sal.stat_on) {
    take_window(s.stat_sal, g, dtbase);
    zeroed({&s.salacc.avg, &s.salacc.res});
  }
  if (!waves) s.stat_wave.stat_on = false;
  STAT_WINDOW& wv = s.stat_wave;
  if (wv.stat_on) {
    if (wv.t_interval < 0.0f) wv.t_interval = dtbase;
    if (wv.t_end < 0.0f) {
      wv.t_start = g.t_start;
      wv.t_end = g.t_end;
      wv.t_interval = g.t_interval;
    }
  }
}

void STAT_SUMMARY() {
  const STAT_DATA& s = stat_data;
  const std::array<std::pair<const STAT_WINDOW*, const char*>, 4> windows = {{
      {&s.stat_flow, "Flow Statistics:                ON"},
      {&s.stat_sed, "Sediment Statistics:            ON"},
      {&s.stat_sal, "Salinity Statistics:            ON"},
      {&s.stat_wave, "Wave Statistics:                ON"},
  }};
  std::vector<std::string> lines;
  for (const auto& [w, title] : windows) {
    if (!w->stat_on) continue;
    lines.push_back("");
    lines.push_back(title);
    lines.push_back("  Starting at:                " + stat_hours(w->t_start / 3600.0f) + " hrs");
    lines.push_back("  Ending at:                  " + stat_hours(w->t_end / 3600.0f) + " hrs");
    lines.push_back("  Interval:                   " + stat_hours(w->t_interval / 3600.0f) + " hrs");
  }
  if (lines.empty()) return;
  for (const std::string& l : lines) con(l);
  DiagBlock log;
  for (const std::string& l : lines) diag(l);
}

}  // namespace tav
