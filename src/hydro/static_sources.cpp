// The parts of the momentum and continuity equations that stay fixed while a step iterates: the
// time terms, the wave forcing and the wind stress of the fixed frame.
//
// The continuity of a wet cell starts from the water it had at each previous level. At a level
// where it was dry that is the water it held (hheld), not the level it carried from its wet
// neighbours: with that level a cell that wets would bring their water in with it.
#include "core/parallel.h"
#include "grid/grid.h"
#include "hydro/hydro.h"
#include "met/wind_data.h"
#include "services/run_records.h"
#include "steering/coupling_data.h"

namespace tav {

namespace {

// The step's static sources wait for the first pass over the cells (flow_srcsnk_static_later).
bool sources_due = false;

// The sources of the cells lo..hi, each cell's terms in the order of the whole pass's loops.
void static_sources_cells(int lo, int hi) {
  const GRID_DATA& g = grid;
  FLOW_STATE& f = flow;
  const float rdt = 1.0f / flow_time.dt;
  const float rgdt = 1.0f / (9.81f * flow_time.dt);
  const bool twolevel = flow_time.iorder == 1;
  const float c2 = flow_time.ctime2, c3 = flow_time.ctime3;
  const bool waves = flow_waves_present();
  const bool fixedframe = wind.windframe == 0;
  // A curve is uniform and wins over a field; met stations fill the same per-cell stress as a
  // field, so they count as one.
  const bool curve = fixedframe && wind.windcurve_on;
  const bool field = fixedframe && !wind.windcurve_on && (wind.windfield_on || wind.metsta_on);
  // The level of the water a cell had at a previous level, by its wet flag there.
  const auto own_level = [&](int i, const Array1<float>& p, const Array1<int>& wet, const Array1<float>& held) {
    return wet(i) == 1 ? p(i) : 9.81f * (g.zb(i) + held(i));
  };
  for (int i = lo; i <= hi; ++i) {
    const float a = g.areap(i);
    // The storage source of the two-level scheme is the storage coefficient times the old
    // level, rounded alike, so that a level that has not changed leaves exactly no imbalance:
    // rounded otherwise, cells of different areas would each make or lose a little water every
    // step. (The three-level sum cancels only to rounding whichever way it is formed.)
    const float s = a * rgdt;
    f.spp0(i) = -s;
    if (twolevel) {
      f.sup0(i) = s * own_level(i, f.p1, f.iwet1, f.hheld1);
      f.sp0(i) = -a * f.h1(i) * rdt;
      f.su0(i) = a * f.h1(i) * f.u1(i) * rdt;
      f.sv0(i) = a * f.h1(i) * f.v1(i) * rdt;
    } else {
      f.sup0(i) = a * (c2 * own_level(i, f.p1, f.iwet1, f.hheld1) - c3 * own_level(i, f.p2, f.iwet2, f.hheld2)) * rgdt;
      f.sp0(i) = -a * (c2 * f.h1(i) - c3 * f.h2(i)) * rdt;
      f.su0(i) = a * (c2 * f.h1(i) * f.u1(i) - c3 * f.h2(i) * f.u2(i)) * rdt;
      f.sv0(i) = a * (c2 * f.h1(i) * f.v1(i) - c3 * f.h2(i) * f.v2(i)) * rdt;
    }
    if (waves) {
      f.su0(i) += wavefields.wavestrx(i) * g.areap(i);
      f.sv0(i) += wavefields.wavestry(i) * g.areap(i);
    }
    if (curve) {
      f.su0(i) += wind.tauwindcx * g.areap(i);
      f.sv0(i) += wind.tauwindcy * g.areap(i);
    } else if (field) {
      f.su0(i) += wind.tauwindx(i) * g.areap(i);
      f.sv0(i) += wind.tauwindy(i) * g.areap(i);
    }
  }
}

}  // namespace

void FLOW_SRCSNK_STATIC() {
  sources_due = false;
#pragma omp parallel
  {
    const ShareTimer timer;
    const Range r = thread_range(1, grid.ncells);
    static_sources_cells(r.first, r.last);
  }
}

void flow_srcsnk_static_later() { sources_due = true; }
void flow_srcsnk_static_cells(int lo, int hi) {
  if (sources_due) static_sources_cells(lo, hi);
}
void flow_srcsnk_static_done() { sources_due = false; }

}  // namespace tav
