// The hot-start file: when it is written and what it holds, the initial-condition reader on the
// writer's files and on files with other names, nulls and missing quantities, and the completion
// of the state before the first step.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "boundary/boundary.h"
#include "core/platform.h"
#include "datafile/olva.h"
#include "hydro/hydro.h"
#include "hotstart_fixture.h"
#include "support/grids.h"

namespace tav::testing_io {

namespace {

// The dataset names of an h5py listing (path|kind|units|times|values), group path cut.
std::vector<std::string> names_of(const std::vector<std::string>& listing) {
  // Cuts the listing line at the first '|' to get the path, then keeps what follows the last '/'.
  // A path without a slash comes through whole, because rfind() gives npos and npos + 1 wraps to
  // 0.
  std::vector<std::string> names;
  for (const auto& l : listing) {
    const std::string p = l.substr(0, l.find('|'));
    names.push_back(p.substr(p.rfind('/') + 1));
  }
  return names;
}
// Splits a listing line at its bars and keeps empty fields, so the positions stay fixed: 0 path, 1
// kind, 2 units, 3 times, 4 values. The text after the last bar is pushed after the loop, so a
// line without a bar gives one field.
std::vector<std::string> fields(const std::string& line) {
  std::vector<std::string> f;
  size_t a = 0;
  for (size_t b; (b = line.find('|', a)) != std::string::npos; a = b + 1) f.push_back(line.substr(a, b - a));
  f.push_back(line.substr(a));
  return f;
}

}  // namespace

// Counts the writer's console messages over a whole run and then looks at the file left behind. A
// single hot-start time has to coincide with a step: 6 h is step 60, while 6.05 h lies between
// steps 60 and 61 and gives no file but the end-of-run warning. A time and an interval work
// together: 2.5 with 3 writes at 2.5, 3 and 6 h, since the recurring times are multiples of the
// interval and are not counted from the single time.
TEST_F(HotStartTest, WrittenOnlyAtHotStartTimes) {
  struct Case {
    const char* cards;
    int writes;
    const char* times;  // of the file left behind; "" none
    bool missed;        // the end-of-run warning
  };
  // Steps of 0.1 h (360 s) up to 8 h.
  const Case cases[] = {
      {"HOT_START_TIME 6\n", 1, "6.0", false},
      {"AUTO_HOT_START_INTERVAL 1\n", 8, "8.0", false},
      {"HOT_START_TIME 6.05\n", 0, "", true},
      {"HOT_START_TIME 9\n", 0, "", true},  // after the end of the run
      {"HOT_START_TIME 2.5\nHOT_START_INTERVAL 3\n", 3, "6.0", false},
      {"AUTO_HOT_START_INTERVAL 0\n", 0, "", false},
      {"AUTO_HOT_START_INTERVAL -1\n", 0, "", false},
  };
  // The settings are put back and the old file removed in each pass; a file left by the case
  // before would otherwise fail the check for no file, or hide that none was written.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cards);
    console_.clear();
    HOTSTART_DEFAULT();
    basin();
    remove_file(hotstart.hs_file);
    cards(c.cards);
    const auto lines = run_steps(360.0f, 8.0f);
    EXPECT_EQ(count_lines(lines, " Writing Hotstart File at: "), c.writes);
    EXPECT_EQ(count_lines(lines, "WARNING: No hot-start file was written for the hot-start time"), c.missed ? 1 : 0);
    // The interval warning is expected for zero and for negative values. The expected count is
    // found from the card text itself, so a new case with an interval such as 0.5 would wrongly
    // match "INTERVAL 0" here.
    EXPECT_EQ(count_lines(lines, "WARNING: The hot-start interval on card "),
              std::string(c.cards).find("INTERVAL -") != std::string::npos ||
                      std::string(c.cards).find("INTERVAL 0") != std::string::npos
                  ? 1
                  : 0);
    // A case without a time must leave no file, and there is nothing to list.
    if (*c.times == '\0') {
      EXPECT_FALSE(file_exists(hotstart.hs_file));
      continue;
    }
    // The times field must equal one time exactly. After the eight writes of the hourly case the
    // file therefore holds 8.0 alone: a write replaces the earlier state and does not append a
    // step to it.
    for (const auto& l : listing(hotstart.hs_file)) EXPECT_EQ(fields(l)[3], c.times) << l;
  }
  EXPECT_TRUE(has(console_lines(), "WARNING: The hot-start interval on card AUTO_HOT_START_INTERVAL is not positive:"
                                   "  -1.00000000    "));
}

// Recurring writes go to the step closest to a multiple of the interval, so the interval need not
// be a whole number of steps. With 60 s steps 0.1 h is every sixth step, 10 writes in one hour;
// with 7 s steps no multiple is hit exactly, and the last one, 1800 s, is served by step 257 at
// 1799 s, or 0.49972 h.
TEST_F(HotStartTest, RecurringFileAtTheStepNearestEachMultiple) {
  struct Case {
    float dt;         // s
    float interval;   // h
    float hours;
    int writes;
    const char* last; // the time the file holds
  };
  // A remainder in single precision found 0.1, 0.2 and 0.4 h only among the multiples of 0.1 h,
  // and 1/60 h at steps 1, 2, 4, 8, 16.
  const Case cases[] = {
      {60.0f, 0.1f, 1.0f, 10, "1.0"},
      {60.0f, 0.0166666667f, 0.5f, 30, "0.5"},
      {7.0f, 0.1f, 0.5f, 5, "0.4997222125530243"},  // 360 s falls between steps 357 and 364 s: 357 s is
                                                     // nearer; 1800 s at 1799 s
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.interval);
    console_.clear();
    HOTSTART_DEFAULT();
    basin();
    remove_file(hotstart.hs_file);
    cards("AUTO_HOT_START_INTERVAL " + std::to_string(c.interval) + "\n");
    // std::to_string() prints six decimals, so 1/60 h would reach the card as 0.016667. The card
    // switches the recurring output on and this line then restores the single-precision value the
    // case is about.
    hotstart.hs_interval = c.interval;  // as given, not as printed
    const auto lines = run_steps(c.dt, c.hours);
    EXPECT_EQ(count_lines(lines, " Writing Hotstart File at: "), c.writes);
    for (const auto& l : listing(hotstart.hs_file)) EXPECT_EQ(fields(l)[3], c.last) << l;
  }
}

// The set of datasets follows the modules that are on. Flow alone gives velocity and pressure; one
// sediment size in one layer adds a plain Concentration and Depth; several sizes and layers add
// numbered concentrations, a fraction per size and layer, and a thickness per layer.
TEST_F(HotStartTest, FileHoldsTheStateOfTheRunningModules) {
  struct Case {
    int nsed, nlay;
    bool sal;
    std::vector<std::string> names;  // sorted, as h5py lists them
  };
  // Built in sorted order because the comparison below is of whole vectors: a name pushed in the
  // wrong place fails the test even when the file is right.
  std::vector<std::string> layered = {"Concentration_1", "Concentration_2", "Concentration_3", "Current_Velocity",
                                      "Depth"};
  // The size is the outer loop and the layer the inner one, giving "Fraction_1 (1)" to "Fraction_1
  // (5)" before "Fraction_2 (1)", 15 names in all.
  for (int k = 1; k <= 3; ++k)
    for (int j = 1; j <= 5; ++j) layered.push_back("Fraction_" + std::to_string(k) + " (" + std::to_string(j) + ")");
  layered.push_back("Salinity");
  for (int j = 1; j <= 5; ++j) layered.push_back("Thickness (" + std::to_string(j) + ")");
  layered.push_back("Water_Pressure");
  const Case cases[] = {
      {0, 0, false, {"Current_Velocity", "Water_Pressure"}},
      {1, 1, false, {"Concentration", "Current_Velocity", "Depth", "Water_Pressure"}},
      {3, 5, true, layered},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.nsed);
    HOTSTART_DEFAULT();
    basin();
    if (c.nsed > 0) sediment(c.nsed, c.nlay);
    saldata.sal_on = c.sal;
    // The salinity array is filled in the cases without salinity as well, so the missing Salinity
    // dataset there shows that the flag decides and not whether the array has values.
    saldata.sal.resize(grid.ncellsD);
    saldata.sal.fill(31.5f);
    flow.iwet(5) = 0;  // a dry cell keeps its values in the file
    cards("HOT_START_TIME 0.5\n");
    run_steps(900.0f, 1.0f);
    // The run goes on to 1 h, past the hot-start time of 0.5 h, so the listing shows the state as
    // stored on the way and not the one at the end.
    const auto list = listing(hotstart.hs_file);
    EXPECT_EQ(names_of(list), c.names);
    for (const auto& l : list) {
      const auto f = fields(l);
      EXPECT_EQ(f[3], "0.5") << l;  // one step, at the hot-start time
      if (f[0] == "Datasets/Water_Pressure") {
        EXPECT_EQ(f[2], "m^2/s^2");
        // Cell 5 was made dry above. The value -999 stands for "no water" in outputs, and a
        // restart needs the real pressure there, so it must not turn up among the values.
        EXPECT_EQ(f[4].find("-999"), std::string::npos) << l;
      }
      if (f[0] == "Datasets/Fraction_2 (4)") {
        // The value is 1/6 in single precision, shown with the digits of a double. The 20
        // characters compared take in the first cell's value, the comma and the first digit of the
        // next cell.
        EXPECT_EQ(f[4].substr(0, 20), "0.1666666716337204,0");
      }
      if (f[0] == "Datasets/Depth") {
        EXPECT_EQ(f[4].substr(0, 4), "2.0,");
      }
    }
    // Sizes, layers and the salinity flag are put back to their defaults so that they do not carry
    // over into what runs next.
    sedpar = SED_PARAMS{};
    saldata = SAL_DATA{};
  }
}

// The writer builds the new file under a temporary name and puts it in place of the old one when
// it is complete. A write that stops halfway thus costs the new state but leaves the last good
// file byte for byte as it was.
TEST_F(HotStartTest, AFailedWriteLeavesThePreviousFile) {
  basin();
  cards("HOT_START_TIME 0.25\n");
  run_steps(900.0f, 0.25f);
  const std::string before = read_file(hotstart.hs_file);
  ASSERT_FALSE(before.empty());
  // Something the writer cannot replace sits at the temporary name.
  const std::string temp = temp_name_for(hotstart.hs_file);
  // A directory that is not empty can be neither opened as a file nor deleted by a plain remove,
  // which makes the write fail on any platform.
  std::filesystem::create_directories(temp + "/x");
  // Changes the state, so that a write that did get through would give different bytes. The last
  // comparison of the test relies on this too.
  flow.p.fill(3.0f);
  const auto lines = support::lines_of_stop([] { WRITE_HOTSTART(); });
  EXPECT_EQ(read_file(hotstart.hs_file), before);
  std::filesystem::remove_all(temp);
  // And a write that succeeds replaces it whole.
  WRITE_HOTSTART();
  EXPECT_NE(read_file(hotstart.hs_file), before);
  EXPECT_FALSE(path_exists(temp));
}

// Round trip: a run writes the file, the state in memory is overwritten, and the reader must bring
// back flow, bed, salinity, concentrations, layer thicknesses and fractions exactly. The
// comparisons are for equality without a tolerance, since the values are stored and read back
// unchanged.
TEST_F(HotStartTest, ReaderTakesBackWhatTheWriterStored) {
  basin();
  sediment(3, 5);
  saldata.sal_on = true;
  saldata.sal.resize(grid.ncellsD);
  // A different value per cell, so that values read back in the wrong cell order would show; a
  // constant field would hide that.
  for (int i = 1; i <= grid.ncellsD; ++i) saldata.sal(i) = 30.0f + 0.1f * static_cast<float>(i);
  grid.zb(3) = -1.25f;
  cards("HOT_START_TIME 1.5\n");
  run_steps(900.0f, 1.5f);
  // The reference state is taken after the run and before scramble(); later it would hold the
  // overwritten values.
  const FLOW_STATE want = flow;
  const SED_STATE sed_want = sedstate;
  const Array1<float> sal_want = saldata.sal;
  const Array1<float> zb_want = grid.zb;
  // The user's own files named like the old scratch files stay as they are.
  write_file(path("temp.h5"), "mine");
  write_file(path("file"), "mine too");
  const auto files_before = files();

  scramble();
  sedstate.Ctk.fill(0.0f);
  sedstate.db.fill(0.0f);
  sedstate.pbk.fill(0.0f);
  saldata.sal.fill(0.0f);
  grid.zb.fill(-7.0f);
  // The dummy cells, numbered ncells + 1 to ncellsD, get a bed of their own, different from the -7
  // of the real cells, to show below that the reader leaves them alone.
  for (int i = grid.ncells + 1; i <= grid.ncellsD; ++i) grid.zb(i) = -3.0f;
  flow_time = FLOW_TIME{};
  console_.clear();
  hotstart.cold_start = false;
  hotstart.ic_file = hotstart.hs_file;
  // Names an output file that does not exist. The reader then reports the solution file as missing
  // and the last output time as -1 h, and the start time comes from the hot-start file.
  output.group(GROUP_WSE).file_name = path("none_wse.h5");
  READ_HOTSTART();

  const auto lines = console_lines();
  EXPECT_EQ(count_lines(lines, " WARNING"), 0);
  EXPECT_TRUE(has(lines, "   Read water pressure: Datasets/Water_Pressure"));
  EXPECT_TRUE(has(lines, "   -Water level calculated from water pressure"));
  EXPECT_TRUE(has(lines, "   Read current velocity level: Datasets/Current_Velocity"));
  EXPECT_TRUE(has(lines, "   Read initial water depths: Datasets/Depth"));
  EXPECT_TRUE(has(lines, "   Read salinity concentrations: Datasets/Salinity"));
  EXPECT_TRUE(has(lines, "   Solution file is missing."));
  EXPECT_TRUE(has(lines, "   Hot Start Time:        1.500 hours"));
  EXPECT_TRUE(has(lines, "   Last Output Time:     -1.000 hours"));
  EXPECT_TRUE(has(lines, " *** Hot Start Initialization Complete ***"));
  EXPECT_EQ(log_text().find(" *** Hot Start Initialization Complete ***") != std::string::npos, true);
  expect_state_equals(want);
  EXPECT_EQ(flow_time.timehrs, 1.5f);
  EXPECT_EQ(flow_time.timesec, 5400.0f);
  // The clock is restored in both units, 1.5 h and 5400 s, and the start of the run moves to the
  // same moment.
  EXPECT_EQ(flow_time.tstart, 5400.0f);
  EXPECT_EQ(hotstart.hs_start_time, 1.5f);
  // Concentrations were found in the file, so the completion must not replace them by equilibrium
  // values.
  EXPECT_FALSE(hotstart.sed_equilibrium);
  for (int i = 1; i <= grid.ncells; ++i) {
    EXPECT_EQ(grid.zb(i), zb_want(i));
    EXPECT_EQ(saldata.sal(i), sal_want(i));
    for (int k = 1; k <= 3; ++k) {
      EXPECT_EQ(sedstate.Ctk(i, k), sed_want.Ctk(i, k));
      // The file holds one time level of the sediment. The reader copies it into the previous
      // level as well: concentrations as they are, and for the fractions the top layer, index 1.
      EXPECT_EQ(sedstate.Ctk1(i, k), sed_want.Ctk(i, k));
      EXPECT_EQ(sedstate.pbk1(i, k), sed_want.pbk(i, k, 1));
      for (int j = 1; j <= 5; ++j) EXPECT_EQ(sedstate.pbk(i, k, j), sed_want.pbk(i, k, j));
    }
    for (int j = 1; j <= 5; ++j) EXPECT_EQ(sedstate.db(i, j), sed_want.db(i, j));
  }
  // The dummy cells' beds are not read and keep their sign.
  for (int i = grid.ncells + 1; i <= grid.ncellsD; ++i) EXPECT_EQ(grid.zb(i), -3.0f) << i;
  EXPECT_EQ(files(), files_before);  // the scratch copy is gone, nothing else removed
  EXPECT_EQ(read_file(path("temp.h5")), "mine");
  EXPECT_EQ(read_file(path("file")), "mine too");
}

// Three reads in sequence: datasets under other names and with several steps, then a file with
// nothing the reader knows, then a start time given by the user. The third uses levels.h5 again,
// so it depends on the first part having written it.
TEST_F(HotStartTest, OtherNamesStepsAndFallBacks) {
  basin();
  const std::string g = "Datasets/";
  Array1<float> level(grid.ncellsD), zero(grid.ncellsD);
  zero.fill(0.0f);
  // "Water_Level" with 4 steps, currents as "u" and "v".
  for (int s = 1; s <= 4; ++s) {
    // Step s holds the level 0.25 s at 0.5 s hours, so the last of the four is 1.0 m at 2 h. The
    // value found below tells which step the reader took.
    level.fill(0.25f * static_cast<float>(s));
    WRITE_SCAL_DSET(path("levels.h5"), g, "Water_Level", level, "m", 0.5f * static_cast<float>(s), 1);
  }
  level.fill(0.7f);
  WRITE_SCAL_DSET(path("levels.h5"), g, "u", level, "m/s", 2.0f, 1);
  level.fill(-0.3f);
  // The time of v is set later than that of u and of the level, 2.25 h against 2 h, so that the
  // three can be told apart in the start time.
  WRITE_SCAL_DSET(path("levels.h5"), g, "v", level, "m/s", 2.25f, 1);
  ic("levels.h5");
  scramble();
  READ_HOTSTART();
  auto lines = console_lines();
  EXPECT_TRUE(has(lines, "   Read water level: Datasets/Water_Level"));
  EXPECT_TRUE(has(lines, "   Found multiple time steps in: " + path("levels.h5").substr(0, 50)));
  EXPECT_TRUE(has(lines, "   Using last time step."));
  EXPECT_TRUE(has(lines, "   Read current velocity level: Datasets/v"));
  EXPECT_EQ(flow.eta(1), 1.0f);
  // The file gives a level and the model works with pressure divided by density, so the reader
  // multiplies by 9.81.
  EXPECT_EQ(flow.p(1), 9.81f * 1.0f);
  EXPECT_EQ(flow.u(2), 0.7f);
  EXPECT_EQ(flow.v(2), -0.3f);
  EXPECT_EQ(flow_time.timehrs, 2.25f);  // the currents were read last
  EXPECT_EQ(count_lines(lines, " WARNING"), 0);

  // Nothing usable, at time 0, with an output file that already holds times: zeros, warnings,
  // and the run continues from its last output time.
  console_.clear();
  WRITE_SCAL_DSET(path("empty.h5"), g, "Something_Else", zero, "m", 0.0f, 1);
  output.group(GROUP_WSE).file_name = path("run_wse.h5");
  // Three output steps, the last at 1 h. As the initial-condition file is at time 0, this last
  // output time becomes the start, 3600 s.
  for (float t : {0.0f, 0.5f, 1.0f}) WRITE_SCAL_DSET(path("run_wse.h5"), "Simulation/", "Water_Elevation", zero, "m", t, 0);
  ic("empty.h5");
  scramble();
  // Without this the 2.25 h of the first read would still be in the clock and could pass for a
  // start time.
  flow_time = FLOW_TIME{};
  READ_HOTSTART();
  lines = console_lines();
  const std::vector<std::string> want = {
      " WARNING: Unable to find initial water level/pressure", "     Use one of the following paths and names:",
      "       \"Datasets\\Water_Level\"", "       \"Datasets\\Water_Elevation\"", "       \"Datasets\\Water_Pressure\"",
      "     Setting water level to zero.", " WARNING: Unable to find current velocities",
      "     Use one of the following paths and names:", "       \"Datasets\\Current_Velocity\"",
      "       \"Datasets\\u\"", "       \"Datasets\\v\"", "    Setting current velocities to zero.",
      " WARNING: Time set to zero in Initial Conditions File.",
      "   Use the INITIAL_CONDITION_TIME card to set the starting time or",
      "   change the times in the Initial Condition File and restart.",
      "   Using last output time as hot start time...", "   Hot Start Time:        1.000 hours",
      "   Last Output Time:      1.000 hours"};
  for (const auto& l : want) EXPECT_TRUE(has(lines, l)) << l;
  // The log holds each line once, in the same order.
  const std::string log = log_text();
  const std::string warning = " WARNING: Unable to find current velocities\n";
  EXPECT_NE(log.find(warning + "     Use one of the following paths and names:\n"), std::string::npos) << log;
  // The first and the last place found are the same, which means the warning stands in the log
  // once.
  EXPECT_EQ(log.find(warning), log.rfind(warning)) << log;
  for (int i = 1; i <= grid.ncellsD; ++i) {
    EXPECT_EQ(flow.eta(i), 0.0f);
    EXPECT_EQ(flow.p(i), 0.0f);
    EXPECT_EQ(flow.u(i), 0.0f);
  }
  EXPECT_EQ(hotstart.last_output_time, 1.0f);
  EXPECT_EQ(flow_time.timesec, 3600.0f);

  // INITIAL_CONDITION_TIME wins over the file's time.
  console_.clear();
  ic("levels.h5");
  hotstart.ic_time = 0.75f;
  READ_HOTSTART();
  EXPECT_EQ(flow_time.timehrs, 0.75f);
  // The given 0.75 h replaces the file's 2.25 h both in the clock and in the stored hot-start
  // time.
  EXPECT_EQ(hotstart.hs_start_time, 0.75f);
}

// A null in the level dataset marks a cell without water. The reader puts the level there at the
// bed, -0.5 m in cell 6, and sets both velocity components to zero; the null value itself must
// reach neither the pressure nor the starting levels of the boundary.
TEST_F(HotStartTest, NullPointsStartDryAndDoNotBecomeLevels) {
  basin();
  grid.zb(6) = -0.5f;
  // The boundary ramp starts at cell 6, which the file marks as without water.
  bnd.nwse = 1;
  bnd.wsebc.resize(1);
  bnd.wsebc(1).nbcells = 2;
  bnd.wsebc(1).bcells = Array1<int>(2);
  bnd.wsebc(1).bcells(1) = 6;
  bnd.wsebc(1).bcells(2) = 7;
  Array1<float> eta(grid.ncellsD), u(grid.ncellsD), v(grid.ncellsD);
  eta.fill(0.4f);
  u.fill(0.5f);
  v.fill(0.2f);
  flow.iwet.fill(1);
  // Must be set before the write below: with 0 as its last argument the writer puts nulls where
  // iwet is 0.
  flow.iwet(6) = 0;
  // A global output: nulls at dry points.
  WRITE_SCAL_DSET(path("global.h5"), "Datasets/", "Water_Elevation", eta, "m", 3.0f, 0);
  u(6) = 9.0f;  // written, but the level says there is no water
  // With 1 as the last argument the dry cell is written with its values, so the file holds 9.0 and
  // 0.2 for cell 6 beside a null level. The level decides, and the reader drops the current.
  WRITE_VEC_DSET(path("global.h5"), "Datasets/", "Current_Velocity", u, v, "m/s", 3.0f, 1);
  ic("global.h5");
  scramble();
  READ_HOTSTART();
  EXPECT_EQ(flow.eta(6), -0.5f);
  EXPECT_EQ(flow.p(6), 9.81f * -0.5f);
  EXPECT_EQ(flow.u(6), 0.0f);
  EXPECT_EQ(flow.v(6), 0.0f);
  EXPECT_EQ(flow.eta(7), 0.4f);
  EXPECT_EQ(flow.u(7), 0.5f);
  // The starting levels are indexed by position along the boundary string, not by cell number: 1
  // is cell 6 at its bed, 2 is cell 7 at 0.4 m.
  EXPECT_EQ(bnd.wsebc(1).wsestart(1), -0.5f);
  EXPECT_EQ(bnd.wsebc(1).wsestart(2), 0.4f);
}

TEST_F(HotStartTest, ReaderKeepsTheCurrentsWithoutPonding) {
  // A closed basin without ponding: its water reaches no open boundary, so a wet/dry pass with
  // ponding off dries every cell. The completion must switch ponding on as the set-up does,
  // not zero every current read.
  basin();
  hydro.ponding = false;
  cards("HOT_START_TIME 0.5\n");
  run_steps(900.0f, 0.5f);
  const FLOW_STATE want = flow;
  scramble();
  ic("Hot_Start.h5");
  output.group(GROUP_WSE).file_name = path("none_wse.h5");
  READ_HOTSTART();
  // The reader fills the state and this call completes it, wet/dry pass included, so the currents
  // are compared after both.
  HOTSTART_REINIT();
  EXPECT_TRUE(hydro.ponding);
  for (int i = 1; i <= grid.ncells; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(flow.iwet(i), 1);
    EXPECT_EQ(flow.u(i), want.u(i));
    EXPECT_EQ(flow.v(i), want.v(i));
    // The completion also copies the current into the previous time level, which the first step
    // starts from.
    EXPECT_EQ(flow.u1(i), want.u(i));
    EXPECT_EQ(flow.p(i), want.p(i));
  }
}

// With a positive wtime the run uses three time levels, and the file carries pressure and velocity
// of the level before as well. With a negative one the file has just the two usual datasets, and
// the reader must report that no previous level was read.
TEST_F(HotStartTest, ThreeLevelFileCarriesTheLevelBefore) {
  for (const bool three : {true, false}) {
    SCOPED_TRACE(three);
    HOTSTART_DEFAULT();
    basin();
    remove_file(hotstart.hs_file);
    for (int i = 1; i <= grid.ncellsD; ++i) {
      // Previous-level values that differ from cell to cell and from the current level, so that a
      // mix-up of the two levels would show.
      flow.p1(i) = 9.81f * (0.05f + 0.001f * static_cast<float>(i));
      flow.u1(i) = 0.07f * static_cast<float>(i);
      flow.v1(i) = -0.03f * static_cast<float>(i);
    }
    cards("HOT_START_TIME 0.5\n");
    flow_time = FLOW_TIME{};
    // No steps are run here, so the clock is set by hand. The earlier level lies one step back:
    // 1800 s - 30 s = 1770 s, or 0.4916667 h, the time expected in the file below.
    flow_time.wtime = three ? 1.0f : -1.0f;
    flow_time.dt = 30.0f;
    flow_time.timesec = 1800.0f;
    flow_time.timehrs = 0.5f;
    WRITE_HOTSTART();
    std::vector<std::string> names;
    for (const auto& l : listing(hotstart.hs_file)) {
      names.push_back(fields(l)[0]);
      if (fields(l)[0] == "Datasets/Previous_Water_Pressure") {
        EXPECT_EQ(fields(l)[3], "0.49166667461395264");
      }
    }
    const std::vector<std::string> both = {"Datasets/Current_Velocity", "Datasets/Water_Pressure"};
    const std::vector<std::string> all = {"Datasets/Current_Velocity", "Datasets/Previous_Current_Velocity",
                                          "Datasets/Previous_Water_Pressure", "Datasets/Water_Pressure"};
    EXPECT_EQ(names, three ? all : both);

    const FLOW_STATE want = flow;
    scramble();
    // Emptied so that the values compared at the end can come from nowhere but the read.
    flow.p2.clear();
    flow.u2.clear();
    flow.v2.clear();
    flow.h2.clear();
    flow_time = FLOW_TIME{};
    // The reset of the clock wiped the weight, and the reader depends on it, so it is set again
    // before the read.
    flow_time.wtime = three ? 1.0f : -1.0f;
    ic("Hot_Start.h5");
    output.group(GROUP_WSE).file_name = path("none_wse.h5");
    READ_HOTSTART();
    expect_state_equals(want);
    EXPECT_EQ(flow_time.prev_level_read, three);
    if (!three) continue;
    // The length of the previous step is not a dataset in the file; it follows from the two stored
    // times, 0.5 h and 0.4916667 h, which are 30 s apart.
    EXPECT_EQ(flow_time.dtprev, 30.0f);
    EXPECT_TRUE(has(console_lines(), "   Read previous time level: Datasets/Previous_Water_Pressure"));
    for (int i = 1; i <= grid.ncells; ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(flow.p2(i), want.p1(i));
      EXPECT_EQ(flow.u2(i), want.u1(i));
      EXPECT_EQ(flow.v2(i), want.v1(i));
      // The depth is not stored either. It is worked out from the previous pressure as level minus
      // bed and is kept at hdry or more.
      EXPECT_EQ(flow.h2(i), std::max(hydro.hdry, want.p1(i) / 9.81f - grid.zb(i)));
    }
  }
}

// A file that is damaged, made for another grid or holding NaN must stop the run with a message
// naming the file and, where a dataset is at fault, the dataset with its step or cell. Falling
// back to zeros is kept for datasets that are absent.
TEST_F(HotStartTest, FilesThatCannotBeTrustedStop) {
  basin();
  cards("HOT_START_TIME 0.5\n");
  run_steps(900.0f, 0.5f);
  const std::string good = read_file(hotstart.hs_file);
  ASSERT_GT(good.size(), 1000u);
  // A level dataset written by the library itself: n values at time t, one of them v.
  auto level_file = [&](const std::string& name, int n, double t, float v) {
    hid_t file = -1, dset = -1;
    ASSERT_GE(ovCreateFile(path(name), true, file), 0);
    ASSERT_GE(ovCreateScalarDataset(file, "Datasets/Water_Elevation", "m", "Hours", -1, dset), 0);
    std::vector<float> values(static_cast<size_t>(n), 0.3f);
    values[1] = v;
    ASSERT_GE(ovAppendScalarStep(dset, t, n, values.data()), 0);
    ovCloseGroup(dset);
    ovCloseFile(file);
  };
  write_file(path("cut.h5"), good.substr(0, good.size() / 2));
  write_file(path("text.h5"), "not a hot-start file\n");
  // Sizes on both sides of the grid's 12 cells: a dataset with too many values is refused just
  // like one with too few.
  level_file("fewer.h5", 8, 1.0, 0.3f);
  level_file("more.h5", 20, 1.0, 0.3f);
  level_file("nan_time.h5", 12, std::nan(""), 0.3f);
  level_file("nan_value.h5", 12, 1.0, std::nanf(""));
  struct Case {
    const char* file;
    const char* what;
    const char* detail;
  };
  const Case cases[] = {
      {"cut.h5", "is not an OLVA file, or it is damaged or cut short", ""},
      {"text.h5", "is not an HDF5 file, or it is cut short", ""},
      {"fewer.h5", "is not of this grid",
       "  The dataset Datasets/Water_Elevation holds 8 values per time step; the grid has 12 cells."},
      {"more.h5", "is not of this grid",
       "  The dataset Datasets/Water_Elevation holds 20 values per time step; the grid has 12 cells."},
      {"nan_time.h5", "gives a time that is not a number", "  The dataset Datasets/Water_Elevation, time step 1: NaN hours."},
      {"nan_value.h5", "holds a value that is not a number", "  The dataset Datasets/Water_Elevation, cell 2: NaN."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    ic(c.file);
    const std::string error = "ERROR: Hot Start File " + std::string(c.what) + ": " + path(c.file);
    const auto lines = support::lines_of_stop([] { READ_HOTSTART(); });
    EXPECT_TRUE(has(lines, error));
    // An empty detail means the case expects no particular second line, as for files that could
    // not be opened far enough to name a dataset.
    if (*c.detail != '\0') {
      EXPECT_TRUE(has(lines, c.detail));
    }
    EXPECT_NE(log_text().find(error + "\n"), std::string::npos);
    // Nothing left behind: the scratch copy is gone.
    for (const auto& f : files()) EXPECT_EQ(f.find(".tmp"), std::string::npos) << f;
  }
  // A dataset that is simply absent keeps its fall-back (a file with other names only).
  level_file("fine.h5", 12, 1.0, 0.3f);
  ic("fine.h5");
  console_.clear();
  READ_HOTSTART();
  EXPECT_TRUE(has(console_lines(), " WARNING: Unable to find current velocities"));
}

// A missing initial-condition file stops the run, unlike a missing output file, which is merely
// reported. The path in the message is cut to 50 characters, so the expected text is cut the same
// way.
TEST_F(HotStartTest, MissingFileStops) {
  basin();
  ic("nowhere.h5");
  const auto lines = support::lines_of_stop([] { READ_HOTSTART(); });
  EXPECT_TRUE(has(lines, "ERROR: Unable to find Hot Start File: " + path("nowhere.h5").substr(0, 50)));
  EXPECT_TRUE(has(lines, "Press any key to continue."));
  EXPECT_NE(log_text().find("ERROR: Unable to find Hot Start File: "), std::string::npos);
}

// Checks what the completion derives from pressure, velocity and sediment read from a file: wet
// and dry cells, levels, depths, speeds, the dummy cells of an open boundary, the previous time
// level and the equilibrium concentrations.
TEST_F(HotStartTest, CompletionDryCellsDummyCellsAndEquilibrium) {
  basin();
  // An open boundary along the west edge: cells 1, 5 and 9, slot of the face towards the dummy.
  std::vector<std::pair<int, int>> west;
  // Picks the edge faces whose neighbour lies further west at the same y. The y check, with a
  // tolerance of 0.001, leaves out the faces at the north and south edges.
  for (const auto& f : support::edge_faces())
    if (grid.x(grid.cell2cell(f.first, f.second)) < grid.x(f.first) &&
        std::fabs(grid.y(grid.cell2cell(f.first, f.second)) - grid.y(f.first)) < 1e-3f)
      west.push_back(f);
  ASSERT_EQ(west.size(), 3u);
  support::open_boundary(west);
  for (int i = 1; i <= grid.ncellsD; ++i) flow.p(i) = 9.81f * 0.3f;
  flow.p(12) = 9.81f * -2.5f;  // below the bed: dry
  sediment(2, 5);
  sedstate.CtstarP.resize(grid.ncellsD, 2);
  // Capacities that differ by cell and size, such as 0.02 + 0.003 = 0.023 for cell 3 and size 2,
  // so that swapped indices would give a wrong product.
  for (int i = 1; i <= grid.ncellsD; ++i)
    for (int k = 1; k <= 2; ++k) sedstate.CtstarP(i, k) = 0.01f * static_cast<float>(k) + 0.001f * i;
  hotstart.sed_equilibrium = true;
  // The salinity read becomes the previous level too.
  saldata.sal_on = true;
  saldata.sal.resize(grid.ncellsD);
  saldata.sal1.resize(grid.ncellsD);
  for (int i = 1; i <= grid.ncellsD; ++i) {
    saldata.sal(i) = 30.0f + 0.1f * static_cast<float>(i);
    // Different from the salinity itself, so that the equality below shows the previous level was
    // overwritten.
    saldata.sal1(i) = 35.0f;
  }
  HOTSTART_REINIT();
  for (int i = 1; i <= grid.ncellsD; ++i) EXPECT_EQ(saldata.sal1(i), saldata.sal(i)) << i;
  saldata = SAL_DATA{};

  EXPECT_EQ(flow.iwet(12), 0);
  EXPECT_EQ(flow.u(12), 0.0f);
  EXPECT_EQ(flow.v(12), 0.0f);
  // A dry cell gets the value -999 as its level, while a wet one gets its pressure divided by
  // 9.81.
  EXPECT_EQ(flow.eta(12), -999.0f);
  EXPECT_EQ(flow.u1(12), 0.0f);
  EXPECT_EQ(flow.eta(2), flow.p(2) / 9.81f);
  for (const auto& [c, slot] : west) {
    // The dummy cell across the boundary face. It takes velocity, pressure and depth from its
    // inner cell.
    const int d = grid.cell2cell(c, slot);
    EXPECT_EQ(flow.u(d), flow.u(c));
    EXPECT_EQ(flow.v(d), flow.v(c));
    EXPECT_EQ(flow.p(d), flow.p(c));
    EXPECT_EQ(flow.h(c), std::max(hydro.hdry, flow.p(c) / 9.81f - grid.zb(c)));
    EXPECT_EQ(flow.h(d), flow.h(c));
    EXPECT_EQ(flow.h1(d), flow.h(d));
  }
  for (int i = 1; i <= grid.ncellsD; ++i) {
    EXPECT_EQ(flow.uv(i), std::sqrt(flow.u(i) * flow.u(i) + flow.v(i) * flow.v(i)));
    EXPECT_EQ(flow.p1(i), flow.p(i));
    EXPECT_EQ(flow.iwet1(i), flow.iwet(i));
    for (int k = 1; k <= 2; ++k) {
      // With sed_equilibrium set, the concentration is the top-layer fraction times the capacity
      // of that size, and the previous level gets the same value.
      EXPECT_EQ(sedstate.Ctk(i, k), sedstate.pbk(i, k, 1) * sedstate.CtstarP(i, k));
      EXPECT_EQ(sedstate.Ctk1(i, k), sedstate.Ctk(i, k));
    }
  }
  // With concentrations read, they stay.
  hotstart.sed_equilibrium = false;
  // Far above any capacity set here, the largest being 0.02 plus 0.001 times the cell number, so a
  // recomputed concentration could not be taken for one that was kept.
  sedstate.Ctk.fill(5.0f);
  HOTSTART_REINIT();
  EXPECT_EQ(sedstate.Ctk(3, 2), 5.0f);
}

}  // namespace tav::testing_io
