// The pieces of one roller solve (not part of the module's interface), named so that a benchmark
// can time the sweeps alone. ROLLER_EVAL runs prepare once, then sweep until the iteration ends.
#pragma once

namespace tav::roller_detail {

// Fills roller_work from the wave-grid fields, the coupling's depth and current and the roller's
// data (celerity, propagation velocities, active mask, source, working copies of Er2w and Drw,
// in sweep order) and sets roller_work.dt, the pseudo-time step.
void prepare();

// One Gauss-Seidel sweep of the roller_scheme over columns 2..niw-1 (i outer, j inner), in place
// on roller_work.E and D; returns the sum of the squared changes, added in sweep order.
float sweep();

}  // namespace tav::roller_detail
