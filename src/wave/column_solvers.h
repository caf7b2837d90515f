// The column solvers: the five-point system of one segment and frequency bin (amat, imat, bvec
// of a ColumnWork, wave.col for GSR, ADI and GSM; unknowns numbered row by row with the direction
// bin fastest) solved for the segment's wave action. GSR (isolv 0) does Gauss-Seidel sweeps in
// parallel (serially inside another parallel region), ADI (1) alternates tridiagonal line solves
// along the bins and along the rows, GSM (2) does serial Gauss-Seidel.
//
// Shared rules. The start value is bvec / diagonal (0 where the diagonal is below 1e-4); when no
// start value exceeds 1e-20 in magnitude the start values are the result. A coupling counts only
// when its coefficient is at least 1e-4 in magnitude and its number lies in 1..N and is not the
// unknown itself; in the Gauss-Seidel sweeps also only when the neighbour's value exceeds 1e-18,
// and their running sum restarts from 0 when it has grown beyond 100 in magnitude. The residual
// of a sweep is the largest relative change. On success values above 5000 become 0 and the result
// goes to wac(j, m) of the segment; on failure a console line reports it (or the work's notes
// keep it), wac keeps its values, and the run goes on.
#pragma once

#include "wave/wave.h"

namespace tav {

// Tolerance and sweep limits, from the depth grid's cell size dx: fine grids (dx <= 0.5 m)
// iterate to 1e-6 with up to 10 000 sweeps (ADI 5 000 iterations), others to 1e-3 with 1 000
// (ADI 500).
struct ColumnSolverLimits {
  float tol = 1e-3f;
  int gs_limit = 1000;
  int adi_limit = 500;
};
ColumnSolverLimits column_solver_limits(float dx);

// How a solve ended: status 0 success, 1 a malformed system (an equation whose first unknown
// number is not its own), 2 no convergence within the limit; sweeps (ADI: iterations) done and
// the last residual.
struct ColumnSolve {
  int status = 0;
  int iterations = 0;
  float resid = 0.0f;
};

// The solvers of column i for segment rows j1..j2 and N unknowns of wave.col, with the limits of
// wave.dx. status is set to 0, 1 or 2.
void GSR(int i, int j1, int j2, int N, int& status);
void ADI(int i, int j1, int j2, int N, int& status);
void GSM(int i, int j1, int j2, int N, int& status);
// The solver the option isolv names (0 GSR, 1 ADI, 2 GSM) on the system of `w`; any other value
// solves nothing. The status.
int column_solve(ColumnWork& w, int isolv, int i, int j1, int j2, int N);

// The same with a given tolerance and limit.
//
// GSR sweeps in two halves, the rows of odd and then of even offset from j1. The rows of a half
// run in parallel; a row updates its bins in increasing order, seeing its own new values, and
// reads every other row as it stood when the half began, so the result and the sweep count do
// not depend on the thread count. A sweep that reaches the tolerance is a success, also the last
// one allowed.
ColumnSolve column_gsr(ColumnWork& w, int i, int j1, int j2, int N, float tol, int limit);
// ADI: per iteration a tridiagonal solve along the bins of every row, then along the rows of
// every bin; couplings off the line (and reflection targets anywhere) are taken from the current
// values, all of them linearly. The residual is the change of the second solve; at most `limit`
// iterations.
ColumnSolve column_adi(ColumnWork& w, int i, int j1, int j2, int N, float tol, int limit);
// GSM: serial sweeps in the order n = 1..N. It stops at its first malformed equation, and may
// run one sweep beyond its limit.
ColumnSolve column_gsm(ColumnWork& w, int i, int j1, int j2, int N, float tol, int limit);

// One GSR sweep over w.xsol (the benchmarks time it): the largest relative change of the
// unknowns whose old value is at least tabs in magnitude; `malformed` is set when an equation's
// first unknown number is not its own.
float gsr_sweep(ColumnWork& w, int N, int nb, float tabs, bool& malformed);

}  // namespace tav
