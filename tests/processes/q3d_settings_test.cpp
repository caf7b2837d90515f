// The quasi-3D settings: the cards through the card loop of the flow set-up, the arrays and the
// adjusted eddy-viscosity coefficients, and the summary of whole runs.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "core/console.h"
#include "grid/grid.h"
#include "hydro/flow_state.h"
#include "hydro/hydro.h"
#include "processes/q3d.h"
#include "run/card_loop.h"
#include "run/model_main.h"
#include "services/run_records.h"
#include "support/console.h"
#include "support/run_fixture.h"
#include "support/scratch.h"
#include "support/stops.h"

namespace tav {
namespace {

// Checks how the quasi-3D cards become values in the global q3d, how allocation adjusts them, and
// what a whole run reports. The first fixture writes a small card file, passes it through
// CARD_LOOP and reads q3d directly; Q3D_ALLOC is a separate, later step, because it changes
// coefficients that the cards have set. The second fixture, further down, starts complete runs and
// compares the summary on the console and in TAV_DIAG.txt. Both work on shared module state, so it
// is reset after each test, and here also before each load.
class Q3dCards : public ::testing::Test {
 public:
  // Can be called several times in one test: each call starts from reset modules and rewrites
  // q.tavcards with only the cards given. The caller ends each card with its own newline, or
  // END_PARAMETERS would join the last one.
  void load(const std::string& cards) {
    reset_modules();
    diag_set_path(dir.path("TAV_DIAG.txt"));
    run_files.flowdir = dir.dir();
    run_files.cardfile = dir.write("q.tavcards", "TAV_VERSION 1.0\n" + cards + "END_PARAMETERS\n");
    // Defaults go in before the cards are read; set afterwards, they would overwrite what the
    // cards stored.
    HYDRO_DEFAULT();
    Q3D_DEFAULT();
    // Clearing here leaves only the card loop's own messages in the capture, which the quiet rows
    // compare as a whole text.
    console.clear();
    CARD_LOOP();
  }
  // Q3D_ALLOC on a grid of `n` cells.
  void alloc(int n = 6) {
    // The arrays are sized from ncellsD, so it has to be set before the call. No grid is built;
    // the count is enough for these checks.
    grid.ncellsD = n;
    Q3D_ALLOC();
  }
  void TearDown() override { reset_modules(); }

  support::ScratchDir dir{"q3dcards"};
  support::ConsoleCapture console;
};

TEST_F(Q3dCards, EachCardLeavesItsValues) {
  struct Row {
    std::string cards;
    std::function<void()> check;
    bool quiet = true;  // nothing on the console
  };
  // A reference to the global, not a copy: the checks below run after later loads and must see the
  // values of their own row.
  const Q3D_DATA& q = q3d;
  // Several rows use different card names for one field, such as the three names that set
  // visv_base. Each spelling needs its own row, since a name the loop does not know would leave
  // the default in place.
  const std::vector<Row> rows = {
      {"", [&] {
         // With no cards the row shows what Q3D_DEFAULT leaves. The later rows rely on these
         // values, for instance a layer count of 3 while the layers are still off.
         EXPECT_FALSE(q.q3d_on);
         EXPECT_TRUE(q.q3d_to_flow);
         EXPECT_FALSE(q.wave_current);
         EXPECT_EQ(q.wc_factor, 0.5f);
         EXPECT_EQ(q.eff_velocity, kWaveVelMean);
         EXPECT_EQ(q.streamwise_profile, kStreamLog);
         EXPECT_EQ(q.transverse_profile, kTransverseNone);
         EXPECT_EQ(q.surfzone_profile, kSurfzoneNone);
         EXPECT_EQ(q.visv_base, 1.0e-4f);
         EXPECT_EQ(q.visv_celerity, 0.0f);
         EXPECT_EQ(q.visv_shear, 0.067f);
         EXPECT_EQ(q.visv_efficiency, 0.5f);
         EXPECT_EQ(q.visv_slope_base, 0.05f);
         EXPECT_EQ(q.visv_slope_coef, 0.0085f);
         EXPECT_EQ(q.nz_station, 50);
         EXPECT_FALSE(q.layers_on);
         EXPECT_EQ(q.nlayers, 3);
       }},
      {"QUASI3D_MODE ON\n", [&] { EXPECT_TRUE(q.q3d_on); }},
      {"Q3D_MODE ON\nQUASI3D_TO_FLOW OFF\n", [&] {
         EXPECT_TRUE(q.q3d_on);
         EXPECT_FALSE(q.q3d_to_flow);
       }},
      // A switch that is neither ON nor OFF stays as it was, after the reader's warning.
      {"QUASI3D_MODE ON\nQUASI3D_MODE YES\n", [&] { EXPECT_TRUE(q.q3d_on); }, false},
      {"QUASI3D_WAVE_CURRENT_INTERACTION ON\n", [&] { EXPECT_TRUE(q.wave_current); }},
      {"WAVE_CUR_DEV_INTER ON\nWAVE_CUR_DEV_INTER_FACTOR 0.3\n", [&] {
         EXPECT_TRUE(q.wave_current);
         EXPECT_EQ(q.wc_factor, 0.3f);
       }},
      // A zero factor switches the interaction off; a later switch card turns it on again, with
      // the factor as stored.
      {"QUASI3D_WAVE_CURRENT ON\nWAVE_CUR_DEV_INTER_FACTOR 0\n", [&] {
         EXPECT_FALSE(q.wave_current);
         EXPECT_EQ(q.wc_factor, 0.0f);
       }},
      {"QUASI3D_WAVE_CURRENT ON\nWAVE_CUR_DEV_INTER_FACTOR 0\nQUASI3D_WAVE_CURRENT ON\n", [&] {
         // The off state comes from reading the factor card, not from the stored zero, so the
         // order of the two cards decides the result.
         EXPECT_TRUE(q.wave_current);
         EXPECT_EQ(q.wc_factor, 0.0f);
       }},
      {"WAVE_CUR_DEV_INTER_FACTOR 0.000001\n", [&] { EXPECT_FALSE(q.wave_current); }},
      // Words: the position in the table (a word outside it stops the run: Q3dCards.UnknownWordsStop).
      {"WAVE_EFFECTIVE_VELOCITY SURFACE\n", [&] { EXPECT_EQ(q.eff_velocity, kWaveVelSurface); }},
      {"WAVE_EFFECTIVE_VELOCITY WEIGHTED\nWAVE_EFFECTIVE_VELOCITY NONE\n", [&] { EXPECT_EQ(q.eff_velocity, kWaveVelNone); }},
      {"STREAMWISE_PROFILE POWER\n", [&] { EXPECT_EQ(q.streamwise_profile, kStreamPower); }},
      {"STREAMWISE_PROFILE POWER\nSTREAMWISE_PROFILE NONE\n", [&] { EXPECT_EQ(q.streamwise_profile, kStreamNone); }},
      {"TRANSVERSE_PROFILE LINEAR\n", [&] { EXPECT_EQ(q.transverse_profile, kTransverseLinear); }},
      {"SURFZONE_PROFILE QUAD\n", [&] { EXPECT_EQ(q.surfzone_profile, kSurfzoneQuad); }},
      {"SURFZONE_PROFILE QUAD\nSURFZONE_PROFILE LOG\n", [&] { EXPECT_EQ(q.surfzone_profile, kSurfzoneLog); }},
      // Bases at least 1e-6, coefficients at least 0 (clamped, with the range warning).
      {"EDDY_VISCOSITY_VERTICAL_BASE 0\n", [&] { EXPECT_EQ(q.visv_base, 1.0e-6f); }, false},
      {"EDDY_VISCOSITY_VERTICAL_CONSTANT 0.002\n", [&] { EXPECT_EQ(q.visv_base, 0.002f); }},
      {"EDDY_VISCOSITY_VERTICAL_BACKGROUND 0.003\n", [&] { EXPECT_EQ(q.visv_base, 0.003f); }},
      {"EDDY_VISCOSITY_VERTICAL_SLOPE -1\n", [&] { EXPECT_EQ(q.visv_slope_base, 1.0e-6f); }, false},
      {"EDDY_VISCOSITY_VERTICAL_SLOPE_BASE 0.07\n", [&] { EXPECT_EQ(q.visv_slope_base, 0.07f); }},
      {"EDDY_VISCOSITY_VERTICAL_SLOPE_COEF -0.1\n", [&] { EXPECT_EQ(q.visv_slope_coef, 0.0f); }, false},
      {"EDDY_VISCOSITY_VERTICAL_SLOPE_COEFF 0.01\n", [&] { EXPECT_EQ(q.visv_slope_coef, 0.01f); }},
      {"EDDY_VISCOSITY_VERTICAL_SHEAR -2\n", [&] { EXPECT_EQ(q.visv_shear, 0.0f); }, false},
      {"EDDY_VISCOSITY_VERTICAL_CELERITY 0.01\n", [&] { EXPECT_EQ(q.visv_celerity, 0.01f); }},
      // Efficiency and factor have no limits.
      {"EDDY_VISCOSITY_VERTICAL_EFFICIENCY -0.5\n", [&] { EXPECT_EQ(q.visv_efficiency, -0.5f); }},
      {"EDDY_VISCOSITY_VERTICAL_EFF 2\n", [&] { EXPECT_EQ(q.visv_efficiency, 2.0f); }},
      // Counts: 5..100 points, 2..10 layers; a layer count switches the layers on.
      {"VERTICAL_GRID_NUMBER 3\n", [&] { EXPECT_EQ(q.nz_station, 5); }, false},
      {"VERTICAL_GRID_NUMBER_STATION 500\n", [&] { EXPECT_EQ(q.nz_station, 100); }, false},
      {"STATION_VERTICAL_GRID_NUMBER 20\n", [&] { EXPECT_EQ(q.nz_station, 20); }},
      {"SAVEPOINT_VERTICAL_GRID_NUMBER 7\n", [&] { EXPECT_EQ(q.nz_station, 7); }},
      {"VERTICAL_LAYERS_NUMBER 1\n", [&] {
         // The count 1 is raised to 2, and the clamped card still switches the layers on.
         EXPECT_EQ(q.nlayers, 2);
         EXPECT_TRUE(q.layers_on);
       }, false},
      {"VERTICAL_LAYERS_NUMBER 1\nQUASI3D_LAYERS OFF\n", [&] { EXPECT_FALSE(q.layers_on); }, false},
      {"GLOBAL_VERTICAL_GRID_NUMBER 12\n", [&] { EXPECT_EQ(q.nlayers, 10); }, false},
      {"VERTICAL_GRID_NUMBER_LAYERS 4\n", [&] { EXPECT_EQ(q.nlayers, 4); }},
      {"QUASI3D_LAYERS ON\n", [&] {
         // The switch alone does not touch the count, which keeps its default of 3.
         EXPECT_TRUE(q.layers_on);
         EXPECT_EQ(q.nlayers, 3);
       }},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.cards);
    load(r.cards);
    // Guards against a misspelt or dropped card name, also in rows that expect a warning and so
    // skip the exact comparison below.
    EXPECT_EQ(console.text().find("not found"), std::string::npos) << console.text();
    if (r.quiet) { EXPECT_EQ(console.text(), "Reading TAV-Flow Card File: q.tavcards\n"); }
    r.check();
  }
}

// A word outside a card's table (in another case, or longer) stops the run naming card and word.
TEST_F(Q3dCards, UnknownWordsStop) {
  for (const char* card : {"STREAMWISE_PROFILE log", "STREAMWISE_PROFILE LOGARITHMIC", "SURFZONE_PROFILE Quad",
                           "TRANSVERSE_PROFILE PARABOLIC", "WAVE_EFFECTIVE_VELOCITY DEPTH"}) {
    SCOPED_TRACE(card);
    const std::string text(card);
    // Splits at the first space: "STREAMWISE_PROFILE log" gives the keyword "STREAMWISE_PROFILE"
    // and the word "log", both of which the error line must repeat.
    const std::string keyword = text.substr(0, text.find(' ')), word = text.substr(text.find(' ') + 1);
    const auto lines = support::lines_of_stop([&] { load(text + "\n"); });
    const auto error = std::find(lines.begin(), lines.end(), "ERROR: Invalid value for card " + keyword + ": " + word);
    // Fatal on purpose: the next check reads the line after the error, which must exist.
    ASSERT_TRUE(error != lines.end() && error + 1 != lines.end());
    // Searching backwards from position 0 makes this a "starts with" test. Only the beginning of
    // the list is compared, as the remaining words differ from table to table.
    EXPECT_EQ(error[1].rfind("  Valid values are: NONE ", 0), 0u) << error[1];
  }
}

TEST_F(Q3dCards, AllocationAdjustsTheViscosityAndSetsTheHeights) {
  // Taken from a fresh HYDRO_PARAMS, so the expected value does not depend on the global state
  // that load resets.
  const float nuw = HYDRO_PARAMS{}.viscw;
  // Three of these values are clamped while being read: the base 0 becomes 1e-6, the 3 points
  // become 5 and the 1 layer becomes 2. The sizes expected below follow from the clamped numbers.
  load("QUASI3D_MODE ON\nEDDY_VISCOSITY_VERTICAL_BASE 0\nVERTICAL_GRID_NUMBER 3\nVERTICAL_LAYERS_NUMBER 1\n");
  alloc(6);
  const Q3D_DATA& q = q3d;
  EXPECT_EQ(q.visv_base, nuw);  // at least the water's viscosity
  EXPECT_EQ(q.visv_shear, 0.067f);
  EXPECT_EQ(q.visv_celerity, 0.0f);
  ASSERT_EQ(q.sig_station.size(), 5);
  // Five points divide the depth into six equal parts, giving 1/6 to 5/6, so neither 0 nor 1 is
  // itself a point.
  for (int j = 1; j <= 5; ++j) EXPECT_EQ(q.sig_station(j), static_cast<float>(j) / 6.0f);
  ASSERT_EQ(q.sig_layer.size(), 2);
  EXPECT_EQ(q.sig_layer(1), 0.02f);
  EXPECT_EQ(q.sig_layer(2), 0.98f);
  // Checks contents as well as size: these per-cell arrays must start at zero.
  for (const Array1<float>* a : {&q.f3dxx, &q.f3dxy, &q.f3dyy, &q.f3du, &q.f3dv, &q.udsx, &q.udsy}) {
    ASSERT_EQ(a->size(), 6);
    for (int i = 1; i <= 6; ++i) EXPECT_EQ((*a)(i), 0.0f);
  }
  EXPECT_EQ(q.u_station.size(), 5);
  EXPECT_EQ(q.v_station.size(), 5);
  // One value per layer and cell: 2 layers on 6 cells make 12. The station arrays above hold a
  // single profile and do not grow with the grid.
  EXPECT_EQ(q.u_layer.size(), 2 * 6);
  EXPECT_EQ(q.v_layer.size(), 2 * 6);

  // Three layers at 0.02, 0.5, 0.98; the celerity form wins over the shear form.
  load("QUASI3D_MODE ON\nEDDY_VISCOSITY_VERTICAL_CELERITY 0.01\nEDDY_VISCOSITY_VERTICAL_SHEAR 0.067\n"
       "EDDY_VISCOSITY_VERTICAL_BASE 0.001\n");
  alloc(4);
  // The card asked for 0.067, but a celerity coefficient above zero makes the allocation clear the
  // shear one.
  EXPECT_EQ(q.visv_shear, 0.0f);
  EXPECT_EQ(q.visv_celerity, 0.01f);
  EXPECT_EQ(q.visv_base, 0.001f);
  ASSERT_EQ(q.sig_layer.size(), 3);
  EXPECT_EQ(q.sig_layer(1), 0.02f);
  EXPECT_EQ(q.sig_layer(2), 0.5f);
  EXPECT_EQ(q.sig_layer(3), 0.98f);
  ASSERT_EQ(q.sig_station.size(), 50);
  EXPECT_EQ(q.sig_station(50), 50.0f / 51.0f);

  // The layer heights are set by the first allocation only.
  q3d.nlayers = 5;
  // Called without a load in between, so the state of the previous allocation is still there.
  alloc(4);
  EXPECT_EQ(q.sig_layer.size(), 3);
  EXPECT_EQ(q.u_layer.size(), 5 * 4);
}

class Q3dRun : public support::RunFixture {
 protected:
  int run_cards(const std::string& cards) {
    // Sixteen is the length of a "TAV_VERSION 1.0" line with its newline, as load writes it (11 +
    // 1 + 3 + 1). The cards are inserted after that many characters of the shared text, so a
    // change to its first line needs a new offset.
    const std::string c = write_cards("q.tavcards", std::string(support::kNoStepCards).insert(16, cards));
    return run({c});
  }
  // The summary block from "Quasi-3D Mode:" to the next empty line, and how many empty lines
  // stand right before it.
  static std::vector<std::string> block(const std::vector<std::string>& lines, int& blanks_before) {
    std::vector<std::string> b;
    // Stays at -1 when no summary is found, which no count of empty lines can equal.
    blanks_before = -1;
    for (size_t i = 0; i < lines.size(); ++i) {
      if (lines[i].rfind("Quasi-3D Mode:", 0) != 0) continue;
      blanks_before = 0;
      // Walks back from the heading while the line before is empty; k > 0 stops it at the start of
      // the text.
      for (size_t k = i; k > 0 && lines[k - 1].empty(); --k) ++blanks_before;
      for (size_t j = i; j < lines.size() && !lines[j].empty(); ++j) b.push_back(lines[j]);
      break;
    }
    return b;
  }
  // The same block is expected in both outputs, but with two empty lines before it on the console
  // and one in the log. Each call to block overwrites the count, so it is checked before the next
  // call.
  void expect_summary(const std::vector<std::string>& want) {
    int blanks = 0;
    EXPECT_EQ(block(out_lines(), blanks), want) << out();
    EXPECT_EQ(blanks, 2);
    EXPECT_EQ(block(support::split_lines(read("TAV_DIAG.txt")), blanks), want);
    EXPECT_EQ(blanks, 1);
  }
  void TearDown() override { reset_modules(); }
};

TEST_F(Q3dRun, SummaryAfterTheAdjustment) {
  ASSERT_EQ(run_cards("QUASI3D_MODE ON\nQUASI3D_WAVE_CURRENT ON\nSURFZONE_PROFILE LOG\n"
                      "EDDY_VISCOSITY_VERTICAL_CELERITY 0.01\nEDDY_VISCOSITY_VERTICAL_SHEAR 0.067\n"
                      "TRANSVERSE_PROFILE LINEAR\n"),
            0);
  // The shear line shows 0 although the card gave 0.067, which proves that the summary is written
  // after the allocation's adjustment.
  expect_summary({"Quasi-3D Mode:                  ON  (BETA)",
                  "  Q3D to 2DH Interaction:       ON",
                  "  Wave-current Interaction:     ON",
                  "    Factor:                     0.50000",
                  "  Profiles:",
                  "    Streamwise:                 LOG                 ",
                  "    Transverse:                 LINEAR              ",
                  "    Surf zone:                  LOG                 ",
                  "  Vertical Viscosity: ",
                  "    Base Value:                 0.00010",
                  "    Surface Stress Factor:      0.50000",
                  "    Shear Coefficient:          0.00000",
                  "    Celerity Coefficient:       0.01000",
                  "    Slope Base Value:           0.05000",
                  "    Slope Coefficient:          0.00850"});

  // The slope lines belong to the LOG surf-zone profile only; the base shows the water's
  // viscosity when the card asks for less.
  ASSERT_EQ(run_cards("QUASI3D_MODE ON\nQUASI3D_TO_FLOW OFF\nSURFZONE_PROFILE QUAD\nSTREAMWISE_PROFILE POWER\n"
                      "EDDY_VISCOSITY_VERTICAL_BASE 0\nEDDY_VISCOSITY_VERTICAL_EFFICIENCY 12.5\n"),
            0);
  // With the interaction off its factor line is left out. The numbers are right-aligned, so
  // 12.50000 has one space fewer before it than 0.50000.
  expect_summary({"Quasi-3D Mode:                  ON  (BETA)",
                  "  Q3D to 2DH Interaction:       OFF",
                  "  Wave-current Interaction:     OFF",
                  "  Profiles:",
                  "    Streamwise:                 POWER               ",
                  "    Transverse:                 NONE                ",
                  "    Surf zone:                  QUAD                ",
                  "  Vertical Viscosity: ",
                  "    Base Value:                 0.00000",
                  "    Surface Stress Factor:     12.50000",
                  "    Shear Coefficient:          0.06700",
                  "    Celerity Coefficient:       0.00000"});
  // Five decimals print this viscosity as 0.00000, so the stored value is compared here instead.
  EXPECT_EQ(q3d.visv_base, hydro.viscw);
}

// With the mode off the cards are taken and kept, and nothing is allocated or written.
TEST_F(Q3dRun, OffStoresTheCardsOnly) {
  ASSERT_EQ(run_cards("QUASI3D_WAVE_CURRENT ON\nVERTICAL_LAYERS_NUMBER 4\nEDDY_VISCOSITY_VERTICAL_BASE 1e-7\n"
                      "EDDY_VISCOSITY_VERTICAL_CELERITY 0.01\n"),
            0)
      << out();
  // The cards must be recognised even though the mode that uses them is off.
  EXPECT_EQ(out().find("not found"), std::string::npos) << out();
  EXPECT_EQ(out().find("Quasi-3D"), std::string::npos);
  EXPECT_EQ(read("TAV_DIAG.txt").find("Quasi-3D"), std::string::npos);
  const Q3D_DATA& q = q3d;
  EXPECT_TRUE(q.wave_current);
  EXPECT_EQ(q.nlayers, 4);
  EXPECT_TRUE(q.layers_on);
  // Not adjusted: the sediment step reads them as the cards left them.
  EXPECT_EQ(q.visv_base, 1.0e-6f);
  // Shear and celerity are both above zero here, a pair that the allocation would have reduced to
  // celerity alone.
  EXPECT_EQ(q.visv_shear, 0.067f);
  EXPECT_EQ(q.visv_celerity, 0.01f);
  // Size 0 shows that the arrays were never allocated; sig_layer stays empty too, although the
  // layers are switched on.
  for (const Array1<float>* a : {&q.f3dxx, &q.f3dxy, &q.f3dyy, &q.f3du, &q.f3dv, &q.udsx, &q.udsy, &q.sig_station,
                                 &q.u_station, &q.v_station, &q.sig_layer})
    EXPECT_EQ(a->size(), 0);
  EXPECT_EQ(q.u_layer.size(), 0);
  EXPECT_EQ(q.v_layer.size(), 0);
}

}  // namespace
}  // namespace tav
