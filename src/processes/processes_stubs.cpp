#include "processes/processes.h"

#include "core/parallel.h"
#include "grid/grid.h"
#include "hydro/flow_state.h"
#include "sediment/sed_records.h"

namespace tav {

Q3D_SETTINGS q3d;
STRUCT_HARDBOTTOM_CALLS struct_hardbottom_calls;

void STRUCT_HARDBOTTOM() {
  ++struct_hardbottom_calls.calls;
  struct_hardbottom_calls.nhardbottom_seen = sedpar.nhardbottom;
}


void Q3D_DEFAULT() { q3d = Q3D_SETTINGS{}; }
void Q3D_CARDS(const std::string& keyword, bool& found) { found = false; }
void Q3D_ALLOC() {}
void Q3D_PRINT() {}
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
