// Scalar special functions and small statistics shared by the physical modules: log-normal
// density and quantile (bed composition), error function (wave breaking), beta function and
// ln Gamma (quasi-3D profiles), exponential integrals (velocity-profile factors), an index sort,
// a mean and the streamline curvature. Single precision, some inner sums in double as noted; no
// state, so any thread may call them.
#pragma once

#include <complex>

namespace tav {

float LOGNORMAL_PDF(float x, float mu, float sigma);
// Closed-form approximation (a = 0.140012), about 2e-3 relative; y in (-1, 1).
float ERF_INV(float y);
// The p-quantile exp(mu + sqrt(2) sigma erfinv(2p - 1)).
float LOGNORMAL_QUANTILE(float p, float mu, float sigma);
// Power series, stopped before the first term at most 1e-4 / (2x/sqrt(pi)); 1 above 3 and -1
// below -3.
float ERF_SERIES(float x);
// Ei(x): series up to 40 (stop test in double), asymptotic above; -1e25 at 0. Negative x take
// ln|x|, which is Ei's principal value.
float EXPINT_EI(float x);
// Lanczos series with single-precision coefficients.
float LOG_GAMMA(float x);
float BETA_FUNC(float a, float b);
// E1 of a real x as a complex value (imaginary part -pi for x < 0); 1e30 at 0.
std::complex<float> EXPINT_CPLX(float x);
// E1 of a complex z.
void EXPINT_CPLX_ARG(std::complex<float> z, std::complex<float>& result);
// Selection sort of values[0..n-1] ascending in place (not stable); index, when given, receives
// the 1-based permutation: index(i) is the original position of the i-th smallest value.
void SORT_INDEX(int n, float* values, int* index = nullptr);
// Arithmetic mean in single precision; 0 for no values.
float ARRAY_MEAN(int n, const float* values);
// Curvature of the streamlines of (u, v) with s = u^2 + v^2 and the gradients a = du/dx,
// b = du/dy, c = dv/dx, d = dv/dy; the speed is floored at 0.001.
float STREAMLINE_CURV(float u, float v, float s, float a, float b, float c, float d);

}  // namespace tav
