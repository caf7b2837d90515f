// The salinity settings: the cards through the card loop of the flow set-up, the initial field
// of each kind, the equation of state that WATER_SALINITY feeds, and the summary lines of whole
// runs.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/console.h"
#include "grid/grid.h"
#include "hydro/hydro.h"
#include "hydro/water_properties.h"
#include "io/io.h"
#include "processes/salinity.h"
#include "run/card_loop.h"
#include "run/model_main.h"
#include "run/run_control.h"
#include "services/run_records.h"
#include "support/cart_files.h"
#include "support/console.h"
#include "support/grids.h"
#include "support/run_fixture.h"
#include "support/scratch.h"
#include "support/stops.h"

namespace tav {
namespace {

// A control file through the card loop, the way FLOW_SETUP reads it (defaults first).
class SalinityCards : public ::testing::Test {
 public:
  // Leaves the globals as the card loop alone sets them, with no grid, field or run behind them.
  // The defaults must be in place before CARD_LOOP, because a card overwrites only its own values
  // and the rest are checked as defaults.
  void load(const std::string& cards) {
    reset_modules();
    diag_set_path(dir.path("TAV_DIAG.txt"));
    // A relative file name on a card is joined to this directory, which is why the checks expect
    // dir.path("ic.h5") for a card that says ic.h5.
    run_files.flowdir = dir.dir();
    run_files.cardfile = dir.write("s.tavcards", cards);
    HYDRO_DEFAULT();
    SAL_DEFAULT();
    OUTPUT_DEFAULT();
    // Drops whatever the reset and the defaults printed, so the console searches in the tests see
    // only what the card loop wrote.
    console.clear();
    CARD_LOOP();
  }
  // The settings are globals that outlive the fixture; without the reset the next test would start
  // from this one's cards.
  void TearDown() override { reset_modules(); }

  support::ScratchDir dir{"salcards"};
  support::ConsoleCapture console;
};

TEST_F(SalinityCards, EachCardLeavesItsValues) {
  // The dataset rows name this file. Only the card loop runs here, not SAL_INIT, so the rows test
  // the stored name and path, not a field.
  dir.write("ic.h5");
  struct Row {
    std::string cards;
    std::function<void()> check;
  };
  // A reference to the global, not a copy: the checks below are built once, before the first load,
  // and must see the state each later load leaves.
  const SAL_DATA& s = saldata;
  const std::vector<Row> rows = {
      {"", [&] {
         EXPECT_FALSE(s.sal_on);
         // The kinds, as the rows show them: 1 is a constant, 2 a dataset, 3 a scatter set.
         EXPECT_EQ(s.salic_kind, 1);
         EXPECT_EQ(s.salic, 35.0f);
         EXPECT_EQ(s.maxitersal, 30);
         EXPECT_EQ(s.tolsal, 1.0e-5f);
         EXPECT_EQ(s.schmidt, 1.0f);
         EXPECT_EQ(s.nsalbnd, 0);
         EXPECT_EQ(hydro.salw, 35.0f);
       }},
      {"CALC_SALINITY ON\n", [&] {
         EXPECT_TRUE(s.sal_on);
         EXPECT_EQ(s.salic_kind, 1);
         EXPECT_EQ(s.salic, 35.0f);
       }},
      {"CALC_SALINITY ON\nCALC_SALINITY OFF\n", [&] { EXPECT_FALSE(s.sal_on); }},
      // The water's salinity is the initial salinity too; the kind stays.
      {"WATER_SALINITY 30\n", [&] {
         EXPECT_EQ(s.salic, 30.0f);
         EXPECT_EQ(hydro.salw, 30.0f);
         EXPECT_EQ(s.salic_kind, 1);
       }},
      {"WATER_SALINITY 30 g/kg\n", [&] { EXPECT_EQ(hydro.salw, 30.0f); }},
      // The last of WATER_SALINITY and SALINITY_IC_CONSTANT wins the initial salinity; only the
      // first sets the water's.
      {"WATER_SALINITY 30\nSALINITY_IC_CONSTANT 20 ppt\n", [&] {
         EXPECT_EQ(s.salic, 20.0f);
         EXPECT_EQ(hydro.salw, 30.0f);
       }},
      {"SALINITY_IC 20\nWATER_SALINITY 30\n", [&] {
         // The reverse order of the row above: WATER_SALINITY comes last, so its 30 replaces the
         // 20 as the initial salinity.
         EXPECT_EQ(s.salic, 30.0f);
         EXPECT_EQ(s.salic_kind, 1);
       }},
      {"SALINITY_IC_DATASET ic.h5 Salinity/IC\n", [&] {
         // The card carries two words: the file, which gets the flow directory in front, and the
         // path inside it, which is kept as written.
         EXPECT_EQ(s.salic_kind, 2);
         EXPECT_EQ(s.salic_file, dir.path("ic.h5"));
         EXPECT_EQ(s.salic_path, "Salinity/IC");
       }},
      {"SALINITY_IC_DATASET ic.h5 Salinity/IC\nSALINITY_IC_CONSTANT 12\n", [&] {
         // A constant after a dataset card switches the kind back to 1, so the last
         // initial-condition card decides the kind as well as the value.
         EXPECT_EQ(s.salic_kind, 1);
         EXPECT_EQ(s.salic, 12.0f);
       }},
      {"SALINITY_IC_CONSTANT 12\nSALINITY_IC_ASCII scatter/points.txt\n", [&] {
         EXPECT_EQ(s.salic_kind, 3);
         EXPECT_EQ(s.salic_scatter, "scatter/points.txt");  // as written: no directory added
       }},
      {"SALINITY_IC_SCATTERSET \"my points.txt\"\n", [&] {
         // The quotes keep a name with a blank in it together as one word, and are not stored
         // themselves.
         EXPECT_EQ(s.salic_kind, 3);
         EXPECT_EQ(s.salic_scatter, "my points.txt");
       }},
      {"SALINITY_MAX_ITERATIONS 12\n", [&] { EXPECT_EQ(s.maxitersal, 12); }},
      {"SALINITY_MAX_ITER 0\n", [&] { EXPECT_EQ(s.maxitersal, 0); }},
      {"SALINITY_SCHMIDT_NUMBER 0.7\n", [&] { EXPECT_EQ(s.schmidt, 0.7f); }},
      {"SALT_OUT_TIMES_LIST 2\n", [&] { EXPECT_EQ(output.group(GROUP_SALT).list_no, 2); }},
  };
  // Each row is loaded from a full reset, so no row can lean on a card of an earlier one.
  for (const Row& r : rows) {
    SCOPED_TRACE(r.cards);
    load("TAV_VERSION 1.0\n" + r.cards + "END_PARAMETERS\n");
    EXPECT_EQ(console.text().find("not found"), std::string::npos) << console.text();
    r.check();
  }
}

// Cell-string names and block records stand in lists of their own; a block without its end card
// ends after ten lines and the loop reads on from the eleventh.
TEST_F(SalinityCards, BoundaryBlocksAndCellStrings) {
  dir.write("series.h5");
  load("SALINITY_CELLSTRING any \"Cellstrings/North side\" ignored\n"
       "SALINITY_BOUNDARY_BEGIN\n"
       "  SALINITY_CONSTANT 12.5\n"
       "  SALINITY_CURVE series.h5 Boundary/Sal\n"
       "  SOMETHING_ELSE 3\n"
       "SALINITY_BOUNDARY_END\n"
       "SALINITY_CELLSTRING any other\n"
       "SALINITY_BOUNDARY_BEGIN\n"
       "  ! no constant\n"
       "SALT_BOUNDARY_END\n"
       "SALINITY_BOUNDARY_BEGIN\n"
       "  # comment 1\n  SALINITY_CONSTANT 1\n  UNKNOWN_3\n  UNKNOWN_4\n  UNKNOWN_5\n"
       "  UNKNOWN_6\n  UNKNOWN_7\n  UNKNOWN_8\n  UNKNOWN_9\n  SALINITY_CONSTANT 10\n"
       "CALC_SALINITY ON\n"
       "END_PARAMETERS\n");
  const SAL_DATA& s = saldata;
  // Unknown lines within a block, such as SOMETHING_ELSE 3, must pass without a "not found"
  // message.
  EXPECT_EQ(console.text().find("not found"), std::string::npos) << console.text();
  // The word after the card name is not stored: the list takes the second word, or the quoted
  // text, and drops what follows it. A boundary block between two names does not break their
  // numbering.
  ASSERT_EQ(s.salcellstr.size(), 2);
  EXPECT_EQ(s.salcellstr(1), "Cellstrings/North side");
  EXPECT_EQ(s.salcellstr(2), "other");
  ASSERT_EQ(s.nsalbnd, 3);
  ASSERT_EQ(s.salbnd.size(), 3);
  EXPECT_EQ(s.salbnd(1).sal, 12.5f);
  EXPECT_EQ(s.salbnd(1).file, dir.path("series.h5"));
  EXPECT_EQ(s.salbnd(1).path, "Boundary/Sal");
  // The cards store only the constant and the curve's file and path. The counts of cells and curve
  // values stay 0 after the card loop, and the index starts at 1 because the arrays count from 1.
  for (int r = 1; r <= 3; ++r) {
    EXPECT_EQ(s.salbnd(r).ncells, 0);
    EXPECT_EQ(s.salbnd(r).nvalues, 0);
    EXPECT_EQ(s.salbnd(r).index, 1);
  }
  // The second block held only a comment, so it still makes a record, with salinity 0.
  EXPECT_EQ(s.salbnd(2).sal, 0.0f);
  EXPECT_EQ(s.salbnd(2).file, "");
  EXPECT_EQ(s.salbnd(3).sal, 10.0f);  // the tenth line is still the block's
  EXPECT_TRUE(s.sal_on);              // the eleventh is a card again
}

TEST_F(SalinityCards, ValuesOutsideTheirRangeStop) {
  // Each row pairs the cards with the start of the message they must give. Zero is refused for the
  // Schmidt number but is a valid iteration count, so only a negative count stands here. The nan
  // row matters because every ordered comparison with NaN is false, so a plain test for values
  // below 0 would let it through.
  const std::vector<std::pair<std::string, std::string>> rows = {
      {"WATER_SALINITY -1\n", "ERROR: Invalid value for card WATER_SALINITY: -1"},
      {"SALINITY_IC_CONSTANT nan\n", "ERROR: Invalid value for card SALINITY_IC_CONSTANT: nan"},
      {"SALINITY_SCHMIDT_NUMBER 0\n", "ERROR: Invalid value for card SALINITY_SCHMIDT_NUMBER: 0"},
      {"SALINITY_MAX_ITERATIONS -2\n", "ERROR: Invalid value for card SALINITY_MAX_ITERATIONS: -2"},
      {"SALT_OUT_TIMES_LIST 5\n", "ERROR: Invalid value for card SALT_OUT_TIMES_LIST: 5"},
      {"SALINITY_BOUNDARY_BEGIN\nSALINITY_CONSTANT -3\nSALINITY_BOUNDARY_END\n",
       "ERROR: Invalid value for card SALINITY_CONSTANT: -3"},
  };
  for (const auto& [cards, first] : rows) {
    SCOPED_TRACE(cards);
    const RunStop st = support::expect_stop([&] { load(cards); });
    EXPECT_EQ(st.status, 1);
    bool seen = false;
    // rfind with position 0 matches only at the start of a line, so further text after the value
    // does not fail the row.
    for (const std::string& l : console.lines()) seen = seen || l.rfind(first, 0) == 0;
    EXPECT_TRUE(seen) << console.text();
  }
}

// The initial field on a 4 x 3 basin whose full grid has four inactive cells before it.
class SalinityInit : public ::testing::Test {
 protected:
  void SetUp() override {
    saldata = SAL_DATA{};
    bnd = BC_RECORDS{};
    flow_time = FLOW_TIME{};
    support::cart_cells(4, 3);
    grid.ncellsfull = 16;
    grid.indmap = Array1<int>(0, 16);
    // Active cell k is point k + 4 of the full grid: cell 1 is point 5 and cell 12 is point 16.
    // Points 1 to 4 belong to no active cell.
    for (int k = 1; k <= 12; ++k) grid.indmap(k + 4) = k;
    diag_set_path(dir.path("TAV_DIAG.txt"));
  }
  void TearDown() override {
    saldata = SAL_DATA{};
    grid = GRID_DATA{};
    diag_reset();
  }
  // An OLVA file with the scalar dataset `path` over the 16 points: point f holds 20 + f / 4.
  std::string dataset_file(const std::string& path) {
    // The helper's depth dataset serves as the carrier: its group is renamed to the salinity path
    // and its values are the salinities.
    support::CartFile c;
    c.coords_group.clear();
    c.celltypes_group.clear();
    c.depth_group = path;
    // Every point gets its own value, so a shifted mapping shows up. Steps of a quarter are exact
    // in a float, which lets the test compare with EXPECT_EQ.
    for (int f = 1; f <= 16; ++f) c.depth.push_back(20.0f + 0.25f * static_cast<float>(f));
    const std::string file = dir.path("ic.h5");
    support::write_cart_file(file, c);
    return file;
  }

  support::ScratchDir dir{"salinit"};
};

TEST_F(SalinityInit, ConstantFieldOnEveryCellAndTheThirdLevelOnlyWhenUsed) {
  saldata.sal_on = true;
  // The two passes use different salinities, so the second cannot succeed on values left by the
  // first. The array sal2 gets a size only when iorder is 2.
  for (int order : {1, 2}) {
    SCOPED_TRACE(order);
    flow_time.iorder = order;
    saldata.salic = order == 1 ? 35.0f : 28.5f;
    SAL_INIT();
    const SAL_DATA& s = saldata;
    for (const Array1<float>* a : {&s.sal, &s.sal1, &s.susal, &s.dsalx, &s.dsaly, &s.rsal})
      ASSERT_EQ(a->size(), grid.ncellsD);
    // The loop runs to ncellsD, not ncells: a constant field must fill the dummy cells too.
    for (int i = 1; i <= grid.ncellsD; ++i) {
      EXPECT_EQ(s.sal(i), s.salic) << i;
      EXPECT_EQ(s.sal1(i), s.salic) << i;
      EXPECT_EQ(s.susal(i), 0.0f);
      EXPECT_EQ(s.rsal(i), 0.0f);
    }
    if (order == 1) {
      EXPECT_EQ(s.sal2.size(), 0);
    } else {
      ASSERT_EQ(s.sal2.size(), grid.ncellsD);
      for (int i = 1; i <= grid.ncellsD; ++i) EXPECT_EQ(s.sal2(i), s.salic);
    }
    EXPECT_EQ(s.nsalbnd, 0);  // a closed basin
    // Empties the arrays before the next order, then sets sal_on again because the fresh record
    // has lost it.
    saldata = SAL_DATA{};
    saldata.sal_on = true;
  }
}

TEST_F(SalinityInit, DatasetFieldAndItsStop) {
  saldata.salic_kind = 2;
  saldata.salic_file = dataset_file("Salinity/IC");
  saldata.salic_path = "Salinity/IC";
  SAL_INIT();
  // The dataset is laid out over the full grid, so the values come through indmap: cell 1 takes
  // point 5, which is 21.25, and cell 12 takes point 16, which is 24.
  for (int k = 1; k <= 12; ++k) {
    EXPECT_EQ(saldata.sal(k), 20.0f + 0.25f * static_cast<float>(k + 4)) << k;
    EXPECT_EQ(saldata.sal1(k), saldata.sal(k));
  }
  for (int d = 13; d <= grid.ncellsD; ++d) EXPECT_EQ(saldata.sal(d), 0.0f);  // dummy cells: not in the dataset

  // SAL_INIT must stop with the same four lines for both paths, the last of them the pause.
  for (const std::string& path : {std::string("Salinity/None"), std::string("")}) {
    saldata.salic_path = path;
    bool waited = false;
    const auto lines = support::lines_of_stop([] { SAL_INIT(); }, &waited);
    EXPECT_TRUE(waited);
    EXPECT_EQ(lines, (std::vector<std::string>{"ERROR: Could not read the initial salinity dataset " + path,
                                               "  File: " + saldata.salic_file,
                                               "Check path for salinity initial concentration dataset",
                                               "Press any key to continue."}));
  }
  saldata.salic_file = dir.path("missing.h5");
  const auto lines = support::lines_of_stop([] { SAL_INIT(); });
  // An ASSERT, because the lines below are read by index and a shorter list would be read past its
  // end.
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(lines[0].rfind("ERROR: Could not read the initial salinity dataset", 0), 0u);
  EXPECT_EQ(lines[1], "  File: " + dir.path("missing.h5"));
}

// Whole runs on the two-cell grid, no step.
class SalinityRun : public support::RunFixture {
 protected:
  // Puts the version and time step every run here needs around the cards under test, and returns
  // the run's status: 0 for a finished run, 1 for a stop.
  int run_cards(const std::string& cards, const std::string& name = "sal.tavcards") {
    const std::string c = write_cards(name, "TAV_VERSION 1.0\nHYDRO_TIMESTEP 60.0\n" + cards + "END_PARAMETERS\n");
    return run({c});
  }
  // The lines from "Salinity Transport:" on, up to the next empty line, and whether an empty
  // line comes right before them.
  static std::vector<std::string> block(const std::vector<std::string>& lines, bool& blank_before) {
    std::vector<std::string> b;
    blank_before = false;
    for (size_t i = 0; i < lines.size(); ++i) {
      if (lines[i].rfind("Salinity Transport:", 0) != 0) continue;
      // The test for i > 0 must come first: i is unsigned, so i - 1 at the first line would wrap
      // to a huge index.
      blank_before = i > 0 && lines[i - 1].empty();
      for (size_t j = i; j < lines.size() && !lines[j].empty(); ++j) b.push_back(lines[j]);
      break;
    }
    // Stays empty when no line starts with the heading, so a summary that was not printed fails
    // the comparison in expect_summary.
    return b;
  }
  void expect_summary(const std::vector<std::string>& want) {
    bool blank = false;
    // The console and the log must carry the same block. The flag can be used for both because
    // block() sets it to false at each call.
    EXPECT_EQ(block(out_lines(), blank), want);
    EXPECT_TRUE(blank);
    EXPECT_EQ(block(support::split_lines(read("TAV_DIAG.txt")), blank), want);
    EXPECT_TRUE(blank);
  }
  void TearDown() override { reset_modules(); }
};

// has_line gets this label joined to a number padded to nine characters, so the blanks here are
// part of what is tested.
const std::string kDensity = "    Density:                  ";

TEST_F(SalinityRun, OffPrintsOffAndAllocatesNothing) {
  ASSERT_EQ(run_cards(""), 0) << out();
  expect_summary({"Salinity Transport:             OFF"});
  EXPECT_EQ(saldata.sal.size(), 0);
  EXPECT_EQ(saldata.sal1.size(), 0);
  EXPECT_EQ(saldata.susal.size(), 0);
  EXPECT_EQ(saldata.salbnd.size(), 0);
}

// The density at one atmosphere against the published check values of the 1980 equation of
// state (999.96675, 1027.67547, 1023.34306, 1028.1063 kg/m^3), as the summary rounds them.
TEST_F(SalinityRun, WaterSalinitySetsTheEquationOfState) {
  // The summary shows two decimals: 1027.67547 becomes 1027.68 and 1028.1063 becomes 1028.11.
  const std::vector<std::pair<std::string, std::string>> rows = {
      {"WATER_TEMPERATURE 5\nWATER_SALINITY 0\n", "   999.97"},
      {"WATER_TEMPERATURE 5\nWATER_SALINITY 35\n", "  1027.68"},
      {"WATER_TEMPERATURE 25\nWATER_SALINITY 35\n", "  1023.34"},
      {"WATER_TEMPERATURE 0\nWATER_SALINITY 35\n", "  1028.11"},
  };
  for (const auto& [cards, density] : rows) {
    SCOPED_TRACE(cards);
    ASSERT_EQ(run_cards(cards), 0) << out();
    EXPECT_TRUE(has_line(kDensity + density + " kg/m^3")) << out();
  }
  // At 30 ppt the viscosity follows too.
  ASSERT_EQ(run_cards("WATER_SALINITY 30\n"), 0);
  // Copied now because the next run overwrites hydro. That run has no salinity card and so uses
  // the default of 35, which must give another density and viscosity.
  const float rho30 = hydro.rhow, nu30 = hydro.viscw;
  ASSERT_EQ(run_cards(""), 0);
  EXPECT_NE(hydro.rhow, rho30);
  EXPECT_NE(hydro.viscw, nu30);
  // Neither run has a temperature card, so the 15 here is the default temperature. The density
  // must be exactly what the function returns.
  EXPECT_EQ(rho30, DENS_UNESCO_FUNC(15.0f, 30.0f));
}

// The field is a passive tracer: it starts at its own value and leaves the density alone.
TEST_F(SalinityRun, InitialFieldIsPassive) {
  // The order of the cards matters: WATER_SALINITY also sets the initial salinity, so the constant
  // of 20 has to come after it. The density must then match the run at 5 degrees and 35 above, not
  // one at 20.
  ASSERT_EQ(run_cards("CALC_SALINITY ON\nWATER_TEMPERATURE 5\nWATER_SALINITY 35\nSALINITY_IC_CONSTANT 20\n"), 0)
      << out();
  EXPECT_TRUE(has_line(kDensity + "  1027.68 kg/m^3")) << out();
  ASSERT_EQ(saldata.sal.size(), grid.ncellsD);
  for (int i = 1; i <= grid.ncellsD; ++i) {
    EXPECT_EQ(saldata.sal(i), 20.0f);
    EXPECT_EQ(saldata.sal1(i), 20.0f);
  }
}

TEST_F(SalinityRun, SummaryOfEachKind) {
  ASSERT_EQ(run_cards("CALC_SALINITY ON\n"), 0) << out();
  expect_summary({"Salinity Transport:             ON", "  Initial Salinity:             35.000",
                  "  Salinity Max Iterations:       30"});
  // The numbers end in the same column whatever their width: 999.500 has one blank less before it
  // than 35.000. Zero iterations are still listed.
  ASSERT_EQ(run_cards("CALC_SALINITY ON\nSALINITY_IC 999.5\nSALINITY_MAX_ITER 0\n"), 0) << out();
  expect_summary({"Salinity Transport:             ON", "  Initial Salinity:            999.500",
                  "  Salinity Max Iterations:        0"});

  // A dataset over the grid's two cells.
  support::CartFile c;
  c.coords_group.clear();
  c.celltypes_group.clear();
  c.depth_group = "Sal/IC";
  // One value per cell, in cell order, since this grid has just the two.
  c.depth = {31.0f, 32.5f};
  support::write_cart_file(path("ic.h5"), c);
  ASSERT_EQ(run_cards("CALC_SALINITY ON\nSALINITY_IC_DATASET ic.h5 Sal/IC\n"), 0) << out();
  expect_summary({"Salinity Transport:             ON", "  Initial Condition File:       " + path("ic.h5"),
                  "  Initial Condition Dataset:    Sal/IC", "  Salinity Max Iterations:       30"});
  EXPECT_EQ(saldata.sal(1), 31.0f);
  EXPECT_EQ(saldata.sal(2), 32.5f);

  // A point at each cell's centre: each cell takes its point's value.
  const std::string pts = write("pts.txt", "x y salinity\n5 5 31\n15 5 33\n");
  // The card gets the full path because a scatter name is used as written, without the flow
  // directory. The summary prints it back unchanged.
  ASSERT_EQ(run_cards("CALC_SALINITY ON\nSALINITY_IC_ASCII \"" + pts + "\"\n"), 0) << out();
  expect_summary({"Salinity Transport:             ON", "  Initial Condition Scatter:    " + pts,
                  "  Salinity Max Iterations:       30"});
  // Both cells hold a point, so both are fixed and the 30 iterations have nothing to change.
  // Checking sal1 shows that the older time level is copied from the finished field.
  EXPECT_EQ(saldata.sal1(1), 31.0f);
  EXPECT_EQ(saldata.sal1(2), 33.0f);

  // An unreadable dataset stops the whole run.
  ASSERT_EQ(run_cards("CALC_SALINITY ON\nSALINITY_IC_DATASET ic.h5 Sal/None\n"), 1);
  EXPECT_TRUE(has_line("ERROR: Could not read the initial salinity dataset Sal/None")) << out();
  EXPECT_TRUE(has_line("Check path for salinity initial concentration dataset")) << out();
  // The newline in the search text makes sure that the logged line ends right after the path.
  EXPECT_NE(read("TAV_DIAG.txt").find("ERROR: Could not read the initial salinity dataset Sal/None\n"), std::string::npos);
  EXPECT_TRUE(has_line("Press any key to continue."));
}

// A run that was not set up from a ".tavcards" file still gets its field.
TEST_F(SalinityRun, FieldWithoutCardFileFlag) {
  const std::string c = write_cards("sal.tavcards", "TAV_VERSION 1.0\nHYDRO_TIMESTEP 60.0\nCALC_SALINITY ON\nEND_PARAMETERS\n");
  support::ConsoleCapture quiet;
  reset_modules();
  GET_RUN_ARGS({c});
  // The steps of a run are made by hand here because the flag has to be cleared between reading
  // the arguments and the set-up. Cleared before reset_modules, it would be subject to the reset.
  run_control.cardinput = false;
  FLOW_SETUP();
  ASSERT_EQ(saldata.sal.size(), grid.ncellsD);
  // No card gives a salinity, so the field is the default of 35, in the dummy cells too.
  for (int i = 1; i <= grid.ncellsD; ++i) EXPECT_EQ(saldata.sal(i), 35.0f);
  diag_reset();
}

}  // namespace
}  // namespace tav
