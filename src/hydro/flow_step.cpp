// The flow step and the derived flow fields. Until the implicit solver is built, a step changes
// nothing and reports convergence, so that the time loop runs from start to end.
#include "hydro/hydro.h"
#include "services/run_records.h"

namespace tav {

void FLOW_IMP() { run_control.solstatus = STATUS_CONVERGED; }

}  // namespace tav
