// Boundary blocks: the sub-block readers on their own, the kind a block comes to, the record it
// fills, parents shared by grid file, and the block's errors and limits.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "boundary/bound_blocks.h"
#include "card_fixture.h"
#include "services/calendar.h"
#include "support/console.h"
#include "support/stops.h"

namespace tav {
namespace {

using support::control_file;
using support::lines_of_stop;
using Lines = std::vector<std::string>;

// Degrees to radians in single precision. The M2 speed is compared with EXPECT_EQ against
// 28.9841042f * kDeg, so this factor has to match the reader's rounding to the last bit.
constexpr float kDeg = 0.017453292f;

// Fixture with two ways in: sub_block runs one reader by itself and hands back its working values,
// while block sends a whole boundary block through the card reading of the base fixture, so that
// its results are found in bnd and on the console. Records gather in bnd from one block call to
// the next within a test; a test that counts records afresh calls BOUND_DEFAULT in between.
class BoundBlocks : public BoundaryCardsTest {
 protected:
  // Runs one sub-block reader on the lines after its begin card; returns the working values and
  // leaves in `next` the keyword of the first line the reader did not read ("" at the end).
  BoundBlockValues sub_block(void (*reader)(BoundBlockValues&), const std::string& lines, std::string* next = nullptr) {
    // The unit is held by reference because the check of `next` goes on reading from the place
    // where the reader stopped; that is how a test sees which line ended the sub-block.
    TextUnit& u = control_file("BEGIN\n" + lines, 1);
    BoundBlockValues w = bound_block_defaults();
    reader(w);
    if (next) {
      // Emptied first, since a test may pass the same string to a second call and must not find
      // the keyword of the first one in it.
      next->clear();
      read_keyword(u, *next);
    }
    return w;
  }
  // One block around the given lines, with a cell string first.
  Lines block(const std::string& lines) {
    // The caller's lines must end in a newline, or BOUNDARY_END would be joined to the last card.
    // The returned lines are those of a stop, so an empty list means that the block was read
    // through.
    return cards("BOUNDARY_BEGIN\nNAME Sea boundary\nCELLSTRING ids.h5 Boundaries/Sea#2\n" + lines + "BOUNDARY_END\n");
  }
};

// Each case: a reader, its lines, and what it must leave.
TEST_F(BoundBlocks, SubBlockValues) {
  using R = void (*)(BoundBlockValues&);
  // The table pairs a reader with its cards and a check on the values left behind. A check that
  // compares file names captures `this`, because relative names are expected to come back joined
  // to the fixture's directory.
  const struct {
    const char* name;
    R reader;
    std::string lines;
    std::function<void(const BoundBlockValues&)> check;
  } cases[] = {
      {"flux value without unit", BOUND_FLUX_BLOCK, "FLUX_VALUE 10.0\nFLUX_END\n",
       [](const BoundBlockValues& w) {
         // Kind 1 is the flux boundary and qsource 1 a constant discharge; a curve gives qsource
         // 2. Without a unit qunits stays 0, and the next cases show 2 for ft^3/s and 0 again when
         // a comment follows the number, so the comment is not taken for a unit.
         EXPECT_EQ(w.kind, 1);
         EXPECT_EQ(w.qsource, 1);
         EXPECT_EQ(w.qconst, 10.0f);
         EXPECT_EQ(w.qunits, 0);
       }},
      {"flux value in ft^3/s", BOUND_FLUX_BLOCK, "FLUX_VALUE 10.0 ft^3/s\nFLUX_END\n",
       [](const BoundBlockValues& w) { EXPECT_EQ(w.qunits, 2); }},
      {"flux value with a comment", BOUND_FLUX_BLOCK, "VALUE 3 ! per cell\nFLUX_BOUNDARY_END\n",
       [](const BoundBlockValues& w) { EXPECT_EQ(w.qunits, 0); }},
      {"flux units card", BOUND_FLUX_BLOCK, "FLUX_UNITS CUBIC_METERS_PER_SECOND_PER_BOUNDARY\nCURVE flow.xys\nFLUX_END\n",
       [this](const BoundBlockValues& w) {
         // The units card sets qunits by name, here 1 for cubic metres per second per boundary,
         // and the CURVE card that follows it must leave that choice alone.
         EXPECT_EQ(w.qunits, 1);
         EXPECT_EQ(w.qsource, 2);
         EXPECT_EQ(w.qfile, dir.path("flow.xys"));
       }},
      {"ends of the ranges", BOUND_FLUX_BLOCK,
       "VALUE 1\nCONVEYANCE 0.5\nORDER 1\nTIME_SMOOTH_WIDTH 9\nTIME_SMOOTH_ITER 3\nFLUX_END\n",
       [](const BoundBlockValues& w) {
         // These values are accepted and stored unchanged. Their counterparts outside the limits,
         // such as a conveyance of 0 or 3 and a TIME_SMOOTH_ITER of 5, stop the run in
         // ValuesOutsideTheirRange.
         EXPECT_EQ(w.conveyance, 0.5f);
         EXPECT_EQ(w.qorder, 1);
         EXPECT_EQ(w.smoothwidth, 9);
         EXPECT_EQ(w.smoothiter, 3);
       }},
      {"inflow towards north", BOUND_FLUX_BLOCK, "VALUE 1\nINFLOW_DIRECTION 0\nFLUX_END\n",
       [](const BoundBlockValues& w) { EXPECT_EQ(w.inflowdir, 90.0f); }},
      {"inflow towards south wraps once", BOUND_FLUX_BLOCK, "VALUE 1\nANGLE 180\nFLUX_END\n",
       [](const BoundBlockValues& w) { EXPECT_EQ(w.inflowdir, 270.0f); }},
      {"wse interpolation orders", BOUND_WSE_BLOCK, "TEMPORAL_INTERPOLATION_ORDER 3\nWSE_END\n",
       [](const BoundBlockValues& w) {
         // The card is passed over, so the order keeps its default of 2 instead of the 3 on the
         // line, and with no other water-level card the kind stays 0.
         EXPECT_EQ(w.wseorder, 2);  // not a water-level keyword
         EXPECT_EQ(w.kind, 0);
       }},
      {"wse constant with unit", BOUND_WSE_BLOCK, "WSE_CONSTANT 5 ft\nTIME_INTERP_ORDER 3\nOFFSET 0.25\nWSE_END\n",
       [](const BoundBlockValues& w) {
         EXPECT_EQ(w.kind, 3);
         // Levels are stored in metres: 5 ft * 0.3048 = 1.524. The offset below has no unit and is
         // kept as read.
         EXPECT_NEAR(w.wseconst, 1.524f, 1e-6f);
         EXPECT_EQ(w.wseorder, 3);
         EXPECT_EQ(w.wseoffset, 0.25f);
       }},
      {"wse dataset and switches", BOUND_WSE_BLOCK,
       "WSE_DATA wse.h5 Boundary/WSE\nWSE_OUTPUT ON\nWIND_WAVE_CORRECTION OFF\nWSE_FORCING_END\n",
       [this](const BoundBlockValues& w) {
         // A level dataset is kind 4. The file name is joined to the directory of the cards, while
         // the path inside the file is kept as written.
         EXPECT_EQ(w.kind, 4);
         EXPECT_EQ(w.wsefile, dir.path("wse.h5"));
         EXPECT_EQ(w.wsepath, "Boundary/WSE");
         EXPECT_TRUE(w.wseout);
         EXPECT_FALSE(w.windwave);
       }},
      {"wse nested", BOUND_WSE_BLOCK, "WSE_NEST\nWSE_END\n", [](const BoundBlockValues& w) { EXPECT_EQ(w.kind, 7); }},
      {"harmonic constituents named in wse", BOUND_WSE_BLOCK, "WSE_CONSTITUENTS HARMONIC\nWSE_END\n",
       [](const BoundBlockValues& w) {
         // Tidal and harmonic boundaries share kind 2; the flag `tidal` is what tells them apart,
         // so both have to be checked.
         EXPECT_EQ(w.kind, 2);
         EXPECT_FALSE(w.tidal);
       }},
      {"database named in wse", BOUND_WSE_BLOCK, "WSE_CONSTITUENTS TIDAL_DATABASE\nWSE_END\n",
       [](const BoundBlockValues& w) { EXPECT_EQ(w.kind, 9); }},
      {"velocity dataset", BOUND_VEL_BLOCK, "VEL_DATA vel.h5 Boundary/Vel\nORDER 3\nVEL_OUTPUT ON\nVEL_END\n",
       [this](const BoundBlockValues& w) {
         // A velocity dataset alone already gives kind 5, the kind with levels and velocities.
         // ORDER inside this sub-block goes to velorder, whereas in the parent sub-block the same
         // keyword sets wseorder.
         EXPECT_EQ(w.kind, 5);
         EXPECT_EQ(w.velfile, dir.path("vel.h5"));
         EXPECT_EQ(w.velorder, 3);
         EXPECT_TRUE(w.velout);
       }},
      {"velocity nested", BOUND_VEL_BLOCK, "VEL_PARENT\nVEL_FORCING_END\n",
       [](const BoundBlockValues& w) { EXPECT_EQ(w.kind, 8); }},
      {"velocity from a database", BOUND_VEL_BLOCK, "VEL_CONSTITUENTS TIDAL_DATABASE\nVEL_END\n",
       [](const BoundBlockValues& w) { EXPECT_EQ(w.kind, 9); }},
      {"tidal constituents and units", BOUND_TIDAL_BLOCK,
       "AMPLITUDE_UNITS ft\nCONSTITUENT M2 2 90\nINCIDENT_ANGLE 0\nTIDAL_END\n",
       [](const BoundBlockValues& w) {
         // The amplitude is turned into metres, 2 ft * 0.3048 = 0.6096, and the phase into
         // radians, 90 degrees = 1.5707964. The speed is not on the card: it comes from the table
         // entry for M2.
         EXPECT_EQ(w.kind, 2);
         ASSERT_EQ(w.ncon, 1);
         EXPECT_EQ(w.tname(1), "M2");
         EXPECT_NEAR(w.tamp(1), 0.6096f, 1e-6f);
         EXPECT_FLOAT_EQ(w.tphase(1), 1.5707964f);
         EXPECT_EQ(w.tspeed(1), 28.9841042f * kDeg);
         // A direction of 0 becomes 90 - gridangle - 0 = 90 degrees on an unturned grid, as for
         // the inflow direction of a flux, but this angle is held in radians and inflowdir in
         // degrees.
         EXPECT_FLOAT_EQ(w.incangle, 90.0f * kDeg);
       }},
      {"harmonic speeds", BOUND_HARMONIC_BLOCK,
       "SPEED_UNITS rad\nHARMONIC 0.5 1.5 180\nCONSTITUENT 0.25 1 0\nHARMONIC_CONSTITUENTS_END\n",
       [](const BoundBlockValues& w) {
         // HARMONIC and CONSTITUENT both append here, each with speed, amplitude and phase in
         // place of a name. SPEED_UNITS rad leaves the speeds 0.5 and 0.25 unconverted, while the
         // phase is still read in degrees: 180 becomes 3.1415927.
         ASSERT_EQ(w.ncon, 2);
         EXPECT_EQ(w.tspeed(1), 0.5f);
         EXPECT_EQ(w.tamp(1), 1.5f);
         EXPECT_FLOAT_EQ(w.tphase(1), 3.1415927f);
         EXPECT_EQ(w.tspeed(2), 0.25f);
       }},
      {"parent files and order", BOUND_PARENT_BLOCK,
       "CONTROL_FILE parent.tavcards\nGRID_FILE parent_grid.h5\nWSE_FILE parent_sol.h5 Sim/Water_Elevation\n"
       "ORDER 1\nRELATIVE_START_TIME 1 days\nPARENT_END\n",
       [this](const BoundBlockValues& w) {
         // The control and grid names are still as written at this point, unlike the solution
         // file, which is already joined to the directory. Completing the two names is left to the
         // enclosing block.
         EXPECT_EQ(w.parent.ctl_file, "parent.tavcards");
         EXPECT_EQ(w.parent.grid_file, "parent_grid.h5");
         EXPECT_EQ(w.parent.wse_file, dir.path("parent_sol.h5"));
         EXPECT_EQ(w.parent.wse_path, "Sim/Water_Elevation");
         EXPECT_EQ(w.wseorder, 1);
         // Offsets are held in hours, so 1 day becomes 24.
         EXPECT_EQ(w.parent.time_offset, 24.0f);
         EXPECT_EQ(w.parent.start_jday, -999.0);  // formed once every card is read
       }},
      {"parent start date", BOUND_PARENT_BLOCK, "STARTING_DATE_TIME 2013-01-15 06:30:00\nPARENT_SIMULATION_END\n",
       [](const BoundBlockValues& w) {
         // A calendar start fills start_jday and leaves the offset at its unset mark of -999, the
         // reverse of a relative start. settle_start_date_values later derives the missing one of
         // the two.
         double jd = 0.0;
         DATETIME2JDAY(2013, 1, 15, 6, 30, 0, jd);
         EXPECT_EQ(w.parent.start_jday, jd);
         EXPECT_EQ(w.parent.time_offset, -999.0f);
       }},
      {"database", BOUND_TDB_BLOCK,
       "CONSTITUENTS 3 M2 S2 K1\nNAME EC2001\nPATH tides/data\nSMOOTHING_WIDTH 3\nSMOOTHING_ITER 2\n"
       "DATABASE_END\n",
       [](const BoundBlockValues& w) {
         // The card gives the count first and then that many names. The path below gets a closing
         // separator, so that a file name can be appended to it directly.
         ASSERT_EQ(w.ndbcon, 3);
         EXPECT_EQ(w.dbconname(3), "K1");
         EXPECT_EQ(w.dbname, "EC2001");
         EXPECT_EQ(w.dbpath, "tides/data/");
         EXPECT_EQ(w.dbsmoothwidth, 3);  // odd: kept
         EXPECT_EQ(w.dbsmoothiter, 2);
       }},
      {"database path ending in a separator", BOUND_TDB_BLOCK,
       "TIDAL_DATABASE_PATH tides\\data\\\nSMOOTH_WIDTH 2\nTIDAL_DATABASE_END\n",
       [](const BoundBlockValues& w) {
         // A backslash counts as a closing separator too, so no slash is added behind it.
         EXPECT_EQ(w.dbpath, "tides\\data\\");
         EXPECT_EQ(w.dbsmoothwidth, 3);  // even: raised to the next odd width
         EXPECT_EQ(w.ndbcon, 0);
       }},
  };
  // The extra AFTER line stands behind the end card. A reader that ran on past its end card, or
  // stopped short of it, would leave another keyword in `next`.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string next;
    const BoundBlockValues w = sub_block(c.reader, c.lines + "AFTER\n", &next);
    c.check(w);
    EXPECT_EQ(next, "AFTER");  // the reader stopped at its end card
  }
}

// gridangle holds 360 minus the GRID_ANGLE of the card, so 30 on the card is 330 here. It has to
// be set before the sub-block is read, because directions and gradients are turned while their
// cards are read.
TEST_F(BoundBlocks, DirectionsAndGradientsTurnWithTheGrid) {
  grid.gridangle = 360.0f - 30.0f;  // GRID_ANGLE 30
  BoundBlockValues w = sub_block(BOUND_FLUX_BLOCK, "VALUE 1\nDIRECTION 0\nFLUX_END\n");
  EXPECT_FLOAT_EQ(w.inflowdir, 120.0f);  // 90 - 330 - 0, wrapped once
  grid.gridangle = 90.0f;
  w = sub_block(BOUND_WSE_BLOCK, "WSE_GRADIENTS 0.001 0.002\nWSE_END\n");
  // With the grid at 90 degrees the pair (0.001, 0.002) turns into (0.001 cos + 0.002 sin, -0.001
  // sin + 0.002 cos) = (0.002, -0.001). A tolerance is needed because the cosine of 90 degrees is
  // not exactly 0 in floating point.
  EXPECT_NEAR(w.wsegradx, 0.002f, 1e-9f);
  EXPECT_NEAR(w.wsegrady, -0.001f, 1e-9f);
}

TEST_F(BoundBlocks, SubBlockEndsAfterItsLineLimit) {
  std::string lines = "VALUE 2\n";
  for (int i = 2; i <= 10; ++i) lines += "! line " + std::to_string(i) + "\n";
  std::string next;
  BoundBlockValues w = sub_block(BOUND_FLUX_BLOCK, lines + "ORDER 3\nFLUX_END\n", &next);
  // The order is still the flux default of 1, which shows that the 3 was not taken; `next` shows
  // that the line was not swallowed either.
  EXPECT_EQ(w.qorder, 1);  // the 11th line is not the sub-block's
  EXPECT_EQ(next, "ORDER");
  // Twenty lines for the water-level sub-block.
  lines.clear();
  for (int i = 1; i <= 19; ++i) lines += "! line\n";
  w = sub_block(BOUND_WSE_BLOCK, lines + "OFFSET 2\nOFFSET 3\nWSE_END\n", &next);
  EXPECT_EQ(w.wseoffset, 2.0f);
  EXPECT_EQ(next, "OFFSET");
}

// The full text of the stop is compared here, blanks and closing line included. The count of
// 2000000000 with two names behind it is reported as an unreadable card, not as a value out of
// range.
TEST_F(BoundBlocks, SubBlockErrors) {
  const struct {
    void (*reader)(BoundBlockValues&);
    const char* lines;
    Lines expected;
  } cases[] = {
      {BOUND_FLUX_BLOCK, "ORDER 2\nFLUX_END\n",
       {"ERROR: Input flux data must be specified for flux block", " Press any key to continue."}},
      {BOUND_FLUX_BLOCK, "VALUE 2 gallons\nFLUX_END\n",
       {"ERROR: Unrecognized Flux Units", " Optional units are:", "  CUBIC_METERS_PER_SECOND_PER_CELL",
        "  CUBIC_METERS_PER_SECOND_PER_BOUNDARY", "  CUBIC_FEET_PER_SECOND_PER_BOUNDARY", "Press any key to continue."}},
      // A discharge that cannot be read is not taken as 0.
      {BOUND_FLUX_BLOCK, "FLUX_VALUE ten\nFLUX_END\n",
       {"ERROR: Could not read the value of card FLUX_VALUE", "  in test.tavcards", "  Press any key to continue."}},
      {BOUND_WSE_BLOCK, "WSE_CONSTITUENTS LUNAR\nWSE_END\n",
       {"ERROR: Invalid value for card WSE_CONSTITUENTS", "  Valid options are:", "    TIDAL_CONSTITUENTS",
        "    HARMONIC_CONSTITUENTS", "    TIDAL_DATABASE", "  Press any key to continue"}},
      {BOUND_WSE_BLOCK, "WSE_DATA wse.h5 B/WSE\nWSE_GRADIENTS 0.1 0\nWSE_END\n",
       {"ERROR: Cannot specify wse gradients for ", "       nested boundary conditions.", "  Press any key to continue."}},
      {BOUND_VEL_BLOCK, "VEL_CONSTITUENTS TIDAL\nVEL_END\n",
       {"ERROR: Invalid value for card VEL_CONSTITUENTS", "  Only valid options is:", "    TIDAL_DATABASE",
        "  Press any key to continue"}},
      {BOUND_TDB_BLOCK, "CONSTITUENTS 2000000000 M2 S2\nTIDAL_DATABASE_END\n",
       {"ERROR: Could not read the value of card CONSTITUENTS", "  in test.tavcards", "  Press any key to continue."}},
      {BOUND_HARMONIC_BLOCK, "HARMONIC M2 0.5 90\nHARMONIC_END\n",
       {"ERROR: Could not read the value of card HARMONIC", "  in test.tavcards", "  Press any key to continue."}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.lines);
    // The values are dropped: the stop has to come out of the reader itself. For ORDER 2 without a
    // value that happens although the card is valid, since a flux sub-block needs a discharge or a
    // series.
    EXPECT_EQ(lines_of_stop([&] { sub_block(c.reader, c.lines); }), c.expected);
  }
}

// One rule for the numbers of the sub-blocks: a value that is not finite or lies outside what the
// card can mean stops the run naming the card and the value, the orders, smoothing and conveyance
// too (taking the nearest end would run another model than the one asked for).
TEST_F(BoundBlocks, ValuesOutsideTheirRange) {
  // The value in the message is the number as read and printed again, not the text of the card:
  // 1e30 ft comes back as 1e+30 ft. In the case with XX followed by a valid M2, the unknown name
  // stops the run at once and is not skipped in favour of the next card.
  const struct {
    void (*reader)(BoundBlockValues&);
    const char* lines;
    const char* first;  // the stop's first line
  } stops[] = {
      {BOUND_FLUX_BLOCK, "FLUX_VALUE nan\nFLUX_END\n", "ERROR: Invalid value for card FLUX_VALUE: nan"},
      {BOUND_FLUX_BLOCK, "VALUE 1\nINFLOW_DIRECTION 1000\nFLUX_END\n",
       "ERROR: Invalid value for card INFLOW_DIRECTION: 1000 deg"},
      {BOUND_FLUX_BLOCK, "VALUE 1\nCONVEYANCE inf\nFLUX_END\n", "ERROR: Invalid value for card CONVEYANCE: inf"},
      {BOUND_FLUX_BLOCK, "VALUE 1\nCONVEYANCE 0\nFLUX_END\n", "ERROR: Invalid value for card CONVEYANCE: 0"},
      {BOUND_FLUX_BLOCK, "VALUE 1\nCONVEYANCE_COEF 3\nFLUX_END\n", "ERROR: Invalid value for card CONVEYANCE_COEF: 3"},
      {BOUND_FLUX_BLOCK, "VALUE 1\nORDER 99\nFLUX_END\n", "ERROR: Invalid value for card ORDER: 99"},
      {BOUND_FLUX_BLOCK, "VALUE 1\nORDER_INTERP 0\nFLUX_END\n", "ERROR: Invalid value for card ORDER_INTERP: 0"},
      {BOUND_FLUX_BLOCK, "VALUE 1\nTIME_SMOOTH_WIDTH -5\nFLUX_END\n",
       "ERROR: Invalid value for card TIME_SMOOTH_WIDTH: -5"},
      {BOUND_FLUX_BLOCK, "VALUE 1\nTIME_SMOOTH_ITER 5\nFLUX_END\n", "ERROR: Invalid value for card TIME_SMOOTH_ITER: 5"},
      {BOUND_WSE_BLOCK, "TIME_INTERP_ORDER 99\nWSE_END\n", "ERROR: Invalid value for card TIME_INTERP_ORDER: 99"},
      {BOUND_VEL_BLOCK, "ORDER 4\nVEL_END\n", "ERROR: Invalid value for card ORDER: 4"},
      {BOUND_PARENT_BLOCK, "ORDER 0\nPARENT_END\n", "ERROR: Invalid value for card ORDER: 0"},
      {BOUND_FLUX_BLOCK, "FLUX_UNITS furlongs\nVALUE 1\nFLUX_END\n", "ERROR: Unrecognized Flux Units"},
      {BOUND_WSE_BLOCK, "WSE_CONSTANT nan\nWSE_END\n", "ERROR: Invalid value for card WSE_CONSTANT: nan"},
      {BOUND_WSE_BLOCK, "WSE_CONSTANT 1e30 ft\nWSE_END\n", "ERROR: Invalid value for card WSE_CONSTANT: 1e+30 ft"},
      {BOUND_WSE_BLOCK, "OFFSET -inf\nWSE_END\n", "ERROR: Invalid value for card OFFSET: -inf"},
      {BOUND_WSE_BLOCK, "WSE_GRADIENTS 0 nan\nWSE_END\n", "ERROR: Invalid value for card WSE_GRADIENTS: nan"},
      {BOUND_TIDAL_BLOCK, "CONSTITUENT M2 nan 0\nTIDAL_END\n", "ERROR: Invalid value for card CONSTITUENT: nan"},
      // A name the table does not hold (its names are upper case) would drop that tide.
      {BOUND_TIDAL_BLOCK, "CONSTITUENT XX 1 1\nCONSTITUENT M2 2 90\nTIDAL_END\n",
       "ERROR: Invalid value for card CONSTITUENT: XX"},
      {BOUND_TIDAL_BLOCK, "CONSTITUENT m2 0.5 0\nTIDAL_END\n", "ERROR: Invalid value for card CONSTITUENT: m2"},
      {BOUND_TIDAL_BLOCK, "INCIDENT_ANGLE -720\nTIDAL_END\n", "ERROR: Invalid value for card INCIDENT_ANGLE: -720 deg"},
      {BOUND_HARMONIC_BLOCK, "HARMONIC 0.5 1 inf\nHARMONIC_END\n", "ERROR: Invalid value for card HARMONIC: inf"},
      {BOUND_PARENT_BLOCK, "RELATIVE_START_TIME nan\nPARENT_END\n",
       "ERROR: Invalid value for card RELATIVE_START_TIME: nan"},
      {BOUND_TDB_BLOCK, "CONSTITUENTS -2\nTIDAL_DATABASE_END\n", "ERROR: Invalid value for card CONSTITUENTS: -2"},
      {BOUND_TDB_BLOCK, "SMOOTHING_WIDTH 2147483647\nTIDAL_DATABASE_END\n",
       "ERROR: Invalid value for card SMOOTHING_WIDTH: 2147483647"},
      {BOUND_TDB_BLOCK, "SMOOTHING_ITERATIONS -1\nTIDAL_DATABASE_END\n",
       "ERROR: Invalid value for card SMOOTHING_ITERATIONS: -1"},
  };
  for (const auto& c : stops) {
    SCOPED_TRACE(c.lines);
    // at(0) throws when no line was recorded, so a reader that accepts the value makes the test
    // fail instead of indexing an empty list.
    EXPECT_EQ(lines_of_stop([&] { sub_block(c.reader, c.lines); }).at(0), c.first);
  }
}

// A constituent name the table does not hold stops the run with the names it holds, in the
// table's order and spelling, so that `m2` shows what to write.
TEST_F(BoundBlocks, UnknownConstituentListsTheKnownNames) {
  // The 37 names of the table, expected on a single line of the message. Adding, renaming or
  // reordering a constituent in the table needs the same change here.
  const std::string known =
      "M2 S2 N2 K1 M4 O1 M6 MK3 S4 MN4 NU2 S6 MU2 2N2 OO1 LDA2 S1 M1 J1 MM SSA SA MSF MF RHO1 Q1 T2 R2 2Q1 P1 "
      "2SM2 M3 L2 2MK3 K2 M8 MS4";
  // A known name in lower case, a name of no constituent, and Z0, a usual name for the mean level,
  // which the table does not hold.
  for (const char* name : {"m2", "XX", "Z0"}) {
    SCOPED_TRACE(name);
    const std::string card = std::string("CONSTITUENT ") + name + " 0.5 0\nTIDAL_END\n";
    EXPECT_EQ(lines_of_stop([&] { sub_block(BOUND_TIDAL_BLOCK, card); }),
              (std::vector<std::string>{std::string("ERROR: Invalid value for card CONSTITUENT: ") + name,
                                        "  Valid values are: " + known, "  Press any key to continue."}));
  }
}

// The kind a block comes to from its sub-blocks, in the order they stand; 0: no record.
TEST_F(BoundBlocks, KindDecision) {
  // Pieces to be put together in different orders, since the order of the sub-blocks decides the
  // kind: the later of a level and a velocity dataset wins, giving 5 or 4, and a water-level
  // sub-block without a source after a tidal one takes the kind back to 0.
  const std::string wse_data = "WSE_BEGIN\nWSE_DATA wse.h5 B/WSE\nWSE_END\n";
  const std::string vel_data = "VEL_BEGIN\nVEL_DATA vel.h5 B/Vel\nVEL_END\n";
  const std::string wse_plain = "WSE_BEGIN\nOFFSET 0.1\nWSE_END\n";
  // Every parent block's files are completed and must exist.
  dir.write("parent_grid.h5");
  // The block names just the control file; the grid file is derived from it as parent_grid.h5,
  // which is why that file is written first.
  const std::string parent = "PARENT_BEGIN\nCONTROL_FILE '" + dir.write("parent.tavcards") + "'\nPARENT_END\n";
  const std::string tdb = "TIDAL_DATABASE_BEGIN\nNAME EC2001\nTIDAL_DATABASE_END\n";
  const std::string tidal = "TIDAL_BEGIN\nCONSTITUENT M2 1 0\nTIDAL_END\n";
  const struct {
    const char* name;
    std::string lines;
    // The number of the expected record kind. A parent turns a plain level block into 7, or 8 with
    // a velocity sub-block; a database after it turns these into 9 and 10.
    int kind;
    // Parents are counted apart from the boundary kinds. One that was read stays recorded even
    // when a database sub-block then takes over the kind.
    int nparent;
  } cases[] = {
      {"flux", "FLUX_BEGIN\nVALUE 1\nFLUX_END\n", 1, 0},
      {"tidal", tidal, 2, 0},
      {"constituents named in wse, then tidal", "WSE_BEGIN\nWSE_CONSTITUENTS TIDAL\nWSE_END\n" + tidal, 2, 0},
      {"tidal, then wse naming none", tidal + wse_plain, 0, 0},
      {"wse constant", "WSE_BEGIN\nWSE_VALUE 0.5\nWSE_END\n", 3, 0},
      {"wse data", wse_data, 4, 0},
      {"wse then velocity data", wse_data + vel_data, 5, 0},
      {"velocity then wse data", vel_data + wse_data, 4, 0},
      {"wse then parent", wse_plain + parent, 7, 1},
      {"wse, velocity, parent", wse_plain + "VEL_BEGIN\nVEL_END\n" + parent, 8, 1},
      {"wse, parent, database", wse_plain + parent + tdb, 9, 1},
      {"wse, velocity, parent, database", wse_plain + "VEL_BEGIN\nVEL_END\n" + parent + tdb, 10, 1},
      {"only the cell string", "SALINITY_BLOCK\nUNKNOWN_CARD 3\n", 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Both resets are needed: the counts below cover the whole of bnd, and the console check would
    // otherwise see the output of the preceding case.
    BOUND_DEFAULT();
    console.clear();
    EXPECT_EQ(block(c.lines), Lines{});
    // Going through the kinds catches a block that fills a second record as well as one that fills
    // the wrong one. Where kind 0 is expected, the visited lists must be empty.
    for_each_bc_kind(bnd, [&](int kind, const auto&, int count) {
      EXPECT_EQ(count, kind == c.kind ? 1 : 0) << "kind " << kind;
    });
    EXPECT_EQ(bnd.nparent, c.nparent);
    if (c.kind == 0) {
      // A block that comes to no record is dropped without a message, and so are the unknown cards
      // inside it.
      EXPECT_EQ(console.lines(), Lines{});
    }
  }
}

// A level or velocity nested in a parent, with no parent block to read it from: the block stops,
// naming the boundary.
TEST_F(BoundBlocks, NestedBoundaryWithoutAParentStops) {
  // The first text asks for the parent in the water-level sub-block, the second in the velocity
  // sub-block after a plain water-level one. Both must be caught, as they lead to different record
  // kinds, 7 and 8.
  for (const std::string& lines :
       {std::string("WSE_BEGIN\nWSE_NEST\nWSE_END\n"), std::string("WSE_BEGIN\nWSE_END\nVEL_BEGIN\nVEL_NEST\nVEL_END\n")}) {
    SCOPED_TRACE(lines);
    BOUND_DEFAULT();
    EXPECT_EQ(lines_of_stop([&] { block(lines); }),
              (Lines{"ERROR: Nested boundary Sea has no parent simulation",
                     "  A boundary forced by a parent needs a PARENT_BEGIN block.", "  Press any key to continue."}));
    // The stop comes before a record is added, so neither of the nested lists may have grown.
    EXPECT_EQ(bnd.nnestwse + bnd.nnestwsevel, 0);
  }
}

// The blocks are read one after another into the same bnd without a reset, so the index used below
// is the place of a record among those of its own kind.
TEST_F(BoundBlocks, RecordsTakeTheBlockValues) {
  const std::string h5 = dir.path("ids.h5");
  block("FLUX_BEGIN\nFLUX_VALUE 12 m^3/s\nINFLOW_DIRECTION 0\nCONVEYANCE 0.8\nORDER 2\nTIME_SMOOTH_ITER 1\n"
        "TIME_SMOOTH_WIDTH 3\nFLUX_END\n");
  // A single argument is taken as a path and not as a file name; the two-argument form names the
  // file first.
  block("FLUX_BEGIN\nFLUX_CURVE Flow/Q1\nFLUX_END\n");
  ASSERT_EQ(bnd.nflux, 2);
  const FLUX_BC& q = bnd.fluxbc(1);
  EXPECT_EQ(q.bndid, 2);
  EXPECT_EQ(q.idtype, 1);
  EXPECT_EQ(q.idfile, h5);
  EXPECT_EQ(q.idpath, "Boundaries/Sea#2");
  EXPECT_EQ(q.qsource, 1);
  EXPECT_EQ(q.qconst, 12.0f);
  EXPECT_EQ(q.qunits, 1);
  EXPECT_EQ(q.inflowdir, 90.0f);
  EXPECT_EQ(q.conveyance, 0.8f);
  EXPECT_EQ(q.tintorder, 2);
  EXPECT_EQ(q.smoothiter, 1);
  EXPECT_EQ(q.smoothwidth, 3);
  // A constant discharge must not pick up the ID file as its data file. That fallback is for a
  // series, as the second record shows.
  EXPECT_EQ(q.datafile, "");
  // A series named by its path alone lives in the ID file.
  EXPECT_EQ(bnd.fluxbc(2).qsource, 2);
  EXPECT_EQ(bnd.fluxbc(2).datafile, h5);
  EXPECT_EQ(bnd.fluxbc(2).datapath, "Flow/Q1");

  // Gradients reach a tidal record, smoothing the multiple water-level records.
  block("WSE_BEGIN\nWSE_CONSTITUENTS HARMONIC\nWSE_GRADIENTS 0.001 -0.002\nOFFSET 0.3\nWSE_ADJUSTMENT OFF\nWSE_END\n"
        "HARMONIC_BEGIN\nINCIDENT_DIRECTION 90\nHARMONIC 28.98 0.5 10\nHARMONIC_END\n");
  // The harmonic record draws on two sub-blocks: gradients, offset and the switch come from the
  // water-level one, the constituent and the direction from the harmonic one. WSE_ADJUSTMENT OFF
  // clears the same flag as WIND_WAVE_CORRECTION OFF.
  ASSERT_EQ(bnd.ntidal, 1);
  const TIDAL_BC& t = bnd.tidalbc(1);
  EXPECT_FALSE(t.tidal);
  EXPECT_EQ(t.ncon, 1);
  EXPECT_EQ(t.wsegradx, 0.001f);
  EXPECT_EQ(t.wsegrady, -0.002f);
  EXPECT_EQ(t.wseoffset, 0.3f);
  EXPECT_FALSE(t.windwave);
  // 90 - 0 - 90 = 0: the direction of 90 is measured from the grid's unturned axis.
  EXPECT_FLOAT_EQ(t.incangle, 0.0f);
  // A harmonic constituent given by its speed carries a nodal factor of 1, which leaves its
  // amplitude as entered.
  EXPECT_EQ(t.tnodal(1), 1.0f);

  block("WSE_BEGIN\nWSE_DATA B/WSE\nTIME_SMOOTH_ITER 2\nTIME_SMOOTH_WIDTH 5\nWSE_END\n");
  block("WSE_BEGIN\nWSE_DATA wse.h5 B/WSE\nTIME_SMOOTH_ITER 1\nWSE_END\nVEL_BEGIN\nVEL_DATA vel.h5 B/Vel\n"
        "TIME_SMOOTH_WIDTH 7\nVEL_END\n");
  const MULTI_WSE_BC& m = bnd.multiwsebc(1);
  // The dataset was named by its path alone, so the file is the one of the cell string, as for a
  // flux series.
  EXPECT_EQ(m.datafile, h5);
  EXPECT_EQ(m.datapath, "B/WSE");
  EXPECT_EQ(m.tintorder, 2);
  EXPECT_EQ(m.smoothiter, 2);
  EXPECT_EQ(m.smoothwidth, 5);
  const MULTI_WSEVEL_BC& mv = bnd.multiwsevelbc(1);
  EXPECT_EQ(mv.wsefile, dir.path("wse.h5"));
  EXPECT_EQ(mv.velfile, dir.path("vel.h5"));
  EXPECT_EQ(mv.velpath, "B/Vel");
  // The iterations were given in the water-level sub-block and the width in the velocity one. Both
  // arrive in this record because the sub-blocks of a block write to one set of smoothing values.
  EXPECT_EQ(mv.smoothiter, 1);
  EXPECT_EQ(mv.smoothwidth, 7);

  block("WSE_BEGIN\nWSE_CONSTANT 1.25\nWSE_END\n");
  EXPECT_EQ(bnd.wsebc(1).wseconst, 1.25f);
  EXPECT_EQ(bnd.wsebc(1).datafile, "");  // a constant level has no series file
  EXPECT_EQ(bnd.wsebc(1).tintorder, 2);

  block("WSE_BEGIN\nWSE_CONSTITUENTS TIDAL_DATABASE\nWSE_OUTPUT ON\nWSE_END\nVEL_BEGIN\nVEL_OUTPUT ON\nVEL_END\n"
        "TIDAL_DATABASE_BEGIN\nCONSTITUENTS 2 M2 O1\nNAME LEPROVOST\nPATH db\nTIDAL_DATABASE_END\n");
  ASSERT_EQ(bnd.ntdbwsevel, 1);
  // The velocity sub-block names no source, yet its presence is enough to make this a record with
  // levels and velocities. Without smoothing cards both smoothing values keep their unset mark of
  // -999, and windwave is on unless a card switches it off.
  const TIDAL_DB_WSEVEL_BC& d = bnd.tdbwsevelbc(1);
  EXPECT_EQ(d.ncon, 2);
  EXPECT_EQ(d.conname(2), "O1");
  EXPECT_EQ(d.dbname, "LEPROVOST");
  EXPECT_EQ(d.dbpath, "db/");
  EXPECT_EQ(d.dbsmoothiter, -999);
  EXPECT_EQ(d.dbsmoothwidth, -999);
  EXPECT_TRUE(d.wseout);
  EXPECT_TRUE(d.velout);
  EXPECT_TRUE(d.windwave);
  EXPECT_EQ(d.dbproj.hsystem, 22);  // not defined
}

TEST_F(BoundBlocks, NestedBoundariesShareTheirParentByGridFile) {
  // The files must exist, because names are completed and looked up while the block is read. The
  // first block's control file has another name than the one derived from the grid, so the test
  // can tell which of the two was kept.
  const std::string grid_file = dir.write("parent_grid.h5");
  const std::string ctl = dir.write("parent.tavcards");
  const std::string derived_ctl = dir.write("parent_grid.tavcards");
  // `more` goes between the water-level and the parent sub-block, since a parent sub-block that
  // comes before them is an error.
  const auto nested = [&](const std::string& parent_lines, const std::string& more) {
    return block("WSE_BEGIN\nWSE_OUTPUT ON\nWSE_END\n" + more + "PARENT_BEGIN\n" + parent_lines + "PARENT_END\n");
  };
  nested("GRID_FILE '" + grid_file + "'\nCONTROL_FILE '" + ctl + "'\nORDER 3\nRELATIVE_START_TIME 2\n", "");
  nested("GRID_FILE '" + grid_file + "'\nWSE_FILE parent_sol.h5 Sim/WSE\nVEL_FILE parent_sol.h5 Sim/Vel\nORDER 1\n",
         "VEL_BEGIN\nORDER 2\nVEL_END\n");
  // Both blocks name the same grid file, so the second one updates the first one's parent instead
  // of adding another.
  ASSERT_EQ(bnd.nparent, 1);
  const PARENT_REC& p = bnd.parentrec(1);
  EXPECT_EQ(p.wse_order, 3);  // the larger of the two blocks' orders
  EXPECT_EQ(p.vel_order, 2);
  // One of the sharing blocks asking for velocities is enough to mark the parent as having them.
  EXPECT_TRUE(p.has_velocity);
  // Files are the second block's: its control file was completed from the grid. It gives no
  // start, so the first block's offset stays.
  EXPECT_EQ(p.ctl_file, derived_ctl);
  EXPECT_EQ(p.wse_path, "Sim/WSE");
  EXPECT_EQ(p.vel_path, "Sim/Vel");
  EXPECT_EQ(p.time_offset, 2.0f);
  EXPECT_EQ(p.start_jday, -999.0);
  // Sharing stops at the parent: the two boundaries stay separate records of different kinds, with
  // their own orders, and both refer to parent 1.
  ASSERT_EQ(bnd.nnestwse, 1);
  ASSERT_EQ(bnd.nnestwsevel, 1);
  EXPECT_EQ(bnd.nestwsebc(1).parent, 1);
  EXPECT_EQ(bnd.nestwsebc(1).tintorder, 3);
  EXPECT_TRUE(bnd.nestwsebc(1).wseout);
  EXPECT_EQ(bnd.nestwsevelbc(1).parent, 1);
  EXPECT_EQ(bnd.nestwsevelbc(1).veltintorder, 2);
}

TEST_F(BoundBlocks, EveryParentBlockCompletesItsFileNames) {
  // The first block's names are completed too, so both blocks share the parent of the derived
  // grid file.
  const std::string ctl = dir.write("parent.tavcards");
  // The grid name is formed from the control file's name, parent.tavcards giving parent_grid.h5.
  // Neither block states it, so finding one parent proves that the name was completed before
  // parents were compared.
  const std::string derived = dir.write("parent_grid.h5");
  for (int i = 0; i < 2; ++i) block("WSE_BEGIN\nWSE_END\nPARENT_BEGIN\nCONTROL_FILE '" + ctl + "'\nPARENT_END\n");
  ASSERT_EQ(bnd.nparent, 1);
  EXPECT_EQ(bnd.parentrec(1).grid_file, derived);
  EXPECT_EQ(bnd.parentrec(1).ctl_file, ctl);
  EXPECT_EQ(bnd.nestwsebc(2).parent, 1);

  // An ADCIRC control file alone: its fort.14 beside it, and a stop when there is none.
  BOUND_DEFAULT();
  const std::string fort15 = dir.write("adc/fort.15"), fort14 = dir.write("adc/fort.14");
  block("WSE_BEGIN\nWSE_END\nPARENT_BEGIN\nCONTROL_FILE '" + fort15 + "'\nPARENT_END\n");
  ASSERT_EQ(bnd.nparent, 1);
  EXPECT_EQ(bnd.parentrec(1).grid_file, fort14);
  // A directory of its own, with no grid file beside the control file, so that completing the name
  // has to fail.
  const std::string lone = dir.write("lone/fort.15");
  BOUND_DEFAULT();
  const Lines stop = lines_of_stop(
      [&] { block("WSE_BEGIN\nWSE_END\nPARENT_BEGIN\nCONTROL_FILE '" + lone + "'\nPARENT_END\n"); });
  // Guards the subtractions below: the size is unsigned, and with fewer than three lines the index
  // would wrap to a huge number. Counting from the end leaves room for lines printed before the
  // error.
  ASSERT_GE(stop.size(), 3u);
  EXPECT_EQ(stop[stop.size() - 3], "ERROR: Could not find Parent Grid File:");
  EXPECT_EQ(stop[stop.size() - 2], dir.path("lone/fort.grd"));
}

// A parent start given in terms of the run's start is resolved once the start date is known.
TEST_F(BoundBlocks, ParentStartAndOffsetAreSettledAfterTheCards) {
  const std::string ctl = dir.write("parent.tavcards");
  dir.write("parent_grid.h5");
  block("WSE_BEGIN\nWSE_END\nPARENT_BEGIN\nCONTROL_FILE '" + ctl + "'\nSTARTING_DATE_TIME 2013-01-15 06:30:00\n"
        "PARENT_END\n");
  // The run starts at 00:30 and the parent at 06:30 on the same day, so the offset, parent start
  // minus run start, is 6 hours. The date is set after the block was read, which is why the
  // settling step is needed.
  DATETIME2JDAY(2013, 1, 15, 0, 30, 0, flow_time.startjday);
  settle_start_date_values();
  EXPECT_EQ(bnd.parentrec(1).time_offset, 6.0f);

  BOUND_DEFAULT();
  block("WSE_BEGIN\nWSE_END\nPARENT_BEGIN\nCONTROL_FILE '" + ctl + "'\nREFERENCE_TIME -3\nPARENT_END\n");
  settle_start_date_values();
  EXPECT_EQ(bnd.parentrec(1).time_offset, -3.0f);
  // The other way round: an offset of -3 hours puts the parent's start 3 / 24 = 0.125 days before
  // the run's.
  EXPECT_NEAR(bnd.parentrec(1).start_jday, flow_time.startjday - 0.125, 1e-9);

  // Either order of the parent's start and the run's: the run starts 2013-02-15 00:00.
  const struct {
    std::string card;
    float offset;
    // The same shift as `offset` but in days: -24 hours is -1, and 6 hours are 0.25. Five minutes
    // past midnight gives -1440 + 5 = -1435 minutes, or -23.916667 hours, a case that would show a
    // date difference rounded too coarsely.
    double start_from_run;  // days
  } cases[] = {
      {"STARTING_DATE_TIME 2013-02-14 00:00:00", -24.0f, -1.0},
      {"STARTING_DATE_TIME 2013-02-14 00:05:00", -23.916667f, -1.0 + 5.0 / 1440.0},
      {"RELATIVE_START_TIME 6", 6.0f, 0.25},
  };
  for (const auto& c : cases) {
    for (const bool run_start_first : {true, false}) {
      BOUND_DEFAULT();
      // Clears the start left by the preceding pass; otherwise the run-start-last order would read
      // the block with the right date already in place and prove nothing.
      flow_time.startjday = 0.0;
      if (run_start_first) DATETIME2JDAY(2013, 2, 15, 0, 0, 0, flow_time.startjday);
      block("WSE_BEGIN\nWSE_END\nPARENT_BEGIN\nCONTROL_FILE '" + ctl + "'\n" + c.card + "\nPARENT_END\n");
      if (!run_start_first) DATETIME2JDAY(2013, 2, 15, 0, 0, 0, flow_time.startjday);
      settle_start_date_values();
      // The offset is a float, and neighbouring floats near 24 lie about 1.9e-6 apart, so 2e-6
      // allows for one step of rounding. The start is held in double and gets a much tighter
      // limit.
      EXPECT_NEAR(bnd.parentrec(1).time_offset, c.offset, 2e-6) << c.card;
      EXPECT_NEAR(bnd.parentrec(1).start_jday - flow_time.startjday, c.start_from_run, 1e-9) << c.card;
    }
  }
}

// The texts are cut off where the stop is expected; the parent after a flux, for one, is refused
// without its end card. Messages are compared letter for letter, in the spelling the program
// prints.
TEST_F(BoundBlocks, BlockErrors) {
  const struct {
    const char* name;
    std::string text;
    Lines expected;
    // Whether the stop is expected to wait for a key. The missing ID card ends without waiting,
    // although its text asks for a key as well.
    bool wait;
  } cases[] = {
      {"flux with velocity", "BOUNDARY_BEGIN\nCELLSTRING ids.bid 1\nFLUX_BEGIN\nVALUE 1\nFLUX_END\nVEL_BEGIN\nVEL_END\n"
                             "BOUNDARY_END\n",
       {"ERROR: Invalid boundary specification", "  Cannot specify both flux and wse/vel conditions",
        "  at the same boundary", "  Press any key to continue."},
       true},
      {"parent after flux", "BOUNDARY_BEGIN\nCELLSTRING ids.bid 1\nFLUX_BEGIN\nVALUE 1\nFLUX_END\nPARENT_BEGIN\n",
       {"ERROR: Founding conflicing boundary specifications",
        " Parent block specification conflicts with the boundary type", " Press any key to continue."},
       true},
      {"parent first", "BOUNDARY_BEGIN\nCELLSTRING ids.bid 1\nPARENT_BEGIN\nPARENT_END\nWSE_BEGIN\nWSE_END\n",
       {"ERROR: Founding conflicing boundary specifications",
        " Parent block specification conflicts with the boundary type", " Press any key to continue."},
       true},
      {"no cell string", "BOUNDARY_BEGIN\nWSE_BEGIN\nWSE_VALUE 1\nWSE_END\nBOUNDARY_END\n",
       {" ERROR: Missing Boundary ID file", " Press any key to continue."}, false},
      {"missing ID file", "BOUNDARY_BEGIN\nNODESTRING mesh.2dm 3\n",
       {"ERROR: Could not find Boundary ID file", dir.path("mesh.2dm"), "Press any key to continue."}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    BOUND_DEFAULT();
    // Starts as the opposite of what is expected, so the check passes only if the stop really set
    // it.
    bool waited = !c.wait;
    EXPECT_EQ(lines_of_stop([&] { cards(c.text); }, &waited), c.expected);
    EXPECT_EQ(waited, c.wait);
  }
}

TEST_F(BoundBlocks, WarningsLetTheBlockGoOn) {
  // Lets the completion of p.tavcards to p_grid.h5 succeed, so that the warning is the one thing
  // the block has to report.
  dir.write("p_grid.h5");
  EXPECT_EQ(block("VEL_BEGIN\nVEL_END\nPARENT_BEGIN\nCONTROL_FILE '" + dir.write("p.tavcards") + "'\nPARENT_END\n"),
            Lines{});
  EXPECT_EQ(console.lines(), Lines{"WARNING: WSE block not specified for nested BC"});
  // The block still yields a record after the warning: the velocity sub-block with a parent gives
  // the nested kind with levels and velocities.
  EXPECT_EQ(bnd.nnestwsevel, 1);
  console.clear();
  EXPECT_EQ(block("TIDAL_DATABASE_BEGIN\nNAME EC2001\nTIDAL_DATABASE_END\n"), Lines{});
  EXPECT_EQ(console.lines(), Lines{"WARNING: WSE block not specified for tidal database BC"});
  // With neither a level nor a velocity sub-block, a database block falls to the kind with levels
  // alone.
  EXPECT_EQ(bnd.ntdbwse, 1);
}

// A block without BOUNDARY_END ends after its 60th line (the lines of its sub-blocks aside): a
// card on line 60 is the block's, one on line 61 is offered to the card loop.
TEST_F(BoundBlocks, BlockWithoutEndStopsAfterSixtyLines) {
  std::string text = "BOUNDARY_BEGIN\nCELLSTRING ids.bid 1\nFLUX_BEGIN\nVALUE 1\nFLUX_END\n";
  for (int line = 3; line <= 59; ++line) text += "! line " + std::to_string(line) + "\n";
  text += "VELOCITY_DAMPING 7\nVELOCITY_DAMPING 5\n";
  for (int line = 62; line <= 70; ++line) text += "! line " + std::to_string(line) + "\n";
  EXPECT_EQ(cards(text), Lines{});
  // Running into the limit ends the block as BOUNDARY_END would: its flux record is still made,
  // and no stop is raised.
  EXPECT_EQ(bnd.nflux, 1);
  EXPECT_EQ(bnd.veldamping, 5.0f);
}

}  // namespace
}  // namespace tav
