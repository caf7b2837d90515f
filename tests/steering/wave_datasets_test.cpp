// A run forced by wave datasets: records written by this program's own writers (times in hours)
// into the grid file, the first two at the start, later ones as the flow time passes them; one
// record, start times before and after the first record, a missing dataset, the direction.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "grid/grid.h"
#include "hydro/flow_state.h"
#include "io/datasets.h"
#include "run/model_main.h"
#include "services/run_records.h"
#include "steering/steering.h"
#include "support/console.h"
#include "support/scratch.h"

namespace tav {
namespace {

using support::ConsoleCapture;
using support::ScratchDir;

class WaveDatasets : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_modules();
    hydro.hdry = 0.05f;
    // A 3 x 2 Cartesian grid of 10 m cells, all active, one dummy cell, turned by 25 degrees.
    grid.igridtype = 0;
    grid.ni = 3;
    grid.nj = 2;
    grid.ncellsfull = 6;
    grid.ncells = 6;
    grid.ncellsD = 7;
    grid.gridangle = 25.0f;
    grid.indmap.resize(6);
    grid.idmap.resize(7);
    grid.x.resize(7);
    grid.y.resize(7);
    grid.zb.resize(7);
    grid.zb.fill(-3.0f);
    for (int k = 1; k <= 6; ++k) {
      grid.indmap(k) = grid.idmap(k) = k;
      grid.x(k) = 10.0f * static_cast<float>((k - 1) % 3) + 5.0f;
      grid.y(k) = 10.0f * static_cast<float>((k - 1) / 3) + 5.0f;
    }
    flow.iwet.resize(7);
    flow.iwet.fill(1);
    grid.gridfile = dir_.path("grid.h5");
    std::filesystem::remove(grid.gridfile);
    run_files.wavedseths = "Waves/Height";
    run_files.wavedsettp = "Waves/Period";
    run_files.wavedsetdir = "Waves/Direction";
    run_files.wavedsetdiss = "Waves/Dissipation";
    run_files.wavedsetrs = "Waves/Stress";
    run_control.runmode = RUN_WAVE_DATASETS;
    run_control.waveon = true;
    flow_time.durramp = 0.0f;
  }
  void TearDown() override { reset_modules(); }

  // Record n (from 1) at `hours`: height n, period 4 + n, direction the grid's angle + 10 (n - 1)
  // degrees, dissipation 10 n, forcing (0.1 n, -0.1 n); the period only when `period`, the
  // direction only when `direction`.
  void write_record(int n, float hours, bool period = true, bool direction = true) {
    auto field = [](float v) {
      Array1<float> a(grid.ncellsD);
      a.fill(v);
      return a;
    };
    const float f = static_cast<float>(n);
    ConsoleCapture quiet;
    WRITE_SCAL_DSET(grid.gridfile, "Waves/", "Height", field(f), "m", hours, 1);
    if (period) WRITE_SCAL_DSET(grid.gridfile, "Waves/", "Period", field(4.0f + f), "s", hours, 1);
    if (direction)
      WRITE_SCAL_DSET(grid.gridfile, "Waves/", "Direction", field(grid.gridangle + 10.0f * (f - 1.0f)), "deg", hours, 1);
    WRITE_SCAL_DSET(grid.gridfile, "Waves/", "Dissipation", field(10.0f * f), "W/m2", hours, 1);
    WRITE_VEC_DSET(grid.gridfile, "Waves/", "Stress", field(0.1f * f), field(-0.1f * f), "m2/s2", hours, 1);
  }
  static void step(float t) {
    flow_time.timesec = t;
    flow_time.ramp = 1.0f;
    WAVE_EVAL();
  }

  ScratchDir dir_{"wave_datasets"};
};

TEST_F(WaveDatasets, RecordsAsTheFlowTimePassesThem) {
  write_record(1, 0.0f);
  write_record(2, 1.0f);
  write_record(3, 2.0f);
  flow_time.timesec = 0.0f;
  STEERING_START();
  EXPECT_EQ(steering.nwaverec, 2);
  EXPECT_EQ(coupling.wave_time_prev, 0.0f);
  EXPECT_EQ(coupling.wave_time_next, 3600.0f);
  const WAVE_FORCING_FIELDS& w = wavefields;
  EXPECT_EQ(w.Whgt(1), 1.0f);
  EXPECT_EQ(w.Whgt_next(1), 2.0f);
  // The direction equal to the grid's angle is along the flow grid's x axis.
  EXPECT_NEAR(w.wunitx(1), 1.0f, 1e-6f);
  EXPECT_NEAR(w.wunity(1), 0.0f, 1e-6f);
  EXPECT_NEAR(w.wunitx_next(1), std::cos(10.0f * 0.0174533f), 1e-6f);
  for (int n = 1; n <= 9; ++n) step(600.0f * static_cast<float>(n));  // to 5400 s
  EXPECT_EQ(steering.nwaverec, 3);
  EXPECT_EQ(coupling.wave_time_prev, 3600.0f);
  EXPECT_EQ(coupling.wave_time_next, 7200.0f);
  EXPECT_FLOAT_EQ(w.Whgt(1), 2.5f);
  EXPECT_FLOAT_EQ(w.Wper(2), 6.5f);
  EXPECT_FLOAT_EQ(w.wavestrx(3), 0.25f);
  EXPECT_FLOAT_EQ(w.wavestry(3), -0.25f);
  EXPECT_FLOAT_EQ(w.wavediss(6), 25.0f);
  EXPECT_NEAR(w.waveangle(1), 15.0f * 0.0174533f, 1e-5f);
  // Past the last record it holds; the counter still rises each step.
  for (int n = 10; n <= 20; ++n) step(600.0f * static_cast<float>(n));
  EXPECT_EQ(w.Whgt(1), 3.0f);
  EXPECT_EQ(w.Wper(1), 7.0f);
  EXPECT_EQ(coupling.wave_time_next, 7200.0f);
  EXPECT_EQ(steering.nwaverec, 3 + 8);  // record 3 at 4200 s, then one try per step from 7800 s to 12000 s
}

TEST_F(WaveDatasets, OneRecordGivesConstantForcing) {
  write_record(1, 0.0f);
  flow_time.timesec = 0.0f;
  STEERING_START();
  const WAVE_FORCING_FIELDS& w = wavefields;
  for (float t : {600.0f, 3600.0f, 50000.0f}) {
    step(t);
    EXPECT_EQ(w.Whgt(1), 1.0f);
    EXPECT_EQ(w.Wper(1), 5.0f);
    EXPECT_FLOAT_EQ(w.wavestrx(1), 0.1f);
    EXPECT_FLOAT_EQ(w.wavediss(1), 10.0f);
  }
}

// The first record counts from the start time when the start lies before it.
TEST_F(WaveDatasets, StartTimesAroundTheFirstRecord) {
  struct Case {
    float start, h1, h2, prev, next;
  };
  for (const Case& c : {Case{1800.0f, 0.0f, 1.0f, 0.0f, 3600.0f}, Case{0.0f, 1.0f, 2.0f, 0.0f, 7200.0f}}) {
    SCOPED_TRACE(c.start);
    TearDown();
    SetUp();
    write_record(1, c.h1);
    write_record(2, c.h2);
    flow_time.timesec = c.start;
    STEERING_START();
    EXPECT_EQ(coupling.wave_time_prev, c.prev);
    EXPECT_EQ(coupling.wave_time_next, c.next);
  }
  // Half-way at 1800 s of 0..3600 s.
  TearDown();
  SetUp();
  write_record(1, 0.0f);
  write_record(2, 1.0f);
  flow_time.timesec = 1800.0f;
  STEERING_START();
  step(1800.0f);
  EXPECT_FLOAT_EQ(wavefields.Whgt(1), 1.5f);
}

// A missing period dataset: the next period keeps what it held.
TEST_F(WaveDatasets, MissingPeriodDatasetLeavesThePeriod) {
  write_record(1, 0.0f, false);
  write_record(2, 1.0f, false);
  write_record(3, 2.0f, false);
  flow_time.timesec = 0.0f;
  STEERING_START();
  EXPECT_EQ(wavefields.Wper_next(1), 1.0f);  // its start value
  step(4000.0f);
  EXPECT_EQ(wavefields.Wper_next(1), 1.0f);
  EXPECT_EQ(wavefields.Whgt_next(1), 3.0f);
}

// Without a direction dataset the waves keep the direction 0 degrees, record after record, on a
// turned grid too: -30 degrees in the axes of a grid turned by 30, from the coupled start (where
// the set-up's friction already reads it) to past the last record. (The current direction, held
// in radians between records, must never be taken for the degrees of a record.)
TEST_F(WaveDatasets, NoDirectionDatasetKeepsTheDirectionOnATurnedGrid) {
  grid.gridangle = 30.0f;
  for (int n = 1; n <= 4; ++n) write_record(1, static_cast<float>(n - 1), true, false);
  flow_time.timesec = 0.0f;
  STEERING_START();
  const WAVE_FORCING_FIELDS& w = wavefields;
  const float a = -30.0f * 0.0174533f;
  auto expect_direction = [&](const char* when) {
    for (int i = 1; i <= grid.ncellsD; ++i) {
      EXPECT_NEAR(w.waveangle(i), a, 1e-6f) << when << " cell " << i;
      EXPECT_NEAR(w.wunitx(i), std::cos(a), 1e-6f) << when << " cell " << i;
      EXPECT_NEAR(w.wunity(i), std::sin(a), 1e-6f) << when << " cell " << i;
    }
  };
  expect_direction("at the start");
  for (int n = 1; n <= 14; ++n) {  // to 4.67 h, past records 3 and 4 (2 h, 3 h)
    step(1200.0f * static_cast<float>(n));
    expect_direction(("at " + std::to_string(1200 * n) + " s").c_str());
  }
  EXPECT_GE(steering.nwaverec, 4);
}

TEST_F(WaveDatasets, OtherModesAllocateNothing) {
  write_record(1, 0.0f);
  run_control.runmode = RUN_FLOW_ONLY;
  STEERING_START();
  EXPECT_EQ(wavefields.Whgt.size(), 0);
}

}  // namespace
}  // namespace tav
