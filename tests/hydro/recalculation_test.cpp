// Recalculation of a failed flow step: the halved step and the rewound time, the previous level
// restored in every cell (dummy cells, sediment and salinity included), the fields rebuilt for
// the next attempt, and the loop of attempts that ends at the halving limit with the stop.
#include <gtest/gtest.h>
#include <omp.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "grid/grid.h"
#include "hydro/hydro.h"
#include "io/io_records.h"
#include "numerics/der_lib.h"
#include "numerics/intp_lib.h"
#include "processes/processes.h"
#include "sediment/sediment.h"
#include "services/run_records.h"
#include "support/console.h"
#include "support/grids.h"
#include "support/scratch.h"
#include "support/stops.h"

namespace tav {
namespace {

// A closed 6 x 4 basin of 10 m cells, 2 m deep at a level of 0.1 m, with a previous level whose
// velocity varies linearly in x, and a current level left wrecked by a failed attempt.
class Recalc : public ::testing::Test {
 protected:
  void SetUp() override {
    omp_set_num_threads(2);
    run_control = RUN_CONTROL{};
    run_control.runmode = RUN_FLOW_ONLY;
    sedpar = SED_PARAMS{};
    sedstate = SED_STATE{};
    saldata = SAL_DATA{};
    support::make_uniform_cart(6, 4, 10.0f);
    for (int i = 1; i <= grid.ncellsD; ++i) grid.zb(i) = -2.0f;
    support::wetdry_state(0, true);  // a closed basin keeps its water only with ponding
    der = DER_SETTINGS{};
    DER_INIT();
    // The bed at the faces, as the set-up leaves it.
    grid.zbk.resize(grid.ncellsD, grid.nmaxfaces);
    grid.dzbx.resize(grid.ncellsD);
    grid.dzby.resize(grid.ncellsD);
    INTP_CELL2FACE(grid.zb, 0, grid.zbk, grid.dzbx, grid.dzby);
    fric = FRIC_PARAMS{};
    fric.frickind = 1;
    fricarr = FRIC_ARRAYS{};
    for (Array1<float>* a : {&fricarr.cmann, &fricarr.cfrict, &fricarr.z0b, &fricarr.uelwc, &fricarr.taub,
                             &fricarr.ustar, &fricarr.fricsink})
      a->resize(grid.ncellsD);
    fricarr.cfrict.fill(0.003f);
    FLOW_STATE& f = flow;
    const int nd = grid.ncellsD;
    for (int i = 1; i <= nd; ++i) {
      f.p1(i) = 9.81f * 0.1f;
      f.h1(i) = 2.1f;
      f.iwet1(i) = 1;
      f.u1(i) = 0.01f * grid.x(i);
      f.v1(i) = -0.2f;
      for (int k = 1; k <= grid.nmaxfaces; ++k) f.flux1(i, k) = 0.5f * static_cast<float>(k) - 0.1f * static_cast<float>(i);
      // The failed attempt's state.
      f.p(i) = 1e4f;
      f.h(i) = 50.0f;
      f.iwet(i) = i % 2;
      f.u(i) = 99.0f;
      f.v(i) = -99.0f;
      f.pp(i) = 3.0f;
      f.dppx(i) = 4.0f;
      f.dppy(i) = 5.0f;
      for (int k = 1; k <= grid.nmaxfaces; ++k) f.flux(i, k) = 55.0f;
    }
    flow_time = FLOW_TIME{};
    flow_time.dtbase = 1.0f;
    flow_time.dt = 1.0f;
    flow_time.tstart = 0.0f;
    flow_time.timesec = 101.0f;
    flow_time.iorder = 2;
    flow_time.nsteady = 5;
  }
  void TearDown() override {
    omp_set_num_threads(1);
    sedpar = SED_PARAMS{};
    sedstate = SED_STATE{};
    saldata = SAL_DATA{};
    run_control = RUN_CONTROL{};
  }
};

TEST_F(Recalc, HalvesRewindsAndRestoresEveryCell) {
  support::ConsoleCapture c;
  FLOW_RECALCULATE();
  EXPECT_EQ(c.lines(), (std::vector<std::string>{"", "Time Step Reduced. Recalculating ..."}));
  const FLOW_TIME& t = flow_time;
  EXPECT_EQ(t.nhalf, 1);
  EXPECT_EQ(t.dt, 0.5f);
  EXPECT_EQ(t.timesec, 100.5f);
  EXPECT_FLOAT_EQ(t.timehrs, 100.5f / 3600.0f);
  EXPECT_EQ(t.iorder, 1);
  EXPECT_EQ(t.nsteady, 1);
  const FLOW_STATE& f = flow;
  for (int i = 1; i <= grid.ncellsD; ++i) {
    ASSERT_EQ(f.u(i), f.u1(i)) << i;
    ASSERT_EQ(f.v(i), f.v1(i)) << i;
    ASSERT_EQ(f.p(i), f.p1(i)) << i;
    ASSERT_EQ(f.pp(i), 0.0f) << i;
    ASSERT_EQ(f.dppx(i), 0.0f) << i;
    ASSERT_EQ(f.dppy(i), 0.0f) << i;
  }
  // Faces between active cells (wetting and drying then closes the wall faces).
  for (int i = 1; i <= grid.ncells; ++i)
    for (int k = 1; k <= 4; ++k) {
      if (grid.cell2cell(i, k) > grid.ncells) continue;
      ASSERT_EQ(f.flux(i, k), f.flux1(i, k)) << i << " " << k;
    }
  // Rebuilt from the restored level: wet cells of depth 2.1, the gradient of u = 0.01 x inside,
  // face depths and a flat level.
  for (int i = 1; i <= grid.ncells; ++i) {
    ASSERT_EQ(f.iwet(i), 1);
    ASSERT_FLOAT_EQ(f.h(i), 2.1f);
    for (int k = 1; k <= 4; ++k) ASSERT_NEAR(f.hk(i, k), 2.1f, 1e-5f);
    ASSERT_NEAR(f.dpx(i), 0.0f, 1e-5f);
  }
  const int mid = 2 * 6 + 3;  // an interior cell
  EXPECT_NEAR(f.dux(mid), 0.01f, 1e-5f);
  EXPECT_NEAR(f.dvy(mid), 0.0f, 1e-6f);
}

TEST_F(Recalc, TimeNeverBeforeTheStartAndStartUpSteps) {
  struct Row {
    float tstart, timesec, dt;  // before the failure (a start-up step does not advance the time)
    int nhalf;
    float newdt, newtime;
  };
  for (const Row& r : {Row{0.0f, 1.0f, 1.0f, 0, 0.5f, 0.5f},          // first step of a cold start
                       Row{0.0f, 0.0f, 0.25f, 0, 0.5f, 0.5f},         // start-up ramp: dtbase / 2
                       Row{3600.0f, 3600.0f, 0.5f, 0, 0.5f, 3600.5f},  // hot start, start-up step
                       Row{0.0f, 50.0f, 0.125f, 3, 0.0625f, 49.9375f}}) {  // halvings in force
    flow_time.tstart = r.tstart;
    flow_time.timesec = r.timesec;
    flow_time.dt = r.dt;
    flow_time.nhalf = r.nhalf;
    support::ConsoleCapture c;
    FLOW_RECALCULATE();
    EXPECT_EQ(flow_time.dt, r.newdt) << r.timesec;
    EXPECT_EQ(flow_time.timesec, r.newtime) << r.timesec;
  }
}

TEST_F(Recalc, SedimentAndSalinityRestored) {
  sedpar.CALC_SEDIMENT_TRANSPORT = true;
  sedpar.nsed = 2;
  sedpar.nlay = 2;
  sedpar.single_grain_size = false;
  sedpar.corr_method = 1;
  SED_STATE& s = sedstate;
  const int nd = grid.ncellsD;
  s.zb1.resize(nd);
  for (Array2<float>* a : {&s.Ctk, &s.Ctk1, &s.btk, &s.btk1, &s.pbk1}) a->resize(nd, 2);
  s.pbk.resize(nd, 2, 2);
  s.db.resize(nd, 2);
  s.db1.resize(nd, 2);
  saldata.sal_on = true;
  saldata.sal.resize(nd);
  saldata.sal1.resize(nd);
  for (int i = 1; i <= nd; ++i) {
    s.zb1(i) = -2.0f;
    grid.zb(i) = -7.0f;
    saldata.sal1(i) = 30.0f + static_cast<float>(i);
    saldata.sal(i) = -1.0f;
    for (int k = 1; k <= 2; ++k) {
      s.Ctk1(i, k) = 0.1f * static_cast<float>(k);
      s.btk1(i, k) = 0.2f * static_cast<float>(k);
      s.pbk1(i, k) = 0.3f * static_cast<float>(k);
      s.db1(i, k) = 0.4f * static_cast<float>(k);
      s.Ctk(i, k) = s.btk(i, k) = s.db(i, k) = -1.0f;
      s.pbk(i, k, 1) = s.pbk(i, k, 2) = -1.0f;
    }
  }
  support::ConsoleCapture c;
  FLOW_RECALCULATE();
  for (int i = 1; i <= nd; ++i) {
    ASSERT_EQ(grid.zb(i), -2.0f);
    ASSERT_EQ(saldata.sal(i), saldata.sal1(i));
    for (int k = 1; k <= 2; ++k) {
      ASSERT_EQ(s.Ctk(i, k), s.Ctk1(i, k));
      ASSERT_EQ(s.btk(i, k), s.btk1(i, k));
      ASSERT_EQ(s.pbk(i, k, 1), s.pbk1(i, k));
      ASSERT_EQ(s.pbk(i, k, 2), -1.0f);  // only the mixing layer
      ASSERT_EQ(s.db(i, k), s.db1(i, k));
    }
  }
}

// A failed first step of a hot start goes back to the fluxes of the set-up, not to zeros.
TEST_F(Recalc, FirstStepFailureRestoresSetUpFluxes) {
  FLOW_STATE& f = flow;
  for (int i = 1; i <= grid.ncellsD; ++i) {
    f.p(i) = f.p1(i);
    f.h(i) = f.h1(i);
    f.iwet(i) = 1;
    f.u(i) = f.u1(i);
    f.v(i) = f.v1(i);
  }
  f.flux1.fill(0.0f);
  FLOW_WETDRY();
  FLOW_GRAD_INTERP();
  FLOW_CONVFLUX();
  const FaceArray<float> setup = f.flux;
  const int mid = 2 * 6 + 3;
  ASSERT_NE(setup(mid, 2), 0.0f);
  f.flux.fill(55.0f);
  f.u.fill(99.0f);
  support::ConsoleCapture c;
  FLOW_RECALCULATE();
  EXPECT_EQ(f.flux, setup);
}

// The attempts of one step, each writing its header, the first `failures` failing.
struct Attempts {
  explicit Attempts(int n) : failures(n) {}
  int failures;
  int runs = 0;
  std::vector<float> dts;
  bool operator()() {
    ++runs;
    dts.push_back(flow_time.dt);
    write_flow_step_header();
    return runs <= failures;
  }
};

TEST_F(Recalc, AttemptsUntilOneSucceeds) {
  flow_time.nstep = 7;
  Attempts a(2);
  support::ConsoleCapture c;
  flow_step_attempts(std::ref(a));
  EXPECT_EQ(a.runs, 3);
  EXPECT_EQ(a.dts, (std::vector<float>{1.0f, 0.5f, 0.25f}));
  EXPECT_TRUE(c.has_line("ntime=    7  dt=   0.500, time= 1.00500E+02"));
  EXPECT_TRUE(c.has_line("ntime=    7  dt=   0.250, time= 1.00250E+02"));
  EXPECT_EQ(flow_time.timesec, 100.25f);
}

TEST_F(Recalc, EighthHalvingStopsTheRun) {
  support::ScratchDir dir("recalc");
  diag_set_path(dir.path("TAV_DIAG.txt"));
  diag_create();
  output.diag_file = dir.path("run_diag.h5");
  output.sim_label = "Simulation";
  // Every cell of the full grid active, for the debug datasets.
  grid.ncellsfull = grid.ncells;
  grid.indmap.resize(grid.ncells);
  for (int m = 1; m <= grid.ncells; ++m) grid.indmap(m) = m;
  struct Row {
    int nhalf;
    std::vector<float> dts;
  };
  for (const Row& r : {Row{0, {1.0f, 0.5f, 0.25f, 0.125f, 0.0625f, 0.03125f, 0.015625f, 0.0078125f}},
                       Row{3, {0.125f, 0.0625f, 0.03125f, 0.015625f, 0.0078125f}}}) {
    flow_time.nhalf = r.nhalf;
    flow_time.dt = r.dts.front();
    Attempts a(1000);
    bool waited = false;
    const auto lines = support::lines_of_stop([&] { flow_step_attempts(std::ref(a)); }, &waited);
    EXPECT_EQ(a.dts, r.dts);
    EXPECT_TRUE(waited);
    ASSERT_GE(lines.size(), 4u);
    EXPECT_EQ(std::vector<std::string>(lines.end() - 4, lines.end()),
              (std::vector<std::string>{"", "ERROR: Model is divergent", "Please check model setup and restart run",
                                        "Press any key to continue."}));
    EXPECT_EQ(flow_time.nhalf, 8);
    // The debug datasets of the state at the stop.
    EXPECT_TRUE(std::filesystem::exists(dir.path("run_diag.h5")));
    std::filesystem::remove(dir.path("run_diag.h5"));
  }
  output = OUTPUT_SETTINGS{};
  std::ifstream log(dir.path("TAV_DIAG.txt"));
  std::string text((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find("ERROR: Model is divergent\nPlease check model setup and restart run\n"), std::string::npos);
  diag_set_path("");
}

}  // namespace
}  // namespace tav
