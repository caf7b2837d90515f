// Linear wave dispersion on a current: one routine for the wave model's column step and the
// flow model's wave routines, so that both sides see the same wave numbers.
#pragma once

namespace tav {

// Wave number k (rad/m), relative angular frequency sigma (rad/s), and phase speed c and group
// velocity cg relative to the current (m/s) of a component of absolute angular frequency omega
// travelling in direction theta (rad from the x axis) in water of depth h (m, at least 0.01) on
// the current (u, v) (m/s). With a current of at least 0.01 m/s the Doppler shift sigma = omega -
// k U.e is solved together with the explicit relation of dispersion_kh0 at sigma, so that the
// result tends to the one without current as the current fades; a current too weak, and one
// that turns the waves round or blocks them (cg + U.e <= 0), give the result without current
// (sigma = omega). Pure: no state, callable from any thread.
void DISPERSION_CURRENT(float theta, float h, float u, float v, float omega, float& c, float& cg, float& sigma,
                        float& k);

// The explicit start kh0 = (omega^2 h / g) / (1 - exp(-x^2.5))^0.4, x = omega sqrt(h / g): the
// product of depth and wave number without current, good to 0.8 %.
float dispersion_kh0(float omega, float h);
// True when DISPERSION_CURRENT ignores the current (u, v) whatever the direction: a speed below
// 0.01 m/s. Its result then depends on the depth and frequency only.
bool dispersion_without_current(float u, float v);

}  // namespace tav
