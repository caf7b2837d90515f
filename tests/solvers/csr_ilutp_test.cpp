// Solver settings, the CSR pattern and its refill, the ILUTP factorisation and the triangular
// solves.
#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <random>
#include <set>
#include <tuple>
#include <utility>
#include <vector>

#include "core/stop.h"
#include "core/text_input.h"
#include "solver_fixture.h"
#include "solvers/solvers_internal.h"
#include "support/cards.h"
#include "support/cell_graphs.h"
#include "support/stops.h"

namespace tav::testing_solvers {
namespace {

// The solver block: its cards up to SOLVER_END (at most ten lines), read into a record.
TEST_F(SolverTest, SolverBlockCards) {
  struct Case {
    std::string text;
    int isolver, iterlim, iterbase;
    float relax, sorconst;
    std::string next;  // the line after the block
  };
  const std::string nine_others = "OTHER 1\nOTHER 2\nOTHER 3\nOTHER 4\nOTHER 5\nOTHER 6\nOTHER 7\nOTHER 8\nOTHER 9\n";
  const Case cases[] = {
      {"MATRIX_SOLVER BICGSTAB\nRELAXATION 0.7\nSOR 1.6\nITERATIONS 25\nSOLVER_END\nNEXT 1\n", 3, 25, 25, 0.7f,
       1.6f, "NEXT 1"},
      {"! comment\nSOLVER_TYPE gmres\nSOR_CONSTANT 1.2\nSOLVER_END\n", 0, 0, 0, 0.0f, 1.2f, ""},
      {"SOLVER_TYPE SIP\n" + nine_others + "ITERATIONS 9\n", 6, 0, 0, 0.0f, 0.0f, "ITERATIONS 9"},
      {"SUCCESSIVE_OVER_RELAXATION_CONSTANT 1.9\nSOLVER_END\n", 0, 0, 0, 0.0f, 1.9f, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    TextUnit& u = control_file(c.text, 0);
    SOLVER_REC rec;
    SOLVER_BLOCK(kCardUnit, rec);
    EXPECT_EQ(rec.isolver, c.isolver);
    EXPECT_EQ(rec.iterlim, c.iterlim);
    EXPECT_EQ(rec.iterbase, c.iterbase);
    EXPECT_EQ(rec.relax, c.relax);
    EXPECT_EQ(rec.sorconst, c.sorconst);
    std::string next;
    u.read_record(next);
    EXPECT_EQ(next, c.next);
  }
  control_file("RELAXATION fast\nSOLVER_END\n", 0);
  SOLVER_REC rec;
  EXPECT_EQ(lines_of_stop([&] { SOLVER_BLOCK(kCardUnit, rec); }),
            (std::vector<std::string>{"ERROR: Could not read the value of RELAXATION in the solver block",
                                      "  in test.tavcards", "  Press any key to continue."}));
  // The range rule of every numeric card.
  for (const auto& [text, first] : std::vector<std::pair<std::string, std::string>>{
           {"RELAXATION nan\nSOLVER_END\n", "ERROR: Invalid value for card RELAXATION: nan"},
           {"RELAXATION 0\nSOLVER_END\n", "ERROR: Invalid value for card RELAXATION: 0"},
           {"SOR 2\nSOLVER_END\n", "ERROR: Invalid value for card SOR: 2"},
           {"ITERATIONS -1\nSOLVER_END\n", "ERROR: Invalid value for card ITERATIONS: -1"}}) {
    control_file(text, 0);
    EXPECT_EQ(lines_of_stop([&] { SOLVER_BLOCK(kCardUnit, rec); }).at(0), first) << text;
  }
  control_file("ITERATIONS 65536\nSOLVER_END\n", 0);
  SOLVER_BLOCK(kCardUnit, rec);
  EXPECT_EQ(rec.iterlim, 1000);
  EXPECT_EQ(rec.iterbase, 1000);
}

TEST_F(SolverTest, PatternOfCartesianRows) {
  cart_cells(4, 3);
  CSR_PATTERN();
  const CSR_STORAGE& c = csr;
  // Interior cell 6 (I = 2, J = 2): S = 2, W = 5, itself, E = 7, N = 10.
  std::vector<int> cols;
  for (int p = c.csrrow(6); p < c.csrrow(7); ++p) cols.push_back(c.csrcol(p));
  EXPECT_EQ(cols, (std::vector<int>{2, 5, 6, 7, 10}));
  for (int i = 1; i <= grid.ncells; ++i) {
    EXPECT_EQ(c.csrdiag(i), c.csrrow(i) + c.nlower(i));
    EXPECT_EQ(c.csrcol(c.csrpos(i, 0)), i);
    for (int k = 1; k <= 4; ++k)
      if (grid.cell2cell(i, k) <= grid.ncells) {
        EXPECT_EQ(c.csrcol(c.csrpos(i, k)), grid.cell2cell(i, k));
      }
  }
  // Corner cell 1: no entries for its south and west dummies.
  EXPECT_EQ(c.csrrow(2) - c.csrrow(1), 3);
  // Cell 8 (I = 4, J = 2) has the last cell 12 as north neighbour: its own entry, at the end.
  EXPECT_EQ(c.csrcol(c.csrrow(9) - 1), 12);
  EXPECT_EQ(c.csrnnz, c.csrrow(13) - 1);
  EXPECT_EQ(c.csrnnz, 12 + 2 * (3 * 3 + 4 * 2));
  // A mesh slot without a neighbour makes no entry.
  grid.cell2cell(6, 3) = 0;
  CSR_PATTERN();
  cols.clear();
  for (int p = csr.csrrow(6); p < csr.csrrow(7); ++p) cols.push_back(csr.csrcol(p));
  EXPECT_EQ(cols, (std::vector<int>{5, 6, 7, 10}));
}

TEST_F(SolverTest, RefillAndCsrProductMatchTheFaceCoefficients) {
  System s = convection_diffusion(7, 2.0f);
  for (int i = 1; i <= grid.ncells; ++i) s.acoef(i, 2) = 0.5f + 0.01f * static_cast<float>(i);
  CSR_PATTERN();
  omp_set_num_threads(4);
  COEF2CSR(s.acoef, s.ap);
  const Array1<float> parallel = csr.csrval;
  csr.csrval.fill(0.0f);
  COEF2CSR_SERIAL(s.acoef, s.ap);
  EXPECT_EQ(std::memcmp(parallel.data(), csr.csrval.data(), sizeof(float) * csr.csrnnz), 0);
  Array1<float> x(grid.ncellsD), y(grid.ncells), z(grid.ncells);
  for (int i = 1; i <= grid.ncells; ++i) x(i) = std::sin(static_cast<float>(i));
  CEAAMBK(grid.ncells, csr.csrval.data(), csr.csrcol.data(), csr.csrrow.data(), x.data(), y.data());
  solvers_detail::fv_product(s.acoef, s.ap, x, z.data());
  for (int i = 1; i <= grid.ncells; ++i) EXPECT_NEAR(y(i), z(i), 1e-6f * std::max(1.0f, std::fabs(z(i))));
}

// A CSR matrix set directly (rows of (column, value) pairs, each row sorted).
void set_matrix(const std::vector<std::vector<std::pair<int, float>>>& rows) {
  CSR_STORAGE& c = csr;
  const int n = static_cast<int>(rows.size());
  int nnz = 0;
  for (const auto& r : rows) nnz += static_cast<int>(r.size());
  c.csrrow.resize(n + 1);
  c.csrcol.resize(nnz);
  c.csrval.resize(nnz);
  int p = 0;
  c.csrrow(1) = 1;
  for (int i = 1; i <= n; ++i) {
    for (const auto& [col, val] : rows[static_cast<size_t>(i - 1)]) {
      ++p;
      c.csrcol(p) = col;
      c.csrval(p) = val;
    }
    c.csrrow(i + 1) = p + 1;
  }
  c.csrnnz = nnz;
  csr_pattern_changed();
}

// Solves the matrix in csr exactly in double (dense Gaussian elimination with partial pivoting).
std::vector<double> dense_solve(const std::vector<double>& b) {
  const int n = csr.csrrow.size() - 1;
  std::vector<std::vector<double>> a(static_cast<size_t>(n), std::vector<double>(static_cast<size_t>(n) + 1));
  for (int i = 1; i <= n; ++i) {
    for (int p = csr.csrrow(i); p < csr.csrrow(i + 1); ++p) a[i - 1][csr.csrcol(p) - 1] = csr.csrval(p);
    a[i - 1][n] = b[static_cast<size_t>(i)];
  }
  for (int k = 0; k < n; ++k) {
    int piv = k;
    for (int i = k + 1; i < n; ++i)
      if (std::fabs(a[i][k]) > std::fabs(a[piv][k])) piv = i;
    std::swap(a[k], a[piv]);
    for (int i = k + 1; i < n; ++i) {
      const double m = a[i][k] / a[k][k];
      for (int j = k; j <= n; ++j) a[i][j] -= m * a[k][j];
    }
  }
  std::vector<double> x(static_cast<size_t>(n) + 1);
  for (int i = n - 1; i >= 0; --i) {
    double s = a[i][n];
    for (int j = i + 1; j < n; ++j) s -= a[i][j] * x[static_cast<size_t>(j + 1)];
    x[static_cast<size_t>(i + 1)] = s / a[i][i];
  }
  return x;
}

// LU_SOLVE of b against the double solve, relative to the solution's size.
double lu_solve_error(const std::vector<double>& b) {
  const int n = csr.csrrow.size() - 1;
  std::vector<float> y(static_cast<size_t>(n)), x(static_cast<size_t>(n));
  for (int i = 1; i <= n; ++i) y[static_cast<size_t>(i - 1)] = static_cast<float>(b[static_cast<size_t>(i)]);
  LU_SOLVE(n, y.data(), x.data());
  const auto want = dense_solve(b);
  double e = 0.0, m = 0.0;
  for (int i = 1; i <= n; ++i) {
    e = std::max(e, std::fabs(x[static_cast<size_t>(i - 1)] - want[static_cast<size_t>(i)]));
    m = std::max(m, std::fabs(want[static_cast<size_t>(i)]));
  }
  return e / m;
}

TEST_F(SolverTest, CompleteFactorisationSolvesExactly) {
  // 5 x 5 cells of a diagonally dominant non-symmetric five-point matrix.
  System s = convection_diffusion(5, 1.5f);
  CSR_PATTERN();
  COEF2CSR(s.acoef, s.ap);
  solver.iludrop = 0.0f;
  solver.ilufill = 25;
  int status = -1;
  ILUTP(grid.ncells, status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(csr.lu().npivots, 0);
  std::vector<double> b(26);
  for (int i = 1; i <= 25; ++i) b[static_cast<size_t>(i)] = std::cos(0.3 * i);
  EXPECT_LE(lu_solve_error(b), 1e-5);
  // In place equals out of place.
  Array1<float> y(25), x(25);
  for (int i = 1; i <= 25; ++i) y(i) = static_cast<float>(b[static_cast<size_t>(i)]);
  LU_SOLVE(25, y, x);
  LU_SOLVE(25, y, y);
  EXPECT_EQ(x, y);
}

// A solve whose matrix is bit for bit the one last factorised keeps the factors; any change of
// a value (by one bit, through either refill), of the settings or of the pattern, or factors of
// another kind in between, factorise again, to exactly what a fresh factorisation gives.
TEST_F(SolverTest, FactorsAreKeptOnlyForTheSameMatrix) {
  System s = convection_diffusion(12, 2.0f);
  for (int i = 1; i <= grid.ncells; ++i) s.acoef(i, 2) = 0.5f + 0.01f * static_cast<float>(i % 7);
  CSR_PATTERN();
  omp_set_num_threads(4);
  struct Factors {
    Array1<float> lv;
    Array1<int> li, up, perm;
    bool operator==(const Factors&) const = default;
  };
  auto factors = [] { return Factors{csr.lu().luval, csr.lu().luidx, csr.lu().luupper, csr.lu().perm}; };
  int status = -1;
  // Through the cache; returns whether it factorised.
  auto factorise = [&] {
    const long before = csr.factorisations;
    ILUTP_IF_CHANGED(grid.ncells, status);
    EXPECT_EQ(status, 0);
    return csr.factorisations > before;
  };
  auto fresh = [&] {
    ILUTP(grid.ncells, status);
    return factors();
  };
  COEF2CSR(s.acoef, s.ap);
  EXPECT_TRUE(factorise());
  COEF2CSR(s.acoef, s.ap);
  EXPECT_FALSE(factorise());
  COEF2CSR_SERIAL(s.acoef, s.ap);
  EXPECT_FALSE(factorise());
  EXPECT_EQ(csr.reuses, 2);

  const int cell = 50;
  const float a = s.acoef(cell, 3), d = s.ap(cell);
  struct Change {
    const char* what;
    std::function<void()> make;
  };
  const Change changes[] = {
      {"one bit of a coefficient, parallel refill",
       [&] {
         s.acoef(cell, 3) = std::nextafter(a, 10.0f);
         COEF2CSR(s.acoef, s.ap);
       }},
      {"one bit of the diagonal, serial refill",
       [&] {
         s.acoef(cell, 3) = a;
         s.ap(cell) = std::nextafter(d, 0.0f);
         COEF2CSR_SERIAL(s.acoef, s.ap);
       }},
      {"the fill limit", [&] { solver.ilufill = 5; }},
      {"the drop tolerance", [&] { solver.iludrop = 0.01f; }},
      {"the pivoting tolerance", [&] { solver.ilupivot = 0.9f; }},
      {"zero-fill factors in between", [&] { ILU0(grid.ncells); }},
      {"the pattern built again", [&] {
         CSR_PATTERN();
         COEF2CSR(s.acoef, s.ap);
       }},
  };
  for (const Change& c : changes) {
    SCOPED_TRACE(c.what);
    c.make();
    EXPECT_TRUE(factorise());
    const Factors kept = factors();
    EXPECT_TRUE(kept == fresh());
    EXPECT_FALSE(factorise());  // and now the same matrix again
  }
}

TEST_F(SolverTest, DropRulesAreStrict) {
  // Row 2's multiplier is exactly iludrop (pivot of row 1 is 1): dropped; a hair above: kept.
  for (float a21 : {0.001f, std::nextafter(0.001f, 1.0f)}) {
    set_matrix({{{1, 1.0f}}, {{1, a21}, {2, 3.0f}}});
    int status;
    ILUTP(2, status);
    EXPECT_EQ(csr.lu().luupper(2) - csr.lu().luidx(2), a21 == 0.001f ? 0 : 1) << a21;
  }
  // A U entry of exactly iludrop times the row's mean magnitude: dropped; a hair above: kept.
  auto udrop = [](float a11, float c, float a13) {
    const float t = ((std::fabs(a11) + std::fabs(c)) + std::fabs(a13)) / 3.0f;
    return 0.001f * t;
  };
  float c = 0.004f;
  int tries = 0;
  while (udrop(7.996f, c, 4.0f) != c && tries++ < 20000) c = std::nextafter(c, udrop(7.996f, c, 4.0f));
  ASSERT_EQ(udrop(7.996f, c, 4.0f), c) << "no exact drop threshold found";
  for (float a12 : {c, std::nextafter(c, 1.0f)}) {
    set_matrix({{{1, 7.996f}, {2, a12}, {3, 4.0f}}, {{2, 1.0f}}, {{3, 1.0f}}});
    int status;
    ILUTP(3, status);
    EXPECT_EQ(csr.lu().luidx(2) - csr.lu().luupper(1), a12 == c ? 1 : 2) << a12;
  }
}

TEST_F(SolverTest, FillLimitsKeepTheLargestEntries) {
  // Row 1: diagonal 100 and 12 U entries 1..12; row 14: 12 L entries; fill 8.
  std::vector<std::vector<std::pair<int, float>>> rows(14);
  rows[0].push_back({1, 100.0f});
  for (int j = 2; j <= 13; ++j) rows[0].push_back({j, static_cast<float>(j - 1)});
  for (int i = 2; i <= 13; ++i) rows[static_cast<size_t>(i - 1)].push_back({i, 50.0f});
  for (int j = 2; j <= 13; ++j) rows[13].push_back({j, static_cast<float>(j)});
  rows[13].push_back({14, 100.0f});
  set_matrix(rows);
  solver.ilufill = 8;
  int status;
  ILUTP(14, status);
  EXPECT_EQ(csr.lu().luidx(2) - csr.lu().luupper(1), 7);
  std::set<float> kept;
  for (int q = csr.lu().luupper(1); q < csr.lu().luidx(2); ++q) kept.insert(csr.lu().luval(q));
  EXPECT_EQ(kept, (std::set<float>{6, 7, 8, 9, 10, 11, 12}));
  EXPECT_EQ(csr.lu().luupper(14) - csr.lu().luidx(14), 8);
}

TEST_F(SolverTest, ZeroPivotAndMagnitudeSplit) {
  set_matrix({{{1, 1.0f}}, {{1, 4.0f}, {2, 0.0f}}});  // row 2: t = 2, pivot 4 - 4 * 0 = 0
  int status;
  ILUTP(2, status);
  EXPECT_EQ(csr.lu().luval(2), 1.0f / ((0.001f + 0.0001f) * 2.0f));
  EXPECT_NEAR(1.0f / csr.lu().luval(2), 0.0022f, 1e-9f);

  float v[6] = {1, -7, 3, 0.5f, -2, 6};
  int idx[6] = {1, 2, 3, 4, 5, 6};
  MAGNITUDE_SPLIT(v, idx, 6, 6);
  EXPECT_EQ(v[5], 0.5f);
  EXPECT_EQ(idx[5], 4);
  float w[4] = {1, 2, 3, 4};
  int jdx[4] = {1, 2, 3, 4};
  MAGNITUDE_SPLIT(w, jdx, 4, 0);
  MAGNITUDE_SPLIT(w, jdx, 4, 5);
  EXPECT_EQ(w[0], 1.0f);
  EXPECT_EQ(w[3], 4.0f);
  MAGNITUDE_SPLIT(w, jdx, 4, 2);
  EXPECT_EQ(std::set<float>(w, w + 2), (std::set<float>{3, 4}));
  for (int k = 0; k < 4; ++k) EXPECT_EQ(w[k], static_cast<float>(jdx[k]));
}

TEST_F(SolverTest, PivotedFactorsStillInvertTheMatrixAndRepeat) {
  // Row 1 has a U entry above twice its diagonal: a column exchange.
  set_matrix({{{1, 1.0f}, {2, 3.0f}, {4, 0.5f}},
              {{1, 2.0f}, {2, 1.0f}, {3, -1.0f}},
              {{2, 0.5f}, {3, 4.0f}, {4, 1.0f}},
              {{1, -1.0f}, {3, 1.0f}, {4, 5.0f}}});
  solver.iludrop = 0.0f;
  solver.ilufill = 4;
  const Array1<int> cols = csr.csrcol;
  int status;
  ILUTP(4, status);
  EXPECT_GT(csr.lu().npivots, 0);
  EXPECT_EQ(csr.csrcol, cols);  // the matrix keeps its cell numbering
  std::vector<double> b = {0, 1.0, -2.0, 0.5, 3.0};
  EXPECT_LE(lu_solve_error(b), 1e-5);
  const Array1<float> lv = csr.lu().luval;
  const Array1<int> li = csr.lu().luidx, lu = csr.lu().luupper;
  ILUTP(4, status);
  EXPECT_EQ(csr.lu().luval, lv);
  EXPECT_EQ(csr.lu().luidx, li);
  EXPECT_EQ(csr.lu().luupper, lu);
  EXPECT_LE(lu_solve_error(b), 1e-5);
}

// The scaled solve of GMRES is AESMAK then LU_SOLVE, bit for bit, with and without column
// exchanges, scaled in the sweep (one thread) or by the team first (four); a zero scale zeroes y
// as AESMAK does, NaNs included.
TEST_F(SolverTest, ScaledSolveIsTheScalingThenTheSolve) {
  const std::vector<std::vector<std::pair<int, float>>> rows = {{{1, 1.0f}, {2, 3.0f}, {4, 0.5f}},
                                                               {{1, 2.0f}, {2, 1.0f}, {3, -1.0f}},
                                                               {{2, 0.5f}, {3, 4.0f}, {4, 1.0f}},
                                                               {{1, -1.0f}, {3, 1.0f}, {4, 5.0f}}};
  // With and without column exchanges; one block and bordered blocks of 2 rows (rows 1 and 2
  // the border, which reads its input out of order).
  for (const auto& [pivot, blocks] : {std::pair{0.5f, 1}, std::pair{0.0f, 1}, std::pair{0.5f, 2}, std::pair{0.0f, 2}}) {
    set_matrix(rows);
    solver.iludrop = 0.0f;
    solver.ilufill = 4;
    solver.ilupivot = pivot;
    solver.ilublockmin = blocks > 1 ? 1 : 1 << 30;
    solver.ilublockrows = 2;
    int status;
    csr.factors[0].lufrom = {};
    ILUTP(4, status);
    EXPECT_EQ(csr.lu().npivots > 0, pivot > 0.0f);
    const std::vector<int> order = blocks == 1 ? std::vector<int>{} : std::vector<int>{0, 3, 4, 1, 2};
    EXPECT_EQ(csr.lu().order, order);
    for (float s : {0.37f, -3.0f, 0.0f}) {
      std::vector<float> y = {0.0f, 1.0f, -2.0f, 0.5f, 3.0f}, x1(5);
      if (s == 0.0f) y[2] = std::numeric_limits<float>::quiet_NaN();
      std::vector<float> y1 = y;
      AESMAK(4, s, y1.data() + 1);
      LU_SOLVE(4, y1.data() + 1, x1.data() + 1);
      for (int threads : {1, 4}) {
        std::vector<float> y2 = y, x2(5);
        omp_set_num_threads(threads);
        // By a team (one as large as a sum of kTeamMinItems items takes), as GMRES calls it.
        solvers_detail::lu_work_row(solver_work.unpermute, 4);
        solvers_detail::lu_schedules(4);
        team_run(kTeamMinItems, [&](Team& tm) { solvers_detail::lu_solve_scaled(tm, 4, s, y2.data() + 1, x2.data() + 1); });
        omp_set_num_threads(1);
        for (int i = 1; i <= 4; ++i) {
          const auto bits = [i](const std::vector<float>& v) {
            return std::bit_cast<std::uint32_t>(v[static_cast<size_t>(i)]);
          };
          EXPECT_EQ(bits(y2), bits(y1)) << pivot << " " << s << " " << threads << " " << i;
          EXPECT_EQ(bits(x2), bits(x1)) << pivot << " " << s << " " << threads << " " << i;
        }
      }
    }
  }
}

// The factorisation written out row by row the plain way: the row expanded into w, the smallest
// pending L column found by a scan, the kept entries selected with MAGNITUDE_SPLIT; at the end
// each row's L entries sorted by ascending column and its U entries by descending column (the
// order the sweeps take them in). Every entry of the fast factorisation, and its order, must
// match it bit for bit, pivots included.
struct PlainFactors {
  std::vector<float> lv;
  std::vector<int> li, up, perm;
  int npivots = 0;
};
PlainFactors plain_ilutp(int n) {
  const CSR_STORAGE& c = csr;
  const int fill = solver.ilufill;
  const float drop = solver.iludrop, pivot = solver.ilupivot;
  PlainFactors F;
  std::vector<float> w(static_cast<size_t>(n) + 2);
  std::vector<int> jw(2 * static_cast<size_t>(n) + 2, 0), perm(2 * static_cast<size_t>(n) + 1);
  F.lv.assign(static_cast<size_t>(n) + 2, 0.0f);
  F.li.assign(static_cast<size_t>(n) + 2, 0);
  F.up.assign(static_cast<size_t>(n) + 1, 0);
  for (int j = 1; j <= n; ++j) perm[static_cast<size_t>(j)] = perm[static_cast<size_t>(n + j)] = j;
  auto W = [&](int k) -> float& { return w[static_cast<size_t>(k)]; };
  auto J = [&](int k) -> int& { return jw[static_cast<size_t>(k)]; };
  auto P = [&](int k) -> int& { return perm[static_cast<size_t>(k)]; };
  auto put = [&](float v, int col) {
    F.lv.push_back(v);
    F.li.push_back(col);
  };
  F.li[1] = n + 2;
  for (int i = 1; i <= n; ++i) {
    float t = 0.0f;
    for (int p = c.csrrow(i); p < c.csrrow(i + 1); ++p) t += std::fabs(c.csrval(p));
    t = t / static_cast<float>(c.csrrow(i + 1) - c.csrrow(i));
    int lenl = 0, lenu = 1;
    J(i) = i;
    W(i) = 0.0f;
    J(n + i) = i;
    for (int p = c.csrrow(i); p < c.csrrow(i + 1); ++p) {
      const int k = P(n + c.csrcol(p));
      if (k < i) {
        ++lenl;
        J(lenl) = k;
        W(lenl) = c.csrval(p);
        J(n + k) = lenl;
      } else if (k == i) {
        W(i) = c.csrval(p);
      } else {
        ++lenu;
        J(i + lenu - 1) = k;
        W(i + lenu - 1) = c.csrval(p);
        J(n + k) = i + lenu - 1;
      }
    }
    int len = 0;
    for (int jj = 1; jj <= lenl; ++jj) {
      int kmin = jj;
      for (int k = jj + 1; k <= lenl; ++k)
        if (J(k) < J(kmin)) kmin = k;
      if (kmin != jj) {
        std::swap(J(jj), J(kmin));
        std::swap(W(jj), W(kmin));
        J(n + J(kmin)) = kmin;
        J(n + J(jj)) = jj;
      }
      const int r = J(jj);
      J(n + r) = 0;
      const float fact = W(jj) * F.lv[static_cast<size_t>(r)];
      if (std::fabs(fact) <= drop) continue;
      for (int q = F.up[static_cast<size_t>(r)]; q < F.li[static_cast<size_t>(r + 1)]; ++q) {
        const float sv = fact * F.lv[static_cast<size_t>(q)];
        const int j = P(n + F.li[static_cast<size_t>(q)]);
        int pos = J(n + j);
        if (pos == 0) {
          pos = j >= i ? i + lenu++ : ++lenl;
          J(pos) = j;
          J(n + j) = pos;
          W(pos) = -sv;
        } else {
          W(pos) = W(pos) - sv;
        }
      }
      ++len;
      W(len) = fact;
      J(len) = r;
    }
    for (int k = 1; k <= lenu; ++k) J(n + J(i + k - 1)) = 0;
    const int ml = std::min(len, fill);
    MAGNITUDE_SPLIT(&W(1), &J(1), len, ml);
    for (int k = 1; k <= ml; ++k) put(W(k), P(J(k)));
    F.up[static_cast<size_t>(i)] = static_cast<int>(F.li.size());
    int cnt = 0;
    for (int k = 1; k <= lenu - 1; ++k) {
      if (std::fabs(W(i + k)) > drop * t) {
        ++cnt;
        W(i + cnt) = W(i + k);
        J(i + cnt) = J(i + k);
      }
    }
    const int mu = std::min(cnt + 1, fill);
    if (cnt > 0) MAGNITUDE_SPLIT(&W(i + 1), &J(i + 1), cnt, mu);
    int imax = i;
    float xmax = std::fabs(W(i));
    const float x0 = xmax;
    for (int k = i + 1; k <= i + mu - 1; ++k) {
      if (std::fabs(W(k)) > xmax && std::fabs(W(k)) * pivot > x0) {
        imax = k;
        xmax = std::fabs(W(k));
      }
    }
    std::swap(W(i), W(imax));
    const int j = J(imax);
    if (j != i) {
      std::swap(P(i), P(j));
      P(n + P(i)) = i;
      P(n + P(j)) = j;
      ++F.npivots;
    }
    for (int k = i + 1; k <= i + mu - 1; ++k) put(W(k), P(J(k)));
    if (W(i) == 0.0f) W(i) = (drop + 0.0001f) * t;
    F.lv[static_cast<size_t>(i)] = 1.0f / W(i);
    F.li[static_cast<size_t>(i + 1)] = static_cast<int>(F.li.size());
  }
  for (size_t q = static_cast<size_t>(n) + 2; q < F.li.size(); ++q) F.li[q] = P(n + F.li[q]);
  for (int i = 1; i <= n; ++i) {
    const auto sorted = [&](int a, int b, bool ascending) {
      std::vector<std::pair<int, float>> e;
      for (int q = a; q < b; ++q) e.push_back({F.li[static_cast<size_t>(q)], F.lv[static_cast<size_t>(q)]});
      std::sort(e.begin(), e.end(), [&](const auto& x, const auto& y) { return ascending ? x.first < y.first : x.first > y.first; });
      for (int q = a; q < b; ++q) std::tie(F.li[static_cast<size_t>(q)], F.lv[static_cast<size_t>(q)]) = e[static_cast<size_t>(q - a)];
    };
    const int up = F.up[static_cast<size_t>(i)];
    sorted(F.li[static_cast<size_t>(i)], up, true);
    sorted(up, F.li[static_cast<size_t>(i + 1)], false);
  }
  F.perm.assign(perm.begin() + 1, perm.end());
  return F;
}

using Rows = std::vector<std::vector<std::pair<int, float>>>;

// Banded random rows with unsorted fill: a diagonally dominant matrix, or one with weak
// diagonals and negative entries that forces column exchanges.
Rows banded_rows(bool weak) {
  std::mt19937 rng(weak ? 5u : 3u);
  std::uniform_real_distribution<float> u(0.0f, 1.0f);
  const int n = 300;
  Rows rows(n);
  for (int i = 1; i <= n; ++i) {
    std::set<int> cols = {i};
    for (int k = 0; k < 5; ++k) cols.insert(std::clamp(i + static_cast<int>(u(rng) * 41.0f) - 20, 1, n));
    for (int col : cols) {
      const float off = u(rng) < 0.3f ? -2.5f * u(rng) : 0.5f + 4.0f * u(rng);
      rows[static_cast<size_t>(i - 1)].push_back({col, col == i ? (weak ? 0.2f + u(rng) : 30.0f) : off});
    }
  }
  return rows;
}

// Rows of 1 to 9 entries at random columns anywhere left or right, given out of column order;
// some rows without a diagonal entry, some with a zero one, some with only their diagonal.
Rows scattered_rows() {
  std::mt19937 rng(11u);
  std::uniform_real_distribution<float> u(0.0f, 1.0f);
  const int n = 200;
  Rows rows(n);
  for (int i = 1; i <= n; ++i) {
    auto& row = rows[static_cast<size_t>(i - 1)];
    const float kind = u(rng);
    if (kind < 0.1f) {
      row.push_back({i, 2.0f + u(rng)});
      continue;
    }
    std::set<int> cols;
    const int count = 1 + static_cast<int>(u(rng) * 8.0f);
    while (static_cast<int>(cols.size()) < count) cols.insert(1 + static_cast<int>(u(rng) * static_cast<float>(n - 1)));
    if (kind >= 0.2f) cols.insert(i);
    for (int col : cols) row.push_back({col, col != i ? 2.0f * u(rng) - 1.0f : kind < 0.3f ? 0.0f : 1.0f + 3.0f * u(rng)});
    std::shuffle(row.begin(), row.end(), rng);
  }
  return rows;
}

// The CSR matrix of face coefficients and a diagonal, as the Krylov solvers fill it.
void face_matrix(const FaceArray<float>& acoef, const Array1<float>& ap) {
  CSR_PATTERN();
  COEF2CSR(acoef, ap);
}

TEST_F(SolverTest, FactorsMatchThePlainRowByRowFactorisation) {
  struct Case {
    const char* what;
    std::function<void()> make;  // leaves the matrix in csr
    bool pivots;                 // column exchanges expected with fill > 1
  };
  const Case cases[] = {
      {"diagonally dominant band", [] { set_matrix(banded_rows(false)); }, false},
      {"weak diagonals: exchanges with fill", [] { set_matrix(banded_rows(true)); }, true},
      {"scattered rows, zero and missing diagonals", [] { set_matrix(scattered_rows()); }, true},
      {"unsymmetric five-point convection-diffusion",
       [] {
         const System s = convection_diffusion(13, 4.0f);
         face_matrix(s.acoef, s.ap);
       },
       false},
      {"jittered triangle mesh, varying coefficients",
       [] {
         make_jittered_tri_mesh(9, 10.0f, 0.3f);
         FaceArray<float> acoef(grid.ncellsD, grid.nmaxfaces);
         Array1<float> ap(grid.ncells);
         for (int i = 1; i <= grid.ncells; ++i) {
           ap(i) = 0.05f;
           for (int k = 1; k <= grid.ncface(i); ++k) {
             acoef(i, k) = 1.0f + 0.8f * std::sin(static_cast<float>(3 * i + k));
             ap(i) += acoef(i, k);
           }
         }
         face_matrix(acoef, ap);
       },
       false},
  };
  for (const Case& c : cases) {
    c.make();
    const int n = csr.csrrow.size() - 1;
    for (int fill : {1, 3, 8, 35}) {
      for (float drop : {0.0f, 0.001f, 0.05f}) {
        SCOPED_TRACE(::testing::Message() << c.what << ", fill " << fill << ", drop " << drop);
        solver.ilufill = fill;
        solver.iludrop = drop;
        const PlainFactors want = plain_ilutp(n);
        int status;
        ILUTP(n, status);
        const int end = csr.lu().luidx(n + 1);
        ASSERT_EQ(end, static_cast<int>(want.li.size()));
        EXPECT_EQ(csr.lu().npivots, want.npivots);
        if (c.pivots && fill > 1) {
          EXPECT_GT(csr.lu().npivots, 0);
        }
        // The inverse pivots at 1..n and the entries from n + 2 (place n + 1 is not used).
        bool same = std::memcmp(&csr.lu().luval(1), want.lv.data() + 1, sizeof(float) * static_cast<size_t>(n)) == 0 &&
                    std::memcmp(&csr.lu().luval(n + 2), want.lv.data() + n + 2, sizeof(float) * static_cast<size_t>(end - n - 2)) == 0;
        for (int q = 1; q < end; ++q) same = same && csr.lu().luidx(q) == want.li[static_cast<size_t>(q)];
        for (int i = 1; i <= n; ++i) same = same && csr.lu().luupper(i) == want.up[static_cast<size_t>(i)];
        for (int k = 1; k <= 2 * n; ++k) same = same && csr.lu().perm(k) == want.perm[static_cast<size_t>(k - 1)];
        EXPECT_TRUE(same);
      }
    }
  }
}

// Bordered-block factors. The partition follows the matrix alone: each block holds n / nb rows
// (rounded) and each block's interior and border rows stand in row order. Interior rows of two
// blocks never share an entry, and every row stands once in the order. Without column exchanges
// the factors are bit for bit ILUTP's of the reordered matrix (its rows in the bordered order,
// their entries as given); with exchanges, and a complete fill, they still solve exactly, in
// place too. The same bits on 1 and 4 threads, also where each row is copied into the matrix by
// the thread that factorises it (the matrix then whole after).
TEST_F(SolverTest, BorderedFactorsAreIlutpOfTheReorderedMatrix) {
  solver.ilublockmin = 1000;
  solver.ilublockrows = 300;
  EXPECT_EQ(ilu_blocks(999), 1);
  EXPECT_EQ(ilu_blocks(1000), 4);
  EXPECT_EQ(ilu_blocks(1200), 4);
  EXPECT_EQ(ilu_blocks(1201), 5);
  solver.ilublockmax = 3;
  EXPECT_EQ(ilu_blocks(1201), 3);
  EXPECT_EQ(ilu_blocks(999), 1);
  struct Factors {
    std::vector<std::uint32_t> lv;  // bits, without the place n + 1 that no factorisation writes
    std::vector<int> li, up, perm, order, first, block, groups, reach;
    int npivots;
    bool operator==(const Factors&) const = default;
  };
  const auto held = [](int n) {
    const ILU_FACTORS& f = csr.lu();
    Factors r;
    const int end = f.luidx(n + 1);
    for (int q = 1; q < end; ++q)
      if (q != n + 1) {
        r.lv.push_back(std::bit_cast<std::uint32_t>(f.luval(q)));
        r.li.push_back(f.luidx(q));
      }
    r.up.assign(&f.luupper(1), &f.luupper(1) + n);
    r.perm.assign(&f.perm(1), &f.perm(1) + 2 * n);
    r.order = f.order;
    r.first = f.first;
    r.block = f.block;
    r.groups = f.groups;
    r.reach = f.reach;
    r.npivots = f.npivots;
    return r;
  };
  struct Case {
    const char* what;
    Rows rows;
  };
  for (const Case& k : {Case{"diagonally dominant band", banded_rows(false)}, Case{"weak diagonals", banded_rows(true)},
                        Case{"scattered rows", scattered_rows()}}) {
    SCOPED_TRACE(k.what);
    const Rows& rows = k.rows;
    const int n = static_cast<int>(rows.size());
    SOLVER_DEFAULT();
    solver.ilublockmin = 1;
    solver.ilublockrows = (n + 2) / 3;
    const int nb = ilu_blocks(n);
    ASSERT_EQ(nb, 3);
    int status = 0;
    for (float pivot : {0.0f, 0.5f}) {
      solver.ilupivot = pivot;
      std::vector<Factors> by_threads;
      // The last run starts from empty factor arrays: the interiors are joined after F grows.
      // Two and three threads take the blocks' groups and reads in other shares than four.
      for (int threads : {1, 2, 3, 4, -4})
        for (const bool copying : {false, true}) {
          omp_set_num_threads(std::abs(threads));
          set_matrix(rows);
          csr.factors[0].lufrom = {};
          if (threads < 0) {
            csr.lu().luval.resize(0);
            csr.lu().luidx.resize(0);
          }
          if (copying) {
            const Array1<float> whole = csr.csrval;
            csr.csrval.fill(std::numeric_limits<float>::quiet_NaN());
            solvers_detail::ilutp_copying(n, [&](int i) {
              for (int p = csr.csrrow(i); p < csr.csrrow(i + 1); ++p) csr.csrval(p) = whole(p);
            });
            EXPECT_EQ(std::memcmp(whole.data(), csr.csrval.data(), sizeof(float) * whole.size()), 0)
                << threads << " threads";
          } else {
            ILUTP(n, status);
          }
          by_threads.push_back(held(n));
        }
      omp_set_num_threads(1);
      for (size_t r = 1; r < by_threads.size(); ++r) EXPECT_EQ(by_threads[0], by_threads[r]) << "run " << r;
      const Factors F = by_threads[0];
      // The order: a permutation whose interiors keep to their blocks and to themselves.
      ASSERT_EQ(F.order.size(), static_cast<size_t>(n) + 1);
      ASSERT_EQ(F.first.size(), static_cast<size_t>(nb) + 2);
      std::vector<int> where(static_cast<size_t>(n) + 1, 0);
      for (int i = 1; i <= n; ++i) where[static_cast<size_t>(F.order[static_cast<size_t>(i)])] = i;
      for (int c = 1; c <= n; ++c) ASSERT_GT(where[static_cast<size_t>(c)], 0);
      const auto interior = [&](int cell) {
        const int i = where[static_cast<size_t>(cell)];
        for (int b = 0; b < nb; ++b)
          if (i < F.first[static_cast<size_t>(b) + 1]) return b;
        return -1;
      };
      ASSERT_EQ(F.block.size(), static_cast<size_t>(n) + 1);
      std::vector<int> rows_of(static_cast<size_t>(nb), 0);
      for (int c = 1; c <= n; ++c) ++rows_of[static_cast<size_t>(F.block[static_cast<size_t>(c)])];
      for (int b = 0; b < nb; ++b) {
        EXPECT_GE(rows_of[static_cast<size_t>(b)], n / nb);
        EXPECT_LE(rows_of[static_cast<size_t>(b)], (n + nb - 1) / nb);
      }
      for (int b = 0; b < nb; ++b)
        for (int i = F.first[static_cast<size_t>(b)]; i < F.first[static_cast<size_t>(b) + 1]; ++i) {
          const int cell = F.order[static_cast<size_t>(i)];
          EXPECT_EQ(F.block[static_cast<size_t>(cell)], b);
          if (i > F.first[static_cast<size_t>(b)]) {
            EXPECT_GT(cell, F.order[static_cast<size_t>(i) - 1]);
          }
        }
      // The border: each block's rows in row order, block after block.
      for (int i = F.first[static_cast<size_t>(nb)] + 1; i <= n; ++i) {
        const int a = F.order[static_cast<size_t>(i) - 1], c = F.order[static_cast<size_t>(i)];
        const int ba = F.block[static_cast<size_t>(a)], bc = F.block[static_cast<size_t>(c)];
        EXPECT_TRUE(ba < bc || (ba == bc && a < c)) << i;
      }
      EXPECT_LT(F.first[static_cast<size_t>(nb)], n + 1) << "some border";
      for (int r = 1; r <= n; ++r)
        for (const auto& [col, val] : rows[static_cast<size_t>(r - 1)]) {
          const int br = interior(r), bc = interior(col);
          if (br >= 0 && bc >= 0) {
            EXPECT_EQ(br, bc) << r << " " << col;
          }
        }
      if (pivot > 0.0f && std::string(k.what) == "weak diagonals") {
        EXPECT_GT(F.npivots, 0);
      }
      if (pivot == 0.0f) {
        EXPECT_EQ(F.npivots, 0);
        Rows reordered;
        for (int i = 1; i <= n; ++i) {
          reordered.emplace_back();
          for (const auto& [col, val] : rows[static_cast<size_t>(F.order[static_cast<size_t>(i)] - 1)])
            reordered.back().push_back({where[static_cast<size_t>(col)], val});
        }
        solver.ilublockmin = 1 << 30;
        set_matrix(reordered);
        csr.factors[0].lufrom = {};
        ILUTP(n, status);
        Factors P = held(n);
        solver.ilublockmin = 1;
        EXPECT_EQ(F.lv, P.lv);
        EXPECT_EQ(F.li, P.li);
        EXPECT_EQ(F.up, P.up);
        for (int i = 1; i <= n; ++i) EXPECT_EQ(F.perm[static_cast<size_t>(i) - 1], F.order[static_cast<size_t>(i)]);
      }
    }
  }

  // A factorisation keeps the bordered order of the last one of its pattern, and the blocks each
  // run of cells reads after a solve while the groups stay: after another pattern of the same
  // size, and back, the factors are still those made afresh.
  const Rows a = banded_rows(false), b = banded_rows(true);
  const int n = static_cast<int>(a.size());
  solver.ilublockrows = (n + 2) / 3;
  solver.ilupivot = 0.5f;
  int status = 0;
  const auto factorise = [&](const Rows& rows) {
    set_matrix(rows);
    csr.factors[0].lufrom = {};
    ILUTP(n, status);
    return held(n);
  };
  csr.lu().clear_bordering();
  const Factors fresh_a = factorise(a);
  csr.lu().clear_bordering();
  const Factors fresh_b = factorise(b);
  ASSERT_NE(fresh_a.order, fresh_b.order);
  ASSERT_FALSE(fresh_a.reach.empty());
  for (int threads : {1, 4}) {
    omp_set_num_threads(threads);
    EXPECT_EQ(factorise(a), fresh_a);
    EXPECT_EQ(factorise(a), fresh_a);
    EXPECT_EQ(factorise(b), fresh_b);
  }
  omp_set_num_threads(1);
}

// The blocks follow the matrix, not the thread count: on a table of grids the factorisation takes
// the graph's slabs exactly where bordered_blocks does (a long grid numbered along its length, a
// mesh in random order, a long basin with land), its border rows are the coupling cells that
// choice counted, a long grid's border stays a few cuts across its short side (where runs of the
// row numbers made a whole grid row of every cut, 35 % of the rows), and the factors and a solve
// with them are the same bits on 1, 2, 3 and 4 threads.
TEST_F(SolverTest, BorderedBlocksFollowTheGridAndNotTheThreads) {
  const auto land = [](int i, int j) {
    return !((i >= 150 && i < 170 && j <= 16) || (i >= 250 && i < 260 && j >= 6 && j < 12) ||
             (i >= 320 && i <= 330 && j >= 16 && !(i == 325 && j == 20)));
  };
  const CellGraph tri = support::triangle_graph(80);
  struct Case {
    const char* what;
    CellGraph g;
    bool slabs;
    int max_border;  // 7 cuts across the short side, -1: no bound but the runs'
  };
  const Case cases[] = {
      {"square, row by row", support::lattice_graph(90, 90), false, 7 * 90},
      {"long, numbered along its length", support::lattice_graph(400, 20), true, 7 * 21},
      {"long, numbered across", support::lattice_graph(20, 400), false, 7 * 20},
      {"long with land, numbered along its length", support::lattice_graph(400, 20, land), true, 7 * 21},
      {"triangles in lattice order", tri, false, -1},
      {"triangles in random order", support::renumbered(tri, support::shuffled(tri.n, 7u)), true, -1},
  };
  struct Bits {
    std::vector<std::uint32_t> lv, x;
    std::vector<int> li, order, first;
    bool operator==(const Bits&) const = default;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const int n = c.g.n;
    Rows rows(static_cast<size_t>(n));
    for (int v = 1; v <= n; ++v) {
      auto& row = rows[static_cast<size_t>(v - 1)];
      row.push_back({v, 4.2f});
      for (int p = c.g.start[static_cast<size_t>(v)]; p < c.g.start[static_cast<size_t>(v) + 1]; ++p)
        row.push_back({c.g.nbr[static_cast<size_t>(p)], -1.0f + 0.001f * static_cast<float>(v % 7)});
      std::sort(row.begin(), row.end());
    }
    Array1<float> y(n), x(n);
    for (int v = 1; v <= n; ++v) y(v) = std::sin(0.37f * static_cast<float>(v));
    SOLVER_DEFAULT();
    solver.ilublockmin = 1;
    solver.ilublockrows = (n + 7) / 8;
    const int nb = ilu_blocks(n);
    ASSERT_EQ(nb, 8);
    std::vector<Bits> runs;
    for (int threads : {1, 2, 3, 4}) {
      omp_set_num_threads(threads);
      set_matrix(rows);
      csr.lu().clear_bordering();
      csr.factors[0].lufrom = {};
      int status = 0;
      ILUTP(n, status);
      LU_SOLVE(n, y, x);
      const ILU_FACTORS& F = csr.lu();
      Bits b;
      for (int q = 1; q < F.luidx(n + 1); ++q)
        if (q != n + 1) {
          b.lv.push_back(std::bit_cast<std::uint32_t>(F.luval(q)));
          b.li.push_back(F.luidx(q));
        }
      for (int v = 1; v <= n; ++v) b.x.push_back(std::bit_cast<std::uint32_t>(x(v)));
      b.order = F.order;
      b.first = F.first;
      runs.push_back(std::move(b));
    }
    omp_set_num_threads(1);
    for (size_t r = 1; r < runs.size(); ++r) EXPECT_TRUE(runs[0] == runs[r]) << "threads " << r + 1;
    const BorderedBlocks expect = bordered_blocks(c.g, nb, solver.ilublockslabs);
    EXPECT_EQ(expect.slabs, c.slabs);
    EXPECT_EQ(csr.blocks.slabs, c.slabs);
    EXPECT_EQ(csr.lu().block, expect.block);
    ASSERT_EQ(runs[0].first.size(), static_cast<size_t>(nb) + 2);
    const int border = n + 1 - runs[0].first[static_cast<size_t>(nb)];
    EXPECT_EQ(border, c.slabs ? expect.border_slabs : expect.border_runs);
    EXPECT_LE(border, expect.border_runs);
    if (c.max_border >= 0) {
      EXPECT_LE(border, c.max_border);
    }
    EXPECT_FALSE(csr.lu().groups.empty()) << "the border in groups side by side";
  }
}

// Complete bordered factors solve exactly, with column exchanges, in place as out of place, on
// 1 and 4 threads alike.
TEST_F(SolverTest, CompleteBorderedFactorsSolveExactly) {
  const Rows rows = banded_rows(true);
  const int n = static_cast<int>(rows.size());
  solver.ilublockmin = 1;
  solver.ilublockrows = 100;
  solver.iludrop = 0.0f;
  solver.ilufill = n;
  std::vector<double> b(static_cast<size_t>(n) + 1);
  for (int i = 1; i <= n; ++i) b[static_cast<size_t>(i)] = std::cos(0.3 * i);
  std::vector<Array1<float>> results;
  for (int threads : {1, 4}) {
    omp_set_num_threads(threads);
    set_matrix(rows);
    csr.factors[0].lufrom = {};
    int status = -1;
    ILUTP(n, status);
    EXPECT_EQ(status, 0);
    EXPECT_GT(csr.lu().npivots, 0);
    EXPECT_FALSE(csr.lu().order.empty());
    EXPECT_LE(lu_solve_error(b), 1e-4);
    Array1<float> y(n), x(n);
    for (int i = 1; i <= n; ++i) y(i) = static_cast<float>(b[static_cast<size_t>(i)]);
    LU_SOLVE(n, y, x);
    LU_SOLVE(n, y, y);
    EXPECT_EQ(x, y);
    results.push_back(x);
  }
  EXPECT_EQ(results[0], results[1]);
}

// A Krylov solve preconditioned by bordered blocks still reaches its tolerance, with the same
// bits on 1 and 4 threads.
TEST_F(SolverTest, BlockPreconditionedGmresConverges) {
  System s = convection_diffusion(40, 3.0f);
  CSR_PATTERN();
  solver.ilublockmin = 1;
  solver.ilublockrows = 400;
  ASSERT_EQ(ilu_blocks(grid.ncells), 4);
  std::vector<Array1<float>> results;
  for (int threads : {1, 4}) {
    omp_set_num_threads(threads);
    Array1<float> phi = s.phi;
    csr.factors[0].lufrom = {};
    PGMRES(30, s.acoef, s.ap, s.su, phi);
    EXPECT_FALSE(csr.lu().order.empty());
    EXPECT_LE(residual_norm(s, phi), 1.2e-3 * residual_norm(s, s.phi));
    results.push_back(phi);
  }
  EXPECT_EQ(results[0], results[1]);
}

}  // namespace
}  // namespace tav::testing_solvers
