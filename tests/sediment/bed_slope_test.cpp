// The bed slope in sediment transport: the bed-load diffusion (its face rules, the hard bottom and
// the balance of what it moves), Dey's correction of the hiding factor and Bailard's correction of
// the capacity, on Cartesian, telescoping and mesh grids and at several thread counts.
#include <gtest/gtest.h>
#include <omp.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "boundary/boundary_records.h"
#include "grid/grid.h"
#include "hydro/flow_state.h"
#include "hydro/friction.h"
#include "hydro/linsys.h"
#include "numerics/intp_lib.h"
#include "sediment/sediment.h"
#include "support/grids.h"
#include "support/tel_fixtures.h"

namespace tav {
namespace {

constexpr float kTan32 = 0.624869f;

// The sediment and flow state of the grid in hand: nsed classes, all wet, water 1 m deep running
// at 1 m/s along x, everything in bed load (rsk 0) at a concentration that varies from cell to
// cell, a bed of the step's start tilted and rippled, no hard bottom, no boundary strings.
void slope_state(int nsed) {
  support::numerics_state();
  LINSYS_ALLOC(grid.ncellsD, grid.nmaxfaces);
  bnd = BC_RECORDS{};
  sedpar = SED_PARAMS{};
  sedpar.nsed = nsed;
  sedpar.REPOSE_ANGLE = kTan32;
  sedstate = SED_STATE{};
  SED_STATE& s = sedstate;
  const int nd = grid.ncellsD;
  for (Array2<float>* a : {&s.bslopek, &s.Sb, &s.rsk, &s.Ctk, &s.CtstarP, &s.varsigma}) a->resize(nd, nsed);
  s.varsigma.fill(1.0f);
  s.zb1.resize(nd);
  s.hardbottom.resize(nd);
  s.hardbottom.fill(-999.0f);
  s.wsfall.resize(nsed);
  s.wsfall.fill(0.02f);
  fricarr.uelwc.resize(nd);
  fricarr.uelwc.fill(1.0f);
  for (int i = 1; i <= nd; ++i) {
    flow.h(i) = 1.0f;
    flow.u(i) = 1.0f;
    flow.v(i) = 0.0f;
    flow.uv(i) = 1.0f;
    s.zb1(i) = -2.0f + 0.05f * grid.x(i) + 0.3f * std::sin(0.7f * grid.y(i)) + 0.01f * static_cast<float>(i % 7);
    grid.zb(i) = s.zb1(i);
    for (int k = 1; k <= nsed; ++k) s.Ctk(i, k) = 0.1f + 0.05f * static_cast<float>((i * k) % 5);
  }
}

double weighted_sum(int k) {
  double sum = 0.0;
  for (int i = 1; i <= grid.ncells; ++i) sum += static_cast<double>(grid.areap(i)) * sedstate.Sb(i, k);
  return sum;
}
double weighted_abs(int k) {
  double sum = 0.0;
  for (int i = 1; i <= grid.ncells; ++i) sum += std::fabs(static_cast<double>(grid.areap(i)) * sedstate.Sb(i, k));
  return sum;
}

struct GridCase {
  std::string name;
  std::function<void()> make;
};

std::vector<GridCase> grids() {
  std::vector<GridCase> g;
  g.push_back({"cartesian", [] { support::make_cart({4.0f, 6.0f, 5.0f, 3.0f, 7.0f}, {5.0f, 2.0f, 4.0f}); }});
  for (const support::TelFixture& f : support::all_fixtures()) {
    const std::string text = f.text;
    g.push_back({std::string("tel ") + f.name, [text] { support::make_tel(text); }});
  }
  g.push_back({"tel refined block", [] { support::make_tel(support::refined_tel_text(6, 8.0f, 2, 4)); }});
  g.push_back({"triangles", [] { support::make_jittered_tri_mesh(5, 3.0f, 0.3f); }});
  g.push_back({"quads", [] { support::make_jittered_quad_mesh(5, 3.0f, 0.3f); }});
  return g;
}

// A flat bed moves nothing and corrects nothing; on any other bed what one cell loses its
// neighbours gain, also where exposed hard bottoms cut faces (they cut both sides).
TEST(BedSlope, FlatBedIsNeutralAndEveryBedBalances) {
  for (const GridCase& gc : grids()) {
    SCOPED_TRACE(gc.name);
    gc.make();
    slope_state(2);
    SED_STATE& s = sedstate;
    // Flat.
    for (int i = 1; i <= grid.ncellsD; ++i) s.zb1(i) = grid.zb(i) = -1.5f;
    BEDSLOPE();
    for (int i = 1; i <= grid.ncells; ++i)
      for (int k = 1; k <= 2; ++k) ASSERT_EQ(s.Sb(i, k), 0.0f) << i;
    // Some rate must flow for the balance below to mean anything.
    EXPECT_GT(s.bslopek(1, 1), 0.0f);

    slope_state(2);
    // Every third cell an exposed hard bottom.
    std::vector<int> hard;
    for (int i = 1; i <= grid.ncells; i += 3) {
      hard.push_back(i);
      s.hardbottom(i) = grid.zb(i) + (i % 2 == 0 ? 0.0f : 0.1f);
    }
    sedpar.nhardbottom = static_cast<int>(hard.size());
    s.idhardbottom.resize(sedpar.nhardbottom);
    for (int j = 1; j <= sedpar.nhardbottom; ++j) s.idhardbottom(j) = hard[static_cast<size_t>(j - 1)];
    BEDSLOPE();
    for (int k = 1; k <= 2; ++k) {
      const double scale = weighted_abs(k);
      if (grid.ncells > 1) {
        EXPECT_GT(scale, 0.0) << k;
      }
      EXPECT_LE(std::fabs(weighted_sum(k)), 1e-6 * scale) << k;
    }
  }
}

// The rate of each face between two cells of a row of three (4, 6, 5 m wide): the harmonic mean
// weighted by the face position, and the faces that carry nothing. The middle cell's Sb is
// D / A (a12 (zb1 - zb2) + a23 (zb3 - zb2)).
TEST(BedSlope, FaceRules) {
  struct Case {
    const char* name;
    std::function<void()> change;
    bool west, east;  // whether the middle cell's west and east faces carry flux
  };
  const Case cases[] = {
      {"both faces", [] {}, true, true},
      {"rate 1e-10 on the west", [] { sedstate.Ctk(1, 1) = 1e-10f; }, false, true},
      {"rate 0 in the middle", [] { sedstate.Ctk(2, 1) = 0.0f; }, false, false},
      {"dry east cell", [] { flow.iwet(3) = 0; }, true, false},
      {"dry middle cell", [] { flow.iwet(2) = 0; }, false, false},
      {"string on the middle's east face", [] {
         BND_STRING b;
         b.nbcells = 1;
         b.bcells.resize(1);
         b.bfaces.resize(1);
         b.bcells(1) = 2;
         b.bfaces(1) = 2;
         bnd.nbndstr = 1;
         bnd.bndstr = Array1<BND_STRING>(1);
         bnd.bndstr(1) = b;
       },
       true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    support::make_cart({4.0f, 6.0f, 5.0f}, {3.0f});
    slope_state(1);
    SED_STATE& s = sedstate;
    const float zb[3] = {-1.0f, -1.6f, -1.2f};
    for (int i = 1; i <= 3; ++i) s.zb1(i) = grid.zb(i) = zb[i - 1];
    c.change();
    BEDSLOPE();
    auto q = [&](int i) { return static_cast<double>(s.bslopek(i, 1)); };
    for (int i = 1; i <= 3; ++i) EXPECT_NEAR(q(i), s.Ctk(i, 1), 1e-7) << i;  // h = uv = 1, rsk = 0
    // Weights of the neighbour: 3 / 5 across the west face of the middle, 3 / 5.5 across its east.
    EXPECT_NEAR(intp.fintp(2, 4), 0.6f, 1e-6f);
    EXPECT_NEAR(intp.fintp(2, 2), 3.0f / 5.5f, 1e-6f);
    auto mean = [&](int i, int n, double w) { return 1.0 / ((1.0 - w) / q(i) + w / q(n)); };
    const double D = 0.1, A = 18.0;
    double want = 0.0;
    if (c.west) want += 3.0 / 5.0 * mean(2, 1, 0.6) * (-1.0 + 1.6);
    if (c.east) want += 3.0 / 5.5 * mean(2, 3, 3.0 / 5.5) * (-1.2 + 1.6);
    want *= D / A;
    EXPECT_NEAR(s.Sb(2, 1), want, 1e-6 * std::fabs(want) + 1e-12);
    if (c.west || c.east) {
      EXPECT_GT(s.Sb(2, 1), 0.0f);  // the lowest cell gains
    }
    // What a cut face does not carry, neither side sees.
    EXPECT_LE(std::fabs(weighted_sum(1)), 1e-6 * weighted_abs(1)) << c.name;
    if (!c.east) {
      EXPECT_EQ(s.Sb(3, 1), 0.0f);
    }
  }
}

// Dummy cells carry no rate: a face to one carries nothing, whatever the dummy's bed or a rate
// left in it.
TEST(BedSlope, NoFluxToDummyCells) {
  support::make_cart({5.0f}, {5.0f});
  slope_state(1);
  SED_STATE& s = sedstate;
  for (int d = 2; d <= grid.ncellsD; ++d) {
    s.zb1(d) = 3.0f;
    s.bslopek(d, 1) = 1.0f;
  }
  BEDSLOPE();
  EXPECT_EQ(s.Sb(1, 1), 0.0f);
}

// Two wet cells with bed load, the first lower (-2 m against -1 m); which of them has its bed
// down on the hard bottom.
TEST(BedSlope, HardBottom) {
  struct Case {
    const char* name;
    bool low_exposed, high_exposed;
    int sign;  // of the low cell's Sb
  };
  for (const Case& c : {Case{"loose", false, false, 1}, Case{"exposed lower cell gains", true, false, 1},
                        Case{"exposed higher cell gives nothing", false, true, 0},
                        Case{"two exposed cells", true, true, 0}}) {
    SCOPED_TRACE(c.name);
    support::make_cart({5.0f, 5.0f}, {5.0f});
    slope_state(1);
    SED_STATE& s = sedstate;
    s.zb1(1) = grid.zb(1) = -2.0f;
    s.zb1(2) = grid.zb(2) = -1.0f;
    std::vector<int> hard;
    if (c.low_exposed) hard.push_back(1);
    if (c.high_exposed) hard.push_back(2);
    for (int i : hard) s.hardbottom(i) = grid.zb(i);
    // A loose hard-bottom cell (bed above it) exposes nothing.
    if (!c.low_exposed) {
      hard.insert(hard.begin(), 1);
      s.hardbottom(1) = -2.5f;
    }
    sedpar.nhardbottom = static_cast<int>(hard.size());
    s.idhardbottom.resize(sedpar.nhardbottom);
    for (int j = 1; j <= sedpar.nhardbottom; ++j) s.idhardbottom(j) = hard[static_cast<size_t>(j - 1)];
    BEDSLOPE();
    if (c.sign > 0) {
      EXPECT_GT(s.Sb(1, 1), 0.0f);
      EXPECT_LT(s.Sb(2, 1), 0.0f);
    } else {
      EXPECT_EQ(s.Sb(1, 1), 0.0f);
      EXPECT_EQ(s.Sb(2, 1), 0.0f);
    }
  }
}

// Dey's factor on cells of a row with a current along x: Sl is dzbx, St dzby. Worked by hand with
// tan 32 deg: (1.160033)^0.75 (0.919983)^0.37 = 1.08381; (0.839967)^0.75 = 0.87740. Beyond the
// angle of repose the base stops at 0 and the factor at 0.1; a still cell keeps its factor.
TEST(BedSlope, DeyCorrection) {
  struct Case {
    const char* name;
    float Sl, St, speed, want;
  };
  const Case cases[] = {{"up and across", 0.1f, 0.05f, 1.0f, 1.08381f},
                        {"down", -0.1f, 0.0f, 1.0f, 0.87740f},
                        {"flat", 0.0f, 0.0f, 1.0f, 1.0f},
                        {"still", 0.3f, 0.2f, 1e-4f, 1.0f},
                        {"steeper than repose, down", -0.7f, 0.0f, 1.0f, 0.1f},
                        {"steeper than repose, across", 0.0f, -0.7f, 1.0f, 0.1f},
                        {"at repose, down", -0.6f, 0.0f, 1.0f, 0.1f}};
  const int n = static_cast<int>(std::size(cases));
  support::make_cart(std::vector<float>(static_cast<size_t>(n), 1.0f), {1.0f});
  slope_state(2);
  for (int i = 1; i <= n; ++i) {
    const Case& c = cases[i - 1];
    grid.dzbx(i) = c.Sl;
    grid.dzby(i) = c.St;
    flow.u(i) = c.speed;
    flow.uv(i) = c.speed;
    sedstate.varsigma(i, 2) = 2.0f;
  }
  BEDSLOPECOR_DEY();
  for (int i = 1; i <= n; ++i) {
    const Case& c = cases[i - 1];
    EXPECT_NEAR(sedstate.varsigma(i, 1), c.want, 2e-5f) << c.name;
    EXPECT_NEAR(sedstate.varsigma(i, 2), 2.0f * c.want, 4e-5f) << c.name;
  }
  // A current running along y sees the same slope turned: Sl = dzby, St = -dzbx.
  flow.u(1) = 0.0f;
  flow.v(1) = 2.0f;
  flow.uv(1) = 2.0f;
  grid.dzbx(1) = -0.05f;
  grid.dzby(1) = 0.1f;
  sedstate.varsigma(1, 1) = 1.0f;
  BEDSLOPECOR_DEY();
  EXPECT_NEAR(sedstate.varsigma(1, 1), 1.08381f, 2e-5f);
  // Without a hiding formula there is no factor to correct.
  sedstate.varsigma.clear();
  BEDSLOPECOR_DEY();
  EXPECT_TRUE(sedstate.varsigma.empty());
}

// Bailard's correction, by hand with eps_b 1.6, eps_s 0.02, uelwc 1, ws 0.02 and an equal split:
// Sl 0.1 gives s = 0.5 (1 - 0.1) = 0.45, b = 0.5 (1 - 0.16) = 0.42, so 0.87 and 0.45 / 0.87. A
// strong up-slope current takes the bed part to nothing, never below.
TEST(BedSlope, BailardCorrection) {
  struct Case {
    const char* name;
    float Sl, speed, cp, r;
    float want_c, want_r;
  };
  const Case cases[] = {{"up", 0.1f, 1.0f, 1.0f, 0.5f, 0.87f, 0.45f / 0.87f},
                        {"flat", 0.0f, 1.0f, 2.0f, 0.3f, 2.0f, 0.3f},
                        {"tiny capacity", 0.1f, 1.0f, 0.9e-5f, 0.5f, 0.9e-5f, 0.5f},
                        {"still", 0.1f, 1e-4f, 1.0f, 0.5f, 1.0f, 0.5f},
                        // s = 0.5 (1 - 0.7) = 0.15, b = max(0.5 (1 - 1.12), 0) = 0.
                        {"steep up, eps_b 1.6", 0.7f, 1.0f, 1.0f, 0.5f, 0.15f, 1.0f},
                        // s = 0.2 (1 - 10 x 0.7) < 0 -> 0; b = 0.8 (1 - 1.12) < 0 -> 0.
                        {"steep up, all bed and slow fall", 0.7f, 1.0f, 1.0f, 0.2f, 0.0f, 0.0f}};
  const int n = static_cast<int>(std::size(cases));
  support::make_cart(std::vector<float>(static_cast<size_t>(n), 1.0f), {1.0f});
  slope_state(1);
  SED_STATE& s = sedstate;
  for (int i = 1; i <= n; ++i) {
    const Case& c = cases[i - 1];
    grid.dzbx(i) = c.Sl;
    grid.dzby(i) = 0.3f;  // across the current: no part in Sl
    flow.u(i) = c.speed;
    flow.uv(i) = c.speed;
    s.CtstarP(i, 1) = c.cp;
    s.rsk(i, 1) = c.r;
  }
  s.wsfall(1) = 0.02f;
  fricarr.uelwc(n) = 10.0f;
  BEDSLOPECOR_BAILARD();
  for (int i = 1; i <= n; ++i) {
    const Case& c = cases[i - 1];
    EXPECT_NEAR(s.CtstarP(i, 1), c.want_c, 1e-6f * std::fabs(c.want_c) + 1e-7f) << c.name;
    EXPECT_NEAR(s.rsk(i, 1), c.want_r, 2e-6f) << c.name;
    EXPECT_GE(s.CtstarP(i, 1), 0.0f) << c.name;
    EXPECT_GE(s.rsk(i, 1), 0.0f) << c.name;
    EXPECT_LE(s.rsk(i, 1), 1.0f) << c.name;
  }
}

// The three give the same bits on 1, 2 and 4 threads, on a grid large enough to be divided.
TEST(BedSlope, SameBitsOnAnyThreadCount) {
  support::make_uniform_cart(60, 40, 2.0f);
  slope_state(3);
  SED_STATE& s = sedstate;
  sedpar.nhardbottom = 0;
  for (int i = 1; i <= grid.ncells; ++i) {
    flow.u(i) = 0.3f + 0.01f * static_cast<float>(i % 13);
    flow.v(i) = -0.2f + 0.02f * static_cast<float>(i % 11);
    flow.uv(i) = std::hypot(flow.u(i), flow.v(i));
    grid.dzbx(i) = 0.02f * static_cast<float>(i % 9) - 0.08f;
    grid.dzby(i) = 0.015f * static_cast<float>(i % 5) - 0.03f;
    for (int k = 1; k <= 3; ++k) {
      s.CtstarP(i, k) = 0.5f + 0.1f * static_cast<float>(k);
      s.rsk(i, k) = 0.2f * static_cast<float>(k);
      s.varsigma(i, k) = 1.0f + 0.1f * static_cast<float>(k);
    }
  }
  const SED_STATE start = s;
  auto run = [&](int threads) {
    sedstate = start;
    omp_set_num_threads(threads);
    BEDSLOPECOR_DEY();
    BEDSLOPECOR_BAILARD();
    BEDSLOPE();
    omp_set_num_threads(1);
    return sedstate;
  };
  const SED_STATE one = run(1);
  for (int t : {2, 4}) {
    const SED_STATE other = run(t);
    EXPECT_TRUE(one.varsigma == other.varsigma) << t;
    EXPECT_TRUE(one.CtstarP == other.CtstarP && one.rsk == other.rsk) << t;
    EXPECT_TRUE(one.bslopek == other.bslopek && one.Sb == other.Sb) << t;
  }
  EXPECT_NE(one.Sb(100, 2), 0.0f);
}

}  // namespace
}  // namespace tav
