// The flow-time, start-date and debug cards of the hydrodynamic handler, read through the
// card-value readers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hydro/hydro.h"
#include "services/calendar.h"
#include "services/run_records.h"
#include "support/cards.h"
#include "support/console.h"
#include "support/stops.h"

namespace tav {
namespace {

using support::ConsoleCapture;

// Offers each card of the text to HYDRO_CARDS as the card loop does; each must be taken.
void hydro_cards(const std::string& text) { ASSERT_EQ(support::feed_cards(text, HYDRO_CARDS), std::vector<std::string>{}); }

class TimeCards : public ::testing::Test {
 protected:
  void SetUp() override {
    flow_time = FLOW_TIME{};
    run_control = RUN_CONTROL{};
    HYDRO_DEFAULT();
  }
};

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
  EXPECT_NEAR(flow_time.startjday, 41585.0 + 620.0 / 1440.0, 1e-9);

  // STARTING_JDATE sets the date and keeps the time of day, and the start follows both;
  // STARTING_JDATE_HOUR then moves it to its hour.
  hydro_cards("STARTING_JDATE 12060\n");
  EXPECT_EQ(flow_time.startdate, (std::array<int, 6>{2012, 2, 29, 10, 20, 0}));
  EXPECT_NEAR(flow_time.startjday, DATE2JDAY(2012, 2, 29) + 620.0 / 1440.0, 1e-9);
  EXPECT_NEAR(flow_time.hrsofyear, 59 * 24.0 + 620.0 / 60.0, 1e-9);
  EXPECT_EQ(flow_time.iyearday, 60);
  hydro_cards("STARTING_JDATE_HOUR 6\n");
  EXPECT_EQ(flow_time.startdate, (std::array<int, 6>{2012, 2, 29, 6, 0, 0}));
  EXPECT_EQ(flow_time.startjday, DATE2JDAY(2012, 2, 29) + 0.25);

  hydro_cards("STARTING_JDATE 99365\n");
  EXPECT_EQ(flow_time.startdate[0], 1999);
  EXPECT_EQ(flow_time.startdate[1], 12);
  EXPECT_EQ(flow_time.startdate[2], 31);

  EXPECT_EQ(support::lines_of_stop([] { hydro_cards("STARTING_JDATE 13000\n"); }),
            (std::vector<std::string>{"ERROR: Invalid day of the year on card STARTING_JDATE: 13000",
                                      "ERROR: Invalid Julien Day", "  Press any key to continue."}));
  // 1921 has no day 366, 2000 has.
  EXPECT_EQ(support::lines_of_stop([] { hydro_cards("STARTING_JDATE 21366\n"); })[1], "ERROR: Invalid Julien Day");
  hydro_cards("STARTING_JDATE 00366\n");
  EXPECT_EQ(flow_time.startdate[1], 12);
  EXPECT_EQ(support::lines_of_stop([] { hydro_cards("STARTING_JDATE 13x01\n"); })[0],
            "ERROR: Could not read the value of card STARTING_JDATE: 13x01");
}

TEST_F(TimeCards, DebugSwitch) {
  ConsoleCapture con;
  hydro_cards("DEBUG_MODE ON\n");
  EXPECT_TRUE(run_control.debugmode);
  hydro_cards("DEBUG_MODE On\n");
  EXPECT_TRUE(run_control.debugmode);
  EXPECT_EQ(con.lines(), (std::vector<std::string>{"WARNING: Invalid value for card", "DEBUG_MODE",
                                                   "Value must be either ON or OFF"}));
  hydro_cards("DEBUG_MODE OFF\n");
  EXPECT_FALSE(run_control.debugmode);
}

}  // namespace
}  // namespace tav
