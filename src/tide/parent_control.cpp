// The control file of a parent flow run, read for the cards that place its grid, date its start
// and name its output. It is read on a unit of its own, so the run's control file keeps its place.
#include <string>

#include "cards/card_readers.h"
#include "cards/cards.h"
#include "core/console.h"
#include "core/platform.h"
#include "core/stop.h"
#include "core/text.h"
#include "core/text_input.h"
#include "grid/grid.h"
#include "services/calendar.h"
#include "services/paths.h"
#include "tide/parent_files.h"

namespace tav {

namespace {

constexpr int kParentUnit = 88;
constexpr int kLocalDatum = 2, kLocalSystem = 22;

// A bare file name is taken in the parent's directory; a name with a directory stays.
std::string in_parent_dir(const std::string& name, const std::string& dir) {
  std::string d, base, ext;
  SPLIT_PATH(name, d, base, ext, 10);
  // The two parts are joined with nothing between them, so dir must still end in its separator:
  // "run/" and "p.h5" give "run/p.h5".
  return is_blank(d) ? rtrim(dir) + rtrim(name) : rtrim(name);
}

// The first item after the keyword of the card just read, as a word of `width` characters.
std::string card_text(TextUnit& unit, size_t width) {
  // read_keyword has already consumed the keyword, so the card is read again as a line and the
  // value taken from there. The check follows the read because it judges its outcome.
  CardReread c = reread_card(unit, CardMode::Line, kCardTextLen);
  std::string word;
  c.values.read(word, width);
  check_card_values(c, unit);
  return word;
}

}  // namespace

// One pass over the cards fills the outputs; the projection test and the default paths depend on
// several cards and wait until the file has been read to its end. grid.gridproj must already hold
// the child's projection, as the parent's is compared with it. Without their cards, grid_file,
// celltypes_path, wse_file and proj keep what the caller passed.
void READ_PARENT_CONTROL(const std::string& ctl_file, double& start_jday, std::string& grid_file,
                         PROJECTION_REC& proj, std::string& celltypes_path, float& x_origin, float& y_origin,
                         float& angle, bool& telescoping, std::string& wse_file, std::string& wse_path,
                         std::string* vel_file, std::string* vel_path) {
  x_origin = y_origin = angle = 0.0f;
  const std::string file = rtrim(ctl_file);
  con("Reading parent TAV grid control file:");
  con(file);
  std::string dir, base, ext;
  SPLIT_PATH(file, dir, base, ext, 10);
  std::string label = "Simulation";
  TextUnit& unit = fortran_unit(kParentUnit);
  if (!input_file_problem(file).empty() || !unit.open(file)) {
    fatal_stop(Channel::Console, {"ERROR: Could not find parent control file:", file}, "");
  }
  telescoping = false;

  // STARTING_JDATE gives the date that STARTING_JDATE_HOUR completes.
  int jyear = 0, jmonth = 0, jday = 0;
  bool jdate = false;
  std::string k;
  // Cards act in file order, so a later card for the same value replaces the earlier one. Keywords
  // that match no branch are passed over.
  for (;;) {
    const KeywordRead st = read_keyword(unit, k);
    if (st == KeywordRead::End) break;
    if (st == KeywordRead::Empty) continue;
    int status = 0;
    if (keyword_is(k, {"SIMULATION_LABEL"})) {
      label = card_text(unit, 100);
    } else if (keyword_is(k, {"GRID_CELL_TYPES"})) {
      celltypes_path = card_text(unit, kCardTextLen);
    } else if (keyword_is(k, {"GRID_FILE"})) {
      grid_file = in_parent_dir(card_text(unit, kCardTextLen), dir);
    } else if (keyword_is(k, {"TELESCOPING", "TELESCOPING_FILE"})) {
      grid_file = in_parent_dir(card_text(unit, kCardTextLen), dir);
      // Stays true even when a later GRID_FILE card replaces grid_file.
      telescoping = true;
    } else if (keyword_is(k, {"GRID_ANGLE", "GRID_ORIENTATION"})) {
      // a starts as the present angle turned back into the card's sense, so a read that leaves a
      // alone leaves angle alone too. A card of 30 gives 330, and -45 gives 405, which is not
      // reduced below 360.
      float a = 360.0f - angle;
      CARD_SCALAR(kParentUnit, "deg", "deg", a, status, between(-360.0, 360.0));
      angle = 360.0f - a;
    } else if (keyword_is(k, {"GRID_ORIGIN_X"})) {
      CARD_SCALAR(kParentUnit, "m", "m", x_origin, status);
    } else if (keyword_is(k, {"GRID_ORIGIN_Y"})) {
      CARD_SCALAR(kParentUnit, "m", "m", y_origin, status);
    } else if (keyword_is(k, {"STARTING_DATE_TIME", "START_DATE_TIME"})) {
      int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
      CARD_DATETIME(kParentUnit, y, mo, d, h, mi, s);
      DATETIME2JDAY(y, mo, d, h, mi, s, start_jday);
    } else if (keyword_is(k, {"STARTING_JDATE"})) {
      const std::string word = card_text(unit, 34);
      int year = 0, yday = 0;
      // The length is tested first because substr throws when its start lies past the end.
      // Characters after the fifth are ignored.
      if (word.size() < 5 || !read_fixed_int(std::string_view(word).substr(0, 2), year) ||
          !read_fixed_int(std::string_view(word).substr(2, 3), yday)) {
        fatal_stop(Channel::Console, {"ERROR: Invalid value for card STARTING_JDATE: " + word, " File: " + file},
                   kPressAnyKey);
      }
      if (year < 100) year += year <= 20 ? 2000 : 1900;
      // A card of 05060 arrives here as year 2005 and day 60, which is 1 March. The date is only
      // kept for now; start_jday is set when the hour card follows.
      YEARDAY2DATE(year, yday, jmonth, jday);
      jyear = year;
      jdate = true;
    } else if (keyword_is(k, {"STARTING_JDATE_HOUR"})) {
      CardReread c = reread_card(unit, CardMode::Line, kCardTextLen);
      int hour = 0;
      c.values.read(hour);
      check_card_values(c, unit);
      check_card_range(c.keyword, hour, between(0, 24));
      // Without a STARTING_JDATE before it the hour dates nothing: the start stays unset.
      if (jdate) DATETIME2JDAY(jyear, jmonth, jday, hour, 0, 0, start_jday);
    } else if (keyword_is(k, {"HORIZONTAL_PROJECTION_BEGIN", "HORIZ_PROJ_BEGIN"})) {
      PROJ_HORIZ_BLOCK(unit, proj);
    } else if (keyword_is(k, {"VERTICAL_PROJECTION_BEGIN", "VERT_PROJ_BEGIN"})) {
      PROJ_VERT_BLOCK(unit, proj);
    } else if (keyword_is(k, {"GLOBAL_WATER_LEVEL_OUTPUT", "WSE_OUT_FILE"})) {
      wse_file = in_parent_dir(card_text(unit, kCardTextLen), dir);
    } else if (vel_file && keyword_is(k, {"GLOBAL_VELOCITY_OUTPUT", "VEL_OUT_FILE"})) {
      *vel_file = in_parent_dir(card_text(unit, kCardTextLen), dir);
    }
  }
  unit.close();

  const PROJECTION_REC& child = grid.gridproj;
  // Either local code makes the child local, yet a local child asks for both codes in the parent,
  // while a non-local child refuses a parent with either. A parent with only one of the two codes
  // therefore stops the run for both kinds of child.
  const bool child_local = child.hdatum == kLocalDatum || child.hsystem == kLocalSystem;
  if (child_local && !(proj.hdatum == kLocalDatum && proj.hsystem == kLocalSystem)) {
    fatal_stop(Channel::Console,
               {"", "ERROR: If the child TAV-Flow simulation has a local projection",
                " then the Parent TAV-Flow Simulatation must also have a local projection",
                " either in the parent or child TAV-Flow card files."},
               "");
  }
  if (!child_local && (proj.hdatum == kLocalDatum || proj.hsystem == kLocalSystem)) {
    fatal_stop(Channel::Console,
               {"", "ERROR: If the child TAV-Flow simulation does not have a local projection",
                " then the parent TAV-Flow simulation must also have a non-local projection"},
               "");
  }
  // Left until after the loop because SIMULATION_LABEL may stand anywhere in the file. A path the
  // caller has already filled is kept.
  if (is_blank(wse_path)) wse_path = rtrim(label) + "/Water_Elevation";
  if (vel_path && is_blank(*vel_path)) *vel_path = rtrim(label) + "/Current_Velocity";
}

}  // namespace tav
