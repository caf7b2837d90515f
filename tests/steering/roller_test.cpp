// The surface roller's settings: defaults, cards, the summary on both channels, the spacings of
// the wave grid and the set-up of a steered run.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "core/console.h"
#include "hydro/flow_state.h"
#include "hydro/hydro.h"
#include "services/run_records.h"
#include "steering/steering.h"
#include "support/cards.h"
#include "support/console.h"
#include "support/stops.h"
#include "support/scratch.h"

namespace tav {
namespace {

using support::ConsoleCapture;
using support::ScratchDir;
using support::split_lines;

class Roller : public ::testing::Test {
 protected:
  void SetUp() override {
    roller = ROLLER_DATA{};
    coupling = COUPLING_DATA{};
    ROLLER_DEFAULT();
  }
  void TearDown() override {
    roller = ROLLER_DATA{};
    coupling = COUPLING_DATA{};
    hydro = HYDRO_PARAMS{};
    run_control = RUN_CONTROL{};
    diag_set_path("");
  }

  // The keywords of the text that ROLLER_CARDS did not take.
  static std::vector<std::string> cards(const std::string& text) { return support::feed_cards(text, ROLLER_CARDS); }

  // The coupling's wave grid along both axes: cell sizes and the centres they give.
  static void set_axes(const std::vector<float>& dx, const std::vector<float>& dy) {
    COUPLING_DATA& c = coupling;
    c.niw = static_cast<int>(dx.size());
    c.njw = static_cast<int>(dy.size());
    c.nijw = c.niw * c.njw;
    c.dxw.resize(c.niw);
    c.dyw.resize(c.njw);
    c.xw.resize(c.niw);
    c.yw.resize(c.njw);
    float x = 0.0f, y = 0.0f;
    for (int i = 1; i <= c.niw; ++i) {
      c.dxw(i) = dx[i - 1];
      c.xw(i) = x + 0.5f * dx[i - 1];
      x += dx[i - 1];
    }
    for (int j = 1; j <= c.njw; ++j) {
      c.dyw(j) = dy[j - 1];
      c.yw(j) = y + 0.5f * dy[j - 1];
      y += dy[j - 1];
    }
  }
};

std::vector<float> values(const Array1<float>& a) { return std::vector<float>(a.data(), a.data() + a.size()); }

TEST_F(Roller, Defaults) {
  roller.roller_on = roller.roller_massflux = true;
  roller.roller_scheme = 3;
  roller.roller_diss = roller.roller_eff = roller.roller_tol = 7.0f;
  ROLLER_DEFAULT();
  const ROLLER_DATA& r = roller;
  EXPECT_FALSE(r.roller_on);
  EXPECT_EQ(r.roller_scheme, 1);
  EXPECT_EQ(r.roller_diss, 0.1f);
  EXPECT_EQ(r.roller_eff, 1.0f);
  EXPECT_EQ(r.roller_tol, 0.001f);
  EXPECT_FALSE(r.roller_massflux);
}

TEST_F(Roller, TableOfCards) {
  struct Row {
    const char* cards;
    std::function<void()> check;
  };
  const ROLLER_DATA& r = roller;
  const std::vector<Row> rows = {
      {"CALC_ROLLER ON\n", [&] { EXPECT_TRUE(r.roller_on); }},
      {"SURFACE_ROLLER ON\nSURFACE_ROLLER OFF\n", [&] { EXPECT_FALSE(r.roller_on); }},
      {"ROLLER ON\nROLLER on\n", [&] { EXPECT_TRUE(r.roller_on); }},  // lower case: warned, kept
      // Coefficients as read, without unit words; zero too (values outside their ranges stop, below).
      {"ROLLER_DISSIPATION_COEFFICIENT 0.25\n", [&] { EXPECT_EQ(r.roller_diss, 0.25f); }},
      {"ROLLER_DISSIPATION_COEF 0\n", [&] { EXPECT_EQ(r.roller_diss, 0.0f); }},
      {"ROLLER_EFFICIENCY_COEFFICIENT 0\n", [&] { EXPECT_EQ(r.roller_eff, 0.0f); }},
      {"ROLLER_EFFICIENCY_COEF 0.7\n", [&] { EXPECT_EQ(r.roller_eff, 0.7f); }},
      {"ROLLER_NORM_TOLERANCE 1e-5\n", [&] { EXPECT_EQ(r.roller_tol, 1e-5f); }},
      // Scheme words: "LAX" on the first three letters, "UPWIND2" on the first seven or "SOU" on
      // the first three, in capitals; anything else is UPWIND1, so every card sets a scheme.
      {"ROLLER_SCHEME LAXW\n", [&] { EXPECT_EQ(r.roller_scheme, 2); }},
      {"ROLLER_SCHEME SOUTH\n", [&] { EXPECT_EQ(r.roller_scheme, 3); }},
      {"ROLLER_TRANSPORT_SCHEME UPWIND2X\n", [&] { EXPECT_EQ(r.roller_scheme, 3); }},
      {"ROLLER_ADVECTION_SCHEME UPWIND2\n", [&] { EXPECT_EQ(r.roller_scheme, 3); }},
      {"ROLLER_SCHEME LAX\nROLLER_SCHEME upwind2\n", [&] { EXPECT_EQ(r.roller_scheme, 1); }},
      {"ROLLER_SCHEME LAX\nROLLER_SCHEME UPWIND\n", [&] { EXPECT_EQ(r.roller_scheme, 1); }},
      {"ROLLER_SCHEME LAX\nROLLER_SCHEME QUICK\n", [&] { EXPECT_EQ(r.roller_scheme, 1); }},
      {"ROLLER_SCHEME LA\n", [&] { EXPECT_EQ(r.roller_scheme, 1); }},
      {"ROLLER_SCHEME lax\n", [&] { EXPECT_EQ(r.roller_scheme, 1); }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.cards);
    ROLLER_DEFAULT();
    ConsoleCapture quiet;
    EXPECT_TRUE(cards(row.cards).empty());
    row.check();
  }
  // A negative dissipation, an efficiency beyond 1 or a tolerance of 0 is no roller at all.
  for (const char* bad : {"ROLLER_DISSIPATION_COEF -0.5\n", "ROLLER_EFFICIENCY_COEF 1.5\n", "ROLLER_NORM_TOLERANCE 0\n",
                          "ROLLER_NORM_TOLERANCE nan\n"}) {
    const auto lines = support::lines_of_stop([&] { cards(bad); });
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0].rfind("ERROR: Invalid value for card ROLLER_", 0), 0u) << lines[0];
  }
  // The mass-flux cards belong to the hydrodynamic handler; keywords are exact and case-sensitive.
  ConsoleCapture quiet;
  EXPECT_EQ(cards("ROLLER_MASS_FLUX ON\nroller ON\nROLLER_SCHEMES LAX\nCALC_ROLLERS ON\n"),
            (std::vector<std::string>{"ROLLER_MASS_FLUX", "roller", "ROLLER_SCHEMES", "CALC_ROLLERS"}));
  EXPECT_EQ(roller.roller_scheme, 1);
  EXPECT_FALSE(roller.roller_on);
}

// The summary, byte for byte: the console first, then the same lines in the log as one block.
TEST_F(Roller, Summary) {
  ScratchDir dir("roller");
  struct Case {
    std::function<void()> set;
    std::vector<std::string> lines;
  } cases[] = {
      {[] {}, {"", "Roller Model:                   OFF"}},
      {[] {
         roller.roller_on = true;
         roller.roller_massflux = true;
         roller.roller_scheme = 2;
       },
       {"", "Roller Model:                   ON", "  Mass Flux:                    ON",
        "  Dissipation Coefficient:       0.10", "  Wave Breaking Efficiency:      1.00",
        "  Transport Scheme:             LAX"}},
      // F6.2: a value too wide for its field prints as asterisks.
      {[] {
         roller.roller_on = true;
         roller.roller_diss = 1000.0f;
         roller.roller_eff = -0.456f;
       },
       {"", "Roller Model:                   ON", "  Mass Flux:                    OFF",
        "  Dissipation Coefficient:     ******", "  Wave Breaking Efficiency:     -0.46",
        "  Transport Scheme:             UPWIND1"}},
      {[] {
         roller.roller_on = true;
         roller.roller_scheme = 3;
       },
       {"", "Roller Model:                   ON", "  Mass Flux:                    OFF",
        "  Dissipation Coefficient:       0.10", "  Wave Breaking Efficiency:      1.00",
        "  Transport Scheme:             UPWIND2"}},
  };
  for (const Case& k : cases) {
    ROLLER_DEFAULT();
    k.set();
    dir.clear();
    diag_set_path(dir.path("TAV_DIAG.txt"));
    ConsoleCapture c;
    ROLLER_PRINT();
    EXPECT_EQ(c.lines(), k.lines);
    EXPECT_EQ(split_lines(dir.read("TAV_DIAG.txt")), k.lines);
  }
}

// Outside a steered run there is no wave grid to solve the roller on: a warning on both channels,
// the summary says OFF, and the roller and its mass flux are off for the run.
TEST_F(Roller, OnOutsideASteeredRunWarnsAndIsOff) {
  ScratchDir dir("roller_modes");
  const std::string warning =
      "WARNING: CALC_ROLLER ON: the surface roller runs only in a run steered with the wave model; no roller in this run";
  for (int mode : {RUN_FLOW_ONLY, RUN_WAVE_DATASETS, RUN_CONSTANT_WAVES}) {
    SCOPED_TRACE(mode);
    ROLLER_DEFAULT();
    run_control.runmode = mode;
    roller.roller_on = true;
    roller.roller_massflux = true;
    dir.clear();
    diag_set_path(dir.path("TAV_DIAG.txt"));
    ConsoleCapture c;
    ROLLER_PRINT();
    const std::vector<std::string> want = {warning, "", "Roller Model:                   OFF"};
    EXPECT_EQ(c.lines(), want);
    EXPECT_EQ(split_lines(dir.read("TAV_DIAG.txt")), want);
    EXPECT_FALSE(roller.roller_on);
    EXPECT_FALSE(roller.roller_massflux);
  }
  // Off outside a steered run: nothing to say.
  ROLLER_DEFAULT();
  run_control.runmode = RUN_WAVE_DATASETS;
  dir.clear();
  ConsoleCapture c;
  ROLLER_PRINT();
  EXPECT_EQ(c.lines(), (std::vector<std::string>{"", "Roller Model:                   OFF"}));
}

// Central and forward spacings from the centres; on an axis of one point, the cell's size.
TEST_F(Roller, Spacings) {
  struct Case {
    std::vector<float> dx, dy;
    std::vector<float> dx2, dxf, dy2, dyf;
  } cases[] = {
      {{10, 10, 10, 10}, {10, 20, 40}, {10, 20, 20, 10}, {10, 10, 10, 10}, {15, 45, 30}, {15, 30, 30}},
      {{10, 20, 40}, {10, 10}, {15, 45, 30}, {15, 30, 30}, {10, 10}, {10, 10}},
      {{7}, {4, 6}, {7}, {7}, {5, 5}, {5, 5}},
      {{3, 5}, {12}, {4, 4}, {4, 4}, {12}, {12}},
      {{8}, {9}, {8}, {8}, {9}, {9}},
  };
  for (const Case& k : cases) {
    set_axes(k.dx, k.dy);
    ROLLER_INIT();
    EXPECT_EQ(values(roller.dx2), k.dx2);
    EXPECT_EQ(values(roller.dxf), k.dxf);
    EXPECT_EQ(values(roller.dy2), k.dy2);
    EXPECT_EQ(values(roller.dyf), k.dyf);
  }
}

// A mass-flux card with the roller off: the hydrodynamic summary still shows it on, the set-up of
// a steered run clears it and leaves the roller's fields unmade. With the roller on, the fields
// exist, zero, and the switch stays.
TEST_F(Roller, MassFluxAndFieldsFollowTheRoller) {
  HYDRO_DEFAULT();
  run_control.runmode = RUN_STEERING;
  EXPECT_TRUE(support::feed_cards("WAVE_MASS_FLUX ON\nROLLER_MASS_FLUX ON\n", HYDRO_CARDS).empty());
  EXPECT_TRUE(roller.roller_massflux);
  const std::vector<std::string> summary = hydro_summary_lines();
  EXPECT_NE(std::find(summary.begin(), summary.end(), "    Roller Mass Flux:           ON"), summary.end());

  set_axes({10, 10, 10}, {5, 5});
  ROLLER_INIT();
  EXPECT_FALSE(roller.roller_massflux);
  for (const Array2<float>* a : {&roller.Er2w, &roller.Drw, &roller.Frxw, &roller.Fryw}) EXPECT_TRUE(a->empty());
  EXPECT_EQ(roller.dx2.size(), 3);  // the spacings are made also with the roller off

  roller.roller_on = true;
  roller.roller_massflux = true;
  ROLLER_INIT();
  EXPECT_TRUE(roller.roller_massflux);
  for (const Array2<float>* a : {&roller.Er2w, &roller.Drw, &roller.Frxw, &roller.Fryw}) {
    ASSERT_EQ(a->size1(), 3);
    ASSERT_EQ(a->size2(), 2);
    for (int j = 1; j <= 2; ++j)
      for (int i = 1; i <= 3; ++i) EXPECT_EQ((*a)(i, j), 0.0f);
  }
}

}  // namespace
}  // namespace tav
