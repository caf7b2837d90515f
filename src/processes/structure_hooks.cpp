// Structures in the wetting and drying and the eddy viscosity of the flow step: which tide gates
// are open, the wet flags of gate and weir cells, the seeds of pond removal, and no viscosity
// across mound faces.
//
// The cells beside a method-1 gate or weir keep the velocities their momentum equations give:
// those carry the structure's discharge already (its jet enters the receiving side). Doubling
// them, as a correction for the structure face that carries no face flux, doubled the flow
// they show and, through the next step's time term, fed on itself until the step failed.
//
// Everything runs serially in list order: the wet flag of a structure cell depends on the flags
// its neighbours have at that moment, structure cells included.
#include <cmath>

#include "grid/grid.h"
#include "hydro/flow_state.h"
#include "processes/structures.h"
#include "services/run_records.h"

namespace tav {

namespace {

// Type 3: the mean level across the front faces of all the gate's cells below the mean across
// its back faces (water would flow in the gate's direction); equal means stay closed.
bool levels_open(int g) {
  const TIDE_GATE_DATA& t = tidegates;
  const GRID_DATA& gr = grid;
  float back = 0.0f, front = 0.0f;
  int nback = 0, nfront = 0;
  for (int j = t.tg_cellend(g - 1) + 1; j <= t.tg_cellend(g); ++j) {
    const int c = t.tg_cells(j);
    for (int k = 1; k <= gr.ncface(c); ++k) {
      const int d = gr.idirface(c, k), nb = gr.cell2cell(c, k);
      if (d == t.tg_dir_opp(g)) {
        back += flow.p(nb) / 9.81f;
        ++nback;
      } else if (d == t.tg_dir(g)) {
        front += flow.p(nb) / 9.81f;
        ++nfront;
      }
    }
  }
  return front / static_cast<float>(nfront) < back / static_cast<float>(nback);
}

// The schedule of gate g at the current model time. Type 1: periodic from v(1) with period v(2),
// open for the first v(3) hours of each period (closed before its first period, and always with
// a period of 0); type 2: windows (start, duration) in hours; 3 by the levels; 4 always.
bool schedule_open(int g) {
  const TIDE_GATE_DATA& t = tidegates;
  const int first = t.tg_sched_end(g - 1);
  const int m = t.tg_sched_end(g) - first;
  const auto v = [&](int k) { return t.tg_sched_val(first + k); };
  switch (t.tg_sched_type(g)) {
    case 1: {
      const float hrs = flow_time.timehrs;
      if (hrs < v(1)) return false;
      const float x = (hrs - v(1)) / v(2);
      if (!std::isfinite(x)) return false;
      return (x - std::trunc(x)) * v(2) <= v(3);
    }
    case 2: {
      const float hrs = flow_time.timesec / 3600.0f;
      for (int k = 1; k + 1 <= m; k += 2)
        if (v(k) <= hrs && hrs <= v(k) + v(k + 1)) return true;
      return false;
    }
    case 3: return levels_open(g);
    case 4: return true;
    default: return false;
  }
}

// A method-2 cell takes part in the flow when a wet neighbour's level lies above its bed plus the
// drying depth.
int wet_from_neighbours(int c) {
  const GRID_DATA& g = grid;
  const float top = g.zb(c) + hydro.hdry;
  for (int k = 1; k <= g.ncface(c); ++k) {
    const int nb = g.cell2cell(c, k);
    if (flow.iwet(nb) == 1 && flow.p(nb) / 9.81f > top) return 1;
  }
  return 0;
}

// dst takes src's flag for cell c and for each of its wet neighbours.
void keep_around(int c, const Array1<int>& src, Array1<int>& dst) {
  const GRID_DATA& g = grid;
  dst(c) = src(c);
  for (int k = 1; k <= g.ncface(c); ++k) {
    const int nb = g.cell2cell(c, k);
    if (src(nb) == 1) dst(nb) = 1;
  }
}

}  // namespace

void STRUCT_WETDRY() {
  TIDE_GATE_DATA& t = tidegates;
  const WEIR_DATA& w = weirs;
  t.tg_isopen.fill(0);
  for (int g = 1; g <= t.ntidegates; ++g) {
    if (!schedule_open(g)) continue;
    for (int j = t.tg_cellend(g - 1) + 1; j <= t.tg_cellend(g); ++j) t.tg_isopen(j) = 1;
  }
  for (int g = 1; g <= t.ntidegates; ++g) {
    for (int j = t.tg_cellend(g - 1) + 1; j <= t.tg_cellend(g); ++j) {
      const int c = t.tg_cells(j);
      flow.iwet(c) = 0;
      if (t.tg_isopen(j) != 0 && t.tg_method(g) == 2) flow.iwet(c) = wet_from_neighbours(c);
    }
  }
  for (int s = 1; s <= w.nweirs; ++s) {
    for (int j = w.wr_cellend(s - 1) + 1; j <= w.wr_cellend(s); ++j) {
      const int c = w.wr_cells(j);
      flow.iwet(c) = 0;
      if (w.wr_method(s) == 2) flow.iwet(c) = wet_from_neighbours(c);
    }
  }
}

void STRUCT_WETDRY_KEEP(const Array1<int>& src, Array1<int>& dst) {
  const TIDE_GATE_DATA& t = tidegates;
  const WEIR_DATA& w = weirs;
  const CULVERT_DATA& v = culverts;
  if (t.ntidegates > 0)
    for (int j = 1; j <= t.tg_cellend(t.ntidegates); ++j) keep_around(t.tg_cells(j), src, dst);
  if (w.nweirs > 0)
    for (int j = 1; j <= w.wr_cellend(w.nweirs); ++j) keep_around(w.wr_cells(j), src, dst);
  for (int i = 1; i <= v.nculverts; ++i) {
    dst(v.cv_cells(i, 1)) = src(v.cv_cells(i, 1));
    dst(v.cv_cells(i, 2)) = src(v.cv_cells(i, 2));
  }
}

void STRUCT_EDDYVIS() {
  const RUBBLE_MOUND_DATA& r = mounds;
  const GRID_DATA& g = grid;
  if (r.nrubblemounds <= 0) return;
  for (int j = 1; j <= r.rm_cellend(r.nrubblemounds); ++j) {
    const int c = r.rm_cells(j);
    for (int k = 1; k <= g.ncface(c); ++k) {
      flow.visk(c, k) = 0.0f;
      flow.visk(g.cell2cell(c, k), g.llec2llec(c, k)) = 0.0f;
    }
  }
}

}  // namespace tav
