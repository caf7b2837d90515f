// The equation solve dispatcher: relaxation, residual and RMS, the choice of solver and limit,
// the flow status and the not-a-number report.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>

#include "solver_fixture.h"

namespace tav::testing_solvers {
namespace {

class SolveTest : public SolverTest {
 protected:
  // 3 x 3 cells, every face coefficient 1, sink 0.
  void small_system() {
    cart_cells(3, 3);
    alloc_flow();
    linsys.acoef.fill(1.0f);
  }
  // side x side cells whose face coefficients vary smoothly about 1 (no two rows alike).
  void varied_system(int side) {
    cart_cells(side, side);
    alloc_flow();
    for (int i = 1; i <= grid.ncells; ++i)
      for (int k = 1; k <= grid.ncface(i); ++k)
        linsys.acoef(i, k) = 1.0f + 0.5f * std::sin(0.3f * static_cast<float>(i + grid.cell2cell(i, k)));
  }
};

bool same_bits(const Array1<float>& a, const Array1<float>& b) {
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), sizeof(float) * a.size()) == 0;
}

TEST_F(SolveTest, RelaxationOneLeavesTheSourceBitwiseUnchanged) {
  small_system();
  hydro.isolver = 0;
  for (int i = 1; i <= grid.ncellsD; ++i) flow.pp(i) = 0.37f * static_cast<float>(i) - 1.1f;
  for (int i = 1; i <= grid.ncells; ++i) linsys.su(i) = 1.0f / static_cast<float>(i) - 0.3f;
  const Array1<float> before = linsys.su;
  Array1<float> res(grid.ncellsD);
  SOLVE(linsys.acoef, linsys.su, linsys.sp, res, flow.pp, 1);
  EXPECT_TRUE(same_bits(linsys.su, before));
}

TEST_F(SolveTest, RelaxedSourceResidualDryCellAndRms) {
  small_system();
  hydro.isolver = 0;
  hydro.relax(2) = 0.8f;
  flow.u.fill(1.0f);
  flow.u(5) = 2.0f;  // the centre cell: four active neighbours at 1
  linsys.su.fill(1.0f);
  flow.iwet(7) = 0;
  Array1<float> res(grid.ncellsD);
  res.fill(99.0f);
  SOLVE(linsys.acoef, linsys.su, linsys.spu, res, flow.u, 2);
  // ap = 4 / 0.8 = 5; relaxed source (0.2 * 2) * 5 + 1 = 3; residual ((3 - 10) + 4) / 5.
  EXPECT_NEAR(linsys.su(5), 3.0f, 1e-6f);
  EXPECT_NEAR(res(5), -0.6f, 1e-6f);
  EXPECT_EQ(res(7), 0.0f);
  // Dummy entries of the residual are not written.
  for (int i = grid.ncells + 1; i <= grid.ncellsD; ++i) EXPECT_EQ(res(i), 99.0f);
  double q = 0.0;
  for (int i = 1; i <= grid.ncells; ++i) q += static_cast<double>(res(i)) * res(i);
  EXPECT_NEAR(hydro.rmsres(2), std::sqrt(q / 9.0), 1e-6 * std::sqrt(q / 9.0));
  EXPECT_EQ(run_control.solstatus, STATUS_ITERATING);
  // A mesh slot without a neighbour adds nothing to the neighbour sum.
  grid.cell2cell(5, 2) = 0;
  linsys.su.fill(1.0f);
  SOLVE(linsys.acoef, linsys.su, linsys.spu, res, flow.u, 2);
  EXPECT_NEAR(res(5), ((3.0f - 10.0f) + 3.0f) / 5.0f, 1e-6f);
}

// A uniform field solves a storage system whose source is the storage times that field, whatever
// the faces. Step after step (the source rebuilt from the last field, then six relaxed solves, as
// a transported scalar does) it must stay exactly where it is. A solve that rounds sums of the
// size of ap phi, or whose relaxed fixed point is a hair off the unrelaxed one, moves it by units
// in the last place, and in a closed basin nothing brings it back.
TEST_F(SolveTest, RelaxedStepsKeepAUniformField) {
  cart_cells(12, 12);
  alloc_flow();
  CSR_PATTERN();
  const int n = grid.ncells, nd = grid.ncellsD;
  hydro.relax(5) = 0.8f;
  hydro.iterlim(5) = hydro.iterbase(5) = 5;
  Array1<float> storage(nd), stored(nd), src(nd), sink(nd), res(nd), phi(nd);
  for (int i = 1; i <= n; ++i) {
    float sum = 0.0f;
    for (int k = 1; k <= grid.ncface(i); ++k) {
      // Walls all round: nothing outside holds the level.
      const bool wall = grid.cell2cell(i, k) > n;
      linsys.acoef(i, k) = wall ? 0.0f : 0.5f + 0.01f * static_cast<float>((7 * i + 3 * k) % 13);
      sum += linsys.acoef(i, k);
    }
    storage(i) = 0.1f * sum;
    sink(i) = -storage(i);
  }
  const float level = 33.3f;
  const float ulp = std::nextafter(level, 100.0f) - level;  // for the message
  for (int type : {SOLVER_GAUSS_SEIDEL, SOLVER_GMRES, SOLVER_BICGSTAB}) {
    SCOPED_TRACE(solver_name(type));
    hydro.isolver = type;
    phi.fill(level);
    for (int step = 1; step <= 200; ++step) {
      for (int i = 1; i <= n; ++i) stored(i) = storage(i) * phi(i);
      for (int it = 1; it <= 6; ++it) {
        src = stored;
        SOLVE(linsys.acoef, src, sink, res, phi, 5);
      }
    }
    float worst = 0.0f;
    for (int i = 1; i <= n; ++i) worst = std::max(worst, std::fabs(phi(i) - level));
    EXPECT_EQ(worst, 0.0f) << worst / ulp << " units in the last place";
  }
}

// The dispatch table: which routine runs with which limit, seen through the bitwise result of
// running that routine on the relaxed system ourselves. One source cell makes the RMS of a
// 32 x 32 grid exactly |su|/4/32, so the thresholds can be met exactly.
class DispatchTest : public SolverTest {
 protected:
  void SetUp() override {
    SolverTest::SetUp();
    cart_cells(32, 32);
    alloc_flow();
    linsys.acoef.fill(1.0f);
    for (int c = 1; c <= 5; ++c) hydro.relax(c) = c == 1 ? 1.0f : 0.8f;
    const int base[6] = {0, 20, 5, 5, 3, 3};
    for (int c = 1; c <= 5; ++c) hydro.iterlim(c) = hydro.iterbase(c) = base[c];
  }
  // Runs SOLVE for `code` with one source cell; returns phi.
  Array1<float> run(int type, int code, float source) {
    hydro.isolver = type;
    phi_ = Array1<float>(grid.ncellsD);
    src_ = Array1<float>(grid.ncellsD);
    src_(300) = source;
    sink_ = Array1<float>(grid.ncellsD);
    Array1<float> res(grid.ncellsD);
    Array1<float> phi = phi_;
    SOLVE(linsys.acoef, src_, sink_, res, phi, code);
    return phi;
  }
  // The same relaxed system handed to a routine directly.
  template <typename Fn>
  Array1<float> reference(int code, Fn fn) {
    Array1<float> phi = phi_;
    fn(linsys.acoef, relaxed_diagonal(linsys.acoef, sink_, hydro.relax(code)), src_, phi);
    return phi;
  }
  Array1<float> gs(int code, int limit) {
    return reference(code, [&](auto& a, const auto& ap, auto& su, auto& phi) { GAUSS_SEIDEL(limit, a, ap, su, phi); });
  }
  Array1<float> sor(int code, int limit) {
    return reference(code, [&](auto& a, const auto& ap, auto& su, auto& phi) {
      GAUSS_SEIDEL_SOR(limit, hydro.sorconst, a, ap, su, phi);
    });
  }
  Array1<float> phi_, src_, sink_;
};

TEST_F(DispatchTest, SourceGivesTheThresholdsExactly) {
  run(0, 1, 0.128f);
  EXPECT_EQ(hydro.rmsres(1), 0.001f);
  run(0, 1, 0.0128f);
  EXPECT_EQ(hydro.rmsres(1), 1e-4f);
}

TEST_F(DispatchTest, GaussSeidelSorTakesSorOnlyBelowTheThreshold) {
  // RMS exactly 0.001 is not below it: Gauss-Seidel.
  Array1<float> phi = run(2, 1, 0.128f);
  EXPECT_TRUE(same_bits(phi, gs(1, 20)));
  EXPECT_FALSE(same_bits(phi, sor(1, 20)));
  phi = run(2, 1, 0.0128f);
  EXPECT_TRUE(same_bits(phi, sor(1, 20)));
  // Other equations always sweep plain Gauss-Seidel.
  phi = run(2, 2, 0.0128f);
  EXPECT_TRUE(same_bits(phi, gs(2, 5)));
}

TEST_F(DispatchTest, GaussSeidelUsesTheEquationsLimit) {
  Array1<float> phi = run(1, 1, 0.128f);
  EXPECT_TRUE(same_bits(phi, gs(1, 20)));
  phi = run(1, 3, 0.128f);
  EXPECT_TRUE(same_bits(phi, gs(3, 5)));
  EXPECT_FALSE(same_bits(phi, gs(3, 6)));
}

TEST_F(DispatchTest, HybridRaisesTheLimits) {
  // Pressure correction with RMS exactly 1e-4: the sweep branch, SOR with 4 x base.
  Array1<float> phi = run(5, 1, 0.0128f);
  EXPECT_TRUE(same_bits(phi, sor(1, 80)));
  EXPECT_EQ(hydro.iterlim(1), 20);
  // A sediment class: Gauss-Seidel with 3 x the base limit of u, which it keeps.
  hydro.iterbase(4) = 7;
  phi = run(5, 4, 0.128f);
  EXPECT_TRUE(same_bits(phi, gs(4, 15)));
  EXPECT_EQ(hydro.iterlim(1), 20);
  EXPECT_EQ(hydro.iterlim(2), 5);
  EXPECT_EQ(hydro.iterlim(3), 5);
  EXPECT_EQ(hydro.iterlim(4), 15);
  EXPECT_EQ(hydro.iterlim(5), 15);
  // u: 4 x base.
  phi = run(5, 2, 0.128f);
  EXPECT_TRUE(same_bits(phi, gs(2, 20)));
  EXPECT_EQ(hydro.iterlim(2), 5);
}

// The five-point types run their solvers where SOLVER_INIT found the grid fit for them, and GMRES
// where it did not; SOLVE itself does not look at the grid again.
TEST_F(DispatchTest, FivePointTypesFollowTheGridTestOfSolverInit) {
  SOLVER_INIT();
  ASSERT_TRUE(solver.fivepoint);
  using Fn = void (*)(int, const FaceArray<float>&, const Array1<float>&, const Array1<float>&, Array1<float>&);
  struct Case {
    int type, code;
    Fn routine;
    int limit;
  };
  const Case cases[] = {{SOLVER_ICCG, 1, &ICCG5, 20},
                        {SOLVER_ICCG, 2, &SIP5, 5},
                        {SOLVER_SIP, 1, &SIP5, 20},
                        {SOLVER_ICCGSTAB, 3, &ICCGSTAB5, 5},
                        {SOLVER_ICCGSTAB, 1, &ICCG5, 20}};
  for (const Case& c : cases) {
    const Array1<float> phi = run(c.type, c.code, 0.128f);
    EXPECT_TRUE(same_bits(phi, reference(c.code, [&](auto& a, const auto& ap, auto& su,
                                                     auto& x) { c.routine(c.limit, a, ap, su, x); })))
        << c.type << " " << c.code;
  }
  solver.fivepoint = false;  // as SOLVER_INIT leaves it on a grid the five-point solvers cannot take
  const Array1<float> phi = run(SOLVER_ICCG, 1, 0.128f);
  EXPECT_TRUE(
      same_bits(phi, reference(1, [&](auto& a, const auto& ap, auto& su, auto& x) { PGMRES(20, a, ap, su, x); })));
}

TEST_F(DispatchTest, NoSolverForAdiOrUnknownTypes) {
  for (int type : {0, 9, -1, 100}) {
    hydro.rmsres(1) = -1.0f;
    const Array1<float> phi = run(type, 1, 0.128f);
    EXPECT_TRUE(same_bits(phi, phi_)) << type;
    EXPECT_EQ(hydro.rmsres(1), 0.001f) << type;
    EXPECT_EQ(run_control.solstatus, STATUS_ITERATING);
  }
}

TEST_F(SolveTest, DebugModeReportsTheFirstNan) {
  small_system();
  hydro.isolver = 0;
  run_control.debugmode = true;
  const float nan = std::numeric_limits<float>::quiet_NaN();
  flow.pp(7) = nan;
  flow.pp(3) = nan;
  Array1<float> res(grid.ncellsD);
  SOLVE(linsys.acoef, linsys.su, linsys.sp, res, flow.pp, 1);
  EXPECT_EQ(count_lines("isnan(phi(i))"), 1);
  EXPECT_EQ(count_lines("ERROR in solving the pressure equation"), 1);
  EXPECT_EQ(count_lines(" Cell ID:           3"), 1);
  EXPECT_EQ(count_lines(" Cell ID:"), 1);
  EXPECT_EQ(run_control.solstatus, STATUS_FAILED);
}

TEST_F(SolveTest, DebugModeIgnoresNanInDummyCells) {
  small_system();
  hydro.isolver = 0;
  run_control.debugmode = true;
  flow.pp(grid.ncells + 2) = std::numeric_limits<float>::quiet_NaN();
  Array1<float> res(grid.ncellsD);
  SOLVE(linsys.acoef, linsys.su, linsys.sp, res, flow.pp, 1);
  EXPECT_TRUE(console_.text().empty()) << console_.text();
  EXPECT_EQ(run_control.solstatus, STATUS_ITERATING);
}

// A solve that has converged ends whatever its limit: with a limit no run could wait for, each
// solver returns at once from an exact start (every residual exactly 0, as in a basin at rest),
// and Gauss-Seidel stops at the fixed point of its sweeps, where one more sweep changes nothing
// (over-relaxed sweeps may instead circle in the last bits: their limit is what ends them).
TEST_F(SolverTest, ConvergedSolvesStopWhateverTheLimit) {
  constexpr int kNoLimit = std::numeric_limits<int>::max();
  System s = poisson(6, 6);
  CSR_PATTERN();
  Array1<float> zero(grid.ncellsD), one(grid.ncellsD);
  one.fill(1.0f);  // every residual (0 + 4 * 1) - 4 * 1 is exactly 0
  using Solver = void (*)(int, const FaceArray<float>&, const Array1<float>&, const Array1<float>&,
                          Array1<float>&);
  const Solver sor = [](int l, const FaceArray<float>& a, const Array1<float>& ap, const Array1<float>& su,
                        Array1<float>& phi) { GAUSS_SEIDEL_SOR(l, 1.8f, a, ap, su, phi); };
  for (Solver solve : {&PGMRES, &PBICGSTAB, &GAUSS_SEIDEL, sor, &ICCG5, &ICCGSTAB5, &SIP5}) {
    Array1<float> phi = one;
    solve(kNoLimit, s.acoef, s.ap, zero, phi);
    EXPECT_TRUE(same_bits(phi, one));
  }
  // A zero source and phi (a basin at rest): the 1e-15 that keeps GMRES from dividing by 0 once
  // hid the zero residual from its stopping test.
  Array1<float> z(grid.ncellsD);
  PGMRES(kNoLimit, s.acoef, s.ap, zero, z);
  EXPECT_TRUE(same_bits(z, zero));
  Array1<float> phi = s.phi;
  GAUSS_SEIDEL(kNoLimit, s.acoef, s.ap, s.su, phi);
  EXPECT_LT(max_error(phi, s.exact), 1e-4f);
  Array1<float> again = phi;
  GAUSS_SEIDEL(1, s.acoef, s.ap, s.su, again);
  EXPECT_TRUE(same_bits(again, phi));
}

// A GMRES solve whose equation keeps its factors runs the relaxation, the cycles and the
// correction of phi in one region; it must give the bits of the solve that renews them (which
// runs them apart) with the same factors, on any thread count: phi, the relaxed source, the
// residual and its rms. Grids of one factor block (the lead thread sweeps) and of bordered
// blocks (the team sweeps the interiors); limits that stop after one cycle or run several; a
// system already solved (no cycle updates phi, yet -0 in phi becomes +0 as the correction adds).
TEST_F(SolveTest, KeptFactorsSolveInOneRegionWithTheBitsOfARenewal) {
  for (const int side : {40, 150}) {
    varied_system(side);
    const int n = grid.ncells, nd = grid.ncellsD;
    Array1<float> sink(nd), src(nd), phi0(nd);
    for (int i = 1; i <= n; ++i) {
      sink(i) = -0.05f * static_cast<float>(i % 7);
      src(i) = std::cos(0.37f * static_cast<float>(i)) + 0.01f * static_cast<float>(i % 13);
      phi0(i) = i % 11 == 0 ? -0.0f : 0.1f * std::sin(0.11f * static_cast<float>(i));
    }
    for (int i = n + 1; i <= nd; ++i) phi0(i) = 0.25f;
    hydro.isolver = SOLVER_GMRES;
    for (const bool solved : {false, true})
      for (const int limit : {1, 5}) {
        SCOPED_TRACE(std::to_string(side) + " x " + std::to_string(side) + ", limit " + std::to_string(limit) +
                     (solved ? ", nothing to solve" : ""));
        hydro.iterlim(2) = limit;
        Array1<float> source = solved ? Array1<float>(nd) : src;
        Array1<float> phi = solved ? Array1<float>(nd) : phi0;
        if (solved) phi(3) = -0.0f;
        struct Result {
          Array1<float> phi, su, res;
          float rms;
        };
        const auto solve = [&](bool renew) {
          Result r{phi, source, Array1<float>(nd), 0.0f};
          // Work arrays as at a run's first solve: the team must not size them itself.
          solver_work = SOLVER_WORK{};
          csr.use[2].renew = renew;
          SOLVE(linsys.acoef, r.su, sink, r.res, r.phi, 2);
          r.rms = hydro.rmsres(2);
          return r;
        };
        omp_set_num_threads(1);
        const Result want = solve(true);
        for (const int t : {1, 2, 4, 8}) {
          SCOPED_TRACE(std::to_string(t) + " threads");
          omp_set_num_threads(t);
          for (const bool renew : {true, false}) {
            const Result got = solve(renew);
            EXPECT_TRUE(same_bits(got.phi, want.phi)) << (renew ? "renewed" : "kept");
            EXPECT_TRUE(same_bits(got.su, want.su));
            EXPECT_TRUE(same_bits(got.res, want.res));
            EXPECT_EQ(std::memcmp(&got.rms, &want.rms, sizeof(float)), 0);
          }
        }
        if (solved) {
          EXPECT_EQ(std::signbit(want.phi(3)), false);
        }
      }
  }
}

// Two equations of the same coefficients side by side in one region (the u and v momentum) give
// the bits of the two solves in turn, on any thread count: one that stops after a cycle beside
// one that runs several, or one with nothing to solve beside one that iterates, on one factor
// block and on bordered blocks; where a factor is due for renewal the pair falls back to the
// solves in turn.
TEST_F(SolveTest, PairOfSolvesGivesTheBitsOfTheSolvesInTurn) {
  for (const int side : {40, 150}) {
    varied_system(side);
    const int n = grid.ncells, nd = grid.ncellsD;
    struct Eq {
      Array1<float> sink, src, phi, res;
    };
    std::array<Eq, 2> eq;
    for (int e = 0; e < 2; ++e) {
      Eq& q = eq[static_cast<size_t>(e)];
      q.sink = q.src = q.phi = q.res = Array1<float>(nd);
      for (int i = 1; i <= n; ++i) {
        q.sink(i) = e == 0 ? -0.05f * static_cast<float>(i % 7) : -0.02f * static_cast<float>(i % 5) - 0.01f;
        q.src(i) = std::cos((0.37f + 0.1f * static_cast<float>(e)) * static_cast<float>(i));
        q.phi(i) = 0.1f * std::sin((0.11f + 0.05f * static_cast<float>(e)) * static_cast<float>(i));
      }
      for (int i = n + 1; i <= nd; ++i) q.phi(i) = 0.25f;
    }
    hydro.isolver = SOLVER_GMRES;
    hydro.iterlim(2) = 1;
    hydro.iterlim(3) = 5;
    // Each equation's factors, made once and kept by every solve below.
    for (int e = 0; e < 2; ++e) {
      Eq q = eq[static_cast<size_t>(e)];
      SOLVE(linsys.acoef, q.src, q.sink, q.res, q.phi, 2 + e);
    }
    for (const bool rest : {false, true}) {
      // rest: the second system has no source and phi 0, so its solve makes no update.
      std::array<Eq, 2> in = eq;
      if (rest) {
        in[1].src = in[1].phi = Array1<float>(nd);
        in[1].phi(7) = -0.0f;
      }
      for (const int t : {1, 2, 4, 8}) {
        SCOPED_TRACE(std::to_string(side) + " x " + std::to_string(side) + (rest ? ", second at rest" : "") + ", " +
                     std::to_string(t) + " threads");
        omp_set_num_threads(t);
        const auto keep = [] { csr.use[2].renew = csr.use[3].renew = false; };
        std::array<Eq, 2> want = in, got = in;
        keep();
        SOLVE(linsys.acoef, want[0].src, want[0].sink, want[0].res, want[0].phi, 2);
        keep();
        SOLVE(linsys.acoef, want[1].src, want[1].sink, want[1].res, want[1].phi, 3);
        const float rms2 = hydro.rmsres(2), rms3 = hydro.rmsres(3);
        keep();
        const long reuses = csr.reuses;
        SOLVE_PAIR(linsys.acoef, got[0].src, got[0].sink, got[0].res, got[0].phi, 2, got[1].src, got[1].sink,
                   got[1].res, got[1].phi, 3);
        EXPECT_EQ(csr.reuses, reuses + 2);
        for (int e = 0; e < 2; ++e) {
          const Eq &w = want[static_cast<size_t>(e)], &g = got[static_cast<size_t>(e)];
          EXPECT_TRUE(same_bits(g.phi, w.phi)) << "equation " << 2 + e;
          EXPECT_TRUE(same_bits(g.src, w.src)) << "equation " << 2 + e;
          EXPECT_TRUE(same_bits(g.res, w.res)) << "equation " << 2 + e;
        }
        EXPECT_EQ(std::memcmp(&hydro.rmsres(2), &rms2, sizeof(float)), 0);
        EXPECT_EQ(std::memcmp(&hydro.rmsres(3), &rms3, sizeof(float)), 0);
        // A renewal due in the second equation: the solves in turn, the same bits again.
        std::array<Eq, 2> turn = in;
        keep();
        csr.use[3].renew = true;
        SOLVE_PAIR(linsys.acoef, turn[0].src, turn[0].sink, turn[0].res, turn[0].phi, 2, turn[1].src, turn[1].sink,
                   turn[1].res, turn[1].phi, 3);
        for (int e = 0; e < 2; ++e) {
          EXPECT_TRUE(same_bits(turn[static_cast<size_t>(e)].phi, want[static_cast<size_t>(e)].phi));
        }
        // Both due, as at a step's first solves: the second's diagonal is formed in the first's
        // copy of the matrix, which serves the second too where their sinks give the same
        // diagonal. The bits of the solves in turn, each renewing, either way.
        for (const bool same_sink : {false, true}) {
          std::array<Eq, 2> alone = in, pair = in;
          if (same_sink) alone[1].sink = pair[1].sink = in[0].sink;
          const auto due = [] { csr.use[2].renew = csr.use[3].renew = true; };
          due();
          SOLVE(linsys.acoef, alone[0].src, alone[0].sink, alone[0].res, alone[0].phi, 2);
          due();
          SOLVE(linsys.acoef, alone[1].src, alone[1].sink, alone[1].res, alone[1].phi, 3);
          due();
          SOLVE_PAIR(linsys.acoef, pair[0].src, pair[0].sink, pair[0].res, pair[0].phi, 2, pair[1].src,
                     pair[1].sink, pair[1].res, pair[1].phi, 3);
          for (int e = 0; e < 2; ++e) {
            const Eq &w = alone[static_cast<size_t>(e)], &g = pair[static_cast<size_t>(e)];
            EXPECT_TRUE(same_bits(g.phi, w.phi)) << "equation " << 2 + e << (same_sink ? ", one sink" : "");
            EXPECT_TRUE(same_bits(g.res, w.res)) << "equation " << 2 + e << (same_sink ? ", one sink" : "");
          }
        }
        // The factors of the systems above again, for the next thread count.
        for (int e = 0; e < 2; ++e) {
          Eq q = eq[static_cast<size_t>(e)];
          csr.use[static_cast<size_t>(2 + e)].renew = true;
          SOLVE(linsys.acoef, q.src, q.sink, q.res, q.phi, 2 + e);
        }
      }
    }
  }
}

TEST_F(SolveTest, FailReportNamesTheEquationAndDumpsTheCell) {
  small_system();
  const char* messages[] = {"ERROR in solving the pressure equation", "ERROR in solving the U-momentum equation",
                            "ERROR in solving the V-momentum equation",
                            "ERROR in solving the sediment transport equation",
                            "ERROR in solving the salinity transport equation"};
  hydro.iter = 4;
  for (int code = 1; code <= 5; ++code) {
    console_.clear();
    SOLVE_FAIL_REPORT(5, code);
    const auto lines = console_lines();
    ASSERT_GE(lines.size(), 5u);
    EXPECT_EQ(lines[0], "");
    EXPECT_EQ(lines[1], messages[code - 1]);
    EXPECT_EQ(lines[2], " Iteration:           4");
    EXPECT_EQ(lines[3], " Cell ID:           5");
    const auto has_line = [&](const char* l) { return std::find(lines.begin(), lines.end(), l) != lines.end(); };
    EXPECT_TRUE(has_line("(acoef(i,k),k=1,ncface(i))"));
    EXPECT_TRUE(has_line("cell2cell(i,1:ncface(i)"));
    EXPECT_TRUE(has_line("su(i),sp(i)"));
  }
}

}  // namespace
}  // namespace tav::testing_solvers
