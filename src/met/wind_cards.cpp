// Wind and pressure cards: the defaults, the card handler with its aliases, and the two blocks it
// reads itself (the wind curve, the Oceanweather files). The station and met-field blocks have
// their own readers.
//
// Plain file names are stored as written; only the dataset cards look for the file (and put the
// flow directory in front of a name not found as written). The readers complete the others.
#include <string>

#include "cards/card_readers.h"
#include "cards/cards.h"
#include "core/text.h"
#include "io/io_records.h"
#include "met/met.h"
#include "projection/projection.h"
#include "services/paths.h"
#include "services/run_records.h"

namespace tav {

void WIND_DEFAULT() {
  wind = WIND_DATA{};
  PROJ_DEFAULT(wind.windproj);
}

namespace {

// What the numeric wind cards can mean.
constexpr CardRange kDragRange = at_least(0.0);        // 0: no stress at all
constexpr CardRange kFactorRange = at_least(0.0);      // a multiplier of a speed
constexpr CardRange kHeightRange = above(0.0);         // m; the power law divides by it
constexpr CardRange kPressureRange = between(500.0, 1100.0);  // mb, any sea-level pressure
constexpr CardRange kSpacingRange = above(0.0);
constexpr CardRange kIncrementRange = above(0.0);      // h

TextUnit& card_unit() { return fortran_unit(kCardUnit); }

bool extension_h5(const std::string& file) {
  std::string ext;
  PATH_EXT(file, ext);
  return ext.starts_with("h5");
}

// The card's file and the dataset path that follows it.
void file_and_path(std::string& file, std::string& path) {
  CardReread c = reread_card(card_unit(), CardMode::Line);
  std::string f, p;
  c.values.read(f, kCardTextLen).read(p, kCardTextLen);
  check_card_values(c, card_unit());
  file = f;
  path = p;
}

// The cards that the wind-curve block takes as well; false for any other keyword.
bool common_card(const std::string& keyword) {
  WIND_DATA& w = wind;
  int status = 0;
  if (keyword_is(keyword, {"WIND_REFERENCE_FRAME", "WIND_RELATIVE_VELOCITY"})) {
    std::string word;
    card_word(word, kKeywordLen);
    if (word.starts_with("LAG")) {
      w.windframe = 1;
    } else if (word.starts_with("EUL")) {
      w.windframe = 0;
    } else {
      invalid_card_word(keyword, word, {"EULERIAN", "LAGRANGIAN"});
    }
  } else if (keyword_is(keyword, {"WIND_DRAG_COEFFICIENT"})) {
    card_value(w.dragkappa, kDragRange);
  } else if (keyword_is(keyword, {"WIND_DRAG_SCALE_FACTOR"})) {
    float f = 1.0f;
    card_value(f, kDragRange);
    w.dragkappa = 0.4f * f;
  } else if (keyword_is(keyword, {"WIND_FACTOR", "WIND_VELOCITY_FACTOR"})) {
    card_value(w.windfactor, kFactorRange);
  } else if (keyword_is(keyword, {"ANEMOMETER_HEIGHT"})) {
    CARD_SCALAR(kCardUnit, "m", "m", w.anemheight, status, kHeightRange);
  } else {
    return false;
  }
  return true;
}

// A projection block read into the wind projection; its lines are not lines of the block it
// stands in.
bool projection_card(const std::string& keyword) {
  if (!keyword_is(keyword, {"HORIZONTAL_PROJECTION_BEGIN", "HORIZ_PROJ_BEGIN"})) return false;
  PROJ_HORIZ_BLOCK(card_unit(), wind.windproj);
  return true;
}

}  // namespace

void read_wind_grid_parameters() {
  WIND_DATA& w = wind;
  CardReread c = reread_card(card_unit(), CardMode::Line);
  int nrow = 0, ncol = 0;
  float y0 = 0.0f, x0 = 0.0f, dy = 0.0f, dx = 0.0f;
  c.values.read(nrow).read(ncol).read(y0).read(x0).read(dy).read(dx);
  check_card_values(c, card_unit());
  check_card_range(c.keyword, nrow, at_least(1));
  check_card_range(c.keyword, ncol, at_least(1));
  check_card_range(c.keyword, y0, any_number());
  check_card_range(c.keyword, x0, any_number());
  check_card_range(c.keyword, dy, kSpacingRange);
  check_card_range(c.keyword, dx, kSpacingRange);
  w.nrowwind = nrow;
  w.ncolwind = ncol;
  w.ywind0 = y0;
  w.xwind0 = x0;
  w.dywind = dy;
  w.dxwind = dx;
}

void WIND_CARDS(const std::string& keyword, bool& found) {
  WIND_DATA& w = wind;
  found = true;
  int status = 0;
  std::string unused;
  if (keyword_is(keyword, {"WIND_OUT_TIMES_LIST"})) {
    card_value(output.group(GROUP_WIND).list_no, between(0, kTimeLists));
  } else if (common_card(keyword)) {
  } else if (keyword_is(keyword, {"AMBIENT_ATM_PRESSURE"})) {
    CARD_SCALAR(kCardUnit, "mb", "mb", w.patmamb, status, kPressureRange);
  } else if (keyword_is(keyword, {"WIND_INPUT_CURVE"})) {
    CARD_DATASET(kCardUnit, run_files.mpfile, run_files.flowdir, w.windfile, w.windpath);
    w.windcurve_on = true;
  } else if (keyword_is(keyword, {"WIND_SPEED_CURVE"})) {
    card_word(w.windfile);
    if (extension_h5(w.windfile)) file_and_path(w.windfile, w.windpath);
    w.windcurve_on = true;
  } else if (keyword_is(keyword, {"WIND_DIRECTION_CURVE"})) {
    card_word(w.windpath);
    if (extension_h5(w.windpath)) file_and_path(w.windfile, w.windpath);
    w.windcurve_on = true;
  } else if (keyword_is(keyword, {"WIND_CURVE_BEGIN"})) {
    WIND_CURVE_BLOCK();
  } else if (keyword_is(keyword, {"ATM_PRESSURE_INPUT_CURVE"})) {
    CARD_DATASET(kCardUnit, run_files.mpfile, run_files.flowdir, w.presfile, unused);
    w.prescurve_on = true;
  } else if (keyword_is(keyword, {"OCEANWEATHER_WIND_FILE"})) {
    card_word(w.windfile);
    w.windfield_on = true;
    w.WINDFIELD_TYPE = 0;
  } else if (keyword_is(keyword, {"OCEANWEATHER_PRES_FILE", "OCEANWEATHER_PRESSURE_FILE"})) {
    card_word(w.presfile);
    w.presfield_on = true;
    w.WINDFIELD_TYPE = 0;
  } else if (keyword_is(keyword, {"OCEANWEATHER_XY_FILE"})) {
    card_word(w.windxyfile);
    w.windxyflag = true;
    w.WINDFIELD_TYPE = 0;
  } else if (keyword_is(keyword, {"OCEANWEATHER_BEGIN"})) {
    w.WINDFIELD_TYPE = 0;
    OCEANWEATHER_BLOCK();
  } else if (keyword_is(keyword, {"WIND_FLEET_FILE"})) {
    // A fleet file holds no pressure.
    card_word(w.windfile);
    w.windfield_on = true;
    w.presfield_on = false;
    w.WINDFIELD_TYPE = 3;
  } else if (keyword_is(keyword, {"WIND_PRESSURE_SINGLE_FILE", "WIND_PRESSURE_FLEET_FILE", "WIND_AND_PRESSURE_FILE"})) {
    card_word(w.windfile);
    w.windfield_on = w.presfield_on = true;
    w.WINDFIELD_TYPE = 6;
  } else if (keyword_is(keyword, {"STRESS_PRESSURE_SINGLE_FILE"})) {
    card_word(w.windfile);
    w.windfield_on = w.presfield_on = true;
    w.WINDFIELD_TYPE = 7;
  } else if (keyword_is(keyword, {"WIND_PRESSURE_XY_FILE", "WIND_PRES_XY_FILE", "WIND_PRESSURE_COORDINATES_FILE"})) {
    card_word(w.windxyfile);
    w.windxyflag = true;
  } else if (keyword_is(keyword,
                        {"WIND_PRESSURE_GRID_PARAM", "WIND_GRID_PARAMETERS", "STRESS_PRESSURE_GRID_PARAMETERS"})) {
    read_wind_grid_parameters();
  } else if (keyword_is(keyword, {"WIND_PRESSURE_TIME_INCREMENT", "WIND_TIME_INCREMENT",
                                  "STRESS_PRESSURE_TIME_INCREMENT"})) {
    CARD_SCALAR(kCardUnit, "sec", "hrs", w.dtwind, status, kIncrementRange);
  } else if (keyword_is(keyword, {"WIND_PRESSURE_SINGLE_BEGIN", "WIND_PRESSURE_BEGIN"})) {
    WIND_PRESSURE_BLOCK();
  } else if (keyword_is(keyword, {"MET_STATION_BEGIN", "METEOROLOGICAL_STATION_BEGIN", "MET_STA_BEGIN"})) {
    METSTA_BLOCK();
  } else {
    found = false;
  }
}

// At most 15 lines (comments and unknown words count); a blank direction or station path is the
// flow directory.
void WIND_CURVE_BLOCK() {
  WIND_DATA& w = wind;
  w.windcurve_on = true;
  read_block(card_unit(), {"WIND_CURVE_END"}, 15, [&](const std::string& keyword) {
    if (keyword_is(keyword, {"WIND_FILE"})) {
      CARD_DATASET(kCardUnit, run_files.mpfile, run_files.flowdir, w.windfile, w.windpath);
      if (is_blank(w.windfile)) {
        w.windfile = w.windpath;
        w.windpath.clear();
      }
    } else if (keyword_is(keyword, {"STATION_NAME"})) {
      card_word(w.windfile);
    } else if (keyword_is(keyword, {"STATION_PATH"})) {
      card_word(w.windpath);
    } else if (keyword_is(keyword, {"AMBIENT_ATM_PRESSURE"})) {
      // Millibars: inside the block a unit word is not read.
      card_value(w.patmamb, kPressureRange);
    } else if (!common_card(keyword)) {
      projection_card(keyword);
    }
  });
  if (is_blank(w.windpath)) w.windpath = run_files.flowdir;
}

// At most four lines (a projection block inside counts as its begin line only).
void OCEANWEATHER_BLOCK() {
  WIND_DATA& w = wind;
  read_block(card_unit(), {"OCEANWEATHER_END"}, 4, [&](const std::string& keyword) {
    if (keyword_is(keyword, {"WIND_FILE"})) {
      card_word(w.windfile);
      w.windfield_on = true;
    } else if (keyword_is(keyword, {"PRESSURE_FILE", "PRES_FILE", "PRESS_FILE"})) {
      card_word(w.presfile);
      w.presfield_on = true;
    } else {
      projection_card(keyword);
    }
  });
}

}  // namespace tav
