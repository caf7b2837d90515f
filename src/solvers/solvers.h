// Linear solvers for the cell-centred systems. For now: defaults and an empty set-up.
#pragma once

namespace tav {

void SOLVER_DEFAULT();
void SOLVER_INIT();

}  // namespace tav
