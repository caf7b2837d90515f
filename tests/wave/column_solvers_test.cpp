// The column solvers GSR, ADI and GSM on manufactured five-point systems with a known solution,
// laid out as the column discretisation lays them out, and on small systems that show each rule.
#include <omp.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "core/fortran_format.h"
#include "wave/column_solvers.h"
#include "wave_fixture.h"

namespace tav::testing {
namespace {

enum class Solver { GSR, ADI, GSM };
const char* name(Solver s) { return s == Solver::GSR ? "GSR" : s == Solver::ADI ? "ADI" : "GSM"; }

ColumnSolve solve(Solver s, int i, int j1, int j2, int N, float tol, int limit) {
  switch (s) {
    case Solver::GSR: return column_gsr(wave.col, i, j1, j2, N, tol, limit);
    case Solver::ADI: return column_adi(wave.col, i, j1, j2, N, tol, limit);
    default: return column_gsm(wave.col, i, j1, j2, N, tol, limit);
  }
}

// Segments start at row kJ1 and use the bins kJd1.. of a wac with room around them, so that a
// result put in the wrong row or bin shows.
constexpr int kJ1 = 4;
constexpr int kJd1 = 3;
constexpr float kUntouched = 7.0f;

class ColumnSolvers : public WaveFixture {
 protected:
  // Room for rows 1..kJ1 + rows + 2 and bins 1..kJd1 + bins + 2; wac filled with kUntouched.
  void segment(int rows, int bins) {
    column_system_alloc(kJ1 + rows + 2, kJd1 + bins + 2);
    wave.jd1 = kJd1;
    wave.jd2 = kJd1 + bins - 1;
    wave.col.amat.fill(0.0f);
    wave.col.imat.fill(0);
    wave.col.bvec.fill(0.0f);
    wave.col.wac.fill(kUntouched);
    rows_ = rows;
    bins_ = bins;
  }
  int N() const { return rows_ * bins_; }
  int j2() const { return kJ1 + rows_ - 1; }
  float& wac_of(int n) { return wave.col.wac(kJ1 + (n - 1) / bins_, kJd1 + (n - 1) % bins_); }

  // The five-point system of rows x bins unknowns as the discretisation builds it: slot 2 the row
  // below (number n - nb, 0 or less on the first row), slot 3 the row above (beyond N on the last
  // row), slots 4 and 5 the neighbouring bins (number 0 at the ends of a row), diagonally
  // dominant by a factor of about 1.7. Reflections: on the first row every bin of the upper half
  // sends its lower coupling to its mirror bin in the same row; on the last row every third bin
  // sends its upper coupling to the same bin two rows below. The right-hand side is formed from
  // the known solution `xs` in double precision.
  void manufactured(int rows, int bins) {
    segment(rows, bins);
    const int nb = bins, n_all = N();
    xs_.assign(n_all + 1, 0.0);
    for (int n = 1; n <= n_all; ++n) xs_[n] = 0.2 + 0.8 * std::fabs(std::sin(0.37 * n) * std::cos(0.011 * n * n));
    for (int n = 1; n <= n_all; ++n) {
      const int q = (n - 1) / nb, b = (n - 1) % nb;
      const auto wobble = [n](double f) { return 0.5 + 0.5 * std::sin(f * n); };
      float c2 = static_cast<float>(-0.1 - 0.2 * wobble(1.3));
      float c3 = static_cast<float>(-0.05 - 0.2 * wobble(2.9));
      float c4 = static_cast<float>(-0.1 - 0.25 * wobble(0.7));
      float c5 = static_cast<float>(0.02 - 0.12 * wobble(4.1));  // the diffraction sign can turn
      int t2 = n - nb, t3 = n + nb, t4 = b > 0 ? n - 1 : 0, t5 = b < nb - 1 ? n + 1 : 0;
      if (b == 0) c4 = 0.0f;
      if (b == nb - 1) c5 = 0.0f;
      if (q == 0 && 2 * b >= nb) {
        t2 = nb - b;  // mirror bin, same row
        c2 = -0.25f;
      }
      if (q == rows - 1 && rows >= 3 && b % 3 == 0) t3 = n - 2 * nb;  // two rows away
      const float off = std::fabs(c2) + std::fabs(c3) + std::fabs(c4) + std::fabs(c5);
      const float diag = off * static_cast<float>(1.6 + 0.3 * wobble(0.19));
      const float c[6] = {0, diag, c2, c3, c4, c5};
      const int t[6] = {0, n, t2, t3, t4, t5};
      double rhs = 0.0;
      for (int s = 1; s <= 5; ++s) {
        wave.col.amat(s, n) = c[s];
        wave.col.imat(s, n) = t[s];
        if (s == 1 || (std::fabs(c[s]) >= 1e-4f && t[s] >= 1 && t[s] <= n_all && t[s] != n))
          rhs += static_cast<double>(c[s]) * xs_[t[s]];
      }
      wave.col.bvec(n) = static_cast<float>(rhs);
    }
  }

  // Sets one equation: diagonal, right-hand side and (slot, number, coefficient) couplings.
  void equation(int n, float diag, float rhs, std::vector<std::tuple<int, int, float>> couplings = {}) {
    wave.col.amat(1, n) = diag;
    wave.col.imat(1, n) = n;
    wave.col.bvec(n) = rhs;
    for (const auto& [s, t, c] : couplings) {
      wave.col.imat(s, n) = t;
      wave.col.amat(s, n) = c;
    }
  }

  // The largest error of the segment's wac against the manufactured solution, relative to its
  // largest value.
  double error_of_wac() {
    double e = 0.0, xmax = 0.0;
    for (int n = 1; n <= N(); ++n) {
      e = std::max(e, std::fabs(wac_of(n) - xs_[n]));
      xmax = std::max(xmax, std::fabs(xs_[n]));
    }
    return e / xmax;
  }

  // wac outside the segment's rows and bins still holds kUntouched.
  bool outside_untouched() const {
    const Array2<float>& w = wave.col.wac;
    for (int m = 1; m <= w.size2(); ++m)
      for (int j = 1; j <= w.size1(); ++j) {
        const bool inside = j >= kJ1 && j < kJ1 + rows_ && m >= kJd1 && m < kJd1 + bins_;
        if (!inside && w(j, m) != kUntouched) return false;
      }
    return true;
  }

  std::vector<float> segment_wac() {
    std::vector<float> v;
    for (int n = 1; n <= N(); ++n) v.push_back(wac_of(n));
    return v;
  }

  int rows_ = 0, bins_ = 0;
  std::vector<double> xs_;
};

TEST_F(ColumnSolvers, LimitsFollowTheDepthGridCellSize) {
  struct Case {
    float dx, tol;
    int gs, adi;
  } cases[] = {{0.1f, 1e-6f, 10000, 5000}, {0.5f, 1e-6f, 10000, 5000}, {0.5001f, 1e-3f, 1000, 500},
               {30.0f, 1e-3f, 1000, 500}};
  for (const Case& c : cases) {
    const ColumnSolverLimits l = column_solver_limits(c.dx);
    EXPECT_EQ(l.tol, c.tol) << c.dx;
    EXPECT_EQ(l.gs_limit, c.gs) << c.dx;
    EXPECT_EQ(l.adi_limit, c.adi) << c.dx;
  }
}

// 35 bins by 20 rows with reflections within the first row and two rows back from the last:
// each solver, through its run entry with the limits of the grid's dx, reaches the known
// solution to its tolerance, puts it in the segment's rows and bins of wac and nowhere else,
// and the three agree.
TEST_F(ColumnSolvers, ManufacturedSystemsAreSolvedToTheTolerance) {
  for (const float dx : {0.5f, 10.0f}) {
    const float tol = column_solver_limits(dx).tol;
    // The stop tests the change of a sweep, not the error: with a contraction near 0.6 the error
    // is within a few times the tolerance; 1e-6 is near single-precision rounding.
    const double bound = std::max(20.0 * tol, 2e-5);
    std::vector<std::vector<float>> results;
    for (const Solver s : {Solver::GSR, Solver::ADI, Solver::GSM}) {
      SCOPED_TRACE(std::string(name(s)) + " dx " + std::to_string(dx));
      manufactured(20, 35);
      wave.dx = dx;
      int status = -1;
      if (s == Solver::GSR) GSR(12, kJ1, j2(), N(), status);
      if (s == Solver::ADI) ADI(12, kJ1, j2(), N(), status);
      if (s == Solver::GSM) GSM(12, kJ1, j2(), N(), status);
      EXPECT_EQ(status, 0);
      EXPECT_LT(error_of_wac(), bound);
      EXPECT_TRUE(outside_untouched());
      EXPECT_EQ(out(), "");
      results.push_back(segment_wac());
    }
    for (int n = 0; n < N(); ++n) {
      EXPECT_NEAR(results[1][n], results[0][n], 2 * bound) << n;
      EXPECT_NEAR(results[2][n], results[0][n], 2 * bound) << n;
    }
  }
}

// One small system per rule, run through each solver it concerns.
TEST_F(ColumnSolvers, SharedRulesOnSmallSystems) {
  struct Case {
    const char* what;
    std::function<void()> build;  // after segment(1, 3)
    std::vector<float> expect;    // wac of unknowns 1..3 (kUntouched: unchanged)
    int status;
    std::vector<Solver> solvers;
    bool iterates = true;
  };
  const std::vector<Solver> all = {Solver::GSR, Solver::ADI, Solver::GSM};
  const std::vector<Solver> gauss_seidel = {Solver::GSR, Solver::GSM};
  // Unknown 1 couples to unknown 2, whose value is -1.
  const auto negative_neighbour = [&] {
    equation(1, 2.0f, 3.0f, {{5, 2, 0.5f}});
    equation(2, 1.0f, -1.0f);
    equation(3, 1.0f, 1.0f);
  };
  // Unknown 1 couples to unknown 2 by 15 x 10 = 150, then to unknown 3 by 2 x 1.
  const auto large_sum = [&] {
    equation(1, 1.0f, 200.0f, {{2, 2, 15.0f}, {3, 3, 2.0f}});
    equation(2, 1.0f, 10.0f);
    equation(3, 1.0f, 1.0f);
  };
  const std::vector<Case> cases = {
      {"a zero right-hand side makes no iteration and gives zeros",
       [&] {
         equation(1, 2.0f, 0.0f, {{5, 2, -0.5f}});
         equation(2, 2.0f, 0.0f, {{4, 1, -0.5f}, {5, 3, -0.5f}});
         equation(3, 2.0f, 0.0f, {{4, 2, -0.5f}});
       },
       {0.0f, 0.0f, 0.0f}, 0, all, false},
      {"a result above 5000 becomes 0",
       [&] {
         equation(1, 1.0f, 6000.0f);
         equation(2, 2.0f, 3.0f);
         equation(3, 4.0f, 1.0f);
       },
       {0.0f, 1.5f, 0.25f}, 0, all},
      {"neighbour numbers 0, negative, beyond N or its own contribute nothing",
       [&] {
         equation(1, 2.0f, 3.0f, {{2, 0, 0.5f}, {3, -4, 0.5f}, {4, 4, 0.5f}, {5, 1, 0.5f}});
         equation(2, 1.0f, 1.0f);
         equation(3, 1.0f, 1.0f);
       },
       {1.5f, 1.0f, 1.0f}, 0, all},
      {"a negative neighbour value contributes nothing to a Gauss-Seidel sweep",
       negative_neighbour,
       {1.5f, -1.0f, 1.0f}, 0, gauss_seidel},
      {"ADI takes a negative neighbour value linearly",
       negative_neighbour,
       {1.75f, -1.0f, 1.0f}, 0, {Solver::ADI}},
      {"a coefficient below 1e-4 is no coupling",
       [&] {
         equation(1, 1.0f, 1.0f, {{3, 3, 9e-5f}});
         equation(2, 1.0f, 1.0f);
         equation(3, 1.0f, 1000.0f);
       },
       {1.0f, 1.0f, 1000.0f}, 0, all},
      // 150 exceeds 100, so the sum restarts before 2 x 1 is added.
      {"the running sum of a Gauss-Seidel sweep restarts beyond 100",
       large_sum,
       {198.0f, 10.0f, 1.0f}, 0, gauss_seidel},
      {"ADI sums every coupling",
       large_sum,
       {48.0f, 10.0f, 1.0f}, 0, {Solver::ADI}},
      // Gauss-Seidel starts from b / d wherever |d| >= 1e-4, ADI only where d > 1e-4: here ADI has
      // no start value above 1e-20 and keeps its zeros.
      {"a negative diagonal starts Gauss-Seidel",
       [&] {
         equation(1, -2.0f, 4.0f);
         equation(2, 5e-5f, 1.0f);
       },
       {-2.0f, 0.0f, 0.0f}, 0, gauss_seidel},
      {"a negative diagonal gives ADI no start",
       [&] {
         equation(1, -2.0f, 4.0f);
         equation(2, 5e-5f, 1.0f);
       },
       {0.0f, 0.0f, 0.0f}, 0, {Solver::ADI}, false},
      {"a non-finite coefficient fails instead of giving NaN",
       [&] {
         equation(1, 2.0f, NAN);
         equation(2, 1.0f, 1.0f);
         equation(3, 1.0f, 1.0f);
       },
       {kUntouched, kUntouched, kUntouched}, 2, all},
  };
  for (const Case& c : cases) {
    for (const Solver s : c.solvers) {
      SCOPED_TRACE(std::string(c.what) + ", " + name(s));
      segment(1, 3);
      c.build();
      clear_out();
      const ColumnSolve r = solve(s, 5, kJ1, kJ1, 3, 1e-6f, 100);
      EXPECT_EQ(r.status, c.status);
      for (int n = 1; n <= 3; ++n) EXPECT_EQ(wac_of(n), c.expect[n - 1]) << n;
      if (!c.iterates) {
        EXPECT_EQ(r.iterations, 0);
      }
      if (c.status == 0) {
        EXPECT_EQ(out(), "");
      } else {
        EXPECT_EQ(out().rfind(std::string(" ") + name(s) + " TYPE 2", 0), 0u) << out();
      }
    }
  }
}

TEST_F(ColumnSolvers, MalformedSystemStopsGSRAndGSMWithTheirLine) {
  for (const Solver s : {Solver::GSR, Solver::GSM}) {
    SCOPED_TRACE(name(s));
    manufactured(20, 35);
    wave.col.imat(1, 100) = 99;
    clear_out();
    const ColumnSolve r = solve(s, 17, kJ1, j2(), N(), 1e-6f, 1000);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(out(), std::string(" ") + name(s) + " TYPE 1:" + list_item(17) + "\n");
    for (int n = 1; n <= N(); ++n) ASSERT_EQ(wac_of(n), kUntouched);
  }
}

// The limit reached: status 2, a console line with the column, the sweeps done and the last
// residual, and wac as it was. GSM tests its limit after the sweep and so runs one more.
TEST_F(ColumnSolvers, IterationLimitFailsWithTheLineAndKeepsWac) {
  struct Case {
    Solver s;
    const char* label;
    int sweeps;
  } cases[] = {{Solver::GSR, " GSR TYPE 2:", 3}, {Solver::ADI, " ADI TYPE 2", 3}, {Solver::GSM, " GSM TYPE 2:", 4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(name(c.s));
    manufactured(20, 35);
    clear_out();
    const ColumnSolve r = solve(c.s, 23, kJ1, j2(), N(), 1e-6f, 3);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.iterations, c.sweeps);
    EXPECT_GT(r.resid, 1e-6f);
    EXPECT_EQ(out(), c.label + list_item(23) + list_item(c.sweeps) + list_item(r.resid) + "\n");
    for (int n = 1; n <= N(); ++n) ASSERT_EQ(wac_of(n), kUntouched);
  }
}

// Reaching the tolerance on the last sweep allowed is a success; one sweep fewer is a failure.
// GSM's last allowed sweep is the one after its limit.
TEST_F(ColumnSolvers, ToleranceReachedOnTheLastAllowedSweepIsASuccess) {
  for (const Solver s : {Solver::GSR, Solver::ADI, Solver::GSM}) {
    SCOPED_TRACE(name(s));
    manufactured(20, 35);
    const ColumnSolve free = solve(s, 1, kJ1, j2(), N(), 1e-6f, 100000);
    ASSERT_EQ(free.status, 0);
    ASSERT_GT(free.iterations, 2);
    const std::vector<float> expect = segment_wac();
    const int last = s == Solver::GSM ? free.iterations - 1 : free.iterations;

    manufactured(20, 35);
    const ColumnSolve at_limit = solve(s, 1, kJ1, j2(), N(), 1e-6f, last);
    EXPECT_EQ(at_limit.status, 0);
    EXPECT_EQ(at_limit.iterations, free.iterations);
    EXPECT_EQ(segment_wac(), expect);

    manufactured(20, 35);
    EXPECT_EQ(solve(s, 1, kJ1, j2(), N(), 1e-6f, last - 1).status, 2);
  }
}

// The colour-ordered sweep: the same bits and sweep counts with any thread count, every time,
// also where reflections couple rows of the same parity.
TEST_F(ColumnSolvers, GSRResultDoesNotDependOnTheThreadCount) {
  for (const int rows : {20, 120}) {
    SCOPED_TRACE(rows);
    manufactured(rows, 35);
    const Array1<float> b = wave.col.bvec;
    std::vector<float> first;
    int first_sweeps = -1;
    for (int repeat = 0; repeat < 2; ++repeat) {
      for (const int threads : {1, 2, 4, 8}) {
        omp_set_num_threads(threads);
        wave.col.bvec = b;
        wave.col.wac.fill(kUntouched);
        const ColumnSolve r = column_gsr(wave.col, 1, kJ1, j2(), N(), 1e-6f, 10000);
        ASSERT_EQ(r.status, 0);
        std::vector<float> x(wave.col.xsol.data(), wave.col.xsol.data() + N());
        if (first.empty()) {
          first = x;
          first_sweeps = r.iterations;
          EXPECT_LT(error_of_wac(), 2e-5);
        } else {
          EXPECT_EQ(r.iterations, first_sweeps) << threads << " threads";
          EXPECT_TRUE(x == first) << threads << " threads";
        }
      }
    }
  }
}

}  // namespace
}  // namespace tav::testing
