// Lagrange interpolation in time of a forcing series. plagr_fit chooses a window of d + 1
// consecutive samples around the time t and returns the weights of their values; the caller forms
// the weighted sum (or calls plagr_eval). The window start s is kept by the caller between calls,
// so that the search moves forward a sample or two per time step.
#pragma once

#include <string_view>

namespace tav {

// n sample times x[0..n-1] (the series' x(1..n), strictly increasing); m weights w[0..m-1].
// Order used d = min(p, n - 1, m - 1) (at least 0). On return w(1..d+1) weigh the values at
// s..s+d (1-based), w(d+2..m) are 0, and s is the window start. Before the series the first
// value is taken, after it the last. Returns d. An empty series (n < 1) or no weights (m < 1)
// stops the run.
int plagr_fit(int n, const float* x, float t, int m, float* w, int p, int& d, int& s);

// The weighted sum of values(s..s+d) (values[0] is values(1)); 0 for d < 0.
float plagr_eval(const float* values, const float* w, int d, int s);

// Series readers check their times with this before the series is ever interpolated: times that
// do not increase stop the run with an error naming the series (equal times would divide by
// zero in the weights).
void check_series_times(std::string_view series, int n, const float* x);

}  // namespace tav
