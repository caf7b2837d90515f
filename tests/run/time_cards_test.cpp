// The flow-time, start-date and debug cards of the hydrodynamic handler and the steering cards
// of the start-up pre-read, read through the card-value readers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "card_test_support.h"
#include "hydro/hydro.h"
#include "run/calendar.h"
#include "run/run_control.h"
#include "run_fixture.h"
#include "steering/steering.h"

namespace tav {
namespace {

using testing::CapturedConsole;
using testing::control_file;

// Offers each line of the text to HYDRO_CARDS as the card loop does.
void hydro_cards(const std::string& text) {
  // HYDRO_CARDS gets just the keyword and finds the card's value itself, so the text has to be set
  // up as the control file and not merely split here.
  TextUnit& u = control_file(text, 0);
  std::string rec;
  while (u.read_record(rec)) {
    ListReader r(rec);
    std::string keyword;
    r.read(keyword, 37);
    bool found = false;
    HYDRO_CARDS(keyword, found);
    // A failed ASSERT leaves this helper alone: the remaining lines are not offered, but the
    // calling test goes on.
    ASSERT_TRUE(found) << keyword;
  }
}

class TimeCards : public ::testing::Test {
 protected:
  // The cards write to globals that outlive a test, so both structs are blanked first; the
  // defaults come last, since blanking after them would wipe what they set there.
  void SetUp() override {
    flow_time = FLOW_TIME{};
    run_control = RUN_CONTROL{};
    HYDRO_DEFAULT();
  }
};

// The step is held in seconds, the ramp and run durations in hours and the end time in seconds: 2
// days become 48 h, and 48 * 3600 = 172800 s.
TEST_F(TimeCards, DurationsWithUnitWords) {
  hydro_cards("HYDRO_TIMESTEP 1 min\nRAMP_DURATION 1\nSIMULATION_DURATION 2 days\n");
  EXPECT_EQ(flow_time.dt, 60.0f);
  EXPECT_EQ(flow_time.dtbase, 60.0f);
  EXPECT_EQ(flow_time.dtprev, 60.0f);
  EXPECT_EQ(flow_time.durramp, 24.0f);  // days without a unit word
  EXPECT_EQ(flow_time.durrun, 48.0f);
  EXPECT_EQ(flow_time.tend, 172800.0f);
  hydro_cards("DURATION_RAMP 12 hrs\nDURATION_RUN 90 min\n");
  EXPECT_EQ(flow_time.durramp, 12.0f);
  EXPECT_FLOAT_EQ(flow_time.durrun, 1.5f);
}

TEST_F(TimeCards, StartDates) {
  hydro_cards("STARTING_DATE_TIME 2013-11-07 10:20:00\n");
  EXPECT_EQ(flow_time.startdate, (std::array<int, 6>{2013, 11, 7, 10, 20, 0}));
  // The day number carries the time of day as a fraction: 10:20 is 620 of 1440 minutes.
  EXPECT_NEAR(flow_time.startjday, 41585.0 + 620.0 / 1440.0, 1e-9);

  // STARTING_JDATE sets the date only; STARTING_JDATE_HOUR completes the start day number.
  hydro_cards("STARTING_JDATE 12060\n");
  // The value is a two-digit year and a day of the year: 12 and 060 give 2012 and day 60, which is
  // 31 + 29, February 29. The time of day stays 10:20.
  EXPECT_EQ(flow_time.startdate, (std::array<int, 6>{2012, 2, 29, 10, 20, 0}));
  EXPECT_NEAR(flow_time.startjday, 41585.0 + 620.0 / 1440.0, 1e-9);
  hydro_cards("STARTING_JDATE_HOUR 6\n");
  // The hour card replaces the whole time of day, minutes included, and 6 / 24 adds 0.25 to the
  // day number.
  EXPECT_EQ(flow_time.startdate, (std::array<int, 6>{2012, 2, 29, 6, 0, 0}));
  EXPECT_EQ(flow_time.startjday, DATE2JDAY(2012, 2, 29) + 0.25);

  hydro_cards("STARTING_JDATE 99365\n");
  EXPECT_EQ(flow_time.startdate[0], 1999);
  EXPECT_EQ(flow_time.startdate[1], 12);
  EXPECT_EQ(flow_time.startdate[2], 31);

  EXPECT_EQ(testing::lines_of_stop([] { hydro_cards("STARTING_JDATE 13000\n"); }),
            (std::vector<std::string>{"ERROR: Invalid day of the year on card STARTING_JDATE: 13000",
                                      "ERROR: Invalid Julien Day", "  Press any key to continue."}));
  // 1921 has no day 366, 2000 has.
  EXPECT_EQ(testing::lines_of_stop([] { hydro_cards("STARTING_JDATE 21366\n"); })[1], "ERROR: Invalid Julien Day");
  // 2000 divides by 400 and is a leap year, so day 366 exists and falls on December 31.
  hydro_cards("STARTING_JDATE 00366\n");
  EXPECT_EQ(flow_time.startdate[1], 12);
  EXPECT_EQ(testing::lines_of_stop([] { hydro_cards("STARTING_JDATE 13x01\n"); })[0],
            "ERROR: Could not read the value of card STARTING_JDATE: 13x01");
}

TEST_F(TimeCards, DebugSwitch) {
  CapturedConsole con;
  hydro_cards("DEBUG_MODE ON\n");
  EXPECT_TRUE(run_control.debugmode);
  // The comparison minds case: On is refused with a warning and the earlier ON stays in force.
  hydro_cards("DEBUG_MODE On\n");
  EXPECT_TRUE(run_control.debugmode);
  EXPECT_EQ(con.lines(), (std::vector<std::string>{"WARNING: Invalid value for card", "DEBUG_MODE",
                                                   "Value must be either ON or OFF"}));
  hydro_cards("DEBUG_MODE OFF\n");
  EXPECT_FALSE(run_control.debugmode);
}

using TimeCardRuns = testing::RunFixture;

// A known unit of the wrong kind (m for a time) and an unknown word (secs) are told apart by their
// messages; both end the run.
TEST_F(TimeCardRuns, UnitErrorsEndTheRunWithStatusOne) {
  EXPECT_EQ(run({write_cards("m.tavcards", "HYDRO_TIMESTEP 1 m\nEND_PARAMETERS\n")}), 1);
  const auto lines = out_lines();
  const auto at = std::find(lines.begin(), lines.end(), "ERROR: To and From Units do not match");
  ASSERT_NE(at, lines.end()) << out();
  EXPECT_EQ(std::vector<std::string>(at, lines.end()),
            (std::vector<std::string>{"ERROR: To and From Units do not match", " To Units: sec", " From Units: m",
                                      " Press any key to continue"}));

  EXPECT_EQ(run({write_cards("secs.tavcards", "HYDRO_TIMESTEP 1 secs\nEND_PARAMETERS\n")}), 1);
  EXPECT_TRUE(has_line("ERROR: Unit Conversion error"));
  EXPECT_TRUE(has_line(" Unknown unit type: secs"));
}

TEST_F(TimeCardRuns, CardsThatCannotBeReadKeepEarlierValues) {
  // A bad ramp card keeps the 12 h of the card before it; a switch without a value takes the
  // next line, which the card loop then passes over.
  const std::string cards = write_cards("bay.tavcards",
                                  "RAMP_DURATION 12 hrs\nRAMP_DURATION twelve\nDEBUG_MODE\nON\n"
                                  "HYDRO_TIMESTEP 0.5\nEND_PARAMETERS\n");
  // Neither the unreadable ramp card nor the 0.5 s step stops the run; both just warn.
  EXPECT_EQ(run({cards}), 0) << out();
  EXPECT_EQ(flow_time.durramp, 12.0f);
  EXPECT_TRUE(run_control.debugmode);
  EXPECT_EQ(flow_time.dt, 0.5f);
  EXPECT_TRUE(has_line("WARNING: Could not read TAV-Flow Control file card"));
  EXPECT_TRUE(has_line("WARNING: Extremely small time step for implicit scheme"));
  EXPECT_EQ(out().find("not found"), std::string::npos) << out();
}

TEST_F(TimeCardRuns, SteeringCardsSetTheRunMode) {
  write("waves.sim", "");
  EXPECT_EQ(run({write_cards("steer.tavcards", std::string("WAVE_SIM_FILE waves.sim\nSTEERING_INTERVAL 90 min\n"
                                                     "FLOW_EXTRAPOLATION_DISTANCE 100 ft\n") +
                                             testing::kNoStepCards)}),
            0)
      << out();
  EXPECT_EQ(run_control.runmode, RUN_STEERING);
  EXPECT_EQ(steering.steerint, 5400.0f);
  // 100 ft * 0.3048 = 30.48 m; with the distance given, iflowextrap is 1 as well.
  EXPECT_NEAR(steering.flowextrapdist, 30.48f, 1e-5f);
  EXPECT_EQ(steering.iflowextrap, 1);

  // Wave dataset cards: a path alone is a dataset of the default file; an h5 file must exist.
  write("waves_grid.h5", "");
  EXPECT_EQ(run({write_cards("ds.tavcards", std::string("WAVE_RSTRESS_DATASET Datasets/Rs\n"
                                                  "WAVE_PERIOD_DATASET waves_grid.h5 Datasets/Tp\n") +
                                          testing::kNoStepCards)}),
            0)
      << out();
  EXPECT_EQ(run_control.runmode, RUN_WAVE_DATASETS);
  EXPECT_EQ(run_files.wavedsetrs, "Datasets/Rs");
  EXPECT_EQ(run_files.wavedsettp, "Datasets/Tp");
  // No interval card was given, and here the field is left at -1 rather than the 10800 s of a run
  // with a simulation file; the 5400 s of the run before is gone too.
  EXPECT_EQ(steering.steerint, -1.0f);

  // The name on the card is looked up beside the control file, as the full path in the message
  // shows.
  EXPECT_EQ(run({write_cards("gone.tavcards", std::string("WAVE_HEIGHT_DATASET gone.h5 Datasets/Hs\n") +
                                            testing::kNoStepCards)}),
            1);
  EXPECT_TRUE(has_line("ERROR: Could not find file " + dir() + "gone.h5")) << out();
}

}  // namespace
}  // namespace tav
