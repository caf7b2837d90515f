// Wind and pressure cards with their aliases, the wind-curve and Oceanweather blocks, and the
// range of every numeric card.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "support/stops.h"
#include "wind_fixture.h"

namespace tav::testing_met {
namespace {

using Refused = std::vector<std::string>;

// One table row: `cards` is the control file text, `check` inspects the globals once it is read,
// and `refused` lists the keywords the reader must hand back, in order. Left out, `refused` is
// empty, so such a row also demands that no card is refused.
struct CardRow {
  const char* what;
  std::string cards;
  std::function<void(const WindTest&)> check;
  Refused refused = {};
};

using WindCards = WindTest;

// Each row starts from defaults, reads its cards, compares the refused keywords and then runs its
// check. Several rows give the same cards in both orders, because cards that write the same field
// depend on which comes last.
TEST_F(WindCards, EachControlFileSetsWhatItsCardsSay) {
  // The lambdas capture this string by value. The expected paths are formed as flowdir + "wind.h5"
  // with nothing between, so it has to end in a separator.
  const std::string flowdir = dir_.dir();
  // The rows for WIND_INPUT_CURVE and ATM_PRESSURE_INPUT_CURVE expect these two names back with
  // the flow directory in front. Only the stored paths are checked, so the content is a dummy.
  write("wind.h5", "x\n");
  write("pres.xys", "x\n");
  // The drag factor multiplies the default 0.4, not the coefficient read before it: 0.5 followed
  // by factor 1.5 gives 0.6, not 0.75. Increments are stored in hours, so 1800 s becomes 0.5, and
  // pressures in millibars, so 101 kPa becomes 1010.
  const std::vector<CardRow> rows = {
      {"frame LAGRANGIAN", "WIND_REFERENCE_FRAME LAGRANGIAN\n", [](const WindTest&) { EXPECT_EQ(wind.windframe, 1); }},
      {"frame EULERIAN by the alias", "WIND_REFERENCE_FRAME LAGRANGIAN\nWIND_RELATIVE_VELOCITY EULERIAN\n",
       [](const WindTest&) { EXPECT_EQ(wind.windframe, 0); }},
      {"drag scale factor", "WIND_DRAG_SCALE_FACTOR 1.5\n",
       [](const WindTest&) { EXPECT_FLOAT_EQ(wind.dragkappa, 0.6f); }},
      {"drag coefficient after the factor", "WIND_DRAG_SCALE_FACTOR 1.5\nWIND_DRAG_COEFFICIENT 0.5\n",
       [](const WindTest&) { EXPECT_EQ(wind.dragkappa, 0.5f); }},
      {"drag factor after the coefficient", "WIND_DRAG_COEFFICIENT 0.5\nWIND_DRAG_SCALE_FACTOR 1.5\n",
       [](const WindTest&) { EXPECT_FLOAT_EQ(wind.dragkappa, 0.6f); }},
      {"time increment in seconds", "WIND_TIME_INCREMENT 3600\n", [](const WindTest&) { EXPECT_EQ(wind.dtwind, 1.0f); }},
      {"time increment in hours", "WIND_PRESSURE_TIME_INCREMENT 1 hrs\n",
       [](const WindTest&) { EXPECT_EQ(wind.dtwind, 1.0f); }},
      {"stress increment alias", "STRESS_PRESSURE_TIME_INCREMENT 1800\n",
       [](const WindTest&) { EXPECT_EQ(wind.dtwind, 0.5f); }},
      {"ambient pressure with a unit word", "AMBIENT_ATM_PRESSURE 101 kpa\n",
       [](const WindTest&) { EXPECT_FLOAT_EQ(wind.patmamb, 1010.0f); }},
      {"ambient pressure in the block: no unit word read",
       "WIND_CURVE_BEGIN\n  AMBIENT_ATM_PRESSURE 1005 kpa\nWIND_CURVE_END\n",
       [](const WindTest&) { EXPECT_EQ(wind.patmamb, 1005.0f); }},
      {"Oceanweather pressure, then a fleet file", "OCEANWEATHER_PRES_FILE owi.pre\nWIND_FLEET_FILE fleet.wnd\n",
       [](const WindTest&) {
         // The fleet card comes last and must switch off the pressure field that the Oceanweather
         // card had switched on.
         EXPECT_FALSE(wind.presfield_on);
         EXPECT_TRUE(wind.windfield_on);
         EXPECT_EQ(wind.WINDFIELD_TYPE, 3);
         EXPECT_EQ(wind.windfile, "fleet.wnd");
       }},
      {"a fleet file, then Oceanweather pressure", "WIND_FLEET_FILE fleet.wnd\nOCEANWEATHER_PRESSURE_FILE owi.pre\n",
       [](const WindTest&) {
         // In the opposite order both fields end up on: the wind stays on from the fleet card
         // while the later pressure card moves the type from 3 to 0.
         EXPECT_TRUE(wind.presfield_on);
         EXPECT_TRUE(wind.windfield_on);
         EXPECT_EQ(wind.WINDFIELD_TYPE, 0);
         EXPECT_EQ(wind.presfile, "owi.pre");
       }},
      {"Oceanweather block: comment, two files and a projection use its four lines",
       "OCEANWEATHER_BEGIN\n"
       "! the storm of the test\n"
       "WIND_FILE storm.win\n"
       "PRESSURE_FILE storm.pre\n"
       "HORIZ_PROJ_BEGIN\n"
       "  DATUM NAD83\n"
       "  SYSTEM GEOGRAPHIC\n"
       "  UNITS DEGREES\n"
       "HORIZ_PROJ_END\n"
       "OCEANWEATHER_END\n",
       [](const WindTest&) {
         // The comment, the two file lines and the whole projection block count as one line each,
         // which makes four. The block is then full, so OCEANWEATHER_END is met as an ordinary
         // card and refused.
         EXPECT_EQ(wind.windfile, "storm.win");
         EXPECT_EQ(wind.presfile, "storm.pre");
         EXPECT_TRUE(wind.windfield_on);
         EXPECT_TRUE(wind.presfield_on);
         EXPECT_EQ(wind.WINDFIELD_TYPE, 0);
         // The projection words are stored as codes: NAD83 as 1, GEOGRAPHIC as 0 and DEGREES as 4.
         EXPECT_EQ(wind.windproj.hdatum, 1);
         EXPECT_EQ(wind.windproj.hsystem, 0);
         EXPECT_EQ(wind.windproj.hunits, 4);
       },
       {"OCEANWEATHER_END"}},
      {"Oceanweather block ended by its end card", "OCEANWEATHER_BEGIN\nPRES_FILE a.pre\nOCEANWEATHER_END\n",
       [](const WindTest&) {
         EXPECT_EQ(wind.presfile, "a.pre");
         // A block that names only a pressure file must leave the wind field off.
         EXPECT_FALSE(wind.windfield_on);
       }},
      {"Oceanweather cards", "OCEANWEATHER_WIND_FILE a.win\nOCEANWEATHER_XY_FILE a.xy\n",
       [](const WindTest&) {
         EXPECT_EQ(wind.windfile, "a.win");
         EXPECT_EQ(wind.windxyfile, "a.xy");
         EXPECT_TRUE(wind.windxyflag);
         EXPECT_TRUE(wind.windfield_on);
         EXPECT_FALSE(wind.presfield_on);
       }},
      {"wind-curve block without a path", "WIND_CURVE_BEGIN\n  STATION_NAME 42040.txt\nWIND_CURVE_END\n",
       [flowdir](const WindTest&) {
         // With no STATION_PATH in the block, the path falls back to the flow directory.
         EXPECT_TRUE(wind.windcurve_on);
         EXPECT_EQ(wind.windfile, "42040.txt");
         EXPECT_EQ(wind.windpath, flowdir);
       }},
      {"wind-curve block with a dataset path alone",
       "WIND_CURVE_BEGIN\n  WIND_FILE Winds/Buoy\n  WIND_FACTOR 1.2\n  ANEMOMETER_HEIGHT 5\nWIND_CURVE_END\n",
       [flowdir](const WindTest&) {
         // No model-parameter file: the path becomes the file, the path the flow directory.
         EXPECT_EQ(wind.windfile, "Winds/Buoy");
         EXPECT_EQ(wind.windpath, flowdir);
         EXPECT_EQ(wind.windfactor, 1.2f);
         EXPECT_EQ(wind.anemheight, 5.0f);
       }},
      {"wind-curve block: station path, frame and drag",
       "WIND_CURVE_BEGIN\n  STATION_NAME 42040\n  STATION_PATH met/\n  WIND_REFERENCE_FRAME LAGRANGIAN\n"
       "  WIND_DRAG_SCALE_FACTOR 2\n  UNKNOWN_WORD 3\nWIND_CURVE_END\n",
       [](const WindTest&) {
         // UNKNOWN_WORD sits inside the block and this row lists no refusals, so an unrecognised
         // word there must be skipped without being reported.
         EXPECT_EQ(wind.windfile, "42040");
         EXPECT_EQ(wind.windpath, "met/");
         EXPECT_EQ(wind.windframe, 1);
         // Factor 2 on the default 0.4 gives 0.8, as with the card outside the block.
         EXPECT_FLOAT_EQ(wind.dragkappa, 0.8f);
       }},
      {"wind-curve block ends after 15 lines",
       [] {
         // The fifteen comment lines use up the block. STATION_NAME is the sixteenth line, so it
         // and the end card are read as ordinary cards, refused, and windfile stays empty.
         std::string s = "WIND_CURVE_BEGIN\n";
         for (int i = 0; i < 15; ++i) s += "! line\n";
         return s + "STATION_NAME late\nWIND_CURVE_END\n";
       }(),
       [](const WindTest&) { EXPECT_EQ(wind.windfile, ""); },
       {"STATION_NAME", "WIND_CURVE_END"}},
      {"dataset card", "WIND_INPUT_CURVE wind.h5 Winds/Buoy\n",
       [flowdir](const WindTest&) {
         EXPECT_TRUE(wind.windcurve_on);
         EXPECT_EQ(wind.windfile, flowdir + "wind.h5");
         EXPECT_EQ(wind.windpath, "Winds/Buoy");
       }},
      {"speed and direction from one OLVA file", "WIND_SPEED_CURVE w.h5 Winds/A\nWIND_DIRECTION_CURVE w.h5 Winds/A\n",
       [](const WindTest&) {
         // For a single OLVA file, windfile holds the file and windpath the group inside it.
         EXPECT_TRUE(wind.windcurve_on);
         EXPECT_EQ(wind.windfile, "w.h5");
         EXPECT_EQ(wind.windpath, "Winds/A");
       }},
      {"speed and direction from two XY series", "WIND_SPEED_CURVE speed.xys\nWIND_DIRECTION_CURVE dir.xys\n",
       [](const WindTest&) {
         // With two XY series the same pair of fields changes meaning: windfile is the speed file
         // and windpath the direction file, not a directory.
         EXPECT_EQ(wind.windfile, "speed.xys");
         EXPECT_EQ(wind.windpath, "dir.xys");
       }},
      {"pressure curve", "ATM_PRESSURE_INPUT_CURVE pres.xys\n",
       [flowdir](const WindTest&) {
         EXPECT_TRUE(wind.prescurve_on);
         EXPECT_EQ(wind.presfile, flowdir + "pres.xys");
       }},
      {"pressure curve and Oceanweather pressure share presfile: the later decides",
       "ATM_PRESSURE_INPUT_CURVE pres.xys\nOCEANWEATHER_PRES_FILE owi.pre\n",
       [](const WindTest&) { EXPECT_EQ(wind.presfile, "owi.pre"); }},
      {"factors and height", "WIND_VELOCITY_FACTOR 0.9\nANEMOMETER_HEIGHT 16.4 ft\n",
       [](const WindTest&) {
         // The factor is stored as read, so it is compared exactly. The height is converted from
         // feet, 16.4 x 0.3048 = 4.99872 m, and needs a tolerance.
         EXPECT_EQ(wind.windfactor, 0.9f);
         EXPECT_NEAR(wind.anemheight, 4.99872f, 1e-5f);
       }},
      {"single files", "WIND_AND_PRESSURE_FILE met.dat\n",
       [](const WindTest&) {
         EXPECT_EQ(wind.WINDFIELD_TYPE, 6);
         EXPECT_TRUE(wind.windfield_on && wind.presfield_on);
       }},
      {"stress file", "STRESS_PRESSURE_SINGLE_FILE stress.dat\nWIND_PRES_XY_FILE grid.xy\n",
       [](const WindTest&) {
         // A single stress file is type 7, against type 6 for wind and pressure; both switch on
         // the two fields together.
         EXPECT_EQ(wind.WINDFIELD_TYPE, 7);
         EXPECT_EQ(wind.windfile, "stress.dat");
         EXPECT_EQ(wind.windxyfile, "grid.xy");
         EXPECT_TRUE(wind.windxyflag && wind.windfield_on && wind.presfield_on);
       }},
      {"met grid", "WIND_GRID_PARAMETERS 3 4 30.5 -80.25 0.5 0.25\n",
       [](const WindTest&) {
         // The card gives rows before columns and y before x, for the origin as well as the
         // spacing. All six numbers differ, so any swapped pair would show.
         EXPECT_EQ(wind.nrowwind, 3);
         EXPECT_EQ(wind.ncolwind, 4);
         EXPECT_EQ(wind.ywind0, 30.5f);
         EXPECT_EQ(wind.xwind0, -80.25f);
         EXPECT_EQ(wind.dywind, 0.5f);
         EXPECT_EQ(wind.dxwind, 0.25f);
       }},
      {"wind output list", "WIND_OUT_TIMES_LIST 2\n",
       [](const WindTest&) { EXPECT_EQ(output.group(GROUP_WIND).list_no, 2); }},
      {"not wind cards", "WIND_CURVE_END\nWIND_VELOCITY_OUTPUT ON\n", [](const WindTest&) {},
       {"WIND_CURVE_END", "WIND_VELOCITY_OUTPUT"}},
  };
  for (const CardRow& r : rows) {
    SCOPED_TRACE(r.what);
    // `wind` is global and a card changes only its own fields, so without this reset a row would
    // inherit values from the row before it.
    WIND_DEFAULT();
    // WIND_OUT_TIMES_LIST writes to `output`, not to `wind`, so it needs a reset of its own.
    output = OUTPUT_SETTINGS{};
    support::ConsoleCapture quiet;
    // The comparison covers both content and order of the refused keywords. It also does the
    // reading, so it has to come before the check.
    EXPECT_EQ(cards(r.cards), r.refused);
    r.check(*this);
  }
}

TEST_F(WindCards, DefaultsAreThoseOfTheRecord) {
  // Three fields are changed first, the projection among them, so that the reset has something to
  // undo.
  wind.windframe = 1;
  wind.windfile = "x";
  wind.windproj.hdatum = 1;
  WIND_DEFAULT();
  const WIND_DATA& w = wind;
  EXPECT_EQ(w.windframe, 0);
  EXPECT_EQ(w.windfile, "");
  EXPECT_EQ(w.rhoratio, 0.0012f);
  EXPECT_EQ(w.dragkappa, 0.4f);
  EXPECT_EQ(w.patmamb, 1010.0f);
  EXPECT_EQ(w.anemheight, 10.0f);
  EXPECT_EQ(w.iwindcurve, 1);
  EXPECT_EQ(w.twind1, -1.0f);
  EXPECT_EQ(w.presmax, 1050.0f);
  PROJECTION_REC local;
  PROJ_DEFAULT(local);
  // The reset projection must equal what PROJ_DEFAULT gives, and the next check asks the same of a
  // freshly built WIND_DATA, so the two ways of getting defaults cannot drift apart.
  EXPECT_EQ(w.windproj, local);
  EXPECT_EQ(WIND_DATA{}.windproj, local);
}

// Every numeric card stops outside what it can mean, naming the card; NaN and infinity always.
TEST_F(WindCards, ValuesOutsideTheirRangeStop) {
  // Each pair is the card text and the keyword the error must name. Limits apply after unit
  // conversion: 101 pa is 1.01 mb and stops. Inside the wind-curve block the unit word is not
  // read, so 101 kpa counts as 101 mb and stops too, although the same card outside the block
  // gives a valid 1010. An error inside a block names the inner card.
  const std::vector<std::pair<std::string, std::string>> rows = {
      {"ANEMOMETER_HEIGHT 0", "ANEMOMETER_HEIGHT"},
      {"ANEMOMETER_HEIGHT -3 ft", "ANEMOMETER_HEIGHT"},
      {"WIND_FACTOR -1", "WIND_FACTOR"},
      {"WIND_VELOCITY_FACTOR nan", "WIND_VELOCITY_FACTOR"},
      {"WIND_DRAG_COEFFICIENT -0.4", "WIND_DRAG_COEFFICIENT"},
      {"WIND_DRAG_SCALE_FACTOR inf", "WIND_DRAG_SCALE_FACTOR"},
      {"AMBIENT_ATM_PRESSURE 2000", "AMBIENT_ATM_PRESSURE"},
      {"AMBIENT_ATM_PRESSURE 101 pa", "AMBIENT_ATM_PRESSURE"},
      {"WIND_TIME_INCREMENT 0", "WIND_TIME_INCREMENT"},
      {"WIND_GRID_PARAMETERS 0 4 30.5 -80.25 0.5 0.25", "WIND_GRID_PARAMETERS"},
      {"WIND_GRID_PARAMETERS 3 4 30.5 -80.25 -0.5 0.25", "WIND_GRID_PARAMETERS"},
      {"WIND_GRID_PARAMETERS 3 4 nan -80.25 0.5 0.25", "WIND_GRID_PARAMETERS"},
      {"WIND_OUT_TIMES_LIST 5", "WIND_OUT_TIMES_LIST"},
      {"WIND_CURVE_BEGIN\n  WIND_FACTOR -2\nWIND_CURVE_END", "WIND_FACTOR"},
      {"WIND_CURVE_BEGIN\n  AMBIENT_ATM_PRESSURE 101 kpa\nWIND_CURVE_END", "AMBIENT_ATM_PRESSURE"},
      // The frame's words begin with three capitals: lower case is no frame (it was Eulerian).
      {"WIND_REFERENCE_FRAME lagrangian", "WIND_REFERENCE_FRAME"},
      {"WIND_RELATIVE_VELOCITY ON", "WIND_RELATIVE_VELOCITY"},
  };
  for (const auto& [text, keyword] : rows) {
    SCOPED_TRACE(text);
    WIND_DEFAULT();
    const auto lines = support::lines_of_stop([&] { cards(text + "\n"); });
    // An assertion rather than an expectation, because lines[0] below would be read out of bounds
    // on an empty list.
    ASSERT_FALSE(lines.empty());
    // rfind with position 0 can match only at the start, so this is a prefix test and leaves the
    // wording after the colon free.
    EXPECT_EQ(lines[0].rfind("ERROR: Invalid value for card " + keyword + ": ", 0), 0u) << lines[0];
  }
}

// Five values are given where six are needed. A missing value has its own message, distinct from
// the one for a value out of range, and it names the alias as written in the file.
TEST_F(WindCards, GridParametersMissingAValueStop) {
  const auto lines = support::lines_of_stop([&] { cards("WIND_PRESSURE_GRID_PARAM 3 4 30.5 -80.25 0.5\n"); });
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines[0], "ERROR: Could not read the value of card WIND_PRESSURE_GRID_PARAM");
}

}  // namespace
}  // namespace tav::testing_met
