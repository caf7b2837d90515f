/*
 * Fills a projection record in three ways: with the LOCAL defaults, with one number in nearly
 * every field, or from the cards of a horizontal or vertical block. Each block reader gives
 * read_block its end words and a callback; the callback receives a keyword, reads the same card
 * again for its value and turns a word into a table position with table_code. Fields without a
 * card keep what they held, so a record needs its starting values before a block is read.
 */
#include "projection/projection.h"

#include <string>

#include "cards/cards.h"
#include "cards/code_table.h"
#include "core/console.h"
#include "core/stop.h"
#include "core/text.h"
#include "core/text_input.h"
#include "grid/grid.h"

namespace tav {

namespace {

// Shared by both block readers; it bounds how far a block without its end card can run into the
// cards that follow.
constexpr int kBlockLines = 10;

// A projection card read again: its first value, a word or a number; false when it cannot be read.
bool card_word_value(TextUnit& unit, std::string& value) {
  // The block callbacks are handed only the keyword, so the value has to come from a second
  // reading of the current card.
  CardReread c = reread_card(unit, CardMode::File);
  c.values.read(value, kCardTextLen);
  return c.values.ok();
}
template <typename T>
bool card_number_value(TextUnit& unit, T& value) {
  CardReread c = reread_card(unit, CardMode::File);
  c.values.read(value);
  // An empty item or a slash counts as unreadable even when the read reports no error; otherwise
  // the caller would carry on with the number it passed in.
  return c.values.ok() && !c.values.last_null() && !c.values.slash_seen();
}

// A vertical word: its first 6 characters must name a table entry, or the run stops.
int vertical_code(TextUnit& unit, const Array1<std::string>& table, const char* what) {
  std::string value;
  card_word_value(unit, value);
  const int code = table_code(table, value, 6);
  if (code < 0) {
    fatal_stop(Channel::Both, {std::string("ERROR: Invalid Input Vertical Coordinate ") + what + ": " + value}, "");
  }
  return code;
}

// The stop of a number that cannot be read, naming the line.
std::string bad_number_line(const TextUnit& unit) {
  // Position 0 means there is no current record to quote, so the line text stays empty.
  return "  Line: " + (unit.position() > 0 ? unit.record(unit.position()) : std::string());
}

}  // namespace

// A record fresh from here counts as not defined, and stays so until both the datum and the system
// have been given other codes.
void PROJ_DEFAULT(PROJECTION_REC& proj) {
  proj.hdatum = 2;
  proj.hsystem = 22;
  proj.hunits = 2;
  proj.vdatum = 9;
  proj.vunits = 2;
  proj.voffset = 0.0f;
}

// The number is not checked against the tables: -1, for example, gives codes of -1 and an offset
// of -1.0.
void PROJ_SETALL(int value, PROJECTION_REC& proj) {
  proj.hdatum = value;
  proj.hsystem = value;
  proj.hunits = value;
  proj.vdatum = value;
  proj.vunits = value;
  proj.voffset = static_cast<float>(value);
}

// Each recognised keyword of a block re-reads its line for the value; other keywords are passed
// over.
void PROJ_HORIZ_BLOCK(TextUnit& unit, PROJECTION_REC& proj) {
  read_block(unit, {"HORIZONTAL_PROJECTION_END", "HORIZ_PROJ_END"}, kBlockLines, [&](const std::string& keyword) {
    // read_block is told only the end words, so a nested begin card arrives here as an ordinary
    // keyword and has to be caught by hand.
    if (keyword_is(keyword, {"HORIZONTAL_PROJECTION_BEGIN", "HORIZ_PROJ_BEGIN"})) {
      fatal_stop(
          Channel::Console,
          {"", "ERROR: Found a horizontal projection block within another ", "       horizontal projection block"},
          "   Check input card file and press any key to continue.");
    }
    if (keyword_is(keyword, {"COORDINATE_DATUM", "HORIZONTAL_DATUM", "DATUM"})) {
      std::string value;
      card_word_value(unit, value);
      // Five characters are enough to tell NAD27, NAD83 and LOCAL apart, and only codes 0 to 2 are
      // accepted.
      const int code = table_code(grid.HDATUM_TABLE, value, 5, 0, 2);
      if (code >= 0) proj.hdatum = code;
    } else if (keyword_is(keyword, {"COORDINATE_SYSTEM", "COORD_SYSTEM", "SYSTEM", "HORIZONTAL_COORDINATE_SYSTEM"})) {
      std::string value;
      card_word_value(unit, value);
      const int code = table_code(grid.HSYSTEM_TABLE, fixlen(value, 40), 0, 0, 22);
      if (code >= 0) proj.hsystem = code;
    } else if (keyword_is(keyword, {"COORDINATE_ZONE", "ZONE"})) {
      int zone = proj.hzone;
      if (!card_number_value(unit, zone))
        fatal_stop(Channel::Both,
                   {"ERROR: Could not read the zone in projection block of " + unit.path(), bad_number_line(unit)});
      proj.hzone = zone;
    } else if (keyword_is(keyword, {"COORDINATE_UNITS", "HORIZONTAL_UNITS", "UNITS"})) {
      std::string value;
      card_word_value(unit, value);
      // Only the codes a projection package understands (0..4) are taken from a card.
      const int code = table_code(grid.HUNITS_TABLE, value, 0, 0, 4);
      if (code >= 0) proj.hunits = code;
    }
  });
}

// DATUM and UNITS are accepted in both kinds of block, so the block a card stands in decides which
// field it sets.
void PROJ_VERT_BLOCK(TextUnit& unit, PROJECTION_REC& proj) {
  read_block(unit, {"VERTICAL_PROJECTION_END", "VERT_PROJ_END"}, kBlockLines, [&](const std::string& keyword) {
    if (keyword_is(keyword, {"VERTICAL_PROJECTION_BEGIN", "VERT_PROJ_BEGIN"})) {
      fatal_stop(Channel::Both,
                 {"ERROR: Found a vertical projection block within another ", "       vertical projection block",
                  "   Check input card file and press any key to continue."},
                 "");
    }
    if (keyword_is(keyword, {"DATUM", "VERTICAL_DATUM"})) {
      proj.vdatum = vertical_code(unit, grid.VDATUM_TABLE, "Datum");
    } else if (keyword_is(keyword, {"UNITS", "VERTICAL_UNITS"})) {
      proj.vunits = vertical_code(unit, grid.VUNITS_TABLE, "Units");
    } else if (keyword_is(keyword, {"OFFSET", "VERTICAL_OFFSET"})) {
      float offset = proj.voffset;
      if (!card_number_value(unit, offset))
        fatal_stop(Channel::Both, {"ERROR: Could not read the vertical offset in projection block of " + unit.path(),
                                   bad_number_line(unit)});
      // The offset is stored as written, with no conversion by vunits, so the UNITS and OFFSET
      // cards may come in either order.
      proj.voffset = offset;
    }
  });
}

}  // namespace tav
