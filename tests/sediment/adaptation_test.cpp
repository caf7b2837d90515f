// Adaptation: the total-load coefficient by each total method, the suspended and bed lengths by
// their methods, the representative fall velocity, and the stop on a length or time setting that
// is not positive.
#include <gtest/gtest.h>
#include <omp.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "core/fortran_format.h"
#include "grid/grid.h"
#include "hydro/flow_state.h"
#include "hydro/friction.h"
#include "sediment/sediment.h"
#include "support/grids.h"
#include "support/stops.h"

namespace tav {
namespace {

constexpr float kW = 0.0315f;  // fall velocity of one grain size (m/s)

// Cells: 1 wet (U 1, h 5, no bed change), 2 dry, 3 wet and depositing (U 2, h 4), 4 wet and
// eroding; u* 0.05 everywhere.
class AdaptationMethods : public ::testing::Test {
 protected:
  void SetUp() override {
    support::cart_cells(4, 1);
    const int nd = grid.ncellsD;
    hydro = HYDRO_PARAMS{};
    flow = FLOW_STATE{};
    fricarr = FRIC_ARRAYS{};
    sedpar = SED_PARAMS{};
    sedstate = SED_STATE{};
    sedpar.nsed = 1;
    sedpar.single_grain_size = true;
    FLOW_STATE& f = flow;
    f.iwet.resize(nd);
    f.iwet.fill(1);
    f.iwet(2) = 0;
    f.h.resize(nd);
    f.uv.resize(nd);
    f.h.fill(5.0f);
    f.uv.fill(1.0f);
    f.h(3) = 4.0f;
    f.uv(3) = 2.0f;
    fricarr.ustar.resize(nd);
    fricarr.ustar.fill(0.05f);
    SED_STATE& s = sedstate;
    s.wsfall.resize(1);
    s.wsfall(1) = kW;
    for (Array1<float>* a : {&s.alphat, &s.dzb, &s.rs, &s.d50, &s.d90}) a->resize(nd);
    s.alphat.fill(-1.0f);  // what the set-up or an earlier step left
    s.dzb(3) = 0.001f;
    s.dzb(4) = -0.001f;
    s.d50.fill(0.25e-3f);
    s.d90.fill(0.4e-3f);
    s.vLtot.resize(nd);
    s.vLtot.fill(sedpar.ADAPTATION_LENGTH_TOTAL);
    s.vLtot(1) = 20.0f;
    s.vLbed.resize(nd);
    s.vLbed.fill(sedpar.ADAPTATION_LENGTH_BED);
    s.vLsus.resize(nd);
    s.vLsus.fill(sedpar.ADAPTATION_LENGTH_SUSPENDED);
  }
  static float U(int i) { return flow.uv(i); }
  static float h(int i) { return flow.h(i); }
};

// Each total method: U h / (w L) with its length (or h / (w T)), 0 in the dry cell. Method 4
// takes the deposition length only where the bed rose (dzb > 0), the erosion length at dzb = 0.
// Methods 5 and 6 combine the bed length (method 5 of the bed: 10 h) and the suspended one
// (method 2: h / 2 s): the larger, or weighted by rs (0 gives the bed length, 1 the suspended).
// A code outside 1..6 leaves alphat.
TEST_F(AdaptationMethods, TotalMethods) {
  const SED_PARAMS& p = sedpar;
  sedpar.ADAPTATION_METHOD_BED = 5;
  sedpar.ADAPTATION_METHOD_SUSPENDED = 2;
  sedstate.rs(1) = 0.0f;
  sedstate.rs(3) = 1.0f;
  sedstate.rs(4) = 0.25f;
  auto rate = [](int i, float L) { return U(i) * h(i) / (kW * L); };
  for (int method = 1; method <= 7; ++method) {
    SCOPED_TRACE(method);
    sedpar.ADAPTATION_METHOD_TOTAL = method;
    sedstate.alphat.fill(-1.0f);
    ADAPTCOEF();
    const Array1<float>& a = sedstate.alphat;
    if (method == 7) {
      for (int i = 1; i <= grid.ncells; ++i) EXPECT_EQ(a(i), -1.0f);
      continue;
    }
    EXPECT_EQ(a(2), 0.0f);
    for (int i : {1, 3, 4}) {
      SCOPED_TRACE(i);
      float want = 0.0f;
      switch (method) {
        case 1: want = rate(i, p.ADAPTATION_LENGTH_TOTAL); break;
        case 2: want = h(i) / (kW * p.ADAPTATION_TIME_TOTAL); break;
        case 3: want = rate(i, sedstate.vLtot(i)); break;
        case 4: want = rate(i, i == 3 ? p.ADAPTATION_DEPO_LENGTH_TOTAL : p.ADAPTATION_EROS_LENGTH_TOTAL); break;
        case 5: want = rate(i, 10.0f * h(i)); break;
        case 6: {
          const float Lb = 10.0f * h(i), Ls = h(i) / 2.0f, r = sedstate.rs(i);
          want = rate(i, (1.0f - r) * Lb + r * Ls);
          if (i == 1) { EXPECT_EQ(sedstate.vLtot(i), Lb); }
          if (i == 3) { EXPECT_EQ(sedstate.vLtot(i), Ls); }
          break;
        }
      }
      EXPECT_FLOAT_EQ(a(i), want);
    }
    if (method == 5) {
      EXPECT_EQ(sedstate.vLbed(1), 50.0f);
      EXPECT_EQ(sedstate.vLsus(1), 2.5f);
      EXPECT_EQ(sedstate.vLtot(1), 50.0f);
    }
  }
}

// The suspended length by method, each at least 5 hdry = 0.25 m. Cell 1 (h 5, U 1, u* 0.05, w
// 0.0315): Lin's coefficient 0.55 ln(0.0315 / 0.02) + 3.25 = 3.4998 gives 5 / (0.0315 x 3.4998);
// Galappatti's time 15.85 s gives 15.85 m; Armanini-Di Silvio sits at its cap 30 (the natural
// logarithm makes its a tiny); the XBeach time 0.05 h / w is 7.94 s. Cell 3 settles fast (w 2):
// 0.05 h / w = 0.1 s is below 0.2 s, so the length is max(0.2 U, 0.25) = 0.4 m; cell 4 the same
// with U 1: 0.25 m.
TEST_F(AdaptationMethods, SuspendedLengths) {
  const SED_PARAMS& p = sedpar;
  EXPECT_NEAR(ADAPTCOEF_LIN(kW, 0.05f), 3.4998f, 1e-4f);
  EXPECT_NEAR(ADAPTTIME_GALLAPPATTI(5.0f, 1.0f, kW, 0.05f), 15.85f, 0.01f);
  Array1<float> w(grid.ncellsD);
  w.fill(kW);
  w(3) = w(4) = 2.0f;
  struct Case {
    int method;
    float cell1, cell3, cell4;
  };
  const float lin1 = 5.0f / (kW * ADAPTCOEF_LIN(kW, 0.05f));
  auto L = [](float x) { return std::max(x, 0.25f); };
  const std::vector<Case> cases = {
      {1, 10.0f, 10.0f, 10.0f},
      {2, 5.0f / p.ADAPTATION_TIME_SUSPENDED, 4.0f / p.ADAPTATION_TIME_SUSPENDED, 5.0f / p.ADAPTATION_TIME_SUSPENDED},
      {3, 5.0f / (kW * p.ADAPTATION_COEFFICIENT_SUSPENDED), 8.0f / (2.0f * p.ADAPTATION_COEFFICIENT_SUSPENDED),
       1.25f},
      {4, p.ADAPTATION_EROS_LENGTH_SUSPENDED, p.ADAPTATION_DEPO_LENGTH_SUSPENDED, p.ADAPTATION_EROS_LENGTH_SUSPENDED},
      {5, 5.0f / (kW * 30.0f), L(8.0f / (2.0f * ADAPTCOEF_ARMANINI(4.0f, 0.4e-3f, 2.0f, 0.05f))),
       L(5.0f / (2.0f * ADAPTCOEF_ARMANINI(5.0f, 0.4e-3f, 2.0f, 0.05f)))},
      {6, lin1, L(8.0f / (2.0f * ADAPTCOEF_LIN(2.0f, 0.05f))), L(5.0f / (2.0f * ADAPTCOEF_LIN(2.0f, 0.05f)))},
      {7, ADAPTTIME_GALLAPPATTI(5.0f, 1.0f, kW, 0.05f), L(2.0f * ADAPTTIME_GALLAPPATTI(4.0f, 2.0f, 2.0f, 0.05f)),
       L(ADAPTTIME_GALLAPPATTI(5.0f, 1.0f, 2.0f, 0.05f))},
      {8, 1.0f * 0.05f * 5.0f / kW, 0.4f, 0.25f},
  };
  EXPECT_NEAR(lin1, 45.354f, 1e-3f);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.method);
    sedpar.ADAPTATION_METHOD_SUSPENDED = c.method;
    sedstate.vLsus.fill(10.0f);
    ADAPTLENSUS(w);
    EXPECT_FLOAT_EQ(sedstate.vLsus(1), c.cell1);
    EXPECT_FLOAT_EQ(sedstate.vLsus(3), c.cell3);
    EXPECT_FLOAT_EQ(sedstate.vLsus(4), c.cell4);
  }
  EXPECT_NEAR(ADAPTCOEF_ARMANINI(5.0f, 0.4e-3f, kW, 0.05f), 30.0f, 0.0f);
}

// The bed length: h / T, the erosion or deposition length, the depth factor; never below
// 0.25 m; methods 1 and 3 keep what the set-up gave.
TEST_F(AdaptationMethods, BedLengths) {
  struct Case {
    int method;
    float cell1, cell3;
  };
  sedpar.ADAPTATION_TIME_BED = 40.0f;
  for (const Case& c : {Case{1, 10.0f, 10.0f}, Case{2, 0.25f, 0.25f}, Case{3, 10.0f, 10.0f},
                        Case{4, sedpar.ADAPTATION_EROS_LENGTH_BED, sedpar.ADAPTATION_DEPO_LENGTH_BED},
                        Case{5, 50.0f, 40.0f}}) {
    SCOPED_TRACE(c.method);
    sedpar.ADAPTATION_METHOD_BED = c.method;
    sedstate.vLbed.fill(10.0f);
    ADAPTLENBED();
    EXPECT_EQ(sedstate.vLbed(1), c.cell1);
    EXPECT_EQ(sedstate.vLbed(3), c.cell3);
  }
}

// One grain size: wsfall(1) in every cell whatever its d50. Several: Soulsby's velocity of the
// cell's d50, 0.03152 m/s for 0.25 mm quartz in sea water (D* = 5.585), and Wu and Wang's with
// the surface layer's shape factor when the selector is not 1.
TEST_F(AdaptationMethods, RepresentativeFallVelocity) {
  Array1<float> w;
  sedstate.d50(3) = 1e-3f;
  adapt_fall_velocity(w);
  ASSERT_EQ(w.size(), grid.ncellsD);
  for (int i = 1; i <= grid.ncellsD; ++i) EXPECT_EQ(w(i), kW);

  SED_PARAMS& p = sedpar;
  p.single_grain_size = false;
  p.nsed = 2;
  p.sub_gravity = (p.SEDIMENT_DENSITY / hydro.rhow - 1.0f) * 9.81f;
  p.dstar_factor = std::cbrt(p.sub_gravity) / std::pow(hydro.viscw, 0.6666667f);
  adapt_fall_velocity(w);
  EXPECT_NEAR(w(1), 0.03152f, 5e-6f);
  EXPECT_NEAR(w(3), 0.11608f, 5e-5f);

  sedconst = sed_constants(p, hydro);
  p.adapt_option = 2;
  sedstate.corey_sf.resize(2);
  sedstate.corey_sf.fill(0.7f);
  sedstate.pbk.resize(grid.ncellsD, 2, 1);
  sedstate.pbk.fill(0.5f);
  adapt_fall_velocity(w);
  EXPECT_NEAR(w(1), 0.02431f, 5e-5f);  // Wu and Wang, Corey factor 0.7
}

// A total method whose length or time setting is 0 or less stops before dividing by it; other
// methods do not read those settings.
TEST_F(AdaptationMethods, SettingsMustBePositive) {
  struct Case {
    int method;
    float SED_PARAMS::*setting;
    float value;
  };
  for (const Case& c : {Case{1, &SED_PARAMS::ADAPTATION_LENGTH_TOTAL, 0.0f},
                        Case{2, &SED_PARAMS::ADAPTATION_TIME_TOTAL, -2.0f},
                        Case{4, &SED_PARAMS::ADAPTATION_EROS_LENGTH_TOTAL, 0.0f},
                        Case{4, &SED_PARAMS::ADAPTATION_DEPO_LENGTH_TOTAL, -1.0f}}) {
    SCOPED_TRACE(c.method);
    sedpar = SED_PARAMS{};
    sedpar.nsed = 1;
    sedpar.ADAPTATION_METHOD_TOTAL = c.method;
    sedpar.*c.setting = c.value;
    sedstate.alphat.fill(-1.0f);
    const std::vector<std::string> lines = support::lines_of_stop([] { ADAPTCOEF(); });
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0], "ERROR: Adaptation length or time must be positive:" + list_item(c.value));
    EXPECT_EQ(sedstate.alphat(1), -1.0f);  // nothing computed
    // The same setting under a method that does not use it: no stop.
    sedpar.ADAPTATION_METHOD_TOTAL = c.method == 1 ? 2 : 1;
    ADAPTCOEF();
    EXPECT_GT(sedstate.alphat(1), 0.0f);
  }
}

// 1, 2 and 4 threads: the same bits for the combined method with the Galappatti length and
// several classes (a fall velocity per cell).
TEST(AdaptationThreads, SameBitsAtAnyThreadCount) {
  support::cart_cells(40, 30);
  const int nd = grid.ncellsD;
  hydro = HYDRO_PARAMS{};
  flow = FLOW_STATE{};
  fricarr = FRIC_ARRAYS{};
  sedpar = SED_PARAMS{};
  sedstate = SED_STATE{};
  SED_PARAMS& p = sedpar;
  p.nsed = 2;
  p.single_grain_size = false;
  p.sub_gravity = (p.SEDIMENT_DENSITY / hydro.rhow - 1.0f) * 9.81f;
  p.dstar_factor = std::cbrt(p.sub_gravity) / std::pow(hydro.viscw, 0.6666667f);
  p.ADAPTATION_METHOD_TOTAL = 6;
  p.ADAPTATION_METHOD_BED = 4;
  p.ADAPTATION_METHOD_SUSPENDED = 7;
  flow.iwet.resize(nd);
  flow.h.resize(nd);
  flow.uv.resize(nd);
  fricarr.ustar.resize(nd);
  SED_STATE& s = sedstate;
  for (Array1<float>* a : {&s.alphat, &s.dzb, &s.rs, &s.d50, &s.d90, &s.vLtot, &s.vLbed, &s.vLsus}) a->resize(nd);
  for (int i = 1; i <= nd; ++i) {
    const float x = static_cast<float>(i);
    flow.iwet(i) = i % 13 == 0 ? 0 : 1;
    flow.h(i) = 0.5f + 0.01f * x;
    flow.uv(i) = 0.2f + 0.5f * std::abs(std::sin(0.01f * x));
    fricarr.ustar(i) = 0.05f * flow.uv(i);
    s.dzb(i) = 0.001f * std::sin(0.1f * x);
    s.rs(i) = 0.5f + 0.5f * std::cos(0.02f * x);
    s.d50(i) = 2e-4f + 1e-7f * x;
  }
  const int saved = omp_get_max_threads();
  std::vector<SED_STATE> runs;
  for (int t : {1, 2, 4}) {
    omp_set_num_threads(t);
    ADAPTCOEF();
    runs.push_back(sedstate);
  }
  omp_set_num_threads(saved);
  for (size_t r = 1; r < runs.size(); ++r) {
    EXPECT_EQ(runs[r].alphat, runs[0].alphat);
    EXPECT_EQ(runs[r].vLtot, runs[0].vLtot);
    EXPECT_EQ(runs[r].vLsus, runs[0].vLsus);
    EXPECT_EQ(runs[r].vLbed, runs[0].vLbed);
  }
}

}  // namespace
}  // namespace tav
