// Whole flow steps through the real set-up, on a closed basin started from a tilted surface: the
// lines each step writes and where, a step that keeps failing until the halving limit stops the
// run, the step with no outer iteration, and the results at several thread counts.
#include <gtest/gtest.h>
#include <omp.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "core/console.h"
#include "core/parallel.h"
#include "grid/grid.h"
#include "hydro/flow_step_internal.h"
#include "hydro/hydro.h"
#include "run/model_main.h"
#include "run/run_control.h"
#include "services/run_records.h"
#include "solvers/solvers.h"
#include "support/console.h"
#include "support/flow_basin.h"
#include "support/run_fixture.h"

namespace tav::testing {

using namespace support;
using FlowStepRuns = RunFixture;

namespace {

std::string cards(const std::string& extra) {
  return "TAV_VERSION 3.8\nHYDRO_TIMESTEP 10\nDURATION_RAMP 0\nMANNINGS_N_CONSTANT 0.02\n"
         "INITIAL_CONDITION_FILE ic.h5\n" +
         extra + "END_PARAMETERS\n";
}

// Per step (in order), the numbers of the iteration lines between its header and its maxima
// line.
std::vector<std::vector<int>> iteration_lines(const std::vector<std::string>& lines) {
  static const std::regex iter_line(R"( +\d+( +-?\d\.\d{4}E[+-]\d\d){3})");
  std::vector<std::vector<int>> steps;
  for (const std::string& l : lines) {
    if (l.rfind("ntime=", 0) == 0) steps.emplace_back();
    else if (!steps.empty() && std::regex_match(l, iter_line)) steps.back().push_back(std::stoi(l.substr(0, 9)));
  }
  return steps;
}

}  // namespace

TEST_F(FlowStepRuns, IterationLinesOnConsoleAndLog) {
  // Residual minima out of reach: steps end by stagnation or at the last allowed pass, so they
  // run past the tenth pass.
  const FlowBasin b;
  const std::string c = b.write(scratch_, "basin",
                                cards("DURATION_RUN 0.05\nPRESSURE_MIN_RESIDUAL 1e-20\nVELOCITY_MIN_RESIDUAL 1e-20\n"));
  ASSERT_EQ(run({c}), 0) << out();
  EXPECT_TRUE(has_line("ntime=    1  dt=  10.000, time= 1.00000E+01")) << out();
  EXPECT_TRUE(has_line(std::string(kFlowIterHeader)));

  const auto console = iteration_lines(out_lines());
  const auto log = iteration_lines(split_lines(read("TAV_DIAG.txt")));
  ASSERT_EQ(console.size(), 18u);
  ASSERT_EQ(log.size(), console.size());
  bool past_ten = false;
  for (size_t s = 0; s < console.size(); ++s) {
    ASSERT_EQ(log[s].size(), 1u) << "step " << s + 1;
    const int n = log[s][0];
    past_ten = past_ten || n > 10;
    // The console shows pass 1 (at the second pass), every tenth pass, and the last one once.
    std::vector<int> want = {1};
    for (int k = 10; k <= n; k += 10) want.push_back(k);
    if (n % 10 != 0) want.push_back(n);
    EXPECT_EQ(console[s], want) << "step " << s + 1;
  }
  EXPECT_TRUE(past_ten);
}

TEST_F(FlowStepRuns, FailingStepIsHalvedUntilTheRunStops) {
  // A velocity limit the tilted basin exceeds at once: every attempt fails by the convergence
  // test, and the step is computed again with dt/2 .. dt/128 before the eighth halving stops.
  const FlowBasin b;
  const std::string c = b.write(scratch_, "basin", cards("DURATION_RUN 1\nVELOCITY_MAX 1e-6\n"));
  ASSERT_EQ(run({c}), 1) << out();
  std::vector<std::string> headers;
  int reduced = 0;
  for (const std::string& l : out_lines()) {
    if (l.rfind("ntime=", 0) == 0) headers.push_back(l);
    if (l == "Time Step Reduced. Recalculating ...") ++reduced;
  }
  const std::vector<std::string> want = {
      "ntime=    1  dt=  10.000, time= 1.00000E+01", "ntime=    1  dt=   5.000, time= 5.00000E+00",
      "ntime=    1  dt=   2.500, time= 2.50000E+00", "ntime=    1  dt=   1.250, time= 1.25000E+00",
      "ntime=    1  dt=   0.625, time= 6.25000E-01", "ntime=    1  dt=   0.312, time= 3.12500E-01",
      "ntime=    1  dt=   0.156, time= 1.56250E-01", "ntime=    1  dt=   0.078, time= 7.81250E-02"};
  EXPECT_EQ(headers, want);
  EXPECT_EQ(reduced, 7);
  EXPECT_TRUE(has_line("ERROR: Model is divergent")) << out();
  EXPECT_TRUE(has_line("Please check model setup and restart run"));
  const std::string log = read("TAV_DIAG.txt");
  EXPECT_NE(log.find("ERROR: Model is divergent"), std::string::npos);
  EXPECT_EQ(log.find("Time Step Reduced"), std::string::npos);
  // Every attempt after a halving renewed the factors of each equation at its first solve,
  // rather than keeping those of the failed attempt: one renewal an attempt for p' and u. (v,
  // nearly at rest in this basin, cannot reduce its round-off residual a thousandfold: its
  // unconverged solves renew as well.)
  for (int code : {1, 2}) EXPECT_EQ(csr.use[static_cast<size_t>(code)].renewals, 8) << code;
  EXPECT_GE(csr.use[3].renewals, 8);
}

namespace {

// The set-up of a run without its time loop, for steps driven one by one.
class FlowStepSetUp : public RunFixture {
 protected:
  // mesh: the basin as a mesh of triangles (FlowBasin::write_mesh).
  void set_up(const std::string& extra, const FlowBasin& b = FlowBasin{}, bool mesh = false) {
    const std::string text = cards("DURATION_RUN 1\n" + extra + (mesh ? "GRID_FILE basin.2dm\n" : ""));
    const std::string c = mesh ? b.write_mesh(scratch_, "basin", text) : b.write(scratch_, "basin", text);
    capture_ = std::make_unique<ConsoleCapture>();
    reset_modules();
    GET_RUN_ARGS({c});
    FLOW_SETUP();
  }
  void step() {
    TIMESTEP_CONTROL();
    FLOW_IMP();
    UPDATE();
  }
  void TearDown() override {
    diag_reset();
    capture_.reset();
  }
  std::unique_ptr<ConsoleCapture> capture_;
};

}  // namespace

TEST_F(FlowStepSetUp, NoOuterIterationDoesOnlyTheCloseOfTheStep) {
  set_up("");
  hydro.maxiter = 0;
  run_control.solstatus = STATUS_SLOW;
  const Array1<float> p = flow.p, u = flow.u;
  const size_t before = capture_->lines().size();
  TIMESTEP_CONTROL();
  FLOW_IMP();
  const std::vector<std::string> all = capture_->lines();
  const std::vector<std::string> lines(all.begin() + static_cast<long>(before), all.end());
  // The header, then at once the maxima line: no pass ran, so nothing moved.
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(lines[lines.size() - 3].rfind("ntime=", 0), 0u);
  EXPECT_EQ(lines[lines.size() - 2], std::string(kFlowIterHeader));
  EXPECT_EQ(lines.back().rfind("   WSE(", 0), 0u);
  EXPECT_EQ(hydro.iter, 1);
  EXPECT_EQ(run_control.solstatus, STATUS_SLOW);
  for (int i = 1; i <= p.size(); ++i) {
    ASSERT_EQ(flow.p(i), p(i)) << i;
    ASSERT_EQ(flow.u(i), u(i)) << i;
  }
}

TEST_F(FlowStepSetUp, FactorsAreRenewedEveryStepAsCellsDryAndWet) {
  // A basin 0.3 m deep tilted by 0.5 m: its east end starts dry, and the shore line moves as the
  // water sloshes. Each step renews the factors of every equation at its first solve; the later
  // passes of a step keep them.
  FlowBasin b;
  b.depth = 0.3f;
  b.amp = 0.5f;
  set_up("DRYING_DEPTH 0.05\n", b);
  const int n = grid.ncells;
  auto wet = [&] { return std::vector<int>(&flow.iwet(1), &flow.iwet(1) + n); };
  std::vector<int> before = wet();
  ASSERT_LT(std::count(before.begin(), before.end(), 1), n);
  int changes = 0, kept = 0;
  for (int s = 1; s <= 12; ++s) {
    std::array<long, 4> r{};
    for (int code : {1, 2, 3}) r[static_cast<size_t>(code)] = csr.use[static_cast<size_t>(code)].renewals;
    const long reuses = csr.reuses, made = csr.factorisations;
    step();
    ASSERT_EQ(flow_time.nhalf, 0) << "step " << s;
    for (int code : {1, 2, 3})
      EXPECT_GE(csr.use[static_cast<size_t>(code)].renewals, r[static_cast<size_t>(code)] + 1) << "step " << s;
    // A step whose wet cells differ from the last step's began with new factors of them.
    const std::vector<int> after = wet();
    if (after != before) {
      ++changes;
      EXPECT_GT(csr.factorisations, made) << "step " << s;
    }
    kept += static_cast<int>(csr.reuses - reuses);
    before = after;
  }
  EXPECT_GT(changes, 0);
  EXPECT_GT(kept, 0);
}

TEST_F(FlowStepSetUp, MeshStartsAStepWithThePressureFactorsOfTheLastStepsThirdPass) {
  // On a mesh the pressure correction renews its factors at every step's third pass (the skew
  // shares); a step of the same length over the same wet cells starts with them, while u and v
  // renew theirs. A shorter step, or a cell that dried, renews them at the start.
  FlowBasin b;
  b.nx = 10;
  b.ny = 4;
  b.depth = 1.0f;
  b.amp = 0.05f;
  set_up("DRYING_DEPTH 0.05\n", b, true);
  ASSERT_EQ(grid.npolycells, grid.ncells);
  ASSERT_TRUE(hydro.skewcorr);
  for (int s = 0; s < 3; ++s) step();
  ASSERT_EQ(flow_time.nhalf, 0);
  const Array1<float> p = flow.p;
  const float dt = flow_time.dt;
  struct Case {
    const char* what;
    std::function<void()> change;
    bool p_renews;
  };
  const std::vector<Case> cases = {
      {"nothing changed", [] {}, false},
      {"half the step", [&] { flow_time.dt = dt / 2.0f; }, true},
      {"a cell dried", [&] { flow.p(7) = 9.81f * (grid.zb(7) + 0.01f); }, true},
  };
  for (const Case& k : cases) {
    flow.p = p;
    flow_time.dt = dt;
    k.change();
    for (int e = 1; e <= 3; ++e) csr.use[static_cast<size_t>(e)].renew = false;
    flow_step_detail::step_begin();
    EXPECT_EQ(csr.use[1].renew, k.p_renews) << k.what;
    EXPECT_TRUE(csr.use[2].renew) << k.what;
    EXPECT_TRUE(csr.use[3].renew) << k.what;
  }
}

TEST_F(FlowStepSetUp, PressureFactorsMadeAheadAreTakenAndChangeNoBit) {
  // The shore of the shallow tilted basin moves every step; the pressure-correction matrix
  // guessed before the u and v solves is still the one solved at every step's first pass.
  FlowBasin b;
  b.depth = 0.3f;
  b.amp = 0.5f;
  std::vector<std::vector<Array1<float>>> runs;
  for (int ahead : {0, 1}) {
    set_up("DRYING_DEPTH 0.05\n", b);
    solver.factorsahead = ahead;
    solver.aheadminrows = 0;
    for (int s = 0; s < 12; ++s) step();
    ASSERT_EQ(flow_time.nhalf, 0);
    EXPECT_EQ(csr.ahead_taken, ahead == 1 ? 12 : 0);
    EXPECT_EQ(csr.ahead_missed, 0);
    runs.push_back({flow.p, flow.u, flow.v});
    TearDown();
  }
  for (size_t k = 0; k < 3; ++k) EXPECT_EQ(runs[0][k], runs[1][k]) << "field " << k;
}

TEST_F(FlowStepSetUp, BorderedFactorsGiveTheSameBitsOnAnyThreadCountAcrossAMovingShore) {
  // Factors in 8 bordered blocks on a basin whose shore moves every step: the same bits on 1, 2,
  // 4 and 8 threads, and a solution within the solvers' tolerance of the one-block factors'.
  FlowBasin b;
  b.nx = 40;
  b.ny = 10;
  b.depth = 0.3f;
  b.amp = 0.5f;
  std::vector<std::vector<Array1<float>>> runs;
  for (int threads : {1, 2, 4, 8, 0}) {
    set_up("DRYING_DEPTH 0.05\n", b);
    omp_set_num_threads(std::max(threads, 1));
    solver.ilublockmin = threads > 0 ? 1 : 1 << 30;
    solver.ilublockrows = 50;
    for (int s = 0; s < 12; ++s) step();
    ASSERT_EQ(flow_time.nhalf, 0);
    EXPECT_EQ(csr.factors[static_cast<size_t>(csr.use[1].slot)].order.empty(), threads == 0);
    runs.push_back({flow.p, flow.u, flow.v});
    TearDown();
  }
  restore_startup_threads();
  // Scales: the level's, and the larger velocity component's for both (v is round-off here).
  const auto largest = [&](size_t k) {
    float m = 0.0f;
    for (int i = 1; i <= runs[4][k].size(); ++i) m = std::max(m, std::fabs(runs[4][k](i)));
    return m;
  };
  const float speed = std::max(largest(1), largest(2));
  for (size_t k = 0; k < 3; ++k) {
    for (size_t r = 1; r < 4; ++r) EXPECT_EQ(runs[0][k], runs[r][k]) << "field " << k << ", run " << r;
    float diff = 0.0f;
    for (int i = 1; i <= runs[0][k].size(); ++i) diff = std::max(diff, std::fabs(runs[0][k](i) - runs[4][k](i)));
    EXPECT_LE(diff, 1e-3f * (k == 0 ? largest(0) : speed)) << "field " << k;
  }
}

TEST_F(FlowStepSetUp, ThreadCountsGiveTheSameBits) {
  // One thread between two runs of four in one process: each run takes the count its card asks
  // for (an earlier run's smaller count must not cap it), and all three give the same bits.
  if (startup_max_threads() < 2) GTEST_SKIP() << "one processor";
  const int many = std::min(4, startup_max_threads());
  // A basin with the cells for a team of `many` (a smaller grid runs on fewer threads), large
  // enough that the solvers factorise it in bordered blocks.
  FlowBasin b;
  b.nx = 160;
  b.ny = 125;
  static_assert(4 * kCellsPerThread <= 160 * 125);
  std::vector<std::vector<Array1<float>>> runs;
  for (int threads : {many, 1, many}) {
    set_up("NUM_THREADS " + std::to_string(threads) + "\n", b);
    ASSERT_EQ(hydro.nthreads, threads);
    ASSERT_EQ(omp_get_max_threads(), threads);
    for (int s = 0; s < 12; ++s) step();
    runs.push_back({flow.p, flow.u, flow.v});
    TearDown();
  }
  restore_startup_threads();
  for (size_t k = 0; k < 3; ++k) {
    const Array1<float>&a = runs[0][k], &b = runs[1][k], &c = runs[2][k];
    float scale = 0.0f;
    for (int i = 1; i <= a.size(); ++i) scale = std::max(scale, std::fabs(a(i)));
    ASSERT_GT(scale, 0.0f);
    for (int i = 1; i <= a.size(); ++i) {
      ASSERT_EQ(a(i), b(i)) << "field " << k << " cell " << i;
      ASSERT_EQ(a(i), c(i)) << "field " << k << " cell " << i;
    }
  }
}

}  // namespace tav::testing
