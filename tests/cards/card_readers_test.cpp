/*
 * Checks the readers that take one control-file card apart: numbers with units, ON/OFF switches,
 * dataset references, dates and times, and boundary IDs. Each test puts its text in the control
 * file with control_file, which leaves the first line as the current card, then calls the reader
 * and compares its outputs. Depending on the reader, the status, the console lines and the
 * position in unit 77 are compared too. Input that ends the run is read inside lines_of_stop,
 * which hands back the printed lines. Output variables start with values that differ from the
 * expected ones where an untouched variable must be told from a written one.
 */
#include "cards/card_readers.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "cards/bound_id_parse.h"
#include "support/cards.h"
#include "support/console.h"
#include "support/scratch.h"
#include "support/stops.h"

namespace tav {
namespace {

using support::ConsoleCapture;
using support::control_file;
using support::lines_of_stop;
using support::ScratchDir;
using Lines = std::vector<std::string>;

// ---------------------------------------------------------------------------------------------
// CARD_SCALAR

TEST(CardScalar, ValuesAndUnitWords) {
  // defunit is the unit assumed when the card names none, intunit the unit the result is stored
  // in. RAMP_DURATION 1 is read as 1 day and stored as 24 hrs; 1.5d0 h, with a Fortran exponent,
  // becomes 1.5 * 3600 = 5400 sec; 68 F becomes (68 - 32) * 5 / 9 = 20 C.
  struct Case {
    const char* card;
    const char* defunit;
    const char* intunit;
    float previous;
    float expected;
  } cases[] = {
      {"HYDRO_TIMESTEP 60", "sec", "sec", 0.0f, 60.0f},
      {"HYDRO_TIMESTEP 1 min", "sec", "sec", 0.0f, 60.0f},
      {"HYDRO_TIMESTEP  1  MIN ", "sec", "sec", 0.0f, 60.0f},
      {"HYDRO_TIMESTEP 60 ! a comment", "sec", "sec", 0.0f, 60.0f},
      {"HYDRO_TIMESTEP 60 #note", "sec", "sec", 0.0f, 60.0f},
      {"HYDRO_TIMESTEP,1,min", "sec", "sec", 0.0f, 60.0f},
      {"RAMP_DURATION 1", "days", "hrs", 0.0f, 24.0f},
      {"RAMP_DURATION 12 hrs", "days", "hrs", 0.0f, 12.0f},
      {"STEERING_INTERVAL 3", "hrs", "sec", 0.0f, 10800.0f},
      {"STEERING_INTERVAL 1.5d0 h", "hrs", "sec", 0.0f, 5400.0f},
      {"WATER_TEMPERATURE 68 F", "C", "C", 0.0f, 20.0f},
      {"AMBIENT_ATM_PRESSURE 29.92 inHg", "mb", "mb", 0.0f, 1013.21f},
  };
  for (const auto& c : cases) {
    control_file(std::string(c.card) + "\nNEXT_CARD 5\n");
    float v = c.previous;
    int status = 99;
    ConsoleCapture con;
    CARD_SCALAR(77, c.defunit, c.intunit, v, status);
    // The tolerance is relative above 1 and absolute below it: for 1013.21 it is about 0.01,
    // enough for the rounded pressure value.
    EXPECT_NEAR(v, c.expected, 1e-5f * std::max(1.0f, c.expected)) << c.card;
    EXPECT_TRUE(con.lines().empty()) << c.card;
    // Line mode never touches the next line.
    EXPECT_EQ(fortran_unit(77).position(), 1) << c.card;
  }
}

TEST(CardScalar, StatusOfTheRead) {
  // Status 0 needs both a value and a unit word. A card with a value but no unit gives -1 although
  // the value is taken, so a caller cannot read a nonzero status as a failed card.
  struct Case {
    const char* card;
    int status;
  } cases[] = {{"KEY 1 min", 0}, {"KEY 1", -1}, {"KEY", -1}, {"KEY abc", 5010}};
  for (const auto& c : cases) {
    control_file(c.card);
    float v = 0.0f;
    int status = 99;
    ConsoleCapture con;
    CARD_SCALAR(77, "sec", "sec", v, status);
    EXPECT_EQ(status, c.status) << c.card;
  }
}

// A value that cannot be read keeps the variable's previous content, in every unit: converting
// it again from the default unit would turn 12 h into 288 h. (A number that is not finite is no
// such value: it stops the run, see CardRange in cards_test.cpp.)
TEST(CardScalar, UnreadableValueLeavesTheVariable) {
  for (const char* card : {"RAMP_DURATION twelve", "RAMP_DURATION", "RAMP_DURATION ,", "RAMP_DURATION /",
                           "RAMP_DURATION 'x'"}) {
    // The good card comes first so that the variable holds a real earlier value, 12, before the
    // bad card is read.
    control_file(std::string("RAMP_DURATION 12 hrs\n") + card + "\n");
    float ramp = 0.0f;
    int status = 0;
    ConsoleCapture con;
    CARD_SCALAR(77, "days", "hrs", ramp, status);
    ASSERT_EQ(ramp, 12.0f);
    std::string rec;
    fortran_unit(77).read_record(rec);  // the card loop moves on to the bad card
    CARD_SCALAR(77, "days", "hrs", ramp, status);
    EXPECT_EQ(ramp, 12.0f) << card;
    // The capture spans both reads, so this also shows that the good card printed nothing.
    EXPECT_EQ(con.lines(), (Lines{"WARNING: Could not read TAV-Flow Control file card", "RAMP_DURATION"})) << card;
  }
}

TEST(CardScalar, OnlyTheFirst200ColumnsAreRead) {
  std::string card = "KEY";
  card.resize(199, ' ');
  control_file(card + " 5 min\n");  // the value begins in column 201
  float v = 7.0f;
  int status = 0;
  ConsoleCapture con;
  CARD_SCALAR(77, "sec", "sec", v, status);
  // The reader sees a blank rest of the card, treats it as a missing value and keeps the earlier
  // 7.
  EXPECT_EQ(v, 7.0f);
  EXPECT_EQ(status, -1);

  card.resize(197, ' ');
  control_file(card + " 5 min\n");  // value in columns 199-200; the unit word is cut off
  CARD_SCALAR(77, "sec", "sec", v, status);
  // With min cut off, the default unit sec applies and the result is 5; had the word been seen, it
  // would be 300.
  EXPECT_EQ(v, 5.0f);
}

TEST(CardScalar, UnitErrorsStopTheRun) {
  float dt = 30.0f;
  int status = 0;
  // m is a known unit of another kind than sec, while secs further down is not known at all. The
  // two lead to different reports after the same first line, and in the first case dt must keep
  // its 30.
  control_file("HYDRO_TIMESTEP 1 m\n");
  bool waited = false;
  // The card is named first, then the conversion's own report.
  EXPECT_EQ(lines_of_stop([&] { CARD_SCALAR(77, "sec", "sec", dt, status); }, &waited),
            (Lines{"ERROR: Could not convert the value of card HYDRO_TIMESTEP from m to sec",
                   "ERROR: To and From Units do not match", " To Units: sec", " From Units: m",
                   " Press any key to continue"}));
  EXPECT_TRUE(waited);
  EXPECT_EQ(dt, 30.0f);

  control_file("HYDRO_TIMESTEP 1 secs\n");
  EXPECT_EQ(lines_of_stop([&] { CARD_SCALAR(77, "sec", "sec", dt, status); }),
            (Lines{"ERROR: Could not convert the value of card HYDRO_TIMESTEP from secs to sec",
                   "ERROR: Unit Conversion error", " Unknown unit type: secs", " Press any key to continue."}));

  // A long speed word cut to 10 characters becomes the length word it begins with.
  float w = 0.0f;
  control_file("SEDIMENT_FALL_VELOCITY 2 millimeter/second\n");
  // Index 3 is the From Units line of the mismatch report, after the card's line, the mismatch
  // line and To Units. The cut word is a length, so it cannot be converted to m/s.
  EXPECT_EQ(lines_of_stop([&] { CARD_SCALAR(77, "m/s", "m/s", w, status); })[3], " From Units: millimeter");
}

// ---------------------------------------------------------------------------------------------
// CARD_BOOLEAN

TEST(CardBoolean, OnAndOffWords) {
  // Only the beginning of the word counts, so ONLY is ON and OFFSET is OFF, but case matters: On
  // and on are refused with -2. A refused or missing value leaves the variable as it was. For the
  // accepted words, previous is the opposite of expected, so an untouched variable would fail.
  struct Case {
    const char* card;
    bool previous;
    bool expected;
    int status;
    Lines lines;
  } cases[] = {
      {"WATER_PONDING ON", false, true, 0, {}},
      {"WATER_PONDING OFF", true, false, 0, {}},
      {"WATER_PONDING ONLY", false, true, 0, {}},
      {"WATER_PONDING OFFSET", true, false, 0, {}},
      {"WATER_PONDING 'ON'  ! comment", false, true, 0, {}},
      {"WATER_PONDING On", false, false, -2,
       {"WARNING: Invalid value for card", "WATER_PONDING", "Value must be either ON or OFF"}},
      {"WATER_PONDING on", true, true, -2,
       {"WARNING: Invalid value for card", "WATER_PONDING", "Value must be either ON or OFF"}},
      {"WATER_PONDING", true, true, -1, {"WARNING: Could not read TAV-Flow Control file card", "WATER_PONDING"}},
  };
  for (const auto& c : cases) {
    // The card is the only line, so a missing value meets the end of the file and gives -1; with a
    // line after it the read would go on there, as the next test shows.
    control_file(c.card);
    bool v = c.previous;
    int status = 99;
    ConsoleCapture con;
    CARD_BOOLEAN(77, v, status);
    EXPECT_EQ(v, c.expected) << c.card;
    EXPECT_EQ(status, c.status) << c.card;
    EXPECT_EQ(con.lines(), c.lines) << c.card;
  }
}

TEST(CardBoolean, MissingValueConsumesTheNextLine) {
  // The read looks for its value on the following line when the card has none. OFF_THE_NEXT_CARD
  // begins with OFF, so it counts as OFF and turns the variable from true to false, and that line
  // is used up as a value.
  TextUnit& u = control_file("DEBUG_MODE\nOFF_THE_NEXT_CARD 1\nHYDRO_TIMESTEP 60\n");
  bool v = true;
  int status = 99;
  CARD_BOOLEAN(77, v, status);
  EXPECT_FALSE(v);
  EXPECT_EQ(status, 0);
  std::string rec;
  ASSERT_TRUE(u.read_record(rec));
  EXPECT_EQ(rec, "HYDRO_TIMESTEP 60");  // the card loop goes on after the consumed line
}

// ---------------------------------------------------------------------------------------------
// CARD_DATASET

TEST(CardDataset, ItemWithoutExtensionIsAPathInTheDefaultFile) {
  control_file("MANNINGS_N_DATASET Datasets/Mannings\n");
  std::string file = "old", path = "old";
  // The item has no extension, so it is taken as a dataset path and the file is the default given
  // in the second argument. Both strings start as old to show that both are replaced.
  CARD_DATASET(77, "/nowhere/bay_grid.h5", "/nowhere/", file, path);
  EXPECT_EQ(file, "/nowhere/bay_grid.h5");  // no existence test
  EXPECT_EQ(path, "Datasets/Mannings");
}

TEST(CardDataset, FilesAreLookedForInTheFlowDirectory) {
  ScratchDir d("dataset");
  d.write("curve.xys");
  d.write("grids/bay_grid.h5");
  const std::string absolute = d.write("abs.tsd");

  struct Case {
    std::string card;
    std::string file;
    std::string path;
  } cases[] = {
      // a series file that exists only in the flow directory; the dataset path is left alone
      {"BC_CURVE curve.xys", d.dir() + "curve.xys", "unchanged"},
      // an absolute path is quoted: a slash where an item begins ends the list
      {"BC_CURVE '" + absolute + "'", absolute, "unchanged"},
      // an h5 file is followed by its dataset path; an unquoted path keeps its slashes
      {"BATHYMETRY grids/bay_grid.h5 Datasets/Depth", d.dir() + "grids/bay_grid.h5", "Datasets/Depth"},
      {"BATHYMETRY 'grids/bay_grid.h5', \"Data sets/Depth\"", d.dir() + "grids/bay_grid.h5", "Data sets/Depth"},
  };
  for (const auto& c : cases) {
    control_file(c.card + "\nNEXT 1\n");
    // path starts as unchanged because a series file has no dataset path and the reader must then
    // leave the caller's string alone. default.h5 must not appear in any result, since each card
    // names its own file.
    std::string file, path = "unchanged";
    CARD_DATASET(77, "default.h5", d.dir(), file, path);
    EXPECT_EQ(file, c.file) << c.card;
    EXPECT_EQ(path, c.path) << c.card;
    EXPECT_EQ(fortran_unit(77).position(), 1) << c.card;
  }
}

TEST(CardDataset, MissingFileStopsWithTheCompletedName) {
  ScratchDir d("dataset_missing");
  // Sends the diagnostic log to the scratch directory so that its content can be compared with the
  // console lines.
  diag_set_path(d.dir() + "TAV_DIAG.txt");
  control_file("BC_CURVE missing.xys\n");
  std::string file, path;
  const Lines expected{"ERROR: Could not find file " + d.dir() + "missing.xys", "BC_CURVE",
                       "  Press any key to continue."};
  EXPECT_EQ(lines_of_stop([&] { CARD_DATASET(77, "x.h5", d.dir(), file, path); }), expected);
  std::ifstream log(d.dir() + "TAV_DIAG.txt");
  std::stringstream s;
  s << log.rdbuf();
  // The log holds the first two lines only; the prompt to press a key goes to the console alone.
  EXPECT_EQ(s.str(), expected[0] + "\n" + expected[1] + "\n");
  diag_set_path("");
}

TEST(CardDataset, UnreadableCardStops) {
  std::string file, path;
  // The first card has no item, the second names an h5 file without the dataset path that must
  // follow it. No grid.h5 is created here, yet the read error is reported, so the missing path is
  // noticed before the file is looked for.
  for (const char* text : {"BC_CURVE\n", "BATHYMETRY grid.h5\n"}) {
    control_file(text);
    const Lines lines = lines_of_stop([&] { CARD_DATASET(77, "x.h5", "", file, path); });
    ASSERT_EQ(lines.size(), 3u) << text;
    EXPECT_EQ(lines[0], "ERROR: Could not read dataset card ");
    EXPECT_EQ(lines[2], "  Press any key to continue.");
  }
}

// ---------------------------------------------------------------------------------------------
// CARD_DATETIME

TEST(CardDatetime, FixedColumnsAroundTheSeparators) {
  // The fields are cut at fixed widths around the dashes and colons, so a one-digit month or hour
  // may be padded with a blank. Missing seconds become 0, and hour 24 is accepted.
  struct Case {
    const char* card;
    int expected[6];
  } cases[] = {
      {"STARTING_DATE_TIME 2012-01-05 13:30:00", {2012, 1, 5, 13, 30, 0}},
      {"STARTING_DATE_TIME 2012-1 -5  7: 0: 0", {2012, 1, 5, 7, 0, 0}},
      {"START_DATE_TIME   1999-12-31   23:59:59   ! end of century", {1999, 12, 31, 23, 59, 59}},
      {"INITIAL_CONDITION_DATE_TIME 2013-11-07 10:20", {2013, 11, 7, 10, 20, 0}},
      {"STARTING_DATE_TIME 2000-02-29 00:00:00", {2000, 2, 29, 0, 0, 0}},  // leap days
      {"STARTING_DATE_TIME 2012-02-29 24:00:00", {2012, 2, 29, 24, 0, 0}},
  };
  for (const auto& c : cases) {
    control_file(c.card);
    // Filled with -1 because 0 is a valid hour, minute or second and would hide an item that was
    // never set.
    int v[6] = {-1, -1, -1, -1, -1, -1};
    CARD_DATETIME(77, v[0], v[1], v[2], v[3], v[4], v[5]);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(v[i], c.expected[i]) << c.card << " item " << i;
  }
}

// An unreadable date or time, or one the calendar does not hold, stops at once naming the card.
TEST(CardDatetime, UnreadableOrImpossibleDateOrTimeStopsAtOnce) {
  // Text that is no date or time gives Could not read; numbers outside the calendar or clock give
  // Invalid. The date is handled first, so a time error implies a good date. 1900 is no leap year,
  // being divisible by 100 but not by 400, while 2000 above is. Invalid values are printed as
  // numbers without leading zeros (2011-2-29), but a field too long for its columns is echoed as
  // written.
  struct Case {
    const char* card;
    const char* error;
  } cases[] = {
      {"STARTING_DATE_TIME 2012/01/05 13:30:00", "ERROR: Could not read date on card STARTING_DATE_TIME"},
      {"STARTING_DATE_TIME 2012-0a-05 13:30:00", "ERROR: Could not read date on card STARTING_DATE_TIME"},
      {"A 1-01-05 13:30:00", "ERROR: Could not read date on card A"},  // the slice would begin before the line
      {"-2012 13:30:00", "ERROR: Could not read date on card -2012"},
      {"STARTING_DATE_TIME 2012-01-05", "ERROR: Could not read time on card STARTING_DATE_TIME"},
      {"STARTING_DATE_TIME 2012-01-05 1a:30:00", "ERROR: Could not read time on card STARTING_DATE_TIME"},
      {":30 2012-01-05", "ERROR: Could not read time on card :30"},
      {"STARTING_DATE_TIME 9999-99-99 13:30:00", "ERROR: Invalid date 9999-99-99 on card STARTING_DATE_TIME"},
      {"STARTING_DATE_TIME 2011-02-29 13:30:00", "ERROR: Invalid date 2011-2-29 on card STARTING_DATE_TIME"},
      {"STARTING_DATE_TIME 1900-02-29 13:30:00", "ERROR: Invalid date 1900-2-29 on card STARTING_DATE_TIME"},
      {"STARTING_DATE_TIME 2012-04-31 13:30:00", "ERROR: Invalid date 2012-4-31 on card STARTING_DATE_TIME"},
      {"STARTING_DATE_TIME 0000-01-05 13:30:00", "ERROR: Invalid date 0-1-5 on card STARTING_DATE_TIME"},
      {"STARTING_DATE_TIME 2012-01-05 25:00:00", "ERROR: Invalid time 25:0:0 on card STARTING_DATE_TIME"},
      {"STARTING_DATE_TIME 2012-01-05 13:60:00", "ERROR: Invalid time 13:60:0 on card STARTING_DATE_TIME"},
      {"STARTING_DATE_TIME 2012-01-05 -1:30:00", "ERROR: Invalid time -1:30:0 on card STARTING_DATE_TIME"},
      // Fields longer than their columns: the columns alone would read year 3647 and hour 13.
      {"STARTING_DATE_TIME 2147483647-01-01 00:00:00",
       "ERROR: Invalid date 2147483647-01-01 on card STARTING_DATE_TIME"},
      {"STARTING_DATE_TIME 2012-01-05 113:30:00", "ERROR: Invalid time 113:30:00 on card STARTING_DATE_TIME"},
  };
  for (const auto& c : cases) {
    control_file(c.card);
    int v[6] = {};
    // Starts as true so that the check below proves this stop does not wait for a key, unlike
    // those of the other readers here.
    bool waited = true;
    EXPECT_EQ(lines_of_stop([&] { CARD_DATETIME(77, v[0], v[1], v[2], v[3], v[4], v[5]); }, &waited),
              (Lines{c.error, ""}))
        << c.card;
    EXPECT_FALSE(waited) << c.card;
  }
}

// ---------------------------------------------------------------------------------------------
// CARD_BOUNDARY_ID and BOUND_ID_PARSE

TEST(CardBoundaryId, IdByFileType) {
  ScratchDir d("bid");
  for (const char* f : {"bay.h5", "bay.2dm", "bay.bid", "CAPS.BID"}) d.write(f);
  // For an h5 file the text after the name is a path, and the ID is taken from its end as in
  // BOUND_ID_PARSE, 1 when it has no mark. For 2dm and bid files the text is the number itself.
  // The extension is matched in either case, as CAPS.BID shows.
  struct Case {
    std::string card;
    std::string file;
    std::string idtext;
    int id;
  } cases[] = {
      {"CELLSTRING bay.h5 'Boundaries/North #2'", d.dir() + "bay.h5", "Boundaries/North #2", 2},
      {"CELLSTRING bay.h5 Arc(4)", d.dir() + "bay.h5", "Arc(4)", 4},
      {"CELLSTRING bay.h5 Boundaries/North", d.dir() + "bay.h5", "Boundaries/North", 1},
      {"NODESTRING bay.2dm 3", d.dir() + "bay.2dm", "3", 3},
      {"WSE_CELLSTRING bay.bid 12", d.dir() + "bay.bid", "12", 12},
      {"WSE_CELLSTRING CAPS.BID 5", d.dir() + "CAPS.BID", "5", 5},
      {"WSE_CELLSTRING \"" + d.dir() + "bay.bid\" 7", d.dir() + "bay.bid", "7", 7},
  };
  for (const auto& c : cases) {
    control_file(c.card);
    std::string file, idtext;
    int id = -1;
    // Takes no unit number, unlike the other readers; it reads the card that control_file has just
    // set up.
    CARD_BOUNDARY_ID(d.dir(), file, idtext, id);
    EXPECT_EQ(file, c.file) << c.card;
    EXPECT_EQ(idtext, c.idtext) << c.card;
    EXPECT_EQ(id, c.id) << c.card;
  }
}

TEST(CardBoundaryId, ErrorsStopTheRun) {
  ScratchDir d("bid_err");
  // bay.txt exists, so the first case fails for its extension and not for a missing file. bay.bid
  // exists so that the last two cases get as far as the ID.
  d.write("bay.txt");
  d.write("bay.bid");
  struct Case {
    std::string card;
    Lines lines;
  } cases[] = {
      {"CELLSTRING bay.txt 1",
       {"ERROR: Unsupported Boundary ID File type", "  File must be *.h5, *.2dm, or *.bid",
        "  Press any key to continue"}},
      {"CELLSTRING gone.bid 1",
       {"ERROR: Could not find Boundary ID file", d.dir() + "gone.bid", "Press any key to continue."}},
      // a file with a directory part is not looked for in the flow directory
      {"CELLSTRING sub/bay.bid 1",
       {"ERROR: Could not find Boundary ID file", "sub/bay.bid", "Press any key to continue."}},
      {"CELLSTRING bay.bid north",
       {"ERROR: Invalid boundary ID: north", "CELLSTRING", "  Press any key to continue."}},
      {"CELLSTRING bay.bid",
       {"ERROR: Could not read boundary ID card", "CELLSTRING", "  Press any key to continue."}},
  };
  for (const auto& c : cases) {
    control_file(c.card);
    std::string file, idtext;
    int id = 0;
    EXPECT_EQ(lines_of_stop([&] { CARD_BOUNDARY_ID(d.dir(), file, idtext, id); }), c.lines) << c.card;
  }
}

TEST(BoundIdParse, ScansBackFromTheEnd) {
  // The scan goes from the end to the first mark that decides. A # gives the number after it, a
  // closed pair of brackets the number inside, a slash or the start of the text gives 1. In Arc
  // (2) #4 the # is met first, hence 4; in Cell strings/(3) the brackets come before the slash,
  // hence 3. Blanks around the number are ignored.
  struct Case {
    const char* cellstring;
    int id;
  } cases[] = {
      {"", 1},
      {"Boundaries/North", 1},
      {"Boundaries/North #2", 2},
      {"Boundaries/North# 14 ", 14},
      {"Arc (5)", 5},
      {"Arc(3)/sub", 1},          // the slash comes first from the end
      {"Arc(7", 1},               // a "(" without ")" is passed over
      {"#9 Arc(6)", 6},           // the last mark wins
      {"Arc (2) #4", 4},
      {"Cell strings/(3)", 3},
  };
  for (const auto& c : cases) {
    int id = -1;
    BOUND_ID_PARSE(c.cellstring, id);
    EXPECT_EQ(id, c.id) << c.cellstring;
  }
  int id = 0;
  // A # without a readable number stops the run; the default of 1 is only for text that has no
  // mark.
  EXPECT_EQ(lines_of_stop([&] { BOUND_ID_PARSE("North #two", id); })[0],
            "ERROR: Could not read the boundary ID from: North #two");
  EXPECT_EQ(lines_of_stop([&] { BOUND_ID_PARSE("North #", id); })[0],
            "ERROR: Could not read the boundary ID from: North #");
}

}  // namespace
}  // namespace tav
