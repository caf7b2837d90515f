// The flow state's allocation, the hydrodynamic initialisation's derived settings, the initial
// face values and fluxes, and the latitude of the Coriolis parameter.
#include <gtest/gtest.h>
#include <omp.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "support/grids.h"
#include "core/parallel.h"
#include "boundary/boundary.h"
#include "grid/grid.h"
#include "hydro/hydro.h"
#include "hydro/linsys.h"
#include "numerics/der_lib.h"
#include "numerics/intp_lib.h"
#include "support/cards.h"
#include "support/console.h"
#include "support/scratch.h"
#include "support/stops.h"
#include "services/run_records.h"
#include "support/run_fixture.h"
#include "solvers/solvers.h"

namespace tav {
namespace {

void closed_basin(int ni, int nj, float s) {
  support::make_uniform_cart(ni, nj, s);
  for (int i = 1; i <= grid.ncellsD; ++i) grid.zb(i) = -2.0f;
  bnd = BC_RECORDS{};
  bound_wall_faces();
}

class HydroInit : public ::testing::Test {
 protected:
  void SetUp() override {
    flow_time = FLOW_TIME{};
    run_control = RUN_CONTROL{};
    HYDRO_DEFAULT();
    SOLVER_DEFAULT();
    hydro.ponding = true;
    closed_basin(6, 5, 10.0f);
    flow_time.dt = flow_time.dtbase = 60.0f;
  }
  void TearDown() override {
    omp_set_num_threads(1);
    bnd = BC_RECORDS{};
  }
  // As the set-up does: the solver decides first whether the grid takes the five-point types.
  void init() {
    support::ConsoleCapture con;
    SOLVER_INIT();
    HYDRO_INIT();
  }
};

TEST_F(HydroInit, AllocationFillsAndConditionalArrays) {
  flow_time.iorder = 1;
  hydro.iturb = 5;
  HYDRO_ALLOC(grid.ncellsD, grid.nmaxfaces);
  const FLOW_STATE& f = flow;
  for (int i = 1; i <= grid.ncellsD; ++i) {
    ASSERT_EQ(f.iwet(i), 1);
    ASSERT_EQ(f.iwet1(i), 1);
    ASSERT_EQ(f.iwetedge(i), 0);
  }
  for (const Array1<float>* a : {&f.p, &f.h, &f.u, &f.v, &f.vis, &f.dcoef, &f.su0, &f.resu, &f.uhat, &f.hheld, &f.hheld1}) {
    ASSERT_EQ(a->size(), grid.ncellsD);
    for (float x : *a) ASSERT_EQ(x, 0.0f);
  }
  EXPECT_EQ(f.hk.size(), grid.ncellsD * grid.nmaxfaces);
  EXPECT_TRUE(f.u2.empty());
  EXPECT_TRUE(f.h2.empty());
  EXPECT_TRUE(f.iwet2.empty());
  EXPECT_TRUE(f.hheld2.empty());
  EXPECT_TRUE(f.dist2wall.empty());
  EXPECT_EQ(linsys.acoef.size(), grid.ncellsD * grid.nmaxfaces);
  flow_time.iorder = 2;
  hydro.iturb = 4;
  HYDRO_ALLOC(grid.ncellsD, grid.nmaxfaces);
  EXPECT_EQ(f.u2.size(), grid.ncellsD);
  EXPECT_EQ(f.p2.size(), grid.ncellsD);
  EXPECT_EQ(f.hheld2.size(), grid.ncellsD);
  ASSERT_EQ(f.iwet2.size(), grid.ncellsD);
  for (int w : f.iwet2) ASSERT_EQ(w, 1);
  ASSERT_EQ(f.dist2wall.size(), grid.ncellsD);
  for (float x : f.dist2wall) ASSERT_EQ(x, 1e8f);
}

TEST_F(HydroInit, TableOfDerivedSettings) {
  struct Row {
    const char* what;
    std::function<void()> set;
    std::function<void()> check;
    bool solver_only = false;  // the solver settings alone (a grid size without its arrays)
  };
  const HYDRO_PARAMS& hp = hydro;
  const FLOW_TIME& t = flow_time;
  const std::vector<Row> rows = {
      {"ramp 0", [] {},
       [&] {
         EXPECT_EQ(t.nrampsteps, 1);
         EXPECT_EQ(t.ramp, 1.0f);
         EXPECT_FLOAT_EQ(t.durramp, 60.0f / 3600.0f);
       }},
      {"ramp 1 h", [] { flow_time.durramp = 1.0f; },
       [&] {
         EXPECT_EQ(t.nrampsteps, 60);
         EXPECT_EQ(t.ramp, 0.0f);
       }},
      {"no time step", [] { flow_time.dt = 0.0f; }, [&] { EXPECT_EQ(t.nrampsteps, 0); }},
      {"three levels",
       [] {
         flow_time.wtime = 1.0f;
         for (int i = 1; i <= grid.ncells; ++i) grid.zb(i) = -0.5f - 0.01f * static_cast<float>(i);
       },
       [&] {
         EXPECT_EQ(t.iorder, 2);
         EXPECT_EQ(t.ctime1, 1.5f);
         EXPECT_EQ(t.ctime2, 2.0f);
         EXPECT_EQ(t.ctime3, 0.5f);
         EXPECT_EQ(flow.h2, flow.h);
         EXPECT_EQ(flow.p2, flow.p);
         EXPECT_EQ(flow.u2, flow.u);
         EXPECT_FLOAT_EQ(flow.h2(7), 0.57f);
       }},
      {"two levels", [] {},
       [&] {
         EXPECT_EQ(t.iorder, 1);
         EXPECT_TRUE(flow.h2.empty());
       }},
      {"joint cells and SIP",
       [] {
         grid.njointcells = 3;
         grid.nregcells = grid.ncells - 3;
         hydro.isolver = 6;
       },
       [&] {
         EXPECT_EQ(hp.isolver, 4);
         EXPECT_EQ(hp.iterlim(1), 20);
         EXPECT_EQ(hp.iterlim(2), 5);
         EXPECT_EQ(hp.iterlim(3), 5);
         EXPECT_EQ(hp.iterlim(4), 3);
         EXPECT_EQ(hp.iterlim(5), 3);
         EXPECT_EQ(hp.iterbase(1), 20);
         EXPECT_TRUE(hp.skewcorr);  // joint cells keep the skewness correction
       }},
      {"250000 cells GMRES", [] { grid.ncells = 250000; }, [&] { EXPECT_EQ(hp.maxiter, 45); }, true},
      {"250000 cells GAUSS-SEIDEL",
       [] {
         grid.ncells = 250000;
         hydro.isolver = 1;
       },
       [&] {
         EXPECT_EQ(hp.maxiter, 80);
         EXPECT_EQ(hp.maxiterbase, 80);
         EXPECT_EQ(hp.iterlim(1), 100);
       },
       true},
      {"maxiter given",
       [] {
         hydro.maxiter = hydro.maxiterbase = 7;
       },
       [&] { EXPECT_EQ(hp.maxiter, 7); }},
      {"PRESSURE_ITERATIONS 0", [] { hydro.iterlim(1) = hydro.iterbase(1) = 0; },
       [&] { EXPECT_EQ(hp.iterlim(1), 20); }},
      {"SUBGRID-WU without horizontal shear",
       [] {
         hydro.iturb = 3;
         hydro.vischor = 0.0f;
       },
       [&] { EXPECT_EQ(hp.iturb, 2); }},
      {"vishor", [] { hydro.vischor = 0.5f; },
       [&] {
         EXPECT_FLOAT_EQ(hp.vishor2, 25.0f);
         EXPECT_FLOAT_EQ(hp.vishor4, 625.0f);
         EXPECT_EQ(hp.iturb, 5);
       }},
      {"Cartesian grid", [] { hydro.skewcorr = true; }, [&] { EXPECT_FALSE(hp.skewcorr); }},
      {"narrow thresholds", [] { hydro.hdry = 0.1f; },
       [&] {
         EXPECT_FLOAT_EQ(hp.hnarrow1, 0.5f);
         EXPECT_FLOAT_EQ(hp.hnarrow2, 0.2f);
       }},
      {"polygon cells", [] { grid.npolycells = 1; },
       [&] {
         EXPECT_TRUE(hp.narrowchan);
         EXPECT_EQ(hp.hnarrow1, 0.0f);
       }},
      {"records", [] {},
       [&] {
         for (int c = 1; c <= 5; ++c) {
           EXPECT_EQ(hp.resrec(c), 1e10f);
           EXPECT_EQ(hp.rmsres(c), 0.0f);
         }
         EXPECT_EQ(run_control.solstatus, STATUS_ITERATING);
         EXPECT_EQ(flow.us.size(), grid.ncellsD);
         EXPECT_EQ(flow.fc.size(), grid.ncellsD);
       }},
  };
  for (const Row& r : rows) {
    SetUp();
    r.set();
    if (r.solver_only) {
      hydro_solver_init();
    } else {
      init();
    }
    SCOPED_TRACE(r.what);
    r.check();
  }
}

// The flow's team: NUM_THREADS (the run time's count where it is 0 or less) the most, and one
// thread for every kCellsPerThread cells of the grid, one where that makes a team smaller than
// kSmallestTeam; reported as the threads used, and the run's cap kept for the wave model of a
// steered run.
TEST_F(HydroInit, ThreadCountFollowsTheCardAndTheGrid) {
  struct Row {
    int ni, nj, card, team, cap;
  };
  // 50 rows: `wide` a little over the cells of the smallest team, `narrow` a little under them.
  const int wide = kSmallestTeam * kCellsPerThread / 50 + 1, narrow = wide - 2;
  for (const Row r : {Row{6, 5, 0, 1, 3}, Row{6, 5, 2, 1, 2}, Row{narrow, 50, 0, 1, 3}, Row{narrow, 50, 2, 1, 2},
                      Row{wide, 50, 0, 3, 3}, Row{wide, 50, -2, 3, 3}, Row{wide, 50, 1, 1, 1}, Row{wide, 50, 2, 2, 2},
                      Row{2 * wide, 50, 3, 3, 3}}) {
    SCOPED_TRACE(std::to_string(r.ni * r.nj) + " cells, NUM_THREADS " + std::to_string(r.card));
    omp_set_num_threads(3);
    closed_basin(r.ni, r.nj, 10.0f);
    hydro.nthreads = r.card;
    init();
    EXPECT_EQ(omp_get_max_threads(), r.team);
    EXPECT_EQ(hydro.nthreads, r.team);
    EXPECT_EQ(run_threads(), r.cap);
  }
  restore_startup_threads();
}

// f = 2 Omega sin(latitude) at AVERAGE_LATITUDE, else at the mean of the cell latitudes, else 0
// with a warning; the beta plane adds beta (y - mean y).
TEST_F(HydroInit, CoriolisFromTheGivenLatitude) {
  grid.avglat = 30.0f;
  grid.avglat_card = true;
  init();
  EXPECT_NEAR(hydro.fcor, 7.2722e-5, 1e-9);
  EXPECT_EQ(flow.fc(1), hydro.fcor);

  SetUp();
  grid.celllat.resize(grid.ncellsD);
  for (int i = 1; i <= grid.ncells; ++i) grid.celllat(i) = i <= 15 ? 10.0f : 20.0f;
  init();
  EXPECT_FLOAT_EQ(grid.avglat, 15.0f);
  EXPECT_NEAR(hydro.fcor, 1.4544411e-4 * std::sin(15.0 * 0.017453292), 1e-9);

  SetUp();
  {
    support::ConsoleCapture con;
    HYDRO_INIT();
    EXPECT_NE(con.text().find("WARNING: No average latitude or cell latitudes given"), std::string::npos);
  }
  EXPECT_EQ(hydro.fcor, 0.0f);

  SetUp();
  hydro.icoriolis = 2;
  grid.avglat = 45.0f;
  grid.avglat_card = true;
  init();
  const double beta = 1.4544411e-4 * std::cos(45.0 * 0.017453292) / 6371000.0;
  EXPECT_NEAR(hydro.betacor, beta, 1e-15);
  // Rows 10 m apart around the mean y of 25 m.
  EXPECT_NEAR(flow.fc(1), hydro.fcor + beta * (5.0 - 25.0), 1e-10);
  EXPECT_NEAR(flow.fc(grid.ncells), hydro.fcor + beta * (45.0 - 25.0), 1e-10);
}

class FlowFaces : public ::testing::Test {
 protected:
  void SetUp() override {
    omp_set_num_threads(2);
    closed_basin(8, 8, 10.0f);
    hydro = HYDRO_PARAMS{};
    flow_time.iorder = 1;
    HYDRO_ALLOC(grid.ncellsD, grid.nmaxfaces);
    intp = INTP_DATA{};
    INTP_INIT();
    der = DER_SETTINGS{};
    DER_INIT();
    grid.zbk.resize(grid.ncellsD, grid.nmaxfaces);
    INTP_CELL2FACE(grid.zb, 0, grid.zbk);
  }
  void TearDown() override { omp_set_num_threads(1); }
};

// A linear level gives its exact Green-Gauss gradient away from the walls, and the face depth
// never falls below the drying depth.
TEST_F(FlowFaces, GradientOfALinearLevelAndFaceDepths) {
  const float a = 1e-3f, b = -2e-3f;
  for (int i = 1; i <= grid.ncellsD; ++i) flow.p(i) = 9.81f * (a * grid.x(i) + b * grid.y(i));
  for (int i = 1; i <= grid.ncellsD; ++i) grid.zb(i) = i % 3 == 0 ? 0.5f : -1.0f;  // some faces dry
  INTP_CELL2FACE(grid.zb, 0, grid.zbk);
  FLOW_GRAD_INTERP();
  for (int c = 1; c <= grid.ncells; ++c) {
    for (int k = 1; k <= grid.ncface(c); ++k) ASSERT_GE(flow.hk(c, k), hydro.hdry);
    bool inner = true;
    for (int k = 1; k <= 4; ++k) inner = inner && grid.cell2cell(c, k) <= grid.ncells;
    if (!inner) continue;
    EXPECT_NEAR(flow.dpx(c), 9.81 * a, 1e-5 * 9.81 * std::fabs(b)) << c;
    EXPECT_NEAR(flow.dpy(c), 9.81 * b, 1e-5 * 9.81 * std::fabs(b)) << c;
  }
}

TEST_F(FlowFaces, FluxesOfAUniformCurrent) {
  flow.u.fill(1.0f);
  flow.hk.fill(2.0f);
  flow.iwet(grid.ncells / 2) = 0;
  FLOW_CONVFLUX();
  const int dry = grid.ncells / 2;
  for (int c = 1; c <= grid.ncells; ++c) {
    for (int k = 1; k <= grid.ncface(c); ++k) {
      const int nb = grid.cell2cell(c, k);
      ASSERT_EQ(flow.flux(c, k), -flow.flux(nb, grid.llec2llec(c, k))) << c << " " << k;
      if (c == dry || nb == dry) {
        ASSERT_EQ(flow.flux(c, k), 0.0f);
      } else if (k == 2) {
        ASSERT_FLOAT_EQ(flow.flux(c, k), 20.0f) << c;
      }
    }
  }
  EXPECT_EQ(flow.flux1, flow.flux);
}

using HydroSetUp = support::RunFixture;

std::string tel_basin(int n, float depth) {
  std::string t = "closed basin\n0.0 0.0 0.0 " + std::to_string(n * n) + "\n";
  auto id = [n](int i, int j) { return (i < 1 || j < 1 || i > n || j > n) ? 0 : (j - 1) * n + i; };
  for (int j = 1; j <= n; ++j)
    for (int i = 1; i <= n; ++i)
      t += std::to_string(id(i, j)) + " " + std::to_string(10 * i - 5) + " " + std::to_string(10 * j - 5) +
           " 10 10 " + std::to_string(id(i, j + 1)) + " 0 " + std::to_string(id(i + 1, j)) + " 0 " +
           std::to_string(id(i, j - 1)) + " 0 " + std::to_string(id(i - 1, j)) + " 0 " + std::to_string(depth) + "\n";
  return t;
}

// A closed basin without ponding: the first wet/dry pass of the set-up dries it all as one pond,
// so the set-up switches ponding on for the run (the pass with ponding on keeps the water: see
// WetDry.PondsDryUnlessReachedFromAnOpenBoundary). With WATER_PONDING OFF given and a basin that
// has an open boundary nothing would switch; here the basin is closed on all sides.
TEST_F(HydroSetUp, AllDryBasinSwitchesPondingOn) {
  write("b.tel", tel_basin(4, 2.0f));
  ASSERT_EQ(run({write("b.tavcards", "HYDRO_TIMESTEP 60\nWATER_PONDING OFF\nEND_PARAMETERS\n")}), 0) << out();
  EXPECT_TRUE(hydro.ponding);
  EXPECT_EQ(bnd.nwallfaces, 16);
  EXPECT_EQ(bnd.nbndstr, 0);
}

}  // namespace
}  // namespace tav
