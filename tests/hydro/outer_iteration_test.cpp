// One outer iteration of the implicit step: static sources, the momentum systems, the face
// fluxes by momentum interpolation, the pressure-correction system and the correction. The
// strongest check is the discrete volume balance that a solved pressure correction must leave in
// every wet cell, on Cartesian, telescoping and distorted triangle grids.
#include <gtest/gtest.h>
#include <omp.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "support/dispersion_fields.h"
#include "support/boundaries.h"
#include "support/grids.h"
#include "boundary/boundary.h"
#include "core/parallel.h"
#include "grid/grid.h"
#include "hydro/hydro.h"
#include "hydro/skewness.h"
#include "met/wind_data.h"
#include "numerics/der_lib.h"
#include "numerics/intp_lib.h"
#include "processes/processes.h"
#include "services/run_records.h"
#include "solvers/solvers.h"
#include "steering/coupling_data.h"

namespace tav {
namespace {

// A fixed-seed uniform number in [lo, hi].
struct Rng {
  uint64_t s;
  float operator()(float lo, float hi) {
    s = s * 6364136223846793005ULL + 1442695040888963407ULL;
    return lo + (hi - lo) * static_cast<float>((s >> 40) & 0xFFFFFF) / 16777215.0f;
  }
};

// What single-precision storage of p, pp and the fluxes leaves of an exact balance, relative to
// the size of its terms: 1e-6 to 8.5e-6 on the grids below, so a bound of 1e-6 would fail on
// rounding alone.
constexpr double kRoundOff = 2e-5;

// A 1-based list of the given values.
Array1<int> ints(std::initializer_list<int> v) {
  Array1<int> a(static_cast<int>(v.size()));
  int m = 0;
  for (int x : v) a(++m) = x;
  return a;
}

class OuterIteration : public ::testing::Test {
 protected:
  // The flow state of the grid as it stands: bed at -2 m, random level, velocity, previous level
  // and viscosity, every edge a closed wall (dry dummies), friction arrays with a small drag.
  void state(uint64_t seed = 11) {
    gradcoef = GRADCOEF{};
    support::numerics_state();
    hydro = HYDRO_PARAMS{};
    hydro.relax(2) = 0.8f;
    hydro.relax(3) = 0.8f;
    flow_time = FLOW_TIME{};
    flow_time.dt = 20.0f;
    flow_time.iorder = 1;
    flow_time.ramp = 1.0f;
    run_control.runmode = RUN_FLOW_ONLY;
    wind = WIND_DATA{};
    fric = FRIC_PARAMS{};
    veg = VEG_PARAMS{};
    q3d = Q3D_DATA{};
    LINSYS_ALLOC(grid.ncellsD, grid.nmaxfaces);
    const int nd = grid.ncellsD;
    for (Array1<float>* a : {&fricarr.cfrict, &fricarr.uelwc, &fricarr.fricsink, &fricarr.bedslopefac}) a->resize(nd);
    flow.fc.resize(nd);
    flow.us.resize(nd);
    flow.vs.resize(nd);
    Rng r{seed};
    for (int i = 1; i <= nd; ++i) {
      grid.zb(i) = -2.0f;
      flow.p(i) = 9.81f * r(-0.2f, 0.2f);
      flow.p1(i) = flow.p(i) + 9.81f * r(-0.05f, 0.05f);
      flow.h(i) = flow.p(i) / 9.81f - grid.zb(i);
      flow.h1(i) = flow.p1(i) / 9.81f - grid.zb(i);
      flow.u(i) = r(-0.8f, 0.8f);
      flow.v(i) = r(-0.8f, 0.8f);
      flow.u1(i) = r(-0.8f, 0.8f);
      flow.v1(i) = r(-0.8f, 0.8f);
      flow.fc(i) = 1e-4f;
      fricarr.cfrict(i) = 0.003f;
      fricarr.uelwc(i) = std::hypot(flow.u(i), flow.v(i));
      flow.vis(i) = r(0.0f, 0.5f);
    }
    for (int i = grid.ncells + 1; i <= nd; ++i) flow.iwet(i) = 0;
    support::open_boundary({});
    grid.zbk.resize(grid.ncellsD, grid.nmaxfaces);
    INTP_CELL2FACE(grid.zb, 0, grid.zbk);
    grid.zbk.resize(grid.ncellsD, grid.nmaxfaces);
  INTP_CELL2FACE(grid.zb, 0, grid.zbk);
  FLOW_GRAD_INTERP();
    for (int i = 1; i <= grid.ncells; ++i)
      for (int k = 1; k <= grid.ncface(i); ++k) flow.visk(i, k) = 0.3f;
    FLOW_CONVFLUX();
  }
  // A flux string on the west edge and a cross-shore string on the north one (their faces also
  // walls).
  static void edge_strings() {
    support::Pairs w, no;
    for (int c = 1; c <= grid.ncells; ++c)
      for (int k = 1; k <= grid.ncface(c); ++k) {
        if (grid.cell2cell(c, k) <= grid.ncells) continue;
        if (grid.idirface(c, k) == 4) w.emplace_back(c, k);
        if (grid.idirface(c, k) == 1) no.emplace_back(c, k);
      }
    support::add_record<FLUX_BC>(w);
    support::add_record<CROSS_SHORE_BC>(no);
  }
  // Dries cell c (and its depth to hdry).
  void dry(int c) {
    flow.iwet(c) = 0;
    flow.h(c) = hydro.hdry;
  }
  // The pp system of linsys solved to round-off by Gaussian elimination in double, into flow.pp
  // of the active cells. A dummy neighbour takes its cell's pp (as behind flux faces); behind the
  // walls of a closed basin its coefficient is 0 anyway.
  void solve_pp_dense() {
    const int n = grid.ncells;
    std::vector<double> m(static_cast<size_t>(n) * n, 0.0), b(static_cast<size_t>(n));
    auto at = [&](int i, int j) -> double& { return m[static_cast<size_t>(i - 1) * n + (j - 1)]; };
    for (int i = 1; i <= n; ++i) {
      double ap = -linsys.sp(i);
      for (int k = 1; k <= grid.ncface(i); ++k) {
        const int nb = grid.cell2cell(i, k);
        if (nb > n) continue;
        ap += linsys.acoef(i, k);
        at(i, nb) -= linsys.acoef(i, k);
      }
      at(i, i) += ap;
      b[static_cast<size_t>(i - 1)] = linsys.su(i);
    }
    for (int c = 1; c <= n; ++c) {
      int piv = c;
      for (int rr = c + 1; rr <= n; ++rr) if (std::fabs(at(rr, c)) > std::fabs(at(piv, c))) piv = rr;
      for (int j = 1; j <= n; ++j) std::swap(at(c, j), at(piv, j));
      std::swap(b[static_cast<size_t>(c - 1)], b[static_cast<size_t>(piv - 1)]);
      for (int rr = c + 1; rr <= n; ++rr) {
        const double q = at(rr, c) / at(c, c);
        if (q == 0.0) continue;
        for (int j = c; j <= n; ++j) at(rr, j) -= q * at(c, j);
        b[static_cast<size_t>(rr - 1)] -= q * b[static_cast<size_t>(c - 1)];
      }
    }
    std::vector<double> x(static_cast<size_t>(n));
    for (int i = n; i >= 1; --i) {
      double s = b[static_cast<size_t>(i - 1)];
      for (int j = i + 1; j <= n; ++j) s -= at(i, j) * x[static_cast<size_t>(j - 1)];
      x[static_cast<size_t>(i - 1)] = s / at(i, i);
    }
    for (int i = 1; i <= n; ++i) flow.pp(i) = static_cast<float>(x[static_cast<size_t>(i - 1)]);
  }
  // One outer iteration without the solves of u and v (the iterate stands for them).
  void iterate() {
    FLOW_SRCSNK_STATIC();
    COEFFSOURCESINK_UV(ACOEF_HYBRID);
    COEFSOURCESINK_PP();
    solve_pp_dense();
    PVFC();
  }
  // Largest volume imbalance A (p - p1)/(9.81 dt) + sum of the face fluxes - expect(i) over the
  // wet cells, relative to the size of the terms: the face fluxes and the stored volumes of both
  // levels, whose float rounding the difference p - p1 inherits.
  double worst_imbalance(const std::function<double(int)>& expect = nullptr) const {
    double worst = 0.0;
    for (int i = 1; i <= grid.ncells; ++i) {
      if (flow.iwet(i) == 0) continue;
      const double rate = static_cast<double>(grid.areap(i)) / (9.81 * flow_time.dt);
      double sum = rate * (flow.p(i) - flow.p1(i)) - (expect ? expect(i) : 0.0);
      double mag = rate * (std::fabs(flow.p(i)) + std::fabs(flow.p1(i)));
      for (int k = 1; k <= grid.ncface(i); ++k) {
        sum += flow.flux(i, k);
        mag += std::fabs(flow.flux(i, k));
      }
      worst = std::max(worst, std::fabs(sum) / mag);
    }
    return worst;
  }
  // The previous levels of the three-level scheme, a little off the current ones, every cell wet.
  void three_levels() {
    for (Array1<float>* a : {&flow.u2, &flow.v2, &flow.h2, &flow.p2, &flow.hheld2}) a->resize(grid.ncellsD);
    flow.iwet2.resize(grid.ncellsD);
    flow.iwet2.fill(1);
    for (int i = 1; i <= grid.ncellsD; ++i) {
      flow.u2(i) = 0.3f * flow.u1(i) - 0.1f;
      flow.v2(i) = 0.2f;
      flow.h2(i) = flow.h1(i) + 0.1f;
      flow.p2(i) = flow.p1(i) - 0.3f;
    }
  }
  void TearDown() override {
    omp_set_num_threads(1);
    bnd = BC_RECORDS{};
    run_control.runmode = RUN_FLOW_ONLY;
  }
};

// ---- Volume balance --------------------------------------------------------------------------

TEST_F(OuterIteration, SolvedCorrectionBalancesTheVolumeOfEveryWetCell) {
  struct Case {
    std::string name;
    std::function<void()> make;
    std::vector<int> dry;
  };
  const std::vector<Case> cases = {
      {"6x5 basin", [] { support::make_uniform_cart(6, 5, 10.0f); }, {}},
      {"6x5 basin with a dry corner", [] { support::make_uniform_cart(6, 5, 10.0f); }, {1, 2, 7}},
      {"uneven 6x5 basin", [] { support::make_cart({5, 8, 13, 8, 5, 3}, {4, 9, 12, 9, 4}); }, {30}},
      {"2:1 refined block", [] { support::make_tel(support::refined_tel_text(6, 8.0f, 3, 4)); }, {}},
      {"distorted triangles", [] { support::make_jittered_tri_mesh(5, 10.0f, 0.3f); }, {3}},
      {"distorted quadrilaterals", [] { support::make_jittered_quad_mesh(5, 10.0f, 0.3f); }, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.make();
    state();
    for (int d : c.dry) dry(d);
    hydro.skewcorr = false;
    iterate();
    EXPECT_LT(worst_imbalance(), kRoundOff);
    // A closed basin changes its volume by nothing through its walls: the face fluxes cancel.
    double total = 0.0, mag = 0.0;
    for (int i = 1; i <= grid.ncells; ++i) {
      const double s = grid.areap(i) * (flow.p(i) - flow.p1(i)) / (9.81 * flow_time.dt);
      total += s;
      mag += std::fabs(s);
    }
    EXPECT_LT(std::fabs(total), 1e-5 * mag + 1e-9);
    // A second iteration starts from the retained fifth of pp and balances again.
    iterate();
    EXPECT_LT(worst_imbalance(), kRoundOff);
  }
}

// A step in which cells wet and dry: the wet flags and the water held by the dry cells, then the
// solved correction. Over all cells, wet or dry, the time terms of the continuity sum to zero,
// which with the weights (c1, c2, c3) of the step is c1 V - c2 V1 + c3 V2 = 0 for the waters
// V, V1, V2 of the three levels: a wet cell's water is its depth, a dry cell's the depth it
// holds. Taking the level a dry cell carried from its wet neighbours as its water when it wets
// would bring 0.2 m of their water into it, 2e-3 of the basin's.
TEST_F(OuterIteration, WettingAndDryingCellsKeepTheWater) {
  // Cells by (i, j) of the 6x5 basin; each row: the cell, its flags at this level's start
  // (computed) and at the two before, its held depth at the two before.
  struct History {
    int cell, wet1, wet2;
    float held1, held2;
  };
  struct Case {
    std::string name;
    int levels;
    std::vector<History> cells;
  };
  const int wets = 9, dries = 16, stays_dry = 22, wet_again = 27;
  const std::vector<Case> cases = {
      {"a cell wets", 1, {{wets, 0, 0, 0.02f, 0.0f}}},
      {"a cell dries", 1, {{dries, 1, 1, 0.0f, 0.0f}}},
      {"three levels: wets, dries, stays dry, wets again", 2,
       {{wets, 0, 0, 0.02f, 0.03f}, {dries, 1, 0, 0.0f, 0.01f}, {stays_dry, 0, 1, 0.04f, 0.0f},
        {wet_again, 0, 1, -0.01f, 0.0f}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    support::make_uniform_cart(6, 5, 10.0f);
    state();
    hydro.ponding = true;  // a closed basin keeps its water
    flow_time.iorder = c.levels;
    flow_time.ctime1 = 1.5f;
    flow_time.ctime2 = 2.0f;
    flow_time.ctime3 = 0.5f;
    three_levels();
    for (int i = 1; i <= grid.ncells; ++i) {
      flow.p(i) = flow.p1(i);  // a step starts from the previous level
      flow.iwet1(i) = flow.iwet2(i) = 1;
    }
    for (const History& h : c.cells) {
      const int i = h.cell;
      flow.iwet1(i) = h.wet1;
      flow.iwet2(i) = h.wet2;
      flow.hheld1(i) = h.held1;
      flow.hheld2(i) = h.held2;
      // A cell dry before carries a level 0.2 m above its bed (it wets); one wet before ends
      // 0.03 m deep (it dries); the one that stays dry carries a level below its bed.
      const float d = i == stays_dry ? -0.1f : h.wet1 == 0 ? 0.2f : 0.03f;
      grid.zb(i) = flow.p(i) / 9.81f - d;
    }
    INTP_CELL2FACE(grid.zb, 0, grid.zbk);
    FLOW_WETDRY();
    for (const History& h : c.cells) ASSERT_EQ(flow.iwet(h.cell), h.cell == dries || h.cell == stays_dry ? 0 : 1);
    const double w1 = c.levels == 1 ? 1.0 : 1.5, w2 = c.levels == 1 ? 1.0 : 2.0, w3 = c.levels == 1 ? 0.0 : 0.5;
    // The water of cell i at the level of p, wet flags and held depths given.
    auto water = [](int i, const Array1<float>& p, const Array1<int>& wet, const Array1<float>& held) {
      return grid.areap(i) * (wet(i) == 1 ? p(i) / 9.81 - grid.zb(i) : static_cast<double>(held(i)));
    };
    double before = 0.0, scale = 0.0;
    for (int i = 1; i <= grid.ncells; ++i) {
      const double v1 = water(i, flow.p1, flow.iwet1, flow.hheld1), v2 = water(i, flow.p2, flow.iwet2, flow.hheld2);
      before += w2 * v1 - w3 * v2;
      scale += w2 * std::fabs(v1) + w3 * std::fabs(v2);
    }
    // The three-level correction weighs p by c1 but its correction pp by 1, so its balance holds
    // only as the passes converge (the imbalance halves every pass); the two-level one holds at
    // every pass.
    const int passes = c.levels == 1 ? 2 : 30;
    for (int pass = 1; pass <= passes; ++pass) {
      SCOPED_TRACE(pass);
      FLOW_SRCSNK_STATIC();
      COEFFSOURCESINK_UV(ACOEF_HYBRID);
      COEFSOURCESINK_PP();
      BOUND_PP();
      solve_pp_dense();
      PVFC();
      double after = 0.0;
      for (int i = 1; i <= grid.ncells; ++i) after += w1 * water(i, flow.p, flow.iwet, flow.hheld);
      if (c.levels == 1 || pass == passes) {
        EXPECT_LT(std::fabs(after - before), kRoundOff * scale);
      }
    }
  }
}

// The assembly asked for the dry rows gives each dry cell the row and source that BOUND_PP gives
// it, also where skewed parts are added to the sources afterwards: BOUND_PP after it changes
// nothing but what its open-boundary part changes.
TEST_F(OuterIteration, AssemblyLeavesTheDryRowsOfBoundPp) {
  struct Case {
    const char* what;
    void (*make)();
    bool skew;
  };
  for (const Case& c : {Case{"6x5 basin", [] { support::make_uniform_cart(6, 5, 10.0f); }, false},
                        Case{"distorted triangles", [] { support::make_jittered_tri_mesh(5, 10.0f, 0.3f); }, true},
                        Case{"distorted quadrilaterals", [] { support::make_jittered_quad_mesh(5, 10.0f, 0.3f); }, true}}) {
    SCOPED_TRACE(c.what);
    c.make();
    state();
    dry(3);
    dry(4);
    dry(12);
    hydro.skewcorr = c.skew;
    FLOW_SRCSNK_STATIC();
    COEFFSOURCESINK_UV(ACOEF_HYBRID);
    COEFSOURCESINK_PP(true);
    const FaceArray<float> a = linsys.acoef;
    const Array1<float> su = linsys.su, sp = linsys.sp;
    BOUND_PP();
    const FaceArray<float> a_whole = linsys.acoef;
    const Array1<float> su_whole = linsys.su, sp_whole = linsys.sp;
    linsys.acoef = a;
    linsys.su = su;
    linsys.sp = sp;
    bound_pp_open();
    const auto same = [&](const float* x, const float* y, int count) {
      return std::memcmp(x, y, sizeof(float) * static_cast<size_t>(count)) == 0;
    };
    EXPECT_TRUE(same(linsys.acoef.data(), a_whole.data(), grid.ncells * a.nslots()));
    EXPECT_TRUE(same(linsys.su.data(), su_whole.data(), grid.ncells));
    EXPECT_TRUE(same(linsys.sp.data(), sp_whole.data(), grid.ncells));
    EXPECT_EQ(linsys.sp(3), 0.0f);
  }
}

// On polygon cells the source carries no lagged skewed pp flux: a face whose skewed part of p is
// bounded takes its share in the coefficient, and the correction adds the skewed pp flux from the
// new gradient on the other faces, bounded by half the pp difference across the face: what is left
// of the balance is exactly that.
TEST_F(OuterIteration, SkewCorrectionLeavesOnlyItsExplicitPartUnbalanced) {
  support::make_jittered_tri_mesh(5, 10.0f, 0.3f);
  state();
  dry(3);
  hydro.skewcorr = true;
  // Sum over the faces of cell i to wet active neighbours of -a lim(g(N).r(N) - g(P).r(P)), the
  // bound being kSkewLimit |d(N) - d(P)| / r.
  auto skew_sum = [](int i, const Array1<float>& gx, const Array1<float>& gy, const Array1<float>& d, double r) {
    double s = 0.0;
    for (int k = 1; k <= grid.ncface(i); ++k) {
      const int nb = grid.cell2cell(i, k), l = grid.llec2llec(i, k);
      if (nb > grid.ncells || flow.iwet(nb) == 0) continue;
      if (flow.ppshare.ncells() == grid.ncellsD && flow.ppshare(i, k) != 1.0f) continue;
      const double skew = (gx(nb) * grid.rpx(nb, l) + gy(nb) * grid.rpy(nb, l)) -
                          (gx(i) * grid.rpx(i, k) + gy(i) * grid.rpy(i, k));
      const double bound = kSkewLimit * std::fabs(static_cast<double>(d(nb)) - d(i)) / r;
      s -= linsys.acoef(i, k) * std::clamp(skew, -bound, bound);
    }
    return s;
  };
  int bounded = 0;
  for (int it = 1; it <= 3; ++it) {
    SCOPED_TRACE(it);
    FLOW_SRCSNK_STATIC();
    COEFFSOURCESINK_UV(ACOEF_HYBRID);
    EXPECT_TRUE(pressure_skew_shares());
    COEFSOURCESINK_PP();
    solve_pp_dense();
    const Array1<float> solved = flow.pp;
    PVFC();
    const double imbalance = worst_imbalance([&](int i) {
      return skew_sum(i, flow.dppx, flow.dppy, solved, 1.0);
    });
    EXPECT_LT(imbalance, kRoundOff);
    // Without the skew parts the balance would not hold: they act.
    EXPECT_GT(worst_imbalance(), 1e-4);
    // And the bound bites on some faces of this mesh.
    for (int i = 1; i <= grid.ncells; ++i)
      for (int k = 1; k <= grid.ncface(i); ++k) {
        const int nb = grid.cell2cell(i, k), l = grid.llec2llec(i, k);
        if (nb > grid.ncells || flow.iwet(i) == 0 || flow.iwet(nb) == 0) continue;
        const double skew = (flow.dppx(nb) * grid.rpx(nb, l) + flow.dppy(nb) * grid.rpy(nb, l)) -
                            (flow.dppx(i) * grid.rpx(i, k) + flow.dppy(i) * grid.rpy(i, k));
        if (std::fabs(skew) > kSkewLimit * std::fabs(solved(nb) - solved(i))) ++bounded;
      }
  }
  EXPECT_GT(bounded, 0);
}

// The share a bounded face takes into its coefficient: kSkewLimit with the sign of skew times
// orth where |skew| exceeds the bound, else exactly +0 (not -0: the coefficient is 1 + share),
// whatever NaNs, infinities and signed zeros the two hold.
TEST(SkewShare, SignAndBoundOfTheShare) {
  const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    float skew, orth, share;
  };
  const Case cases[] = {
      {1.0f, 1.0f, kSkewLimit},     {-1.0f, 1.0f, -kSkewLimit},  {1.0f, -1.0f, -kSkewLimit},
      {-1.0f, -1.0f, kSkewLimit},   {0.4f, 1.0f, 0.0f},          {0.5f, 1.0f, 0.0f},  // at the bound: not beyond it
      {-0.5f, -1.0f, 0.0f},         {1e-30f, 0.0f, 0.0f},        {1.0f, -0.0f, 0.0f},
      {0.0f, 0.0f, 0.0f},           {-0.0f, 1.0f, 0.0f},         {inf, 1.0f, kSkewLimit},
      {-inf, 1e-30f, -kSkewLimit},  {1.0f, inf, 0.0f},           {nan, 1.0f, 0.0f},
      {1.0f, nan, 0.0f},            {-nan, -nan, 0.0f},          {3e38f, -1e38f, -kSkewLimit},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.skew << " " << c.orth);
    const float s = bounded_skew_share(c.skew, c.orth);
    EXPECT_EQ(std::bit_cast<uint32_t>(s), std::bit_cast<uint32_t>(c.share));
  }
}

// Still water over an uneven bed, with dry cells, on distorted meshes: the gradient of p, every
// face flux, the pressure-correction source and so the correction itself are exactly zero. One
// outer iteration after another leaves the lake exactly as it was, and the skewed part of a face
// flux vanishes whatever the cell gradients of p hold (for pp see NoLaggedSkewSourceOnAMesh).
TEST_F(OuterIteration, FlatSurfaceOverAnUnevenBedStaysExactlyAtRest) {
  const std::pair<const char*, std::function<void()>> cases[] = {
      {"distorted triangles", [] { support::make_jittered_tri_mesh(8, 10.0f, 0.3f); }},
      {"distorted quadrilaterals", [] { support::make_jittered_quad_mesh(8, 10.0f, 0.3f); }},
  };
  for (const auto& [name, make] : cases) {
    SCOPED_TRACE(name);
    make();
    state();
    hydro.skewcorr = true;
    const float level = 0.3f, p = 9.81f * level;
    Rng r{5};
    int ndry = 0;
    for (int i = 1; i <= grid.ncellsD; ++i) {
      grid.zb(i) = r(-3.0f, 0.6f);
      flow.p(i) = flow.p1(i) = p;
      flow.u(i) = flow.v(i) = flow.u1(i) = flow.v1(i) = 0.0f;
      fricarr.uelwc(i) = 0.0f;
      flow.h(i) = flow.h1(i) = std::max(hydro.hdry, level - grid.zb(i));
      if (i <= grid.ncells && level - grid.zb(i) < hydro.hdry) {
        dry(i);
        ++ndry;
      }
      // The lagged gradients as a step finds them at rest: of the flat surface, and of no pp.
      flow.dpx(i) = flow.dpy(i) = flow.dppx(i) = flow.dppy(i) = 0.0f;
    }
    ASSERT_GT(ndry, 0);
    INTP_CELL2FACE(grid.zb, 0, grid.zbk);
    FLOW_GRAD_INTERP();
    FLOW_CONVFLUX();
    for (int i = 1; i <= grid.ncells; ++i) {
      EXPECT_EQ(flow.dpx(i), 0.0f) << i;
      EXPECT_EQ(flow.dpy(i), 0.0f) << i;
    }
    for (int it = 1; it <= 2; ++it) {
      iterate();
      for (int i = 1; i <= grid.ncells; ++i) {
        EXPECT_EQ(flow.p(i), p) << i;
        EXPECT_EQ(flow.u(i), 0.0f) << i;
        EXPECT_EQ(flow.v(i), 0.0f) << i;
        EXPECT_EQ(flow.pp(i), 0.0f) << i;
        if (flow.iwet(i) != 0) {
          EXPECT_EQ(linsys.su(i), 0.0f) << i;
        }
        for (int k = 1; k <= grid.ncface(i); ++k) EXPECT_EQ(flow.flux(i, k), 0.0f) << i << " " << k;
      }
    }
    for (int i = 1; i <= grid.ncellsD; ++i) flow.dpx(i) = r(-1.0f, 1.0f), flow.dpy(i) = r(-1.0f, 1.0f);
    FLOW_IMP_FLUX_SKEW();
    for (int i = 1; i <= grid.ncells; ++i)
      for (int k = 1; k <= grid.ncface(i); ++k) EXPECT_EQ(flow.flux(i, k), 0.0f) << i << " " << k;
  }
}

TEST_F(OuterIteration, SameBitsAtEveryThreadCount) {
  support::make_jittered_tri_mesh(12, 10.0f, 0.3f);
  std::vector<float> ref;
  // Then unequal shares of the loops, as a team on processors of unequal speed takes them.
  struct Team {
    int nt;
    bool skewed;
  };
  const double skew[4] = {0.6, 1.9, 1.0, 0.5};
  for (const auto [nt, skewed] : {Team{1, false}, Team{2, false}, Team{3, false}, Team{4, false}, Team{8, false},
                                  Team{4, true}, Team{3, true}}) {
    set_team_shares(skewed ? nt : 0, skew);
    omp_set_num_threads(nt);
    state();
    dry(5);
    hydro.skewcorr = true;
    iterate();
    iterate();
    std::vector<float> got;
    for (int i = 1; i <= grid.ncellsD; ++i) {
      got.insert(got.end(), {flow.p(i), flow.u(i), flow.v(i), flow.pp(i), linsys.su(i)});
      for (int k = 1; k <= grid.ncface(i); ++k) got.push_back(flow.flux(i, k));
    }
    if (ref.empty()) ref = got;
    else EXPECT_TRUE(std::memcmp(ref.data(), got.data(), ref.size() * sizeof(float)) == 0) << nt << " threads";
  }
  set_team_shares(0, nullptr);
}


// ---- Static sources --------------------------------------------------------------------------

TEST_F(OuterIteration, StaticSourcesOfBothTimeSchemes) {
  support::make_cart({5, 8, 13}, {4, 9});
  state();
  const float dt = flow_time.dt;
  for (const int levels : {1, 2}) {
    SCOPED_TRACE(levels);
    flow_time.iorder = levels;
    flow_time.ctime1 = 1.5f;  // wtime 1
    flow_time.ctime2 = 2.0f;
    flow_time.ctime3 = 0.5f;
    three_levels();
    FLOW_SRCSNK_STATIC();
    for (int i = 1; i <= grid.ncells; ++i) {
      const double a = grid.areap(i);
      const double c2 = levels == 1 ? 1.0 : 2.0, c3 = levels == 1 ? 0.0 : 0.5;
      const double hh = c2 * flow.h1(i) - c3 * flow.h2(i);
      const double hu = c2 * flow.h1(i) * flow.u1(i) - c3 * flow.h2(i) * flow.u2(i);
      const double hv = c2 * flow.h1(i) * flow.v1(i) - c3 * flow.h2(i) * flow.v2(i);
      const double pp = c2 * flow.p1(i) - c3 * flow.p2(i);
      EXPECT_NEAR(flow.spp0(i), -a / (9.81 * dt), 1e-5 * a / (9.81 * dt));
      EXPECT_NEAR(flow.sup0(i), a * pp / (9.81 * dt), 1e-5 * a * std::fabs(pp) / (9.81 * dt) + 1e-6);
      EXPECT_NEAR(flow.sp0(i), -a * hh / dt, 1e-5 * a * hh / dt);
      EXPECT_NEAR(flow.su0(i), a * hu / dt, 1e-5 * a * (std::fabs(hu) + hh) / dt);
      EXPECT_NEAR(flow.sv0(i), a * hv / dt, 1e-5 * a * (std::fabs(hv) + hh) / dt);
    }
  }
  // At rest the momentum sources vanish and the continuity source holds the level.
  flow_time.iorder = 1;
  for (int i = 1; i <= grid.ncellsD; ++i) flow.u1(i) = flow.v1(i) = 0.0f, flow.p1(i) = 1.962f;
  FLOW_SRCSNK_STATIC();
  for (int i = 1; i <= grid.ncells; ++i) {
    EXPECT_EQ(flow.su0(i), 0.0f);
    EXPECT_EQ(flow.sv0(i), 0.0f);
    EXPECT_NEAR(flow.sup0(i), grid.areap(i) * 1.962 / (9.81 * dt), 1e-6 * grid.areap(i));
  }
}

// The storage source of the continuity equation is its sink coefficient times the old level,
// rounded alike: a level that has not changed leaves no imbalance at all, on cells of any area.
// (Rounded as A p1 / (9.81 dt) instead, each cell of a mesh made or lost water of the order of
// its rounding every step, and the lake at rest drifted.)
TEST_F(OuterIteration, UnchangedLevelLeavesExactlyNoStorageImbalance) {
  support::make_jittered_tri_mesh(8, 10.0f, 0.3f);
  state();
  Rng r{3};
  for (int i = 1; i <= grid.ncellsD; ++i) flow.p1(i) = flow.p(i) = 9.81f * r(-1.0f, 1.0f);
  flow_time.iorder = 1;
  for (const float dt : {20.0f, 7.0f, 60.0f}) {
    flow_time.dt = dt;
    FLOW_SRCSNK_STATIC();
    for (int i = 1; i <= grid.ncells; ++i) EXPECT_EQ(flow.sup0(i) + flow.spp0(i) * flow.p(i), 0.0f) << i << " " << dt;
  }
}

TEST_F(OuterIteration, WaveAndWindSourcesActOnlyUnderTheirSwitches) {
  support::make_uniform_cart(3, 2, 10.0f);
  state();
  const int nd = grid.ncellsD;
  for (Array1<float>* a : {&wavefields.wavestrx, &wavefields.wavestry, &wavefields.Whgt, &wind.tauwindx, &wind.tauwindy}) {
    a->resize(nd);
    a->fill(0.0f);
  }
  wavefields.wavestrx.fill(0.01f);
  wavefields.wavestry.fill(-0.02f);
  wind.tauwindx.fill(0.003f);
  wind.tauwindy.fill(0.004f);
  wind.tauwindcx = -0.005f;
  wind.tauwindcy = 0.006f;
  FLOW_SRCSNK_STATIC();
  const Array1<float> su = flow.su0, sv = flow.sv0;
  struct Case {
    const char* name;
    int runmode, frame;
    bool curve, field, metsta;
    float dx, dy;  // expected added stress per unit area
  };
  const Case cases[] = {
      {"flow only, wave arrays full", RUN_FLOW_ONLY, 0, false, false, false, 0.0f, 0.0f},
      {"waves present", RUN_STEERING, 0, false, false, false, 0.01f, -0.02f},
      {"wind field", RUN_FLOW_ONLY, 0, false, true, false, 0.003f, 0.004f},
      {"curve and field: the curve", RUN_FLOW_ONLY, 0, true, true, false, -0.005f, 0.006f},
      {"met stations alone", RUN_FLOW_ONLY, 0, false, false, true, 0.003f, 0.004f},
      {"Lagrangian frame: nothing static", RUN_FLOW_ONLY, 1, true, true, true, 0.0f, 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    run_control.runmode = c.runmode;
    wind.windframe = c.frame;
    wind.windcurve_on = c.curve;
    wind.windfield_on = c.field;
    wind.metsta_on = c.metsta;
    FLOW_SRCSNK_STATIC();
    for (int i = 1; i <= grid.ncells; ++i) {
      EXPECT_NEAR(flow.su0(i) - su(i), c.dx * grid.areap(i), 1e-4);
      EXPECT_NEAR(flow.sv0(i) - sv(i), c.dy * grid.areap(i), 1e-4);
    }
  }
}

// ---- Momentum --------------------------------------------------------------------------------

TEST_F(OuterIteration, MomentumBaseTermsAndWeightingFunctions) {
  support::make_jittered_tri_mesh(4, 10.0f, 0.3f);
  state();
  FLOW_SRCSNK_STATIC();
  COEFFSOURCESINK_UV(ACOEF_ZERO);
  for (int i = 1; i <= grid.ncells; ++i) {
    const double a = grid.areap(i), h = flow.h(i);
    EXPECT_NEAR(linsys.su(i), flow.su0(i) + (flow.fc(i) * flow.v(i) - flow.dpx(i)) * h * a, 1e-5 * std::fabs(flow.su0(i)) + 1e-3);
    EXPECT_NEAR(linsys.sv(i), flow.sv0(i) - (flow.fc(i) * flow.u(i) + flow.dpy(i)) * h * a, 1e-5 * std::fabs(flow.sv0(i)) + 1e-3);
    EXPECT_NEAR(linsys.sp(i), flow.sp0(i) - fricarr.cfrict(i) * fricarr.uelwc(i) * a, 1e-5 * std::fabs(flow.sp0(i)));
    for (int k = 1; k <= grid.ncface(i); ++k) EXPECT_EQ(linsys.acoef(i, k), 0.0f);
  }
  // Every function: a face without diffusion or flux couples nothing; an inflow face couples at
  // least its inflow.
  for (AcoefFn fn : {ACOEF_UPWIND, ACOEF_HYBRID, ACOEF_POWERLAW, ACOEF_EXPONENTIAL}) {
    flow.visk.fill(0.0f);
    flow.flux.fill(0.0f);
    COEFFSOURCESINK_UV(fn);
    for (int i = 1; i <= grid.ncells; ++i)
      for (int k = 1; k <= grid.ncface(i); ++k) EXPECT_EQ(linsys.acoef(i, k), 0.0f);
    FLOW_GRAD_INTERP();
    FLOW_CONVFLUX();
    flow.visk.fill(0.3f);
    COEFFSOURCESINK_UV(fn);
    for (int i = 1; i <= grid.ncells; ++i)
      for (int k = 1; k <= grid.ncface(i); ++k) EXPECT_GE(linsys.acoef(i, k), std::max(0.0f, -flow.flux(i, k)) * (1.0f - 1e-6f));
  }
  // The bed-slope factor scales the friction conductance, not the sink.
  const Array1<float> sp = linsys.sp;
  fric.bedslopefric = true;
  fricarr.bedslopefac.fill(1.25f);
  COEFFSOURCESINK_UV(ACOEF_HYBRID);
  for (int i = 1; i <= grid.ncells; ++i) {
    EXPECT_EQ(linsys.sp(i), sp(i));
    EXPECT_FLOAT_EQ(fricarr.fricsink(i), 1.25f * fricarr.cfrict(i) * fricarr.uelwc(i) * grid.areap(i));
  }
}

TEST_F(OuterIteration, MomentumForcingTermsUnderTheirSwitches) {
  support::make_uniform_cart(3, 2, 10.0f);
  state();
  const int nd = grid.ncellsD;
  FLOW_SRCSNK_STATIC();
  COEFFSOURCESINK_UV(ACOEF_HYBRID);
  const Array1<float> su = linsys.su, sv = linsys.sv, sp = linsys.sp;
  for (Array1<float>* a : {&wind.windcoef, &wind.uwind, &wind.vwind, &wind.dpatmx, &wind.dpatmy, &wavefields.Whgt,
                           &wavefields.Worbrep, &wavefields.Wper, &wavefields.Wlen, &wavefields.wunitx,
                           &wavefields.wunity, &veg.vegdens, &q3d.f3dxx, &q3d.f3dxy, &q3d.f3dyy, &q3d.f3du, &q3d.f3dv})
    a->resize(nd);
  wind.windcoef.fill(2.0f);
  wind.uwind.fill(5.0f);
  wind.vwind.fill(-4.0f);
  wind.uwindc = 7.0f;
  wind.vwindc = 1.0f;
  flow.us.fill(0.1f);
  flow.vs.fill(-0.2f);
  wind.dpatmx.fill(1e-4f);
  wind.dpatmy.fill(-2e-4f);
  wavefields.Worbrep.fill(0.5f);
  wavefields.Wper.fill(8.0f);
  wavefields.Wlen.fill(60.0f);
  wavefields.wunitx.fill(0.6f);
  wavefields.wunity.fill(0.8f);
  veg.vegdens.fill(100.0f);
  for (int i = 1; i <= nd; ++i) q3d.f3dxx(i) = 0.01f * grid.x(i), q3d.f3dyy(i) = 0.02f * grid.y(i);
  const float tau = BBL_STREAMING_STRESS(0.0f, 0.5f, 8.0f, 60.0f);
  struct Case {
    const char* name;
    std::function<void()> set;
    std::function<void(int, double&, double&, double&)> want;  // added su, sv, sp of cell i
  };
  const Case cases[] = {
      {"Lagrangian field", [] { wind.windframe = 1; wind.windfield_on = true; },
       [](int i, double& x, double& y, double& s) { x = 2.0 * (5.0 + 0.1); y = 2.0 * (-4.0 - 0.2); s = -2.0; (void)i; }},
      {"Lagrangian met stations", [] { wind.windframe = 1; wind.metsta_on = true; },
       [](int, double& x, double& y, double& s) { x = 2.0 * 5.1; y = 2.0 * -4.2; s = -2.0; }},
      {"Lagrangian curve over field", [] { wind.windframe = 1; wind.windcurve_on = true; wind.windfield_on = true; },
       [](int, double& x, double& y, double& s) { x = 2.0 * 7.1; y = 2.0 * 0.8; s = -2.0; }},
      {"fixed frame: no drag here", [] { wind.windfield_on = true; }, [](int, double&, double&, double&) {}},
      {"streaming without waves", [] { fric.bblstream = true; hydro.waveflux = true; }, [](int, double&, double&, double&) {}},
      {"streaming without wave flux", [] { fric.bblstream = true; run_control.runmode = RUN_STEERING; },
       [](int, double&, double&, double&) {}},
      {"mass flux and streaming", [] { fric.bblstream = true; hydro.waveflux = true; run_control.runmode = RUN_STEERING; },
       [&](int i, double& x, double& y, double&) {
         const double d = tau * grid.areap(i) / hydro.rhow;
         x = fricarr.fricsink(i) * 0.1 + 0.6 * d;
         y = -fricarr.fricsink(i) * 0.2 + 0.8 * d;
       }},
      {"atmospheric pressure", [] { wind.presfield_on = true; },
       [](int i, double& x, double& y, double&) {
         x = -flow.h(i) * grid.areap(i) * 1e-4;
         y = flow.h(i) * grid.areap(i) * 2e-4;
       }},
      {"quasi-3D at ramp 0.5", [] { q3d.q3d_on = q3d.q3d_to_flow = true; flow_time.ramp = 0.5f; },
       [](int i, double& x, double& y, double&) {
         float a = 0.0f, b = 0.0f;
         DERX_CELL(i, q3d.f3dxx, a);
         DERY_CELL(i, q3d.f3dxy, b);
         EXPECT_NE(a, 0.0f);
         EXPECT_FLOAT_EQ(q3d.f3du(i), -(a + b));
         x = -0.5 * grid.areap(i) * (a + b);
         DERX_CELL(i, q3d.f3dxy, a);
         DERY_CELL(i, q3d.f3dyy, b);
         EXPECT_FLOAT_EQ(q3d.f3dv(i), -(a + b));
         y = -0.5 * grid.areap(i) * (a + b);
       }},
      {"vegetation", [] { veg.vegon = true; },
       [](int i, double&, double&, double& s) {
         const double cv = 0.5 * 0.75 * 1.0 * 0.0064, hv = std::min(1.0f, flow.h(i));
         s = -cv * hv * hv / flow.h(i) * 100.0 * fricarr.uelwc(i) * grid.areap(i);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    wind.windframe = 0;
    wind.windcurve_on = wind.windfield_on = wind.metsta_on = wind.presfield_on = false;
    fric.bblstream = false;
    hydro.waveflux = false;
    run_control.runmode = RUN_FLOW_ONLY;
    veg.vegon = false;
    q3d.q3d_on = q3d.q3d_to_flow = false;
    flow_time.ramp = 1.0f;
    c.set();
    if (run_control.runmode >= RUN_STEERING) wavefields.Whgt.fill(1.0f);
    COEFFSOURCESINK_UV(ACOEF_HYBRID);
    for (int i = 1; i <= grid.ncells; ++i) {
      double x = 0.0, y = 0.0, s = 0.0;
      c.want(i, x, y, s);
      EXPECT_NEAR(linsys.su(i) - su(i), x, 1e-4 * (std::fabs(su(i)) + 1.0));
      EXPECT_NEAR(linsys.sv(i) - sv(i), y, 1e-4 * (std::fabs(sv(i)) + 1.0));
      EXPECT_NEAR(linsys.sp(i) - sp(i), s, 1e-4 * (std::fabs(sp(i)) + 1.0));
    }
  }
}

// The pressure-correction coefficients and the velocity correction on a Cartesian grid, whose
// cell passes go by runs that any thread takes (each run's second pass waiting for its
// neighbours' first): the same bits on any team and shares, with dry cells and the velocity
// gradients.
TEST_F(OuterIteration, CorrectionByRunsHasTheSameBitsAtEveryThreadCount) {
  support::make_uniform_cart(40, 30, 10.0f);
  std::vector<float> ref;
  const double skew[4] = {0.6, 1.9, 1.0, 0.5};
  for (const auto& [nt, skewed] : {std::pair{1, false}, std::pair{2, false}, std::pair{3, false}, std::pair{8, false},
                                   std::pair{4, true}}) {
    set_team_shares(skewed ? nt : 0, skew);
    omp_set_num_threads(nt);
    state();
    ASSERT_TRUE(gradients_by_cells(der.dermethod));
    for (const int c : {5, 300, 301, 777}) dry(c);
    FLOW_SRCSNK_STATIC();
    COEFFSOURCESINK_UV(ACOEF_HYBRID);
    COEFSOURCESINK_PP(true);
    std::vector<float> got;
    for (int i = 1; i <= grid.ncells; ++i) {
      got.insert(got.end(), {flow.dcoef(i), flow.dsum(i), flow.uhat(i), flow.vhat(i), linsys.su(i), linsys.sp(i)});
      for (int k = 1; k <= grid.ncface(i); ++k) got.push_back(linsys.acoef(i, k));
    }
    for (int i = 1; i <= grid.ncells; ++i) flow.pp(i) = 0.01f * static_cast<float>((i * 7919) % 101 - 50);
    PVFC(true);
    for (int i = 1; i <= grid.ncellsD; ++i) {
      got.insert(got.end(), {flow.p(i), flow.h(i), flow.u(i), flow.v(i), flow.pp(i), flow.dppx(i), flow.dppy(i),
                             flow.dux(i), flow.duy(i), flow.dvx(i), flow.dvy(i)});
      for (int k = 1; k <= grid.ncface(i); ++k) got.push_back(flow.flux(i, k));
    }
    if (ref.empty()) ref = got;
    else EXPECT_TRUE(std::memcmp(ref.data(), got.data(), ref.size() * sizeof(float)) == 0) << nt << " threads";
  }
  set_team_shares(0, nullptr);
}

// The correction with a refresh as its third pass, against PVFC followed by the same pass over
// every cell on one thread: the refresh of each run must see its neighbours corrected and its
// dummies set (behind walls, a flux string on the west edge and a cross-shore string on the north
// one, whose faces are also walls), at any team and shares, with dry cells. The pass reads
// p, h, u, v and the gradients at each cell, its neighbours and dummies.
TEST_F(OuterIteration, RefreshInTheCorrectionsRegionSeesWhatPvfcLeaves) {
  support::make_uniform_cart(40, 30, 10.0f);
  std::vector<float> seen;
  const auto refresh = [&](int lo, int hi) {
    for (int i = lo; i <= hi; ++i) {
      float* out = &seen[static_cast<size_t>(i - 1) * 5 * 6];
      const auto put = [&](int m, int j) {
        const float v[5] = {flow.p(j), flow.h(j), flow.u(j) + flow.dux(j) + flow.dvy(j), flow.v(j) + flow.duy(j),
                            m == 0 ? flow.pp(j) + flow.dpx(j) : flow.pp(j)};
        std::copy(v, v + 5, out + 5 * m);
      };
      put(0, i);
      for (int k = 1; k <= grid.ncface(i); ++k) put(k, grid.cell2cell(i, k));
      // The refresh writes the gradient of p at its own cells; the runs' dummies read it before.
      flow.dpx(i) = -1.0f;
    }
  };
  std::vector<float> ref;
  const double skew[4] = {0.6, 1.9, 1.0, 0.5};
  for (const auto& [nt, skewed] : {std::pair{1, false}, std::pair{2, false}, std::pair{3, false}, std::pair{8, false},
                                   std::pair{4, true}}) {
    set_team_shares(skewed ? nt : 0, skew);
    omp_set_num_threads(nt);
    state();
    for (const int c : {5, 300, 301, 777, 1200}) dry(c);
    FLOW_SRCSNK_STATIC();
    COEFFSOURCESINK_UV(ACOEF_HYBRID);
    COEFSOURCESINK_PP(true);
    edge_strings();  // the correction reads their faces alone
    for (int i = 1; i <= grid.ncells; ++i) {
      flow.pp(i) = 0.01f * static_cast<float>((i * 7919) % 101 - 50);
      flow.dpx(i) = 0.001f * static_cast<float>(i % 7);
      flow.dpy(i) = -0.001f * static_cast<float>(i % 5);
    }
    seen.assign(static_cast<size_t>(grid.ncells) * 5 * 6, 0.0f);
    if (nt == 1) {
      EXPECT_FALSE(pvfc_and_refresh(refresh));  // one thread: nothing done, the caller's way
      PVFC(true);
      refresh(1, grid.ncells);
    } else {
      ASSERT_TRUE(pvfc_and_refresh(refresh)) << nt << " threads";
    }
    std::vector<float> got = seen;
    for (int i = 1; i <= grid.ncellsD; ++i) {
      got.insert(got.end(), {flow.p(i), flow.h(i), flow.u(i), flow.v(i), flow.pp(i), flow.dppx(i), flow.dppy(i),
                             flow.dux(i), flow.duy(i), flow.dvx(i), flow.dvy(i), flow.dpx(i)});
      for (int k = 1; k <= grid.ncface(i); ++k) got.push_back(flow.flux(i, k));
    }
    if (ref.empty()) ref = got;
    else EXPECT_TRUE(std::memcmp(ref.data(), got.data(), ref.size() * sizeof(float)) == 0) << nt << " threads";
  }
  set_team_shares(0, nullptr);
}

// The momentum solves with the pressure-correction system in their region, and the
// pressure-correction solve with the correction and a refresh in its region: the bits of the
// phases in turn, at any team and shares, with dry cells, walls, and flux and cross-shore strings
// for the correction. u and v end at different cycles. A run that went on before the solves' last
// update reached the cells it reads would read a u, v or pp of an earlier cycle.
TEST_F(OuterIteration, WorkInTheSolvesRegionsHasTheBitsOfThePhasesInTurn) {
  support::make_uniform_cart(40, 30, 10.0f);
  std::vector<float> seen;
  const auto refresh = [&](int lo, int hi) {
    for (int i = lo; i <= hi; ++i) {
      float* out = &seen[static_cast<size_t>(i - 1) * 4 * 5];
      const auto put = [&](int m, int j) {
        const float v[4] = {flow.p(j), flow.u(j) + flow.dux(j), flow.v(j) + flow.dvy(j), flow.pp(j)};
        std::copy(v, v + 4, out + 4 * m);
      };
      put(0, i);
      for (int k = 1; k <= grid.ncface(i); ++k) put(k, grid.cell2cell(i, k));
    }
  };
  std::vector<float> ref;
  const double skew[4] = {0.6, 1.9, 1.0, 0.5};
  struct Case {
    int nt;
    bool skewed, in_region;
  };
  for (const Case& c : {Case{1, false, false}, Case{4, false, false}, Case{2, false, true}, Case{3, false, true},
                        Case{8, false, true}, Case{4, true, true}}) {
    SCOPED_TRACE(std::to_string(c.nt) + " threads" + (c.skewed ? ", skewed shares" : "") +
                 (c.in_region ? ", in the solves' regions" : ", in turn"));
    set_team_shares(c.skewed ? c.nt : 0, skew);
    omp_set_num_threads(c.nt);
    bnd = BC_RECORDS{};
    state();
    hydro.skewcorr = false;  // as the set-up leaves it on a grid of neither joints nor polygons
    SOLVER_DEFAULT();
    csr = CSR_STORAGE{};
    solver_work = SOLVER_WORK{};
    renew_factors();
    hydro.isolver = SOLVER_GMRES;
    hydro.iterlim(1) = 2;
    hydro.iterlim(2) = 1;
    hydro.iterlim(3) = 3;
    hydro.relax(1) = 1.0f;
    for (const int cell : {5, 300, 301, 777, 1200}) dry(cell);
    FLOW_SRCSNK_STATIC();
    COEFFSOURCESINK_UV(ACOEF_HYBRID);
    fricarr.z0b.resize(grid.ncellsD);
    fricarr.z0b.fill(0.001f);
    BOUND_UV();  // the dry cells' rows, and friction at the walls: u's and v's sinks differ
    LINSYS_COEFS& L = linsys;
    if (c.in_region) {
      ASSERT_TRUE(solve_uv_pp_system(true));
    } else {
      SOLVE_PAIR(L.acoef, L.su, L.spu, flow.resu, flow.u, 2, L.sv, L.spv, flow.resv, flow.v, 3);
      COEFSOURCESINK_PP(true);
    }
    std::vector<float> got;
    for (int i = 1; i <= grid.ncells; ++i) {
      got.insert(got.end(), {flow.u(i), flow.v(i), flow.resu(i), flow.resv(i), flow.dcoef(i), flow.dsum(i),
                             flow.uhat(i), flow.vhat(i), L.su(i), L.sv(i), L.sp(i)});
      for (int k = 1; k <= grid.ncface(i); ++k) got.insert(got.end(), {L.acoef(i, k), flow.flux(i, k)});
    }
    got.insert(got.end(), {hydro.rmsres(2), hydro.rmsres(3)});
    edge_strings();  // the correction reads their faces alone
    for (int i = 1; i <= grid.ncells; ++i) {
      flow.dppx(i) = 0.001f * static_cast<float>(i % 7);
      flow.dppy(i) = -0.001f * static_cast<float>(i % 5);
    }
    seen.assign(static_cast<size_t>(grid.ncells) * 4 * 5, 0.0f);
    if (c.in_region) {
      ASSERT_TRUE(solve_pp_pvfc_and_refresh(refresh));
    } else {
      SOLVE(L.acoef, L.su, L.sp, flow.respp, flow.pp, 1);
      if (c.nt == 1 || !pvfc_and_refresh(refresh)) {
        PVFC(true);
        refresh(1, grid.ncells);
      }
    }
    got.insert(got.end(), seen.begin(), seen.end());
    for (int i = 1; i <= grid.ncellsD; ++i) {
      got.insert(got.end(), {flow.p(i), flow.h(i), flow.u(i), flow.v(i), flow.pp(i), flow.dppx(i), flow.dppy(i),
                             flow.dux(i), flow.duy(i), flow.dvx(i), flow.dvy(i), flow.respp(i)});
      for (int k = 1; k <= grid.ncface(i); ++k) got.push_back(flow.flux(i, k));
    }
    if (ref.empty()) {
      ref = got;
      ASSERT_TRUE(std::none_of(ref.begin(), ref.end(), [](float x) { return std::isnan(x); }));
    } else {
      EXPECT_TRUE(std::memcmp(ref.data(), got.data(), ref.size() * sizeof(float)) == 0);
    }
  }
  set_team_shares(0, nullptr);
  // Where a debug check follows the solves they keep their own regions: nothing done.
  run_control.debugmode = true;
  EXPECT_FALSE(solve_uv_pp_system(true));
  EXPECT_FALSE(solve_pp_pvfc_and_refresh(refresh));
  run_control.debugmode = false;
}

// The dispersion force of set coefficient fields, as the quasi-3D evaluation leaves them. On
// 16 m cells the gradient weights are powers of two, so a field linear in x or y gives exactly its
// slope at a cell whose four neighbours are wet, and a uniform field no force at any cell; su and
// sv drop by ramp A times the divergence, and f3du, f3dv hold its negative. A dry cell gets no
// force. With QUASI3D_TO_FLOW or the mode off nothing changes, f3du and f3dv included. Each cell
// is its own, so 1, 2 and 4 threads agree bit for bit.
TEST_F(OuterIteration, DispersionForceOfSetCoefficientFields) {
  support::make_uniform_cart(6, 5, 16.0f);
  state();
  const int nd = grid.ncellsD, dried = 9;  // cell (3, 2)
  dry(dried);
  FLOW_SRCSNK_STATIC();
  COEFFSOURCESINK_UV(ACOEF_HYBRID);
  const Array1<float> su = linsys.su, sv = linsys.sv, sp = linsys.sp;
  // Wet active cells whose four neighbours are wet active cells.
  auto inner = [&](int i) {
    if (flow.iwet(i) != 1) return false;
    for (int k = 1; k <= grid.ncface(i); ++k) {
      const int nb = grid.cell2cell(i, k);
      if (nb > grid.ncells || flow.iwet(nb) != 1) return false;
    }
    return true;
  };
  for (Array1<float>* a : {&q3d.f3du, &q3d.f3dv}) a->resize(nd);
  const float ramp = 0.5f;
  for (const support::DispersionField& c : support::dispersion_fields()) {
    SCOPED_TRACE(c.name);
    support::set_dispersion_field(c);
    q3d.q3d_on = q3d.q3d_to_flow = true;
    flow_time.ramp = ramp;
    q3d.f3du.fill(9.0f);
    q3d.f3dv.fill(9.0f);
    COEFFSOURCESINK_UV(ACOEF_HYBRID);
    int checked = 0;
    for (int i = 1; i <= grid.ncells; ++i) {
      EXPECT_EQ(linsys.sp(i), sp(i)) << i;
      if (i == dried) {
        EXPECT_EQ(q3d.f3du(i), 0.0f);
        EXPECT_EQ(q3d.f3dv(i), 0.0f);
        EXPECT_EQ(linsys.su(i), su(i));
        EXPECT_EQ(linsys.sv(i), sv(i));
        continue;
      }
      if (!c.uniform && !inner(i)) continue;
      ++checked;
      EXPECT_EQ(q3d.f3du(i), -c.fx) << i;
      EXPECT_EQ(q3d.f3dv(i), -c.fy) << i;
      const double a = grid.areap(i);
      EXPECT_NEAR(linsys.su(i) - su(i), -ramp * a * c.fx, 1e-6 * (std::fabs(su(i)) + a)) << i;
      EXPECT_NEAR(linsys.sv(i) - sv(i), -ramp * a * c.fy, 1e-6 * (std::fabs(sv(i)) + a)) << i;
    }
    EXPECT_GE(checked, 6);  // the inner cells of a 6 x 5 basin less those beside the dry one

    // The same fields at 1, 2 and 4 threads.
    const Array1<float> su1 = linsys.su, sv1 = linsys.sv, fu1 = q3d.f3du, fv1 = q3d.f3dv;
    const int threads = omp_get_max_threads();
    for (int t : {1, 2, 4}) {
      omp_set_num_threads(t);
      COEFFSOURCESINK_UV(ACOEF_HYBRID);
      for (int i = 1; i <= grid.ncells; ++i) {
        EXPECT_EQ(std::memcmp(&linsys.su(i), &su1(i), sizeof(float)), 0) << t << " " << i;
        EXPECT_EQ(std::memcmp(&linsys.sv(i), &sv1(i), sizeof(float)), 0) << t << " " << i;
        EXPECT_EQ(std::memcmp(&q3d.f3du(i), &fu1(i), sizeof(float)), 0) << t << " " << i;
        EXPECT_EQ(std::memcmp(&q3d.f3dv(i), &fv1(i), sizeof(float)), 0) << t << " " << i;
      }
    }
    omp_set_num_threads(threads);

    // Evaluated but kept from the flow: the sources as without the mode, f3du and f3dv untouched.
    for (const auto& [on, to_flow] : {std::pair{true, false}, std::pair{false, true}}) {
      q3d.q3d_on = on;
      q3d.q3d_to_flow = to_flow;
      q3d.f3du.fill(9.0f);
      q3d.f3dv.fill(9.0f);
      COEFFSOURCESINK_UV(ACOEF_HYBRID);
      for (int i = 1; i <= grid.ncells; ++i) {
        EXPECT_EQ(linsys.su(i), su(i)) << on << to_flow << " " << i;
        EXPECT_EQ(linsys.sv(i), sv(i)) << on << to_flow << " " << i;
        EXPECT_EQ(q3d.f3du(i), 9.0f);
        EXPECT_EQ(q3d.f3dv(i), 9.0f);
      }
    }
  }
}

// ---- Face fluxes -----------------------------------------------------------------------------

// dcoef, dsum, uhat, vhat from a momentum system of the state, as the pressure-correction
// assembly makes them, with the fluxes of the routine chosen by skewcorr.
void pp_system(bool skew) {
  hydro.skewcorr = skew;
  FLOW_SRCSNK_STATIC();
  COEFFSOURCESINK_UV(ACOEF_HYBRID);
  COEFSOURCESINK_PP();
}

TEST_F(OuterIteration, FaceFluxesAreAntisymmetricAndAgreeWhereNothingIsSkewed) {
  struct Case {
    const char* name;
    std::function<void()> make;
    bool flat;  // zero tangential offsets: the skew routine must give the basic fluxes
  };
  const Case cases[] = {
      {"uneven Cartesian", [] { support::make_cart({5, 8, 13, 8}, {4, 9, 12}); }, false},
      {"2:1 refined block, offsets cleared", [] { support::make_tel(support::refined_tel_text(6, 8.0f, 3, 4)); }, true},
      {"distorted triangles", [] { support::make_jittered_tri_mesh(5, 10.0f, 0.3f); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.make();
    state();
    dry(2);
    if (c.flat) {
      grid.rpx.fill(0.0f);
      grid.rpy.fill(0.0f);
    }
    pp_system(true);
    const FaceArray<float> skew = flow.flux;
    FLOW_IMP_FLUX_NOSKEW();
    for (int i = 1; i <= grid.ncells; ++i) {
      for (int k = 1; k <= grid.ncface(i); ++k) {
        const int nb = grid.cell2cell(i, k), l = grid.llec2llec(i, k);
        EXPECT_EQ(skew(i, k), -skew(nb, l));
        EXPECT_EQ(flow.flux(i, k), -flow.flux(nb, l));
        if (flow.iwet(i) * flow.iwet(nb) == 0) {
          EXPECT_EQ(skew(i, k), 0.0f);
        }
        if (grid.npolycells == 0 && (c.flat || grid.njointcells == 0)) {
          EXPECT_NEAR(skew(i, k), flow.flux(i, k), 1e-5f * (std::fabs(flow.flux(i, k)) + 1.0f));
        }
      }
    }
  }
  // Uniform p and no pseudo-velocity carry nothing.
  support::make_jittered_tri_mesh(4, 10.0f, 0.3f);
  state();
  flow.p.fill(1.0f);
  flow.dpx.fill(0.0f);
  flow.dpy.fill(0.0f);
  flow.uhat.fill(0.0f);
  flow.vhat.fill(0.0f);
  flow.dcoef.fill(0.5f);
  for (auto fn : {FLOW_IMP_FLUX_NOSKEW, FLOW_IMP_FLUX_SKEW}) {
    flow.flux.fill(9.0f);
    fn();
    for (int i = 1; i <= grid.ncells; ++i)
      for (int k = 1; k <= grid.ncface(i); ++k) EXPECT_EQ(flow.flux(i, k), 0.0f);
  }
}

// Without the skewness correction the pressure-correction assembly makes each face's flux in its
// coefficient loop: the fluxes of FLOW_IMP_FLUX_NOSKEW and the boundary faces after it, bit for
// bit, on every kind of grid (joint and polygon cells included), with dry cells and wet dummies.
TEST_F(OuterIteration, AssemblyMakesTheUnskewedFluxesBitForBit) {
  const std::pair<const char*, std::function<void()>> grids[] = {
      {"uneven Cartesian", [] { support::make_cart({5, 8, 13, 8}, {4, 9, 12}); }},
      {"2:1 refined block", [] { support::make_tel(support::refined_tel_text(6, 8.0f, 3, 4)); }},
      {"distorted triangles", [] { support::make_jittered_tri_mesh(5, 10.0f, 0.3f); }},
  };
  for (const auto& [name, make] : grids) {
    for (const int threads : {1, 4}) {
      SCOPED_TRACE(std::string(name) + ", " + std::to_string(threads) + " threads");
      omp_set_num_threads(threads);
      make();
      state();
      dry(2);
      for (int i = 1; i <= grid.ncells; ++i)
        for (int k = 1; k <= grid.ncface(i); ++k)
          if (grid.cell2cell(i, k) > grid.ncells) flow.iwet(grid.cell2cell(i, k)) = 1;
      flow.flux.fill(9.0f);
      pp_system(false);
      const FaceArray<float> fused = flow.flux;
      flow.flux.fill(9.0f);
      FLOW_IMP_FLUX_NOSKEW();
      BOUND_FLUX_FACES();
      int differ = 0;
      for (int i = 1; i <= grid.ncells; ++i)
        for (int k = 1; k <= grid.ncface(i); ++k) {
          const int nb = grid.cell2cell(i, k), l = grid.llec2llec(i, k);
          differ += std::bit_cast<uint32_t>(fused(i, k)) != std::bit_cast<uint32_t>(flow.flux(i, k));
          differ += std::bit_cast<uint32_t>(fused(nb, l)) != std::bit_cast<uint32_t>(flow.flux(nb, l));
        }
      EXPECT_EQ(differ, 0);
    }
  }
  omp_set_num_threads(1);
}

TEST_F(OuterIteration, OpenPolygonFaceTakesTheCellDepth) {
  support::make_jittered_tri_mesh(3, 10.0f, 0.2f);
  state();
  // An open face: its dummy wet with a different level.
  int c = 0, k = 0;
  for (int i = 1; i <= grid.ncells && c == 0; ++i)
    for (int s = 1; s <= grid.ncface(i); ++s)
      if (grid.cell2cell(i, s) > grid.ncells) { c = i; k = s; break; }
  ASSERT_GT(c, 0);
  const int o = grid.cell2cell(c, k);
  flow.iwet(o) = 1;
  flow.p(o) = flow.p(c) + 0.5f;
  flow.h(c) = 2.5f;
  flow.hk(c, k) = 1.5f;
  flow.uhat.fill(0.0f);
  flow.vhat.fill(0.0f);
  flow.dcoef.fill(0.2f);
  FLOW_IMP_FLUX_SKEW();
  EXPECT_NEAR(flow.flux(c, k), -grid.ds(c, k) * 1.5 * 0.2 * 2.5 * 0.5 / grid.dn(c, k), 1e-5);
  FLOW_IMP_FLUX_NOSKEW();
  EXPECT_NEAR(flow.flux(c, k), -grid.ds(c, k) * 1.5 * 0.2 * 1.5 * 0.5 / grid.dn(c, k), 1e-5);
}

// ---- Pressure-correction system --------------------------------------------------------------

TEST_F(OuterIteration, PressureCorrectionCoefficientsAndSources) {
  support::make_uniform_cart(6, 5, 10.0f);
  state();
  dry(8);
  // An open east edge: wet dummies.
  for (int j = 1; j <= 5; ++j) flow.iwet(grid.cell2cell(6 * j, 2)) = 1;
  pp_system(false);
  // The skewed-face scratch is the flow state's, sized once with it, never a temporary.
  EXPECT_EQ(flow.ppskew.ncells(), grid.ncellsD);
  EXPECT_EQ(flow.ppskew.nslots(), grid.nmaxfaces);
  EXPECT_EQ(flow.dcoef(8), 0.0f);
  EXPECT_EQ(flow.dsum(8), 0.0f);
  EXPECT_EQ(flow.uhat(8), 0.0f);
  EXPECT_EQ(flow.vhat(8), 0.0f);
  for (int k = 1; k <= 4; ++k) {
    const int nb = grid.cell2cell(8, k);
    EXPECT_EQ(linsys.acoef(8, k), 0.0f);
    EXPECT_EQ(linsys.acoef(nb, grid.llec2llec(8, k)), 0.0f);
  }
  for (int j = 1; j <= 5; ++j) {
    const int c = 6 * j;
    const float hk = flow.hk(c, 2);
    EXPECT_FLOAT_EQ(linsys.acoef(c, 2), hk * hk * 10.0f * flow.dcoef(c) / ((1.0f - flow.dsum(c)) * 10.0f));
  }
  for (int i = 1; i <= grid.ncells; ++i) {
    EXPECT_EQ(linsys.sp(i), flow.spp0(i));
    double q = 0.0;
    for (int k = 1; k <= 4; ++k) q += flow.flux(i, k);
    EXPECT_NEAR(linsys.su(i), flow.sup0(i) + flow.spp0(i) * flow.p(i) - q, 1e-4 * (std::fabs(flow.sup0(i)) + 1.0));
  }
  // Three levels: the source carries ctime1, the sink stays.
  three_levels();
  flow_time.iorder = 2;
  flow_time.ctime1 = 1.5f;
  flow_time.ctime2 = 2.0f;
  flow_time.ctime3 = 0.5f;
  pp_system(false);
  for (int i = 1; i <= grid.ncells; ++i) {
    EXPECT_EQ(linsys.sp(i), flow.spp0(i));
    double q = 0.0;
    for (int k = 1; k <= 4; ++k) q += flow.flux(i, k);
    EXPECT_NEAR(linsys.su(i), flow.sup0(i) + 1.5 * flow.spp0(i) * flow.p(i) - q, 1e-4 * (std::fabs(flow.sup0(i)) + 1.0));
  }
}

// On a mesh the lagged gradient of pp adds nothing to the sources: the last correction's skewed
// parts are no guide to this one's (the bounded shares go into the coefficients instead).
TEST_F(OuterIteration, NoLaggedSkewSourceOnAMesh) {
  support::make_jittered_tri_mesh(5, 10.0f, 0.3f);
  state();
  // Each system from the same face fluxes (the momentum coefficients depend on them).
  const FaceArray<float> flux0 = flow.flux;
  auto system = [&] {
    flow.flux = flux0;
    pp_system(true);
    return linsys.su;
  };
  auto gradients = [](float s) {
    for (int i = 1; i <= grid.ncellsD; ++i) flow.dppx(i) = s * 0.01f * grid.y(i), flow.dppy(i) = -s * 0.02f;
  };
  // What the previous solve left of pp (a fifth of it): uneven, so the skewed parts have room.
  for (int i = 1; i <= grid.ncellsD; ++i) flow.pp(i) = 0.2f * (0.05f * grid.x(i) - 0.03f * grid.y(i));
  gradients(0.0f);
  const Array1<float> plain = system();
  auto imbalance_source = [](int i) {
    double q = 0.0;
    for (int k = 1; k <= grid.ncface(i); ++k) q += flow.flux(i, k);
    return flow.sup0(i) + flow.spp0(i) * flow.p(i) - q;
  };
  for (int i = 1; i <= grid.ncells; ++i) EXPECT_NEAR(plain(i), imbalance_source(i), 1e-4 * (std::fabs(flow.sup0(i)) + 1.0));
  gradients(1.0f);
  const Array1<float> skewed = system();
  for (int i = 1; i <= grid.ncells; ++i) EXPECT_EQ(skewed(i), plain(i)) << i;
  flow.pp.fill(0.07f);
  const Array1<float> flat = system();
  for (int i = 1; i <= grid.ncells; ++i) EXPECT_EQ(flat(i), plain(i)) << i;
}

// ---- Correction ------------------------------------------------------------------------------

TEST_F(OuterIteration, CorrectionOfPressureDepthAndBoundaryDummies) {
  support::make_uniform_cart(6, 5, 10.0f);
  state();
  // A flux boundary on the west face of row 1 and a cross-shore string on the east faces of rows
  // 1 (outflow) and 2 (inflow).
  bnd = BC_RECORDS{};
  FLUX_BC_ADD();
  FLUX_BC& fb = bnd.fluxbc(1);
  fb.nbcells = 1;
  fb.bcells = ints({1});
  fb.bfaces = ints({4});
  CROSS_SHORE_BC_ADD();
  CROSS_SHORE_BC& xb = bnd.crossshorebc(1);
  xb.nbcells = 2;
  xb.bcells = ints({6, 12});
  xb.bfaces = ints({2, 2});
  xb.xswse = Array1<float>(2);
  xb.xsu = Array1<float>(2);
  xb.xsv = Array1<float>(2);
  xb.xsu(1) = 0.5f;   // out
  xb.xsu(2) = -0.3f;  // in
  BND_STRING s;
  s.nbcells = 3;
  s.bcells = ints({1, 6, 12});
  s.bfaces = ints({4, 2, 2});
  bnd.nbndstr = 1;
  bnd.bndstr = Array1<BND_STRING>(1);
  bnd.bndstr(1) = s;
  bound_wall_faces();
  const int din = grid.cell2cell(1, 4), dout = grid.cell2cell(6, 2), dxin = grid.cell2cell(12, 2);
  for (int d : {din, dout, dxin}) flow.iwet(d) = 1;
  flow.u(din) = 0.4f;
  flow.u(dout) = 0.5f;
  flow.u(dxin) = -0.3f;
  pp_system(false);
  const float qin = flow.flux(1, 4), qout = flow.flux(6, 2);
  ASSERT_LT(qin, 0.0f);
  ASSERT_GT(qout, 0.0f);
  const float pdout = flow.p(dout);
  solve_pp_dense();
  const Array1<float> solved = flow.pp, p0 = flow.p;
  grid.zb(9) = 0.5f;  // its level now lies below the bed
  PVFC();
  EXPECT_EQ(flow.flux(1, 4), qin);  // flux face: pp of the dummy follows the cell
  for (int i = 1; i <= grid.ncells; ++i) {
    EXPECT_FLOAT_EQ(flow.pp(i), 0.2f * solved(i));
    EXPECT_FLOAT_EQ(flow.p(i), p0(i) + solved(i));
    EXPECT_GE(flow.h(i), hydro.hdry);
  }
  EXPECT_EQ(flow.h(9), hydro.hdry);
  // Both cross-shore dummies take their cell's level, whichever way the water goes: the level has
  // no gradient along the coast there.
  EXPECT_NE(pdout + solved(6), flow.p(6));
  EXPECT_EQ(flow.p(dout), flow.p(6));
  EXPECT_EQ(flow.h(dout), std::max(hydro.hdry, flow.p(6) / 9.81f - grid.zb(dout)));
  EXPECT_EQ(flow.p(dxin), flow.p(12));
  EXPECT_FLOAT_EQ(flow.p(din), flow.p(1) + 2.0f * flow.dpx(1) * grid.rx(1, 4) + 2.0f * flow.dpy(1) * grid.ry(1, 4));
}

// A cross-shore string on the east faces of rows 1 (water leaving) and 2 (entering), the
// boundary terms of BOUND_PP in the system: both faces are decoupled, so the solve keeps their
// discharge, and the corrected fluxes balance every wet cell's volume there too (else what the
// water carries is made or lost at the face). Formed again from the dummies, the inflowing face
// keeps its discharge and the outflowing one carries its cell's corrected velocity.
TEST_F(OuterIteration, CrossShoreFacesKeepTheirDischargeAndBalanceTheirCells) {
  support::make_uniform_cart(6, 5, 10.0f);
  state();
  bnd = BC_RECORDS{};
  CROSS_SHORE_BC_ADD();
  CROSS_SHORE_BC& xb = bnd.crossshorebc(1);
  xb.nbcells = 2;
  xb.bcells = ints({6, 12});
  xb.bfaces = ints({2, 2});
  xb.xswse = Array1<float>(2);
  xb.xsu = Array1<float>(2);
  xb.xsv = Array1<float>(2);
  xb.xsu(1) = 0.5f;
  xb.xsu(2) = -0.3f;
  BND_STRING s;
  s.nbcells = 2;
  s.bcells = ints({6, 12});
  s.bfaces = ints({2, 2});
  bnd.nbndstr = 1;
  bnd.bndstr = Array1<BND_STRING>(1);
  bnd.bndstr(1) = s;
  bound_wall_faces();
  const int dout = grid.cell2cell(6, 2), dxin = grid.cell2cell(12, 2);
  for (int d : {dout, dxin}) flow.iwet(d) = 1;
  flow.u(dout) = 0.5f;
  flow.u(dxin) = -0.3f;
  pp_system(false);
  ASSERT_GT(flow.flux(6, 2), 0.0f);
  ASSERT_LT(flow.flux(12, 2), 0.0f);
  const float out = flow.flux(6, 2), in = flow.flux(12, 2);
  BOUND_PP();
  solve_pp_dense();
  PVFC();
  EXPECT_EQ(flow.flux(6, 2), out);
  EXPECT_EQ(flow.flux(12, 2), in);
  EXPECT_EQ(flow.flux(dout, grid.llec2llec(6, 2)), -out);
  EXPECT_LT(worst_imbalance(), kRoundOff);
  BOUND_FLUX_FACES();
  EXPECT_NE(flow.u(6), 0.5f);
  EXPECT_EQ(flow.u(dout), depth_scaled_copy(6, dout, flow.u(6)));
  EXPECT_EQ(flow.flux(6, 2), grid.ds(6, 2) * flow.hk(6, 2) * flow.u(dout));
  EXPECT_NEAR(flow.flux(12, 2), in, 1e-6f * std::fabs(in));
}

TEST_F(OuterIteration, DryCellsKeepTheirVelocityAndFaces) {
  support::make_uniform_cart(6, 5, 10.0f);
  state();
  dry(14);
  flow.u(14) = 0.7f;
  flow.v(14) = -0.1f;
  pp_system(false);
  solve_pp_dense();
  PVFC();
  EXPECT_EQ(flow.u(14), 0.7f);
  EXPECT_EQ(flow.v(14), -0.1f);
  for (int k = 1; k <= 4; ++k) EXPECT_EQ(flow.flux(14, k), 0.0f);
}

}  // namespace
}  // namespace tav
