// Density and viscosity of sea water, and the secant iteration that inverts the density for the
// salinity. Everything in single precision, as the flow model holds these values.
#include "hydro/water_properties.h"

#include <algorithm>
#include <cmath>

#include "core/console.h"
#include "core/fortran_format.h"
#include "hydro/hydro.h"

namespace tav {

// rho = rho_w(T) + A(T) S + B(T) S^1.5 + D0 S^2 (one atmosphere), with the pure-water density
// rho_w a fifth-degree polynomial in T; Horner form in single precision. Below S = 0 the S^1.5
// term is continued as S |S|^0.5 (identical for S >= 0): a secant step that overshoots past fresh
// water then gets a finite, still increasing density and comes back, instead of a NaN.
float DENS_UNESCO_FUNC(const float& t, const float& s) {
  const float rhow =
      999.842594f + t * (6.793952e-2f + t * (-9.095290e-3f + t * (1.001685e-4f + t * (-1.120083e-6f + t * 6.536332e-9f))));
  const float a = 8.24493e-1f + t * (-4.0899e-3f + t * (7.6438e-5f + t * (-8.2467e-7f + t * 5.3875e-9f)));
  const float b = -5.72466e-3f + t * (1.0227e-4f + t * -1.6546e-6f);
  const float d0 = 4.8314e-4f;
  return rhow + a * s + b * s * std::sqrt(std::fabs(s)) + d0 * s * s;
}

float VISC_SEAWATER(const float& t, const float& s) {
  return 1.802863e-3f - 6.1086e-5f * t + 1.31419e-6f * t * t - 1.35576e-8f * t * t * t + 2.15123e-6f * s +
         3.59406e-11f * s * s;
}

// Secant steps x3 = x2 - (x1 - x2) r2 / (r1 - r2), shifting the last two points, until the step
// or the residual falls below its tolerance or the steps run out. Two equal residuals give no
// secant (a division by zero): the iteration stops at the last point instead.
void SECANT_SOLVE(SecantFunction f, float target, float data, Array1<float>& x, Array1<float>& res, float& xtol,
                  float& ftol, int& maxit) {
  res(1) = target - f(data, x(1));
  res(2) = target - f(data, x(2));
  int i = 1;
  float step = 0.0f;
  if (maxit >= 1) {
    for (;;) {
      if (res(1) == res(2)) {
        x(3) = x(2);
        break;
      }
      const float d = (x(1) - x(2)) * res(2) / (res(1) - res(2));
      x(3) = x(2) - d;
      step = std::fabs(x(2) - x(3));
      if (xtol > step) break;
      x(1) = x(2);
      x(2) = x(3);
      res(1) = res(2);
      res(2) = target - f(data, x(2));
      if (ftol > std::fabs(res(2))) break;
      if (++i > maxit) break;
    }
  }
  maxit = i;
  xtol = step;
  ftol = res(2);
}

void water_properties_init() {
  HYDRO_PARAMS& hp = hydro;
  if (hp.idensity == 0) {
    // A density below that of fresh water has no salinity; the given density is kept.
    const float fresh = DENS_UNESCO_FUNC(hp.tempw, 0.0f);
    if (hp.rhow < fresh) {
      both("WARNING: Water density below that of fresh water at the water temperature:" + list_item(hp.rhow));
      both("  Salinity set to 0 ppt.");
      hp.salw = 0.0f;
    } else {
      Array1<float> x(3), res(2);
      x(1) = 25.0f;
      x(2) = 35.0f;
      float xtol = 0.001f, ftol = 0.001f;
      int maxit = 100;
      SECANT_SOLVE(DENS_UNESCO_FUNC, hp.rhow, hp.tempw, x, res, xtol, ftol, maxit);
      // Near fresh water the root lies within the tolerance of 0 and may come out just below it.
      hp.salw = std::max(x(3), 0.0f);
    }
  } else if (hp.idensity == 2) {
    hp.rhow = DENS_UNESCO_FUNC(hp.tempw, hp.salw);
  }
  if (hp.iviscosity == 2) hp.viscw = VISC_SEAWATER(hp.tempw, hp.salw) / hp.rhow;
}

}  // namespace tav
