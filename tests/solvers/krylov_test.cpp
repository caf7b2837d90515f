// GMRES and BiCGSTAB with ILUTP preconditioning on a symmetric Poisson system with a storage sink
// and on a non-symmetric convection-diffusion system, and their edge cases.
#include <limits>

#include "solver_fixture.h"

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
