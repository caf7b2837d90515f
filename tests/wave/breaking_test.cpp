// Breaking formulas, the breaking height limit and the forward-reflection lookups, against values
// worked out by hand (in double precision) from the formulas and against the depth-limited
// height bound of a plane beach.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "grid/grid.h"
#include "services/run_records.h"
#include "steering/steering.h"
#include "wave/breaking.h"
#include "wave/dispersion.h"
#include "wave_fixture.h"

namespace tav::testing {
namespace {

class Breaking : public WaveFixture {
 protected:
  // Planes of a 4 x 4 frame and one segment row q = 1 at cell (3, 2) with this peak component.
  void peak(float hpk, float lpk, float slope, float cpk, float sigpk, float rowhgt) {
    wave_alloc(4, 4);
    wave_column_alloc(4, 3, 35);
    wave.hpk(1) = hpk;
    wave.lpk(1) = lpk;
    wave.slopepk(1) = slope;
    wave.cpk(1) = cpk;
    wave.sigpk(1) = sigpk;
    wave.rowhgt(2) = rowhgt;
    wave.stepdist = 10.0f;
  }
};

TEST_F(Breaking, HeightLimit) {
  EXPECT_NEAR(WAVE_HMAX(1.0f, 0.0f, 0.4f), 0.5800f, 1e-4f);
  // The slope is not used.
  EXPECT_EQ(WAVE_HMAX(1.0f, 0.3f, 0.4f), WAVE_HMAX(1.0f, 0.0f, 0.4f));
  // Deep water: 0.88 / k; a wave number of 0 stays finite.
  EXPECT_NEAR(WAVE_HMAX(100.0f, 0.0f, 0.1f), 8.8f, 1e-4f);
  EXPECT_TRUE(std::isfinite(WAVE_HMAX(1.0f, 0.0f, 0.0f)));
  // A plane beach at 8 s: the bound sqrt(2) 1.01 Hmax of the breaking waves is 0.677 m at 1 m
  // depth (with the model's own wave number, 0.8 % off the exact one: 2 % allowed).
  float c = 0, cg = 0, s = 0, k = 0;
  DISPERSION_CURRENT(0.0f, 1.0f, 0.0f, 0.0f, 6.2831855f / 8.0f, c, cg, s, k);
  EXPECT_NEAR(1.4142135f * 1.01f * WAVE_HMAX(1.0f, 0.0f, k), 0.677f, 0.02f * 0.677f);
}

TEST_F(Breaking, FractionAndDissipationOfTheRayleighCut) {
  const float hmax = 0.58f, fp = 0.1f;
  struct Case {
    const char* name;
    float hrms;
    bool breaks;
  } cases[] = {
      {"at the limit", hmax, true},
      {"above the limit", 2.0f * hmax, true},
      {"qb just above 0.02", 0.56f * hmax, true},
      {"qb below 0.02", 0.3f * hmax, false},
  };
  for (const Case& t : cases) {
    SCOPED_TRACE(t.name);
    float qb = -1.0f, d = 1.0f, dbr = 1.0f;
    int flag = -1;
    BREAK_QB_DISS(hmax, t.hrms, fp, qb, d, flag, dbr);
    const float q = t.hrms >= hmax ? 1.0f : 15.7053f * std::exp(-2.754f / std::pow(t.hrms / hmax, 1.342f));
    if (t.breaks) {
      ASSERT_GT(q, 0.02f);
      EXPECT_FLOAT_EQ(qb, q);
      EXPECT_FLOAT_EQ(d, -2.4525f * fp * q * hmax * hmax);
      EXPECT_FLOAT_EQ(dbr, -0.8154944f * d / (t.hrms * t.hrms));
      EXPECT_EQ(flag, 1);
    } else {
      EXPECT_EQ(qb, 0.0f);
      EXPECT_EQ(d, 0.0f);
      EXPECT_EQ(dbr, 0.0f);
      EXPECT_EQ(flag, 0);
    }
  }
  // hrms = hmax: all waves break; the sink rate is (8/g)(g/4) fp = 2 fp.
  float qb = 0, d = 0, dbr = 0;
  int flag = 0;
  BREAK_QB_DISS(hmax, hmax, fp, qb, d, flag, dbr);
  EXPECT_EQ(qb, 1.0f);
  EXPECT_NEAR(d, -0.0825021f, 1e-6f);
  EXPECT_NEAR(dbr, 0.2f, 1e-6f);
  // No waves: everything 0, the fraction left as it was.
  qb = 0.7f;
  d = dbr = 1.0f;
  flag = 1;
  BREAK_QB_DISS(hmax, 0.5e-4f, fp, qb, d, flag, dbr);
  EXPECT_EQ(qb, 0.7f);
  EXPECT_EQ(d, 0.0f);
  EXPECT_EQ(dbr, 0.0f);
  EXPECT_EQ(flag, 0);
}

TEST_F(Breaking, FractionFromTheErrorFunction) {
  const float h = 1.2f, fp = 0.125f;
  float qb = -1.0f, d = 0.0f, dbr = 0.0f;
  int flag = -1;
  // R = Hmax/Hrms above 3: erf is 1 and the remainder (about 0.004) is no breaking.
  BREAK_ERF_DISS(h, 3.2f, 1.0f, fp, qb, d, flag, dbr);
  EXPECT_EQ(qb, 0.0f);
  EXPECT_EQ(flag, 0);
  EXPECT_EQ(dbr, 0.0f);
  // R = 1: 1 + 0.942809 (2.5) exp(-1) - erf(1) exceeds 1 and is limited to it.
  BREAK_ERF_DISS(h, 0.8f, 0.8f, fp, qb, d, flag, dbr);
  EXPECT_EQ(qb, 1.0f);
  EXPECT_EQ(flag, 1);
  EXPECT_FLOAT_EQ(d, -2.601269f * fp * 0.8f * 0.8f * 0.8f / h);
  EXPECT_FLOAT_EQ(dbr, -0.8154944f * d / 0.64f);
  // R = 2: qb = 1 + 0.942809 (8 + 3) exp(-4) - erf(2) = 0.1853.
  BREAK_ERF_DISS(h, 1.0f, 0.5f, fp, qb, d, flag, dbr);
  EXPECT_NEAR(qb, 1.0f + 0.942809f * 11.0f * std::exp(-4.0f) - 0.9953223f, 2e-4f);
  EXPECT_EQ(flag, 1);
  // A depth near 0 is taken as 1e-4 m.
  BREAK_ERF_DISS(0.0f, 0.8f, 0.8f, fp, qb, d, flag, dbr);
  EXPECT_FLOAT_EQ(d, -2.601269f * fp * 0.512f / 1e-4f);
  // No waves.
  qb = 0.3f;
  BREAK_ERF_DISS(h, 0.8f, 0.0f, fp, qb, d, flag, dbr);
  EXPECT_EQ(qb, 0.3f);
  EXPECT_EQ(d, 0.0f);
  EXPECT_EQ(flag, 0);
}

// The two formulas of a run read the row's peak component; ERF breaks nothing in the backward
// pass or behind land and clears what the cell held.
TEST_F(Breaking, FormulasOfARunOnARow) {
  const float twopi = 6.2831855f;
  peak(1.0f, twopi / 0.4f, 0.01f, 3.0f, twopi * 0.1f, 0.58f * 1.4142135f);
  float dbr = -1.0f;
  WAVE_BREAK_QB(dbr, 1, 3, 1, 2);
  EXPECT_EQ(wave.brk_flag(3, 2), 1);
  // hrms = Hmax = WAVE_HMAX(1, ., 0.4): qb 1, rate 2 fp.
  EXPECT_NEAR(dbr, 0.2f, 2e-4f);
  EXPECT_NEAR(wave.brk_diss(3, 2), -2.4525f * 0.1f * 0.58f * 0.58f, 1e-4f);
  WAVE_BREAK_ERF(dbr, 1, 3, 1, 2);
  EXPECT_EQ(wave.brk_flag(3, 2), 1);
  EXPECT_GT(dbr, 0.0f);
  EXPECT_LT(wave.brk_diss(3, 2), 0.0f);

  struct Quiet {
    const char* name;
    int bwd_done, t;
  } quiet[] = {{"backward pass", 1, 1}, {"behind land", 0, 6}, {"behind land, type 9", 0, 9}};
  for (const Quiet& q : quiet) {
    SCOPED_TRACE(q.name);
    wave.bwd_done = q.bwd_done;
    wave.brk_flag(3, 2) = 1;
    wave.brk_diss(3, 2) = -0.5f;
    dbr = 1.0f;
    WAVE_BREAK_ERF(dbr, q.t, 3, 1, 2);
    EXPECT_EQ(dbr, 0.0f);
    EXPECT_EQ(wave.brk_flag(3, 2), 0);
    EXPECT_EQ(wave.brk_diss(3, 2), 0.0f);
  }
  // Small waves do not break and clear the cell.
  wave.bwd_done = 0;
  wave.rowhgt(2) = 0.1f;
  wave.brk_flag(3, 2) = 1;
  WAVE_BREAK_QB(dbr, 1, 3, 1, 2);
  EXPECT_EQ(dbr, 0.0f);
  EXPECT_EQ(wave.brk_flag(3, 2), 0);
}

// The formulas no option reaches, each on one case worked out by hand.
TEST_F(Breaking, FormulasNoOptionReaches) {
  // Breaker height 1.7398 m from a 40 m peak wave length in 2 m on a 1:50 slope; H = 3 m.
  peak(2.0f, 40.0f, 0.02f, 5.0f, 1.0f, 3.0f);
  float dbr = 0.0f;
  WAVE_BREAK_LIMIT(dbr, 1, 3, 1, 2, 0.1f);
  EXPECT_NEAR(dbr, 0.12767691f, 2e-6f);
  EXPECT_NEAR(wave.brk_diss(3, 2), -0.70424988f, 1e-5f);
  EXPECT_EQ(wave.brk_flag(3, 2), 1);
  // H = 2 m stays under the breaker height: nothing, unless the previous column broke.
  wave.rowhgt(2) = 2.0f;
  WAVE_BREAK_LIMIT(dbr, 1, 3, 1, 2, 0.1f);
  EXPECT_EQ(dbr, 0.0f);
  EXPECT_EQ(wave.brk_flag(3, 2), 0);
  wave.brk_flag(2, 2) = 1;
  WAVE_BREAK_LIMIT(dbr, 1, 3, 1, 2, 0.1f);
  EXPECT_NEAR(dbr, 0.09497664f, 2e-6f);
  EXPECT_EQ(wave.brk_flag(3, 2), 1);
  // Behind land, in the backward pass, or without a wave length: nothing.
  WAVE_BREAK_LIMIT(dbr, 7, 3, 1, 2, 0.1f);
  EXPECT_EQ(dbr, 0.0f);
  wave.lpk(1) = 0.0f;
  WAVE_BREAK_LIMIT(dbr, 1, 3, 1, 2, 0.1f);
  EXPECT_EQ(dbr, 0.0f);

  peak(2.0f, 40.0f, 0.02f, 5.0f, 1.0f, 1.0f);
  WAVE_BREAK_KH(dbr, 1, 3, 1, 2);
  EXPECT_NEAR(dbr, 0.00087077989f, 2e-8f);
  EXPECT_NEAR(wave.brk_diss(3, 2), -0.00053367923f, 1e-8f);
  EXPECT_EQ(wave.brk_flag(3, 2), 1);

  // Goda's breaker height from a deep-water length of 141.5 m on an opposing current of
  // (-2, 0.5) m/s: current factor 0.8334.
  peak(2.0f, 40.0f, 0.02f, 5.0f, 1.0f, 2.5f);
  wave.tpeak = 10.0f;
  wave.wlen0 = 1.56f * (10.0f / 1.05f) * (10.0f / 1.05f);
  WAVE_BREAK_GODA(dbr, 1, 3, 1, 2, -2.0f, 0.5f, 0.1f);
  EXPECT_NEAR(dbr, 0.13332164f, 2e-6f);
  EXPECT_NEAR(wave.brk_diss(3, 2), -0.51068437f, 1e-5f);
  EXPECT_EQ(wave.brk_flag(3, 2), 1);
  // A negative slope: nothing.
  wave.slopepk(1) = -0.01f;
  WAVE_BREAK_GODA(dbr, 1, 3, 1, 2, -2.0f, 0.5f, 0.1f);
  EXPECT_EQ(dbr, 0.0f);
  EXPECT_EQ(wave.brk_flag(3, 2), 0);
}

TEST_F(Breaking, ForwardReflectionLookups) {
  wave.nfref = 3;
  wave.ifref.resize(2, 3);
  wave.fref_ang.resize(3);
  wave.fref_coef.resize(3);
  const int cells[3][2] = {{4, 7}, {5, 2}, {4, 7}};
  for (int n = 1; n <= 3; ++n) {
    wave.ifref(1, n) = cells[n - 1][0];
    wave.ifref(2, n) = cells[n - 1][1];
    wave.fref_ang(n) = 15.0f * static_cast<float>(n);
    wave.fref_coef(n) = 0.1f * static_cast<float>(n);
  }
  // The first entry of a cell listed twice.
  EXPECT_EQ(FREF_ANGLE(4, 7), 15.0f);
  EXPECT_EQ(FREF_COEF(4, 7), 0.1f);
  EXPECT_EQ(FREF_ANGLE(5, 2), 30.0f);
  EXPECT_EQ(FREF_COEF(5, 2), 0.2f);
  EXPECT_EQ(FREF_ANGLE(7, 4), 0.0f);
  EXPECT_EQ(FREF_COEF(2, 5), 0.0f);
}

// Over the flow cells: the height is scaled up by the start-up ramp (a quarter ramp doubles it),
// the wave number is the flow side's, and the bed slope is taken along the wave direction.
TEST_F(Breaking, FlowCells) {
  grid = GRID_DATA{};
  grid.ncells = 3;
  grid.dzbx.resize(3);
  grid.dzby.resize(3);
  Array1<float> H(3), T(3), dir(3), h(3), a(3), b(3), qb(3), dbr(3), qb1(3), dbr1(3);
  for (int c = 1; c <= 3; ++c) {
    T(c) = 8.0f;
    dir(c) = 0.3f * static_cast<float>(c);
    h(c) = 1.0f + 0.5f * static_cast<float>(c);
    grid.dzbx(c) = -0.02f;
    grid.dzby(c) = 0.01f;
  }
  H(1) = 0.4f;
  H(2) = 0.3f;
  H(3) = 1e-5f;  // no waves
  qb(3) = qb1(3) = 0.25f;
  flow_time.ramp = 0.25f;
  FLOW_CELL_BREAKING(H, T, dir, h, a, b, qb, dbr);
  for (int c = 1; c <= 2; ++c) H(c) *= 2.0f;
  flow_time.ramp = 1.0f;
  FLOW_CELL_BREAKING(H, T, dir, h, a, b, qb1, dbr1);
  for (int c = 1; c <= 3; ++c) {
    EXPECT_FLOAT_EQ(qb(c), qb1(c)) << c;
    EXPECT_FLOAT_EQ(dbr(c), dbr1(c)) << c;
  }
  EXPECT_GT(dbr(1), 0.0f);
  EXPECT_EQ(qb(3), 0.25f);
  EXPECT_EQ(dbr(3), 0.0f);
  // Cell 1 by hand: the flow side's wave number (no current here: the linear dispersion root)
  // and the Rayleigh cut.
  const float omega = 6.2831855f / 8.0f;
  const float k = wavenumber(omega, 0.3f, 1.5f, 0.0f, 0.0f);
  EXPECT_NEAR(9.81f * k * std::tanh(k * 1.5f) / (omega * omega), 1.0f, 1e-5f);
  float q = 0, d = 0, r = 0;
  int flag = 0;
  BREAK_QB_DISS(WAVE_HMAX(1.5f, 0.0f, k), 0.8f / 1.4142135f, 0.125f, q, d, flag, r);
  EXPECT_FLOAT_EQ(qb(1), q);
  EXPECT_FLOAT_EQ(dbr(1), r);
  grid = GRID_DATA{};
  flow_time = FLOW_TIME{};
}

}  // namespace
}  // namespace tav::testing
