// Shared set-up of the solver tests: a captured console, fresh hydrodynamic and solver settings,
// one thread, and Poisson-like systems on Cartesian grids.
#pragma once

#include <gtest/gtest.h>
#include <omp.h>

#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "core/console.h"
#include "hydro/hydro.h"
#include "services/run_records.h"
#include "solvers/solvers.h"
#include "support/console.h"
#include "support/grids.h"

namespace tav::testing_solvers {

using namespace support;

// A system ap phi = sum acoef phi_nb + su on the active cells, with its exact solution.
struct System {
  FaceArray<float> acoef;
  Array1<float> ap, su, sink, phi, exact;
};

// Relaxed diagonal as SOLVE forms it.
inline Array1<float> relaxed_diagonal(const FaceArray<float>& acoef, const Array1<float>& sink, float alpha) {
  Array1<float> ap(grid.ncells);
  for (int i = 1; i <= grid.ncells; ++i) {
    float s = 0.0f;
    for (int k = 1; k <= grid.ncface(i); ++k) s += acoef(i, k);
    ap(i) = (s - sink(i)) * (1.0f / alpha);
  }
  return ap;
}

// su = A u* for the given coefficients, sink and boundary values (phi at the dummy cells), so
// that u* solves the system up to rounding; phi starts at 0 on the active cells.
inline void manufacture(System& s, float (*ustar)(float x, float y)) {
  const int n = grid.ncells, nd = grid.ncellsD;
  s.exact.resize(nd);
  for (int i = 1; i <= n; ++i) s.exact(i) = ustar(grid.x(i), grid.y(i));
  for (int i = n + 1; i <= nd; ++i) s.exact(i) = s.phi(i);
  s.ap = relaxed_diagonal(s.acoef, s.sink, 1.0f);
  s.su.resize(nd);
  for (int i = 1; i <= n; ++i) {
    double r = static_cast<double>(s.ap(i)) * s.exact(i);
    for (int k = 1; k <= grid.ncface(i); ++k) {
      const int nb = grid.cell2cell(i, k);
      if (nb > 0) r -= static_cast<double>(s.acoef(i, k)) * s.exact(nb);
    }
    s.su(i) = static_cast<float>(r);
  }
  for (int i = 1; i <= n; ++i) s.phi(i) = 0.0f;
}

// Five-point Poisson system on an ni x nj Cartesian grid: acoef 1 on every face, boundary
// values 0, a storage sink sp = -sink_factor * sum acoef, manufactured solution u*.
inline float smooth_ustar(float x, float y) {
  return std::sin(0.1f * x + 0.3f) * std::cos(0.07f * y) + 0.01f * x;
}
// A system with zero coefficients on an ni x nj Cartesian grid; `face` sets the coefficients
// and the sink of cell i.
template <typename Face>
System cartesian_system(int ni, int nj, Face face) {
  cart_cells(ni, nj);
  System s;
  const int nd = grid.ncellsD;
  s.acoef.resize(nd, grid.nmaxfaces);
  s.sink.resize(nd);
  s.phi.resize(nd);
  for (int i = 1; i <= grid.ncells; ++i) face(s, i);
  manufacture(s, smooth_ustar);
  return s;
}
inline System poisson(int ni, int nj, float sink_factor = 0.0f) {
  return cartesian_system(ni, nj, [=](System& s, int i) {
    for (int k = 1; k <= grid.ncface(i); ++k) s.acoef(i, k) = 1.0f;
    s.sink(i) = -sink_factor * static_cast<float>(grid.ncface(i));
  });
}

// Non-symmetric convection-diffusion on an n x n grid: diffusion 1 per face plus upwinded
// convection of strength `peclet` towards +x and +y; boundary values 0.
inline System convection_diffusion(int n, float peclet) {
  return cartesian_system(n, n, [=](System& s, int i) {
    s.acoef(i, 1) = 1.0f;                  // north: downstream
    s.acoef(i, 2) = 1.0f;                  // east: downstream
    s.acoef(i, 3) = 1.0f + peclet;         // south: upstream
    s.acoef(i, 4) = 1.0f + 0.5f * peclet;  // west: upstream
  });
}

inline float max_error(const Array1<float>& phi, const Array1<float>& exact) {
  float e = 0.0f;
  for (int i = 1; i <= grid.ncells; ++i) e = std::max(e, std::fabs(phi(i) - exact(i)));
  return e;
}

// su - A phi at cell i, in double.
inline double residual_at(const System& s, const Array1<float>& phi, int i) {
  double r = s.su(i) - static_cast<double>(s.ap(i)) * phi(i);
  for (int k = 1; k <= grid.ncface(i); ++k) {
    const int nb = grid.cell2cell(i, k);
    if (nb > 0) r += static_cast<double>(s.acoef(i, k)) * phi(nb);
  }
  return r;
}
// ||su - A phi||_2 and the L1 residual sum over the active cells.
inline double residual_norm(const System& s, const Array1<float>& phi) {
  double q = 0.0;
  for (int i = 1; i <= grid.ncells; ++i) q += residual_at(s, phi, i) * residual_at(s, phi, i);
  return std::sqrt(q);
}
inline double residual_l1(const System& s, const Array1<float>& phi) {
  double q = 0.0;
  for (int i = 1; i <= grid.ncells; ++i) q += std::fabs(residual_at(s, phi, i));
  return q;
}

// The exact solution of the single-precision system, by banded Gaussian elimination in double
// (the fixtures are diagonally dominant: no pivoting needed). Cartesian numbering bounds the
// band by ni.
inline std::vector<double> direct_solve(const System& s) {
  const int n = grid.ncells, bw = std::max(grid.ni, 1);
  const int width = 2 * bw + 1;
  std::vector<double> band(static_cast<size_t>(n) * width, 0.0), rhs(static_cast<size_t>(n) + 1);
  auto at = [&](int i, int j) -> double& { return band[static_cast<size_t>(i - 1) * width + (j - i + bw)]; };
  for (int i = 1; i <= n; ++i) {
    at(i, i) = s.ap(i);
    double b = s.su(i);
    for (int k = 1; k <= grid.ncface(i); ++k) {
      const int nb = grid.cell2cell(i, k);
      if (nb < 1) continue;
      if (nb <= n)
        at(i, nb) -= s.acoef(i, k);
      else
        b += static_cast<double>(s.acoef(i, k)) * s.phi(nb);
    }
    rhs[static_cast<size_t>(i)] = b;
  }
  for (int k = 1; k <= n; ++k)
    for (int i = k + 1; i <= std::min(n, k + bw); ++i) {
      const double m = at(i, k) / at(k, k);
      if (m == 0.0) continue;
      for (int j = k; j <= std::min(n, k + bw); ++j) at(i, j) -= m * at(k, j);
      rhs[static_cast<size_t>(i)] -= m * rhs[static_cast<size_t>(k)];
    }
  std::vector<double> x(static_cast<size_t>(n) + 1);
  for (int i = n; i >= 1; --i) {
    double b = rhs[static_cast<size_t>(i)];
    for (int j = i + 1; j <= std::min(n, i + bw); ++j) b -= at(i, j) * x[static_cast<size_t>(j)];
    x[static_cast<size_t>(i)] = b / at(i, i);
  }
  return x;
}

inline double max_error(const Array1<float>& phi, const std::vector<double>& x) {
  double e = 0.0;
  for (int i = 1; i <= grid.ncells; ++i) e = std::max(e, std::fabs(phi(i) - x[static_cast<size_t>(i)]));
  return e;
}

class SolverTest : public ::testing::Test {
 protected:
  void SetUp() override {
    diag_reset();
    saved_threads_ = omp_get_max_threads();
    omp_set_num_threads(1);
    run_control = RUN_CONTROL{};
    HYDRO_DEFAULT();
    SOLVER_DEFAULT();
    csr = CSR_STORAGE{};
  }
  void TearDown() override {
    omp_set_num_threads(saved_threads_);
    diag_reset();
  }
  std::vector<std::string> console_lines() const { return console_.lines(); }
  int count_lines(const std::string& needle) const {
    int n = 0;
    for (const auto& l : console_lines()) n += l.find(needle) != std::string::npos ? 1 : 0;
    return n;
  }
  // Flow state and linear-system arrays for the current grid, every cell wet.
  void alloc_flow() {
    HYDRO_ALLOC(grid.ncellsD, grid.nmaxfaces);
    flow.iwet.fill(1);
  }

  ConsoleCapture console_;
  int saved_threads_ = 1;
};

}  // namespace tav::testing_solvers
