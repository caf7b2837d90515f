#include "projection/projection.h"

#include <string>

#include "core/console.h"
#include "core/stop.h"
#include "core/text.h"
#include "core/text_input.h"
#include "grid/grid.h"
#include "run/card_loop.h"

namespace tav {

namespace {

constexpr int kBlockLines = 10;

// The next line's keyword; false when the file ends or cannot be read (which ends a block).
bool next_keyword(TextUnit& unit, std::string& keyword) {
  ListReader r(unit);
  r.read(keyword, 37);
  return r.ok();
}

// The card's line read again: keyword, then one value item.
template <typename T>
bool reread_value(TextUnit& unit, T& value) {
  unit.backspace();
  std::string keyword;
  ListReader r(unit);
  r.read(keyword, 37).finite_only().read(value);
  return r.ok() && !r.last_null() && !r.slash_seen();
}
bool reread_value(TextUnit& unit, std::string& value) {
  unit.backspace();
  std::string keyword;
  ListReader r(unit);
  r.read(keyword, 37).read(value, 200);
  return r.ok();
}

// Position of `word` in `table` when the first `n` characters of both agree (n 0: whole texts).
int table_code(const Array1<std::string>& table, int first, int last, const std::string& word,
               size_t n) {
  for (int code = first; code <= last; ++code) {
    const std::string& entry = table(code);
    if (n == 0 ? same_text(word, entry) : same_prefix(word, entry, n)) return code;
  }
  return -1;
}

// A vertical word: its first 6 characters must name a table entry, or the run stops.
int vertical_code(TextUnit& unit, const Array1<std::string>& table, const char* what) {
  std::string value;
  reread_value(unit, value);
  const int code = table_code(table, table.lbound(), table.ubound(), value, 6);
  if (code < 0) {
    both(std::string("ERROR: Invalid Input Vertical Coordinate ") + what + ": " + value);
    stop_run("", true);
  }
  return code;
}

[[noreturn]] void bad_number(TextUnit& unit, const std::string& what) {
  both("ERROR: Could not read the " + what + " in projection block of " + unit.path());
  both("  Line: " + (unit.position() > 0 ? unit.record(unit.position()) : std::string()));
  stop_run("  Press any key to continue.", true);
}

}  // namespace

void PROJ_DEFAULT(PROJECTION_REC& proj) {
  proj.hdatum = 2;
  proj.hsystem = 22;
  proj.hunits = 2;
  proj.vdatum = 9;
  proj.vunits = 2;
  proj.voffset = 0.0f;
}

void PROJ_SETALL(int value, PROJECTION_REC& proj) {
  proj.hdatum = value;
  proj.hsystem = value;
  proj.hunits = value;
  proj.vdatum = value;
  proj.vunits = value;
  proj.voffset = static_cast<float>(value);
}

// Reads keyword lines until the end card; each recognised keyword re-reads its line for the value.
void PROJ_HORIZ_BLOCK(TextUnit& unit, PROJECTION_REC& proj) {
  for (int line = 1; line <= kBlockLines; ++line) {
    std::string keyword;
    if (!next_keyword(unit, keyword)) return;
    if (is_comment_keyword(keyword)) continue;
    if (same_text(keyword, "HORIZONTAL_PROJECTION_END") || same_text(keyword, "HORIZ_PROJ_END"))
      return;
    if (same_text(keyword, "HORIZONTAL_PROJECTION_BEGIN") ||
        same_text(keyword, "HORIZ_PROJ_BEGIN")) {
      con("");
      con("ERROR: Found a horizontal projection block within another ");
      con("       horizontal projection block");
      stop_run("   Check input card file and press any key to continue.", true);
    }
    if (same_text(keyword, "COORDINATE_DATUM") || same_text(keyword, "HORIZONTAL_DATUM") ||
        same_text(keyword, "DATUM")) {
      std::string value;
      reread_value(unit, value);
      const int code = table_code(grid.HDATUM_TABLE, 0, 2, value, 5);
      if (code >= 0) proj.hdatum = code;
    } else if (same_text(keyword, "COORDINATE_SYSTEM") || same_text(keyword, "COORD_SYSTEM") ||
               same_text(keyword, "SYSTEM") ||
               same_text(keyword, "HORIZONTAL_COORDINATE_SYSTEM")) {
      std::string value;
      reread_value(unit, value);
      const int code = table_code(grid.HSYSTEM_TABLE, 0, 22, fixlen(value, 40), 0);
      if (code >= 0) proj.hsystem = code;
    } else if (same_text(keyword, "COORDINATE_ZONE") || same_text(keyword, "ZONE")) {
      int zone = proj.hzone;
      if (!reread_value(unit, zone)) bad_number(unit, "zone");
      proj.hzone = zone;
    } else if (same_text(keyword, "COORDINATE_UNITS") || same_text(keyword, "HORIZONTAL_UNITS") ||
               same_text(keyword, "UNITS")) {
      std::string value;
      reread_value(unit, value);
      // Only the codes a projection package understands (0..4) are taken from a card.
      const int code = table_code(grid.HUNITS_TABLE, 0, 4, value, 0);
      if (code >= 0) proj.hunits = code;
    }
  }
}

void PROJ_VERT_BLOCK(TextUnit& unit, PROJECTION_REC& proj) {
  for (int line = 1; line <= kBlockLines; ++line) {
    std::string keyword;
    if (!next_keyword(unit, keyword)) return;
    if (is_comment_keyword(keyword)) continue;
    if (same_text(keyword, "VERTICAL_PROJECTION_END") || same_text(keyword, "VERT_PROJ_END"))
      return;
    if (same_text(keyword, "VERTICAL_PROJECTION_BEGIN") || same_text(keyword, "VERT_PROJ_BEGIN")) {
      both("ERROR: Found a vertical projection block within another ");
      both("       vertical projection block");
      both("   Check input card file and press any key to continue.");
      stop_run("", true);
    }
    if (same_text(keyword, "DATUM") || same_text(keyword, "VERTICAL_DATUM")) {
      proj.vdatum = vertical_code(unit, grid.VDATUM_TABLE, "Datum");
    } else if (same_text(keyword, "UNITS") || same_text(keyword, "VERTICAL_UNITS")) {
      proj.vunits = vertical_code(unit, grid.VUNITS_TABLE, "Units");
    } else if (same_text(keyword, "OFFSET") || same_text(keyword, "VERTICAL_OFFSET")) {
      float offset = proj.voffset;
      if (!reread_value(unit, offset)) bad_number(unit, "vertical offset");
      proj.voffset = offset;
    }
  }
}

}  // namespace tav
