// The mean boundary water level at a time: each kind's level, the ramp from the start level, the
// representative cell of a string, and series look-ups that leave the boundary update's window
// indices alone.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "boundary/boundary.h"
#include "services/run_records.h"
#include "steering/steering.h"
#include "support/boundaries.h"

namespace tav {
namespace {

using namespace support;

Pairs pairs(int n) {
  Pairs p;
  for (int i = 1; i <= n; ++i) p.emplace_back(i, 1);
  return p;
}

// Harmonic constituents (no nodal factors or equilibrium arguments), no lag along the string.
TIDAL_BC& tidal(int ncells, float mean, std::vector<float> amp, std::vector<float> speed, std::vector<float> phase) {
  TIDAL_BC& b = add_record<TIDAL_BC>(pairs(ncells));
  b.tidal = false;
  b.wseoffset = mean;
  b.ncon = static_cast<int>(amp.size());
  for (Array1<float>* a : {&b.tamp, &b.tspeed, &b.tphase, &b.tnodal, &b.teqarg}) a->resize(b.ncon);
  b.tlag.resize(ncells, b.ncon);
  b.tlag.fill(0.0f);
  for (int k = 1; k <= b.ncon; ++k) {
    b.tamp(k) = amp[static_cast<size_t>(k - 1)];
    b.tspeed(k) = speed[static_cast<size_t>(k - 1)];
    b.tphase(k) = phase[static_cast<size_t>(k - 1)];
  }
  return b;
}

WSE_BC& wse_constant(int ncells, float level, float offset) {
  WSE_BC& b = add_record<WSE_BC>(pairs(ncells));
  b.wseconst = level;
  b.wseoffset = offset;
  return b;
}

// Hourly series 0..n-1 h of values v(t) (all cells alike for the per-cell kinds: v(t) + 100 q at
// cell q).
template <class Rec>
void set_series(Rec& b, int n, float (*v)(float)) {
  b.nser = n;
  b.tser.resize(n);
  for (int t = 1; t <= n; ++t) b.tser(t) = static_cast<float>(t - 1);
  if constexpr (requires { b.fser; }) {
    b.fser.resize(n);
    for (int t = 1; t <= n; ++t) b.fser(t) = v(b.tser(t));
  } else {
    b.wser.resize(n, b.nbcells);
    for (int q = 1; q <= b.nbcells; ++q)
      for (int t = 1; t <= n; ++t) b.wser(t, q) = v(b.tser(t)) + 100.0f * static_cast<float>(q);
  }
}

float level_at(float seconds) {
  float l = -1.0f;
  BOUNDARY_WSE_AT(seconds, l);
  return l;
}

class BoundaryWse : public ::testing::Test {
 protected:
  void SetUp() override {
    bnd = BC_RECORDS{};
    flow_time = FLOW_TIME{};
    flow_time.ramp = 1.0f;
  }
  void TearDown() override {
    bnd = BC_RECORDS{};
    flow_time = FLOW_TIME{};
  }
};

TEST_F(BoundaryWse, LevelsOfTheExampleBoundaries) {
  EXPECT_EQ(level_at(3600.0f), 0.0f);  // no water-level boundary

  // Flux, cross-shore and nested boundaries take no part.
  add_record<FLUX_BC>(pairs(3));
  add_record<CROSS_SHORE_BC>(pairs(3));
  add_record<NEST_WSE_BC>(pairs(3)).wsestart.fill(7.0f);
  EXPECT_EQ(level_at(3600.0f), 0.0f);

  tidal(4, 0.1f, {1.0f}, {0.5f}, {0.0f});
  EXPECT_NEAR(level_at(3600.0f), 0.9776f, 1e-4f);  // 0.1 + cos(0.5)

  // Ramp 0.25 from 0.2 m at the representative cell (the second of four).
  flow_time.ramp = 0.25f;
  bnd.tidalbc(1).wsestart.fill(9.0f);
  bnd.tidalbc(1).wsestart(2) = 0.2f;
  EXPECT_NEAR(level_at(3600.0f), 0.3944f, 1e-4f);

  bnd = BC_RECORDS{};
  flow_time.ramp = 1.0f;
  wse_constant(3, 1.0f, 0.0f);
  tidal(3, 2.0f, {}, {}, {});  // no constituents: the mean
  EXPECT_NEAR(level_at(0.0f), 1.5f, 1e-6f);

  bnd = BC_RECORDS{};
  wse_constant(2, 0.5f, 0.1f);  // no series: constant plus offset
  EXPECT_NEAR(level_at(50000.0f), 0.6f, 1e-6f);
}

// M2 at its speed of 28.984104 degrees per hour: a trough at half a period, a crest at one.
TEST_F(BoundaryWse, M2TroughAndCrest) {
  tidal(5, 0.1f, {1.0f}, {0.5058680f}, {0.0f});
  EXPECT_NEAR(level_at(6.21030f * 3600.0f), -0.9f, 1e-4f);
  EXPECT_NEAR(level_at(12.42060f * 3600.0f), 1.1f, 1e-4f);
}

// The representative cell is n / 2 of the string (one-cell strings use their cell) for every
// kind that has per-cell values: its start level, its series column, its constituents.
TEST_F(BoundaryWse, RepresentativeCellOfEachKind) {
  struct Case {
    int n, q;
  } cases[] = {{5, 2}, {4, 2}, {7, 3}, {1, 1}, {2, 1}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.n);
    auto starts = [&](Array1<float>& s) {
      for (int j = 1; j <= k.n; ++j) s(j) = 10.0f * static_cast<float>(j);
    };
    // Ramp 0: the start level of the cell.
    bnd = BC_RECORDS{};
    flow_time.ramp = 0.0f;
    starts(tidal(k.n, 0.0f, {}, {}, {}).wsestart);
    EXPECT_EQ(level_at(0.0f), 10.0f * static_cast<float>(k.q));
    bnd = BC_RECORDS{};
    starts(add_record<TIDAL_DB_WSEVEL_BC>(pairs(k.n)).wsestart);
    EXPECT_EQ(level_at(0.0f), 10.0f * static_cast<float>(k.q));

    // Ramp 1: the cell's own column or constituents.
    flow_time.ramp = 1.0f;
    bnd = BC_RECORDS{};
    set_series(add_record<MULTI_WSE_BC>(pairs(k.n)), 1, [](float) { return 0.0f; });
    EXPECT_EQ(level_at(0.0f), 100.0f * static_cast<float>(k.q));
    bnd = BC_RECORDS{};
    set_series(add_record<MULTI_WSEVEL_BC>(pairs(k.n)), 1, [](float) { return 0.0f; });
    EXPECT_EQ(level_at(0.0f), 100.0f * static_cast<float>(k.q));
    for (int kind : {9, 10}) {
      bnd = BC_RECORDS{};
      auto fill = [&](auto& b) {
        b.wseoffset = 0.5f;
        b.ntdbcon = 2;
        b.tdbspeed.resize(2);
        b.tdbspeed.fill(0.0f);
        b.tdbnodal.resize(2);
        b.tdbnodal.fill(1.0f);
        b.tdbeqarg.resize(2);
        b.tdbeqarg.fill(0.0f);
        b.tdbamp.resize(k.n, 2);
        b.tdbphase.resize(k.n, 2);
        for (int j = 1; j <= k.n; ++j) {
          b.tdbamp(j, 1) = static_cast<float>(j);
          b.tdbamp(j, 2) = 2.0f * static_cast<float>(j);
          b.tdbphase(j, 2) = 3.1415927f;  // cos = -1
        }
      };
      if (kind == 9) fill(add_record<TIDAL_DB_WSE_BC>(pairs(k.n)));
      else fill(add_record<TIDAL_DB_WSEVEL_BC>(pairs(k.n)));
      EXPECT_NEAR(level_at(0.0f), 0.5f - static_cast<float>(k.q), 1e-5f) << kind;
    }
  }
}

// The level of each kind is the one the boundary update forces at the representative cell, at
// the flow time and ramp: tidal constituents with nodal factors, equilibrium arguments, the hours
// from 1 January of the start year, the phase taken off and the lag along the string; harmonic
// ones on flow time alone; the gradient addition; database constituents likewise. Asked for
// alone, each record gives its own forced level; all together, their mean.
TEST_F(BoundaryWse, LevelsAreTheOnesTheBoundaryUpdateForces) {
  flow_time.hrsofyear = 4000.0;
  flow_time.timehrs = 7.25f;
  flow_time.ramp = 0.6f;
  auto lag_and_gradient = [](TIDAL_BC& b) {
    for (int j = 1; j <= b.nbcells; ++j) {
      b.wsestart(j) = 0.05f * static_cast<float>(j);
      b.wsegrad(j) = 0.01f * static_cast<float>(j);
      for (int k = 1; k <= b.ncon; ++k) b.tlag(j, k) = 0.1f * static_cast<float>(j + k);
    }
  };
  TIDAL_BC& tide = tidal(5, 0.2f, {0.8f, 0.3f}, {0.5058680f, 0.5235988f}, {1.1f, -0.4f});
  tide.tidal = true;
  tide.tnodal(1) = 0.97f;
  tide.tnodal(2) = 1.02f;
  tide.teqarg(1) = 2.3f;
  tide.teqarg(2) = 0.7f;
  lag_and_gradient(tide);
  lag_and_gradient(tidal(4, -0.1f, {0.5f}, {0.2624735f}, {0.9f}));  // harmonic
  WSE_BC& w = wse_constant(3, 0.4f, 0.1f);
  w.wsegrad(1) = 0.02f;
  auto database = [](auto& b) {
    b.wseoffset = 0.3f;
    b.ntdbcon = 2;
    for (Array1<float>* a : {&b.tdbspeed, &b.tdbnodal, &b.tdbeqarg}) a->resize(2);
    b.tdbspeed(1) = 0.5058680f;
    b.tdbspeed(2) = 0.2625161f;
    b.tdbnodal(1) = 1.03f;
    b.tdbnodal(2) = 0.9f;
    b.tdbeqarg(1) = 0.2f;
    b.tdbeqarg(2) = 4.1f;
    b.tdbamp.resize(b.nbcells, 2);
    b.tdbphase.resize(b.nbcells, 2);
    for (int j = 1; j <= b.nbcells; ++j)
      for (int k = 1; k <= 2; ++k) {
        b.tdbamp(j, k) = 0.4f + 0.1f * static_cast<float>(j) / static_cast<float>(k);
        b.tdbphase(j, k) = 0.3f * static_cast<float>(j * k);
      }
  };
  database(add_record<TIDAL_DB_WSE_BC>(pairs(6)));
  TIDAL_DB_WSEVEL_BC& dv = add_record<TIDAL_DB_WSEVEL_BC>(pairs(3));
  database(dv);
  for (Array2<float>* a : {&dv.tdbuamp, &dv.tdbvamp, &dv.tdbuphase, &dv.tdbvphase}) {
    a->resize(3, 2);
    a->fill(0.0f);
  }
  // Multi-level series with their datum offsets, which the forced level includes.
  MULTI_WSE_BC& mw = add_record<MULTI_WSE_BC>(pairs(5));
  set_series(mw, 12, [](float t) { return 0.03f * t * t; });
  mw.wseoffset = 0.35f;
  mw.wsestart.fill(0.02f);
  MULTI_WSEVEL_BC& mv = add_record<MULTI_WSEVEL_BC>(pairs(4));
  set_series(mv, 12, [](float t) { return -0.2f * t; });
  mv.user = mv.wser;
  mv.vser = mv.wser;
  mv.wseoffset = -0.45f;

  const BC_RECORDS all = bnd;
  BOUND_UPDATE();
  const float forced[] = {bnd.tidalbc(1).wsebnd(2),      bnd.tidalbc(2).wsebnd(2),        bnd.wsebc(1).wsebnd(1),
                          bnd.tdbwsebc(1).wsebnd(3),     bnd.tdbwsevelbc(1).wsebnd(1),    bnd.multiwsebc(1).wsebnd(2),
                          bnd.multiwsevelbc(1).wsebnd(2)};
  // Each record alone: its own forced level, bit for bit.
  for (int kind = 0; kind < 7; ++kind) {
    SCOPED_TRACE(kind);
    bnd = all;
    if (kind != 0) bnd.ntidal = 0;
    if (kind == 0) bnd.ntidal = 1;
    if (kind == 1) {
      bnd.ntidal = 2;
      bnd.tidalbc(1).nbcells = 0;  // left out: no cell
    }
    if (kind != 2) bnd.nwse = 0;
    if (kind != 3) bnd.ntdbwse = 0;
    if (kind != 4) bnd.ntdbwsevel = 0;
    if (kind != 5) bnd.nmultiwse = 0;
    if (kind != 6) bnd.nmultiwsevel = 0;
    EXPECT_EQ(level_at(7.25f * 3600.0f), forced[kind]);
  }
  // All of them: the mean. The tide is not what the old sum gave (phase added, no nodal factor).
  bnd = all;
  float mean = 0.0f;
  for (float f : forced) mean += f;
  mean /= 7.0f;
  EXPECT_NEAR(level_at(7.25f * 3600.0f), mean, 1e-6f);
}

// Series: three-point windows from a copy of the window index. Asking far ahead of the flow time
// leaves every record's index where the boundary update put it.
TEST_F(BoundaryWse, SeriesAheadOfTheFlowTimeLeaveTheWindowIndices) {
  set_series(wse_constant(3, 0.0f, 0.25f), 12, [](float t) { return 0.1f * t * t; });
  set_series(add_record<MULTI_WSE_BC>(pairs(3)), 12, [](float t) { return 0.5f * t; });
  set_series(add_record<MULTI_WSEVEL_BC>(pairs(3)), 12, [](float t) { return -t; });
  for (int* iser : {&bnd.wsebc(1).iser, &bnd.multiwsebc(1).iser, &bnd.multiwsevelbc(1).iser}) *iser = 2;

  // At 8.5 h: 0.1 t^2 + 0.25 exactly on three points; 0.5 t + 100; -t + 100 (cell 1 of 3).
  const float t = 8.5f;
  const float expect = ((0.1f * t * t + 0.25f) + (0.5f * t + 100.0f) + (-t + 100.0f)) / 3.0f;
  EXPECT_NEAR(level_at(t * 3600.0f), expect, 1e-4f);
  EXPECT_EQ(bnd.wsebc(1).iser, 2);
  EXPECT_EQ(bnd.multiwsebc(1).iser, 2);
  EXPECT_EQ(bnd.multiwsevelbc(1).iser, 2);
  // Beyond the last time: the last values.
  EXPECT_NEAR(level_at(100.0f * 3600.0f), ((12.1f + 0.25f) + (5.5f + 100.0f) + (-11.0f + 100.0f)) / 3.0f, 1e-4f);
  EXPECT_EQ(bnd.wsebc(1).iser, 2);
}

}  // namespace
}  // namespace tav
