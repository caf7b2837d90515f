// The forcing update: each kind's current values at the flow time and ramp, on records filled by
// hand (nested records read a one-node ADCIRC parent written by the test).
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "flow_fixture.h"
#include "hydro/hydro.h"
#include "support/cards.h"
#include "support/scratch.h"

namespace tav::testing_boundary {
namespace {

// Target values worked out in the tests are compared with what BOUND_UPDATE leaves in the global
// boundary records. A test adds records to bnd, fills their series, constituents or parent links,
// sets flow_time and runs the update, mostly through at(), then reads back wsebnd, ubnd, vbnd,
// qcur or the look-up position iser. Because bnd outlives a test, TearDown empties it. SetUp
// leaves the ramp at 1, where targets come out unblended. at() does not touch hrsofyear, so tests
// whose result depends on the start hours set it before the update.
class BoundUpdate : public ::testing::Test {
 protected:
  void SetUp() override {
    make_uniform_cart(4, 3, 10.0f);
    flow_on_grid(2.0f);
    flow_time.ramp = 1.0f;
  }
  void TearDown() override { bnd = BC_RECORDS{}; }
  static void at(float t, float r) {
    flow_time.timehrs = t;
    flow_time.ramp = r;
    BOUND_UPDATE();
  }
};

// The array takes the length of the list, and element i, counted from 1, receives list entry i -
// 1.
void set(Array1<float>& a, const std::vector<float>& v) {
  a.resize(static_cast<int>(v.size()));
  for (int i = 1; i <= a.size(); ++i) a(i) = v[static_cast<size_t>(i - 1)];
}

// (series time, cell) table with column j = g(t) * (j + 1).
Array2<float> table(const std::vector<float>& t, int ncells, float (*g)(float)) {
  Array2<float> a(static_cast<int>(t.size()), ncells);
  // Columns 1, 2, 3 carry 2g, 3g, 4g, so a value taken from the wrong cell's column cannot pass.
  for (int i = 1; i <= a.size1(); ++i)
    for (int j = 1; j <= ncells; ++j) a(i, j) = g(t[static_cast<size_t>(i - 1)]) * static_cast<float>(j + 1);
  return a;
}

// Its minimum is about 1.17, near t = 1.67, so tolerances scaled by the value stay positive.
float quadratic(float t) { return 0.3f * t * t - t + 2.0f; }

TEST_F(BoundUpdate, SeriesOfEveryKindAtTheFlowTime) {
  const std::vector<float> times = {0, 1, 2, 3, 4, 5, 6};
  std::vector<float> q;
  for (float t : times) q.push_back(quadratic(t));
  FLUX_BC& fl = add_record<FLUX_BC>(column(1, 1, 2, W));
  set(fl.tser, times);
  set(fl.fser, q);
  fl.nser = 7;
  // Only the flux record sets its order. The other three keep their default, which must also
  // reproduce a quadratic for the checks below to hold.
  fl.tintorder = 2;
  WSE_BC& ws = add_record<WSE_BC>(row(3, 1, 4, N));
  set(ws.tser, times);
  set(ws.fser, q);
  ws.nser = 7;
  ws.wseoffset = 0.25f;
  // One cell alone gets a gradient, so cell 1 shows the plain offset and cell 4 the offset with
  // its own correction.
  ws.wsegrad(4) = -0.125f;
  MULTI_WSE_BC& mw = add_record<MULTI_WSE_BC>(column(4, 1, 3, E));
  set(mw.tser, times);
  mw.nser = 7;
  mw.wser = table(times, 3, quadratic);
  mw.wseoffset = 0.5f;
  MULTI_WSEVEL_BC& mv = add_record<MULTI_WSEVEL_BC>(row(1, 1, 2, S));
  set(mv.tser, times);
  mv.nser = 7;
  mv.wser = table(times, 2, quadratic);
  mv.user = table(times, 2, [](float t) { return 0.1f * t; });
  mv.vser = table(times, 2, [](float t) { return -0.2f * t * t; });
  mv.wseoffset = 1.0f;
  // The times rise from the first point into the last interval. At 2.5 the quadratic is 1.375, so
  // ws holds 1.625 at cell 1 and 1.5 at cell 4, and mw holds 4 x 1.375 + 0.5 = 6 at cell 3.
  for (float t : {0.0f, 0.5f, 2.5f, 4.2f, 5.99f}) {
    at(t, 1.0f);
    const float g = quadratic(t);
    // Order 2 reproduces a quadratic to rounding.
    EXPECT_NEAR(fl.qcur, g, 1e-6f * g) << t;
    EXPECT_NEAR(ws.wsebnd(1), g + 0.25f, 1e-6f * g) << t;
    EXPECT_NEAR(ws.wsebnd(4), g + 0.25f - 0.125f, 1e-6f * g) << t;
    for (int j = 1; j <= 3; ++j) EXPECT_NEAR(mw.wsebnd(j), g * (j + 1) + 0.5f, 2e-6f * g * (j + 1)) << t;
    for (int j = 1; j <= 2; ++j) {
      EXPECT_NEAR(mv.wsebnd(j), g * (j + 1) + 1.0f, 2e-6f * g * (j + 1)) << t;
      // The offset is a level datum: the velocities do not carry it.
      EXPECT_NEAR(mv.ubnd(j), 0.1f * t * (j + 1), 1e-6f) << t;
      EXPECT_NEAR(mv.vbnd(j), -0.2f * t * t * (j + 1), 1e-5f) << t;
    }
  }
  // The look-up position moved forward with the time and is kept for the next step.
  EXPECT_EQ(ws.iser, 5);
  // Position 5 is 7 - 2: an order 2 fit from there uses points 5 to 7, times 4 to 6, the last
  // window that fits the series.
  EXPECT_EQ(mw.iser, 5);
}

TEST_F(BoundUpdate, SeriesEndsAreHeldAndOnePointIsConstant) {
  struct Case {
    const char* what;
    std::vector<float> t, f;
    int order;
    std::vector<std::pair<float, float>> expect;  // time, level
  };
  // Two cases ask for a higher order than their points can carry: order 2 on one point, and order
  // 3, which needs four, on three. In the linear case both times give 2.5: halfway from 1 to 4,
  // and three quarters of the way from 4 down to 2.
  const std::vector<Case> cases = {
      {"one point", {2.0f}, {0.7f}, 2, {{0.0f, 0.7f}, {2.0f, 0.7f}, {50.0f, 0.7f}}},
      {"before the first time", {1, 2, 3}, {1, 4, 2}, 2, {{0.0f, 1.0f}, {0.999f, 1.0f}}},
      {"after the last time", {1, 2, 3}, {1, 4, 2}, 3, {{3.001f, 2.0f}, {100.0f, 2.0f}}},
      {"linear in between", {1, 2, 3}, {1, 4, 2}, 1, {{1.5f, 2.5f}, {2.75f, 2.5f}}},
  };
  for (const Case& c : cases) {
    // Fresh records for every case, so no look-up position or series carries over from the one
    // before.
    bnd = BC_RECORDS{};
    WSE_BC& w = add_record<WSE_BC>(row(1, 1, 2, S));
    FLUX_BC& f = add_record<FLUX_BC>(column(1, 1, 2, W));
    set(w.tser, c.t);
    set(w.fser, c.f);
    w.nser = static_cast<int>(c.t.size());
    w.tintorder = c.order;
    f.tser = w.tser;
    f.fser = w.fser;
    f.nser = w.nser;
    f.tintorder = c.order;
    for (const auto& [t, v] : c.expect) {
      at(t, 1.0f);
      // With no offset and a ramp of 1, a level and a discharge on the same series must agree.
      EXPECT_FLOAT_EQ(w.wsebnd(2), v) << c.what << " t=" << t;
      EXPECT_FLOAT_EQ(f.qcur, v) << c.what << " t=" << t;
    }
  }
  // Without a series the constant level, plus the offset, at every cell.
  bnd = BC_RECORDS{};
  WSE_BC& w = add_record<WSE_BC>(row(1, 1, 3, S));
  w.wseconst = 1.5f;
  w.wseoffset = -0.25f;
  at(7.0f, 1.0f);
  // 1.5 - 0.25 is exact in binary, so exact equality is fair here.
  for (int j = 1; j <= 3; ++j) EXPECT_EQ(w.wsebnd(j), 1.25f);
}

// A level or velocity is ramp x target + (1 - ramp) x start value. The discharge has no start
// value and simply scales with the ramp.
TEST_F(BoundUpdate, RampBlendsFromTheStartValues) {
  FLUX_BC& fl = add_record<FLUX_BC>(column(1, 1, 2, W));
  fl.qsource = 1;
  fl.qconst = 80.0f;
  TIDAL_BC& td = add_record<TIDAL_BC>(row(3, 1, 4, N));
  // The plain harmonic form uses no nodal factor or equilibrium argument, so neither is filled.
  td.tidal = false;
  td.ncon = 1;
  set(td.tamp, {0.5f});
  set(td.tspeed, {0.5f});
  set(td.tphase, {0.0f});
  td.tlag.resize(4, 1);
  td.tlag.fill(0.0f);
  WSE_BC& ws = add_record<WSE_BC>(row(1, 2, 3, S));
  ws.wseconst = 1.0f;
  MULTI_WSEVEL_BC& mv = add_record<MULTI_WSEVEL_BC>(column(4, 1, 2, E));
  set(mv.tser, {0.0f});
  // A series of one point holds its value at all times, which makes 2 the target of the level and
  // both velocities.
  mv.nser = 1;
  mv.wser = Array2<float>(1, 2);
  mv.wser.fill(2.0f);
  mv.user = mv.wser;
  mv.vser = mv.wser;
  TIDAL_DB_WSE_BC& db = add_record<TIDAL_DB_WSE_BC>(column(1, 3, 3, W));
  // No constituents are given, so this record's target is the offset alone.
  db.wseoffset = 0.75f;
  // Every start value distinct from its target.
  for (Array1<float>* a : {&td.wsestart, &ws.wsestart, &mv.wsestart, &mv.ustart, &mv.vstart, &db.wsestart}) a->fill(-0.3f);
  // At ramp 0 the start values must come back bit for bit, with nothing of the target mixed in.
  at(1.0f, 0.0f);
  EXPECT_EQ(fl.qcur, 0.0f);
  for (const Array1<float>* a : {&td.wsebnd, &ws.wsebnd, &mv.wsebnd, &mv.ubnd, &mv.vbnd, &db.wsebnd})
    for (float x : *a) EXPECT_EQ(x, -0.3f);
  // A quarter of the way: the discharge is 0.25 x 80 = 20, the constant level 0.25 - 0.225 = 0.025
  // and the velocity 0.5 - 0.225 = 0.275.
  at(1.0f, 0.25f);
  EXPECT_FLOAT_EQ(fl.qcur, 20.0f);
  EXPECT_FLOAT_EQ(ws.wsebnd(1), 0.25f * 1.0f + 0.75f * -0.3f);
  EXPECT_FLOAT_EQ(mv.ubnd(2), 0.25f * 2.0f + 0.75f * -0.3f);
  at(1.0f, 1.0f);
  EXPECT_EQ(fl.qcur, 80.0f);
  EXPECT_EQ(ws.wsebnd(2), 1.0f);
  EXPECT_EQ(mv.vbnd(1), 2.0f);
  EXPECT_EQ(db.wsebnd(1), 0.75f);
  EXPECT_EQ(td.wsebnd(3), 0.5f * std::cos(0.5f * 1.0f));
}

TEST_F(BoundUpdate, HarmonicIgnoresTheStartDateTidalShiftsWithIt) {
  add_record<TIDAL_BC>(row(3, 1, 3, N));
  add_record<TIDAL_BC>(row(1, 1, 3, S));
  // The references are taken after both records are in, so they do not rely on the first staying
  // in place while the second is added.
  TIDAL_BC& h = bnd.tidalbc(1);
  TIDAL_BC& t = bnd.tidalbc(2);
  TIDAL_BC* recs[2] = {&h, &t};
  for (TIDAL_BC* b : recs) {
    b->ncon = 2;
    set(b->tamp, {0.5f, 0.2f});
    set(b->tspeed, {0.50586805f, 0.2625161f});
    set(b->tphase, {0.3f, 1.1f});
    set(b->tnodal, {0.97f, 1.1f});
    set(b->teqarg, {2.0f, 0.4f});
    b->tlag.resize(3, 2);
    for (int j = 1; j <= 3; ++j)
      for (int k = 1; k <= 2; ++k) b->tlag(j, k) = 0.01f * j * k;
    b->wseoffset = 0.1f;
  }
  h.tidal = false;
  const float time = 5.5f;
  // Sums in single precision, offset first and then the constituents in order, because the
  // comparisons below are exact and another order could round differently.
  auto expected = [&](const TIDAL_BC& b, int j, float t0) {
    float s = b.wseoffset;
    for (int k = 1; k <= 2; ++k)
      s += b.tidal ? b.tnodal(k) * b.tamp(k) * std::cos(b.tspeed(k) * (time + t0) + b.teqarg(k) - b.tphase(k) + b.tlag(j, k))
                   : b.tamp(k) * std::cos(b.tspeed(k) * time - b.tphase(k) + b.tlag(j, k));
    return s;
  };
  std::vector<float> harmonic, tidal;
  // The second start is 1086.5 hours, which single precision holds exactly, so the cast below
  // loses nothing.
  for (double hours : {0.0, 24.0 * 45.0 + 6.5}) {
    flow_time.hrsofyear = hours;
    at(time, 1.0f);
    for (int j = 1; j <= 3; ++j) {
      EXPECT_EQ(h.wsebnd(j), expected(h, j, 0.0f));
      EXPECT_EQ(t.wsebnd(j), expected(t, j, static_cast<float>(hours)));
    }
    harmonic.push_back(h.wsebnd(2));
    tidal.push_back(t.wsebnd(2));
  }
  EXPECT_EQ(harmonic[0], harmonic[1]);
  // Without this check the test would also pass if the start hours had no effect on either record.
  EXPECT_GT(std::fabs(tidal[0] - tidal[1]), 0.01f);
}

TEST_F(BoundUpdate, TidalPhaseCountsFromTheExactStartTime) {
  // 2013-01-15 06:30 is 14 days and 6.5 hours into the year. As a single-precision day number it
  // would read 06:28:07.5, a 1.9-minute shift of every tidal phase.
  HYDRO_DEFAULT();
  EXPECT_TRUE(feed_cards("STARTING_DATE_TIME 2013-01-15 06:30:00\n", HYDRO_CARDS).empty());
  EXPECT_EQ(flow_time.hrsofyear, 14.0 * 24.0 + 6.5);
  TIDAL_BC& t = add_record<TIDAL_BC>(row(3, 1, 3, N));
  t.ncon = 1;
  // Degrees per hour become radians per hour. At about 0.506 rad/h, a start time 112.5 s (0.03125
  // h) off would turn the phase by about 0.016 rad, far more than the exact comparison below lets
  // through.
  const float m2 = 28.9841042f * 0.017453292f;
  set(t.tamp, {1.0f});
  set(t.tspeed, {m2});
  set(t.tphase, {0.0f});
  set(t.tnodal, {1.0f});
  set(t.teqarg, {0.0f});
  t.tlag.resize(3, 1);
  t.tlag.fill(0.0f);
  // HYDRO_DEFAULT ran after SetUp, so the ramp and the time are set again here.
  flow_time.ramp = 1.0f;
  flow_time.timehrs = 0.0f;
  BOUND_UPDATE();
  // Unit amplitude and nodal factor with zero phase, argument and lag leave the bare cosine at
  // 342.5 hours.
  EXPECT_EQ(t.wsebnd(1), std::cos(m2 * (0.0f + 342.5f)));
}

// An empty constituent sum adds nothing: each cell keeps the offset plus its own gradient, if it
// has one.
TEST_F(BoundUpdate, ConstituentsAbsentHoldTheOffset) {
  TIDAL_BC& t = add_record<TIDAL_BC>(row(3, 1, 3, N));
  t.wseoffset = 0.3f;
  set(t.wsegrad, {0.0f, 0.1f, -0.2f});
  TIDAL_DB_WSE_BC& d = add_record<TIDAL_DB_WSE_BC>(row(1, 1, 3, S));
  d.wseoffset = -0.4f;
  at(12.0f, 1.0f);
  EXPECT_EQ(t.wsebnd(1), 0.3f);
  EXPECT_EQ(t.wsebnd(2), 0.3f + 0.1f);
  EXPECT_EQ(t.wsebnd(3), 0.3f - 0.2f);
  for (float x : d.wsebnd) EXPECT_EQ(x, -0.4f);
}

TEST_F(BoundUpdate, DatabaseVelocitiesTurnIntoGridAxes) {
  TIDAL_DB_WSE_BC& lv = add_record<TIDAL_DB_WSE_BC>(row(3, 1, 2, N));
  TIDAL_DB_WSEVEL_BC& b = add_record<TIDAL_DB_WSEVEL_BC>(row(1, 1, 2, S));
  // Two constituents: the first at phase 0 now, the second a quarter period later at cell 2.
  lv.ntdbcon = b.ntdbcon = 2;
  set(lv.tdbspeed, {0.0f, 0.5f});
  set(lv.tdbeqarg, {0.0f, 0.25f});
  set(lv.tdbnodal, {1.0f, 0.9f});
  b.tdbspeed = lv.tdbspeed;
  b.tdbeqarg = lv.tdbeqarg;
  b.tdbnodal = lv.tdbnodal;
  // Rows are cells and columns are constituents. Everything starts at zero, so a cell gets only
  // the terms set below.
  for (Array2<float>* a : {&lv.tdbamp, &lv.tdbphase, &b.tdbamp, &b.tdbphase, &b.tdbuamp, &b.tdbuphase, &b.tdbvamp,
                           &b.tdbvphase}) {
    a->resize(2, 2);
    a->fill(0.0f);
  }
  lv.tdbamp(1, 1) = b.tdbamp(1, 1) = 0.4f;
  lv.tdbamp(2, 2) = b.tdbamp(2, 2) = 0.2f;
  lv.tdbphase(2, 2) = b.tdbphase(2, 2) = 0.5f;
  // The first constituent has zero speed and argument and a nodal factor of 1, so its cosine is 1
  // at any time and the velocities are plain unit vectors.
  b.tdbuamp(1, 1) = 1.0f;  // (1, 0) at cell 1
  b.tdbvamp(2, 1) = 1.0f;  // (0, 1) at cell 2
  lv.wseoffset = b.wseoffset = 0.05f;
  flow_time.hrsofyear = 10.0;
  struct Case {
    float angle, u1, v1, u2, v2;
  };
  // The turn is u = cos(a) U + sin(a) V, v = -sin(a) U + cos(a) V. At 90 degrees (1, 0) becomes
  // (0, -1) and (0, 1) becomes (1, 0).
  for (const Case& c : {Case{0.0f, 1, 0, 0, 1}, Case{90.0f, 0, -1, 1, 0}, Case{-90.0f, 0, 1, -1, 0}}) {
    b.dbangle = c.angle;
    at(2.0f, 1.0f);
    EXPECT_NEAR(b.ubnd(1), c.u1, 1e-6f) << c.angle;
    EXPECT_NEAR(b.vbnd(1), c.v1, 1e-6f) << c.angle;
    EXPECT_NEAR(b.ubnd(2), c.u2, 1e-6f) << c.angle;
    EXPECT_NEAR(b.vbnd(2), c.v2, 1e-6f) << c.angle;
  }
  // Levels: offset + f amp cos(speed (t + t0) + eqarg - phase), the database's own start hours.
  const float a2 = 0.5f * (2.0f + 10.0f) + 0.25f;
  EXPECT_FLOAT_EQ(lv.wsebnd(1), 0.05f + 0.4f);
  // The argument is 0.5 x 12 + 0.25 = 6.25, less the phase 5.75, which gives a level of about
  // 0.205.
  EXPECT_FLOAT_EQ(lv.wsebnd(2), 0.05f + 0.2f * 0.9f * std::cos(a2 - 0.5f));
  EXPECT_FLOAT_EQ(b.wsebnd(2), lv.wsebnd(2));
}

// A nested record's windows and its stencil: every cell takes parent point 1.
template <class Rec>
void nest_on_point_one(Rec& b) {
  // The record must already have its cells, since nbcells sizes every array here.
  const int n = b.nbcells;
  b.npinterp = 3;
  b.intpidx = Array2<int>(n, 4);
  b.intpidx.fill(0);
  b.intpwts = Array2<float>(n, 3);
  b.intpwts.fill(0.0f);
  for (int j = 1; j <= n; ++j) {
    b.intpidx(j, 1) = b.intpidx(j, 2) = 1;
    b.intpwts(j, 1) = 1.0f;
  }
  // A fit of order n needs n + 1 points in time, hence the window length.
  b.tcoef = b.wsewintime = Array1<float>(b.tintorder + 1);
  b.wsewin = Array2<float>(n, b.tintorder + 1);
  // Only record types with velocity windows take this branch; for a level-only record it is not
  // compiled.
  if constexpr (requires { b.uwin; }) {
    b.veltcoef = b.velwintime = Array1<float>(b.veltintorder + 1);
    b.uwin = b.vwin = Array2<float>(n, b.veltintorder + 1);
  }
}

TEST_F(BoundUpdate, NestedLevelsFollowTheParentVelocitiesRamp) {
  // A one-node ADCIRC parent at rest: level 0.4 m, velocity (1, -2) m/s, hourly records.
  support::ScratchDir dir("nest_update");
  PARENT_REC_ADD();
  PARENT_REC& p = bnd.parentrec(1);
  // Both hourly records hold the same values, so interpolation in time cannot change the result.
  // The times are in seconds, and time_scale turns them into hours.
  p.wse_file = dir.write("fort.63", "t\nh\n0.0 1\n1 0.4\n3600.0 2\n1 0.4\n");
  p.vel_file = dir.write("fort.64", "t\nh\n0.0 1\n1 1.0 -2.0\n3600.0 2\n1 1.0 -2.0\n");
  p.has_velocity = true;
  p.npoints = 1;
  p.time_scale = 1.0f / 3600.0f;
  p.time_offset = 0.0f;
  p.wse_times = p.vel_times = Array1<float>(2);
  p.wse_values = p.u_values = p.v_values = Array2<float>(1, 2);
  NEST_WSE_BC& lw = add_record<NEST_WSE_BC>(row(3, 1, 2, N));
  NEST_WSEVEL_BC& lv = add_record<NEST_WSEVEL_BC>(row(1, 1, 2, S));
  lw.parent = lv.parent = 1;
  nest_on_point_one(lw);
  nest_on_point_one(lv);
  lw.wsestart.fill(0.1f);
  lv.wsestart.fill(0.1f);
  lv.ustart.fill(0.2f);
  at(0.5f, 0.25f);
  EXPECT_FLOAT_EQ(lw.wsebnd(1), 0.25f * 0.4f + 0.75f * 0.1f);
  // The start level 0.1 and the ramp 0.25 leave no trace: a nested record with velocities takes
  // the parent level unblended, while its velocities are ramped.
  EXPECT_EQ(lv.wsebnd(2), 0.4f);  // from the first step on
  EXPECT_FLOAT_EQ(lv.ubnd(1), 0.25f * 1.0f + 0.75f * 0.2f);
  EXPECT_FLOAT_EQ(lv.vbnd(2), 0.25f * -2.0f);
  // A record whose parent is not among the parents still blends what it holds.
  lw.parent = 0;
  // The last update left its blended 0.175 in wsebnd, so the level is filled again to give the
  // blend a known input: 0.2 + 0.05 = 0.25.
  lw.wsebnd.fill(0.4f);
  at(0.5f, 0.5f);
  EXPECT_FLOAT_EQ(lw.wsebnd(1), 0.5f * 0.4f + 0.5f * 0.1f);
}

TEST_F(BoundUpdate, RecordWithoutPairsStillAdvancesItsSeries) {
  WSE_BC& w = add_record<WSE_BC>({});
  set(w.tser, {0, 1, 2, 3, 4});
  set(w.fser, {0, 1, 2, 3, 4});
  w.nser = 5;
  MULTI_WSE_BC& m = add_record<MULTI_WSE_BC>({});
  m.tser = w.tser;
  m.nser = 5;
  // Five times but no cells: the update has no column to read, yet the look-up must still move.
  m.wser = Array2<float>(5, 0);
  at(3.5f, 1.0f);
  // Points 3 to 5, times 2 to 4, surround 3.5.
  EXPECT_EQ(w.iser, 3);
  EXPECT_EQ(m.iser, 3);
}

}  // namespace
}  // namespace tav::testing_boundary
