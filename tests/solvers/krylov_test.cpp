// GMRES and BiCGSTAB with ILUTP preconditioning on a symmetric Poisson system with a storage sink
// and on a non-symmetric convection-diffusion system, and their edge cases.
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "solver_fixture.h"
#include "solvers/solvers_internal.h"

namespace tav::testing_solvers {
namespace {

using Solver = void (*)(int, const FaceArray<float>&, const Array1<float>&, const Array1<float>&,
                        Array1<float>&);

class KrylovTest : public SolverTest, public ::testing::WithParamInterface<int> {
 protected:
  System fixture() { return GetParam() == 0 ? poisson(100, 100, 0.05f) : convection_diffusion(100, 3.0f); }
};

TEST_P(KrylovTest, OneGmresCallReducesTheResidualThousandfold) {
  System s = fixture();
  CSR_PATTERN();
  Array1<float> phi = s.phi;
  const double r0 = residual_norm(s, phi);
  PGMRES(20, s.acoef, s.ap, s.su, phi);
  EXPECT_LE(residual_norm(s, phi), 1.2e-3 * r0);
}

TEST_P(KrylovTest, OneBicgstabCallReducesTheL1ResidualThousandfold) {
  System s = fixture();
  CSR_PATTERN();
  solver.ilufill = 35;
  Array1<float> phi = s.phi;
  const double r0 = residual_l1(s, phi);
  PBICGSTAB(15, s.acoef, s.ap, s.su, phi);
  EXPECT_LT(residual_l1(s, phi), 1e-3 * r0);
}

TEST_P(KrylovTest, RepeatedCallsReachTheDirectSolution) {
  System s = fixture();
  const auto x = direct_solve(s);
  CSR_PATTERN();
  for (Solver solve : {&PGMRES, &PBICGSTAB}) {
    Array1<float> phi = s.phi;
    for (int call = 0; call < 4; ++call) solve(20, s.acoef, s.ap, s.su, phi);
    EXPECT_LT(max_error(phi, x), 1e-4);
  }
}

TEST_P(KrylovTest, SameResultOnRepeatsWithFourThreads) {
  System s = fixture();
  CSR_PATTERN();
  omp_set_num_threads(4);
  for (Solver solve : {&PGMRES, &PBICGSTAB}) {
    Array1<float> a = s.phi, b = s.phi;
    solve(5, s.acoef, s.ap, s.su, a);
    solve(5, s.acoef, s.ap, s.su, b);
    EXPECT_EQ(a, b);
  }
}

// GMRES(3) written as the plain loop of the kernels it is made of, on the calling thread: the
// residual, each basis vector scaled then solved with the factors in force, the operator
// product, modified Gram-Schmidt subtraction by subtraction, the rotations, the back
// substitution and the correction. The team's fused cycles must give its bits.
void reference_gmres(int limit, const System& s, Array1<float>& phi) {
  const int n = grid.ncells;
  Array2<float> V(n, 4);
  std::array<Array1<float>, 3> Z;
  for (Array1<float>& z : Z) z = Array1<float>(grid.ncellsD);
  const auto col = [&](int j) { return &V(1, j); };
  float h[5][4] = {}, cs[4] = {}, sn[4] = {}, g[5] = {};
  float eps = 0.0f, rho = 0.0f;
  for (int cycle = 1; cycle <= limit; ++cycle) {
    for (int i = 1; i <= n; ++i) {
      float nb = 0.0f;
      for (int k = 1; k <= grid.ncface(i); ++k)
        if (grid.cell2cell(i, k) > 0) nb += s.acoef(i, k) * phi(grid.cell2cell(i, k));
      V(i, 1) = (s.su(i) - s.ap(i) * phi(i)) + nb;
    }
    const float q = ordered_sum(1, n, [&](int i) { return V(i, 1) * V(i, 1); });
    const float beta = std::sqrt(q + 1e-15f);
    if (cycle == 1) eps = 0.001f * beta;
    if (std::sqrt(q) <= eps) return;
    float scale = 1.0f / (beta + 1e-15f);
    g[1] = beta;
    int jlast = 0;
    for (int j = 1; j <= 3; ++j) {
      jlast = j;
      AESMAK(n, scale, col(j));
      LU_SOLVE(n, col(j), Z[static_cast<size_t>(j) - 1].data());
      solvers_detail::fv_product(s.acoef, s.ap, Z[static_cast<size_t>(j) - 1], col(j + 1));
      h[1][j] = ADBK(n, col(1), col(j + 1));
      float norm2 = 0.0f;
      for (int k = 1; k <= j; ++k) {
        AESMBPAK(n, -h[k][j], col(k), col(j + 1));
        if (k < j)
          h[k + 1][j] = ADBK(n, col(k + 1), col(j + 1));
        else
          norm2 = ADAK(n, col(j + 1));
      }
      h[j + 1][j] = std::sqrt(norm2 + 1e-15f);
      scale = 1.0f / std::max(h[j + 1][j], 1e-15f);
      for (int k = 1; k <= j - 1; ++k) {
        const float t = h[k][j];
        h[k][j] = cs[k] * t + sn[k] * h[k + 1][j];
        h[k + 1][j] = cs[k] * h[k + 1][j] - sn[k] * t;
      }
      float gamma = std::sqrt(h[j][j] * h[j][j] + h[j + 1][j] * h[j + 1][j]);
      if (gamma == 0.0f) gamma = 1e-15f;
      cs[j] = h[j][j] / gamma;
      sn[j] = h[j + 1][j] / gamma;
      g[j + 1] = -(sn[j] * g[j]);
      g[j] = cs[j] * g[j];
      h[j][j] = cs[j] * h[j][j] + sn[j] * h[j + 1][j];
      rho = std::fabs(g[j + 1]);
      if (!(rho > eps)) break;
    }
    g[jlast] = g[jlast] / h[jlast][jlast];
    for (int k = jlast - 1; k >= 1; --k) {
      float t = 0.0f;
      for (int l = k + 1; l <= jlast; ++l) t += h[k][l] * g[l];
      g[k] = (g[k] - t) / h[k][k];
    }
    for (int i = 1; i <= n; ++i) {
      float t = g[1] * Z[0](i);
      if (jlast >= 2) t += g[2] * Z[1](i);
      if (jlast >= 3) t += g[3] * Z[2](i);
      phi(i) = phi(i) + t;
    }
    if (eps >= rho) return;
  }
}

bool same_bits(const Array1<float>& a, const Array1<float>& b) {
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), sizeof(float) * static_cast<size_t>(a.size())) == 0;
}

// On one factor block (the lead thread sweeps) and on bordered blocks (the team sweeps the
// interiors), for limits of one and of several cycles, with the dummy cells' boundary values
// in the residual, on 1 to 8 threads.
TEST_F(SolverTest, GmresGivesTheBitsOfThePlainLoopOfItsKernels) {
  for (const int side : {40, 150}) {
    System s = convection_diffusion(side, 3.0f);
    for (int i = grid.ncells + 1; i <= grid.ncellsD; ++i) s.phi(i) = 0.1f * static_cast<float>(i % 5);
    for (int i = 1; i <= grid.ncells; ++i) s.phi(i) = 0.01f * std::sin(0.3f * static_cast<float>(i));
    CSR_PATTERN();
    for (const int limit : {1, 6}) {
      SCOPED_TRACE(std::to_string(side) + " x " + std::to_string(side) + ", limit " + std::to_string(limit));
      omp_set_num_threads(1);
      Array1<float> first = s.phi;
      PGMRES(limit, s.acoef, s.ap, s.su, first);  // makes the factors the reference takes
      Array1<float> want = s.phi;
      reference_gmres(limit, s, want);
      EXPECT_TRUE(same_bits(first, want));
      EXPECT_FALSE(same_bits(want, s.phi));
      for (const int t : {2, 4, 8}) {
        omp_set_num_threads(t);
        Array1<float> got = s.phi;
        PGMRES(limit, s.acoef, s.ap, s.su, got);
        EXPECT_TRUE(same_bits(got, want)) << t << " threads";
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Fixtures, KrylovTest, ::testing::Values(0, 1),
                         [](const auto& info) { return info.param == 0 ? "Poisson" : "ConvectionDiffusion"; });

TEST_F(SolverTest, KrylovEdgeCases) {
  System s = poisson(6, 5);
  CSR_PATTERN();
  for (Solver solve : {&PGMRES, &PBICGSTAB}) {
    // Limit 0: the matrix is factorised, phi stays.
    Array1<float> phi = s.phi;
    phi(3) = 0.25f;
    const Array1<float> before = phi;
    solve(0, s.acoef, s.ap, s.su, phi);
    EXPECT_EQ(phi, before);
    // An exact phi (every residual exactly 0) stays.
    Array1<float> one(grid.ncellsD), zero(grid.ncellsD);
    one.fill(1.0f);
    const Array1<float> ap4 = relaxed_diagonal(s.acoef, zero, 1.0f);
    solve(7, s.acoef, ap4, zero, one);
    for (int i = 1; i <= grid.ncellsD; ++i) EXPECT_EQ(one(i), 1.0f);
    // Zero source, zero phi: nothing that is not a number.
    Array1<float> z(grid.ncellsD);
    solve(5, s.acoef, ap4, zero, z);
    for (int i = 1; i <= grid.ncells; ++i) {
      EXPECT_FALSE(is_nan(z(i)));
      EXPECT_LT(std::fabs(z(i)), 1e-12f);
    }
  }
  // A source so large that the offset vanishes and phi exact: BiCGSTAB's first residual is 0.
  Array1<float> big(grid.ncellsD), phi(grid.ncellsD);
  Array1<float> ap = s.ap;
  for (int i = 1; i <= grid.ncells; ++i) {
    ap(i) = 1.0f;
    big(i) = 1e8f;
    phi(i) = 1e8f;
  }
  FaceArray<float> none(grid.ncellsD, grid.nmaxfaces);
  PBICGSTAB(5, none, ap, big, phi);
  for (int i = 1; i <= grid.ncells; ++i) EXPECT_EQ(phi(i), 1e8f);
}

TEST_F(SolverTest, OneCellSystem) {
  cart_cells(1, 1);
  FaceArray<float> a(grid.ncellsD, 4);
  Array1<float> phi(grid.ncellsD), su(grid.ncellsD), ap(1);
  const float coef[5] = {0, 1.0f, 2.0f, 0.5f, 1.5f};
  float want = 3.0f;
  for (int k = 1; k <= 4; ++k) {
    a(1, k) = coef[k];
    phi(grid.cell2cell(1, k)) = static_cast<float>(k);
    want += coef[k] * static_cast<float>(k);
  }
  su(1) = 3.0f;
  ap(1) = 6.0f;
  want /= 6.0f;
  CSR_PATTERN();
  for (Solver solve : {&PGMRES, &PBICGSTAB}) {
    phi(1) = 0.0f;
    solve(3, a, ap, su, phi);
    EXPECT_NEAR(phi(1), want, 1e-6f);
  }
}

// With SOLVE: the default type is GMRES, and a grid without prepared storage still works.
TEST_F(SolverTest, SolveWithKrylovTypes) {
  System s = poisson(20, 20, 0.05f);
  alloc_flow();
  linsys.acoef = s.acoef;
  for (int i = 1; i <= grid.ncells; ++i) linsys.sp(i) = s.sink(i);
  const int limits[6] = {0, 20, 5, 5, 3, 3};
  for (int c = 1; c <= 5; ++c) hydro.iterlim(c) = hydro.iterbase(c) = limits[c];
  for (int type : {4, 3, 5}) {
    hydro.isolver = type;
    flow.pp.fill(0.0f);
    Array1<float> res(grid.ncellsD);
    for (int call = 0; call < 6; ++call) {
      linsys.su = s.su;
      SOLVE(linsys.acoef, linsys.su, linsys.sp, res, flow.pp, 1);
    }
    EXPECT_LT(max_error(flow.pp, s.exact), 1e-4f) << type;
  }
}

}  // namespace
}  // namespace tav::testing_solvers
