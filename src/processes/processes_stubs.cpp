#include "processes/processes.h"

#include <cmath>

#include "core/parallel.h"
#include "grid/grid.h"
#include "hydro/flow_state.h"
#include "sediment/sed_records.h"

namespace tav {

void Q3D_SURFSTRESS(int, float taux, float tauy, float& us) {
  us = std::sqrt(std::sqrt(taux * taux + tauy * tauy) / hydro.rhow);
}

void Q3D_EVAL() {}

void Q3D_WAVE_VEL(Array1<float>& uw, Array1<float>& vw) {
  parallel_for(
      1, grid.ncells,
      [&](int i) {
        const bool wet = flow.iwet(i) == 1;
        uw(i) = wet ? flow.u(i) - flow.us(i) : 0.0f;
        vw(i) = wet ? flow.v(i) - flow.vs(i) : 0.0f;
      },
      kCheapItems);
}

}  // namespace tav
