// Wind set-up: what each input allocates and evaluates at the start, the summary on the console
// and in the log, and the stops of the set-up and the summary, also through the whole program.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "met/met_fields.h"
#include "projection/projection.h"
#include "support/boundaries.h"
#include "support/run_fixture.h"
#include "support/stops.h"
#include "wind_fixture.h"

namespace tav::testing_met {
namespace {

using support::ConsoleCapture;

// Tests either take the whole way (input files, then cards, then WIND_INIT, then WIND_SUMMARY) or
// fill the wind record by hand and call the summary alone. The base fixture resets the records
// once per test, so a test that runs several set-ups must reset them itself between the runs.
class WindInit : public WindTest {
 protected:
  // Cards, then the set-up with the console captured; returns its lines.
  std::vector<std::string> init(const std::string& text) {
    ConsoleCapture c;
    // An empty list means that WIND_CARDS took every keyword. Without this check a misspelt card
    // would leave a default in place, and the test would go on to examine the wrong set-up.
    EXPECT_EQ(cards(text), std::vector<std::string>{});
    WIND_INIT();
    return c.lines();
  }
  // The summary's console lines; the log must hold the same.
  std::vector<std::string> summary() {
    std::filesystem::remove(dir_.path("TAV_DIAG.txt"));  // the summary's log alone
    // Declared outside the block, so that the lines outlive the capture; the block ends the
    // capture before the comparison with the log.
    std::vector<std::string> lines;
    {
      ConsoleCapture c;
      WIND_SUMMARY();
      lines = c.lines();
    }
    EXPECT_EQ(support::split_lines(log_text()), lines);
    return lines;
  }
  // Writes the two curve files and returns the cards that name them. Both have three rows because
  // the set-up stops when the lengths differ. The speed starts at 10 and rises to 12, so a value
  // of 10 can be told apart as the one at time 0; direction 270 is a wind blowing towards +x.
  std::string speed_dir_cards() {
    write("speed.xys", "XYS 1 3 \"speed\"\n0 10\n6 12\n12 12\n");
    write("dir.xys", "XYS 2 3 \"dir\"\n0 270\n6 270\n12 270\n");
    return "WIND_SPEED_CURVE speed.xys\nWIND_DIRECTION_CURVE dir.xys\n";
  }
  // Compares with ncellsD, not with ncells: the dummy cells must have their entries too. An array
  // that is filled but sized for the active cells alone counts as not allocated.
  static bool allocated(const Array1<float>& a) { return a.size() == grid.ncellsD; }

  // Field files over the basin: an Oceanweather file on a 2 x 2 latitude-longitude grid, and
  // single files on the 2 x 2 met grid of kMetGrid in the basin's coordinates; the gradients the
  // pressure needs.
  const std::string kMetGrid = "WIND_GRID_PARAMETERS 2 2 250 -50 300 500\nWIND_TIME_INCREMENT 1 hrs\n";
  void field_files() {
    support::numerics_state();
    write("storm.win",
          "title\niLat=   2iLong=   2DX=400.00DY=400.00SWLat=-100.000SWLon=-10.0000DT=200408010000\n1 1 1 1\n0 0 0 0\n");
    // Four rows for the four points of the 2 x 2 met grid, with the pressure in the third column.
    // The first two columns hold a stress in s.dat and a velocity in met.dat, which is what sets
    // the two cards apart.
    write("s.dat", "1e-4 0 1000\n1e-4 0 1000\n1e-4 0 1000\n1e-4 0 1000\n");
    write("met.dat", "5 0 1000\n5 0 1000\n5 0 1000\n5 0 1000\n");
  }
  // An Oceanweather grid is geographic: the basin is taken as such, so that nothing is converted.
  static void field_grid(const std::string& cards) {
    // Starting from the default projection undoes the geographic setting of an earlier row;
    // otherwise a single-file row that follows an Oceanweather row would be read on the wrong kind
    // of grid.
    PROJ_DEFAULT(grid.gridproj);
    if (cards.find("OCEANWEATHER") != std::string::npos) {
      grid.gridproj.hdatum = 1;
      grid.gridproj.hsystem = 0;
      grid.gridproj.hunits = 4;
    }
  }
};

// A curve gives one wind for the whole basin, held in the scalars uwindc and tauwindcx, so arrays
// over the cells would be needless in the Eulerian frame.
TEST_F(WindInit, CurveAloneAllocatesNoCellArray) {
  // Has to be set before init, because the curve is evaluated inside the set-up.
  flow_time.ramp = 1.0f;
  init(speed_dir_cards());
  const WIND_DATA& w = wind;
  for (const Array1<float>* a : {&w.uwind, &w.vwind, &w.tauwindx, &w.tauwindy, &w.windcoef, &w.pressatm, &w.dpatmx})
    EXPECT_TRUE(a->empty());
  // Evaluated at the start: 10 m/s towards +x and its stress.
  EXPECT_NEAR(w.uwindc, 10.0f, 1e-5f);
  // The stress is density ratio times drag coefficient times speed squared: 0.0012 * 0.0016146 *
  // 100 = 1.9375e-4. The tolerance is one part in ten thousand of that.
  EXPECT_NEAR(w.tauwindcx, 0.0012 * 0.0016146 * 100.0, 1e-4 * 1.9375e-4);
}

// Runs the set-up once per row and compares the frame and the allocated arrays with the row's
// flags. The Eulerian frame with a field needs stress arrays, the Lagrangian frame needs the
// coefficient array instead, and pressure arrays appear when the file carries pressure.
TEST_F(WindInit, WhatEachInputAllocates) {
  struct Row {
    const char* what;
    std::string cards;
    bool wind, stress, coef, pressure;
    int frame;
  };
  // Building the table already writes the curve files, through speed_dir_cards in the last row.
  // The third row asks for LAGRANGIAN but expects frame 0: a stress file holds no velocity from
  // which a wind relative to the current could be formed. Its velocity arrays are allocated all
  // the same.
  const std::vector<Row> rows = {
      {"field, Lagrangian", "OCEANWEATHER_WIND_FILE storm.win\nWIND_REFERENCE_FRAME LAGRANGIAN\n", true, false, true,
       false, 1},
      {"field, Eulerian", "OCEANWEATHER_WIND_FILE storm.win\n", true, true, false, false, 0},
      {"stress file forces the Eulerian frame",
       "WIND_REFERENCE_FRAME LAGRANGIAN\nSTRESS_PRESSURE_SINGLE_FILE s.dat\n" + kMetGrid, true, true, false, true, 0},
      {"wind and pressure", "WIND_PRESSURE_SINGLE_FILE met.dat\n" + kMetGrid, true, true, false, true, 0},
      {"curve, Lagrangian", speed_dir_cards() + "WIND_REFERENCE_FRAME LAGRANGIAN\n", false, false, true, false, 1},
  };
  field_files();
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    // Clears what the previous row left. The windcoef of the first row, for example, would
    // otherwise still be there in the second, which expects none.
    WIND_DEFAULT();
    metfield = MET_FIELD_DATA{};
    field_grid(r.cards);
    output = OUTPUT_SETTINGS{};
    // Both switches go on before the set-up, so that the checks at the end of the loop can see
    // whether it turned them off.
    output.OUTPUT_WIND_VELOCITY = output.WIND_MAG_OUTPUT = true;
    init(r.cards);
    const WIND_DATA& w = wind;
    EXPECT_EQ(w.windframe, r.frame);
    EXPECT_EQ(allocated(w.uwind) && allocated(w.vwind), r.wind);
    EXPECT_EQ(allocated(w.tauwindx) && allocated(w.tauwindy), r.stress);
    // Not being allocated in the sense above would also accept an array of the wrong size, so a
    // row without stress must show truly empty arrays. The coefficient is checked in the same two
    // ways.
    EXPECT_EQ(w.tauwindx.empty() && w.tauwindy.empty(), !r.stress);
    EXPECT_EQ(allocated(w.windcoef), r.coef);
    EXPECT_EQ(w.windcoef.empty(), !r.coef);
    EXPECT_EQ(allocated(w.pressatm) && allocated(w.dpatmx) && allocated(w.dpatmy), r.pressure);
    // The uniform 0.001 is the starting fill, dummy cells included, and not a coefficient worked
    // out from the wind. For rows without the array the loop has nothing to visit.
    for (float c : w.windcoef) EXPECT_EQ(c, 0.001f);
    // The wind files hold velocities of 1 and 5, so zeros here show that the set-up makes the
    // arrays ready without putting the field's wind into them.
    for (float x : w.uwind) EXPECT_EQ(x, 0.0f);
    // No velocity in a stress file: neither its output nor its magnitude's.
    const bool stress_file = w.WINDFIELD_TYPE == 7;
    EXPECT_EQ(output.OUTPUT_WIND_VELOCITY, !stress_file);
    EXPECT_EQ(output.WIND_MAG_OUTPUT, !stress_file);
  }
}

TEST_F(WindInit, StressFileSummarySaysEulerian) {
  write("owi.pre", "x\n");
  field_files();
  field_grid("");
  // The card asks for LAGRANGIAN, yet the last summary line must read EULERIAN: the summary
  // reports the frame the set-up settled on, not the one on the card.
  init("WIND_REFERENCE_FRAME LAGRANGIAN\nSTRESS_PRESSURE_SINGLE_FILE s.dat\n" + kMetGrid);
  const auto lines = summary();
  // The set-up has completed the field file's name with the flow directory.
  EXPECT_EQ(lines, (std::vector<std::string>{"", "Wind Forcing:                   ON",
                                             "  Wind Field:                   " + dir_.dir() + "s.dat",
                                             "  Anemometer Height:            10.000 m",
                                             "  Drag Coefficient Factor:      1.000",
                                             "  Reference frame:              EULERIAN"}));
}

TEST_F(WindInit, PressureCurveIsEvaluatedAtTheStart) {
  write("pres.xys", "PRES 1 2\n0 1000\n24 1000\n");
  // The pressure curve acts through the boundary levels, so the water-level record must exist
  // before init evaluates the curve. The curve is constant at 1000, which makes the result
  // independent of the interpolation in time.
  support::add_record<WSE_BC>({{4, 1}});
  flow_time.ramp = 1.0f;
  init("ATM_PRESSURE_INPUT_CURVE pres.xys\n");
  EXPECT_NEAR(bnd.wsebc(1).wsebnd(1), 0.0994505, 1e-6);
  // The pressure written out is the curve's (Pa).
  ASSERT_TRUE(allocated(wind.pressatm));
  // The file's 1000 becomes 100000 Pa, a factor of 100. Neighbouring floats at this size are about
  // 0.008 apart, so 0.05 leaves room for a few roundings.
  EXPECT_NEAR(wind.pressatm(1), 100000.0f, 0.05f);
}

// ---- Summary goldens: console and log line for line ---------------------------------------------

TEST_F(WindInit, SummaryWithoutWind) {
  // No set-up is run: the default record alone must give OFF, and neither height, drag factor nor
  // frame may follow.
  EXPECT_EQ(summary(), (std::vector<std::string>{"", "Wind Forcing:                   OFF"}));
}

TEST_F(WindInit, SummaryOfXyCurves) {
  // Both values differ from the defaults of 10 and 1, so the summary lines prove that the cards
  // arrived. The height is padded to line up with two-digit values, while the drag factor is not.
  init(speed_dir_cards() + "ANEMOMETER_HEIGHT 5\nWIND_DRAG_SCALE_FACTOR 1.25\n");
  EXPECT_EQ(summary(), (std::vector<std::string>{"", "Wind Forcing:                   ON",
                                                 "  Wind Speed:                   speed.xys",
                                                 "  Wind Direction:               dir.xys",
                                                 "    Length of Wind Data:              3",
                                                 "  Anemometer Height:             5.000 m",
                                                 "  Drag Coefficient Factor:      1.250",
                                                 "  Reference frame:              EULERIAN"}));
}

TEST_F(WindInit, SummaryOfStationFileCurve) {
  // What the block leaves for a curve from yearly station files (read by their own reader).
  support::ConsoleCapture quiet;
  // WIND_INIT is left out, since it would go looking for station data that the test does not have.
  // The card reader alone fills the names and the frame.
  cards("WIND_CURVE_BEGIN\n  STATION_NAME 42040.txt\n  STATION_PATH \"/data/met/\"\n"
        "  WIND_REFERENCE_FRAME LAGRANGIAN\nWIND_CURVE_END\n");
  // Stands for the number of records the station reader would have counted; the summary prints it
  // as the length.
  wind.nwindcurve = 240;
  EXPECT_EQ(summary(), (std::vector<std::string>{"", "Wind Forcing:                   ON",
                                                 "  Wind Curve:                   /data/met/",
                                                 "    Length of Wind Data:            240",
                                                 "  Anemometer Height:            10.000 m",
                                                 "  Drag Coefficient Factor:      1.000",
                                                 "  Reference frame:              LAGRANGIAN"}));
}

TEST_F(WindInit, SummaryOfStationNameAndPressureCurve) {
  write("pres.xys", "PRES 1 2\n0 1000\n24 1000\n");
  // The cards are fed directly here, not through init, so the test needs its own capture to keep
  // their output off the console. The capture inside summary nests in this one and still receives
  // the section's lines.
  support::ConsoleCapture quiet;
  // Without the set-up the curve length stays 0, but the pressure curve is already printed with
  // the flow directory in front, so that completion does not depend on WIND_INIT.
  cards("WIND_CURVE_BEGIN\n  STATION_NAME 42040\n  STATION_PATH \"/data/met/\"\nWIND_CURVE_END\n"
        "ATM_PRESSURE_INPUT_CURVE pres.xys\n");
  bnd.nwse = 1;  // a water-level boundary for the curve to act on
  EXPECT_EQ(summary(), (std::vector<std::string>{"", "Wind Forcing:                   ON",
                                                 "  Met Station Name:             42040",
                                                 "  Met Station Path:             /data/met/",
                                                 "    Length of Wind Data:              0",
                                                 "  Anemometer Height:            10.000 m",
                                                 "  Drag Coefficient Factor:      1.000",
                                                 "  Reference frame:              EULERIAN", "",
                                                 "Atm Pressure Forcing:           ON",
                                                 "  Pressure Curve:               " + dir_.dir() + "pres.xys"}));
}

// The curve moves the levels of tidal and water-level boundaries: with none it forces nothing,
// and the summary says so.
TEST_F(WindInit, SummaryOfPressureCurveAlone) {
  write("pres.xys", "PRES 1 2\n0 1000\n24 1000\n");
  // The set-up must accept a pressure curve without any boundary to act on; the summary then
  // reports OFF with a warning and still names the file.
  init("ATM_PRESSURE_INPUT_CURVE pres.xys\n");
  const std::string curve = "  Pressure Curve:               " + dir_.dir() + "pres.xys";
  EXPECT_EQ(summary(), (std::vector<std::string>{"", "Wind Forcing:                   OFF", "",
                                                 "Atm Pressure Forcing:           OFF", curve,
                                                 "WARNING: The pressure curve acts on tidal and water-level boundaries only;",
                                                 "         this run has none, so it forces nothing."}));
  // Either kind of boundary is enough by itself. The records are reset before each count is set,
  // so the tidal count of the first pass cannot turn the second one ON. The counts have no
  // boundary records behind them, which suffices for the summary.
  for (int* count : {&bnd.ntidal, &bnd.nwse}) {
    bnd = BC_RECORDS{};
    *count = 2;
    EXPECT_EQ(summary(), (std::vector<std::string>{"", "Wind Forcing:                   OFF", "",
                                                   "Atm Pressure Forcing:           ON", curve}));
  }
}

// Fills the record by hand to get a field, stations and pressure into one summary. The frame line
// is expected twice when a field and stations are both on.
TEST_F(WindInit, SummaryOfStationsAndField) {
  WIND_DATA& w = wind;
  w.windfield_on = w.presfield_on = w.metsta_on = true;
  w.WINDFIELD_TYPE = 0;
  w.windfile = "storm.win";
  // This file has to exist, because for type 0 the summary stops when the pressure file is
  // missing. The wind file is merely printed and is not written here.
  w.presfile = write("storm.pre", "x\n");
  w.nmetsta = 2;
  // Must come before the stations are filled in; metsta counts from 1.
  w.metsta.resize(2);
  w.metsta(1).staname = "Buoy A";
  w.metsta(1).stafile = "a.xys";
  w.metsta(1).stapath = "a_dir.xys";
  w.metsta(1).npts = 24;
  w.metsta(1).xsta = 1500.25f;
  w.metsta(1).ysta = -20.5f;
  // The second station sets what the first leaves at its defaults, and the reverse. Between them
  // they show both printed forms: unset coordinates appear as -999.000, and the File and Path
  // lines are absent when no file was given.
  w.metsta(2).staname = "42040";
  w.metsta(2).anemht = 4.5f;
  w.metsta(2).windfac = 1.1f;
  w.metsta(2).power = 2.0f;
  EXPECT_EQ(summary(), (std::vector<std::string>{"",
                                                 "Wind Forcing:                   ON",
                                                 "  Wind Field:                   storm.win",
                                                 "  Anemometer Height:            10.000 m",
                                                 "  Drag Coefficient Factor:      1.000",
                                                 "  Reference frame:              EULERIAN",
                                                 "  Reference frame:              EULERIAN",
                                                 "  Number of Met Stations:           2",
                                                 "  Met Station:                  Buoy A",
                                                 "    Anemometer Height:          10.000 m",
                                                 "    Wind Scaling Factor:        1.000",
                                                 "    Coordinates:                 1500.250     -20.500 m",
                                                 "    Power Parameter:            1.000",
                                                 "    Time Series Length:            24",
                                                 "    File:                       a.xys",
                                                 "    Path:                       a_dir.xys",
                                                 "  Met Station:                  42040",
                                                 "    Anemometer Height:           4.500 m",
                                                 "    Wind Scaling Factor:        1.100",
                                                 "    Coordinates:                 -999.000    -999.000 m",
                                                 "    Power Parameter:            2.000",
                                                 "    Time Series Length:             0",
                                                 "",
                                                 "Atm Pressure Forcing:           ON",
                                                 "  Pressure Field:               " + w.presfile}));
}

// ---- Stops ----------------------------------------------------------------------------------------

TEST_F(WindInit, MissingOceanweatherPressureFileStopsTheSummary) {
  // The record is set by hand because in a full run the set-up would already have stopped on the
  // missing files, before the summary was reached.
  WIND_DATA& w = wind;
  w.windfield_on = w.presfield_on = true;
  w.windfile = "storm.win";
  w.presfile = "storm.pre";
  // Starts false, so that a true value can come from the stop alone: the program has to wait for a
  // key before it ends.
  bool waited = false;
  const auto lines = support::lines_of_stop([] { WIND_SUMMARY(); }, &waited);
  EXPECT_TRUE(waited);
  EXPECT_EQ(lines, (std::vector<std::string>{"", "Wind Forcing:                   ON",
                                             "  Wind Field:                   storm.win",
                                             "  Anemometer Height:            10.000 m",
                                             "  Drag Coefficient Factor:      1.000",
                                             "  Reference frame:              EULERIAN",
                                             "ERROR: Could not find pressure file:", "storm.pre",
                                             "Press any key to continue."}));
  // The log has none of the section, only the error (every error reaches the log).
  EXPECT_EQ(support::split_lines(log_text()),
            (std::vector<std::string>{"ERROR: Could not find pressure file:", "storm.pre"}));
}

// The fields of other types carry their pressure in the wind file: no pressure line, no check.
TEST_F(WindInit, SingleFilesWriteNoPressureLine) {
  WIND_DATA& w = wind;
  w.windfield_on = w.presfield_on = true;
  w.WINDFIELD_TYPE = 6;
  w.windfile = "met.dat";
  // Names a file that does not exist. If the summary checked the pressure file for this type too,
  // it would stop here.
  w.presfile = "missing.pre";
  const auto lines = summary();
  // In the other summaries the pressure section comes after the frame line, so finding the frame
  // line last is enough to show that no such section was written.
  EXPECT_EQ(lines.back(), "  Reference frame:              EULERIAN");
}

class WindRun : public support::RunFixture {};

// Through the program: the stops of the wind set-up end the run with status 1.
TEST_F(WindRun, SetUpStopsEndTheRunWithStatusOne) {
  // The cards every row shares. Each row adds its faulty wind input, and the run is expected to
  // end in the set-up.
  const std::string head = "TAV_VERSION 3.8\nHYDRO_TIMESTEP 60\nDURATION_RUN 0.1\n";
  struct Row {
    std::string cards;
    std::string line;
  };
  // Each file serves one fault: two speeds against three directions, a table without the header
  // line that the other curves have, and a series with a single value column where speed and
  // direction are needed.
  write("speed.xys", "XYS 1 2 \"s\"\n0 5\n1 5\n");
  write("dir3.xys", "XYS 1 3 \"d\"\n0 5\n1 5\n2 5\n");
  write("wind.dat", "0 5 270\n");
  write("one.tsd", "\"Wind\" \"Buoy\" 2 2 \"01/15/2013 06:30:00\"\n0.0 5.0\n60.0 6.0\n");
  // In the last two rows the wind file is looked for first. With both files missing, storm.win is
  // reported; with speed.xys in its place the search gets as far as storm.pre. That speed.xys is
  // no Oceanweather file does not matter, since the stop comes before its content counts.
  const std::vector<Row> rows = {
      {"WIND_SPEED_CURVE speed.xys\nWIND_DIRECTION_CURVE dir3.xys\n",
       "ERROR: Time series length in wind speed and direction "},
      {"WIND_SPEED_CURVE wind.dat\n", "ERROR: Could not read wind curve: wind.dat"},
      {"WIND_SPEED_CURVE one.tsd\n", "ERROR: Wind curve file one.tsd needs speed and direction columns"},
      // A dataset path names the model-parameter file, which this run does not have.
      {"ATM_PRESSURE_INPUT_CURVE Datasets/Pressure\n",
       "ERROR: Atmospheric Pressure Curve File: " + path("run_mp.h5") + " not found"},
      // The field files are looked for by the set-up, before the summary.
      {"OCEANWEATHER_WIND_FILE storm.win\nOCEANWEATHER_PRES_FILE storm.pre\n",
       "ERROR: Wind/Pressure File: " + path("storm.win") + " not found"},
      {"OCEANWEATHER_WIND_FILE speed.xys\nOCEANWEATHER_PRES_FILE storm.pre\n",
       "ERROR: Wind/Pressure File: " + path("storm.pre") + " not found"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.cards);
    write_cards("run.tavcards", head + r.cards + "END_PARAMETERS\n");
    // The status alone would not tell which stop ended the run, as a rejected card might end it
    // too; the expected line ties the status to the fault of the row.
    EXPECT_EQ(run({path("run.tavcards")}), 1);
    EXPECT_TRUE(has_line(r.line)) << out();
  }
}

}  // namespace
}  // namespace tav::testing_met
