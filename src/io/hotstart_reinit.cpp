// Completion of a hot start, before the first step: the statistics of windows that began before
// it, wet and dry cells from the state read, the dummy cells outside the open boundaries in step
// with their boundary cells, the previous time levels, the speed and the water level, and
// concentrations at equilibrium when the file held none.
#include <algorithm>
#include <cmath>

#include "boundary/boundary_records.h"
#include "grid/grid.h"
#include "hydro/flow_state.h"
#include "hydro/hydro.h"
#include "io/io.h"
#include "processes/processes.h"
#include "sediment/sediment.h"
#include "services/run_records.h"

namespace tav {

void HOTSTART_REINIT() {
  // Statistics: the hot-start file's own windows were taken back by the reader. A file without
  // them leaves the statistics file's first steps inside the global window, and a warning for
  // every window whose earlier samples are lost.
  if (!stat_data.hotstart_stats) {
    const STAT_WINDOW& g = stat_data.stat_global;
    const float t = flow_time.timesec;
    if (g.stat_on && g.t_start <= t && t <= g.t_end) STAT_RESTORE();
    STAT_WARN_NOT_RESTORED();
  }

  // Wet and dry from the state read, with ponding switched on where the set-up would switch it on
  // (a closed basin): the currents of the file are kept in every cell that holds water. Every
  // cell counts as wet before, so none is taken for newly wet and given its neighbours' currents.
  FLOW_STATE& f = flow;
  const int n = grid.ncellsD;
  f.iwet1.fill(1);
  FLOW_WETDRY_SETUP();
  FLOW_WETDRY_START();
  for (int i = 1; i <= n; ++i)
    if (f.iwet(i) == 0) f.u(i) = f.v(i) = 0.0f;

  // A dummy cell takes the state of its boundary cell, and both the depth of that cell.
  for (int s = 1; s <= bnd.nbndstr; ++s) {
    const BND_STRING& b = bnd.bndstr(s);
    for (int m = 1; m <= b.nbcells; ++m) {
      const int c = b.bcells(m);
      const int d = grid.cell2cell(c, b.bfaces(m));
      if (d <= 0) continue;
      f.u(d) = f.u(c);
      f.v(d) = f.v(c);
      f.p(d) = f.p(c);
      f.h(c) = f.h(d) = std::max(hydro.hdry, f.p(c) / 9.81f - grid.zb(c));
    }
  }

  for (int i = 1; i <= n; ++i) {
    f.u1(i) = f.u(i);
    f.v1(i) = f.v(i);
    f.p1(i) = f.p(i);
    f.h1(i) = f.h(i);
    f.iwet1(i) = f.iwet(i);
    f.uv(i) = std::sqrt(f.u(i) * f.u(i) + f.v(i) * f.v(i));
    const float w = static_cast<float>(f.iwet(i));
    f.eta(i) = w * f.p(i) / 9.81f + (1.0f - w) * (-999.0f);
  }
  // The salinity step starts from the previous level, which must be the field read.
  if (saldata.sal_on) saldata.sal1 = saldata.sal;

  // Without concentrations in the file, each class starts at its capacity weighted by its share
  // of the surface layer: the hiding factors first, which the capacity formulas read.
  if (hotstart.sed_equilibrium) {
    SED_HIDING();
    SED_CAPACITY();
    SED_STATE& s = sedstate;
    const int nsed = sedpar.nsed;
    if (s.CtstarP.size() == n * nsed && s.pbk.size() >= n * nsed) {
      s.Ctkstar.resize(n, nsed);
      for (int k = 1; k <= nsed; ++k)
        for (int i = 1; i <= n; ++i) s.Ctkstar(i, k) = s.pbk(i, k, 1) * s.CtstarP(i, k);
      s.Ctk = s.Ctkstar;
      s.Ctk1 = s.Ctk;
    }
  }
}

}  // namespace tav
