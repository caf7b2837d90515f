// The statistics: windows from the cards and their reconciliation, the summary, and the flow,
// sediment and salinity statistics sampled from filled records (the steps that fill them are
// not run here), the statistics file checked with h5py.
#include <gtest/gtest.h>
#include <omp.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "grid/grid.h"
#include "io/statistics_internal.h"
#include "hydro/hydro.h"
#include "output_fixture.h"
#include "support/grids.h"

namespace tav {
namespace {

using testing_io::OutputTest;

class StatTest : public OutputTest {
 protected:
  void SetUp() override {
    OutputTest::SetUp();
    flow_time.dt = flow_time.dtbase = 300.0f;
    STAT_DEFAULT();
  }
  void TearDown() override {
    omp_set_num_threads(1);
    OutputTest::TearDown();
  }

  // An ni x nj basin of 10 m cells (dummy cells behind every edge), the flow state and the
  // gradient tables, every cell 2 m deep and wet; datasets map cell k to point k.
  void basin(int ni, int nj) {
    support::make_uniform_cart(ni, nj, 10.0f);
    points_are_cells();
    support::numerics_state();
    flow.h.fill(2.0f);
  }

  static std::vector<std::string> stat_cards(const std::string& text) {
    return support::feed_cards(text, STAT_CARDS);
  }
  static void at_time(float sec) {
    flow_time.timesec = sec;
    flow_time.timehrs = sec / 3600.0f;
  }

  // dataset name -> "kind|units|times|last row" of the statistics file.
  std::map<std::string, std::string> stat_file() const {
    std::map<std::string, std::string> m;
    for (const std::string& line : listing(path("run_stat.h5"))) {
      const size_t bar = line.find('|');
      m[line.substr(line.find('/') + 1, bar - line.find('/') - 1)] = line.substr(bar + 1);
    }
    return m;
  }
  // Step k of a scalar dataset of the statistics file, through the model's reader.
  std::vector<float> step(const std::string& name, int k) const {
    Array1<float> a(grid.ncellsD);
    float t = 0.0f;
    int status = 0;
    READ_SCAL_DSET_TIME(path("run_stat.h5"), "Simulation/" + name, k, t, a, status);
    EXPECT_GE(status, 0) << name;
    return std::vector<float>(a.data(), a.data() + grid.ncells);
  }
};

TEST_F(StatTest, CardsOpenWindowsInSecondsAndReadUntilTheFirstBadValue) {
  const auto left = stat_cards(
      "GLOBAL_STATISTICS 0 24 1\nHYDRO_STATISTICS 6\nSALT_STATISTICS 1, 2, 0.5\nSED_STATISTICS 1 x 3\n"
      "WAVE_STATISTICS\nOUTPUT_STATISTICS 1 2 3\n");
  EXPECT_EQ(left, (std::vector<std::string>{"OUTPUT_STATISTICS"}));
  struct Want {
    const STAT_WINDOW* w;
    float start, end, interval;
  };
  const STAT_DATA& s = stat_data;
  for (const Want& c : {Want{&s.stat_global, 0.0f, 86400.0f, 3600.0f}, Want{&s.stat_flow, 21600.0f, -3600.0f, -3600.0f},
                        Want{&s.stat_sal, 3600.0f, 7200.0f, 1800.0f}, Want{&s.stat_sed, 3600.0f, -3600.0f, -3600.0f},
                        Want{&s.stat_wave, -3600.0f, -3600.0f, -3600.0f}}) {
    EXPECT_TRUE(c.w->stat_on);
    EXPECT_EQ(c.w->t_start, c.start);
    EXPECT_EQ(c.w->t_end, c.end);
    EXPECT_EQ(c.w->t_interval, c.interval);
  }
  EXPECT_EQ(s.stat_file, path("run_stat.h5"));
}

TEST_F(StatTest, InitReconcilesTheWindowsWithTheGlobalOneAndTheModules) {
  basin(2, 2);
  struct Case {
    const char* cards;
    int runmode;
    bool sed, sal;
    float dtbase;
    std::array<float, 3> flow;  // start, end, interval (s); NaN: window off
    bool sed_on, sal_on, wave_on;
  };
  const float off = std::nanf("");
  const std::vector<Case> cases = {
      {"GLOBAL_STATISTICS 0 24 1\n", 2, false, false, 300.0f, {0.0f, 86400.0f, 3600.0f}, false, false, false},
      {"GLOBAL_STATISTICS 0 24 1\n", 2, false, false, 7200.0f, {0.0f, 86400.0f, 7200.0f}, false, false, false},
      {"GLOBAL_STATISTICS 0 24 1\nFLOW_STATISTICS 6 12 0.25\n", 2, false, false, 1200.0f,
       {21600.0f, 43200.0f, 1200.0f}, false, false, false},
      // No end on the card and no global window: the global defaults, as they stand.
      {"FLOW_STATISTICS 6\n", 2, false, false, 300.0f, {-1.0f, -1.0f, -1.0f}, false, false, false},
      {"GLOBAL_STATISTICS 0 24 1\n", 3, true, true, 300.0f, {0.0f, 86400.0f, 3600.0f}, true, true, true},
      {"SEDIMENT_STATISTICS 0 2 1\nSALINITY_STATISTICS 0 2 1\nWAVE_STATISTICS 1 2 0.5\n", 2, false, false, 300.0f,
       {off, off, off}, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cards);
    STAT_DEFAULT();
    run_control.runmode = c.runmode;
    sedpar.CALC_SEDIMENT_TRANSPORT = c.sed;
    saldata.sal_on = c.sal;
    flow_time.dtbase = c.dtbase;
    stat_cards(c.cards);
    STAT_INIT();
    const STAT_DATA& s = stat_data;
    EXPECT_EQ(s.stat_flow.stat_on, !std::isnan(c.flow[0]));
    if (s.stat_flow.stat_on) {
      EXPECT_EQ(s.stat_flow.t_start, c.flow[0]);
      EXPECT_EQ(s.stat_flow.t_end, c.flow[1]);
      EXPECT_EQ(s.stat_flow.t_interval, c.flow[2]);
      EXPECT_EQ(s.flowacc.hydroperiod.size(), grid.ncellsD);
    }
    EXPECT_EQ(s.stat_sed.stat_on, c.sed_on);
    EXPECT_EQ(s.stat_sal.stat_on, c.sal_on);
    EXPECT_EQ(s.stat_wave.stat_on, c.wave_on);
    EXPECT_EQ(s.stat_group, "Simulation/");
  }
  // A wave window of its own in a steered run keeps its times.
  STAT_DEFAULT();
  run_control.runmode = 3;
  stat_cards("WAVE_STATISTICS 1 2 0.5\n");
  STAT_INIT();
  EXPECT_EQ(stat_data.stat_wave.t_start, 3600.0f);
  EXPECT_EQ(stat_data.stat_wave.t_end, 7200.0f);
  EXPECT_EQ(stat_data.stat_wave.t_interval, 1800.0f);
}

TEST_F(StatTest, SummaryPrintsTheWindowsThatAreOnOnConsoleAndLog) {
  basin(2, 2);
  run_control.runmode = 3;
  stat_cards("GLOBAL_STATISTICS 0 24 1\nWAVE_STATISTICS 0 10000 0.5\n");
  STAT_INIT();
  STAT_SUMMARY();
  const std::vector<std::string> want = {
      "",
      "Flow Statistics:                ON",
      "  Starting at:                   0.00 hrs",
      "  Ending at:                    24.00 hrs",
      "  Interval:                      1.00 hrs",
      "",
      "Wave Statistics:                ON",
      "  Starting at:                   0.00 hrs",
      "  Ending at:                  ******* hrs",
      "  Interval:                      0.50 hrs",
  };
  EXPECT_EQ(console_lines(), want);
  EXPECT_NE(log_text().find("Flow Statistics:                ON\n  Starting at:                   0.00 hrs\n"),
            std::string::npos);
  // No window on: nothing at all.
  console_.clear();
  STAT_DEFAULT();
  STAT_SUMMARY();
  EXPECT_TRUE(console_lines().empty());
}

// Four samples (0, 1800, 3600, 5400 s) of a filled state; the first cells carry the cases.
TEST_F(StatTest, FlowSamplesMaximaMeansAndTheWrittenWindow) {
  basin(3, 2);
  stat_cards("FLOW_STATISTICS 0 1.5 0.5\n");
  STAT_INIT();
  FLOW_STATE& f = flow;
  const std::array<int, 4> wet1 = {1, 1, 0, 1};
  const std::array<float, 4> u2 = {0.5f, -0.8f, 0.6f, 0.1f};
  const std::array<float, 4> h3 = {2.0f, 0.0f, 8.0f, 0.0f};  // no depth in two samples
  for (int s = 0; s < 4; ++s) {
    f.iwet(1) = wet1[static_cast<size_t>(s)];
    f.u(2) = u2[static_cast<size_t>(s)];
    f.h(3) = h3[static_cast<size_t>(s)];
    f.u(3) = 1.0f;
    f.eta(4) = -1.0f - static_cast<float>(s);  // always below 0
    f.eta(5) = 0.5f * static_cast<float>(s);
    at_time(1800.0f * static_cast<float>(s));
    FLOW_STAT();
    // Steps off the sampling grid change nothing.
    at_time(1800.0f * static_cast<float>(s) + 300.0f);
    if (s < 3) FLOW_STAT();
  }
  EXPECT_EQ(stat_data.stat_flow.nsamples, 4);
  EXPECT_FALSE(stat_data.stat_flow.stat_on);
  EXPECT_EQ(stat_data.stat_flow.t_end, 1.5f);  // hours from now on
  EXPECT_TRUE(console_.has_line("Writing Flow Statistics at:    1.50 hrs"));

  const auto d = stat_file();
  ASSERT_EQ(d.size(), 28u);
  for (const auto& [name, v] : d) {
    EXPECT_NE(v.find("|0.0,1.5|"), std::string::npos) << name;
    EXPECT_EQ(v.find("nan"), std::string::npos) << name;
    EXPECT_EQ(v.find("inf"), std::string::npos) << name;
  }
  EXPECT_EQ(d.at("Hydroperiod"), "scalar|none|0.0,1.5|0.75,1.0,1.0,1.0,1.0,1.0");
  EXPECT_NE(d.at("Current_Max").find("|0.0:0.0,-0.800000011920929:0.0,1.0:0.0,"), std::string::npos);
  const std::vector<float> res = step("Current_Residual_Mag", 2);
  EXPECT_FLOAT_EQ(res[1], 0.1f);
  EXPECT_EQ(res[2], 1.0f);
  // Water_Level_Max starts at 0: a cell always below 0 reports 0.
  EXPECT_EQ(step("Water_Level_Max", 2)[3], 0.0f);
  EXPECT_EQ(step("Water_Level_Max", 2)[4], 1.5f);
  // The Froude maximum of cell 3 comes from its samples with depth only: u / sqrt(9.81 * 2).
  EXPECT_FLOAT_EQ(step("Froude_Max_X", 2)[2], 1.0f / std::sqrt(9.81f * 2.0f));
  // Courant: (|u| + c) dt / dx, here with c of 2 m and u = 0.
  EXPECT_FLOAT_EQ(step("Courant_Max_X", 2)[0], std::sqrt(9.81f * 2.0f) * 300.0f / 10.0f);
  // First steps: zeros, but the grid-quality datasets repeat their result.
  EXPECT_EQ(step("Hydroperiod", 1), std::vector<float>(6, 0.0f));
  EXPECT_EQ(step("Grid_Qual_Courant_X", 1), step("Grid_Qual_Courant_X", 2));
  EXPECT_FLOAT_EQ(step("Grid_Qual_Courant_X", 1)[0], 10.0f / 300.0f / std::sqrt(9.81f * 2.0f));
  EXPECT_EQ(step("Grid_Qual_Smoothness", 2), std::vector<float>(6, 0.0f));  // equal areas

}

// Interval 600 s, steps of 300 s from 0 to 3600 s: seven samples either way; only an end on the
// sampling grid is met.
TEST_F(StatTest, OnlyAnEndOnTheSamplingGridWritesTheWindow) {
  basin(2, 2);
  for (const char* card : {"FLOW_STATISTICS 0 0.97222222 0.16666667\n", "FLOW_STATISTICS 0 1 0.16666667\n"}) {
    SCOPED_TRACE(card);
    STAT_DEFAULT();
    stat_cards(card);
    STAT_INIT();
    const bool meets = stat_data.stat_flow.t_end == 3600.0f;
    for (int s = 0; s <= 12 && stat_data.stat_flow.stat_on; ++s) {
      at_time(300.0f * static_cast<float>(s));
      FLOW_STAT();
    }
    EXPECT_EQ(stat_data.stat_flow.nsamples, 7);
    EXPECT_EQ(stat_data.stat_flow.stat_on, !meets);
    EXPECT_EQ(std::filesystem::exists(path("run_stat.h5")), meets);
  }
}

TEST_F(StatTest, ALongWindowOnASnappedClockMissesNoSample) {
  // One-minute steps over 48 h, the clock snapped onto each step's time as output times do (float
  // hours times 3600): late in the run the clock lies a few thousandths of a second off the grid,
  // on either side. A window sampled every 16 minutes must take every sample and close at its end.
  basin(2, 2);
  STAT_DEFAULT();
  stat_cards("FLOW_STATISTICS 0 48 0.26666667\n");
  STAT_INIT();
  int off_grid = 0;
  for (int k = 0; k <= 2880 && stat_data.stat_flow.stat_on; ++k) {
    const float hours = static_cast<float>(k * 60) / 3600.0f;
    const float t = hours * 3600.0f;
    if (k % 16 == 0 && std::fmod(t, 960.0f) > 1e-4f) ++off_grid;
    at_time(t);
    FLOW_STAT();
  }
  EXPECT_GT(off_grid, 10);  // the clock does leave the grid, so the case shows the fault
  EXPECT_EQ(stat_data.stat_flow.nsamples, 181);
  EXPECT_FALSE(stat_data.stat_flow.stat_on);
  EXPECT_TRUE(std::filesystem::exists(path("run_stat.h5")));
  // Steps between the grid's points are never sampled, however late.
  STAT_WINDOW w = stat_data.stat_flow;
  w.t_start = 0.0f;
  w.t_interval = 960.0f;
  w.t_restored = -1.0f;
  EXPECT_TRUE(stat_sampled(w, 15360.0f));
  EXPECT_TRUE(stat_sampled(w, std::nextafter(15360.0f, 0.0f)));
  EXPECT_FALSE(stat_sampled(w, 15360.5f));
  EXPECT_FALSE(stat_sampled(w, 15359.5f));
}

TEST_F(StatTest, AreaSmoothnessPairTermsAndThreadCounts) {
  // Two cells without faces: areas 100 and 400, centres 20 apart.
  grid = GRID_DATA{};
  grid.ncells = grid.ncellsD = 2;
  grid.areap.resize(2);
  grid.x.resize(2);
  grid.y.resize(2);
  grid.ncface.resize(2);
  grid.cell2cell.resize(2, 4);
  grid.areap(1) = 100.0f;
  grid.areap(2) = 400.0f;
  grid.x(2) = 12.0f;
  grid.y(2) = 16.0f;
  Array1<float> S;
  AREA_SMOOTHNESS(S);
  EXPECT_EQ(S(1), 1.5f);
  EXPECT_EQ(S(2), 1.5f);

  // A basin of unequal columns: the stencil and the pairs, the same bits at any thread count.
  support::make_cart({10.0f, 20.0f, 10.0f, 40.0f, 10.0f}, {10.0f, 15.0f, 10.0f});
  omp_set_num_threads(1);
  Array1<float> one;
  AREA_SMOOTHNESS(one);
  // Cell 1 (100 m^2 at 5, 5): its stencil gives (200 - 100) / 10 / 15; the largest pair term is
  // the 300 m^2 cell at 20, 17.5.
  EXPECT_FLOAT_EQ(one(1), 200.0f / 10.0f / std::sqrt(15.0f * 15.0f + 12.5f * 12.5f));
  for (int nt : {3, 8}) {
    omp_set_num_threads(nt);
    Array1<float> many;
    AREA_SMOOTHNESS(many);
    EXPECT_EQ(std::memcmp(one.data(), many.data(), sizeof(float) * static_cast<size_t>(one.size())), 0) << nt;
  }

  // Pairs that cannot win are passed over: the result must still be the exhaustive one, bit for
  // bit, on a distorted mesh whose areas vary from cell to cell.
  support::make_jittered_tri_mesh(14, 10.0f, 0.35f);
  AREA_SMOOTHNESS(one);
  const GRID_DATA& g = grid;
  for (int i = 1; i <= g.ncells; ++i) {
    float s = 0.0f;
    int big = i, small = i;
    for (int k = 1; k <= g.ncface(i); ++k) {
      const int c = g.cell2cell(i, k);
      if (g.areap(c) > g.areap(big)) big = c;
      if (g.areap(c) < g.areap(small)) small = c;
    }
    auto dist = [&](int a, int b) {
      const float ex = g.x(a) - g.x(b), ey = g.y(a) - g.y(b);
      return std::sqrt(ex * ex + ey * ey);
    };
    if (big != small) s = (g.areap(big) - g.areap(small)) / std::sqrt(g.areap(small)) / dist(big, small);
    for (int j = 1; j <= g.ncells; ++j) {
      if (j == i) continue;
      const float t = std::fabs(g.areap(i) - g.areap(j)) / std::sqrt(std::min(g.areap(i), g.areap(j))) / dist(i, j);
      s = s > t ? s : t;
    }
    ASSERT_EQ(one(i), s) << i;
  }
}

TEST_F(StatTest, FlowSampleDoesNotDependOnTheThreadCountAndMeshesSkipCourant) {
  auto sample_all = [&](int nt) {
    omp_set_num_threads(nt);
    STAT_DEFAULT();
    stat_cards("FLOW_STATISTICS 0 10 1\n");
    STAT_INIT();
    for (int s = 0; s < 3; ++s) {
      for (int i = 1; i <= grid.ncellsD; ++i) {
        const float k = static_cast<float>(i + 7 * s);
        flow.u(i) = std::sin(0.37f * k);
        flow.v(i) = std::cos(0.21f * k);
        flow.uv(i) = std::sqrt(flow.u(i) * flow.u(i) + flow.v(i) * flow.v(i));
        flow.h(i) = i % 11 == 0 ? 0.0f : 0.5f + 0.01f * k;
        flow.dux(i) = std::sin(0.1f * k);
        flow.duy(i) = std::cos(0.3f * k);
        flow.dvx(i) = std::sin(0.7f * k);
        flow.dvy(i) = std::cos(0.5f * k);
        flow.eta(i) = 0.01f * k;
      }
      at_time(3600.0f * static_cast<float>(s));
      FLOW_STAT();
    }
    return stat_data.flowacc;
  };
  auto same = [](const Array1<float>& a, const Array1<float>& b) {
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), sizeof(float) * static_cast<size_t>(a.size())) == 0;
  };
  for (int mesh = 0; mesh <= 1; ++mesh) {
    SCOPED_TRACE(mesh);
    if (mesh)
      support::make_jittered_tri_mesh(12, 10.0f, 0.3f);
    else
      support::make_cart({10.0f, 20.0f, 10.0f, 5.0f, 5.0f, 10.0f}, {10.0f, 20.0f, 10.0f, 10.0f});
    support::numerics_state();
    const FLOW_STAT_ACC one = sample_all(1);
    for (int nt : {2, 5, 8}) {
      const FLOW_STAT_ACC many = sample_all(nt);
      EXPECT_TRUE(same(one.curv, many.curv) && same(one.dudx, many.dudx) && same(one.dvdy, many.dvdy) &&
                  same(one.froude_x, many.froude_x) && same(one.gq_froude_y, many.gq_froude_y) &&
                  same(one.courant_y, many.courant_y) && same(one.curgrad_max, many.curgrad_max))
          << nt;
    }
    float courant = 0.0f, froude = 0.0f;
    for (int i = 1; i <= grid.ncells; ++i) {
      courant = std::max({courant, one.courant_x(i), one.gq_courant_y(i)});
      froude = std::max(froude, one.froude_x(i));
      EXPECT_TRUE(std::isfinite(one.gq_froude_x(i)) && std::isfinite(one.froude_y(i))) << i;  // dry cells skipped
    }
    EXPECT_GT(froude, 0.0f);
    if (mesh) {
      EXPECT_EQ(courant, 0.0f);
    } else {
      EXPECT_GT(courant, 0.0f);
    }
  }
}

// A uniform tide a cos(wt) over a row of cells with beds chosen so that each is wet for a known
// fraction of the period: arccos((zb + hdry) / a) / pi.
TEST_F(StatTest, HydroperiodUnderAUniformTide) {
  basin(5, 1);
  const float a = 1.0f, hdry = 0.05f, period = 12.0f * 3600.0f, dt = 360.0f;
  flow_time.dt = flow_time.dtbase = dt;
  const std::array<float, 5> frac = {1.0f / 3.0f, 0.5f, 0.25f, 0.8f, 0.1f};
  for (int i = 1; i <= 5; ++i) grid.zb(i) = a * std::cos(3.14159265f * frac[static_cast<size_t>(i - 1)]) - hdry;
  stat_cards("FLOW_STATISTICS 0 12 0.1\n");
  STAT_INIT();
  for (int s = 0; s * dt <= period; ++s) {
    const float t = dt * static_cast<float>(s);
    at_time(t);
    const float eta = a * std::cos(2.0f * 3.14159265f * t / period);
    for (int i = 1; i <= 5; ++i) {
      flow.eta(i) = eta;
      flow.h(i) = eta - grid.zb(i);
      flow.iwet(i) = flow.h(i) > hdry ? 1 : 0;
    }
    FLOW_STAT();
  }
  EXPECT_EQ(stat_data.stat_flow.nsamples, 121);
  const std::vector<float> hp = step("Hydroperiod", 2);
  // 121 samples over one period: the discrete fraction is within two samples of the continuous one.
  for (int i = 0; i < 5; ++i) EXPECT_NEAR(hp[static_cast<size_t>(i)], frac[static_cast<size_t>(i)], 2.0 / 121.0) << i;
}

TEST_F(StatTest, SedimentTransportNetGrossAndMaximum) {
  basin(2, 1);
  sedpar.CALC_SEDIMENT_TRANSPORT = true;
  SED_STATE& sd = sedstate;
  sd.Qtx.resize(grid.ncellsD);
  sd.Qty.resize(grid.ncellsD);
  sd.rsCt.resize(grid.ncellsD);
  stat_cards("SEDIMENT_STATISTICS 0 2 1\n");
  STAT_INIT();
  for (int s = 0; s <= 2; ++s) {
    sd.Qtx(1) = 0.01f;
    sd.Qtx(2) = s % 2 == 0 ? 0.02f : -0.02f;
    sd.Qty(2) = 0.0f;
    sd.rsCt(1) = 0.001f * static_cast<float>(s + 1);
    at_time(3600.0f * static_cast<float>(s));
    SED_STAT();
  }
  EXPECT_TRUE(console_.has_line("Writing Sediment Statistics at:    2.00 hrs"));
  const auto d = stat_file();
  ASSERT_EQ(d.size(), 7u);
  EXPECT_EQ(d.at("Ones"), "scalar|none|0.0,2.0|1.0,1.0");
  EXPECT_EQ(step("Ones", 1), std::vector<float>(2, 1.0f));
  const std::vector<float> net = step("Sed_Transp_Net_Mag", 2), gross = step("Sed_Transp_Gross_Mag", 2);
  EXPECT_FLOAT_EQ(net[0], 0.015f);
  EXPECT_FLOAT_EQ(gross[0], 0.015f);
  EXPECT_FLOAT_EQ(step("Sed_Transp_Max_Mag", 2)[0], 0.01f);
  // Reversing +0.02, -0.02, +0.02: the net is one sample spread over the window, the gross all three.
  EXPECT_FLOAT_EQ(net[1], 0.01f);
  EXPECT_FLOAT_EQ(gross[1], 0.06f * 0.5f);
  EXPECT_NE(d.at("Sed_Transp_Max").find("|0.009999999776482582:0.0,0.019999999552965164:0.0"), std::string::npos);
  EXPECT_FLOAT_EQ(step("Conc_Norm_Res", 2)[0], 0.002f);
}

TEST_F(StatTest, SedimentWindowOfNoLengthKeepsItsSums) {
  basin(2, 1);
  sedpar.CALC_SEDIMENT_TRANSPORT = true;
  sedstate.Qtx.resize(grid.ncellsD);
  sedstate.Qtx.fill(0.02f);
  stat_cards("SEDIMENT_STATISTICS 1 1 1\n");
  STAT_INIT();
  at_time(3600.0f);
  SED_STAT();
  const std::vector<float> net = step("Sed_Transp_Net_Mag", 2);
  EXPECT_EQ(net[0], 0.02f);
  EXPECT_EQ(stat_file().at("Ones"), "scalar|none|1.0,1.0|1.0,1.0");
}

TEST_F(StatTest, SalinityMeanAndItsMessage) {
  basin(2, 1);
  saldata.sal_on = true;
  saldata.sal.resize(grid.ncellsD);
  stat_cards("SALINITY_STATISTICS 0 2 1\n");
  STAT_INIT();
  for (int s = 0; s <= 2; ++s) {
    saldata.sal.fill(30.0f + 2.0f * static_cast<float>(s));
    at_time(3600.0f * static_cast<float>(s));
    SAL_STAT();
  }
  EXPECT_TRUE(console_.has_line("Writing Salinity Statistics at:    2.00 hrs"));
  const auto d = stat_file();
  EXPECT_EQ(d.at("Salinity_Avg"), "scalar|none|0.0,2.0|32.0,32.0");
  EXPECT_EQ(d.at("Salinity_Norm_Res"), "scalar|none|0.0,2.0|0.0,0.0");
}

// The old file goes once the set-up has checked every input (REPLACE_EARLIER_RESULTS).
TEST_F(StatTest, ColdStartDeletesAnOldStatisticsFileAndAHotStartKeepsIt) {
  basin(2, 1);
  for (bool cold : {false, true}) {
    write_file(path("run_stat.h5"), "old");
    hotstart.cold_start = cold;
    STAT_DEFAULT();
    STAT_INIT();
    EXPECT_TRUE(std::filesystem::exists(path("run_stat.h5")));
    REPLACE_EARLIER_RESULTS();
    EXPECT_EQ(std::filesystem::exists(path("run_stat.h5")), !cold);
  }
  // One that cannot be removed stops the run.
  std::filesystem::create_directories(path("run_stat.h5/kept"));
  hotstart.cold_start = true;
  expect_stop([] {
    STAT_INIT();
    REPLACE_EARLIER_RESULTS();
  });
  EXPECT_TRUE(console_.has_line("ERROR: Could not access output file "));
}

}  // namespace
}  // namespace tav
