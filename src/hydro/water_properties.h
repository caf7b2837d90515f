// Water properties: density and viscosity of sea water from temperature and salinity, and the
// secant root finder that turns a given density into the salinity that produces it. Single
// precision throughout; no state, so any thread may call them.
#pragma once

#include "core/array.h"

namespace tav {

// Density of sea water at one atmosphere (kg/m^3), temperature t in degrees Celsius, salinity s in
// ppt (the international equation of state of 1980). Defined for s >= 0 (the s^1.5 term).
float DENS_UNESCO_FUNC(const float& t, const float& s);

// Dynamic viscosity of sea water (kg/(m s)) from temperature t and salinity s.
float VISC_SEAWATER(const float& t, const float& s);

// A function f(data, x) for SECANT_SOLVE.
using SecantFunction = float (*)(const float& data, const float& x);

// Finds x with f(data, x) = target by secant steps from the two starting points x(1), x(2)
// (x has 3 entries, res 2).
// On return: x(3) the solution and x(1), x(2) the last two points; res the residuals
// target - f(data, x) of those two points; xtol the size of the last step; ftol the last
// residual res(2); maxit the number of steps counted (maxit + 1 when the steps ran out).
// It stops on a step below xtol, a residual below ftol, or two equal residuals (no secant: x(3)
// is then the last point). With maxit < 1 nothing is stepped, x(3) is not written, maxit = 1.
void SECANT_SOLVE(SecantFunction f, float target, float data, Array1<float>& x, Array1<float>& res, float& xtol,
                  float& ftol, int& maxit);

// The water properties of the hydrodynamic parameters at start-up: with a given density, the
// salinity that produces it at the water temperature (a density below that of fresh water warns
// and takes salinity 0, keeping the density); otherwise the density from temperature and salinity;
// then the kinematic viscosity unless it was given.
void water_properties_init();

}  // namespace tav
