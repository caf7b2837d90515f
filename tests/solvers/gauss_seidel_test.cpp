// Gauss-Seidel and SOR sweeps on a 32 x 32 Dirichlet Poisson problem: convergence to the
// manufactured solution and the asymptotic error reduction per sweep, which theory gives as
// cos^2(pi/33) for Gauss-Seidel and as ((w mu + sqrt(w^2 mu^2 - 4(w - 1)))/2)^2, mu = cos(pi/33),
// for SOR below the optimal factor.
#include <cstring>
#include <functional>

#include "solver_fixture.h"

namespace tav::testing_solvers {
namespace {

using Sweep = std::function<void(int, const FaceArray<float>&, const Array1<float>&,
                                 const Array1<float>&, Array1<float>&)>;

class GaussSeidelTest : public SolverTest {
 protected:
  void SetUp() override {
    SolverTest::SetUp();
    sys_ = poisson(32, 32);
  }
  // Error reduction per sweep between sweeps k0 and k1, measured against the converged solution
  // of the single-precision system (so that rounding of u* does not set a floor).
  double rate(const Sweep& sweep, int k0, int k1) {
    Array1<float> ref = sys_.phi;
    sweep(4000, sys_.acoef, sys_.ap, sys_.su, ref);
    auto err = [&](const Array1<float>& phi) {
      double e = 0.0;
      for (int i = 1; i <= grid.ncells; ++i) e = std::max(e, std::fabs(static_cast<double>(phi(i)) - ref(i)));
      return e;
    };
    Array1<float> phi = sys_.phi;
    sweep(k0, sys_.acoef, sys_.ap, sys_.su, phi);
    const double e0 = err(phi);
    sweep(k1 - k0, sys_.acoef, sys_.ap, sys_.su, phi);
    const double e1 = err(phi);
    EXPECT_GT(e1, 1e-4 * e0) << "converged too far for a rate";
    return std::pow(e1 / e0, 1.0 / (k1 - k0));
  }
  System sys_;
};

TEST_F(GaussSeidelTest, ConvergesToTheManufacturedSolution) {
  Array1<float> phi = sys_.phi;
  GAUSS_SEIDEL(3000, sys_.acoef, sys_.ap, sys_.su, phi);
  EXPECT_LT(max_error(phi, sys_.exact), 1e-4f);
  // Dummy cells are read, never written.
  for (int i = grid.ncells + 1; i <= grid.ncellsD; ++i) EXPECT_EQ(phi(i), 0.0f);
}

TEST_F(GaussSeidelTest, ErrorReductionPerSweepMatchesTheory) {
  const double gs = rate([](auto&&... a) { GAUSS_SEIDEL(a...); }, 200, 400);
  EXPECT_NEAR(gs, 0.99096, 0.001);
  const double sor = rate([](int l, auto&&... a) { GAUSS_SEIDEL_SOR(l, 1.8f, a...); }, 40, 100);
  EXPECT_NEAR(sor, 0.898, 0.01);
}

TEST_F(GaussSeidelTest, SorWithFactorOneIsGaussSeidelBitwise) {
  Array1<float> a = sys_.phi, b = sys_.phi;
  GAUSS_SEIDEL(37, sys_.acoef, sys_.ap, sys_.su, a);
  GAUSS_SEIDEL_SOR(37, 1.0f, sys_.acoef, sys_.ap, sys_.su, b);
  EXPECT_EQ(std::memcmp(a.data(), b.data(), sizeof(float) * a.size()), 0);
}

TEST_F(GaussSeidelTest, LimitsBelowOneDoNothing) {
  for (int limit : {0, -3}) {
    Array1<float> phi = sys_.phi;
    phi(5) = 7.0f;
    const Array1<float> before = phi;
    GAUSS_SEIDEL(limit, sys_.acoef, sys_.ap, sys_.su, phi);
    GAUSS_SEIDEL_SOR(limit, 1.5f, sys_.acoef, sys_.ap, sys_.su, phi);
    GS(limit, sys_.acoef, sys_.ap, sys_.su, phi);
    SOR(limit, 1.5f, sys_.acoef, sys_.ap, sys_.su, phi);
    SGS(limit + 1, sys_.acoef, sys_.ap, sys_.su, phi);  // one sweep: no double sweep
    SSOR(limit + 1, 1.5f, sys_.acoef, sys_.ap, sys_.su, phi);
    SSORAC(limit + 1, sys_.acoef, sys_.ap, sys_.su, phi);
    EXPECT_EQ(phi, before);
  }
}

TEST_F(GaussSeidelTest, VariantsOnOneThread) {
  // GS takes the same cells in the same order as GAUSS_SEIDEL, only in blocks.
  Array1<float> a = sys_.phi, b = sys_.phi;
  GAUSS_SEIDEL(9, sys_.acoef, sys_.ap, sys_.su, a);
  GS(9, sys_.acoef, sys_.ap, sys_.su, b);
  EXPECT_EQ(a, b);
  a = sys_.phi;
  b = sys_.phi;
  GAUSS_SEIDEL_SOR(9, 1.3f, sys_.acoef, sys_.ap, sys_.su, a);
  SOR(9, 1.3f, sys_.acoef, sys_.ap, sys_.su, b);
  EXPECT_EQ(a, b);
  // The first double sweep of SSORAC (factor 1) is a double sweep of SGS.
  a = sys_.phi;
  b = sys_.phi;
  SGS(2, sys_.acoef, sys_.ap, sys_.su, a);
  SSORAC(3, sys_.acoef, sys_.ap, sys_.su, b);
  EXPECT_EQ(a, b);
  // The symmetric variants converge.
  for (int which = 0; which < 3; ++which) {
    Array1<float> phi = sys_.phi;
    if (which == 0) SGS(3000, sys_.acoef, sys_.ap, sys_.su, phi);
    if (which == 1) SSOR(600, 1.7f, sys_.acoef, sys_.ap, sys_.su, phi);
    if (which == 2) SSORAC(600, sys_.acoef, sys_.ap, sys_.su, phi);
    EXPECT_LT(max_error(phi, sys_.exact), 1e-4f) << which;
  }
}

// Run under a thread-sanitizer build too: the sweeps share phi between threads.
TEST_F(GaussSeidelTest, SweepsOnFourThreadsStillConverge) {
  omp_set_num_threads(4);
  Array1<float> phi = sys_.phi;
  GAUSS_SEIDEL(3000, sys_.acoef, sys_.ap, sys_.su, phi);
  EXPECT_LT(max_error(phi, sys_.exact), 1e-4f);
  phi = sys_.phi;
  GAUSS_SEIDEL_SOR(600, 1.8f, sys_.acoef, sys_.ap, sys_.su, phi);
  EXPECT_LT(max_error(phi, sys_.exact), 1e-4f);
  phi = sys_.phi;
  SSOR(600, 1.7f, sys_.acoef, sys_.ap, sys_.su, phi);
  EXPECT_LT(max_error(phi, sys_.exact), 1e-4f);
  phi = sys_.phi;
  GS(3000, sys_.acoef, sys_.ap, sys_.su, phi);
  EXPECT_LT(max_error(phi, sys_.exact), 1e-4f);
}

}  // namespace
}  // namespace tav::testing_solvers
