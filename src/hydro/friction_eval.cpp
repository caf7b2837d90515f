// FRIC_EVAL: the friction measures of every active cell from the given one, the bed-slope factor,
// and the mean bottom stress, the speed of the quadratic friction law and the shear velocity of
// the current alone or of waves with currents. Dummy cells keep what FRIC_INIT gave them.
#include <cmath>

#include "core/parallel.h"
#include "grid/grid.h"
#include "hydro/friction.h"
#include "hydro/hydro.h"
#include "services/run_records.h"
#include "steering/coupling_data.h"

namespace tav {

namespace {

// Pass 3 for one model over the cells; the model is chosen once, outside the loop.
template <int Model>
void stress_pass(int lo, int hi) {
  FRIC_ARRAYS& a = fricarr;
  FLOW_STATE& f = flow;
  const WAVE_FORCING_FIELDS& w = wavefields;
  const float rho = hydro.rhow, nu = hydro.viscw;
  for (int i = lo; i <= hi; ++i) {
    if constexpr (Model == 0) {
      STRESS_CURRENT(rho, a.cfrict(i), f.u(i), f.v(i), f.uv(i), a.uelwc(i), a.taub(i), a.ustar(i));
    } else if constexpr (Model == 1) {
      STRESS_QUAD(rho, a.cfrict(i), f.u(i), f.v(i), f.us(i), f.vs(i), w.Worb(i), f.uv(i), a.uelwc(i), a.taub(i),
                  a.ustar(i));
    } else {
      if constexpr (Model == 2) {
        STRESS_DATA2(rho, nu, a.cfrict(i), a.z0b(i), f.u(i), f.v(i), f.us(i), f.vs(i), w.Worbrep(i), w.Wper(i),
                     f.uv(i), a.uelwc(i), a.taub(i));
      } else if constexpr (Model == 3) {
        STRESS_DATA13(rho, nu, a.cfrict(i), a.z0b(i), f.u(i), f.v(i), f.us(i), f.vs(i), w.Worbrep(i), w.Wper(i),
                      w.waveangle(i), f.uv(i), a.uelwc(i), a.taub(i));
      } else if constexpr (Model == 4) {
        STRESS_HT91(rho, f.h(i), a.z0b(i), f.u(i), f.v(i), f.us(i), f.vs(i), w.Worbrep(i), w.Wper(i),
                    w.waveangle(i), f.uv(i), a.uelwc(i), a.taub(i));
      } else {
        STRESS_FWTABLE(rho, a.cfrict(i), a.z0b(i), f.u(i), f.v(i), f.us(i), f.vs(i), w.Worbrep(i), w.Wper(i),
                       w.waveangle(i), f.uv(i), a.uelwc(i), a.taub(i));
      }
      a.ustar(i) = std::sqrt(a.taub(i) / rho + 1e-15f);
    }
  }
}

}  // namespace

void fric_eval_cells(int lo, int hi) {
  const FRIC_PARAMS& p = fric;
  FRIC_ARRAYS& a = fricarr;
  const FLOW_STATE& f = flow;
  const GRID_DATA& g = grid;
  const int n = g.ncells;
  const int kind = p.frickind;
  const float value = p.fricvalue;
  // The bed-slope factor follows the bed whenever its card is on (the bed changes only with
  // morphology, which may start at any time).
  const bool slope = p.bedslopefric && a.bedslopefac.size() >= n;
  const int model = flow_waves_present() ? p.wavcurmodel : 0;
  // Every pass reads and writes cell i alone: no pass waits for another.
  {
    for (int i = lo; i <= hi; ++i) {
      const float h = f.h(i);
      switch (kind) {
        case 1:
          a.cmann(i) = MANNING_FROM_DRAG(a.cfrict(i), h, 10.0f);
          a.z0b(i) = ROUGHLEN_FROM_DRAG(a.cfrict(i), h);
          break;
        case 2:
          a.cfrict(i) = DRAG_FROM_MANNING(a.cmann(i), h, 10.0f);
          a.z0b(i) = ROUGHLEN_FROM_DRAG(a.cfrict(i), h);
          break;
        case 3:
          a.cfrict(i) = DRAG_FROM_ROUGHLEN(a.z0b(i), h);
          a.cmann(i) = MANNING_FROM_DRAG(a.cfrict(i), h, 10.0f);
          break;
        case 4:
          // Linear friction through the quadratic law: cfrict * uelwc = value * h.
          a.cfrict(i) = value * h / std::max(a.uelwc(i), 1e-15f);
          a.cmann(i) = MANNING_FROM_DRAG(a.cfrict(i), h, h);
          a.z0b(i) = ROUGHLEN_FROM_DRAG(a.cfrict(i), h);
          break;
        default:
          break;
      }
    }
    if (slope) {
      for (int i = lo; i <= hi; ++i) a.bedslopefac(i) = std::sqrt(1.0f + g.dzbx(i) * g.dzbx(i) + g.dzby(i) * g.dzby(i));
    }
    switch (model) {
      case 0: stress_pass<0>(lo, hi); break;
      case 1: stress_pass<1>(lo, hi); break;
      case 2: stress_pass<2>(lo, hi); break;
      case 3: stress_pass<3>(lo, hi); break;
      case 4: stress_pass<4>(lo, hi); break;
      case 5:
      case 6:
      case 7: stress_pass<5>(lo, hi); break;
      default: break;
    }
  }
}

void fric_eval_passes() {
  const ShareTimer timer;
  const Range r = thread_range(1, grid.ncells);
  fric_eval_cells(r.first, r.last);
}

void FRIC_EVAL() {
#pragma omp parallel
  fric_eval_passes();
}

}  // namespace tav
