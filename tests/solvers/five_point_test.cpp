// The five-point solvers: incomplete-Cholesky CG, incomplete-Cholesky BiCGSTAB and the strongly
// implicit procedure, with their factors, stop rules and divergence signal.
#include "solver_fixture.h"
#include "solvers/solvers_internal.h"

namespace tav::testing_solvers {
namespace {

using Solver = void (*)(int, const FaceArray<float>&, const Array1<float>&, const Array1<float>&,
                        Array1<float>&);

double l1_ratio(const System& s, const Array1<float>& phi) { return residual_l1(s, phi) / residual_l1(s, s.phi); }

TEST_F(SolverTest, IccgOnAStoragePoissonSystem) {
  System s = poisson(64, 64, 0.05f);
  Array1<float> phi = s.phi;
  ICCG5(30, s.acoef, s.ap, s.su, phi);
  EXPECT_LT(l1_ratio(s, phi), 1e-3);
  EXPECT_EQ(run_control.solstatus, STATUS_FAILED);  // untouched: the fixture's initial value
  // At least 16 iterations: no call limited to 15 or fewer ends at the same phi.
  for (int limit = 1; limit <= 15; ++limit) {
    Array1<float> q = s.phi;
    ICCG5(limit, s.acoef, s.ap, s.su, q);
    EXPECT_NE(q, phi) << limit;
  }
  for (int call = 0; call < 3; ++call) ICCG5(30, s.acoef, s.ap, s.su, phi);
  EXPECT_LT(max_error(phi, s.exact), 1e-4f);
  EXPECT_LT(max_error(phi, direct_solve(s)), 1e-4);
}

TEST_F(SolverTest, IccgLimitsZeroAndOne) {
  System s = poisson(8, 8, 0.05f);
  run_control.solstatus = STATUS_CONVERGED;
  Array1<float> phi = s.phi;
  ICCG5(0, s.acoef, s.ap, s.su, phi);
  EXPECT_EQ(phi, s.phi);
  EXPECT_EQ(run_control.solstatus, STATUS_CONVERGED);
  // Limit 1: one preconditioned CG step, which for a zero start is alpha M^-1 r.
  ICCG5(1, s.acoef, s.ap, s.su, phi);
  Array1<float> two = s.phi;
  ICCG5(2, s.acoef, s.ap, s.su, two);
  EXPECT_NE(phi, s.phi);
  EXPECT_NE(phi, two);
  EXPECT_LT(l1_ratio(s, phi), 1.0);
}

TEST_F(SolverTest, ExactStartStaysUnchanged) {
  System s = poisson(6, 6);
  Array1<float> zero(grid.ncellsD), one(grid.ncellsD);
  one.fill(1.0f);  // every residual (0 + 4 * 1) - 4 * 1 is exactly 0
  for (Solver solve : {&ICCG5, &ICCGSTAB5, &SIP5}) {
    Array1<float> phi = one;
    solve(9, s.acoef, s.ap, zero, phi);
    EXPECT_EQ(phi, one);
  }
  EXPECT_TRUE(console_.text().empty()) << console_.text();  // ICCGSTAB5 converged at once: no line
}

// A negative-definite system: the residual grows at once (to values that are no longer numbers
// within a few iterations).
TEST_F(SolverTest, DivergenceIsReportedThroughSolve) {
  System s = poisson(10, 10, -3.0f);  // ap = 4 - 12 < 0
  run_control.solstatus = STATUS_ITERATING;
  Array1<float> once = s.phi;
  ICCG5(1, s.acoef, s.ap, s.su, once);  // already in the first iteration
  EXPECT_EQ(run_control.solstatus, STATUS_FAILED);
  for (Solver solve : {&ICCG5, &SIP5}) {
    run_control.solstatus = STATUS_ITERATING;
    Array1<float> phi = s.phi;
    solve(20, s.acoef, s.ap, s.su, phi);
    EXPECT_EQ(run_control.solstatus, STATUS_FAILED);
  }
  alloc_flow();
  SOLVER_INIT();  // the grid can take the five-point types
  linsys.acoef = s.acoef;
  hydro.relax(1) = 1.0f;
  for (int type : {6, 7}) {
    hydro.isolver = type;
    hydro.iterlim(1) = 20;
    run_control.solstatus = STATUS_CONVERGED;
    linsys.su = s.su;
    flow.pp.fill(0.0f);
    Array1<float> res(grid.ncellsD);
    SOLVE(linsys.acoef, linsys.su, s.sink, res, flow.pp, 1);
    EXPECT_EQ(run_control.solstatus, STATUS_FAILED) << type;
  }
}

TEST_F(SolverTest, IccgstabOnConvectionDiffusion) {
  System s = convection_diffusion(64, 1.0f);
  Array1<float> phi = s.phi;
  ICCGSTAB5(30, s.acoef, s.ap, s.su, phi);
  EXPECT_LT(l1_ratio(s, phi), 1e-3);
  EXPECT_TRUE(console_.text().empty());
  phi = s.phi;
  ICCGSTAB5(5, s.acoef, s.ap, s.su, phi);
  const auto lines = console_lines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].rfind(" niter=           6 ,resn= ", 0), 0u) << lines[0];
  EXPECT_NE(lines[0].find(" resm= "), std::string::npos);
  console_.clear();
  phi = s.phi;
  ICCGSTAB5(0, s.acoef, s.ap, s.su, phi);
  EXPECT_EQ(phi, s.phi);
  EXPECT_EQ(console_lines().at(0).rfind(" niter=           1 ,resn= ", 0), 0u);
  // A system without couplings is solved exactly by its preconditioner: one iteration, no line.
  console_.clear();
  FaceArray<float> none(grid.ncellsD, 4);
  phi = s.phi;
  ICCGSTAB5(5, none, s.ap, s.su, phi);
  EXPECT_TRUE(console_.text().empty());
}

TEST_F(SolverTest, SipConvergesOnBothFixtures) {
  for (int which = 0; which < 2; ++which) {
    System s = which == 0 ? poisson(64, 64, 0.05f) : convection_diffusion(64, 1.0f);
    Array1<float> phi = s.phi;
    for (int call = 0; call < 20; ++call) SIP5(30, s.acoef, s.ap, s.su, phi);
    EXPECT_LT(max_error(phi, direct_solve(s)), 1e-4) << which;
  }
}

TEST_F(SolverTest, SipWithManyDummyCells) {
  // 250 x 250 cells have exactly 1000 dummy cells; one more (unreferenced) makes 1001.
  System s = poisson(250, 250, 0.05f);
  ASSERT_EQ(grid.ncellsD - grid.ncells, 1000);
  Array1<float> a = s.phi;
  SIP5(6, s.acoef, s.ap, s.su, a);
  grid.ncellsD += 1;
  FaceArray<float> acoef(grid.ncellsD, 4);
  for (int i = 1; i <= grid.ncells; ++i)
    for (int k = 1; k <= 4; ++k) acoef(i, k) = s.acoef(i, k);
  Array1<float> b(grid.ncellsD), su(grid.ncellsD);
  for (int i = 1; i <= grid.ncells; ++i) su(i) = s.su(i);
  omp_set_num_threads(4);
  SIP5(6, acoef, s.ap, su, b);
  for (int i = 1; i <= grid.ncells; ++i) ASSERT_EQ(a(i), b(i)) << i;
}

// Hand-computed factors of a 2 x 2 grid with distinct coefficients.
TEST_F(SolverTest, FactorsOfATwoByTwoSystem) {
  cart_cells(2, 2);
  FaceArray<float> a(grid.ncellsD, 4);
  Array1<float> ap(4);
  for (int i = 1; i <= 4; ++i) {
    for (int k = 1; k <= 4; ++k) a(i, k) = 0.5f + 0.25f * static_cast<float>(k) + 0.1f * static_cast<float>(i);
    ap(i) = 6.0f + static_cast<float>(i);
  }
  // DIC: cell 1 has dummy west and south neighbours, so its pivot is ap_1.
  Array1<float> d(grid.ncellsD);
  solvers_detail::iccg_factorise(a, ap, d);
  EXPECT_EQ(d(1), 1.0f / ap(1));
  EXPECT_EQ(d(2), 1.0f / (ap(2) - a(2, 4) * a(2, 4) * d(1)));
  EXPECT_EQ(d(3), 1.0f / (ap(3) - a(3, 3) * a(3, 3) * d(1)));
  EXPECT_EQ(d(4), 1.0f / (ap(4) - a(4, 4) * a(4, 4) * d(3) - a(4, 3) * a(4, 3) * d(2)));

  solvers_detail::SipFactors f;
  for (Array1<float>* x : {&f.ls, &f.lw, &f.lp, &f.ue, &f.un}) x->resize(grid.ncellsD);
  solvers_detail::sip_factorise(a, ap, f);
  const float al = 0.92f;
  // Cell 1: no lower neighbours.
  EXPECT_EQ(f.ls(1), -a(1, 3));
  EXPECT_EQ(f.lw(1), -a(1, 4));
  EXPECT_EQ(f.lp(1), 1.0f / ap(1));
  EXPECT_EQ(f.un(1), -a(1, 1) * f.lp(1));
  EXPECT_EQ(f.ue(1), -a(1, 2) * f.lp(1));
  // Cell 4: west neighbour 3, south neighbour 2.
  const float ls = -a(4, 3) / (1.0f + al * f.ue(2));
  const float lw = -a(4, 4) / (1.0f + al * f.un(3));
  const float p1 = al * lw * f.un(3), p2 = al * ls * f.ue(2);
  const float lp = 1.0f / (ap(4) + p1 + p2 - ls * f.un(2) - lw * f.ue(3));
  EXPECT_EQ(f.ls(4), ls);
  EXPECT_EQ(f.lw(4), lw);
  EXPECT_EQ(f.lp(4), lp);
  EXPECT_EQ(f.un(4), (-a(4, 1) - p1) * lp);
  EXPECT_EQ(f.ue(4), (-a(4, 2) - p2) * lp);
}

}  // namespace
}  // namespace tav::testing_solvers
