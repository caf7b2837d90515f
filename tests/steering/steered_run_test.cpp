// A steered run with a fake wave model in place of the real one: the coupled start (ramp, both
// levels, banners), the wave runs of the time loop (when, with which counter, the blend between
// two runs), the banners on console and log around the wave model's own log lines, and the stop
// on a negative interval.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "core/console.h"
#include "core/stop.h"
#include "grid/grid.h"
#include "hydro/flow_state.h"
#include "run/model_main.h"
#include "services/run_records.h"
#include "steering/steering.h"
#include "support/console.h"
#include "support/grids.h"
#include "support/scratch.h"
#include "wave/wave.h"

namespace tav {
namespace {

using support::ConsoleCapture;
using support::ScratchDir;
using support::split_lines;

// What the fake saw at each call.
struct FakeCall {
  int nwaverec;
  float time;
};

class SteeredRun : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_modules();
    diag_set_path(dir_.path("TAV_DIAG.txt"));
    run_files.flowdir = dir_.path("");
    run_files.wavedir = dir_.path("");
    hydro.hdry = 0.05f;
    // A 6 x 5 basin of 10 m cells, 3 m deep, at rest.
    support::make_uniform_cart(6, 5, 10.0f);
    grid.nmaxcellnode = std::max(grid.nmaxcellnode, 4);
    grid.zb.resize(grid.ncellsD);
    grid.zb.fill(-3.0f);
    for (Array1<float>* a : {&flow.p, &flow.u, &flow.v, &flow.us, &flow.vs, &flow.h}) {
      a->resize(grid.ncellsD);
      a->fill(0.0f);
    }
    flow.h.fill(3.0f);
    flow.iwet.resize(grid.ncellsD);
    flow.iwet.fill(1);
    run_control.runmode = RUN_STEERING;
    run_control.waveon = true;
    steering.steerint = 10800.0f;
    calls_.clear();
    wave_model_run = [this] { fake(); };
  }
  void TearDown() override {
    wave_model_run = WAVE_MODEL;
    reset_modules();
    diag_set_path("");
  }

  // The fake wave model: on its first run it sets up a 10 x 10 grid of 7.5 m by 6 m cells over
  // the basin (as its depth reader would); every run fills uniform results that name the run:
  // height and forcing grow with the counter, period 8 s, direction 0, all breaking.
  void fake() {
    calls_.push_back({steering.nwaverec, flow_time.timesec});
    diag("fake wave model run " + std::to_string(steering.nwaverec));
    if (steering.nwaverec == 1) {
      wave_alloc(10, 10);
      wave.NI = 10;
      wave.NJ = 10;
      wave.dxc.fill(7.5f);
      wave.dyc.fill(6.0f);
      wave.depth0.fill(3.0f);
      wave.x0 = grid.xorigin - 4.0f;
      wave.y0 = grid.yorigin - 3.0f;
      wave.grid_angle = grid.gridangle;
      wave_orient(0);
    }
    const float n = static_cast<float>(steering.nwaverec);
    wave.rs_fx.fill(0.01f * n);
    wave.rs_fy.fill(-0.02f * n);
    wave.wave_hgt.fill(0.5f * n);
    wave.wave_per.fill(8.0f);
    wave.wave_dir.fill(0.0f);
    wave.brk_diss.fill(-2.0f * n);
    wave.brk_flag.fill(1);
  }

  std::vector<std::string> log() const {
    const std::string p = dir_.path("TAV_DIAG.txt");
    return std::filesystem::exists(p) ? split_lines(dir_.read("TAV_DIAG.txt")) : std::vector<std::string>{};
  }

  ScratchDir dir_{"steered"};
  std::vector<FakeCall> calls_;
};

// Lines from `from` on, the first `n`.
std::vector<std::string> after(const std::vector<std::string>& lines, const std::string& from, size_t n) {
  auto it = std::find(lines.begin(), lines.end(), from);
  std::vector<std::string> out;
  for (; it != lines.end() && out.size() < n; ++it) out.push_back(*it);
  return out;
}

// The coupled start's ramp: r = min(t_h / T, 1), 1 without a duration; forcing, height and
// dissipation ramped, period, direction and breaking as the run gave them; both levels equal.
TEST_F(SteeredRun, CoupledStartRampsTheFirstFields) {
  struct Case {
    float t, durramp, r;
  };
  for (const Case& c : {Case{0.0f, 24.0f, 0.0f}, Case{43200.0f, 6.0f, 1.0f}, Case{0.0f, 0.0f, 1.0f},
                        Case{3600.0f, 4.0f, 0.25f}}) {
    SCOPED_TRACE(c.t + c.durramp);
    TearDown();
    SetUp();
    flow_time.timesec = c.t;
    flow_time.durramp = c.durramp;
    ConsoleCapture cap;
    STEERING_START();
    ASSERT_EQ(calls_.size(), 1u);
    EXPECT_EQ(calls_[0].nwaverec, 1);
    EXPECT_EQ(steering.nwaverec, 1);
    EXPECT_EQ(flow_time.ramp, c.r);
    EXPECT_EQ(flow_time.timehrs, c.t / 3600.0f);
    EXPECT_EQ(coupling.wave_time_prev, c.t);
    EXPECT_EQ(coupling.wave_time_next, c.t);
    const WAVE_FORCING_FIELDS& w = wavefields;
    for (int i = 1; i <= grid.ncells; ++i) {
      ASSERT_NEAR(w.Whgt_next(i), 0.5f, 1e-5f) << i;
      EXPECT_EQ(w.Whgt_prev(i), w.Whgt_next(i));
      EXPECT_EQ(w.wavediss_prev(i), w.wavediss_next(i));
      EXPECT_EQ(w.wavestrx(i), c.r * w.wavestrx_next(i));
      EXPECT_EQ(w.wavediss(i), c.r * w.wavediss_next(i));
      EXPECT_EQ(w.Whgt(i), std::sqrt(c.r) * w.Whgt_next(i));
      EXPECT_EQ(w.Wper(i), w.Wper_next(i));
      EXPECT_NEAR(w.Wper(i), 8.0f, 1e-5f);
      EXPECT_EQ(w.wunitx(i), w.wunitx_next(i));
      EXPECT_EQ(w.wbrkind(i), w.wbrkind_next(i));
      EXPECT_GT(w.wbrkind(i), 0.0f);
    }
    EXPECT_GT(w.wavediss_next(1), 0.0f);
    const std::vector<std::string> tail = after(cap.lines(), "*** Finished TAV-Wave Run ***", 3);
    EXPECT_EQ(tail, (std::vector<std::string>{"*** Finished TAV-Wave Run ***", "", "*** Starting TAV-Flow Run ***"}));
    // The fake's line went to the log, kept open while it ran.
    EXPECT_EQ(after(log(), "fake wave model run 1", 1).size(), 1u);
  }
}

TEST_F(SteeredRun, OtherModesDoNothingAtTheStart) {
  for (int mode : {RUN_FLOW_ONLY, RUN_CONSTANT_WAVES}) {
    run_control.runmode = mode;
    STEERING_START();
    EXPECT_TRUE(calls_.empty());
    EXPECT_EQ(wavefields.Whgt.size(), 0);
    EXPECT_EQ(coupling.niw, 0);
  }
}

// Interval 3 h, steps of 600 s from 0: runs at the first steps past 0, 3 and 6 h with the
// counter at 2, 3, 4; at 1.5 h the fields are the mean of the first two runs'.
TEST_F(SteeredRun, WaveRunsAtTheFirstStepPastEachWaveTime) {
  flow_time.timesec = 0.0f;
  flow_time.durramp = 0.0f;
  {
    ConsoleCapture cap;
    STEERING_START();
  }
  std::filesystem::remove(dir_.path("TAV_DIAG.txt"));
  ConsoleCapture cap;
  float at_1_5h = -1.0f, fx_1_5h = -1.0f;
  for (int n = 0; n <= 42; ++n) {  // the first step repeats the start time
    flow_time.timesec = 600.0f * static_cast<float>(n);
    flow_time.ramp = 1.0f;
    WAVE_EVAL();
    if (n == 9) {
      at_1_5h = wavefields.Whgt(1);
      fx_1_5h = wavefields.wavestrx(1);
    }
  }
  ASSERT_EQ(calls_.size(), 4u);
  EXPECT_EQ(calls_[1].nwaverec, 2);
  EXPECT_EQ(calls_[1].time, 600.0f);
  EXPECT_EQ(calls_[2].nwaverec, 3);
  EXPECT_EQ(calls_[2].time, 11400.0f);
  EXPECT_EQ(calls_[3].nwaverec, 4);
  EXPECT_EQ(calls_[3].time, 22200.0f);
  EXPECT_EQ(coupling.wave_time_prev, 21600.0f);
  EXPECT_EQ(coupling.wave_time_next, 32400.0f);
  EXPECT_NEAR(at_1_5h, 0.5f * (0.5f + 1.0f), 1e-5f);
  EXPECT_NEAR(fx_1_5h, 0.5f * (0.01f + 0.02f), 1e-6f);

  // The banners of one run, exact (SETWAVE's and GETWAVE's own lines come between them), on the
  // console and in the log, with the fake's line between the second and the third.
  const std::vector<std::string> cl = cap.lines(), lg = log();
  auto count = [](const std::vector<std::string>& v, const std::string& s) { return std::count(v.begin(), v.end(), s); };
  for (const char* b : {"*** TAV-Flow run succesful ***", "*** Starting TAV-Wave run ***",
                               "*** TAV-Wave run succesful ***", "*** Starting TAV-Flow Run ***"}) {
    EXPECT_EQ(count(cl, b), 3) << b;
    EXPECT_EQ(count(lg, b), 3) << b;
  }
  EXPECT_EQ(after(cl, "*** Starting TAV-Wave run ***", 2), (std::vector<std::string>{"*** Starting TAV-Wave run ***", ""}));
  EXPECT_EQ(after(lg, "", 2), (std::vector<std::string>{"", "*** TAV-Flow run succesful ***"}));
  EXPECT_EQ(after(lg, "*** Starting TAV-Wave run ***", 6),
            (std::vector<std::string>{"*** Starting TAV-Wave run ***", "", "fake wave model run 2", "",
                                      "*** TAV-Wave run succesful ***", ""}));
  const auto w = std::find(cl.begin(), cl.end(), "*** TAV-Wave run succesful ***");
  ASSERT_NE(w, cl.begin());
  EXPECT_EQ(*(w - 1), "");
  EXPECT_EQ(*(w + 1), "");
  const auto f = std::find(cl.begin(), cl.end(), "*** TAV-Flow run succesful ***");
  ASSERT_NE(f, cl.begin());
  EXPECT_EQ(*(f - 1), "");
  // The flow banner: after an empty line on the console; in the log after GETWAVE's console-only
  // lines, so straight after the wave banner's block.
  const auto s = std::find(cl.begin(), cl.end(), "*** Starting TAV-Flow Run ***");
  ASSERT_NE(s, cl.begin());
  EXPECT_EQ(*(s - 1), "");
  EXPECT_NE(*(s - 2), "");
}

// A negative interval stops after the first wave run of the time loop, with the counter.
TEST_F(SteeredRun, NegativeIntervalStopsAfterTheFirstRun) {
  flow_time.timesec = 0.0f;
  {
    ConsoleCapture cap;
    STEERING_START();
  }
  steering.steerint = -3600.0f;
  ConsoleCapture cap;
  flow_time.timesec = 600.0f;
  int status = 0;
  try {
    WAVE_EVAL();
  } catch (const RunStop& s) {
    status = s.status;
  }
  EXPECT_EQ(status, 1);
  EXPECT_EQ(calls_.size(), 2u);
  const std::string line = " Wave boundary input time series is wrong at            2";
  EXPECT_TRUE(cap.has_line(line));
  const std::vector<std::string> lg = log();
  EXPECT_EQ(after(lg, line, 2), (std::vector<std::string>{line, ""}));
}

}  // namespace
}  // namespace tav
