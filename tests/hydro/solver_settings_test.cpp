// The solver settings of the hydrodynamic parameters: the solver cards, the solver type that the
// grid can take, and the iteration limits and residual records that set-up completes.
#include <gtest/gtest.h>
#include <omp.h>

#include <string>
#include <vector>

#include "core/stop.h"
#include "grid/grid.h"
#include "hydro/hydro.h"
#include "hydro/linsys.h"
#include "services/run_records.h"
#include "solvers/solvers.h"
#include "support/cards.h"
#include "support/console.h"
#include "support/grids.h"
#include "support/tel_fixtures.h"

namespace tav {
namespace {

using namespace support;

class SolverSettings : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_threads_ = omp_get_max_threads();
    omp_set_num_threads(1);
    run_control = RUN_CONTROL{};
    HYDRO_DEFAULT();
    SOLVER_DEFAULT();
    csr = CSR_STORAGE{};
  }
  void TearDown() override { omp_set_num_threads(saved_threads_); }
  // Offers each card of `text` to the hydrodynamic card handler, as the card loop does.
  void read_cards(const std::string& text) {
    EXPECT_EQ(feed_cards(text, HYDRO_CARDS, "run.tavcards"), std::vector<std::string>{});
  }
  // Set-up with a five-point solver type on the current grid, which cannot take it: GMRES with
  // a warning and its storage.
  void expect_five_point_types_replaced() {
    for (int type : {6, 7, 8}) {
      console_.clear();
      HYDRO_DEFAULT();
      SOLVER_DEFAULT();
      csr = CSR_STORAGE{};
      hydro.isolver = type;
      SOLVER_INIT();
      hydro_solver_init();
      EXPECT_EQ(hydro.isolver, 4);
      int warnings = 0;
      for (const auto& l : console_.lines()) warnings += l.find("WARNING: Matrix solver") != std::string::npos;
      EXPECT_EQ(warnings, 1);
      EXPECT_EQ(csr.csrrow.size(), grid.ncells + 1);
      EXPECT_EQ(hydro.iterlim(1), 20);
    }
  }
  // Flow state and linear-system arrays for the current grid, every cell wet.
  void alloc_flow() {
    HYDRO_ALLOC(grid.ncellsD, grid.nmaxfaces);
    flow.iwet.fill(1);
  }

  ConsoleCapture console_;
  int saved_threads_ = 1;
};

TEST_F(SolverSettings, SolverCardsAndStorage) {
  struct Case {
    const char* cards;
    int type, fill;
    bool storage;
  };
  const Case cases[] = {{"", 4, 8, true},
                        {"MATRIX_SOLVER BICGSTAB\n", 3, 35, true},
                        {"SOLVER_TYPE HYBRID\n", 5, 35, true},
                        {"MATRIX_SOLVER SIP\n", 6, 8, false},
                        {"MATRIX_SOLVER GAUSS-SEIDEL\n", 1, 8, false},
                        {"MATRIX_SOLVER BICGSTAB\nMATRIX_SOLVER gmres\n", 3, 35, true},
                        {"MATRIX_SOLVER \"\"\n", 4, 8, true}};
  for (const Case& c : cases) {
    cart_cells(4, 3);
    HYDRO_DEFAULT();
    SOLVER_DEFAULT();
    csr = CSR_STORAGE{};
    read_cards(c.cards);
    SOLVER_INIT();
    EXPECT_EQ(hydro.isolver, c.type) << c.cards;
    EXPECT_EQ(solver.ilufill, c.fill) << c.cards;
    EXPECT_EQ(csr.csrrow.size() == grid.ncells + 1, c.storage) << c.cards;
  }
  EXPECT_EQ(solver_name(8), "ICCGSTAB");
  EXPECT_EQ(solver_name(9), "");
}

TEST_F(SolverSettings, RelaxationAndIterationCards) {
  cart_cells(3, 3);
  read_cards(
      "PRESSURE_RELAX 0.9\nVELOCITY_RELAXATION 0.6\nSOR_CONSTANT 1.5\nPRESSURE_ITERATIONS 0\n"
      "VELOCITY_ITER 12\n");
  EXPECT_FLOAT_EQ(hydro.relax(1), 0.9f);
  EXPECT_FLOAT_EQ(hydro.relax(2), 0.6f);
  EXPECT_FLOAT_EQ(hydro.relax(3), 0.6f);
  EXPECT_FLOAT_EQ(hydro.relax(4), 0.8f);
  EXPECT_FLOAT_EQ(hydro.sorconst, 1.5f);
  hydro_solver_init();
  // PRESSURE_ITERATIONS 0 counts as not given: the GMRES default.
  const int want[6] = {0, 20, 12, 12, 3, 3};
  for (int c = 1; c <= 5; ++c) {
    EXPECT_EQ(hydro.iterlim(c), want[c]) << c;
    EXPECT_EQ(hydro.iterbase(c), want[c]) << c;
  }
  EXPECT_EQ(run_control.solstatus, STATUS_ITERATING);
  // A relaxation factor of 0 would divide by zero in every solve.
  EXPECT_THROW(read_cards("VELOCITY_RELAX 0.0\n"), RunStop);
}

TEST_F(SolverSettings, DefaultLimitsPerSolverType) {
  const int table[9][3] = {{40, 10, 10}, {100, 30, 15}, {80, 20, 15}, {15, 5, 5}, {20, 5, 3},
                           {20, 5, 3},   {30, 7, 5},    {30, 7, 5},   {30, 10, 3}};
  for (int type = 0; type <= 8; ++type) {
    cart_cells(3, 3);
    HYDRO_DEFAULT();
    hydro.isolver = type;
    hydro.iterlim(4) = hydro.iterbase(4) = 9;  // as the sediment cards set it
    SOLVER_INIT();                             // as set-up runs it first
    hydro_solver_init();
    EXPECT_EQ(hydro.isolver, type);
    EXPECT_EQ(hydro.iterlim(1), table[type][0]);
    EXPECT_EQ(hydro.iterlim(2), table[type][1]);
    EXPECT_EQ(hydro.iterlim(3), table[type][1]);
    EXPECT_EQ(hydro.iterlim(4), 9);
    EXPECT_EQ(hydro.iterlim(5), table[type][2]);
  }
}

// The five-point types need regular cells in row order; elsewhere set-up solves with GMRES.
TEST_F(SolverSettings, FivePointTypesBecomeGmresOnOtherGrids) {
  // A telescoping grid with joint cells.
  make_tel(kRefinedQuadrant);
  ASSERT_GT(grid.njointcells, 0);
  expect_five_point_types_replaced();
  // A following GMRES solve works on the grid: its system is solved.
  alloc_flow();
  for (int i = 1; i <= grid.ncells; ++i)
    for (int k = 1; k <= grid.ncface(i); ++k) linsys.acoef(i, k) = 1.0f;
  for (int i = 1; i <= grid.ncells; ++i) {
    linsys.sp(i) = -1.0f;
    linsys.su(i) = static_cast<float>(i);
  }
  Array1<float> res(grid.ncellsD);
  for (int call = 0; call < 5; ++call) {
    Array1<float> su = linsys.su;
    SOLVE(linsys.acoef, su, linsys.sp, res, flow.pp, 1);
  }
  EXPECT_LT(hydro.rmsres(1), 1e-4f);

  // A Cartesian grid keeps its five-point type; shuffled row order does not.
  cart_cells(4, 4);
  EXPECT_TRUE(five_point_ready());
  std::swap(grid.cell2cell(6, 2), grid.cell2cell(6, 4));
  EXPECT_FALSE(five_point_ready());
}

// A triangle mesh cannot take a five-point solver: set-up replaces it, and SOLVE never reads
// slots 1..4 there even if asked.
TEST_F(SolverSettings, FivePointTypesOnATriangleMesh) {
  GRID_DATA& g = grid;
  g = GRID_DATA{};
  GRID_DEFAULT();
  g.igridtype = 2;
  g.nmaxfaces = 3;
  g.ncells = 2;
  g.ncellsD = 3;  // one nodestring dummy
  g.ncface.resize(3);
  g.ncface(1) = g.ncface(2) = 3;
  g.cell2cell.resize(3, 3);
  g.cell2cell(1, 1) = 2;
  g.cell2cell(1, 2) = 3;
  g.cell2cell(2, 3) = 1;  // the other faces are closed (0)
  g.nregcells = 0;
  alloc_flow();
  linsys.acoef(1, 1) = 1.0f;
  linsys.acoef(1, 2) = 2.0f;
  linsys.acoef(2, 3) = 1.0f;
  flow.pp(3) = 1.0f;
  expect_five_point_types_replaced();
  for (int type : {6, 7, 8}) {
    // Asked directly, SOLVE falls back to GMRES as well.
    hydro.isolver = type;
    flow.pp(1) = flow.pp(2) = 0.0f;
    Array1<float> res(3);
    for (int call = 0; call < 3; ++call) {
      linsys.su.fill(0.0f);
      linsys.sp(1) = linsys.sp(2) = -1.0f;
      SOLVE(linsys.acoef, linsys.su, linsys.sp, res, flow.pp, 1);
    }
    // ap1 = 4: 4 p1 = p2 + 2; ap2 = 2: 2 p2 = p1.
    EXPECT_NEAR(flow.pp(1), 4.0f / 7.0f, 1e-5f);
    EXPECT_NEAR(flow.pp(2), 2.0f / 7.0f, 1e-5f);
  }
}

}  // namespace
}  // namespace tav
