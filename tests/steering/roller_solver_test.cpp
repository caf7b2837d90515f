// The roller solver and its datasets: the celerity and pseudo-time step, the iteration lines,
// convergence at the first tested sweep, the one-dimensional steady roller against its fixed
// point and its analytical solution, the taper of the force, divergence and the iteration limit,
// agreement with a plain reading of the sweep for all three schemes and on any thread count, and
// the datasets (checked with h5py) beside the wave model's own, with their failures.
#include <gtest/gtest.h>
#include <omp.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "core/console.h"
#include "core/stop.h"
#include "datafile/olva.h"
#include "hydro/flow_state.h"
#include "run/model_main.h"
#include "services/run_records.h"
#include "steering/roller_internal.h"
#include "steering/steering.h"
#include "support/console.h"
#include "support/scratch.h"
#include "wave/wave.h"

namespace tav {
namespace {

using support::ConsoleCapture;
using support::ScratchDir;
using support::split_lines;

// ---- The datasets as h5py lists them -------------------------------------------------------

struct Listed {
  std::string kind, locations, reftime;
  std::vector<double> times;
  std::vector<float> values;  // the last step; vector components one after the other
};

std::vector<std::string> split(const std::string& s, char sep) {
  std::vector<std::string> out;
  size_t p = 0;
  for (;;) {
    const size_t q = s.find(sep, p);
    out.push_back(s.substr(p, q == std::string::npos ? std::string::npos : q - p));
    if (q == std::string::npos) return out;
    p = q + 1;
  }
}

// The groups under "Dataset", by name.
std::map<std::string, Listed> datasets(const std::string& file) {
  const std::string cmd =
      std::string("/usr/bin/python3 ") + TAV_SOURCE_DIR + "/tests/steering/roller_datasets.py '" + file + "' 2>&1";
  std::string text;
  FILE* p = popen(cmd.c_str(), "r");
  char buf[4096];
  while (p && fgets(buf, sizeof buf, p)) text += buf;
  const int status = p ? pclose(p) : -1;
  EXPECT_EQ(status, 0) << text;
  std::map<std::string, Listed> out;
  for (const std::string& line : split_lines(text)) {
    const std::vector<std::string> f = split(line, '|');
    if (f.size() != 6) {
      ADD_FAILURE() << line;
      continue;
    }
    Listed& d = out[f[0]];
    d.kind = f[1];
    d.locations = f[2];
    d.reftime = f[3];
    if (!f[4].empty())
      for (const std::string& t : split(f[4], ',')) d.times.push_back(std::stod(t));
    if (!f[5].empty())
      for (const std::string& v : split(f[5], ','))
        for (const std::string& c : split(v, ':')) d.values.push_back(std::stof(c));
  }
  return out;
}

std::vector<float> flat(const Array2<float>& a) { return std::vector<float>(a.data(), a.data() + a.size()); }

// ---- Fixture ------------------------------------------------------------------------------

class RollerSolver : public ::testing::Test {
 protected:
  void SetUp() override {
    threads_ = omp_get_max_threads();
    reset_modules();
    diag_set_path(dir_.path("TAV_DIAG.txt"));
    wave.files.olva = dir_.path("waves.h5");
    steering.nwaverec = 1;  // the wave run of the coupled start
    steering.steerint = 3.0f * 3600.0f;
  }
  void TearDown() override {
    reset_modules();
    omp_set_num_threads(threads_);
  }

  // A wave grid of cells dx (along i) by dy (along j), wet at depth h everywhere, waves of 1 m
  // along +i without current and without breaking; the roller on, its fields zero.
  void make_grid(const std::vector<float>& dx, const std::vector<float>& dy, float h) {
    COUPLING_DATA& c = coupling;
    c.niw = static_cast<int>(dx.size());
    c.njw = static_cast<int>(dy.size());
    c.nijw = c.niw * c.njw;
    WAVEGRID_ALLOC();
    float x = 0.0f, y = 0.0f;
    for (int i = 1; i <= c.niw; ++i) {
      c.dxw(i) = dx[static_cast<size_t>(i - 1)];
      c.xw(i) = x + 0.5f * c.dxw(i);
      x += c.dxw(i);
    }
    for (int j = 1; j <= c.njw; ++j) {
      c.dyw(j) = dy[static_cast<size_t>(j - 1)];
      c.yw(j) = y + 0.5f * c.dyw(j);
      y += c.dyw(j);
    }
    for (Array2<float>* a : {&c.htot_wav, &c.u_wav, &c.v_wav}) a->resize(c.niw, c.njw);
    c.htot_wav.fill(h);
    wavegrid.wheight.fill(1.0f);
    wavegrid.wcos.fill(1.0f);
    roller.roller_on = true;
    ROLLER_INIT();
  }
  void make_grid(int ni, int nj, float dx, float dy, float h) {
    make_grid(std::vector<float>(static_cast<size_t>(ni), dx), std::vector<float>(static_cast<size_t>(nj), dy), h);
  }

  struct Call {
    int status = 0;
    bool wait = false;
    std::vector<std::string> con;
  };
  // ROLLER_EVAL with the console captured; the stop's status when it stops the run.
  static Call eval() {
    ConsoleCapture cap;
    Call c;
    try {
      ROLLER_EVAL();
    } catch (const RunStop& s) {
      c.status = s.status;
      c.wait = s.wait;
    }
    c.con = cap.lines();
    return c;
  }
  std::vector<std::string> log() const { return split_lines(dir_.read("TAV_DIAG.txt")); }
  void clear_log() const { std::filesystem::remove(dir_.path("TAV_DIAG.txt")); }
  std::string file() const { return wave.files.olva; }

  ScratchDir dir_{"roller"};
  int threads_ = 1;
};

bool contains(const std::vector<std::string>& lines, const std::string& line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// An iteration line: 3 blanks, the sweep in 4 columns, 2 blanks, the norm in 12.
bool iteration_line(const std::string& l) {
  return l.size() == 21 && l.compare(0, 3, "   ") == 0 && l.compare(7, 2, "  ") == 0 &&
         std::isdigit(static_cast<unsigned char>(l[6]));
}
std::string last_iteration_line(const std::vector<std::string>& lines) {
  for (auto l = lines.rbegin(); l != lines.rend(); ++l)
    if (iteration_line(*l)) return *l;
  return "";
}

// ---- The iteration -------------------------------------------------------------------------

// No point with waves above 1e-6 m: nothing is swept, the norm is 0, the first tested sweep
// converges; the fields pass unchanged (E and Drw stay 0) and the datasets still get their step.
TEST_F(RollerSolver, NoActivePointConvergesAtTheTwentiethSweep) {
  make_grid(5, 4, 10.0f, 10.0f, 1.0f);
  WAVEGRID_FIELDS& g = wavegrid;
  g.wheight.fill(1e-6f);
  for (int j = 1; j <= 4; ++j)
    for (int i = 1; i <= 5; ++i) {
      g.wdissip(i, j) = 0.2f + 0.01f * static_cast<float>(i);
      g.wxrs1(i, j) = static_cast<float>(i);
      g.wyrs1(i, j) = -static_cast<float>(j);
    }
  const WAVEGRID_FIELDS before = g;
  const Call c = eval();
  ASSERT_EQ(c.status, 0);
  EXPECT_EQ(c.con, (std::vector<std::string>{"", "*** Starting Roller ****", "Iteration  Error",
                                             "      1     0.000E+00", "     20     0.000E+00", "",
                                             "BINARY FILE CREATED: " + file(), "CREATED DATASET - Roller_Energy",
                                             "CREATED DATASET - Roller_Stress_Mag", "CREATED DATASET - Dissipation",
                                             "CREATED DATASET - Roller_Stress", "*** Roller Finished ****", ""}));
  // The log has the roller's own lines, not the writer's.
  EXPECT_EQ(log(), (std::vector<std::string>{"*** Starting Roller ****", "Iteration  Error", "      1     0.000E+00",
                                             "     20     0.000E+00", "*** Roller Finished ****"}));
  EXPECT_EQ(g.wxrs1, before.wxrs1);
  EXPECT_EQ(g.wyrs1, before.wyrs1);
  EXPECT_EQ(g.wdissip, before.wdissip);
  for (const Array2<float>* a : {&roller.Er2w, &roller.Drw, &roller.Frxw, &roller.Fryw})
    for (float v : flat(*a)) EXPECT_EQ(v, 0.0f);
  const auto d = datasets(file());
  ASSERT_EQ(d.size(), 4u);
  for (const auto& [name, ds] : d) EXPECT_EQ(ds.times, std::vector<double>{0.0}) << name;
  EXPECT_EQ(d.at("Dissipation").values, flat(before.wdissip));
}

// No breaking anywhere, no source: the balance's steady state is no roller at all. A call after
// one with breaking clears the rollers it left, at a point now dry too, without a sweep: no
// energy, dissipation or force, and the datasets' step holds zeros.
TEST_F(RollerSolver, WithoutBreakingThereIsNoRoller) {
  make_grid(5, 4, 10.0f, 10.0f, 1.0f);
  roller.Er2w.fill(3.0f);
  roller.Drw.fill(0.5f);
  coupling.htot_wav(3, 2) = 0.0f;  // dry now
  wavegrid.wxrs1.fill(0.25f);
  const Call c = eval();
  ASSERT_EQ(c.status, 0);
  EXPECT_EQ(std::vector<std::string>(c.con.begin(), c.con.begin() + 4),
            (std::vector<std::string>{"", "*** Starting Roller ****", "Iteration  Error", "      0     0.000E+00"}));
  for (const Array2<float>* a : {&roller.Er2w, &roller.Drw, &roller.Frxw, &roller.Fryw, &wavegrid.wdissip})
    for (float v : flat(*a)) EXPECT_EQ(v, 0.0f);
  for (float v : flat(wavegrid.wxrs1)) EXPECT_EQ(v, 0.25f);
  const auto d = datasets(file());
  for (const char* name : {"Roller_Energy", "Dissipation"}) {
    ASSERT_EQ(d.count(name), 1u) << name;
    EXPECT_EQ(d.at(name).values, std::vector<float>(20, 0.0f)) << name;
  }
}

// c = sqrt(9.81 max(h, hdry)); the step is half the smallest min(dxf(i), dyf(j)) / max(c, 0.1)
// over i = 1..niw-1 and every j, active or not.
TEST_F(RollerSolver, CelerityAndPseudoTimeStep) {
  struct Case {
    const char* what;
    float dy;
    std::function<void()> set;
    int ic, jc;  // where c is checked
    float c, dt;
  } cases[] = {
      {"10 m grid at 1 m", 10.0f, [] {}, 2, 2, 3.132f, 1.596f},
      {"the last column is left out", 10.0f, [] { coupling.htot_wav(5, 2) = 4.0f; }, 5, 2, 6.264f, 1.596f},
      {"an inactive point counts",
       10.0f,
       [] {
         coupling.htot_wav(1, 3) = 4.0f;
         wavegrid.wheight(1, 3) = 0.0f;
       },
       1, 3, 6.264f, 0.7982f},
      {"the shorter spacing", 5.0f, [] {}, 3, 1, 3.132f, 0.7982f},
      {"a dry point takes the drying depth", 10.0f, [] { coupling.htot_wav(2, 2) = -1.0f; }, 2, 2, 0.7004f, 1.596f},
      {"celerity at least 0.1 in the step",
       10.0f,
       [] {
         hydro.hdry = 1e-4f;
         coupling.htot_wav.fill(0.0f);
       },
       2, 2, 0.03132f, 50.0f},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    hydro = HYDRO_PARAMS{};
    make_grid(5, 4, 10.0f, k.dy, 1.0f);
    k.set();
    roller_detail::prepare();
    const float c = roller_work.c[static_cast<size_t>((k.jc - 1) + (k.ic - 1) * coupling.njw)];
    EXPECT_NEAR(c, k.c, 1e-3f * k.c);
    EXPECT_NEAR(roller_work.dt, k.dt, 1e-3f * k.dt);
  }
}

// Each line is 3X, I4, 2X, ES12.3, on the console and then the log: a first sweep whose norm is
// 0.0123 (one swept column of 3 active points without transport: norm = dt S / sqrt(3)).
TEST_F(RollerSolver, IterationLineLayout) {
  make_grid(3, 3, 10.0f, 10.0f, 1.0f);
  wavegrid.wcos.fill(0.0f);
  roller_detail::prepare();
  wavegrid.wdissip.fill(0.0123f * std::sqrt(3.0f) / roller_work.dt);
  const Call c = eval();
  ASSERT_EQ(c.status, 0);
  ASSERT_GE(c.con.size(), 5u);
  EXPECT_EQ(c.con[3], "      1     1.230E-02");
  EXPECT_EQ(c.con[4].substr(0, 9), "     20  ");
  const std::vector<std::string> l = log();
  ASSERT_GE(l.size(), 4u);
  EXPECT_EQ(l[2], c.con[3]);
  EXPECT_EQ(l[3], c.con[4]);
}

// The one-dimensional steady roller: depth 1 m, waves along +i, no current, a uniform source S,
// beta 0.1. The solution is E(x) = (S c / (g beta)) (1 - exp(-g beta x / c^2)), e-folding over
// 10 m; E is held at 0 in the first column (x = 0). Repeated calls, each from the last E, settle
// on the scheme's fixed point: for UPWIND1 the recurrence E_i = (c E_(i-1) / dx + S) /
// (c / dx + g beta / c), first order in dx; UPWIND2 is second order.
class SteadyRoller : public RollerSolver {
 protected:
  static constexpr float kS = 0.3f, kLength = 40.0f;

  // E at x = 0, dx, ..., kLength once the calls no longer change it.
  std::vector<float> solve(int scheme, float dx) {
    const int ni = static_cast<int>(std::lround(kLength / dx)) + 2;
    make_grid(ni, 1, dx, 10.0f, 1.0f);
    std::filesystem::remove(file());  // the datasets of another grid
    roller.roller_scheme = scheme;
    roller.roller_tol = 1e-7f;
    std::vector<float> last;
    float last_change = 0.0f;
    for (int call = 0; call < 200; ++call) {
      wavegrid.wdissip.fill(kS);
      const Call c = eval();
      EXPECT_EQ(c.status, 0);
      EXPECT_FALSE(contains(c.con, "WARNING: Roller Model Divergent"));
      std::vector<float> e(static_cast<size_t>(ni - 1));
      for (int i = 1; i <= ni - 1; ++i) e[static_cast<size_t>(i - 1)] = roller.Er2w(i, 1);
      float change = 0.0f;
      for (size_t i = 0; i < e.size() && !last.empty(); ++i) change = std::max(change, std::fabs(e[i] - last[i]));
      last_change = change;
      // A few units in the last place: UPWIND2 may go on flipping a last bit.
      const bool settled = !last.empty() && change <= 1e-6f * *std::max_element(e.begin(), e.end());
      last = e;
      if (settled) return last;
    }
    ADD_FAILURE() << "no fixed point after 200 calls, scheme " << scheme << ", dx " << dx << ", change " << last_change;
    return last;
  }

  static double exact(double x) {
    const double g = 9.81, beta = 0.1, c = std::sqrt(g * 1.0);
    return kS * c / (g * beta) * (1.0 - std::exp(-g * beta * x / (c * c)));
  }

  // The largest error at x = 0, 2, ..., 38 m (points of every grid).
  static double error(const std::vector<float>& e, float dx) {
    double worst = 0.0;
    for (int x = 0; x < 40; x += 2) {
      const size_t i = static_cast<size_t>(std::lround(x / dx));
      worst = std::max(worst, std::fabs(e[i] - exact(x)));
    }
    return worst;
  }
};

TEST_F(SteadyRoller, UpwindFirstOrderReachesItsFixedPoint) {
  const float dx = 1.0f;
  const std::vector<float> e = solve(1, dx);
  const double g = 9.81, beta = 0.1, c = std::sqrt(g * 1.0);
  double want = 0.0;
  EXPECT_EQ(e[0], 0.0f);
  for (size_t i = 1; i < e.size(); ++i) {
    want = (c * want / dx + kS) / (c / dx + g * beta / c);
    EXPECT_NEAR(e[i], want, 1e-4 * want) << i;
  }
}

TEST_F(SteadyRoller, ErrorsFallWithTheSchemesOrder) {
  // UPWIND2's ratio tends to 4 from below (3.1 from 2 m to 1 m): steps from 1 m down.
  const float dxs[] = {1.0f, 0.5f, 0.25f};
  std::vector<double> e1, e3;
  for (float dx : dxs) {
    e1.push_back(error(solve(1, dx), dx));
    e3.push_back(error(solve(3, dx), dx));
  }
  for (size_t k = 0; k + 1 < e1.size(); ++k) {
    SCOPED_TRACE(dxs[k]);
    // First order: the error halves (backward Euler's error at these steps falls by 1.96, 1.98).
    EXPECT_GT(e1[k] / e1[k + 1], 1.8);
    EXPECT_LT(e1[k] / e1[k + 1], 2.2);
    EXPECT_GE(e3[k] / e3[k + 1], 3.0);
    EXPECT_LT(e3[k], e1[k]);
  }
}

// The force fades in shallow water: with the drying depth 0.05 m, h0 = 0.25 m, and the factor is
// 0 up to 0.25 m, 0.5 at 0.375 m and 1 from 0.5 m on. E = i along i, waves along +i: inside the
// grid the untapered force over the density is -(E(i+1) - E(i-1)) / dx2 / rho = -1 / (10 rho).
TEST_F(RollerSolver, ForceTaper) {
  const float depth[] = {1.0f, 0.25f, 0.375f, 0.5f, 0.6f, 0.1f, 1.0f};
  const float taper[] = {0, 0.0f, 0.5f, 1.0f, 1.0f, 0.0f, 0};
  make_grid(7, 3, 10.0f, 10.0f, 1.0f);
  wavegrid.wheight.fill(0.0f);  // E stays as set
  wavegrid.wdissip(1, 1) = 1.0f;  // a source, at a point not swept: not a roller at rest
  for (int j = 1; j <= 3; ++j)
    for (int i = 1; i <= 7; ++i) {
      coupling.htot_wav(i, j) = depth[i - 1];
      roller.Er2w(i, j) = static_cast<float>(i);
      wavegrid.wxrs1(i, j) = 2.0f;
    }
  ASSERT_EQ(eval().status, 0);
  const float full = -1.0f / (10.0f * hydro.rhow);
  for (int j = 1; j <= 3; ++j)
    for (int i = 2; i <= 6; ++i) {
      SCOPED_TRACE(depth[i - 1]);
      EXPECT_NEAR(roller.Frxw(i, j) / full, taper[i - 1], 1e-6f);
      EXPECT_EQ(roller.Fryw(i, j), 0.0f);
      EXPECT_EQ(wavegrid.wxrs1(i, j), 2.0f + roller.Frxw(i, j));
    }
}

// A roller fed by a negative dissipation coefficient grows by 5 % a sweep: at the 50th sweep the
// norm exceeds the first one. The line of k = 50 and the warning follow; the wave fields stay as
// they were, nothing is written, and E and Drw keep the last sweep, from which the next call
// goes on.
TEST_F(RollerSolver, DivergenceLeavesTheWaveFields) {
  make_grid(3, 3, 10.0f, 10.0f, 10.0f);
  wavegrid.wcos.fill(0.0f);
  roller.roller_diss = -0.1f;
  wavegrid.wdissip.fill(1.0f);
  wavegrid.wxrs1.fill(0.5f);
  const WAVEGRID_FIELDS before = wavegrid;
  const Call c = eval();
  ASSERT_EQ(c.status, 0);
  ASSERT_GE(c.con.size(), 8u);
  const std::vector<std::string> tail(c.con.end() - 5, c.con.end());
  EXPECT_EQ(tail[0].substr(0, 9), "     50  ");
  EXPECT_EQ(std::vector<std::string>(tail.begin() + 1, tail.end()),
            (std::vector<std::string>{"WARNING: Roller Model Divergent", "  Roller Stresses Ignored",
                                      "*** Roller Finished ****", ""}));
  const std::vector<std::string> l = log();
  ASSERT_GE(l.size(), 4u);
  EXPECT_EQ(std::vector<std::string>(l.end() - 4, l.end()),
            (std::vector<std::string>{tail[0], "WARNING: Roller Model Divergent", "  Roller Stresses Ignored",
                                      "*** Roller Finished ****"}));
  EXPECT_EQ(wavegrid.wxrs1, before.wxrs1);
  EXPECT_EQ(wavegrid.wyrs1, before.wyrs1);
  EXPECT_EQ(wavegrid.wdissip, before.wdissip);
  EXPECT_FALSE(std::filesystem::exists(file()));

  // E(k) = q E(k-1) + dt S with q = 1 - dt 9.81 beta / c, from 0: 50 sweeps, then 50 more.
  const double dt = roller_work.dt, c0 = std::sqrt(9.81f * 10.0f);
  const double q = 1.0 - dt * 9.81 * -0.1 / c0;
  auto after = [&](int k) { return dt * (std::pow(q, k) - 1.0) / (q - 1.0); };
  for (int j = 1; j <= 3; ++j) {
    EXPECT_NEAR(roller.Er2w(2, j), after(50), 1e-4 * after(50));
    EXPECT_NEAR(roller.Drw(2, j), 9.81 * -0.1 * after(49) / c0, 1e-4 * after(49));
    EXPECT_EQ(roller.Er2w(1, j), 0.0f);
  }
  EXPECT_TRUE(contains(eval().con, "WARNING: Roller Model Divergent"));
  EXPECT_NEAR(roller.Er2w(2, 2), after(100), 1e-4 * after(100));
}

// A norm that is not a number (a NaN source) is taken as divergent at the 50th sweep, rather than
// run to the limit and pass NaN into the forcing.
TEST_F(RollerSolver, NormThatIsNotANumberDiverges) {
  make_grid(4, 3, 10.0f, 10.0f, 1.0f);
  wavegrid.wdissip.fill(0.1f);
  wavegrid.wdissip(2, 2) = std::nanf("");
  const WAVEGRID_FIELDS before = wavegrid;
  const Call c = eval();
  EXPECT_TRUE(contains(c.con, "WARNING: Roller Model Divergent"));
  EXPECT_EQ(flat(wavegrid.wxrs1), flat(before.wxrs1));
  EXPECT_FALSE(std::filesystem::exists(file()));
}

// A norm that falls by 1.5 % a sweep never meets the tests (tolerance 0, changes above 1e-6 and
// 1 % of the norm) and never rises: past 1000 sweeps the call ends as converged with the count
// 1001, having reported every 50th sweep. Without transport E only decays: E0 q^1000. (A source
// in column 1, which is never swept, keeps the call from a roller at rest.)
TEST_F(RollerSolver, IterationLimitEndsAsConverged) {
  // dt 9.81 beta / c = 0.5 beta dx / h = 0.015.
  make_grid(3, 3, 10.0f, 10.0f, 100.0f / 3.0f);
  wavegrid.wcos.fill(0.0f);
  roller.roller_tol = 0.0f;
  roller.Er2w.fill(1e6f);
  wavegrid.wdissip(1, 2) = 1.0f;
  const Call c = eval();
  ASSERT_EQ(c.status, 0);
  int reports = 0;
  for (const std::string& l : c.con)
    if (iteration_line(l) && std::stoi(l.substr(3, 4)) % 50 == 0) ++reports;
  EXPECT_EQ(reports, 20);
  EXPECT_EQ(last_iteration_line(c.con).substr(0, 9), "   1001  ");
  EXPECT_TRUE(std::filesystem::exists(file()));
  const double dt = roller_work.dt, c0 = std::sqrt(9.81f * (100.0f / 3.0f));
  const double q = 1.0 - dt * (9.81f * 0.1f) / c0;
  EXPECT_NEAR(q, 0.985, 1e-4);
  EXPECT_NEAR(roller.Er2w(2, 2), 1e6 * std::pow(q, 1000), 1e-4 * 1e6 * std::pow(q, 1000));
  // Converged: Drw joins the dissipation.
  EXPECT_EQ(wavegrid.wdissip(2, 2), roller.Drw(2, 2));
  EXPECT_GT(roller.Drw(2, 2), 0.0f);
}

// ---- The sweep as written -------------------------------------------------------------------

// The sweeps and the force read plainly from their formulas, on the wave grid's own layout: the
// solver, which sweeps a transposed copy, must give the same bits.
struct Reference {
  int ni, nj, scheme;
  float beta, eta, dt, hdry, rho;
  Array1<float> dxf, dx2, dyf, dy2;
  Array2<float> htot, u, v, hgt, wc, ws, diss, fx, fy, E, D, Frx, Fry;

  void run(int sweeps) {
    Array2<float> c(ni, nj), cx(ni, nj), cy(ni, nj);
    for (int j = 1; j <= nj; ++j)
      for (int i = 1; i <= ni; ++i) {
        c(i, j) = std::sqrt(9.81f * std::max(htot(i, j), hdry));
        cx(i, j) = c(i, j) * wc(i, j) + u(i, j);
        cy(i, j) = c(i, j) * ws(i, j) + v(i, j);
      }
    float m = 1e20f;
    for (int j = 1; j <= nj; ++j)
      for (int i = 1; i <= ni - 1; ++i) m = std::min(m, std::min(dxf(i), dyf(j)) / std::max(c(i, j), 0.1f));
    dt = 0.5f * m;
    auto f = [&](int i, int j) { return cx(i, j) * E(i, j); };
    auto g = [&](int i, int j) { return cy(i, j) * E(i, j); };
    auto B1x = [&](int i, int j) { return (f(i, j) - f(i - 1, j)) / dxf(i); };
    auto F1x = [&](int i, int j) { return (f(i + 1, j) - f(i, j)) / dxf(i + 1); };
    auto B1y = [&](int i, int j) { return (g(i, j) - g(i, j - 1)) / dyf(j); };
    auto F1y = [&](int i, int j) { return (g(i, j + 1) - g(i, j)) / dyf(j + 1); };
    auto ay1 = [&](int i, int j) {
      if (cy(i, j) > 0 && j > 1) return B1y(i, j);
      if (cy(i, j) <= 0 && j < nj) return F1y(i, j);
      return 0.0f;
    };
    for (int k = 0; k < sweeps; ++k) {
      for (int i = 2; i <= ni - 1; ++i)
        for (int j = 1; j <= nj; ++j) {
          if (!(htot(i, j) > hdry && hgt(i, j) > 1e-6f)) continue;
          float ax = 0.0f, ay = 0.0f;
          if (scheme == 1) {
            ax = cx(i, j) > 0 ? B1x(i, j) : cx(i, j) < 0 ? F1x(i, j) : 0.0f;
            ay = ay1(i, j);
          } else if (scheme == 2) {
            ax = (f(i + 1, j) - f(i - 1, j)) / dx2(i) -
                 0.5f * dt *
                     (cx(i + 1, j) * cx(i + 1, j) * E(i + 1, j) - 2.0f * (cx(i, j) * cx(i, j)) * E(i, j) +
                      cx(i - 1, j) * cx(i - 1, j) * E(i - 1, j)) /
                     (dxf(i + 1) * dxf(i));
            if (j > 1 && j < nj)
              ay = (g(i, j + 1) - g(i, j - 1)) / dy2(j) -
                   0.5f * dt *
                       (cy(i, j + 1) * cy(i, j + 1) * E(i, j + 1) - 2.0f * (cy(i, j) * cy(i, j)) * E(i, j) +
                        cy(i, j - 1) * cy(i, j - 1) * E(i, j - 1)) /
                       (dyf(j + 1) * dyf(j));
            else
              ay = ay1(i, j);
          } else {
            if (cx(i, j) > 0)
              ax = i > 2 ? (3.0f * f(i, j) - 4.0f * f(i - 1, j) + f(i - 2, j)) / (2.0f * dxf(i)) : B1x(i, j);
            else
              ax = i < ni - 1 ? (4.0f * f(i + 1, j) - 3.0f * f(i, j) - f(i + 2, j)) / (2.0f * dxf(i)) : F1x(i, j);
            if (cy(i, j) > 0)
              ay = j > 2    ? (3.0f * g(i, j) - 4.0f * g(i, j - 1) + g(i, j - 2)) / (2.0f * dyf(j))
                   : j == 2 ? B1y(i, j)
                            : 0.0f;
            else
              ay = j < nj - 1    ? (4.0f * g(i, j + 1) - 3.0f * g(i, j) - g(i, j + 2)) / (2.0f * dyf(j))
                   : j == nj - 1 ? F1y(i, j)
                                 : 0.0f;
          }
          D(i, j) = 9.81f * beta * E(i, j) / c(i, j);
          const float dE = dt * (eta * diss(i, j) - ax - D(i, j) - ay);
          E(i, j) = std::max(E(i, j) + dE, 0.0f);
        }
    }
    Array2<float> sxx(ni, nj), sxy(ni, nj), syy(ni, nj);
    for (int j = 1; j <= nj; ++j)
      for (int i = 1; i <= ni; ++i) {
        sxx(i, j) = wc(i, j) * wc(i, j) * E(i, j);
        sxy(i, j) = wc(i, j) * ws(i, j) * E(i, j);
        syy(i, j) = ws(i, j) * ws(i, j) * E(i, j);
      }
    const float h0 = std::max(5.0f * hdry, 0.05f);
    for (int j = 1; j <= nj; ++j)
      for (int i = 1; i <= ni; ++i) {
        diss(i, j) = diss(i, j) + D(i, j);
        const int ip = std::min(i + 1, ni), im = std::max(i - 1, 1), jp = std::min(j + 1, nj), jm = std::max(j - 1, 1);
        const float d = std::min(std::max(htot(i, j) - h0, 0.0f), h0);
        const float t = 0.5f - 0.5f * std::cos(3.1415927f * d / h0);
        Frx(i, j) = t * (-(sxx(ip, j) - sxx(im, j)) / dx2(i) - (sxy(i, jp) - sxy(i, jm)) / dy2(j)) / rho;
        Fry(i, j) = t * (-(syy(i, jp) - syy(i, jm)) / dy2(j) - (sxy(ip, j) - sxy(im, j)) / dx2(i)) / rho;
        fx(i, j) = fx(i, j) + Frx(i, j);
        fy(i, j) = fy(i, j) + Fry(i, j);
      }
  }
};

// Random fields on a grid of uneven spacing (so that dxf(i) and dxf(i + 1) differ), directions
// and currents of both signs with some exactly zero, dry and calm points, a roller left by an
// earlier call: 20 sweeps (a tolerance above any norm stops there), then the force.
class SweepAsWritten : public RollerSolver {
 protected:
  void random_case(int ni, int nj, int scheme, unsigned seed) {
    std::mt19937 gen(seed);
    std::uniform_real_distribution<float> U(0.0f, 1.0f);
    std::vector<float> dx(static_cast<size_t>(ni)), dy(static_cast<size_t>(nj));
    for (float& d : dx) d = 5.0f + 10.0f * U(gen);
    for (float& d : dy) d = 5.0f + 10.0f * U(gen);
    make_grid(dx, dy, 1.0f);
    roller.roller_scheme = scheme;
    roller.roller_diss = 0.15f;
    roller.roller_eff = 0.8f;
    roller.roller_tol = 1e30f;
    COUPLING_DATA& c = coupling;
    WAVEGRID_FIELDS& g = wavegrid;
    for (int j = 1; j <= nj; ++j)
      for (int i = 1; i <= ni; ++i) {
        const float a = 6.2831853f * U(gen);
        const bool still = U(gen) < 0.1f;  // cx = cy = 0 exactly
        g.wcos(i, j) = still ? 0.0f : std::cos(a);
        g.wsin(i, j) = still ? 0.0f : std::sin(a);
        c.u_wav(i, j) = still ? 0.0f : 0.5f * (U(gen) - 0.5f);
        c.v_wav(i, j) = still ? 0.0f : 0.5f * (U(gen) - 0.5f);
        c.htot_wav(i, j) = U(gen) < 0.1f ? 0.03f : 0.2f + 3.0f * U(gen);
        g.wheight(i, j) = U(gen) < 0.1f ? 0.0f : 0.5f + U(gen);
        g.wdissip(i, j) = 0.5f * U(gen);
        g.wxrs1(i, j) = U(gen) - 0.5f;
        g.wyrs1(i, j) = U(gen) - 0.5f;
        roller.Er2w(i, j) = U(gen);
        roller.Drw(i, j) = 0.1f * U(gen);
      }
  }
  Reference reference() const {
    const COUPLING_DATA& c = coupling;
    const WAVEGRID_FIELDS& g = wavegrid;
    const ROLLER_DATA& r = roller;
    return Reference{c.niw,        c.njw,      r.roller_scheme, r.roller_diss, r.roller_eff, 0.0f,     hydro.hdry,
                     hydro.rhow,   r.dxf,      r.dx2,           r.dyf,         r.dy2,        c.htot_wav, c.u_wav,
                     c.v_wav,      g.wheight,  g.wcos,          g.wsin,        g.wdissip,    g.wxrs1,  g.wyrs1,
                     r.Er2w,       r.Drw,      r.Frxw,          r.Fryw};
  }
  static void expect_same(const Reference& ref) {
    EXPECT_EQ(flat(roller.Er2w), flat(ref.E));
    EXPECT_EQ(flat(roller.Drw), flat(ref.D));
    EXPECT_EQ(flat(roller.Frxw), flat(ref.Frx));
    EXPECT_EQ(flat(roller.Fryw), flat(ref.Fry));
    EXPECT_EQ(flat(wavegrid.wxrs1), flat(ref.fx));
    EXPECT_EQ(flat(wavegrid.wyrs1), flat(ref.fy));
    EXPECT_EQ(flat(wavegrid.wdissip), flat(ref.diss));
    EXPECT_EQ(roller_work.dt, ref.dt);
  }
};

TEST_F(SweepAsWritten, EverySchemeGivesTheBitsOfItsFormulas) {
  // Swept columns (niw - 2) of every remainder by 4 (the skewed sweep takes four at a time), one
  // to eleven rows.
  const int sizes[][2] = {{9, 8}, {3, 5}, {4, 2}, {6, 1}, {6, 3}, {10, 4}, {7, 2}, {13, 11}};
  for (int scheme = 1; scheme <= 3; ++scheme)
    for (const auto& s : sizes) {
      SCOPED_TRACE(testing::Message() << "scheme " << scheme << ", " << s[0] << " x " << s[1]);
      random_case(s[0], s[1], scheme, static_cast<unsigned>(100 * scheme + s[0]));
      Reference ref = reference();
      ref.run(20);
      const Call c = eval();
      ASSERT_EQ(c.status, 0);
      ASSERT_GE(c.con.size(), 5u);
      EXPECT_EQ(c.con[4].substr(0, 9), "     20  ");
      expect_same(ref);
      std::filesystem::remove(file());
    }
}

// The loops around the sweep are divided among the threads on large grids; the sweep is not.
TEST_F(SweepAsWritten, SameBitsOnOneAndFourThreads) {
  for (int scheme = 1; scheme <= 3; ++scheme) {
    SCOPED_TRACE(scheme);
    std::vector<std::vector<float>> runs[2];
    for (int t = 0; t < 2; ++t) {
      omp_set_num_threads(t == 0 ? 1 : 4);
      random_case(90, 70, scheme, 7u);
      roller.roller_tol = 1e-4f;
      ASSERT_EQ(eval().status, 0);
      for (const Array2<float>* a : {&roller.Er2w, &roller.Drw, &roller.Frxw, &roller.Fryw, &wavegrid.wxrs1,
                                     &wavegrid.wyrs1, &wavegrid.wdissip})
        runs[t].push_back(flat(*a));
      std::filesystem::remove(file());
    }
    EXPECT_TRUE(runs[0] == runs[1]);
  }
}

// ---- The datasets ---------------------------------------------------------------------------

// Three wave runs of a 3 h interval write their steps at 0, 3 and 6 h; only the first creates the
// file and the datasets (console only). The values are 0.5 E, |F|, wdissip with Drw, and the
// force by point; the scalars are located at 0, the vector at 3 and 4, all with "Reftime".
TEST_F(RollerSolver, DatasetsStepByStep) {
  make_grid(6, 4, 10.0f, 8.0f, 1.0f);
  flow_time.reftime = 2456293.5;
  steering.steerint = 3.0f * 3600.0f;
  for (int n = 1; n <= 3; ++n) {
    SCOPED_TRACE(n);
    steering.nwaverec = n;
    for (int j = 1; j <= 4; ++j)
      for (int i = 1; i <= 6; ++i) {
        wavegrid.wdissip(i, j) = 0.05f * static_cast<float>(i + j);
        wavegrid.wcos(i, j) = 0.8f;
        wavegrid.wsin(i, j) = 0.6f;
        coupling.htot_wav(i, j) = 0.3f * static_cast<float>(i);
      }
    clear_log();
    const Call c = eval();
    ASSERT_EQ(c.status, 0);
    const std::vector<std::string> made = {"", "BINARY FILE CREATED: " + file(), "CREATED DATASET - Roller_Energy",
                                           "CREATED DATASET - Roller_Stress_Mag", "CREATED DATASET - Dissipation",
                                           "CREATED DATASET - Roller_Stress"};
    const auto at = std::find(c.con.begin(), c.con.end(), "*** Roller Finished ****");
    if (n == 1) {
      ASSERT_GE(at - c.con.begin(), 6);
      EXPECT_EQ(std::vector<std::string>(at - 6, at), made);
    }
    const auto created = std::count_if(c.con.begin(), c.con.end(),
                                       [](const std::string& l) { return l.find("CREATED") != std::string::npos; });
    EXPECT_EQ(created, n == 1 ? 5 : 0);
    for (const std::string& l : log()) EXPECT_EQ(l.find("CREATED"), std::string::npos) << l;

    const auto d = datasets(file());
    ASSERT_EQ(d.size(), 4u);
    std::vector<double> times;
    for (int k = 0; k < n; ++k) times.push_back(3.0 * k);
    std::vector<float> half, mag, force;
    for (int j = 1; j <= 4; ++j)
      for (int i = 1; i <= 6; ++i) {
        const float fx = roller.Frxw(i, j), fy = roller.Fryw(i, j);
        half.push_back(0.5f * roller.Er2w(i, j));
        mag.push_back(std::sqrt(fx * fx + fy * fy));
        force.push_back(fx);
        force.push_back(fy);
        EXPECT_EQ(wavegrid.wdissip(i, j), 0.05f * static_cast<float>(i + j) + roller.Drw(i, j));
      }
    EXPECT_GT(*std::max_element(mag.begin(), mag.end()), 0.0f);
    struct Want {
      const char* name;
      const char* kind;
      const char* locations;
      std::vector<float> values;
    } want[] = {{"Roller_Energy", "DATASET SCALAR", "DatasetLocation=0", half},
                {"Roller_Stress_Mag", "DATASET SCALAR", "DatasetLocation=0", mag},
                {"Dissipation", "DATASET SCALAR", "DatasetLocation=0", flat(wavegrid.wdissip)},
                {"Roller_Stress", "DATASET VECTOR", "DatasetLocationI=3,DatasetLocationJ=4", force}};
    for (const Want& w : want) {
      SCOPED_TRACE(w.name);
      ASSERT_EQ(d.count(w.name), 1u);
      const Listed& s = d.at(w.name);
      EXPECT_EQ(s.kind, w.kind);
      EXPECT_EQ(s.locations, w.locations);
      EXPECT_EQ(s.reftime, "2456293.5");
      EXPECT_EQ(s.times, times);
      EXPECT_EQ(s.values, w.values);
    }
  }
}

// In a steered run the wave model writes its datasets into the same file first (its first
// spectrum replaces the file); after two wave runs both sets sit side by side with two steps.
TEST_F(RollerSolver, BesideTheWaveModelsDatasets) {
  const int ni = 4, nj = 3;
  WAVE_STATIC_ARRAYS& w = wave;
  run_control.runmode = RUN_STEERING;
  steering.steerint = 3.0f * 3600.0f;
  wave_exchange_dims(false);
  w.NI = ni;
  w.NJ = nj;
  wave_alloc(ni, nj);
  w.sin_angle = 0.0f;
  w.cos_angle = 1.0f;
  wave_orient(0);
  wave_exchange_dims(false);
  wave_wl_in_to_frame();
  w.wave_hgt.fill(1.0f);
  w.wave_per.fill(8.0f);
  make_grid(ni, nj, 10.0f, 10.0f, 1.0f);
  dir_.write("waves.h5", "left by an earlier run\n");
  for (int n = 1; n <= 2; ++n) {
    steering.nwaverec = n;
    w.spec_count = n;
    {
      ConsoleCapture quiet;
      WAVE_OLVA_OUTPUT();
    }
    wavegrid.wdissip.fill(0.1f);
    const Call c = eval();
    ASSERT_EQ(c.status, 0);
    EXPECT_FALSE(contains(c.con, "BINARY FILE CREATED: " + file()));
    EXPECT_EQ(contains(c.con, "CREATED DATASET - Roller_Energy"), n == 1);
  }
  const auto d = datasets(file());
  for (const char* name : {"Wave", "Height", "Period", "Direction", "Water_Level", "Currents", "Roller_Energy",
                           "Roller_Stress_Mag", "Dissipation", "Roller_Stress"}) {
    SCOPED_TRACE(name);
    ASSERT_EQ(d.count(name), 1u);
    EXPECT_EQ(d.at(name).times, (std::vector<double>{0.0, 3.0}));
  }
}

// Failures of the writer stop the run with status 1 and leave what the file held.
TEST_F(RollerSolver, WriterFailures) {
  make_grid(3, 3, 10.0f, 10.0f, 1.0f);
  wavegrid.wdissip.fill(0.1f);

  // Neither opened nor created: something that is no OLVA file holds the name.
  dir_.write("waves.h5", "not HDF5\n");
  clear_log();
  Call c = eval();
  EXPECT_EQ(c.status, 1);
  EXPECT_TRUE(c.wait);
  ASSERT_GE(c.con.size(), 2u);
  EXPECT_EQ(std::vector<std::string>(c.con.end() - 2, c.con.end()),
            (std::vector<std::string>{"ERROR CREATING OLVA FILE " + file(), "Press any key to continue."}));
  EXPECT_TRUE(contains(log(), "ERROR CREATING OLVA FILE " + file()));
  EXPECT_EQ(dir_.read("waves.h5"), "not HDF5\n");
  std::filesystem::remove(file());

  // A group or dataset that cannot be made, because a plain HDF5 dataset holds its name: the
  // message and the pause, except for "Dissipation", which stops at once.
  struct Case {
    const char* blocker;  // in the group "Dataset", or the root for "Dataset" itself
    std::vector<std::string> tail;
    bool wait;
  } cases[] = {
      {"Dataset", {"COULD NOT CREATE DATASET - Dataset", "Press any key to continue."}, true},
      {"Roller_Stress_Mag", {"COULD NOT CREATE DATASET - Roller_Stress_Mag", "Press any key to continue."}, true},
      {"Dissipation", {"CREATED DATASET - Roller_Stress_Mag", "COULD NOT CREATE DATASET - Dissipation"}, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.blocker);
    {
      hid_t f = -1, g = -1;
      ASSERT_GE(ovCreateFile(file(), true, f), 0);
      const float x = 1.0f;
      if (std::string(k.blocker) == "Dataset") {
        ASSERT_GE(ovWriteFloatProperty(f, "Dataset", 1, &x, -1), 0);
      } else {
        ASSERT_GE(ovCreateGenericGroup(f, "Dataset", g), 0);
        ASSERT_GE(ovWriteFloatProperty(g, k.blocker, 1, &x, -1), 0);
        ovCloseGroup(g);
      }
      ovCloseFile(f);
    }
    c = eval();
    EXPECT_EQ(c.status, 1);
    EXPECT_EQ(c.wait, k.wait);
    ASSERT_GE(c.con.size(), 2u);
    EXPECT_EQ(std::vector<std::string>(c.con.end() - 2, c.con.end()), k.tail);
    std::filesystem::remove(file());
  }

  // A step that cannot be appended (datasets of another grid): the dataset is named, the file
  // keeps its steps and is closed.
  ASSERT_EQ(eval().status, 0);
  make_grid(4, 3, 10.0f, 10.0f, 1.0f);
  clear_log();
  c = eval();
  EXPECT_EQ(c.status, 1);
  EXPECT_FALSE(c.wait);
  EXPECT_EQ(c.con.back(), "ERROR: COULD NOT WRITE DATASET - Roller_Energy");
  EXPECT_TRUE(contains(log(), "ERROR: COULD NOT WRITE DATASET - Roller_Energy"));
  const auto d = datasets(file());
  ASSERT_EQ(d.size(), 4u);
  for (const auto& [name, ds] : d) EXPECT_EQ(ds.times, std::vector<double>{0.0}) << name;
}

}  // namespace
}  // namespace tav
