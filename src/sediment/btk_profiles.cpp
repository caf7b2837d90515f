// Total-load correction: the total load of a class moves slower than the depth-mean current, its
// suspended part by the profile factor bsk (a log velocity profile over an exponential or a Rouse
// concentration profile, looked up in the profile table at the cell's relative roughness z0/h)
// and its bed-load part at the speed of the grains ub over U. btk is the harmonic mean of the two
// weighted by the suspended fraction rsk:
//   btk = 1 / (rsk / bsk + (1 - rsk) / (ub / U)),
// kept within [0.1, 1].
#include <algorithm>
#include <cmath>

#include "core/parallel.h"
#include "grid/grid.h"
#include "hydro/flow_state.h"
#include "hydro/friction.h"
#include "sediment/sediment.h"

namespace tav {

namespace {

// Within [0.1, 1]; a factor that is not a number (no suspension over a profile factor of 0) takes
// the lower bound, as an infinite first term does.
float clip_btk(float b) {
  b = std::min(b, 1.0f);
  return b >= 0.1f ? b : 0.1f;
}

template <bool Exponential>
void btk_log_profile() {
  const SED_STATE& cs = sedstate;
  SED_STATE& s = sedstate;
  const FLOW_STATE& f = flow;
  const FRIC_ARRAYS& fa = fricarr;
  const int nsed = sedpar.nsed;
  const int nbtk = s.btk.size2();
  parallel_for(1, grid.ncells, [&](int i) {
    if (f.iwet(i) == 0) {
      for (int k = 1; k <= nbtk; ++k) s.btk(i, k) = 1.0f;
      return;
    }
    const float U = f.uv(i), h = f.h(i);
    const float x = ROUGHNESS_FROM_DRAG(fa.uelwc(i), U, fa.cfrict(i));
    // Grain (skin) stress: the grain Manning coefficient d50^(1/6) / 20 over the cell's.
    const float r = std::min(std::pow(cs.d50(i), 0.16666667f) * 0.05f / fa.cmann(i), 1.0f);
    const float taug = std::pow(r, 1.5f) * fa.taub(i);
    for (int k = 1; k <= nsed; ++k) {
      const float ws = cs.wsfall(k);
      const float ub = BEDLOAD_VELOCITY(sedconst, taug, cs.tau_cr(k), cs.diam(k));
      const float rs = cs.rsk(i, k);
      float bt;
      if constexpr (Exponential) {
        const float b = PROFTAB_LOOKUP_EXP(x, h * ws / std::max(cs.sedmix(i, k), 1e-6f));
        s.bsk(i, k) = b;
        bt = 1.0f / (rs / b + (1.0f - rs) / std::max(std::min(ub / std::max(U, 1e-6f), 1.0f), 0.001f));
      } else {
        const float b = PROFTAB_LOOKUP_ROUSE(x, ws / (0.4f * fa.ustar(i)));
        s.bsk(i, k) = b;
        bt = 1.0f / (rs / b + (1.0f - rs) * U / std::max(std::min(ub, U), 1e-20f));
      }
      s.btk(i, k) = clip_btk(bt);
    }
  });
}

}  // namespace

void BTKLOGEXP() { btk_log_profile<true>(); }
void BTKLOGROUSE() { btk_log_profile<false>(); }

}  // namespace tav
