// The salinity step: the coefficient build, the scheme and deferred correction each advection
// code takes, the outer iterations with their lines, the report, and the same bits on any
// number of threads.
#include <gtest/gtest.h>
#include <omp.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "boundary/boundary_records.h"
#include "core/console.h"
#include "core/fortran_format.h"
#include "core/parallel.h"
#include "grid/grid.h"
#include "hydro/hydro.h"
#include "hydro/linsys.h"
#include "numerics/advection.h"
#include "numerics/der_lib.h"
#include "processes/processes.h"
#include "services/run_records.h"
#include "solvers/solvers.h"
#include "support/console.h"
#include "support/grids.h"
#include "support/scratch.h"

namespace tav {
namespace {

bool same_bits(const Array1<float>& a, const Array1<float>& b) {
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), sizeof(float) * a.size()) == 0;
}

class SalTransport : public ::testing::Test {
 protected:
  void SetUp() override {
    saldata = SAL_DATA{};
    bnd = BC_RECORDS{};
    tidegates = TIDE_GATE_DATA{};
    weirs = WEIR_DATA{};
    culverts = CULVERT_DATA{};
    mounds = RUBBLE_MOUND_DATA{};
    flow_time = FLOW_TIME{};
    run_control = RUN_CONTROL{};
    HYDRO_DEFAULT();
    SOLVER_DEFAULT();
    hydro.isolver = SOLVER_GAUSS_SEIDEL;
    hydro.iterlim(5) = 15;
    diag_set_path(dir.path("TAV_DIAG.txt"));
  }
  void TearDown() override {
    saldata = SAL_DATA{};
    grid = GRID_DATA{};
    restore_startup_threads();
    diag_reset();
  }
  std::string log() const { return dir.read("TAV_DIAG.txt"); }

  // The flow of a finished step on the grid as it stands: every cell wet, depths, eddy
  // viscosity and face fluxes that differ from cell to cell and face to face (the fluxes of a
  // face the same from both sides, with opposite signs), and a curved salinity profile.
  void state() {
    support::numerics_state();
    LINSYS_ALLOC(grid.ncellsD, grid.nmaxfaces);
    FLOW_STATE& f = flow;
    const int nd = grid.ncellsD;
    f.h1.resize(nd);
    f.h2.resize(nd);
    for (int i = 1; i <= nd; ++i) {
      const float fi = static_cast<float>(i);
      f.h1(i) = 1.0f + 0.01f * fi;
      f.h2(i) = 1.1f - 0.005f * fi;
    }
    for (int i = 1; i <= grid.ncells; ++i) {
      for (int k = 1; k <= grid.ncface(i); ++k) {
        const int nb = grid.cell2cell(i, k);
        f.visk(i, k) = 0.02f + 0.001f * static_cast<float>((i + nb) % 7);
        f.hk(i, k) = 0.5f * (f.h1(i) + f.h1(nb));
        // East-west faces carry a current to the east, north-south ones a weaker one north.
        const int d = grid.idirface(i, k);
        const float q = (d == 2 || d == 4) ? 0.3f + 0.01f * static_cast<float>(static_cast<int>(grid.y(i)) % 3) : 0.05f;
        f.flux(i, k) = (d == 2 || d == 1) ? q : -q;
      }
    }
    SAL_DATA& s = saldata;
    s.sal_on = true;
    for (Array1<float>* a : {&s.sal, &s.sal1, &s.sal2, &s.susal, &s.dsalx, &s.dsaly, &s.rsal}) {
      a->resize(nd);
      a->fill(0.0f);
    }
    for (Array1<float>* a : {&s.salrem, &s.salrem2}) {
      a->resize(grid.ncells);
      a->fill(0.0f);
    }
    for (int i = 1; i <= nd; ++i) {
      // A curved profile: a plain step would leave the bounded schemes at upwind.
      const float r = grid.x(i) / grid.x(grid.ncells);
      s.sal1(i) = 30.0f + 4.0f * r * r + 0.5f * grid.y(i) / grid.y(grid.ncells);
      s.sal2(i) = s.sal1(i) - 0.1f;
      s.sal(i) = s.sal1(i);
    }
    flow_time.dt = 2.0f;
    flow_time.iorder = 1;
  }

  // The state above closed off: the dummy cells dry and no flux through the walls.
  void closed_state() {
    state();
    for (int i = 1; i <= grid.ncells; ++i)
      for (int k = 1; k <= grid.ncface(i); ++k)
        if (grid.cell2cell(i, k) > grid.ncells) flow.flux(i, k) = 0.0f;
    for (int i = grid.ncells + 1; i <= grid.ncellsD; ++i) flow.iwet(i) = 0;
  }
  // The salt the step's storage and fluxes account for, in double with the remainders: of the
  // previous level (A h1 (S1 + r1)) and of the new one, over the depth the face fluxes leave
  // (A h1 - dt sum of the outflows).
  static double salt_before() {
    double m = 0.0;
    for (int i = 1; i <= grid.ncells; ++i)
      m += static_cast<double>(grid.areap(i) * flow.h1(i) / flow_time.dt) *
           (static_cast<double>(saldata.sal1(i)) + saldata.salrem(i));
    return m;
  }
  static double salt_after() {
    double m = 0.0;
    for (int i = 1; i <= grid.ncells; ++i) {
      double out = 0.0;
      for (int k = 1; k <= grid.ncface(i); ++k) out += flow.flux(i, k);
      m += (static_cast<double>(grid.areap(i) * flow.h1(i) / flow_time.dt) - out) *
           (static_cast<double>(saldata.sal(i)) + saldata.salrem(i));
    }
    return m;
  }

  // SAL_IMP's iterations written out by hand with the given correction, from the state above,
  // and its close.
  Array1<float> by_hand(AcoefFn acoef, DefcorRoutine defcor, NvWeightFn w, bool gradients, int iterations,
                        bool close = true) {
    SAL_DATA& s = saldata;
    SAL_BND_TIME();
    COEFFSOURCESINK_SAL(acoef);
    BOUND_SAL();
    for (int it = 1; it <= iterations; ++it) {
      linsys.su = s.susal;
      if (gradients) GRADXY(s.sal, 1, der.dermethod, der.slopelimiter, s.dsalx, s.dsaly);
      switch (defcor) {
        case DefcorRoutine::kDEFCORHLPA: DEFCORHLPA(s.sal, linsys.su); break;
        case DefcorRoutine::kDEFCORGAMMA: DEFCORGAMMA(w, s.sal, linsys.su); break;
        case DefcorRoutine::kDEFCORHLPAGRAD: DEFCORHLPAGRAD(s.sal, s.dsalx, s.dsaly, linsys.su); break;
        case DefcorRoutine::kDEFCORGAMMAGRAD: DEFCORGAMMAGRAD(w, s.sal, s.dsalx, s.dsaly, linsys.su); break;
        case DefcorRoutine::kDEFCORPARAGRAD: DEFCORPARAGRAD(s.dsalx, s.dsaly, linsys.su); break;
        default: break;
      }
      SOLVE(linsys.acoef, linsys.su, linsys.sp, s.rsal, s.sal, 5);
    }
    AdvectionChoice adv;
    adv.acoef = acoef;
    adv.defcor = defcor;
    adv.weight = w;
    if (close && iterations > 0) SAL_CLOSE(adv);
    return s.sal;
  }

  support::ScratchDir dir{"saltransport"};
  support::ConsoleCapture console;
};

// Storage with the previous depths in both the diagonal and the source; the faces' conductance
// is the eddy viscosity over the Schmidt number.
TEST_F(SalTransport, CoefficientsOfTheTwoAndThreeLevelSchemes) {
  support::make_cart({1.0f, 2.0f, 4.0f}, {1.0f, 3.0f, 2.0f});
  state();
  const GRID_DATA& g = grid;
  const FLOW_STATE& f = flow;
  const SAL_DATA& s = saldata;
  saldata.schmidt = 0.7f;
  COEFFSOURCESINK_SAL(ACOEF_HYBRID);
  for (int i = 1; i <= g.ncells; ++i) {
    SCOPED_TRACE(i);
    const float a = g.areap(i) * f.h1(i) / flow_time.dt;
    EXPECT_FLOAT_EQ(linsys.sp(i), -a);
    EXPECT_FLOAT_EQ(s.susal(i), a * s.sal1(i));
    for (int k = 1; k <= g.ncface(i); ++k) {
      const float d = f.visk(i, k) * f.hk(i, k) * g.dsxy(i, k) / 0.7f;
      EXPECT_FLOAT_EQ(linsys.acoef(i, k), ACOEF_HYBRID(d, f.flux(i, k))) << k;
    }
  }

  // Theta 1: weights 2 and 0.5 on h1 and h2.
  flow_time.iorder = 2;
  flow_time.ctime1 = 1.5f;
  flow_time.ctime2 = 2.0f;
  flow_time.ctime3 = 0.5f;
  COEFFSOURCESINK_SAL(ACOEF_HYBRID);
  for (int i = 1; i <= g.ncells; ++i) {
    SCOPED_TRACE(i);
    const float a = g.areap(i) / flow_time.dt;
    EXPECT_FLOAT_EQ(linsys.sp(i), (0.5f * f.h2(i) - 2.0f * f.h1(i)) * a);
    EXPECT_FLOAT_EQ(s.susal(i), (2.0f * f.h1(i) * s.sal1(i) - 0.5f * f.h2(i) * s.sal2(i)) * a);
  }

  // Without flow the coefficient is the conductance itself: twice the Schmidt number, half of it.
  flow.flux.fill(0.0f);
  COEFFSOURCESINK_SAL(ACOEF_UPWIND);
  const FaceArray<float> one = linsys.acoef;
  saldata.schmidt = 1.4f;
  COEFFSOURCESINK_SAL(ACOEF_UPWIND);
  for (int i = 1; i <= g.ncells; ++i)
    for (int k = 1; k <= g.ncface(i); ++k) {
      EXPECT_GT(one(i, k), 0.0f);
      EXPECT_FLOAT_EQ(linsys.acoef(i, k), 0.5f * one(i, k)) << i << " " << k;
    }
}

// Each advection code through a whole step: its weighting function (seen in the coefficients
// left after a step without iterations) and its deferred correction (the iterate after one
// iteration, against the same iteration written by hand), on a Cartesian grid and on one with
// joint cells.
TEST_F(SalTransport, SchemeAndCorrectionOfEachCode) {
  struct Case {
    bool tel;
    int code;
    bool skew;
    AcoefFn acoef;
    DefcorRoutine defcor;
    NvWeightFn w;
  };
  const std::vector<Case> cases = {
      {false, 0, true, ACOEF_UPWIND, DefcorRoutine::kNone, nullptr},
      {false, 1, true, ACOEF_HYBRID, DefcorRoutine::kNone, nullptr},
      {false, 2, true, ACOEF_POWERLAW, DefcorRoutine::kNone, nullptr},
      {false, 3, true, ACOEF_EXPONENTIAL, DefcorRoutine::kNone, nullptr},
      {false, 4, true, ACOEF_UPWIND, DefcorRoutine::kDEFCORHLPA, nullptr},
      {false, 6, true, ACOEF_UPWIND, DefcorRoutine::kDEFCORGAMMA, NVWEIGHT_CUBISTA},
      {false, 9, true, ACOEF_UPWIND, DefcorRoutine::kNone, nullptr},
      {true, 1, true, ACOEF_HYBRID, DefcorRoutine::kDEFCORPARAGRAD, nullptr},
      {true, 4, false, ACOEF_UPWIND, DefcorRoutine::kDEFCORHLPAGRAD, nullptr},
      {true, 8, false, ACOEF_UPWIND, DefcorRoutine::kDEFCORGAMMAGRAD, NVWEIGHT_HOAB},
      {true, 9, false, ACOEF_UPWIND, DefcorRoutine::kNone, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.code) + (c.tel ? " joint cells" : " Cartesian") + (c.skew ? " skew" : ""));
    if (c.tel) {
      support::make_tel(support::refined_tel_text(6, 4.0f, 3, 4));
    } else {
      support::make_uniform_cart(6, 5, 4.0f);
    }
    hydro.iadvect = c.code;
    hydro.skewcorr = c.skew;
    state();
    saldata.maxitersal = 0;
    SAL_IMP();
    const FLOW_STATE& f = flow;
    int upstream_faces = 0;
    for (int i = 1; i <= grid.ncells; ++i)
      for (int k = 1; k <= grid.ncface(i); ++k) {
        const float d = f.visk(i, k) * f.hk(i, k) * grid.dsxy(i, k);
        if (grid.cell2cell(i, k) > grid.ncells) continue;  // boundary faces leave the system
        ASSERT_EQ(linsys.acoef(i, k), c.acoef(d, f.flux(i, k))) << i << " " << k;
        upstream_faces += f.flux(i, k) < 0.0f;
      }
    ASSERT_GT(upstream_faces, 0);

    state();
    saldata.maxitersal = 1;
    SAL_IMP();
    const Array1<float> got = saldata.sal;
    const bool gradients = c.tel;
    state();
    const Array1<float> want = by_hand(c.acoef, c.defcor, c.w, gradients, 1);
    EXPECT_TRUE(same_bits(got, want));
    if (c.defcor != DefcorRoutine::kNone) {
      // The correction changes the iterate: the comparison above can tell it from none.
      state();
      EXPECT_FALSE(same_bits(got, by_hand(c.acoef, DefcorRoutine::kNone, nullptr, gradients, 1)));
    }
  }
}

std::vector<std::string> iteration_lines(const std::vector<std::string>& lines) {
  std::vector<std::string> out;
  for (const std::string& l : lines)
    if (l.size() == 31 && l.compare(0, 5, "     ") == 0 && l.find('E') != std::string::npos) out.push_back(l);
  return out;
}

// At least six iterations, then until the residual is below tolsal; a line for the first, every
// tenth and the last, the last also in the log.
TEST_F(SalTransport, IterationsAndTheirLines) {
  EXPECT_EQ(SAL_ITER_LINE(3, 1.2346e-5f), "              3     0.1235E-04 ");
  EXPECT_EQ(SAL_ITER_LINE(1234, 100.0f), "           1234     0.1000E+03 ");

  support::make_uniform_cart(6, 5, 4.0f);
  hydro.iadvect = 0;
  const auto residual_after = [&](int n) {
    state();
    saldata.maxitersal = n;
    saldata.tolsal = 0.0f;
    SAL_IMP();
    return hydro.rmsres(5);
  };
  const float r2 = residual_after(2), r3 = residual_after(3);
  ASSERT_LT(r3, r2);

  // Below tolsal from iteration 3: the sixth ends it.
  console.clear();
  state();
  saldata.maxitersal = 8;
  saldata.tolsal = 0.5f * (r2 + r3);
  SAL_IMP();
  std::vector<std::string> lines = console.lines();
  EXPECT_EQ(lines.front(), " Salinity: itersal  ResidueSal");
  std::vector<std::string> its = iteration_lines(lines);
  ASSERT_EQ(its.size(), 2u);
  EXPECT_EQ(its[0].substr(0, 17), "              1  ");
  EXPECT_EQ(its[1], SAL_ITER_LINE(6, hydro.rmsres(5)));
  EXPECT_NE(log().find(its[1] + "\n"), std::string::npos);
  const Array1<float> six = saldata.sal;
  state();
  saldata.maxitersal = 6;
  saldata.tolsal = 0.0f;
  SAL_IMP();
  EXPECT_TRUE(same_bits(saldata.sal, six));

  // No convergence in 30: lines 1, 10, 20 and 30, the log line of 30.
  console.clear();
  std::filesystem::remove(dir.path("TAV_DIAG.txt"));
  residual_after(30);
  its = iteration_lines(console.lines());
  ASSERT_EQ(its.size(), 4u);
  for (int j = 0; j < 4; ++j) EXPECT_EQ(its[static_cast<size_t>(j)].substr(0, 15), "     " + fmt_I(j == 0 ? 1 : 10 * j, 10));
  EXPECT_EQ(iteration_lines(support::split_lines(log())), std::vector<std::string>{its[3]});

  // No iterations: no solve, and the line of iteration 0 with the start residual.
  console.clear();
  std::filesystem::remove(dir.path("TAV_DIAG.txt"));
  state();
  const Array1<float> before = saldata.sal;
  saldata.maxitersal = 0;
  SAL_IMP();
  EXPECT_TRUE(same_bits(saldata.sal, before));
  EXPECT_EQ(iteration_lines(console.lines()), std::vector<std::string>{"              0     0.1000E+03 "});
  EXPECT_EQ(iteration_lines(support::split_lines(log())), std::vector<std::string>{"              0     0.1000E+03 "});
}

// The close: a closed basin's salt after a step, in double with the remainders, is the salt
// before it to the rounding of doubles, with flow and a deferred correction and after only two
// iterations, on a Cartesian grid and on one with joint cells; the iterations alone leave their
// residual in it (and, in still water, the salinities' rounding: a step from 30 to 34 ppt over
// 300 steps drifts with them and not with the close).
TEST_F(SalTransport, TheCloseKeepsTheSaltOfAClosedBasin) {
  for (const bool tel : {false, true}) {
    SCOPED_TRACE(tel ? "joint cells" : "Cartesian");
    if (tel) {
      support::make_tel(support::refined_tel_text(6, 4.0f, 3, 4));
    } else {
      support::make_uniform_cart(6, 5, 4.0f);
    }
    hydro.iadvect = 4;
    closed_state();
    const double before = salt_before();
    saldata.maxitersal = 2;
    saldata.tolsal = 0.0f;
    SAL_IMP();
    EXPECT_NEAR(salt_after() / before, 1.0, 1e-13);
    closed_state();
    const AdvectionChoice adv = select_advection(4, EquationKind::kScalar, is_regular_grid(), hydro.skewcorr);
    by_hand(adv.acoef, adv.defcor, adv.weight, tel, 2, false);
    EXPECT_GT(std::fabs(salt_after() / before - 1.0), 1e-9);
  }

  // Still water, a 30|34 step diffusing for 300 steps.
  support::make_uniform_cart(20, 3, 10.0f);
  hydro.iadvect = 0;
  closed_state();
  flow.flux.fill(0.0f);
  for (int i = 1; i <= grid.ncellsD; ++i) saldata.sal1(i) = saldata.sal(i) = grid.x(i) < 100.0f ? 30.0f : 34.0f;
  const double start = salt_before();
  double floats = 0.0;
  saldata.maxitersal = 30;
  saldata.tolsal = 1e-5f;
  for (int step = 1; step <= 300; ++step) {
    SAL_IMP();
    saldata.sal1 = saldata.sal;
  }
  for (int i = 1; i <= grid.ncells; ++i)
    floats += static_cast<double>(grid.areap(i) * flow.h1(i) / flow_time.dt) * saldata.sal(i);
  EXPECT_NEAR(salt_before() / start, 1.0, 1e-13);
  EXPECT_NEAR(floats / start, 1.0, 3e-8);  // the written salinities: half a unit in the last place
  EXPECT_GT(saldata.sal(10), 30.1f);        // the step spread
}

// Mean, maximum and minimum of the wet cells with the first cell of each extreme, by full-grid
// ID; with every cell dry the start values do not fit and print as asterisks.
TEST_F(SalTransport, ReportOfTheWetCells) {
  support::make_uniform_cart(3, 3, 1.0f);
  state();
  grid.idmap.resize(grid.ncellsD);
  for (int i = 1; i <= grid.ncells; ++i) grid.idmap(i) = 100 + i;
  const float v[9] = {31.0f, 33.0f, 50.0f, 33.0f, 30.0f, 32.0f, 30.0f, 31.0f, 32.0f};
  for (int i = 1; i <= 9; ++i) saldata.sal(i) = v[i - 1];
  flow.iwet(3) = 0;
  EXPECT_EQ(SAL_REPORT_LINE(), "   salavg=31.500, salmax(   102)=33.000, salmin(   105)=30.000");
  flow.iwet.fill(0);
  EXPECT_EQ(SAL_REPORT_LINE(), "   salavg= 0.000, salmax(   101)=******, salmin(   101)=******");

  // The step writes it on the console and in the log.
  flow.iwet.fill(1);
  saldata.maxitersal = 0;
  SAL_IMP();
  const std::string line = SAL_REPORT_LINE();
  EXPECT_EQ(console.lines().back(), line);
  EXPECT_NE(log().find(line + "\n"), std::string::npos);
}

// The coefficient build, and a whole step with a solver whose result does not depend on the
// threads, give the same bits on one, two and four threads.
TEST_F(SalTransport, SameBitsOnOneTwoAndFourThreads) {
  support::make_uniform_cart(30, 24, 2.0f);  // 720 cells: enough for a team
  hydro.iadvect = 5;
  std::vector<std::vector<float>> coefs, steps;
  for (int nt : {1, 2, 4}) {
    omp_set_num_threads(nt);
    state();
    COEFFSOURCESINK_SAL(ACOEF_POWERLAW);
    std::vector<float> r(linsys.acoef.data(), linsys.acoef.data() + linsys.acoef.size());
    r.insert(r.end(), saldata.susal.begin(), saldata.susal.end());
    r.insert(r.end(), linsys.sp.begin(), linsys.sp.end());
    coefs.push_back(r);
    state();
    saldata.maxitersal = 8;
    SAL_IMP();
    steps.emplace_back(saldata.sal.begin(), saldata.sal.end());
  }
  restore_startup_threads();
  const auto same = [](const std::vector<float>& a, const std::vector<float>& b) {
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), sizeof(float) * a.size()) == 0;
  };
  for (size_t j = 1; j < 3; ++j) {
    EXPECT_TRUE(same(coefs[0], coefs[j])) << j;
    EXPECT_TRUE(same(steps[0], steps[j])) << j;
  }
}

}  // namespace
}  // namespace tav
