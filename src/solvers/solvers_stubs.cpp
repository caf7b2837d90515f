/*
 * Gives two solver hooks empty bodies, so calling either changes no state.
 */
#include "solvers/solvers.h"

namespace tav {

void SOLVER_DEFAULT() {}
void SOLVER_INIT() {}

}  // namespace tav
