// The restructured solver kernels against plain serial references, bit for bit, on a Cartesian
// grid, a telescoping grid with 2:1 steps and a distorted triangle mesh, each large enough for
// the parallel sweeps (at least 20000 rows), on 1, 4 and 8 threads: the operator product, the
// triangular solves with the ILUTP factors (with and without column exchanges), and the sweep
// schedule itself on irregular dependencies.
#include <gtest/gtest.h>
#include <omp.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "solver_fixture.h"
#include "solvers/solvers_internal.h"
#include "solvers/sweep_schedule.h"

namespace tav::testing_solvers {
namespace {

const int kThreads[] = {1, 4, 8};

// Index of the first entry whose bits differ, 0 when every entry of 1..n matches.
int first_difference(const float* a, const float* b, int n) {
  for (int i = 1; i <= n; ++i)
    if (std::bit_cast<uint32_t>(a[i - 1]) != std::bit_cast<uint32_t>(b[i - 1])) return i;
  return 0;
}

struct GridCase {
  std::string name;
  std::function<void()> make;
};
std::vector<GridCase> grids() {
  return {{"cartesian 150 x 150", [] { cart_cells(150, 150); }},
          {"telescoping with 2:1 steps", [] { make_tel(refined_tel_text(150, 10.0f, 40, 90)); }},
          {"distorted triangles", [] { make_jittered_tri_mesh(102, 10.0f, 0.3f, 5); }}};
}

// Coefficients that vary from face to face (the same from both sides) and a sink; `weak` rows
// get a diagonal far below their off-diagonal sum, which makes the factorisation exchange
// columns.
void variable_system(FaceArray<float>& acoef, Array1<float>& ap, bool weak) {
  acoef.resize(grid.ncellsD, grid.nmaxfaces);
  ap.resize(grid.ncells);
  for (int i = 1; i <= grid.ncells; ++i) {
    float sum = 0.0f;
    for (int k = 1; k <= grid.ncface(i); ++k) {
      const int nb = grid.cell2cell(i, k);
      const float a = nb > 0 ? 1.0f + 0.5f * std::sin(0.3f * static_cast<float>(i + nb)) : 0.0f;
      acoef(i, k) = a;
      sum += a;
    }
    ap(i) = (weak && i % 97 == 0) ? 0.05f * sum : 1.02f * sum;
  }
}

// Each grid of grids(), traced by name, with the dominant variable system on it: body(acoef, ap).
template <typename Body>
void for_each_grid_system(Body body) {
  for (const GridCase& gc : grids()) {
    SCOPED_TRACE(gc.name);
    gc.make();
    FaceArray<float> acoef;
    Array1<float> ap;
    variable_system(acoef, ap, false);
    body(acoef, ap);
  }
}

// The serial triangular solves as written before the schedules: the reference. Bordered factors
// take row i's input from cell order[i].
void reference_lu_solve(int n, const Array1<float>& y, Array1<float>& x) {
  const ILU_FACTORS& c = csr.lu();
  const bool reordered = !c.order.empty();
  Array1<float> z(n);
  for (int i = 1; i <= n; ++i) {
    float xi = y(reordered ? c.order[static_cast<size_t>(i)] : i);
    for (int p = c.luidx(i); p < c.luupper(i); ++p) xi -= c.luval(p) * z(c.luidx(p));
    z(i) = xi;
  }
  for (int i = n; i >= 1; --i) {
    float xi = z(i);
    for (int p = c.luupper(i); p < c.luidx(i + 1); ++p) xi -= c.luval(p) * z(c.luidx(p));
    z(i) = xi * c.luval(i);
  }
  for (int k = 1; k <= n; ++k) x(c.npivots > 0 || reordered ? c.perm(k) : k) = z(k);
}

class ParallelSweeps : public ::testing::Test {
 protected:
  void SetUp() override {
    HYDRO_DEFAULT();
    SOLVER_DEFAULT();
    solver.sweeprows = 1;  // the schedules on every system, however thin its levels
    solver.ilublockmin = 1 << 30;  // one block: the factors that sweep by schedules
  }
  void TearDown() override { omp_set_num_threads(1); }
};

// One block by the schedules, and the default bordered blocks, whose interiors sweep side by side
// (and the border's groups, where they share no entry, on the threads that read them).
TEST_F(ParallelSweeps, LuSolveMatchesTheSerialSweepsOnEveryGridAndThreadCount) {
  for (const GridCase& gc : grids()) {
    // The fill of GMRES on a dominant system, of BiCGSTAB with column exchanges.
    for (const auto& [weak, fill] : {std::pair{false, 8}, std::pair{true, 35}})
      for (const bool bordered : {false, true}) {
        SCOPED_TRACE(gc.name + (weak ? ", column exchanges" : "") + ", fill " + std::to_string(fill) +
                     (bordered ? ", bordered blocks" : ""));
        solver.ilublockmin = bordered ? SOLVER_DATA{}.ilublockmin : 1 << 30;
        gc.make();
        const int n = grid.ncells;
        ASSERT_GE(n, 20000);
        FaceArray<float> acoef;
        Array1<float> ap;
        variable_system(acoef, ap, weak);
        CSR_PATTERN();
        COEF2CSR(acoef, ap);
        solver.ilufill = fill;
        int status = 0;
        ILUTP(n, status);
        if (weak) {
          EXPECT_GT(csr.lu().npivots, 0);
        }
        EXPECT_EQ(csr.lu().order.empty(), !bordered);
        // A Cartesian grid's border falls into groups that the team sweeps apart: that path too.
        // (Column exchanges in the interiors can carry a border row's fill to the next group's
        // rows, which then sweep with the whole border.)
        if (bordered && !weak && gc.name.rfind("cartesian", 0) == 0) {
          EXPECT_FALSE(csr.lu().groups.empty());
        }
        // The groups each interior reads and the interiors each group reads: exactly the
        // ranges of the factor rows' columns (a range too narrow lets a thread read a row
        // before it is swept).
        if (const ILU_FACTORS& F = csr.lu(); !F.groups.empty()) {
          const int nb = static_cast<int>(F.groups.size()) - 1, s0 = F.groups[0];
          const auto part = [](const std::vector<int>& starts, int row) {
            return static_cast<int>(std::upper_bound(starts.begin(), starts.end(), row) - starts.begin()) - 1;
          };
          const std::vector<int> interiors(F.first.begin(), F.first.end() - 1);
          std::vector<int> needs(2 * static_cast<size_t>(nb)), reads(2 * static_cast<size_t>(nb));
          for (int b = 0; b < nb; ++b) {
            const auto range = [&](int r0, int r1, bool border, std::vector<int>& out) {
              int lo = nb, hi = -1;
              for (int i = r0; i < r1; ++i)
                for (int p = F.luidx(i); p < F.luidx(i + 1); ++p) {
                  const int c = F.luidx(p);
                  if ((c >= s0) != border) continue;
                  const int k = part(border ? F.groups : interiors, c);
                  if (border && i >= s0) {
                    EXPECT_EQ(k, b) << "a group reads another group's row";
                  }
                  lo = std::min(lo, k);
                  hi = std::max(hi, k);
                }
              out[2 * static_cast<size_t>(b)] = lo;
              out[2 * static_cast<size_t>(b) + 1] = hi;
            };
            range(F.first[static_cast<size_t>(b)], F.first[static_cast<size_t>(b) + 1], true, needs);
            range(F.groups[static_cast<size_t>(b)], F.groups[static_cast<size_t>(b) + 1], false, reads);
          }
          EXPECT_EQ(F.needs, needs);
          EXPECT_EQ(F.reads, reads);
        }
        Array1<float> y(n), ref(n);
        for (int i = 1; i <= n; ++i) y(i) = std::cos(0.37f * static_cast<float>(i)) + 0.01f * static_cast<float>(i % 13);
        reference_lu_solve(n, y, ref);
        // GMRES's solve of a basis vector that it scales on the way.
        Array1<float> scaled = y, scaled_ref(n);
        AESMAK(n, 0.37f, scaled.data());
        reference_lu_solve(n, scaled, scaled_ref);
        // The default (serial sweeps on these sizes) and the schedules however thin their levels,
        // whose runs of rows start from memory where the serial sweep carries a register.
        for (const int rows_per_level : {SOLVER_DATA{}.sweeprows, 1})
          for (const int t : kThreads) {
            SCOPED_TRACE(std::to_string(t) + " threads, sweeprows " + std::to_string(rows_per_level));
            omp_set_num_threads(t);
            solver.sweeprows = rows_per_level;
            Array1<float> x(n);
            LU_SOLVE(n, y, x);
            EXPECT_EQ(first_difference(x.data(), ref.data(), n), 0);
            // In place, as GMRES calls it.
            Array1<float> w = y;
            LU_SOLVE(n, w.data(), w.data());
            EXPECT_EQ(first_difference(w.data(), ref.data(), n), 0);
            // By a team inside its region, as GMRES's cycles call it: every thread sees the whole
            // result on return.
            Array1<float> tv = y, tx(n);
            solvers_detail::lu_schedules(n);
            std::vector<int> seen(static_cast<size_t>(t), -1);
            team_run(n, [&](Team& tm) {
              solvers_detail::lu_solve_scaled(tm, n, 0.37f, tv.data(), tx.data());
              seen[static_cast<size_t>(tm.thread())] = first_difference(tx.data(), scaled_ref.data(), n);
            });
            EXPECT_EQ(first_difference(tv.data(), scaled.data(), n), 0);
            for (const int d : seen) EXPECT_LE(d, 0);
            // With a count a block, as GMRES's cycles call it: a thread's border groups wait for
            // the forward sweeps of the blocks they read instead of the whole team, and after the
            // solve a thread waits for the blocks that wrote its rows and their neighbours
            // instead of a barrier. Two solves in one region, a barrier between, the counts
            // going on from the first.
            std::vector<solvers_detail::DoneCount> progress(csr.lu().first.empty() ? 0 : csr.lu().first.size() - 2);
            float* const work = solvers_detail::lu_work_row(solver_work.unpermute, n).data();
            std::array<Array1<float>, 2> pv{y, y}, px{Array1<float>(n), Array1<float>(n)};
            std::vector<int> got(static_cast<size_t>(t) * 2, -1), near(static_cast<size_t>(t) * 2, -1);
            const auto ca = one_based(csr.csrcol.data());
            team_run(n, [&](Team& tm) {
              for (int e = 1; e <= 2; ++e) {
                float* const in = pv[static_cast<size_t>(e) - 1].data();
                float* const out = px[static_cast<size_t>(e) - 1].data();
                const solvers_detail::TeamLuSolve lu(csr.lu(), n, 0.37f, in, out, work, tm.size(), &progress, e);
                for (int k = 0; k < lu.phases(); ++k) {
                  lu.phase(k, tm);
                  if (lu.barrier_after(k)) tm.barrier();
                }
                lu.after(tm);
                // This thread's rows of the sums that follow, and every cell they couple to.
                const Range mine = tm.block_rows<5>(n);
                lu.wait_for_cells(mine);
                int bad = 0;
                for (int i = mine.first; i <= mine.last && bad == 0; ++i) {
                  if (in[i - 1] != scaled(i)) bad = i;
                  for (int p = csr.csrrow(i); p < csr.csrrow(i + 1); ++p)
                    if (out[ca[p] - 1] != scaled_ref(ca[p])) bad = i;
                }
                near[static_cast<size_t>(tm.thread()) * 2 + static_cast<size_t>(e) - 1] = bad;
                tm.barrier();
                got[static_cast<size_t>(tm.thread()) * 2 + static_cast<size_t>(e) - 1] =
                    first_difference(out, scaled_ref.data(), n);
              }
            });
            for (int e = 0; e < 2; ++e) EXPECT_EQ(first_difference(pv[static_cast<size_t>(e)].data(), scaled.data(), n), 0);
            for (const int d : got) EXPECT_LE(d, 0);
            for (const int d : near) EXPECT_EQ(d, 0);
            for (const solvers_detail::DoneCount& p : progress) EXPECT_TRUE(p.done.load() == 0 || p.done.load() == 4);
          }
        solver.sweeprows = SOLVER_DATA{}.sweeprows;
      }
  }
}

// Factors of the same grid whose border rows exchange columns give up the border's groups: the
// next solves sweep the border whole, never by the groups of the factors before them.
TEST_F(ParallelSweeps, FactorsWhoseBorderPivotsDropTheGroupsOfTheLastOnes) {
  solver.ilublockmin = SOLVER_DATA{}.ilublockmin;
  cart_cells(150, 150);
  const int n = grid.ncells;
  FaceArray<float> acoef;
  Array1<float> ap;
  variable_system(acoef, ap, false);
  CSR_PATTERN();
  COEF2CSR(acoef, ap);
  int status = 0;
  ILUTP(n, status);
  ASSERT_FALSE(csr.lu().groups.empty());
  // Every diagonal far below its neighbours: exchanges in the border too.
  for (int i = 1; i <= n; ++i) ap(i) *= 0.04f;
  COEF2CSR(acoef, ap);
  ILUTP(n, status);
  EXPECT_GT(csr.lu().npivots, 0);
  EXPECT_TRUE(csr.lu().groups.empty());
  Array1<float> y(n), ref(n);
  for (int i = 1; i <= n; ++i) y(i) = std::sin(0.11f * static_cast<float>(i)) + 0.02f * static_cast<float>(i % 7);
  Array1<float> scaled = y, plain_ref(n);
  AESMAK(n, 0.37f, scaled.data());
  reference_lu_solve(n, scaled, ref);
  reference_lu_solve(n, y, plain_ref);
  for (const int t : kThreads) {
    SCOPED_TRACE(std::to_string(t) + " threads");
    omp_set_num_threads(t);
    Array1<float> x(n);
    LU_SOLVE(n, y, x);
    EXPECT_EQ(first_difference(x.data(), plain_ref.data(), n), 0);
    Array1<float> tv = y, tx(n);
    solvers_detail::lu_schedules(n);
    team_run(n, [&](Team& tm) { solvers_detail::lu_solve_scaled(tm, n, 0.37f, tv.data(), tx.data()); });
    EXPECT_EQ(first_difference(tx.data(), ref.data(), n), 0);
  }
}

// Off-diagonal coefficients far below the drop tolerance leave factors of the diagonal alone;
// their sweeps run as row-parallel scalings, which must still give the serial sweeps' bits, in
// place too.
TEST_F(ParallelSweeps, DiagonalFactorsSweepRowParallelWithTheSerialBits) {
  cart_cells(150, 150);
  const int n = grid.ncells;
  FaceArray<float> acoef;
  Array1<float> ap;
  variable_system(acoef, ap, false);
  for (int i = 1; i <= n; ++i) {
    for (int k = 1; k <= grid.ncface(i); ++k) acoef(i, k) *= 1e-7f;
    ap(i) *= 1.0f + 0.1f * std::sin(0.7f * static_cast<float>(i));
  }
  CSR_PATTERN();
  COEF2CSR(acoef, ap);
  int status = 0;
  ILUTP(n, status);
  const ILU_FACTORS& F = csr.lu();
  ASSERT_EQ(F.luidx(n + 1), F.luidx(1)) << "the factors kept off-diagonal entries";
  Array1<float> y(n), ref(n);
  for (int i = 1; i <= n; ++i) y(i) = std::cos(0.37f * static_cast<float>(i)) + 0.01f * static_cast<float>(i % 13);
  reference_lu_solve(n, y, ref);
  for (const int t : kThreads) {
    SCOPED_TRACE(std::to_string(t) + " threads");
    omp_set_num_threads(t);
    Array1<float> x(n);
    LU_SOLVE(n, y, x);
    EXPECT_EQ(first_difference(x.data(), ref.data(), n), 0);
    EXPECT_EQ(F.sweeps.forward.usable(), t > 1);
    EXPECT_EQ(F.sweeps.backward.usable(), t > 1);
    Array1<float> w = y;
    LU_SOLVE(n, w.data(), w.data());
    EXPECT_EQ(first_difference(w.data(), ref.data(), n), 0);
  }
}

// Each thread's part of the rows, once, whatever the thread count and direction.
TEST_F(ParallelSweeps, IndependentScheduleVisitsEveryRowOnce) {
  for (const bool forward : {true, false})
    for (const int n : {7, 8, 1000, 20011})
      for (const int t : {2, 3, 8}) {
        SCOPED_TRACE(std::string(forward ? "forward" : "backward") + ", " + std::to_string(n) + " rows, " +
                     std::to_string(t) + " threads");
        omp_set_num_threads(t);
        solvers_detail::SweepSchedule sched;
        sched.build_independent(n, forward, t);
        EXPECT_EQ(sched.usable(), n >= t);
        std::vector<int> count(static_cast<size_t>(n) + 1, 0);
        sched.run_rows([&](int lo, int hi) {
          ASSERT_LE(lo, hi);
          for (int i = lo; i <= hi; ++i) ++count[static_cast<size_t>(i)];
        });
        EXPECT_EQ(std::count(count.begin() + 1, count.end(), 1), n);
      }
}

TEST_F(ParallelSweeps, OperatorProductMatchesThePlainLoop) {
  for_each_grid_system([](const FaceArray<float>& acoef, const Array1<float>& ap) {
    const int n = grid.ncells;
    Array1<float> x(grid.ncellsD), ref(n);
    for (int i = 1; i <= n; ++i) x(i) = std::sin(0.11f * static_cast<float>(i));
    for (int i = 1; i <= n; ++i) {
      float g = 0.0f;
      for (int k = 1; k <= grid.ncface(i); ++k) {
        const int nb = grid.cell2cell(i, k);
        if (nb > 0) g += acoef(i, k) * x(nb);
      }
      ref(i) = ap(i) * x(i) - g;
    }
    for (const int t : kThreads) {
      SCOPED_TRACE(std::to_string(t) + " threads");
      omp_set_num_threads(t);
      Array1<float> y(n);
      solvers_detail::fv_product(acoef, ap, x, y.data());
      EXPECT_EQ(first_difference(y.data(), ref.data(), n), 0);
    }
  });
}

// The refill puts the diagonal and every active neighbour's coefficient at the place the position
// map gives it, with nothing else in the row, on any thread count and in storage order alike.
TEST_F(ParallelSweeps, RefillPutsEveryCoefficientAtItsPlace) {
  for_each_grid_system([](const FaceArray<float>& acoef, const Array1<float>& ap) {
    const int n = grid.ncells;
    CSR_PATTERN();
    int wrong = 0;
    for (const int t : {0, 1, 4, 8}) {  // 0: the serial refill
      SCOPED_TRACE(std::to_string(t) + " threads");
      csr.csrval.fill(-1.0f);
      omp_set_num_threads(std::max(t, 1));
      if (t == 0)
        COEF2CSR_SERIAL(acoef, ap);
      else
        COEF2CSR(acoef, ap);
      for (int i = 1; i <= n; ++i) {
        int entries = 1;
        wrong += csr.csrval(csr.csrpos(i, 0)) != ap(i);
        for (int k = 1; k <= grid.ncface(i); ++k) {
          const int nb = grid.cell2cell(i, k);
          if (nb < 1 || nb > n) continue;
          ++entries;
          wrong += csr.csrval(csr.csrpos(i, k)) != -acoef(i, k);
        }
        wrong += entries != csr.csrrow(i + 1) - csr.csrrow(i);
      }
      EXPECT_EQ(wrong, 0);
    }
  });
}

using RowReads = std::vector<std::vector<int>>;

// A recurrence whose every row mixes the rows it reads in a fixed order: any row computed before
// one it reads, or twice, changes the bits.
void mix_row(const RowReads& deps, std::vector<float>& x, int i) {
  float s = 0.25f * static_cast<float>(i % 7);
  for (int j : deps[static_cast<size_t>(i)]) s = 0.5f * s + 0.75f * x[static_cast<size_t>(j)] + 1e-3f;
  x[static_cast<size_t>(i)] = s;
}

// The schedule of deps (rows 1..n) for t threads and groups of `group`, expected usable and
// giving the recurrence's serial bits; its group count (0 when it is not usable).
int check_schedule(const RowReads& deps, int n, bool forward, int t, int group) {
  std::vector<float> ref(static_cast<size_t>(n) + 1, 0.0f);
  for (int s = 1; s <= n; ++s) mix_row(deps, ref, forward ? s : n + 1 - s);
  solvers_detail::SweepSchedule sched;
  sched.build(n, forward, t, 1, [&](int i, auto add) {
    for (int j : deps[static_cast<size_t>(i)]) add(j);
  }, group);
  EXPECT_TRUE(sched.usable());
  if (!sched.usable()) return 0;
  std::vector<float> x(static_cast<size_t>(n) + 1, 0.0f);
  sched.run([&](int i) { mix_row(deps, x, i); });
  EXPECT_EQ(first_difference(x.data() + 1, ref.data() + 1, n), 0);
  return sched.groups();
}

// Random dependencies reaching far back and near.
TEST_F(ParallelSweeps, ScheduleKeepsTheSerialResultOnIrregularDependencies) {
  const int n = 3000;
  std::mt19937 rng(3);
  RowReads lower(n + 1), upper(n + 1);
  for (int i = 1; i <= n; ++i) {
    const int m = static_cast<int>(rng() % 5);
    for (int k = 0; k < m; ++k) {
      const int back = 1 + static_cast<int>(rng() % (k % 2 == 0 ? 3u : 400u));
      if (i - back >= 1) lower[i].push_back(i - back);
      if (i + back <= n) upper[i].push_back(i + back);
    }
  }
  for (const bool forward : {true, false}) {
    // Single rows, groups that end inside runs of chained rows, and the default groups.
    for (const int group : {1, 3, solvers_detail::SweepSchedule::kGroupRows}) {
      for (const int t : {2, 3, 8}) {
        SCOPED_TRACE(std::string(forward ? "forward" : "backward") + ", " + std::to_string(t) + " threads, groups of " +
                     std::to_string(group));
        check_schedule(forward ? lower : upper, n, forward, t, group);
      }
    }
  }
}

// Runs of rows that read nothing (the rows of dry cells) between blocks of chained rows: the runs
// go into full groups instead of a group a row, and every row keeps its serial bits.
TEST_F(ParallelSweeps, ScheduleGroupsRunsOfRowsThatReadNothing) {
  const int n = 4000, block = 100;
  const auto reads_nothing = [&](int i) { return ((i - 1) / block) % 2 == 0; };
  RowReads lower(n + 1), upper(n + 1);
  for (int i = 1; i <= n; ++i) {
    if (reads_nothing(i)) continue;
    for (const int d : {1, block}) {
      if (i - d >= 1) lower[i].push_back(i - d);
      if (i + d <= n) upper[i].push_back(i + d);
    }
  }
  for (const bool forward : {true, false}) {
    for (const int t : {2, 3, 8}) {
      SCOPED_TRACE(std::string(forward ? "forward" : "backward") + ", " + std::to_string(t) + " threads");
      const int groups = check_schedule(forward ? lower : upper, n, forward, t, solvers_detail::SweepSchedule::kGroupRows);
      // Groups of 16 but where a block starts or ends one early: a group a row would give over
      // 2000.
      EXPECT_LE(groups, n / 16 + 2 * (n / block));
    }
  }
}

// A row reading a later row, or levels thinner than asked for, leave the plain serial sweep.
TEST_F(ParallelSweeps, ScheduleFallsBackToTheSerialSweep) {
  struct Case {
    const char* name;
    int min_rows;
    std::function<void(int, std::function<void(int)>)> deps;
  };
  const Case cases[] = {
      {"a later row read", 1, [](int i, std::function<void(int)> add) { if (i == 50) add(60); }},
      {"one row a level", 1, [](int i, std::function<void(int)> add) { if (i > 1) add(i - 1); }},
      {"two rows a level, four asked for", 4,
       [](int i, std::function<void(int)> add) { if (i > 2) add(i - 2); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    solvers_detail::SweepSchedule sched;
    sched.build(100, true, 2, c.min_rows, [&](int i, auto add) { c.deps(i, add); });
    EXPECT_FALSE(sched.usable());
    std::vector<int> seen;
    sched.run([&](int i) { seen.push_back(i); });
    std::vector<int> serial(100);
    for (int i = 1; i <= 100; ++i) serial[static_cast<size_t>(i - 1)] = i;
    EXPECT_EQ(seen, serial);
  }
  // The same two rows a level are enough for one row per thread.
  solvers_detail::SweepSchedule sched;
  sched.build(100, true, 2, 1, [](int i, auto add) { if (i > 2) add(i - 2); });
  EXPECT_TRUE(sched.usable());
}

// The five-point factorisations against their serial recurrences.
TEST_F(ParallelSweeps, FivePointFactorsMatchTheSerialRecurrences) {
  cart_cells(160, 140);
  const int n = grid.ncells, nd = grid.ncellsD;
  FaceArray<float> acoef;
  Array1<float> ap;
  variable_system(acoef, ap, false);
  Array1<float> apd(nd);
  for (int i = 1; i <= n; ++i) apd(i) = ap(i);
  Array1<float> dref(nd);
  solvers_detail::SipFactors fref;
  for (Array1<float>* a : {&fref.ls, &fref.lw, &fref.lp, &fref.ue, &fref.un}) a->resize(nd);
  for (int i = 1; i <= n; ++i) {
    const int s = grid.cell2cell(i, 3), w = grid.cell2cell(i, 4);
    const float h = apd(i) - acoef(i, 4) * acoef(i, 4) * dref(w) - acoef(i, 3) * acoef(i, 3) * dref(s);
    dref(i) = 1.0f / solvers_detail::floored(h, 1e-15f);
    fref.ls(i) = -acoef(i, 3) / (1.0f + 0.92f * fref.ue(s));
    fref.lw(i) = -acoef(i, 4) / (1.0f + 0.92f * fref.un(w));
    const float p1 = 0.92f * fref.lw(i) * fref.un(w), p2 = 0.92f * fref.ls(i) * fref.ue(s);
    const float m = apd(i) + p1 + p2 - fref.ls(i) * fref.un(s) - fref.lw(i) * fref.ue(w);
    fref.lp(i) = 1.0f / solvers_detail::floored(m, 1e-10f);
    fref.un(i) = (-acoef(i, 1) - p1) * fref.lp(i);
    fref.ue(i) = (-acoef(i, 2) - p2) * fref.lp(i);
  }
  for (const int t : kThreads) {
    SCOPED_TRACE(std::to_string(t) + " threads");
    omp_set_num_threads(t);
    Array1<float> d(nd);
    solvers_detail::iccg_factorise(acoef, apd, d);
    EXPECT_EQ(first_difference(d.data(), dref.data(), n), 0);
    solvers_detail::SipFactors f;
    for (Array1<float>* a : {&f.ls, &f.lw, &f.lp, &f.ue, &f.un}) a->resize(nd);
    solvers_detail::sip_factorise(acoef, apd, f);
    EXPECT_EQ(first_difference(f.lp.data(), fref.lp.data(), n), 0);
    EXPECT_EQ(first_difference(f.un.data(), fref.un.data(), n), 0);
    EXPECT_EQ(first_difference(f.ue.data(), fref.ue.data(), n), 0);
  }
}

}  // namespace
}  // namespace tav::testing_solvers
