// Card values that no setting can take stop the run before anything is computed: NaN and
// infinities on every numeric card, values that overflow once converted into the unit stored,
// counts outside their range (checked before any arithmetic), dates the calendar does not hold,
// and runs whose clock could never reach their end. Each stops with status 1 and an ERROR line
// naming the card, on the console and in TAV_DIAG.txt.
#include <gtest/gtest.h>

#include <string>

#include "hydro/hydro.h"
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
      // NaN and infinities, whichever reader takes the card, name the card and the value.
      {"IMPLICIT_WEIGHTING_FACTOR nan\n", "ERROR: Invalid value for card IMPLICIT_WEIGHTING_FACTOR: nan"},
      {"PRESSURE_TARGET_RESIDUAL inf\n", "ERROR: Invalid value for card PRESSURE_TARGET_RESIDUAL: inf"},
      {"SOR_CONSTANT -Infinity\n", "ERROR: Invalid value for card SOR_CONSTANT: -Infinity"},
      {"PRESSURE_RELAXATION 1e39\n", "ERROR: Invalid value for card PRESSURE_RELAXATION: 1e39"},
      {"WSE_MAX nan\n", "ERROR: Invalid value for card WSE_MAX: nan"},
      {"HYDRO_TIMESTEP nan\n", "ERROR: Invalid value for card HYDRO_TIMESTEP: nan"},
      {"DURATION_RUN nan\n", "ERROR: Invalid value for card DURATION_RUN: nan"},
      {"DRYING_DEPTH nan\n", "ERROR: Invalid value for card DRYING_DEPTH: nan"},
      {"DURATION_RAMP nan\n", "ERROR: Invalid value for card DURATION_RAMP: nan"},
      {"INITIAL_CONDITION_TIME nan\n", "ERROR: Invalid value for card INITIAL_CONDITION_TIME: nan"},
      {"HYDRO_OUTPUT_INTERVAL nan\n", "ERROR: Invalid value for card HYDRO_OUTPUT_INTERVAL: nan"},
      {"SAVE_POINT P1 1 nan 5 HYDRO\n", "ERROR: Invalid value for card SAVE_POINT: nan"},
      {"GRID_ORIGIN_X nan m\n", "ERROR: Invalid value for card GRID_ORIGIN_X: nan"},
      {"FLOW_STATISTICS 0 nan 1\n", "ERROR: Invalid value for card FLOW_STATISTICS: nan"},
      // Values outside what the card can mean.
      {"VELOCITY_RELAXATION 0\n", "ERROR: Invalid value for card VELOCITY_RELAXATION: 0"},
      {"WATER_DENSITY -1000\n", "ERROR: Invalid value for card WATER_DENSITY: -1000 kg/m^3"},
      {"AVERAGE_LATITUDE 1000\n", "ERROR: Invalid value for card AVERAGE_LATITUDE: 1000 deg"},
      {"MANNINGS_N_CONSTANT -0.025\n", "ERROR: Invalid value for card MANNINGS_N_CONSTANT: -0.025"},
      {"WATER_TEMPERATURE 500 F\n", "ERROR: Invalid value for card WATER_TEMPERATURE: 500 F"},
      {"BED_FRICTION_COEF 7\n", "ERROR: Invalid value for card BED_FRICTION_COEF: 7"},
      {"PRESSURE_ITERATIONS -3\n", "ERROR: Invalid value for card PRESSURE_ITERATIONS: -3"},
      {"RAMP_DURATION -1\n", "ERROR: Invalid value for card RAMP_DURATION: -1 days"},
      // Finite as written, beyond single precision once converted.
      {"GRID_ANGLE 1e38 rad\n", "ERROR: The value of card GRID_ANGLE is out of range once converted to deg: 1e+38 rad"},
      {"SIMULATION_DURATION 3e38 yrs\n",
       "ERROR: The value of card SIMULATION_DURATION is out of range once converted to hrs: 3e+38 yrs"},
      {"HYDRO_TIMESTEP 1e38 weeks\n",
       "ERROR: The value of card HYDRO_TIMESTEP is out of range once converted to sec: 1e+38 weeks"},
      // Hours that are finite, seconds that are not; a negative duration.
      {"SIMULATION_DURATION 1e35\n", "ERROR: Invalid run duration on card SIMULATION_DURATION: 1e+35 hrs"},
      {"DURATION_RUN -2\n", "ERROR: Invalid value for card DURATION_RUN: -2 hrs"},
      // Counts out of range, before any arithmetic is done with them.
      {"SPIN_UP_ITERATIONS 2147483647\n", "ERROR: Invalid value for card SPIN_UP_ITERATIONS: 2147483647"},
      {"SPINUP_ITERATIONS -1\n", "ERROR: Invalid value for card SPINUP_ITERATIONS: -1"},
      {"STARTING_JDATE 12001\nSTARTING_JDATE_HOUR 2147483647\n",
       "ERROR: Invalid value for card STARTING_JDATE_HOUR: 2147483647"},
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
      // A step longer than the whole run, wherever the cards stand.
      {"HYDRO_TIMESTEP 1e30\nSIMULATION_DURATION 0.5\n", "ERROR: Invalid value for card HYDRO_TIMESTEP: 1e+30 sec"},
      {"SIMULATION_DURATION 0.5\nHYDRO_TIMESTEP 2 hrs\n", "ERROR: Invalid value for card HYDRO_TIMESTEP: 7200 sec"},
  };
  for (const Case& c : cases) {
    const std::string cards = write_cards("bay.tavcards", std::string("HYDRO_TIMESTEP 60\n") + c.cards + "END_PARAMETERS\n");
    EXPECT_EQ(run({cards}), 1) << c.cards << out();
    EXPECT_TRUE(has_line(c.error)) << c.cards << out();
    EXPECT_NE(read("TAV_DIAG.txt").find(std::string(c.error) + "\n"), std::string::npos) << c.cards;
    EXPECT_EQ(out().find("END OF SIMULATION"), std::string::npos) << c.cards;
  }
}

// A value a unit card cannot read (a word) keeps the setting and warns, on the console and in the
// log.
TEST_F(BadCardValues, UnreadableUnitValuesWarnInTheLogToo) {
  const std::string cards =
      write_cards("bay.tavcards", "HYDRO_TIMESTEP 60\nGRID_ORIGIN_X none m\nWATER_PONDING MAYBE\nEND_PARAMETERS\n");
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

// An iteration limit no solve could need is cut to the largest one, with a warning on the
// console and in the log, and the run goes on (a solve that converges stops before it anyway).
TEST_F(BadCardValues, AbsurdIterationCountsAreCutWithAWarning) {
  const std::string cards = write_cards(
      "bay.tavcards", "HYDRO_TIMESTEP 60\nSIMULATION_DURATION 0.05\nVELOCITY_ITERATIONS 65536\nEND_PARAMETERS\n");
  EXPECT_EQ(run({cards}), 0) << out();
  EXPECT_EQ(hydro.iterlim(2), 1000);
  EXPECT_EQ(hydro.iterlim(3), 1000);
  EXPECT_TRUE(has_line("WARNING: Invalid value for card VELOCITY_ITERATIONS: 65536")) << out();
  EXPECT_NE(read("TAV_DIAG.txt").find("WARNING: Invalid value for card VELOCITY_ITERATIONS: 65536\n"
                                      "  The value must lie between 0 and 1000.\n  Using 1000.\n"),
            std::string::npos);
}

}  // namespace
}  // namespace tav::testing
