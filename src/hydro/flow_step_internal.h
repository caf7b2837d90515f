// The pieces of one run of the implicit flow step (not part of the module's interface), named
// so that a benchmark can drive a real step pass by pass and stop at the assembled systems.
// FLOW_IMP runs them in this order:
//   step_begin
//   while the passes go on:  solve_pass = momentum_system, PRESSURE_CORRECTION_AHEAD,
//                                         momentum_solves, pressure_correction_system,
//                                         pressure_correction_solve
//                            correct_and_refresh, end_pass
//   step_close
#pragma once

namespace tav::flow_step_detail {

// The start of an attempt at the current dt: boundary values, wet and dry cells, wind and
// pressure, the step header, the static sources; hydro.iter = 1.
void step_begin();

// The u and v systems of the pass in linsys (acoef, su with spu, sv with spv), with the
// boundary terms.
void momentum_system();
// The u and v solves; false when one failed (SOLVE has reported it).
bool momentum_solves();
// The pressure-correction system in linsys (acoef, su, sp) from the solved u and v, with the
// boundary terms.
void pressure_correction_system();
// The pressure-correction solve; false when it failed.
bool pressure_correction_solve();
// The four above in order, the pressure-correction factors made ahead where due; false when a
// solve failed.
bool solve_pass();

// The correction from pp and the fields the next pass starts from (gradients, face values,
// boundary faces, friction, viscosity, step maxima).
void correct_and_refresh();

// What the convergence test made of a pass.
enum class PassEnd { kGoOn, kConverged, kFailed };
// The progress line, the convergence test and, when the passes end, the closing line (and
// the maxima line of a failed step); on kGoOn hydro.iter has moved to the next pass.
PassEnd end_pass();

// The end of a completed step: face velocities and levels, friction, structures, the maxima
// line.
void step_close();

}  // namespace tav::flow_step_detail
