// The column solvers GSR, ADI and GSM over the five-point system of one segment (see
// column_solvers.h for the rules they share). The system is diagonally dominant but not
// symmetric: upwinded lateral and directional fluxes, and forward reflection, which can couple a
// bin of the first or last row to a mirror bin in the same row or rows away.
#include "wave/column_solvers.h"

#include <omp.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "core/console.h"
#include "core/fortran_format.h"
#include "wave/wave.h"

namespace tav {

namespace {

constexpr float kMinCoef = 1e-4f;        // smaller coefficients are no coupling
constexpr float kMinNeighbour = 1e-18f;  // neighbour values at or below it contribute nothing
constexpr float kSumRestart = 100.0f;
constexpr float kStartMin = 1e-20f;
constexpr float kClip = 5000.0f;
// Segments with fewer rows are swept on one thread: a parallel region would cost more than it
// saves. The result is the same either way.
constexpr int kParallelRows = 16;

// Direction bins per row of the segment (the whole system is one row when no bins are set).
int bins_per_row(int N) {
  const int nb = wave.jd2 - wave.jd1 + 1;
  return nb >= 1 ? nb : N;
}

// The neighbour terms of equation n in a Gauss-Seidel sweep, x(m) giving the value it sees of
// unknown m. The restart of the running sum when it exceeds 100 is the model's own safeguard
// against runaway couplings.
template <typename Value>
inline float neighbour_sum(const Array2<float>& a, const Array2<int>& t, int n, int N, Value&& x) {
  float s = 0.0f;
  for (int slot = 2; slot <= 5; ++slot) {
    const float c = a(slot, n);
    const int m = t(slot, n);
    if (std::fabs(c) < kMinCoef || m == n || m < 1 || m > N) continue;
    const float xm = x(m);
    if (!(xm > kMinNeighbour)) continue;
    if (std::fabs(s) > kSumRestart) s = 0.0f;
    s += c * xm;
  }
  return s;
}

// Start values bvec / diagonal into xsol; the largest magnitude. ADI takes only positive
// diagonals.
float start_values(ColumnWork& w, int N, bool positive_diagonal) {
  float xmax = 0.0f;
  for (int n = 1; n <= N; ++n) {
    const float d = w.amat(1, n);
    const bool use = positive_diagonal ? d > kMinCoef : std::fabs(d) >= kMinCoef;
    const float x = use ? w.bvec(n) / d : 0.0f;
    w.xsol(n) = x;
    xmax = std::max(xmax, std::fabs(x));
  }
  return xmax;
}

// A failed solve and its console line (kept in the work's notes when it has them): the column,
// and for status 2 the sweeps and the residual.
ColumnSolve failed(ColumnWork& w, int status, const char* label, int i, ColumnSolve r) {
  r.status = status;
  std::string line = std::string(" ") + label + list_item(i);
  if (status == 2) line += list_item(r.iterations) + list_item(r.resid);
  if (w.notes)
    w.notes->push_back(line);
  else
    con(line);
  return r;
}

// The result: values above 5000 become 0 and xsol goes into wac(j, m) of the segment. A result
// that is not finite (a coefficient that was not) is a failure instead: nothing is copied.
ColumnSolve finish(ColumnWork& w, const char* type2, int i, int j1, int N, const ColumnSolve& r) {
  for (int n = 1; n <= N; ++n)
    if (!std::isfinite(w.xsol(n))) return failed(w, 2, type2, i, r);
  const int jd1 = wave.jd1, nb = wave.jd2 - jd1 + 1;
  for (int n = 1; n <= N; ++n) {
    if (w.xsol(n) > kClip) w.xsol(n) = 0.0f;
    if (nb >= 1) w.wac(j1 + (n - 1) / nb, jd1 + (n - 1) % nb) = w.xsol(n);
  }
  return r;
}

// One tridiagonal line of ADI: `count` unknowns from `first` with the given stride; `prev` and
// `next` are the slots that couple along the line (4 and 5 along the bins, 2 and 3 along the
// rows). Every other coupling, a reflection target included, is known from the current values.
// All couplings enter linearly (a coefficient of at least 1e-4, a number in 1..N other than its
// own): the value test and the sum restart of Gauss-Seidel cannot apply to the implicit terms, and
// applied to the explicit ones alone the two sweeps of an iteration would solve different
// equations and need not settle. The pivot carries 1e-10 so that a zero diagonal cannot divide
// by zero; values beyond 5000 in magnitude become 0. With `resid`, the largest change
// |new - old| / (old + 1e-20) of the line is folded into it.
void adi_line(ColumnWork& w, int N, int first, int count, int stride, int prev, int next, float* resid) {
  const Array2<float>& a = w.amat;
  const Array2<int>& t = w.imat;
  Array1<float>& x = w.xsol;
  Array1<float>& cp = w.line_c;
  Array1<float>& dp = w.line_d;
  for (int p = 1; p <= count; ++p) {
    const int n = first + (p - 1) * stride;
    float lower = 0.0f, upper = 0.0f, known = 0.0f;
    for (int slot = 2; slot <= 5; ++slot) {
      const float c = a(slot, n);
      const int m = t(slot, n);
      if (std::fabs(c) < kMinCoef || m == n || m < 1 || m > N) continue;
      if (slot == prev && p > 1 && m == n - stride)
        lower = c;
      else if (slot == next && p < count && m == n + stride)
        upper = c;
      else
        known += c * x(m);
    }
    const float cprev = p > 1 ? cp(p - 1) : 0.0f;
    const float dprev = p > 1 ? dp(p - 1) : 0.0f;
    const float pivot = a(1, n) - lower * cprev + 1e-10f;
    cp(p) = upper / pivot;
    dp(p) = (w.bvec(n) - known - lower * dprev) / pivot;
  }
  for (int p = count - 1; p >= 1; --p) dp(p) = dp(p) - cp(p) * dp(p + 1);
  for (int p = 1; p <= count; ++p) {
    const int n = first + (p - 1) * stride;
    float v = dp(p);
    if (std::fabs(v) > kClip) v = 0.0f;
    if (resid) {
      const float old = x(n);
      *resid = std::max(*resid, std::fabs(v - old) / (old + 1e-20f));
    }
    x(n) = v;
  }
}

}  // namespace

ColumnSolverLimits column_solver_limits(float dx) {
  if (dx <= 0.5f) return {1e-6f, 10000, 5000};
  return {1e-3f, 1000, 500};
}

void column_system_alloc(ColumnWork& w, int rows, int bins) {
  const int cap = std::max(rows, 0) * std::max(bins, 0);
  if (w.amat.size2() != cap || w.amat.size1() != 5) {
    w.amat.resize(5, cap);
    w.imat.resize(5, cap);
    w.bvec.resize(cap);
    w.xsol.resize(cap);
    w.xnew.resize(cap);
  }
  if (w.wac.size1() != rows || w.wac.size2() != bins) {
    for (Array2<float>* a : {&w.wac, &w.sigc, &w.sigp, &w.wsave, &w.turn}) a->resize(rows, bins);
    w.ccorn.resize(0, rows, 1, 2, 1, bins);
    w.cgcorn.resize(0, rows, 1, 2, 1, bins);
    w.wsum.resize(rows);
  }
  const int line = std::max({rows, bins, 0});
  if (w.line_c.size() != line) {
    w.line_c.resize(line);
    w.line_d.resize(line);
  }
}

void column_system_alloc(int rows, int bins) { column_system_alloc(wave.col, rows, bins); }

float gsr_sweep(ColumnWork& w, int N, int nb, float tabs, bool& malformed) {
  const Array2<float>& a = w.amat;
  const Array2<int>& t = w.imat;
  const Array1<float>& b = w.bvec;
  Array1<float>& x = w.xsol;
  Array1<float>& xn = w.xnew;
  const int nrows = (N + nb - 1) / nb;
  float resid = 0.0f;
  bool bad = false;
  // Rows of one parity are updated together into xnew and copied back after the half, so no
  // row reads a value another thread is writing, even through a reflection several rows away.
  // Inside another parallel region (the column step's frequency bins) the sweep runs serially.
#pragma omp parallel if (nrows >= kParallelRows && !omp_in_parallel()) reduction(max : resid) reduction(|| : bad)
  for (int parity = 1; parity >= 0; --parity) {
    const int count = (nrows - parity + 1) / 2;
#pragma omp for schedule(static)
    for (int h = 0; h < count; ++h) {
      const int n0 = (2 * h + parity) * nb + 1;
      const int n1 = std::min(n0 + nb - 1, N);
      for (int n = n0; n <= n1; ++n) {
        const float old = x(n);
        const float d = a(1, n);
        if (std::fabs(d) < kMinCoef) {
          xn(n) = old;
          continue;
        }
        if (t(1, n) != n) {
          bad = true;
          xn(n) = old;
          continue;
        }
        // The row's own earlier bins are already new.
        const auto value = [&](int m) { return m >= n0 && m < n ? xn(m) : x(m); };
        const float v = (b(n) - neighbour_sum(a, t, n, N, value)) / d;
        xn(n) = v;
        if (std::fabs(old) >= tabs) resid = std::max(resid, std::fabs(v - old) / std::fabs(old));
      }
    }
#pragma omp for schedule(static)
    for (int h = 0; h < count; ++h) {
      const int n0 = (2 * h + parity) * nb + 1;
      const int n1 = std::min(n0 + nb - 1, N);
      for (int n = n0; n <= n1; ++n) x(n) = xn(n);
    }
  }
  malformed = bad;
  return resid;
}

ColumnSolve column_gsr(ColumnWork& w, int i, int j1, int j2, int N, float tol, int limit) {
  ColumnSolve r;
  if (N <= 0) return r;
  const float xmax = start_values(w, N, false);
  if (xmax > kStartMin) {
    const float tabs = xmax / 1000.0f;
    const int nb = bins_per_row(N);
    r.resid = 100.0f;
    while (r.resid > tol && r.iterations < limit) {
      ++r.iterations;
      bool malformed = false;
      r.resid = gsr_sweep(w, N, nb, tabs, malformed);
      if (malformed) return failed(w, 1, "GSR TYPE 1:", i, r);
    }
    if (r.resid > tol) return failed(w, 2, "GSR TYPE 2:", i, r);
  }
  return finish(w, "GSR TYPE 2:", i, j1, N, r);
}

ColumnSolve column_gsm(ColumnWork& w, int i, int j1, int j2, int N, float tol, int limit) {
  ColumnSolve r;
  if (N <= 0) return r;
  const float xmax = start_values(w, N, false);
  if (xmax > kStartMin) {
    const float tabs = xmax / 1000.0f;
    const Array2<float>& a = w.amat;
    const Array2<int>& t = w.imat;
    Array1<float>& x = w.xsol;
    const auto value = [&x](int m) { return x(m); };
    for (;;) {
      ++r.iterations;
      r.resid = 0.0f;
      for (int n = 1; n <= N; ++n) {
        const float d = a(1, n);
        if (std::fabs(d) < kMinCoef) continue;
        if (t(1, n) != n) return failed(w, 1, "GSM TYPE 1:", i, r);
        const float old = x(n);
        const float v = (w.bvec(n) - neighbour_sum(a, t, n, N, value)) / d;
        x(n) = v;
        if (std::fabs(old) >= tabs) r.resid = std::max(r.resid, std::fabs(v - old) / std::fabs(old));
      }
      if (r.resid <= tol) break;
      // The limit is tested after the sweep, so one sweep beyond it runs.
      if (r.iterations > limit) return failed(w, 2, "GSM TYPE 2:", i, r);
    }
  }
  return finish(w, "GSM TYPE 2:", i, j1, N, r);
}

ColumnSolve column_adi(ColumnWork& w, int i, int j1, int j2, int N, float tol, int limit) {
  ColumnSolve r;
  if (N <= 0) return r;
  const float xmax = start_values(w, N, true);
  if (xmax > kStartMin) {
    const int nb = bins_per_row(N);
    const int nrows = (N + nb - 1) / nb;
    r.resid = 100.0f;
    while (r.resid >= tol && r.iterations < limit) {
      ++r.iterations;
      for (int q = 0; q < nrows; ++q) adi_line(w, N, q * nb + 1, std::min(nb, N - q * nb), 1, 4, 5, nullptr);
      r.resid = 0.0f;
      for (int m = 1; m <= nb; ++m) adi_line(w, N, m, (N - m) / nb + 1, nb, 2, 3, &r.resid);
    }
    if (r.resid >= tol) return failed(w, 2, "ADI TYPE 2", i, r);
  }
  return finish(w, "ADI TYPE 2", i, j1, N, r);
}

int column_solve(ColumnWork& w, int isolv, int i, int j1, int j2, int N) {
  const ColumnSolverLimits lim = column_solver_limits(wave.dx);
  ColumnSolve r;
  switch (isolv) {
    case 0: r = column_gsr(w, i, j1, j2, N, lim.tol, lim.gs_limit); break;
    case 1: r = column_adi(w, i, j1, j2, N, lim.tol, lim.adi_limit); break;
    case 2: r = column_gsm(w, i, j1, j2, N, lim.tol, lim.gs_limit); break;
    default: break;
  }
  w.solve_work += static_cast<long long>(r.iterations) * N;
  return r.status;
}

void GSR(int i, int j1, int j2, int N, int& status) { status = column_solve(wave.col, 0, i, j1, j2, N); }
void ADI(int i, int j1, int j2, int N, int& status) { status = column_solve(wave.col, 1, i, j1, j2, N); }
void GSM(int i, int j1, int j2, int N, int& status) { status = column_solve(wave.col, 2, i, j1, j2, N); }

}  // namespace tav
