// Card values that no setting can take stop the run before anything is computed: NaN and
// infinities on every numeric card, values that overflow once converted into the unit stored,
// counts outside their range (checked before any arithmetic), dates the calendar does not hold,
// and runs whose clock could never reach their end. Each stops with status 1 and an ERROR line
// naming the card, on the console and in TAV_DIAG.txt.
#include <gtest/gtest.h>

#include <string>

#include "run/run_control.h"
#include "support/run_fixture.h"

namespace tav::testing {
namespace {

using namespace support;

using BadCardValues = RunFixture;

TEST_F(BadCardValues, StopNamingTheCard) {
  struct Case {
    const char* cards;
    const char* error;
  } cases[] = {
      // Plain values: NaN and infinities take the card's usual message.
      {"IMPLICIT_WEIGHTING_FACTOR nan\n", "ERROR: Could not read the value of card IMPLICIT_WEIGHTING_FACTOR"},
      {"PRESSURE_TARGET_RESIDUAL inf\n", "ERROR: Could not read the value of card PRESSURE_TARGET_RESIDUAL"},
      {"SOR_CONSTANT -Infinity\n", "ERROR: Could not read the value of card SOR_CONSTANT"},
      {"PRESSURE_RELAXATION 1e39\n", "ERROR: Could not read the value of card PRESSURE_RELAXATION"},
      // Finite as written, beyond single precision once converted.
      {"GRID_ANGLE 1e38 rad\n", "ERROR: The value of card GRID_ANGLE is out of range once converted to deg: 1e+38 rad"},
      {"SIMULATION_DURATION 3e38 yrs\n",
       "ERROR: The value of card SIMULATION_DURATION is out of range once converted to hrs: 3e+38 yrs"},
      {"HYDRO_TIMESTEP 1e38 weeks\n",
       "ERROR: The value of card HYDRO_TIMESTEP is out of range once converted to sec: 1e+38 weeks"},
      // Hours that are finite, seconds that are not; a negative duration.
      {"SIMULATION_DURATION 1e35\n", "ERROR: Invalid run duration on card SIMULATION_DURATION: 1e+35 hrs"},
      {"DURATION_RUN -2\n", "ERROR: Invalid run duration on card DURATION_RUN: -2 hrs"},
      // Counts out of range, before any arithmetic is done with them.
      {"SPIN_UP_ITERATIONS 2147483647\n", "ERROR: SPIN_UP_ITERATIONS must lie between 0 and 10000: 2147483647"},
      {"SPINUP_ITERATIONS -1\n", "ERROR: SPINUP_ITERATIONS must lie between 0 and 10000: -1"},
      {"STARTING_JDATE 12001\nSTARTING_JDATE_HOUR 2147483647\n",
       "ERROR: STARTING_JDATE_HOUR must lie between 0 and 24: 2147483647"},
      // Dates the calendar does not hold.
      {"STARTING_JDATE 21366\n", "ERROR: Invalid day of the year on card STARTING_JDATE: 21366"},
      {"STARTING_DATE_TIME 2012-13-01 00:00:00\n", "ERROR: Invalid date 2012-13-1 on card STARTING_DATE_TIME"},
      // A unit word the table lacks, or of the wrong kind: the card is named before the conversion's report.
      {"HYDRO_TIMESTEP 10 xyz\n", "ERROR: Could not convert the value of card HYDRO_TIMESTEP from xyz to sec"},
      {"RAMP_DURATION 2 km\n", "ERROR: Could not convert the value of card RAMP_DURATION from km to hrs"},
      {"SPATIAL_DERIVATIVE_METHOD CBGX\n",
       "ERROR: Invalid spatial derivative method or scheme: CBGX (card SPATIAL_DERIVATIVE_METHOD)"},
      // A step the single-precision clock cannot add to the end time.
      {"HYDRO_TIMESTEP 1e-3\nSIMULATION_DURATION 1e5\n",
       "ERROR: The time step (HYDRO_TIMESTEP) is too small to reach the end of the run (SIMULATION_DURATION)"},
  };
  for (const Case& c : cases) {
    const std::string cards = write_cards("bay.tavcards", std::string("HYDRO_TIMESTEP 60\n") + c.cards + "END_PARAMETERS\n");
    EXPECT_EQ(run({cards}), 1) << c.cards << out();
    EXPECT_TRUE(has_line(c.error)) << c.cards << out();
    EXPECT_NE(read("TAV_DIAG.txt").find(std::string(c.error) + "\n"), std::string::npos) << c.cards;
    EXPECT_EQ(out().find("END OF SIMULATION"), std::string::npos) << c.cards;
  }
}

// A value a unit card cannot read keeps the setting and warns, on the console and in the log.
TEST_F(BadCardValues, UnreadableUnitValuesWarnInTheLogToo) {
  const std::string cards =
      write_cards("bay.tavcards", "HYDRO_TIMESTEP 60\nGRID_ORIGIN_X nan m\nWATER_PONDING MAYBE\nEND_PARAMETERS\n");
  EXPECT_EQ(run({cards}), 0) << out();
  const std::string log = read("TAV_DIAG.txt");
  EXPECT_NE(log.find("WARNING: Could not read TAV-Flow Control file card\nGRID_ORIGIN_X\n"), std::string::npos) << log;
  EXPECT_NE(log.find("WARNING: Invalid value for card\nWATER_PONDING\nValue must be either ON or OFF\n"),
            std::string::npos)
      << log;
}

// The largest spin-up count still runs: every spin-up step stays at the start time.
TEST_F(BadCardValues, SpinUpAtItsBoundRuns) {
  const std::string cards =
      write_cards("bay.tavcards", "HYDRO_TIMESTEP 60\nSIMULATION_DURATION 0.05\nSPIN_UP_ITERATIONS 10000\nEND_PARAMETERS\n");
  EXPECT_EQ(run({cards}), 0) << out();
  EXPECT_EQ(flow_time.nstep, 10003);
}

}  // namespace
}  // namespace tav::testing
