// The constituent sums of the forcing update on boundaries long enough for a team of threads:
// every cell's level and velocity is the same bits at 1, 2 and 4 threads, and is the sum of its
// own terms in constituent order (the per-cell level functions the coupling uses).
#include <gtest/gtest.h>
#include <omp.h>

#include <cmath>
#include <vector>

#include "boundary/boundary.h"
#include "services/run_records.h"
#include "support/boundaries.h"

namespace tav {
namespace {

using support::add_record;

constexpr int kCells = 3001;  // not a multiple of any team size
constexpr int kCon = 7;

// A value that varies with the cell and the constituent without a pattern a division could hide.
float wiggle(int j, int k, float scale) { return scale * std::sin(0.37f * static_cast<float>(j) + 1.3f * static_cast<float>(k)); }

void fill(Array2<float>& a, float scale, float shift) {
  a.resize(kCells, kCon);
  for (int k = 1; k <= kCon; ++k)
    for (int j = 1; j <= kCells; ++j) a(j, k) = shift + wiggle(j, k, scale);
}

void fill(Array1<float>& a, int n, float base, float step) {
  a.resize(n);
  for (int i = 1; i <= n; ++i) a(i) = base + step * static_cast<float>(i);
}

struct Sums {
  Array1<float> tidal, db, dbw, dbu, dbv;
  bool operator==(const Sums&) const = default;
};

class BoundUpdateThreads : public ::testing::Test {
 protected:
  void SetUp() override {
    support::Pairs pairs(kCells, {1, 1});
    TIDAL_BC& t = add_record<TIDAL_BC>(pairs);
    t.ncon = kCon;
    fill(t.tamp, kCon, 0.1f, 0.05f);
    fill(t.tspeed, kCon, 0.2f, 0.07f);
    fill(t.tphase, kCon, 0.3f, 0.4f);
    fill(t.tnodal, kCon, 0.9f, 0.02f);
    fill(t.teqarg, kCon, 1.0f, 0.6f);
    fill(t.tlag, 0.8f, 0.0f);
    fill(t.wsegrad, kCells, -0.01f, 1e-5f);
    t.wseoffset = 0.1f;
    TIDAL_DB_WSE_BC& d = add_record<TIDAL_DB_WSE_BC>(pairs);
    TIDAL_DB_WSEVEL_BC& v = add_record<TIDAL_DB_WSEVEL_BC>(pairs);
    d.ntdbcon = v.ntdbcon = kCon;
    fill(d.tdbspeed, kCon, 0.25f, 0.05f);
    fill(d.tdbeqarg, kCon, 0.5f, 0.7f);
    fill(d.tdbnodal, kCon, 0.95f, 0.01f);
    v.tdbspeed = d.tdbspeed;
    v.tdbeqarg = d.tdbeqarg;
    v.tdbnodal = d.tdbnodal;
    fill(d.tdbamp, 0.2f, 0.3f);
    fill(d.tdbphase, 3.0f, 3.0f);
    v.tdbamp = d.tdbamp;
    v.tdbphase = d.tdbphase;
    fill(v.tdbuamp, 0.3f, 0.4f);
    fill(v.tdbuphase, 2.0f, 1.0f);
    fill(v.tdbvamp, 0.1f, 0.2f);
    fill(v.tdbvphase, 2.5f, 2.0f);
    v.dbangle = 25.0f;
    d.wseoffset = v.wseoffset = -0.05f;
    for (Array1<float>* a : {&t.wsestart, &d.wsestart, &v.wsestart, &v.ustart, &v.vstart}) fill(*a, kCells, 0.01f, 1e-4f);
    flow_time.timehrs = 7.25f;
    flow_time.hrsofyear = 3000.0;
    flow_time.ramp = 0.6f;
  }
  void TearDown() override {
    bnd = BC_RECORDS{};
    flow_time = FLOW_TIME{};
    omp_set_num_threads(1);
  }
  static Sums run(int threads) {
    omp_set_num_threads(threads);
    BOUND_UPDATE();
    omp_set_num_threads(1);
    return {bnd.tidalbc(1).wsebnd, bnd.tdbwsebc(1).wsebnd, bnd.tdbwsevelbc(1).wsebnd, bnd.tdbwsevelbc(1).ubnd,
            bnd.tdbwsevelbc(1).vbnd};
  }
};

TEST_F(BoundUpdateThreads, SumsAreTheSameBitsAtAnyThreadCount) {
  const Sums one = run(1);
  EXPECT_TRUE(run(2) == one);
  EXPECT_TRUE(run(4) == one);
  // Each cell against its own sum, blended: the levels exactly, the velocities after the turn.
  const float t = flow_time.timehrs, t0 = static_cast<float>(flow_time.hrsofyear), r = flow_time.ramp;
  const float c = std::cos(25.0f * 0.017453292f), s = std::sin(25.0f * 0.017453292f);
  const TIDAL_DB_WSEVEL_BC& v = bnd.tdbwsevelbc(1);
  for (int j = 1; j <= kCells; j += 97) {
    EXPECT_EQ(one.tidal(j), r * TIDAL_LEVEL(bnd.tidalbc(1), j, t, t0) + (1.0f - r) * bnd.tidalbc(1).wsestart(j)) << j;
    EXPECT_EQ(one.db(j), r * TIDAL_DB_LEVEL(bnd.tdbwsebc(1), j, t, t0) + (1.0f - r) * bnd.tdbwsebc(1).wsestart(j)) << j;
    EXPECT_EQ(one.dbw(j), r * TIDAL_DB_LEVEL(v, j, t, t0) + (1.0f - r) * v.wsestart(j)) << j;
    float u = 0.0f, w = 0.0f;
    for (int k = 1; k <= kCon; ++k) {
      const float a = v.tdbspeed(k) * (t + t0) + v.tdbeqarg(k);
      u += v.tdbnodal(k) * std::cos(a - v.tdbuphase(j, k)) * v.tdbuamp(j, k);
      w += v.tdbnodal(k) * std::cos(a - v.tdbvphase(j, k)) * v.tdbvamp(j, k);
    }
    EXPECT_EQ(one.dbu(j), r * (c * u + s * w) + (1.0f - r) * v.ustart(j)) << j;
    EXPECT_EQ(one.dbv(j), r * (-s * u + c * w) + (1.0f - r) * v.vstart(j)) << j;
  }
}

}  // namespace
}  // namespace tav
