// Whole sediment steps (SED_IMP) in-process on small Cartesian channels whose flow is set by the
// test: the steady adaptation of clear water to a uniform capacity, the bed held before the
// morphology starts, the large-bed-change warning, the wave term's exchange without the slope
// term, the stop on a concentration that is not a number in debug mode, and the same arrays at
// one, two and four threads.
#include <gtest/gtest.h>
#include <omp.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "boundary/boundary_records.h"
#include "core/console.h"
#include "datafile/olva.h"
#include "grid/grid.h"
#include "hydro/flow_state.h"
#include "hydro/friction.h"
#include "hydro/hydro.h"
#include "hydro/linsys.h"
#include "io/io.h"
#include "io/io_records.h"
#include "sediment/sediment.h"
#include "services/run_records.h"
#include "solvers/solvers.h"
#include "steering/coupling_data.h"
#include "support/console.h"
#include "support/grids.h"
#include "support/scratch.h"
#include "support/stops.h"

namespace tav {
namespace {

// nx x ny cells of d m, open at the west and east ends (every row), water of depth h moving east
// at u m/s with the face fluxes of that uniform flow (continuity holds in every cell), no mixing;
// one grain size of fall velocity 0.02 m/s, capacity C* everywhere, clear water at the inflow,
// a total adaptation length L, total-load factor 1, upwind, the bed at -h under a level of 0.
class SedStep : public ::testing::Test {
 protected:
  void TearDown() override {
    diag_set_path("");
    omp_set_num_threads(threads_);
  }

  void build(int nx, int ny, float d, float h, float u, float cstar, float L, int nsed = 1) {
    support::make_uniform_cart(nx, ny, d);
    support::numerics_state();
    HYDRO_DEFAULT();
    hydro.iadvect = 0;
    hydro.isolver = SOLVER_GMRES;
    hydro.iterlim(4) = hydro.iterbase(4) = 50;
    SOLVER_INIT();
    run_control.debugmode = false;
    run_control.runmode = RUN_FLOW_ONLY;
    run_control.solstatus = STATUS_ITERATING;
    flow_time.dt = 60.0f;
    flow_time.timehrs = 1.0f;
    flow_time.iorder = 1;
    std::vector<std::pair<int, int>> open;
    for (int j = 1; j <= ny; ++j) {
      open.emplace_back((j - 1) * nx + 1, 4);
      open.emplace_back(j * nx, 2);
    }
    support::open_boundary(open);
    LINSYS_ALLOC(grid.ncellsD, grid.nmaxfaces);
    fricarr.taub.resize(grid.ncellsD);
    fricarr.taub.fill(0.0f);

    GRID_DATA& g = grid;
    FLOW_STATE& f = flow;
    g.zb.resize(g.ncellsD);
    g.dzbx.resize(g.ncellsD);
    g.dzby.resize(g.ncellsD);
    g.zbk.resize(g.ncellsD, g.nmaxfaces);
    for (int i = 1; i <= g.ncellsD; ++i) {
      g.zb(i) = -h;
      f.h(i) = f.h1(i) = h;
      f.p(i) = 0.0f;
      f.u(i) = u;
      f.v(i) = 0.0f;
      f.uv(i) = u;
      f.vis(i) = 0.0f;
      for (int k = 1; k <= g.nmaxfaces; ++k) {
        f.hk(i, k) = h;
        f.viskflow(i, k) = 0.0f;
        const int dir = g.idirface(i, k);
        const float q = u * h * d;
        f.flux(i, k) = dir == 2 ? q : dir == 4 ? -q : 0.0f;
      }
    }

    sedpar = SED_PARAMS{};
    SED_PARAMS& p = sedpar;
    p.CALC_SEDIMENT_TRANSPORT = true;
    p.nsed = nsed;
    p.nlay = nsed == 1 ? 1 : 2;
    p.single_grain_size = nsed == 1;
    p.constant_grain_size = nsed == 1;
    p.solid_fraction = 1.0f - p.SEDIMENT_POROSITY;
    p.TRANSPORT_FORMULA = 0;  // the capacity is the test's
    p.HIDING_EXPOSURE_FORMULA = 0;
    p.BEDSLOPE_TRANSPORT_FORMULATION = 0;
    p.SEDIMENT_CONSTANT_MIX_COEFF = 0.0f;
    p.corr_method = 0;
    p.TOTAL_LOAD_CORR_FACTOR_CONSTANT = 1.0f;
    p.ADAPTATION_METHOD_TOTAL = 1;
    p.ADAPTATION_LENGTH_TOTAL = L;
    p.SEDIMENT_INFLOW_BC = 1;
    p.SEDIMENT_INFLOW_LOADING_FACTOR = 0.0f;
    p.WAVE_INDUCED_SED_TRANS = false;
    p.GLOBAL_SEDIMENT_BUDGET = false;
    p.CALC_BED_COMPOSITION = false;
    sedstate = SED_STATE{};
    sed_state_class_arrays();
    sed_state_cell_arrays();
    sed_state_layer_arrays();
    sed_state_cell_class_arrays();
    SED_STATE& s = sedstate;
    s.wsfall.fill(0.02f);
    s.pbk.fill(1.0f / static_cast<float>(nsed));
    if (nsed > 1) {
      // Classes doubling from 0.1 mm.
      for (int k = 1; k <= nsed + 1; ++k) {
        s.dlim(k) = 1e-4f * std::pow(2.0f, static_cast<float>(k - 1));
        s.lndlim(k) = std::log(s.dlim(k));
      }
      for (int k = 1; k <= nsed; ++k) s.diam(k) = std::sqrt(s.dlim(k) * s.dlim(k + 1));
      // The representative fall velocity of the adaptation follows the median diameter.
      p.dstar_factor = std::cbrt(9.81f * 1.65f) / std::pow(hydro.viscw, 0.6666667f);
      s.d50.fill(std::sqrt(s.dlim(1) * s.dlim(nsed + 1)));
    }
    s.CtstarP.fill(cstar);
    s.Ctk.fill(0.0f);
    s.Ctk1.fill(0.0f);
    s.zb1 = g.zb;
    s.zb0 = g.zb;
  }

  // The next step's start, as the time loop's update leaves it.
  static void next_step() {
    SED_STATE& s = sedstate;
    s.Ctk1 = s.Ctk;
    s.zb1 = grid.zb;
    flow.h1 = flow.h;
  }

  // One step with the console captured; its lines.
  std::vector<std::string> step() {
    support::ConsoleCapture c;
    SED_IMP();
    return c.lines();
  }

  support::ScratchDir scratch_{"sedimp"};
  const int threads_ = omp_get_max_threads();
};

bool same_bits(const Array1<float>& a, const Array1<float>& b) {
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), sizeof(float) * a.size()) == 0;
}
bool same_bits(const Array2<float>& a, const Array2<float>& b) {
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), sizeof(float) * a.size()) == 0;
}

// Clear water entering a row of 2 m cells with a uniform capacity and no mixing: each cell's
// steady balance q (C_i - C_(i-1)) = (q / L) dx (C* - C_i) gives C_i = C* (1 - (1 + dx/L)^-i).
// A step of 10^6 s is steady but for its storage, which a second step from the first one's
// result removes.
TEST_F(SedStep, ClearWaterAdaptsOverTheAdaptationLength) {
  build(100, 1, 2.0f, 1.0f, 1.0f, 0.5f, 100.0f);
  // Unrelaxed, one outer iteration solves the step: under-relaxed outer iterations carry an
  // error down a chain of 100 upwind cells at 0.98 a cell, slower than the iterations end.
  hydro.relax(4) = 1.0f;
  sedpar.MORPH_START_TIME = 1e6f;  // the bed stays
  flow_time.dt = 1e6f;
  step();
  next_step();
  step();
  const SED_STATE& s = sedstate;
  for (int i = 1; i <= 100; ++i) {
    const double c = 0.5 * (1.0 - std::pow(1.0 + 2.0 / 100.0, -i));
    EXPECT_NEAR(s.Ctk(i, 1), c, 1e-5 * c) << i;
  }
  // x = 100 m is the end of cell 50.
  EXPECT_NEAR(s.Ctk(50, 1) / 0.5f, 0.62847, 1e-5);
  EXPECT_EQ(s.Ctk(grid.cell2cell(1, 4), 1), 0.0f);  // the inflow's outside cell: clear water
}

// Nothing in the water and nothing to take up: the first iteration's residual is 0, the step ends
// there and shows that iteration once, after the header.
TEST_F(SedStep, AStepSettledAtItsFirstIterationShowsItOnce) {
  build(10, 1, 2.0f, 1.0f, 1.0f, 0.0f, 100.0f);
  sedpar.MORPH_START_TIME = 1e6f;
  const std::vector<std::string> lines = step();
  int first = 0;
  for (const std::string& l : lines) first += l.rfind("              1 ", 0) == 0 ? 1 : 0;
  EXPECT_EQ(first, 1);
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[0], " Sediment: iter      Ctk_res");
}

// Before MORPH_START_TIME, or with an acceleration factor below 1e-6, the step leaves the bed
// and the depth bit for bit and reports no bed change; from the start time on the same step
// erodes the clear-water end.
TEST_F(SedStep, BedHeldBeforeTheMorphologyStarts) {
  struct Case {
    const char* what;
    int nsed;
    float start_h, maf;
    bool moves;
  };
  for (const Case& c : {Case{"before the start time", 1, 2.0f, 1.0f, false},
                        Case{"factor 5e-7", 1, 0.0f, 5e-7f, false},
                        Case{"two classes, before the start time", 2, 2.0f, 1.0f, false},
                        Case{"from the start time on", 1, 1.0f, 1.0f, true}}) {
    SCOPED_TRACE(c.what);
    build(20, 2, 10.0f, 1.0f, 0.8f, 0.4f, 20.0f, c.nsed);
    sedpar.MORPH_START_TIME = c.start_h;
    sedpar.MORPH_ACCEL_FACTOR = c.maf;
    // Values the step must clear when the bed is held.
    sedstate.dzb.fill(0.125f);
    if (c.nsed > 1) {
      sedstate.dzbk.resize(grid.ncellsD, c.nsed);
      sedstate.dzbk.fill(0.125f);
    }
    const Array1<float> zb = grid.zb, h = flow.h;
    step();
    if (c.moves) {
      EXPECT_LT(sedstate.dzb(1), 0.0f);
      EXPECT_LT(grid.zb(1), zb(1));
      EXPECT_GT(flow.h(1), h(1));
    } else {
      EXPECT_TRUE(same_bits(grid.zb, zb));
      EXPECT_TRUE(same_bits(flow.h, h));
      for (int i = 1; i <= grid.ncells; ++i) {
        EXPECT_EQ(sedstate.dzb(i), 0.0f) << i;
        for (int k = 1; k <= c.nsed && c.nsed > 1; ++k) EXPECT_EQ(sedstate.dzbk(i, k), 0.0f) << i;
      }
      EXPECT_GT(sedstate.Ctk(1, 1), 0.0f);  // the water still takes up sand
    }
    EXPECT_EQ(sedpar.CALC_MORPH_DURING_RAMP, c.moves);
  }
}

// A bed change of more than half the depth is reported cell by cell, on the console after a
// blank line and in the log, with the cell's dump; the step and the run go on.
TEST_F(SedStep, LargeBedChangeWarnsAndGoesOn) {
  diag_set_path(scratch_.path("TAV_DIAG.txt"));
  // 1000 times accelerated, clear water eats 1.9 m a step out of the first cells of 1 m of water.
  build(10, 1, 10.0f, 1.0f, 1.0f, 0.5f, 10.0f);
  sedpar.MORPH_ACCEL_FACTOR = 1000.0f;
  const auto lines = step();
  int warnings = 0;
  size_t first = 0;
  for (size_t n = 0; n < lines.size(); ++n)
    if (lines[n] == "WARNING: Large bed change") {
      if (warnings++ == 0) first = n;
      ASSERT_GT(n, 0u);
      EXPECT_EQ(lines[n - 1], "");
    }
  int large = 0;
  for (int i = 1; i <= grid.ncells; ++i) large += std::fabs(sedstate.dzb(i)) > 0.5f * 1.0f ? 1 : 0;
  EXPECT_GT(large, 0);
  EXPECT_EQ(warnings, large);
  ASSERT_GT(lines.size(), first + 2);
  EXPECT_EQ(lines[first + 2].substr(0, 4), " id=");  // the cell's dump follows
  const std::string log = scratch_.read("TAV_DIAG.txt");
  size_t in_log = 0;
  for (size_t at = log.find("\nWARNING: Large bed change\n"); at != std::string::npos;
       at = log.find("\nWARNING: Large bed change\n", at + 1))
    ++in_log;
  EXPECT_EQ(in_log, static_cast<size_t>(large));
  EXPECT_EQ(run_control.solstatus, STATUS_ITERATING);
  EXPECT_LT(grid.zb(1), -1.5f);  // the change stands
}

// The same accelerated erosion over a hard bottom 5 cm below the bed in the first three cells: the
// capacity there is capped to what the layer can give in the step, rho_s (1 - p) 0.05 m /
// (MAF dt alphat ws) = 0.01325 kg/m^3 (the water already carries next to nothing), so those cells
// erode but stay above their hard bottom, while the fourth, without one, loses 1 m.
TEST_F(SedStep, HardBottomHoldsTheBed) {
  build(10, 1, 10.0f, 1.0f, 1.0f, 0.5f, 10.0f);
  sedpar.MORPH_ACCEL_FACTOR = 1000.0f;
  SED_STATE& s = sedstate;
  sedpar.nhardbottom = 3;
  s.idhardbottom.resize(3);
  for (int j = 1; j <= 3; ++j) {
    s.idhardbottom(j) = j;
    s.hardbottom(j) = -1.05f;
  }
  step();
  for (int i = 1; i <= 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_GE(grid.zb(i), -1.05f);
    EXPECT_LT(grid.zb(i), -1.005f);
    EXPECT_NEAR(s.CtstarP(i, 1), 0.01325f, 1e-5f);
    EXPECT_LE(s.Ctkstar(i, 1), s.CtstarP(i, 1));
  }
  EXPECT_EQ(s.CtstarP(4, 1), 0.5f);
  EXPECT_LT(grid.zb(4), -1.9f);
}

// Waves carrying sand east at a rate growing by 1e-5 kg/m/s a column, with the bed-slope term
// off: each column's exchange is the upwind divergence of that rate, (Qws(i) - Qws(i-1)) / dx,
// 0 in the first column (its outside cell carries its own rate). It is the same after every
// outer iteration and every step, not added up over them.
TEST_F(SedStep, WaveTermWithoutTheSlopeTermIsNotAddedUpOverIterations) {
  const int nx = 8, ny = 2;
  const float dx = 10.0f;
  build(nx, ny, dx, 1.0f, 0.5f, 0.3f, 50.0f);
  sedpar.MORPH_START_TIME = 1e6f;  // the bed and its composition stay
  sedpar.bedslope_diffusion_on = false;
  sedpar.WAVE_INDUCED_SED_TRANS = true;
  SED_STATE& s = sedstate;
  s.Qws = Array2<float>(grid.ncellsD, 1);
  s.Qwsrate = Array2<float>(grid.ncellsD, 1);
  s.Qws.fill(0.0f);
  s.Qwsrate.fill(0.0f);
  auto column = [nx](int i) { return (i - 1) % nx + 1; };
  for (int i = 1; i <= grid.ncells; ++i) s.Qwsrate(i, 1) = 1e-4f + 1e-5f * static_cast<float>(column(i));
  WAVE_FORCING_FIELDS& w = wavefields;
  w.wunitx = Array1<float>(grid.ncellsD);
  w.wunity = Array1<float>(grid.ncellsD);
  w.wunitx.fill(1.0f);
  w.wunity.fill(0.0f);
  for (int n = 1; n <= 2; ++n) {
    SCOPED_TRACE(n);
    if (n > 1) next_step();
    step();
    for (int i = 1; i <= grid.ncells; ++i) {
      const int c = column(i);
      const double want = c == 1 ? 0.0 : (static_cast<double>(s.Qwsrate(i, 1)) - s.Qwsrate(i - 1, 1)) / dx;
      EXPECT_NEAR(s.Sb(i, 1), want, 1e-4 * 1e-5 / dx) << i;
    }
  }
}

// In debug mode a concentration that is not a number stops the step in the solve: its message,
// the cell report, the debug datasets, status 1.
TEST_F(SedStep, NotANumberStopsInDebugMode) {
  diag_set_path(scratch_.path("TAV_DIAG.txt"));
  build(10, 2, 10.0f, 1.0f, 0.5f, 0.3f, 50.0f);
  OUTPUT_DEFAULT();
  output.diag_file = scratch_.path("run_diag.h5");
  output.sim_label = "Simulation";
  run_control.debugmode = true;
  grid.ncellsfull = grid.ncells;
  grid.indmap.resize(grid.ncells);
  for (int i = 1; i <= grid.ncells; ++i) grid.indmap(i) = i;
  sedstate.Ctk(7, 1) = std::numeric_limits<float>::quiet_NaN();
  const auto lines = support::lines_of_stop([] { SED_IMP(); });
  auto has = [&lines](const std::string& l) {
    for (const auto& x : lines)
      if (x == l) return true;
    return false;
  };
  EXPECT_TRUE(has(" isnan(phi(i))"));
  EXPECT_TRUE(has("ERROR in solving the sediment transport equation"));
  hid_t file = -1, group = -1;
  ASSERT_GE(ovOpenFile(scratch_.path("run_diag.h5"), true, file), 0);
  for (const char* name : {"Simulation/Concentration_Debug", "Simulation/Capacity_Debug", "Simulation/alphat_Debug"}) {
    EXPECT_GE(ovOpenGroup(file, name, group), 0) << name;
    if (group >= 0) ovCloseGroup(group);
    group = -1;
  }
  ovCloseFile(file);
}

// The step's arrays at one, two and four threads, bit for bit: a channel with a capacity that
// varies from cell to cell, a dry island and the bed moving.
TEST_F(SedStep, SameArraysAtOneTwoAndFourThreads) {
  struct Result {
    Array2<float> Ctk, CtstarP, dCtkdx;
    Array1<float> zb, h, dzb, Ct, alphat, rsCt;
    std::vector<std::string> lines;
  };
  auto run = [this](int threads) {
    omp_set_num_threads(threads);
    build(24, 6, 10.0f, 1.5f, 0.6f, 0.2f, 30.0f);
    for (int i = 1; i <= grid.ncells; ++i) {
      sedstate.CtstarP(i, 1) = 0.2f + 0.1f * std::sin(0.37f * static_cast<float>(i));
      sedstate.Ctk1(i, 1) = sedstate.Ctk(i, 1) = 0.15f + 0.05f * std::cos(0.21f * static_cast<float>(i));
    }
    for (int i : {40, 41, 64, 65}) flow.iwet(i) = 0;
    sedpar.MORPH_ACCEL_FACTOR = 20.0f;
    Result r;
    for (int n = 0; n < 3; ++n) {
      if (n > 0) next_step();
      const auto l = step();
      r.lines.insert(r.lines.end(), l.begin(), l.end());
    }
    const SED_STATE& s = sedstate;
    r.Ctk = s.Ctk;
    r.CtstarP = s.CtstarP;
    r.dCtkdx = s.dCtkdx;
    r.zb = grid.zb;
    r.h = flow.h;
    r.dzb = s.dzb;
    r.Ct = s.Ct;
    r.alphat = s.alphat;
    r.rsCt = s.rsCt;
    return r;
  };
  const Result one = run(1);
  EXPECT_NE(one.zb(1), -1.5f);  // the bed moved
  for (int t : {2, 4}) {
    SCOPED_TRACE(t);
    const Result r = run(t);
    EXPECT_TRUE(same_bits(r.Ctk, one.Ctk));
    EXPECT_TRUE(same_bits(r.CtstarP, one.CtstarP));
    EXPECT_TRUE(same_bits(r.dCtkdx, one.dCtkdx));
    EXPECT_TRUE(same_bits(r.zb, one.zb));
    EXPECT_TRUE(same_bits(r.h, one.h));
    EXPECT_TRUE(same_bits(r.dzb, one.dzb));
    EXPECT_TRUE(same_bits(r.Ct, one.Ct));
    EXPECT_TRUE(same_bits(r.alphat, one.alphat));
    EXPECT_TRUE(same_bits(r.rsCt, one.rsCt));
    EXPECT_EQ(r.lines, one.lines);
  }
}

}  // namespace
}  // namespace tav
