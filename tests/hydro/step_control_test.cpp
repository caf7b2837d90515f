// The control of the outer iterations: the convergence test rule by rule on synthetic norms, the
// step maxima (signs, dry cells, print bounds, ties at any thread count) and the lines of the
// step on the console and in the log.
#include <gtest/gtest.h>
#include <omp.h>

#include <array>
#include <cmath>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include "grid/grid.h"
#include "hydro/hydro.h"
#include "services/run_records.h"
#include "support/console.h"
#include "support/grids.h"
#include "support/scratch.h"

namespace tav {
namespace {

// Checks the flow solver's iteration control through the records it leaves behind. Each test loads
// chosen norms, step maxima or fields into the global records hydro, flow, flow_time and
// run_control, calls one routine, and compares the status, the stored maxima or the printed lines.
// Because those records outlive a test, each test or fixture resets what it relies on before the
// call. Console text is read through a capture object and log text by reading back a file in a
// scratch directory.
std::vector<std::string> file_lines(const std::string& path) {
  std::vector<std::string> out;
  std::ifstream f(path);
  for (std::string l; std::getline(f, l);) out.push_back(l);
  return out;
}

// A test log in a scratch directory, released when the test ends.
class LogFile {
 public:
  LogFile() {
    path_ = dir_.path("TAV_DIAG.txt");
    diag_set_path(path_);
    diag_create();
  }
  // Runs before the members are destroyed, so the log path is cleared while the scratch directory
  // still exists.
  ~LogFile() { diag_set_path(""); }
  std::vector<std::string> lines() const { return file_lines(path_); }

 private:
  // Must stay declared before path_: members are built in this order, and the constructor takes
  // the path from the directory.
  support::ScratchDir dir_{"stepctl"};
  std::string path_;
};

// ---- Convergence test -------------------------------------------------------------------------

struct ConvCase {
  const char* name;
  // Used only in the failure message. The test compares the status alone, so a row whose status
  // comes from another rule still passes.
  int rule;                 // the rule that should decide
  int iter, maxiter;
  float rp, ru, rv;         // norms of the pass
  std::array<float, 3> rec;  // reference norms before the pass (resrec = resprev)
  float umax, pmax;         // step maxima
  int status;
};

constexpr float kBig = 1e10f;

class ConvTest : public ::testing::TestWithParam<ConvCase> {
 protected:
  // Restores the default tolerances and limits, on which the numbers of the table depend; a row
  // sets only the values it varies.
  void SetUp() override {
    hydro = HYDRO_PARAMS{};
    run_control.debugmode = false;
  }
};

TEST_P(ConvTest, FirstRuleThatAppliesDecides) {
  const ConvCase& c = GetParam();
  HYDRO_PARAMS& h = hydro;
  h.iter = c.iter;
  h.maxiter = c.maxiter;
  h.rmsres(1) = c.rp;
  h.rmsres(2) = c.ru;
  h.rmsres(3) = c.rv;
  // The records count from 1 and the std::array from 0, hence k - 1.
  for (int k = 1; k <= 3; ++k) h.resrec(k) = h.resprev(k) = c.rec[static_cast<size_t>(k - 1)];
  h.ustepmax = c.umax;
  h.pstepmax = c.pmax;
  // Overwrites the status of the row before, so that a call that sets nothing cannot pass on an
  // old result.
  run_control.solstatus = -1;
  FLOW_CONV_TEST();
  EXPECT_EQ(run_control.solstatus, c.status) << c.name << " (rule " << c.rule << ")";
}

// Defaults: ptargres 1e-4, pmaxres 1e-3, pminres 1e-8; vtargres 1e-3, vmaxres 1e-2, vminres 1e-7;
// pratiores 0.5, vratiores 1.0; velmax 10, pmax 196.2.
const std::array<float, 3> R1 = {1e-4f, 1e-4f, 1e-4f};
// Ratios are norm over reference. At the last pass 2e-3 / 1e-3 = 2 exceeds 0.5 and Rp exceeds
// 1e-3, so the step fails; 5e-4 / 1e-3 = 0.5 with Rp below 1e-3 is only slow. The rule 10 rows use
// velocity references of 1.0, so that 2e-2 gives a ratio of 0.02 and the residual decides instead.
// Norms equal to the minima count as converged, and the limits on velocity and level apply to
// magnitudes, as -10.5 and -200 show. Rows for later rules must pass all earlier ones.
INSTANTIATE_TEST_SUITE_P(
    Rules, ConvTest,
    ::testing::Values(
        ConvCase{"norm above 1 at the first pass", 2, 1, 20, 1.5f, 0.0f, 0.0f, {kBig, kBig, kBig}, 0, 0, STATUS_FAILED},
        ConvCase{"first pass sets the reference", 1, 1, 20, 0.5f, 0.2f, 0.3f, {kBig, kBig, kBig}, 0, 0, STATUS_ITERATING},
        ConvCase{"early passes iterate", 3, 5, 20, 0.9f, 0.9f, 0.9f, {1e-9f, 1e-9f, 1e-9f}, 50, 1e4f, STATUS_ITERATING},
        ConvCase{"N <= 5 ends iterating", 3, 4, 4, 0.5f, 1e-3f, 1e-3f, R1, 0, 0, STATUS_ITERATING},
        ConvCase{"norm above 0.1 from pass 6", 4, 6, 20, 0.2f, 1e-3f, 1e-3f, R1, 0, 0, STATUS_FAILED},
        ConvCase{"velocity above velmax", 5, 6, 20, 1e-5f, 1e-5f, 1e-5f, R1, -10.5f, 0, STATUS_FAILED},
        ConvCase{"water level above pmax", 5, 6, 20, 1e-5f, 1e-5f, 1e-5f, R1, 0, -200.0f, STATUS_FAILED},
        ConvCase{"divergence by ratio", 7, 6, 20, 2e-3f, 1e-5f, 1e-5f, R1, 0, 0, STATUS_FAILED},
        ConvCase{"large ratio with Rp at target is no divergence", 7, 7, 20, 1e-4f, 1e-5f, 2e-3f, R1, 0, 0,
                 STATUS_ITERATING},
        ConvCase{"last pass, ratio and Rp above the maximum", 8, 20, 20, 2e-3f, 1e-5f, 1e-5f, {1e-3f, 1e-3f, 1e-3f},
                 0, 0, STATUS_FAILED},
        ConvCase{"last pass, slow by ratio", 8, 20, 20, 5e-4f, 1e-5f, 1e-5f, {1e-3f, 1e-3f, 1e-3f}, 0, 0,
                 STATUS_SLOW},
        ConvCase{"converged below the minima", 9, 6, 20, 1e-8f, 1e-7f, 5e-8f, R1, 0, 0, STATUS_CONVERGED},
        ConvCase{"last pass, velocity above its maximum", 10, 20, 20, 1e-6f, 2e-2f, 1e-5f, {1e-3f, 1.0f, 1.0f}, 0, 0,
                 STATUS_FAILED},
        ConvCase{"last pass, slow by residual", 10, 20, 20, 1e-6f, 5e-3f, 1e-5f, {1e-3f, 1.0f, 1.0f}, 0, 0,
                 STATUS_SLOW},
        ConvCase{"first half iterates", 11, 10, 20, 1e-6f, 1e-6f, 1e-6f, R1, 0, 0, STATUS_ITERATING},
        ConvCase{"odd pass iterates", 12, 11, 20, 1e-6f, 1e-6f, 1e-6f, R1, 0, 0, STATUS_ITERATING},
        ConvCase{"rising residual iterates", 13, 12, 20, 1e-5f, 1e-6f, 1e-6f, {1e-4f, 1e-6f, 1e-7f}, 0, 0,
                 STATUS_ITERATING},
        ConvCase{"stagnation converges", 14, 12, 20, 1e-6f, 1e-6f, 1e-6f, {1e-6f, 1e-6f, 1e-6f}, 0, 0,
                 STATUS_CONVERGED},
        ConvCase{"progress iterates", 15, 12, 20, 1e-6f, 1e-6f, 1e-6f, R1, 0, 0, STATUS_ITERATING},
        ConvCase{"a norm that is not a number fails", 2, 6, 20, 1e-6f, std::numeric_limits<float>::quiet_NaN(), 1e-6f,
                 R1, 0, 0, STATUS_FAILED}));

TEST(ConvRecords, ReferenceFlooredAtSecondPassThenRatiosFail) {
  hydro = HYDRO_PARAMS{};
  run_control.debugmode = false;
  HYDRO_PARAMS& h = hydro;
  h.maxiter = 20;
  h.iter = 2;
  // Zero norms at pass 2 would make zero references; the floor of 1e-15 keeps the later ratios
  // finite.
  h.rmsres.fill(0.0f);
  FLOW_CONV_TEST();
  for (int k = 1; k <= 3; ++k) {
    EXPECT_EQ(h.resrec(k), 1e-15f);
    EXPECT_EQ(h.resprev(k), 1e-15f);
  }
  h.iter = 6;
  h.rmsres(1) = 2e-4f;  // above ptargres
  h.rmsres(2) = h.rmsres(3) = 1e-15f;
  FLOW_CONV_TEST();
  EXPECT_EQ(run_control.solstatus, STATUS_FAILED);
  // 2e-4 / 1e-15 = 2e11. The velocity norms equal their references, so their ratios are 1 and
  // pressure alone causes the failure.
  EXPECT_FLOAT_EQ(h.resratp, 2e11f);
  // The same ratios with Rp at its target pass rule 7.
  h.rmsres(1) = 1e-4f;
  FLOW_CONV_TEST();
  EXPECT_EQ(run_control.solstatus, STATUS_ITERATING);
}

TEST(ConvRecords, RisingResidualKeepsRecordProgressRenewsIt) {
  hydro = HYDRO_PARAMS{};
  run_control.debugmode = false;
  HYDRO_PARAMS& h = hydro;
  h.maxiter = 20;
  for (int k = 1; k <= 3; ++k) h.resrec(k) = h.resprev(k) = 1e-4f;
  // Pass 12 of 20 is even and in the second half, so the comparison with the previous record is
  // reached; an odd pass would iterate before it.
  h.iter = 12;
  h.rmsres(1) = 2e-4f;  // risen since the record
  h.rmsres(2) = h.rmsres(3) = 1e-5f;
  // A marker outside the three norms tested; it shows whether the record is copied as a whole.
  h.rmsres(4) = 7.0f;
  FLOW_CONV_TEST();
  EXPECT_EQ(run_control.solstatus, STATUS_ITERATING);
  EXPECT_EQ(h.resprev(1), 1e-4f);
  EXPECT_EQ(h.resprev(4), 0.0f);
  // Previous minus current: 1e-4 - 2e-4 = -1e-4, negative for a rising residual.
  EXPECT_FLOAT_EQ(h.resdecp, -1e-4f);
  h.iter = 14;
  // Down from the kept record of 1e-4, not from the 2e-4 of the risen pass, so this counts as
  // progress.
  h.rmsres(1) = 5e-5f;
  FLOW_CONV_TEST();
  EXPECT_EQ(run_control.solstatus, STATUS_ITERATING);
  EXPECT_EQ(h.resprev(1), 5e-5f);
  EXPECT_EQ(h.resprev(4), 7.0f);  // all five elements
}

TEST(ConvRecords, DecisionLinesOnlyInDebugMode) {
  LogFile log;
  hydro = HYDRO_PARAMS{};
  HYDRO_PARAMS& h = hydro;
  h.maxiter = 20;
  h.iter = 6;
  for (int k = 1; k <= 3; ++k) h.resrec(k) = h.resprev(k) = 1e-4f;
  h.rmsres(1) = 1e-8f;
  h.rmsres(2) = h.rmsres(3) = 1e-7f;
  {
    run_control.debugmode = false;
    support::ConsoleCapture c;
    FLOW_CONV_TEST();
    EXPECT_EQ(run_control.solstatus, STATUS_CONVERGED);
    EXPECT_TRUE(c.lines().empty());
  }
  {
    run_control.debugmode = true;
    support::ConsoleCapture c;
    FLOW_CONV_TEST();
    ASSERT_EQ(c.lines().size(), 1u);
    // The leading 5 numbers the decision line, not the rule: the same norms stand under rule 9 in
    // the table above.
    EXPECT_EQ(c.lines()[0], "  5     6    1.00000E-08    1.00000E-07");
    // Line 4 (last pass, failed by ratio) goes to the console only.
    h.iter = h.maxiter = 20;
    h.rmsres(1) = 2e-3f;
    h.rmsres(2) = h.rmsres(3) = 1e-3f;
    // The pressure ratio is 2e-3 / 2e-3 = 1, above 0.5, and Rp is above its maximum of 1e-3. The
    // velocity ratios of 0.5 stay within their limit.
    for (int k = 1; k <= 3; ++k) h.resrec(k) = 2e-3f;
    FLOW_CONV_TEST();
    EXPECT_EQ(run_control.solstatus, STATUS_FAILED);
    // The capture is still the one of the first debug call, so its line is counted too.
    ASSERT_EQ(c.lines().size(), 2u);
    EXPECT_EQ(c.lines()[1].substr(0, 9), "  4    20");
  }
  run_control.debugmode = false;
  const auto l = log.lines();
  ASSERT_EQ(l.size(), 1u);
  EXPECT_EQ(l[0], "  5     6    1.00000E-08    1.00000E-07");
}

// ---- Step maxima ------------------------------------------------------------------------------

class StepStat : public ::testing::Test {
 protected:
  void SetUp() override {
    // The grid comes first because the allocation takes its sizes from it; the wet flags are
    // filled only once their array exists.
    support::make_uniform_cart(8, 4, 10.0f);
    flow = FLOW_STATE{};
    hydro = HYDRO_PARAMS{};
    HYDRO_ALLOC(grid.ncellsD, grid.nmaxfaces);
    flow.iwet.fill(1);
  }
  // The thread count is global to the process and would carry over into later tests.
  void TearDown() override { omp_set_num_threads(1); }
};

TEST_F(StepStat, SignedLargestMagnitudeOverWetCells) {
  flow.u(3) = 2.0f;
  flow.u(9) = -3.5f;
  flow.u(20) = 9.0f;
  flow.iwet(20) = 0;  // dry cells do not count
  flow.v(5) = 0.25f;
  flow.p(7) = -9.81f;
  // The fill in SetUp marks dummies wet as well, so only the cell range can exclude this value.
  flow.u(grid.ncells + 1) = 100.0f;  // nor dummy cells
  FLOW_STEP_STAT(0);
  EXPECT_EQ(hydro.ustepmax, -3.5f);
  EXPECT_EQ(hydro.iustepmax, 9);
  EXPECT_EQ(hydro.vstepmax, 0.25f);
  EXPECT_EQ(hydro.ivstepmax, 5);
  EXPECT_EQ(hydro.pstepmax, -9.81f);
  EXPECT_EQ(hydro.ipstepmax, 7);
}

TEST_F(StepStat, AllDryGivesZeroAtFullGridIdOfCellOne) {
  flow.iwet.fill(0);
  flow.u.fill(3.0f);
  grid.idmap.resize(grid.ncells);
  // Offsets the ids so that a reported 101 can only be the mapped id of cell 1, not its local
  // number.
  for (int i = 1; i <= grid.ncells; ++i) grid.idmap(i) = 100 + i;
  // A stale maximum that the call must replace even though no wet cell contributes.
  hydro.ustepmax = 5.0f;
  FLOW_STEP_STAT(0);
  EXPECT_EQ(hydro.ustepmax, 0.0f);
  EXPECT_EQ(hydro.vstepmax, 0.0f);
  EXPECT_EQ(hydro.pstepmax, 0.0f);
  EXPECT_EQ(hydro.iustepmax, 101);
  EXPECT_EQ(hydro.ivstepmax, 101);
  EXPECT_EQ(hydro.ipstepmax, 101);
}

TEST_F(StepStat, TiesGoToLowestCellAtAnyThreadCount) {
  // Equal magnitudes with both signs in the shares of different threads.
  for (int nt : {1, 2, 3, 4, 8}) {
    omp_set_num_threads(nt);
    flow.u.fill(0.0f);
    flow.u(29) = 1.5f;
    flow.u(17) = -1.5f;
    flow.u(6) = 1.5f;
    flow.u(30) = -1.5f;
    FLOW_STEP_STAT(0);
    // Cell 6 has the lowest number among the four ties, though it is set third, and its sign must
    // come with it: +1.5, not the -1.5 of cell 17.
    EXPECT_EQ(hydro.iustepmax, 6) << nt << " threads";
    EXPECT_EQ(hydro.ustepmax, 1.5f);
  }
}

TEST_F(StepStat, LineLayoutAndPrintBounds) {
  LogFile log;
  // The line shows the level p / 9.81, here 1.25.
  flow.p(4) = 9.81f * 1.25f;
  // With four decimals this takes nine characters, one more than the field of eight, so the field
  // prints as asterisks.
  flow.u(2) = -123.4567f;
  flow.v(3) = 0.5f;
  {
    support::ConsoleCapture c;
    FLOW_STEP_STAT(0);
    EXPECT_TRUE(c.lines().empty());
    FLOW_STEP_STAT(1);
    ASSERT_EQ(c.lines().size(), 1u);
    EXPECT_EQ(c.lines()[0], "   WSE(     4)=   1.2500, U(     2)=********, V(     3)=  0.5000");
  }
  EXPECT_EQ(log.lines().back(), "   WSE(     4)=   1.2500, U(     2)=********, V(     3)=  0.5000");
  struct Bound {
    int cell;
    Array1<float>* field;
    float value;
    bool printed;
  };
  // The bounds are inclusive and act on magnitudes: 100000 for p and 1000 for u still print, one
  // more does not. A single value out of bounds suppresses the whole line.
  for (const Bound& b : {Bound{5, &flow.p, 100000.0f, true}, Bound{5, &flow.p, 100001.0f, false},
                         Bound{5, &flow.u, -1000.0f, true}, Bound{5, &flow.u, -1001.0f, false},
                         Bound{5, &flow.v, 1001.0f, false}}) {
    // Clears the value of the row before, which could otherwise suppress or supply the line.
    flow.p.fill(0.0f);
    flow.u.fill(0.0f);
    flow.v.fill(0.0f);
    (*b.field)(b.cell) = b.value;
    support::ConsoleCapture c;
    FLOW_STEP_STAT(1);
    EXPECT_EQ(c.lines().size(), b.printed ? 1u : 0u) << b.value;
  }
}

// ---- Lines of the step ------------------------------------------------------------------------

TEST(StepLines, HeaderAndIterationLayout) {
  LogFile log;
  hydro = HYDRO_PARAMS{};
  flow_time = FLOW_TIME{};
  flow_time.nstep = 1;
  flow_time.dt = 60.0f;
  flow_time.timesec = 60.0f;
  hydro.rmsres(1) = 1.2345e-3f;
  hydro.rmsres(2) = 2.0e-5f;
  hydro.rmsres(3) = 0.0f;
  support::ConsoleCapture c;
  write_flow_step_header();
  EXPECT_EQ(c.lines(), (std::vector<std::string>{"ntime=    1  dt=  60.000, time= 6.00000E+01",
                                                  " Flow: iter    p_res          U_res          V_res"}));
  // The log gets a blank line ahead of the header; the console does not.
  EXPECT_EQ(log.lines(), (std::vector<std::string>{"", "ntime=    1  dt=  60.000, time= 6.00000E+01",
                                                    " Flow: iter    p_res          U_res          V_res"}));
  EXPECT_EQ(flow_iter_line(12), "       12     1.2345E-03     2.0000E-05     0.0000E+00");
}

// The printing of the passes as the flow step does it: progress before each convergence test,
// and the closing line of the pass that ends the iterations.
std::vector<std::string> passes(int last, int maxiter, bool converged) {
  hydro.maxiter = maxiter;
  support::ConsoleCapture c;
  for (int it = 1; it <= last; ++it) {
    write_flow_progress(it);
    // Comes after the progress call for the same pass, so both have a chance to print the last
    // pass.
    if (it == last) write_flow_closing_line(it, converged);
  }
  return c.lines();
}

TEST(StepLines, PassesOnConsoleAndLog) {
  hydro = HYDRO_PARAMS{};
  run_control.debugmode = false;
  auto numbers = [](const std::vector<std::string>& lines) {
    std::vector<int> n;
    // The pass number is right-aligned in the first nine columns of the line.
    for (const auto& l : lines) n.push_back(std::stoi(l.substr(0, 9)));
    return n;
  };
  {
    LogFile log;
    // Pass 20 is due both as a multiple of ten and as the last pass, yet appears once on the
    // console. The log takes the closing line only.
    EXPECT_EQ(numbers(passes(20, 50, true)), (std::vector<int>{1, 10, 20}));
    EXPECT_EQ(numbers(log.lines()), (std::vector<int>{20}));
  }
  {
    LogFile log;
    // Pass 13 is no multiple of ten, so here it is the end of the iterations that brings it to the
    // console.
    EXPECT_EQ(numbers(passes(13, 13, false)), (std::vector<int>{1, 10, 13}));
    EXPECT_EQ(numbers(log.lines()), (std::vector<int>{13}));
  }
  {
    // Converged in debug mode: the decision line stands for the closing line on the console.
    LogFile log;
    run_control.debugmode = true;
    // The helper never runs the convergence test, so no decision line appears here and pass 7 is
    // missing from the console, while the log still receives it.
    EXPECT_EQ(numbers(passes(7, 50, true)), (std::vector<int>{1}));
    run_control.debugmode = false;
    EXPECT_EQ(numbers(log.lines()), (std::vector<int>{7}));
  }
}

}  // namespace
}  // namespace tav
