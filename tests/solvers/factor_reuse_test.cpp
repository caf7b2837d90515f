// The renewal rule of the equations' ILUTP factors through SOLVE: each equation keeps its own
// factors between solves and renews them after renew_factors(), after a slow or failed solve,
// and takes held factors of the very same matrix instead of factorising it again.
#include <cmath>

#include "solver_fixture.h"

namespace tav::testing_solvers {
namespace {

class FactorReuse : public SolverTest {
 protected:
  void SetUp() override {
    SolverTest::SetUp();
    base_ = poisson(30, 30, 0.05f);
    alloc_flow();
    // GMRES without relaxation, so that SOLVE solves the system as given.
    hydro.isolver = SOLVER_GMRES;
    hydro.relax.fill(1.0f);
    for (int c = 1; c <= 5; ++c) hydro.iterlim(c) = hydro.iterbase(c) = 20;
    CSR_PATTERN();
  }
  // One SOLVE of equation `code` on s (its source copied, phi from 0); the residual norm
  // reduction it reached.
  double solve(const System& s, int code) {
    Array1<float> su = s.su, res(grid.ncells), phi = s.phi;
    SOLVE(s.acoef, su, s.sink, res, phi, code);
    return residual_norm(s, phi) / residual_norm(s, s.phi);
  }
  // The base system with every coefficient scaled by (1 + eps * pattern): another matrix.
  System perturbed(float eps) const {
    System s = base_;
    for (int i = 1; i <= grid.ncells; ++i)
      for (int k = 1; k <= grid.ncface(i); ++k) s.acoef(i, k) *= 1.0f + eps * static_cast<float>((i + k) % 5);
    s.ap = relaxed_diagonal(s.acoef, s.sink, 1.0f);
    return s;
  }
  static const CSR_STORAGE::EquationFactors& use(int code) { return csr.use[static_cast<size_t>(code)]; }
  System base_;
};

TEST_F(FactorReuse, EachEquationKeepsItsOwnFactorsUntilRenewed) {
  ASSERT_EQ(hydro.relax(2), hydro.relax(3));  // u and v relax alike: the same matrix for both
  renew_factors();
  EXPECT_LT(solve(base_, 1), 2e-3);
  EXPECT_EQ(csr.factorisations, 1);
  const System other = perturbed(0.2f);
  EXPECT_LT(solve(other, 2), 2e-3);
  EXPECT_EQ(csr.factorisations, 2);
  // v's matrix is u's, bit for bit: v takes u's factors instead of making the same again.
  EXPECT_LT(solve(other, 3), 2e-3);
  EXPECT_EQ(csr.factorisations, 2);
  EXPECT_EQ(use(3).slot, use(2).slot);
  EXPECT_EQ(use(3).renewals, 1);

  // Later solves of a nearby matrix keep each equation's factors (equation 2's did not replace
  // equation 1's), and still converge.
  const System near = perturbed(0.01f);
  for (int code : {1, 2, 3}) EXPECT_LT(solve(near, code), 2e-3) << code;
  EXPECT_EQ(csr.factorisations, 2);
  for (int code : {1, 2, 3}) EXPECT_FALSE(use(code).renew) << code;

  // A new step renews all three; u leaves the slot it shared with v, whose factors stay, and v
  // then takes u's new ones again.
  renew_factors();
  const Array1<float> held = csr.factors[static_cast<size_t>(use(3).slot)].luval;
  EXPECT_LT(solve(near, 2), 2e-3);
  EXPECT_EQ(csr.factorisations, 3);
  EXPECT_NE(use(2).slot, use(3).slot);
  EXPECT_EQ(csr.factors[static_cast<size_t>(use(3).slot)].luval, held);
  EXPECT_LT(solve(near, 3), 2e-3);
  EXPECT_EQ(csr.factorisations, 3);
  EXPECT_EQ(use(3).slot, use(2).slot);
  // The pressure equation's matrix is now theirs too.
  EXPECT_LT(solve(near, 1), 2e-3);
  EXPECT_EQ(csr.factorisations, 3);
  EXPECT_EQ(use(1).slot, use(2).slot);
  for (int code : {1, 2, 3}) EXPECT_EQ(use(code).renewals, 2) << code;
}

// Renewal gives exactly the bits of a factorisation at every solve; reuse converges as well but
// to other last bits.
TEST_F(FactorReuse, RenewedFactorsAreThoseOfAFreshFactorisation) {
  const System near = perturbed(0.01f);
  auto phi_of = [&](bool renew_first) {
    csr = CSR_STORAGE{};
    CSR_PATTERN();
    renew_factors();
    solve(base_, 1);
    if (renew_first) renew_factors();
    Array1<float> su = near.su, res(grid.ncells), phi = near.phi;
    SOLVE(near.acoef, su, near.sink, res, phi, 1);
    return phi;
  };
  // No equation: factorised for this matrix.
  Array1<float> fresh = near.phi;
  csr = CSR_STORAGE{};
  CSR_PATTERN();
  PGMRES(20, near.acoef, relaxed_diagonal(near.acoef, near.sink, 1.0f), near.su, fresh);
  EXPECT_EQ(phi_of(true), fresh);
  EXPECT_NE(phi_of(false), fresh);
}

// A solve with kept factors that needs more than twice the iterations of the renewal's solve,
// or does not reach its tolerance, renews at the next solve; the renewal's own solve counts as
// its base.
TEST_F(FactorReuse, SlowOrFailedSolvesRenewAtTheNextSolve) {
  renew_factors();
  solve(base_, 1);
  const int base_iters = use(1).renewal_iters;
  ASSERT_GT(base_iters, 0);
  EXPECT_FALSE(use(1).renew);
  // A far matrix (coefficients up to 5x the base's, unsymmetric) with the base's factors.
  const System far = perturbed(1.0f);
  solve(far, 1);
  EXPECT_TRUE(use(1).renew);
  const long f = csr.factorisations;
  EXPECT_LT(solve(far, 1), 2e-3);
  EXPECT_EQ(csr.factorisations, f + 1);
  EXPECT_FALSE(use(1).renew);

  // No convergence within the limit, even with fresh factors: the next solve renews.
  hydro.iterlim(1) = 1;
  hydro.iterbase(1) = 1;
  solver.ilufill = 1;  // weak factors, and new settings: renewed at once
  const long g = csr.factorisations;
  EXPECT_GT(solve(far, 1), 1e-3);
  EXPECT_EQ(csr.factorisations, g + 1);
  EXPECT_TRUE(use(1).renew);
}

// Factors made ahead on a side thread stand in for the renewal only when their matrix is the
// one solved, bit for bit: then the solve gives the bits of a factorisation in place; a guess
// that differs (one coefficient by one unit in the last place) is dropped and the matrix
// factorised as usual. Either way the solve's result is that of a renewal.
TEST_F(FactorReuse, FactorsMadeAheadServeOnlyTheirOwnMatrix) {
  solver.factorsahead = 1;
  solver.aheadminrows = 0;
  const System near = perturbed(0.01f);
  auto phi_of = [&](const System* guess) {
    csr = CSR_STORAGE{};
    CSR_PATTERN();
    renew_factors();
    if (guess) {
      EXPECT_TRUE(factors_ahead_wanted(1));
      factorise_ahead(1, guess->acoef, guess->sink);
    }
    Array1<float> su = near.su, res(grid.ncells), phi = near.phi;
    SOLVE(near.acoef, su, near.sink, res, phi, 1);
    EXPECT_EQ(csr.factorisations, 1);
    return phi;
  };
  const Array1<float> plain = phi_of(nullptr);
  EXPECT_EQ(phi_of(&near), plain);
  EXPECT_EQ(csr.ahead_taken, 1);
  EXPECT_EQ(csr.ahead_missed, 0);
  System off = near;
  off.acoef(17, 2) = std::nextafter(off.acoef(17, 2), 1e9f);
  EXPECT_EQ(phi_of(&off), plain);
  EXPECT_EQ(csr.ahead_taken, 0);
  EXPECT_EQ(csr.ahead_missed, 1);

  // Nothing is due once the equation has renewed, nor with the side thread turned off.
  EXPECT_FALSE(factors_ahead_wanted(1));
  renew_factors();
  solver.factorsahead = 0;
  EXPECT_FALSE(factors_ahead_wanted(1));
}

}  // namespace
}  // namespace tav::testing_solvers
