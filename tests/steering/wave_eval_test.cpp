// The wave forcing at each flow step: time interpolation between the two wave levels, direction
// normalisation, roller energy and ramp (WAVE_EVAL); height limit, masking, wave length, orbital
// velocities, mass flux and wet record (WAVE_WETDRY); constant waves; 1 and 4 threads.
#include <gtest/gtest.h>
#include <omp.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "grid/grid.h"
#include "hydro/flow_state.h"
#include "run/model_main.h"
#include "sediment/sed_records.h"
#include "services/run_records.h"
#include "steering/steering.h"

namespace tav {
namespace {

constexpr float kPi = 3.14159265f;

class WaveEval : public ::testing::Test {
 public:
  // Both levels of one cell: forcing, height, period, direction, breaking, dissipation.
  struct Level {
    float fx, fy, H, T, cx, cy, brk, diss;
  };

 protected:
  void SetUp() override {
    threads_ = omp_get_max_threads();
    reset_modules();
    hydro.hdry = 0.05f;
  }
  void TearDown() override {
    reset_modules();
    omp_set_num_threads(threads_);
  }
  // ncells active cells and `dummies` dummy cells 10 m deep, wet, at rest; the coupling arrays.
  static void cells(int ncells, int dummies, float h = 10.0f) {
    grid.ncells = ncells;
    grid.ncellsD = ncells + dummies;
    grid.zb.resize(grid.ncellsD);
    grid.zb.fill(-h);
    for (Array1<float>* a : {&flow.p, &flow.u, &flow.v, &flow.us, &flow.vs, &flow.h}) {
      a->resize(grid.ncellsD);
      a->fill(0.0f);
    }
    flow.h.fill(h);
    flow.iwet.resize(grid.ncellsD);
    flow.iwet.fill(1);
    COUPLING_ALLOC();
    run_control.runmode = RUN_STEERING;
    run_control.waveon = true;
  }
  static void set_prev(int i, const Level& l) {
    WAVE_FORCING_FIELDS& w = wavefields;
    w.wavestrx_prev(i) = l.fx, w.wavestry_prev(i) = l.fy, w.Whgt_prev(i) = l.H, w.Wper_prev(i) = l.T;
    w.wunitx_prev(i) = l.cx, w.wunity_prev(i) = l.cy, w.wbrkind_prev(i) = l.brk, w.wavediss_prev(i) = l.diss;
  }
  static void set_next(int i, const Level& l) {
    WAVE_FORCING_FIELDS& w = wavefields;
    w.wavestrx_next(i) = l.fx, w.wavestry_next(i) = l.fy, w.Whgt_next(i) = l.H, w.Wper_next(i) = l.T;
    w.wunitx_next(i) = l.cx, w.wunity_next(i) = l.cy, w.wbrkind_next(i) = l.brk, w.wavediss_next(i) = l.diss;
  }
  static void eval(float t, float ramp, float prev, float next) {
    coupling.wave_time_prev = prev;
    coupling.wave_time_next = next;
    flow_time.timesec = t;
    flow_time.ramp = ramp;
    WAVE_EVAL();
  }

  int threads_ = 1;
};

const WaveEval::Level kA{1.0f, -2.0f, 1.2f, 6.0f, 1.0f, 0.0f, 0.0f, 30.0f};
const WaveEval::Level kB{4.0f, 1.0f, 2.4f, 9.0f, 0.0f, 1.0f, 1.0f, 90.0f};

// The interpolation cases, unramped (ramp 1): before, at and between the two wave times.
TEST_F(WaveEval, InterpolatesBetweenTheTwoWaveTimes) {
  cells(1, 0);
  // A mode that brings no new wave data, so that a time past the next wave time stays there.
  run_control.runmode = RUN_FLOW_ONLY;
  set_prev(1, kA);
  set_next(1, kB);
  const WAVE_FORCING_FIELDS& w = wavefields;
  struct Case {
    float t, prev, next, f;  // f: the weight of the next level expected
  };
  const Case table[] = {
      {10800.0f, 0.0f, 10800.0f, 1.0f},   // t = next: the next fields
      {20000.0f, 0.0f, 10800.0f, 1.0f},   // beyond next
      {0.0f, 0.0f, 10800.0f, 0.0f},       // t = prev
      {3600.0f, 0.0f, 10800.0f, 1.0f / 3.0f},
      {5400.0f, 0.0f, 10800.0f, 0.5f},
      {7200.0f, 3600.0f, 3600.0f, 1.0f},  // both times equal (interval 0)
  };
  for (const Case& c : table) {
    SCOPED_TRACE(c.t);
    eval(c.t, 1.0f, c.prev, c.next);
    auto mix = [&](float a, float b) { return a + c.f * (b - a); };
    EXPECT_NEAR(w.wavestrx(1), mix(kA.fx, kB.fx), 1e-6f);
    EXPECT_NEAR(w.wavestry(1), mix(kA.fy, kB.fy), 1e-6f);
    EXPECT_NEAR(w.Whgt(1), mix(kA.H, kB.H), 1e-6f);
    EXPECT_NEAR(w.Wper(1), mix(kA.T, kB.T), 1e-5f);
    EXPECT_NEAR(w.wbrkind(1), mix(kA.brk, kB.brk), 1e-6f);
    EXPECT_NEAR(w.wavediss(1), mix(kA.diss, kB.diss), 1e-4f);
  }
  // 2/3 of the previous and 1/3 of the next at t = 1 h of 0..3 h.
  eval(3600.0f, 1.0f, 0.0f, 10800.0f);
  EXPECT_NEAR(w.Whgt(1), 2.0f / 3.0f * 1.2f + 1.0f / 3.0f * 2.4f, 1e-6f);
  // At t = next exactly the next bits, not a blend that rounds.
  eval(10800.0f, 1.0f, 0.0f, 10800.0f);
  EXPECT_EQ(w.wavediss(1), kB.diss);
  EXPECT_EQ(w.Whgt(1), kB.H);
}

TEST_F(WaveEval, NormalisesTheDirection) {
  cells(2, 0);
  set_prev(1, kA);  // (1, 0)
  set_next(1, kB);  // (0, 1)
  Level zero = kA;
  zero.cx = zero.cy = 0.0f;
  set_prev(2, zero);
  set_next(2, zero);
  eval(5400.0f, 1.0f, 0.0f, 10800.0f);
  const WAVE_FORCING_FIELDS& w = wavefields;
  EXPECT_NEAR(w.wunitx(1), 0.70710678f, 1e-6f);
  EXPECT_NEAR(w.wunity(1), 0.70710678f, 1e-6f);
  EXPECT_NEAR(w.waveangle(1), kPi / 4.0f, 1e-6f);
  EXPECT_EQ(w.wunitx(2), 0.0f);
  EXPECT_EQ(w.wunity(2), 0.0f);
  EXPECT_EQ(w.waveangle(2), 0.0f);
}

// The ramp on the active cells: forcing r, height sqrt r (0 below 1e-10), period at least 1 s;
// direction, breaking and dissipation untouched; dummy cells unramped.
TEST_F(WaveEval, RampsTheActiveCellsOnly) {
  cells(1, 1);
  Level l = kA;
  l.T = 0.3f;
  for (int i = 1; i <= 2; ++i) {
    set_prev(i, l);
    set_next(i, l);
  }
  const WAVE_FORCING_FIELDS& w = wavefields;
  struct Case {
    float r, fx_factor, H_factor;
  };
  for (const Case& c : {Case{0.25f, 0.25f, 0.5f}, Case{1e-11f, 1e-11f, 0.0f}, Case{0.0f, 0.0f, 0.0f},
                        Case{1.0f, 1.0f, 1.0f}}) {
    SCOPED_TRACE(c.r);
    eval(0.0f, c.r, 0.0f, 0.0f);
    EXPECT_FLOAT_EQ(w.wavestrx(1), l.fx * c.fx_factor);
    EXPECT_FLOAT_EQ(w.wavestry(1), l.fy * c.fx_factor);
    EXPECT_FLOAT_EQ(w.Whgt(1), l.H * c.H_factor);
    EXPECT_EQ(w.Wper(1), 1.0f);
    EXPECT_EQ(w.wavediss(1), l.diss);
    EXPECT_EQ(w.wbrkind(1), l.brk);
    EXPECT_EQ(w.wunitx(1), 1.0f);
    // The dummy cell keeps the interpolated values, its period below 1 s too.
    EXPECT_EQ(w.wavestrx(2), l.fx);
    EXPECT_EQ(w.Whgt(2), l.H);
    EXPECT_EQ(w.Wper(2), 0.3f);
  }
  // The ramp never compounds: the current fields are rebuilt every step.
  eval(0.0f, 0.25f, 0.0f, 0.0f);
  eval(0.0f, 0.25f, 0.0f, 0.0f);
  EXPECT_FLOAT_EQ(w.wavestrx(1), l.fx * 0.25f);
  EXPECT_FLOAT_EQ(w.Whgt(1), l.H * 0.5f);
}

// The roller energy comes to the cells and is ramped only in a steered run with the roller and
// the wave mass flux on.
TEST_F(WaveEval, RollerEnergyOnlyInSteeredRunsWithRollerAndMassFlux) {
  struct Case {
    int mode;
    bool roller, flux;
    bool used;
  };
  const Case table[] = {{RUN_STEERING, true, true, true},
                        {RUN_STEERING, true, false, false},
                        {RUN_STEERING, false, true, false},
                        {RUN_WAVE_DATASETS, true, true, false}};
  for (const Case& c : table) {
    SCOPED_TRACE(c.mode * 100 + c.roller * 10 + c.flux);
    reset_modules();
    cells(2, 1);
    run_control.runmode = c.mode;
    roller.roller_on = c.roller;
    hydro.waveflux = c.flux;
    coupling.niw = 2;
    coupling.njw = 2;
    coupling.wf_ij.resize(3, 2);
    coupling.wf_wgt.resize(3, 4);
    coupling.wf_wgt.fill(0.0f);
    coupling.wf_ij.fill(1);
    for (int i = 1; i <= 3; ++i) coupling.wf_wgt(i, 1) = 1.0f;
    coupling.wf_ij(2, 1) = 0;  // cell 2 outside the wave grid
    roller.Er2w.resize(2, 2);
    roller.Er2w.fill(8.0f);
    wavefields.Er2_cell.fill(3.0f);
    eval(0.0f, 0.25f, 0.0f, 0.0f);
    const Array1<float>& E = wavefields.Er2_cell;
    if (c.used) {
      EXPECT_EQ(E(1), 2.0f);  // 8 ramped by 0.25
      EXPECT_EQ(E(2), 0.0f);  // outside
      EXPECT_EQ(E(3), 8.0f);  // dummy: not ramped
    } else {
      for (int i = 1; i <= 3; ++i) EXPECT_EQ(E(i), 3.0f);
    }
  }
}

// Constant waves: the three levels hold the constants, the current fields stay equal to them
// without a ramp, and the orbital velocity follows each cell's depth.
TEST_F(WaveEval, ConstantWavesKeepTheirValues) {
  cells(3, 0);
  run_control.runmode = RUN_CONSTANT_WAVES;
  const Level l{0.0f, 0.0f, 0.8f, 7.0f, 1.0f, 0.0f, 0.0f, 0.0f};
  for (int i = 1; i <= 3; ++i) {
    set_prev(i, l);
    set_next(i, l);
  }
  const float depth[3] = {1.0f, 3.0f, 8.0f};
  for (int i = 1; i <= 3; ++i) flow.h(i) = depth[i - 1];
  for (float t : {0.0f, 600.0f, 86400.0f}) {
    eval(t, 0.1f, 0.0f, 0.0f);
    WAVE_WETDRY();
    for (int i = 1; i <= 3; ++i) {
      EXPECT_EQ(wavefields.Whgt(i), 0.8f);
      EXPECT_EQ(wavefields.Wper(i), 7.0f);
      EXPECT_EQ(wavefields.wunitx(i), 1.0f);
    }
    EXPECT_GT(wavefields.Worb(1), wavefields.Worb(2));
    EXPECT_GT(wavefields.Worb(2), wavefields.Worb(3));
    for (int i = 1; i <= 3; ++i)
      EXPECT_EQ(wavefields.Worb(i), WAVE_ORBITAL_VELOCITY(depth[i - 1], 0.8f, 7.0f, wavefields.Wlen(i)));
  }
}

// Wave length without current against linear theory (within 1 %).
TEST_F(WaveEval, WaveLengthWithoutCurrent) {
  cells(3, 0);
  const float h[3] = {5.0f, 10.0f, 2.0f}, T[3] = {8.0f, 10.0f, 4.0f}, L[3] = {53.08f, 92.37f, 16.23f};
  for (int i = 1; i <= 3; ++i) {
    flow.h(i) = h[i - 1];
    wavefields.Wper(i) = T[i - 1];
    wavefields.Whgt(i) = 1.0f;
  }
  WAVE_WETDRY();
  for (int i = 1; i <= 3; ++i) EXPECT_NEAR(wavefields.Wlen(i), L[i - 1], 0.01f * L[i - 1]) << i;
}

// Cell 1 wet with 2 m waves in 1 m of water, cell 2 dry, cell 3 wet and deep.
class WaveWetDry : public WaveEval {
 protected:
  void prepare() {
    cells(3, 1);
    WAVE_FORCING_FIELDS& w = wavefields;
    const float h[4] = {1.0f, 0.5f, 4.0f, 1.0f};
    for (int i = 1; i <= 4; ++i) {
      flow.h(i) = h[i - 1];
      w.Whgt(i) = 2.0f;
      w.Wper(i) = 6.0f;
      w.wavestrx(i) = 0.3f;
      w.wavestry(i) = -0.2f;
      w.wunitx(i) = 0.6f;
      w.wunity(i) = 0.8f;
      w.waveangle(i) = std::atan2(0.8f, 0.6f);
      w.Er2_cell(i) = 500.0f;
      w.wetflag_wav(i) = 0.0f;
    }
    flow.iwet(2) = 0;
  }
};

TEST_F(WaveWetDry, LimitsMasksAndDerives) {
  prepare();
  hydro.waveflux = true;
  WAVE_WETDRY();
  const WAVE_FORCING_FIELDS& w = wavefields;
  EXPECT_EQ(w.Whgt(1), 1.5f);
  EXPECT_EQ(w.Worb(1), WAVE_ORBITAL_VELOCITY(1.0f, 1.5f, 6.0f, w.Wlen(1)));
  EXPECT_EQ(w.Worbrep(1), WAVE_ORBITAL_REP(1.0f, 1.5f, 6.0f));
  EXPECT_GT(w.Worb(1), 0.0f);
  EXPECT_EQ(w.Whgt(3), 2.0f);
  // The dry cell: zeros, but its wave length.
  for (float v : {w.Whgt(2), w.wavestrx(2), w.wavestry(2), w.Worb(2), w.Worbrep(2), flow.us(2), flow.vs(2)})
    EXPECT_EQ(v, 0.0f);
  EXPECT_GT(w.Wlen(2), 10.0f);
  EXPECT_EQ(w.wavestrx(1), 0.3f);
  // The dummy cell is not touched.
  EXPECT_EQ(w.Whgt(4), 2.0f);
  // Mass flux of the waves alone.
  for (int i : {1, 3}) {
    const float G = 0.613125f * w.Whgt(i) * w.Whgt(i) / flow.h(i) / (w.Wlen(i) / 6.0f);
    EXPECT_FLOAT_EQ(flow.us(i), 0.6f * G);
    EXPECT_FLOAT_EQ(flow.vs(i), 0.8f * G);
  }
  EXPECT_EQ(w.Er2_cell(2), 500.0f);  // roller mass flux off: unmasked
}

TEST_F(WaveWetDry, RollerMassFluxOnlyWithBothSwitches) {
  struct Case {
    bool roller, massflux;
  };
  for (const Case& c : {Case{true, true}, Case{true, false}, Case{false, true}}) {
    SCOPED_TRACE(c.roller * 10 + c.massflux);
    reset_modules();
    hydro.hdry = 0.05f;
    prepare();
    hydro.waveflux = true;
    roller.roller_on = c.roller;
    roller.roller_massflux = c.massflux;
    WAVE_WETDRY();
    const WAVE_FORCING_FIELDS& w = wavefields;
    const bool both = c.roller && c.massflux;
    const float E = both ? 500.0f / hydro.rhow : 0.0f;
    const float G = (0.613125f * w.Whgt(3) * w.Whgt(3) + E) / flow.h(3) / (w.Wlen(3) / 6.0f);
    EXPECT_NEAR(flow.us(3), 0.6f * G, 1e-6f * G);
    EXPECT_EQ(w.Er2_cell(2), both ? 0.0f : 500.0f);
  }
}

TEST_F(WaveWetDry, MassFluxOffLeavesTheStokesVelocities) {
  prepare();
  flow.us.fill(7.0f);
  flow.vs.fill(7.0f);
  WAVE_WETDRY();
  EXPECT_EQ(flow.us(1), 7.0f);
  EXPECT_EQ(flow.vs(3), 7.0f);
}

TEST_F(WaveWetDry, WetRecordOnlyWithSediment) {
  for (bool sed : {false, true}) {
    SCOPED_TRACE(sed);
    prepare();
    sedpar.CALC_SEDIMENT_TRANSPORT = sed;
    WAVE_WETDRY();
    EXPECT_EQ(wavefields.wetflag_wav(1), sed ? 1.0f : 0.0f);
    EXPECT_EQ(wavefields.wetflag_wav(2), 0.0f);
    // Once wet it stays recorded when the cell dries.
    flow.iwet(1) = 0;
    WAVE_WETDRY();
    EXPECT_EQ(wavefields.wetflag_wav(1), sed ? 1.0f : 0.0f);
  }
}

// A diverging step leaves depths that are not numbers: the update goes through them (the step's
// checks report the divergence), on every build, and the other cells get their fields.
TEST_F(WaveWetDry, DepthNotANumberIsLeftToTheStepChecks) {
  prepare();
  hydro.waveflux = true;
  flow.h(1) = std::numeric_limits<float>::quiet_NaN();
  WAVE_WETDRY();
  EXPECT_EQ(wavefields.Whgt(3), 2.0f);
  EXPECT_EQ(wavefields.Worb(3), WAVE_ORBITAL_VELOCITY(4.0f, 2.0f, 6.0f, wavefields.Wlen(3)));
}

// A recomputed step calls it again on fields it already limited and masked: same result.
TEST_F(WaveWetDry, RecomputedStepGivesTheSameFields) {
  prepare();
  hydro.waveflux = true;
  roller.roller_on = roller.roller_massflux = true;
  WAVE_WETDRY();
  const WAVE_FORCING_FIELDS before = wavefields;
  const Array1<float> us = flow.us;
  WAVE_WETDRY();
  for (int i = 1; i <= 4; ++i) {
    EXPECT_EQ(wavefields.Whgt(i), before.Whgt(i));
    EXPECT_EQ(wavefields.Wlen(i), before.Wlen(i));
    EXPECT_EQ(wavefields.Worb(i), before.Worb(i));
    EXPECT_EQ(wavefields.Er2_cell(i), before.Er2_cell(i));
    EXPECT_EQ(flow.us(i), us(i));
  }
}

// Random fields on 20000 cells with currents and dry cells: the same bits on 1 and 4 threads.
TEST_F(WaveEval, SameBitsOnOneAndFourThreads) {
  auto run = [&](int threads) {
    reset_modules();
    hydro.hdry = 0.05f;
    cells(20000, 500);
    hydro.waveflux = true;
    sedpar.CALC_SEDIMENT_TRANSPORT = true;
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> U(0.0f, 1.0f);
    WAVE_FORCING_FIELDS& w = wavefields;
    for (int i = 1; i <= grid.ncellsD; ++i) {
      set_prev(i, {U(rng) - 0.5f, U(rng) - 0.5f, 2 * U(rng), 0.5f + 10 * U(rng), U(rng) - 0.5f, U(rng) - 0.5f,
                   U(rng), 100 * U(rng)});
      set_next(i, {U(rng) - 0.5f, U(rng) - 0.5f, 2 * U(rng), 0.5f + 10 * U(rng), U(rng) - 0.5f, U(rng) - 0.5f,
                   U(rng), 100 * U(rng)});
      flow.h(i) = 0.05f + 5 * U(rng);
      flow.u(i) = U(rng) - 0.5f;
      flow.v(i) = U(rng) - 0.5f;
      flow.iwet(i) = U(rng) < 0.1f ? 0 : 1;
    }
    omp_set_num_threads(threads);
    eval(1000.0f, 0.3f, 0.0f, 3000.0f);
    WAVE_WETDRY();
    std::vector<float> out;
    for (const Array1<float>* a : {&w.wavestrx, &w.wavestry, &w.Whgt, &w.Wper, &w.wunitx, &w.wunity, &w.wbrkind,
                                   &w.wavediss, &w.waveangle, &w.Wlen, &w.Worb, &w.Worbrep, &w.wetflag_wav,
                                   &flow.us, &flow.vs})
      out.insert(out.end(), a->data(), a->data() + a->size());
    return out;
  };
  const std::vector<float> one = run(1), four = run(4);
  ASSERT_EQ(one.size(), four.size());
  EXPECT_EQ(std::memcmp(one.data(), four.data(), one.size() * sizeof(float)), 0);
}

}  // namespace
}  // namespace tav
