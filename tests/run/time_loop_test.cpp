/*
 * Checks how the model picks each time step and how it moves the solved fields back one time level
 * afterwards. Both act on global module state, so every fixture resets it before a test. The step
 * tests set that state directly, or loop through a helper that calls the control, stores a solver
 * status and records the step size just used. The level tests fill arrays with values distinct by
 * cell and level, call UPDATE once or twice and compare the older levels, with one and with four
 * threads.
 */
#include <gtest/gtest.h>
#include <omp.h>

#include "core/console.h"
#include "core/stop.h"
#include "grid/grid.h"
#include "hydro/hydro.h"
#include "processes/processes.h"
#include "run/model_main.h"
#include "run/run_control.h"
#include "sediment/sediment.h"
#include "support/console.h"

namespace tav {

// The time-step control around a fake flow step that reports the status a test chooses.
class TimestepControl : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_modules();
    hydro.ptargres = 1e-4f;
    hydro.rmsres(1) = 0.0f;  // well converged unless a test says otherwise
    flow_time.durramp = 1.0f;
  }
  // Equal base, current and previous sizes start a test at ratio 1, so a later change of dt comes
  // from the control or from the test itself.
  void base_step(float dt) {
    flow_time.dt = flow_time.dtbase = flow_time.dtprev = dt;
  }
  // One step: time control, the flow step's status, the level shift's dtprev.
  void step(int status) {
    // The control runs before the new status is stored, so a status passed to one step takes
    // effect in the next call.
    TIMESTEP_CONTROL();
    run_control.solstatus = status;
    // UPDATE does this in a real step; without it the control could not tell a repeated size from
    // a changed one.
    flow_time.dtprev = flow_time.dt;
  }
  support::ConsoleCapture console_;
};

// The first three steps take 1/2, 3/4 and all of the 60 s base while the clock stays at 0. They
// still count in nstep, so the first step that advances the clock is number 4.
TEST_F(TimestepControl, SpinUpGrowsTheStepAtTheStartTime) {
  base_step(60.0f);
  flow_time.nspinup = 3;
  const float want[] = {30.0f, 45.0f, 60.0f};
  for (float w : want) {
    step(STATUS_CONVERGED);
    EXPECT_EQ(flow_time.dt, w);
    EXPECT_EQ(flow_time.timesec, 0.0f);
  }
  step(STATUS_CONVERGED);
  EXPECT_EQ(flow_time.timesec, 60.0f);
  EXPECT_EQ(flow_time.nstep, 4);
}

TEST_F(TimestepControl, SlowStepsHalveDownToOneSixteenth) {
  base_step(160.0f);
  hydro.rmsres(1) = 1.0f;  // a slow step has a large residual
  step(STATUS_SLOW);
  step(STATUS_SLOW);
  step(STATUS_SLOW);  // the two slow steps before it halve this step twice
  // 160 s, then 80 s after the first slow status and 40 s after the second; the third status has
  // not been acted on yet.
  EXPECT_EQ(flow_time.dt, 40.0f);
  EXPECT_EQ(flow_time.nhalf, 2);
  step(STATUS_SLOW);
  step(STATUS_SLOW);
  EXPECT_EQ(flow_time.dt, 10.0f);  // ratio 16 reached
  step(STATUS_SLOW);
  step(STATUS_SLOW);
  EXPECT_EQ(flow_time.dt, 10.0f);
  EXPECT_EQ(flow_time.nhalf, 4);
  EXPECT_NE(console_.text().find("Time Step Reduced"), std::string::npos);
}

// With a base of 10 s and one halving, the step may return to 10 s only at a multiple of 10 s.
// Doubling at 5 s would lead to 15 s and 25 s, missing the base times.
TEST_F(TimestepControl, DoublingBackOnlyAtAlignedTimes) {
  for (float start : {10.0f, 20.0f, 30.0f, 5.0f, 15.0f}) {
    reset_modules();
    flow_time.durramp = 1.0f;
    hydro.ptargres = 1e-4f;
    base_step(10.0f);
    flow_time.dt = 5.0f;
    flow_time.nhalf = 1;
    flow_time.nsteady = 2;
    flow_time.nstep = 5;
    flow_time.timesec = start;
    run_control.solstatus = STATUS_CONVERGED;
    TIMESTEP_CONTROL();
    const bool aligned = start == 10.0f || start == 20.0f || start == 30.0f;
    EXPECT_EQ(flow_time.dt, aligned ? 10.0f : 5.0f) << start;
    EXPECT_EQ(flow_time.nhalf, aligned ? 0 : 1) << start;
    EXPECT_EQ(flow_time.timesec, start + flow_time.dt);
  }
}

TEST_F(TimestepControl, DoublingNeedsSteadyConvergedSteps) {
  base_step(10.0f);
  flow_time.dt = 5.0f;
  flow_time.nhalf = 1;
  flow_time.timesec = 10.0f;
  flow_time.nsteady = 1;  // one steady step is not enough
  TIMESTEP_CONTROL();
  EXPECT_EQ(flow_time.dt, 5.0f);
  // The previous call advanced the clock, so it is put back to an aligned time; otherwise
  // misalignment alone could keep the step at 5 s.
  flow_time.timesec = 10.0f;
  hydro.rmsres(1) = 5e-6f;  // below target/10 but not target/100: needs four steady steps
  TIMESTEP_CONTROL();
  EXPECT_EQ(flow_time.dt, 5.0f);
  flow_time.nsteady = 4;
  flow_time.timesec = 10.0f;
  TIMESTEP_CONTROL();
  EXPECT_EQ(flow_time.dt, 10.0f);
}

// 1.7e7 + 1 lies midway between the floats 17000000 and 17000002 and rounds to the even one, the
// old time. A 2 s step reaches 17000002 exactly, so it passes.
TEST_F(TimestepControl, AStepTooSmallToAdvanceTheClockStops) {
  base_step(1.0f);
  flow_time.timesec = 1.7e7f;  // the spacing of floats here is 2 s: t + 1 rounds back to t
  EXPECT_THROW(step(STATUS_CONVERGED), RunStop);
  EXPECT_NE(console_.text().find("ERROR: The time step is too small to advance the simulation time"), std::string::npos);
  reset_modules();
  base_step(2.0f);
  flow_time.timesec = 1.7e7f;
  step(STATUS_CONVERGED);
  EXPECT_EQ(flow_time.timesec, 1.7e7f + 2.0f);
}

TEST_F(TimestepControl, OrderFlagFollowsTheStepSize) {
  base_step(160.0f);
  flow_time.wtime = 1.0f;
  step(STATUS_CONVERGED);
  EXPECT_EQ(flow_time.iorder, 1);  // first step
  step(STATUS_SLOW);
  EXPECT_EQ(flow_time.iorder, 2);  // same size as before
  step(STATUS_CONVERGED);
  EXPECT_EQ(flow_time.iorder, 1);  // halved
  step(STATUS_CONVERGED);
  EXPECT_EQ(flow_time.iorder, 2);
  flow_time.wtime = 0.0f;  // two-level scheme
  step(STATUS_CONVERGED);
  EXPECT_EQ(flow_time.iorder, 1);
}

// One 3600 s step covers half of a duration of 2, so durramp counts hours. The third step shows
// that the ramp stays at 1 once the duration is over.
TEST_F(TimestepControl, RampRisesOverItsDuration) {
  base_step(3600.0f);
  flow_time.durramp = 2.0f;
  step(STATUS_CONVERGED);
  EXPECT_FLOAT_EQ(flow_time.ramp, 0.5f);
  step(STATUS_CONVERGED);
  EXPECT_FLOAT_EQ(flow_time.ramp, 1.0f);
  step(STATUS_CONVERGED);
  EXPECT_FLOAT_EQ(flow_time.ramp, 1.0f);
}

// The level shift, with one and several threads.
class Update : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override { reset_modules(); }
  // The thread count outlives the test, so it is put back to one for the tests that follow.
  void TearDown() override { omp_set_num_threads(1); }
};

TEST_P(Update, ShiftsTheTimeLevels) {
  omp_set_num_threads(GetParam());
  const int n = 37;
  flow_time.iorder = 2;  // three time levels: the two-back arrays exist
  HYDRO_ALLOC(n, 4);
  FLOW_STATE& f = flow;
  for (int i = 1; i <= n; ++i) {
    f.u(i) = i;
    // The offset of 100 exposes a wrong copy order: shifting u into u1 before u1 into u2 would
    // leave i in u2 instead of 100 + i.
    f.u1(i) = 100 + i;
    f.v(i) = -i;
    f.p(i) = 2 * i;
    f.h(i) = 3 * i;
    f.iwet(i) = i % 2;
    f.iwet1(i) = 1 - i % 2;
    f.hheld(i) = 0.01f * i;
    f.hheld1(i) = 0.02f * i;
    f.pp(i) = f.dppx(i) = f.dppy(i) = 1.0f;
    for (int k = 1; k <= 4; ++k) f.flux(i, k) = 10 * i + k;
  }
  saldata.sal_on = true;
  saldata.sal.resize(n);
  saldata.sal1.resize(n);
  saldata.sal2.resize(n);
  for (int i = 1; i <= n; ++i) saldata.sal(i) = 30.0f + i, saldata.sal1(i) = 20.0f + i;
  flow_time.wtime = 1.0f;
  flow_time.dt = 7.0f;
  UPDATE();
  EXPECT_EQ(flow_time.dtprev, 7.0f);
  for (int i = 1; i <= n; ++i) {
    ASSERT_EQ(f.u2(i), 100.0f + i);
    ASSERT_EQ(f.u1(i), static_cast<float>(i));
    ASSERT_EQ(f.v1(i), static_cast<float>(-i));
    ASSERT_EQ(f.p1(i), 2.0f * i);
    ASSERT_EQ(f.h1(i), 3.0f * i);
    ASSERT_EQ(f.iwet1(i), i % 2);
    ASSERT_EQ(f.iwet2(i), 1 - i % 2);
    ASSERT_EQ(f.hheld1(i), 0.01f * i);
    ASSERT_EQ(f.hheld2(i), 0.02f * i);
    ASSERT_EQ(f.pp(i), 0.0f);
    ASSERT_EQ(f.dppx(i), 0.0f);
    ASSERT_EQ(f.dppy(i), 0.0f);
    for (int k = 1; k <= 4; ++k) ASSERT_EQ(f.flux1(i, k), 10.0f * i + k);
    ASSERT_EQ(saldata.sal2(i), 20.0f + i);
    ASSERT_EQ(saldata.sal1(i), 30.0f + i);
  }
}

TEST_P(Update, SedimentLevelsOnlyWhenTransportIsOn) {
  omp_set_num_threads(GetParam());
  const int n = 9, nsed = 2, nlay = 3;
  HYDRO_ALLOC(n, 4);
  grid.zb.resize(n);
  SED_STATE& s = sedstate;
  s.zb1.resize(n);
  for (auto* a : {&s.Ctk, &s.Ctk1, &s.Ctk2, &s.btk, &s.btk1, &s.btk2, &s.pbk1}) a->resize(n, nsed);
  s.pbk.resize(n, nsed, nlay);
  s.db.resize(n, nlay);
  s.db1.resize(n, nlay);
  s.dzbsum.resize(n);
  s.dzbsum1.resize(n);
  for (int i = 1; i <= n; ++i) {
    grid.zb(i) = -i;
    // The sum is compared in double precision, so a copy that passed through float would fail.
    s.dzbsum(i) = 1e-9 * i;
    s.dzbsum1(i) = 0.0;
    for (int k = 1; k <= nsed; ++k) {
      s.Ctk(i, k) = i + 0.1f * k;
      s.btk(i, k) = i + 0.2f * k;
      // The 100 per layer shows which layer is copied: for cell 3 and class 2, layer 1 holds 103.6
      // and layer 2 holds 203.6, and pbk1 must match layer 1.
      for (int j = 1; j <= nlay; ++j) s.pbk(i, k, j) = 100 * j + i + 0.3f * k;
    }
    for (int j = 1; j <= nlay; ++j) s.db(i, j) = 10 * j + i;
  }
  UPDATE();  // transport off: nothing moves
  EXPECT_EQ(s.zb1(3), 0.0f);
  EXPECT_EQ(s.Ctk1(3, 2), 0.0f);

  sedpar.CALC_SEDIMENT_TRANSPORT = true;
  sedpar.nsed = nsed;
  sedpar.nlay = nlay;
  sedpar.corr_method = 1;
  UPDATE();
  for (int i = 1; i <= n; ++i) {
    ASSERT_EQ(s.zb1(i), static_cast<float>(-i));
    ASSERT_EQ(s.dzbsum1(i), 1e-9 * i);
    for (int k = 1; k <= nsed; ++k) {
      ASSERT_EQ(s.Ctk1(i, k), s.Ctk(i, k));
      ASSERT_EQ(s.btk1(i, k), s.btk(i, k));
      ASSERT_EQ(s.pbk1(i, k), s.pbk(i, k, 1));
    }
    for (int j = 1; j <= nlay; ++j) ASSERT_EQ(s.db1(i, j), s.db(i, j));
  }
}

INSTANTIATE_TEST_SUITE_P(Threads, Update, ::testing::Values(1, 4));

}  // namespace tav
