// The sediment formula library: pure scalar functions of grain geometry, settling, threshold of
// motion, load rates, hiding and exposure, adaptation, the bed-slope factor of Dey and the
// bed-load velocity. They keep no state and read nothing global: the few values fixed at set-up
// (reduced gravity, water density and viscosity, the Watanabe factor) come in as one
// SED_CONSTANTS, so the capacity loops call them from every thread at once.
//
// Units are SI (m, s, m/s, Pa, m^2/s); arithmetic is single precision. Symbols: d the grain
// diameter of a class, d50/d90 bed percentiles, Dstar = d [(s-1) g / nu^2]^(1/3) (the caller's),
// h depth, U depth-averaged speed, Uw (Urms) wave orbital velocity, T wave period, xi the hiding
// and exposure factor of the class (1 for none). Load rates are volumetric per unit width
// (m^2/s) before the caller's scale factors.
#pragma once

#include "core/array.h"
#include "hydro/flow_state.h"
#include "sediment/sed_records.h"

namespace tav {

struct SED_CONSTANTS {
  float sub_gravity = 0.0f;      // (rho_s / rho_w - 1) 9.81, m/s^2
  float rhow = 0.0f;             // water density, kg/m^3
  float viscw = 0.0f;            // kinematic viscosity of water, m^2/s
  float watanabe_factor = 0.0f;  // Watanabe's A / (rho_w 9.81)
};

// The values the sediment set-up derived (sub_gravity, watanabe_factor) with the water's density
// and viscosity from the hydrodynamic settings.
SED_CONSTANTS sed_constants(const SED_PARAMS& p, const HYDRO_PARAMS& hp);

// The constants of the run, filled by the sediment set-up and read-only afterwards.
extern SED_CONSTANTS sedconst;

// ---- Size classes (1-based arrays) ------------------------------------------------------------

// d(k) = sqrt(dlim(k) dlim(k+1)), k = 1..n; nothing for n <= 0.
void SIZE_DIAM_FROM_LIMITS(int n, const Array1<float>& dlim, Array1<float>& d);
// Inner limits the geometric means of neighbouring diameters, the outer two mirrored so that each
// end class is centred on its diameter: the inverse of the above on a geometric series.
void SIZE_LIMITS_FROM_DIAM(int n, const Array1<float>& d, Array1<float>& dlim);
// The diameter below which the fraction P of the material lies (P on the scale of p), log-linear
// inside the class that brackets it.
void SIZE_PERCENTILE_DIAM(int n, const Array1<float>& d, const Array1<float>& dlim, const Array1<float>& p, float P,
                          float& dP);

// ---- Settling velocity (m/s) ------------------------------------------------------------------

// Soulsby (1997), hindered by the volume concentration cv.
float FALLVEL_SOULSBY(float nu, float d, float Dstar, float cv);
// Wu and Wang (2006) for a Corey shape factor Sp: the shape coefficients and the velocity.
struct WuShape {
  float M, N, n;
};
WuShape wu_shape(float Sp);
float FALLVEL_WU(const SED_CONSTANTS& c, float Sp, float d, float Dstar);
// Van Rijn (1984): Stokes up to 0.1 mm, his transition law to 1 mm, 1.1 sqrt((s-1) g d) above.
float FALLVEL_VANRIJN(const SED_CONSTANTS& c, float nu, float d);

// ---- Threshold of motion ----------------------------------------------------------------------

// Critical Shields parameter of Soulsby and Whitehouse, and Wu's piecewise curve.
float CRITSHIELDS_SOULSBY(float Dstar);
float CRITSHIELDS_WU(float Dstar);
// Critical depth-averaged velocities (m/s): Soulsby's from the Shields parameter, Van Rijn's for
// currents (with the bed's d90) and for waves of period T.
float CRITVEL_SOULSBY(const SED_CONSTANTS& c, float d, float Dstar, float h);
float CRITVEL_VANRIJN(float d, float d90, float h);
float CRITVEL_WAVE_VANRIJN(const SED_CONSTANTS& c, float d, float T);

// ---- Load rates: bed load qb and suspended load qs ----------------------------------------------

// Soulsby-Van Rijn, with the wave stirring of the drag coefficient Cd and Urms, and for currents.
void LOADRATE_SOULSBY_WAVE(const SED_CONSTANTS& c, float h, float U, float Cd, float Urms, float d, float d90,
                           float Dstar, float xi, float& qb, float& qs);
void LOADRATE_SOULSBY(const SED_CONSTANTS& c, float h, float U, float d, float d90, float Dstar, float xi, float& qb,
                      float& qs);
// Van Rijn with waves of orbital velocity Uw and period T, and for currents.
void LOADRATE_VANRIJN_WAVE(const SED_CONSTANTS& c, float h, float U, float Uw, float T, float d, float d90,
                           float Dstar, float xi, float& qb, float& qs);
void LOADRATE_VANRIJN(const SED_CONSTANTS& c, float h, float U, float d, float d90, float Dstar, float xi, float& qb,
                      float& qs);
// Watanabe: the combined wave-current bed stress for an angle phi (radians) between waves and
// current, and the total load rate from it.
void WAVESTRESS_WATANABE(const SED_CONSTANTS& c, float d50, float tau_c, float phi, float Uw, float T, float& tau);
void LOADRATE_WATANABE(const SED_CONSTANTS& c, float U, float tau, float tau_cr, float xi, float& q);

// ---- Hiding and exposure (hiding_exposure.cpp) ------------------------------------------------

// Factors of a class of diameter dk in a bed of mean diameter dm, unclipped (the callers keep
// them in [0.1, 10]); the Wu factor of class k from the class diameters d and surface fractions p
// with exponent m; the power law (b / a)^m.
float HIDFAC_EGIAZAROFF(float dk, float dm);
float HIDFAC_ASHIDAMICHIUE(float dk, float dm);
float HIDFAC_HAYASHI(float dk, float dm);
float HIDFAC_WU(int n, const float* d, int k, const float* p, float m);
float HIDFAC_POWER(float a, float b, float m);

// ---- Adaptation -------------------------------------------------------------------------------

// Ratio of near-bed to depth-averaged concentration (Armanini and Di Silvio, from the bed's d90 or
// a reference level z; Lin), kept in [0.1, 30].
float ADAPTCOEF_ARMANINI(float h, float d90, float ws, float ustar);
float ADAPTCOEF_ARMANINI_Z0(float h, float z, float ws, float ustar);
float ADAPTCOEF_LIN(float ws, float ustar);
// Galappatti's adaptation time of the suspended load (s), at least 0.2 s.
float ADAPTTIME_GALLAPPATTI(float h, float U, float ws, float ustar);

// ---- Other ------------------------------------------------------------------------------------

// Dey's factor on the critical stress for the streamwise and transverse bed slopes Sl and St, with
// tanrep the tangent of the angle of repose.
float BEDSLOPE_DEY_FACTOR(float Sl, float St, float tanrep);
// Speed of the grains in bed load (m/s); below the threshold a tiny positive value, never 0.
float BEDLOAD_VELOCITY(const SED_CONSTANTS& c, float tau, float tau_cr, float d);
// Two empirical fits: 0.21 / (x + 0.002)^0.21 + 0.13, and one in the sine ratio of two angles.
float INVERSE_POWER_FIT(float x);
float SINE_RATIO_FIT(float a, float b, float c, float e);

}  // namespace tav
