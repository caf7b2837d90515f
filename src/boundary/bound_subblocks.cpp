// The seven sub-block readers of a boundary block. Each reads its lines through read_block, so
// its line limit counts comments and its end card, and lines past the limit go back to the
// boundary block.
#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "boundary/bound_blocks.h"
#include "cards/card_readers.h"
#include "cards/cards.h"
#include "cards/unitconv.h"
#include "core/console.h"
#include "core/stop.h"
#include "core/text.h"
#include "core/text_input.h"
#include "grid/grid.h"
#include "services/calendar.h"
#include "services/run_records.h"
#include "tide/tidal_const.h"

namespace tav {

namespace {

constexpr float kDegToRad = 0.017453292f;

TextUnit& card_unit() { return fortran_unit(kCardUnit); }

// The card just read, read again from its own line; a value missing there stops the run.
template <typename... T>
void line_values(T&... v) {
  CardReread c = reread_card(card_unit(), CardMode::Line);
  (c.values.read(v), ...);
  check_card_values(c, card_unit());
}

// One word after the keyword, cut to `width`; an unreadable word leaves `word` as it was.
void line_word(std::string& word, size_t width) {
  CardReread c = reread_card(card_unit(), CardMode::Line, kCardTextLen);
  std::string w;
  c.values.read(w, width);
  if (c.values.ok() && !c.values.last_null() && !c.values.slash_seen()) word = w;
}

// An integer setting that means something only within [lo, hi]: anything else stops the run,
// since quietly taking the nearest end would run a different model than the one asked for.
int ranged_int(int lo, int hi) {
  CardReread c = reread_card(card_unit(), CardMode::Line);
  int v = 0;
  c.values.read(v);
  check_card_values(c, card_unit());
  check_card_range(c.keyword, v, between(lo, hi));
  return v;
}

// An angle in degrees, read from the card's own line.
float line_degrees() {
  CardReread c = reread_card(card_unit(), CardMode::Line);
  float dir = 0.0f;
  c.values.read(dir);
  check_card_values(c, card_unit());
  check_card_range(c.keyword, dir, between(-360.0, 360.0), "deg");
  return dir;
}

// Passes or width (cells) of a smoothing along a boundary: none below 0, and far more than any
// boundary has cells is no smoothing either.
void boundary_smoothing(int& v) {
  CardReread c = reread_card(card_unit(), CardMode::Line);
  c.values.read(v);
  check_card_values(c, card_unit());
  check_card_range(c.keyword, v, between(0, 100000));
}

// Water levels and offsets, metres: any the earth's waters can have.
constexpr CardRange kLevelRange = between(-1e4, 1e4);

bool read_switch(bool value) {
  int status = 0;
  CARD_BOOLEAN(kCardUnit, value, status);
  return value;
}

// A dataset card: file and (for an OLVA file) path; relative names are taken from the flow
// directory, and a name without extension is a path whose file the block fills in later.
void read_dataset(std::string& file, std::string& path) {
  file.clear();
  path.clear();
  CARD_DATASET(kCardUnit, "", run_files.flowdir, file, path);
}

// Unit text of a flux to its code; -1 for a text that names no flux unit. A comment after the
// value leaves the default.
int flux_units_code(const std::string& text) {
  if (!text.empty() && (text[0] == '!' || text[0] == '#')) return 0;
  static constexpr std::array<std::array<const char*, 4>, 3> kWords = {{
      {"m^3/s/cell", "m^3/sec/cell", "CUBIC_METERS_PER_SECOND_PER_CELL", ""},
      {"m^3/s", "m^3/s/boundary", "m^3/sec", "CUBIC_METERS_PER_SECOND_PER_BOUNDARY"},
      {"ft^3/s", "ft^3/sec", "CUBIC_FEET_PER_SECOND_PER_BOUNDARY", ""},
  }};
  for (int code = 0; code < 3; ++code)
    for (const char* w : kWords[static_cast<size_t>(code)])
      if (*w != '\0' && same_text(text, w)) return code;
  return -1;
}

}  // namespace

NamedConstituents::NamedConstituents() {
  TIDAL_CONST_INIT(flow_time.startdate[0], names, speeds, species, nodal, eqarg);
}

int NamedConstituents::index(const std::string& name) const {
  for (int k = 1; k <= names.size(); ++k)
    if (same_text(names(k), name)) return k;
  return 0;
}

void NamedConstituents::add(int k, float a, float p) {
  lines.push_back(k);
  amp[static_cast<size_t>(k)] = a;
  phase[static_cast<size_t>(k)] = p;
}

float card_direction_to_grid(float degrees) {
  float d = 90.0f - grid.gridangle - degrees;
  if (d < 0.0f) {
    d += 360.0f;
  } else if (d > 360.0f) {
    d -= 360.0f;
  }
  return d;
}

void BOUND_FLUX_BLOCK(BoundBlockValues& w) {
  w.kind = 0;
  bool given = false;
  std::string units = "m^3/s/cell";
  read_block(card_unit(), {"FLUX_BOUNDARY_END", "FLUX_END"}, 10, [&](const std::string& k) {
    if (keyword_is(k, {"FLUX_CONSTANT", "FLUX_VALUE", "VALUE"})) {
      CardReread c = reread_card(card_unit(), CardMode::Line, kCardTextLen);
      float q = w.qconst;
      c.values.read(q);
      // A discharge that cannot be read would force the boundary with 0 m^3/s without a word.
      check_card_values(c, card_unit());
      std::string word;
      c.values.read(word, kCardTextLen);
      if (c.values.ok() && !c.values.last_null() && !word.empty()) units = word;
      w.qconst = q;
      w.qsource = 1;
      given = true;
    } else if (keyword_is(k, {"FLUX_CURVE", "FLUX_DATA", "FLUX_TIMESERIES", "CURVE"})) {
      read_dataset(w.qfile, w.qpath);
      w.qsource = 2;
      given = true;
    } else if (keyword_is(k, {"FLUX_UNITS"})) {
      line_word(units, kCardTextLen);
    } else if (keyword_is(k, {"INFLOW_DIRECTION", "INFLOW_ANGLE", "ANGLE", "DIRECTION", "POSITIVE_FLOW_DIRECTION"})) {
      w.inflowdir = card_direction_to_grid(line_degrees());
    } else if (keyword_is(k, {"CONVEYANCE_COEFFICIENT", "CONVEYANCE_COEF", "CONVEYANCE"})) {
      CardReread c = reread_card(card_unit(), CardMode::Line);
      c.values.read(w.conveyance);
      check_card_values(c, card_unit());
      check_card_range(c.keyword, w.conveyance, between(0.5, 1.0));
    } else if (keyword_is(k, {"TEMPORAL_INTERPOLATION_ORDER", "ORDER", "ORDER_INTERP"})) {
      w.qorder = ranged_int(1, 3);
    } else if (keyword_is(k, {"TIME_SMOOTH_ITER"})) {
      w.smoothiter = ranged_int(0, 3);
    } else if (keyword_is(k, {"TIME_SMOOTH_WIDTH"})) {
      w.smoothwidth = ranged_int(0, 9);
    }
  });
  if (!given) {
    fatal_stop(Channel::Both, {"ERROR: Input flux data must be specified for flux block"}, kPressAnyKeyListed);
  }
  const int code = flux_units_code(units);
  if (code < 0) {
    fatal_stop(Channel::Both,
               {"ERROR: Unrecognized Flux Units", " Optional units are:", "  CUBIC_METERS_PER_SECOND_PER_CELL",
                "  CUBIC_METERS_PER_SECOND_PER_BOUNDARY", "  CUBIC_FEET_PER_SECOND_PER_BOUNDARY"},
               kPressAnyKeyAtMargin);
  }
  w.qunits = code;
  w.kind = kFluxBC;
}

void BOUND_WSE_BLOCK(BoundBlockValues& w) {
  w.kind = 0;
  read_block(card_unit(), {"WSE_BOUNDARY_END", "WSE_END", "WSE_FORCING_END"}, 20, [&](const std::string& k) {
    int status = 0;
    if (keyword_is(k, {"WSE_CONSTANT", "WSE_VALUE", "VALUE"})) {
      CARD_SCALAR(kCardUnit, "m", "m", w.wseconst, status, kLevelRange);
      w.kind = kWseBC;
    } else if (keyword_is(k, {"WSE_CURVE", "CURVE"})) {
      read_dataset(w.wsefile, w.wsepath);
      w.kind = kWseBC;
    } else if (keyword_is(k, {"WSE_DATA", "WSE_DATASET", "DATASET"})) {
      read_dataset(w.wsefile, w.wsepath);
      w.kind = kMultiWseBC;
    } else if (keyword_is(k, {"WSE_OUTPUT", "OUTPUT"})) {
      w.wseout = read_switch(w.wseout);
    } else if (keyword_is(k, {"WSE_NEST", "WSE_PARENT", "SIMULATION", "SOLUTION", "WSE_SOLUTION"})) {
      if (w.kind != kNestWseVelBC) w.kind = kNestWseBC;
    } else if (keyword_is(k, {"TIME_INTERP_ORDER"})) {
      w.wseorder = ranged_int(1, 3);
    } else if (keyword_is(k, {"TIME_SMOOTH_ITER"})) {
      w.smoothiter = ranged_int(0, 3);
    } else if (keyword_is(k, {"TIME_SMOOTH_WIDTH"})) {
      w.smoothwidth = ranged_int(0, 9);
    } else if (keyword_is(k, {"WSE_OFFSET", "OFFSET_WSE", "OFFSET"})) {
      CARD_SCALAR(kCardUnit, "m", "m", w.wseoffset, status, kLevelRange);
    } else if (keyword_is(k, {"WSE_ADJUSTMENT", "ADJUSTMENT", "WIND_WAVE_CORRECTION", "WIND_WAVE_ADJUSTMENT"})) {
      w.windwave = read_switch(w.windwave);
    } else if (keyword_is(k, {"WSE_GRADIENTS"})) {
      if (w.kind == kMultiWseBC) {
        fatal_stop(Channel::Both, {"ERROR: Cannot specify wse gradients for ", "       nested boundary conditions."},
                   kPressAnyKey);
      }
      float gx = 0.0f, gy = 0.0f;
      line_values(gx, gy);
      const float theta = grid.gridangle * kDegToRad;
      const float c = std::cos(theta), s = std::sin(theta);
      w.wsegradx = gx * c + gy * s;
      w.wsegrady = gy * c - gx * s;
    } else if (keyword_is(k, {"WSE_CONSTITUENTS"})) {
      std::string v;
      line_word(v, kKeywordLen);
      if (keyword_is(v, {"TIDAL_CONSTITUENTS", "TIDAL"})) {
        w.kind = kTidalBC;
        w.tidal = true;
      } else if (keyword_is(v, {"HARMONIC_CONSTITUENTS", "HARMONIC"})) {
        w.kind = kTidalBC;
        w.tidal = false;
      } else if (keyword_is(v, {"TIDAL_DATABASE"})) {
        if (w.kind != kTidalDbWseVelBC) w.kind = kTidalDbWseBC;
      } else {
        fatal_stop(Channel::Both,
                   {"ERROR: Invalid value for card WSE_CONSTITUENTS", "  Valid options are:", "    TIDAL_CONSTITUENTS",
                    "    HARMONIC_CONSTITUENTS", "    TIDAL_DATABASE"},
                   "  Press any key to continue");
      }
    }
  });
}

void BOUND_VEL_BLOCK(BoundBlockValues& w) {
  w.kind = 0;
  read_block(card_unit(), {"VEL_BOUNDARY_END", "VEL_END", "VEL_FORCING_END"}, 10, [&](const std::string& k) {
    if (keyword_is(k, {"VEL_DATA", "VEL_DATASET"})) {
      read_dataset(w.velfile, w.velpath);
      w.kind = kMultiWseVelBC;
    } else if (keyword_is(k, {"VEL_NEST", "VEL_PARENT", "SIMULATION", "SOLUTION", "VEL_SOLUTION"})) {
      w.kind = kNestWseVelBC;
    } else if (keyword_is(k, {"VEL_OUTPUT", "OUTPUT"})) {
      w.velout = read_switch(w.velout);
    } else if (keyword_is(k, {"TEMPORAL_INTERPOLATION_ORDER", "ORDER", "ORDER_INTERP"})) {
      w.velorder = ranged_int(1, 3);
    } else if (keyword_is(k, {"TIME_SMOOTH_ITER"})) {
      w.smoothiter = ranged_int(0, 3);
    } else if (keyword_is(k, {"TIME_SMOOTH_WIDTH"})) {
      w.smoothwidth = ranged_int(0, 9);
    } else if (keyword_is(k, {"VEL_CONSTITUENTS"})) {
      std::string v;
      line_word(v, kKeywordLen);
      if (!keyword_is(v, {"TIDAL_DATABASE"})) {
        fatal_stop(Channel::Both,
                   {"ERROR: Invalid value for card VEL_CONSTITUENTS", "  Only valid options is:", "    TIDAL_DATABASE"},
                   "  Press any key to continue");
      }
      w.kind = kTidalDbWseBC;
    }
  });
}

namespace {

// Unit words of the constituent sub-blocks and the incident direction they share.
struct ConstituentUnits {
  std::string amp = "m", phase = "deg", speed = "deg";
  // True when the keyword was one of the unit or direction cards.
  bool take(const std::string& k, BoundBlockValues& w) {
    if (keyword_is(k, {"AMPLITUDE_UNITS"})) {
      line_word(amp, 6);
    } else if (keyword_is(k, {"PHASE_UNITS"})) {
      line_word(phase, 6);
    } else if (keyword_is(k, {"SPEED_UNITS"})) {
      line_word(speed, 6);
    } else if (keyword_is(k, {"INCIDENT_ANGLE", "INCIDENT_DIRECTION"})) {
      w.incangle = card_direction_to_grid(line_degrees()) * kDegToRad;
    } else {
      return false;
    }
    return true;
  }
};

void size_constituents(BoundBlockValues& w, int n) {
  w.ncon = n;
  for (Array1<float>* a : {&w.tamp, &w.tphase, &w.tspeed, &w.tnodal, &w.teqarg}) a->resize(n);
  w.tname.resize(n);
}

}  // namespace

void BOUND_TIDAL_BLOCK(BoundBlockValues& w) {
  NamedConstituents named;
  w.kind = kTidalBC;
  ConstituentUnits units;
  read_block(card_unit(), {"TIDAL_CONSTITUENTS_END", "TIDAL_END"}, 10, [&](const std::string& k) {
    if (keyword_is(k, {"CONSTITUENT"})) {
      std::string name;
      float a = 0.0f, p = 0.0f;
      CardReread c = reread_card(card_unit(), CardMode::Line);
      c.values.read(name, 6).read(a).read(p);
      check_card_values(c, card_unit());
      // A name the table does not hold (or in lower case) would drop that tide without a word;
      // the stop lists the names it holds, as they must be written.
      const int idx = named.index(name);
      if (idx == 0) {
        std::string known;
        for (int k = 1; k <= named.names.size(); ++k) known += (k > 1 ? " " : "") + rtrim(named.names(k));
        invalid_card_word(c.keyword, name, known);
      }
      named.add(idx, a, p);
    } else if (!keyword_is(k, {"SPEED_UNITS"})) {  // the speeds are the table's
      units.take(k, w);
    }
  });
  float famp = 1.0f, fphase = 1.0f;
  UNITCONV_COEF(units.amp, "m", famp);
  UNITCONV_COEF(units.phase, "rad", fphase);
  named.fill(w, famp, fphase);
}

void BOUND_HARMONIC_BLOCK(BoundBlockValues& w) {
  w.kind = kTidalBC;
  ConstituentUnits units;
  std::vector<std::array<float, 3>> lines;  // speed, amplitude, phase
  read_block(card_unit(), {"HARMONIC_CONSTITUENTS_END", "HARMONIC_END"}, 20, [&](const std::string& k) {
    if (keyword_is(k, {"HARMONIC", "CONSTITUENT"})) {
      std::array<float, 3> v{};
      line_values(v[0], v[1], v[2]);
      lines.push_back(v);
    } else {
      units.take(k, w);
    }
  });
  float famp = 1.0f, fphase = 1.0f, fspeed = 1.0f;
  UNITCONV_COEF(units.amp, "m", famp);
  UNITCONV_COEF(units.phase, "rad", fphase);
  UNITCONV_COEF(units.speed, "rad", fspeed);
  size_constituents(w, static_cast<int>(lines.size()));
  for (int j = 1; j <= w.ncon; ++j) {
    const auto& v = lines[static_cast<size_t>(j - 1)];
    w.tspeed(j) = v[0] * fspeed;
    w.tamp(j) = v[1] * famp;
    w.tphase(j) = v[2] * fphase;
    // No nodal corrections: neutral values, should the block call the constituents tidal.
    w.tnodal(j) = 1.0f;
    w.teqarg(j) = 0.0f;
  }
}

void BOUND_PARENT_BLOCK(BoundBlockValues& w) {
  NestParentInput& p = w.parent;
  read_block(card_unit(), {"PARENT_END", "PARENT_SIMULATION_END"}, 10, [&](const std::string& k) {
    if (keyword_is(k, {"CONTROL_FILE", "PARENT_CONTROL_FILE", "PARENT_CTL_FILE", "CTL_FILE"})) {
      card_word(p.ctl_file, kCardTextLen);
    } else if (keyword_is(k, {"GRID_FILE", "PARENT_GRID_FILE"})) {
      card_word(p.grid_file, kCardTextLen);
    } else if (keyword_is(k, {"WSE_FILE", "PARENT_WSE_FILE", "WSE_OUT_FILE", "WSE_SOL_FILE"})) {
      read_dataset(p.wse_file, p.wse_path);
    } else if (keyword_is(k, {"VEL_FILE", "PARENT_VEL_FILE", "VEL_OUT_FILE", "VEL_SOL_FILE"})) {
      read_dataset(p.vel_file, p.vel_path);
    } else if (keyword_is(k, {"STARTING_DATE_TIME", "START_DATE_TIME", "PARENT_STARTING_DATE_TIME"})) {
      // The offset from the run's start is formed once every card is read (settle_start_date_values),
      // so that a STARTING_DATE_TIME card below the block counts as well.
      int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
      CARD_DATETIME(kCardUnit, y, mo, d, h, mi, s);
      DATETIME2JDAY(y, mo, d, h, mi, s, p.start_jday);
      p.time_offset = -999.0f;
    } else if (keyword_is(k, {"RELATIVE_START_TIME", "REFERENCE_TIME", "PARENT_STARTING_TIME"})) {
      float offset = p.time_offset;
      int status = 0;
      CARD_SCALAR(kCardUnit, "hrs", "hrs", offset, status);
      p.time_offset = offset;
      p.start_jday = -999.0;
    } else if (keyword_is(k, {"TEMPORAL_INTERPOLATION_ORDER", "ORDER", "ORDER_INTERP"})) {
      w.wseorder = ranged_int(1, 3);
    } else if (keyword_is(k, {"HORIZONTAL_PROJECTION_BEGIN", "HORIZ_PROJ_BEGIN"})) {
      PROJ_HORIZ_BLOCK(card_unit(), p.proj);
    }
  });
}

void BOUND_TDB_BLOCK(BoundBlockValues& w) {
  read_block(card_unit(), {"TIDAL_DATABASE_END", "DATABASE_END"}, 10, [&](const std::string& k) {
    if (keyword_is(k, {"CONSTITUENTS"})) {
      CardReread c = reread_card(card_unit(), CardMode::Line);
      int n = 0;
      c.values.read(n);
      check_card_values(c, card_unit());
      check_card_range(c.keyword, n, at_least(0));
      // The names are taken as they come, so a count larger than the line holds stops at the
      // first missing name instead of sizing a list by it.
      std::vector<std::string> names;
      for (int j = 1; j <= n; ++j) {
        std::string name;
        c.values.read(name, 6);
        check_card_values(c, card_unit());
        names.push_back(name);
      }
      w.ndbcon = static_cast<int>(names.size());
      w.dbconname.resize(w.ndbcon);
      for (int j = 1; j <= w.ndbcon; ++j) w.dbconname(j) = names[static_cast<size_t>(j - 1)];
    } else if (keyword_is(k, {"TIDAL_DATABASE_NAME", "DATABASE_NAME", "NAME"})) {
      card_word(w.dbname, 10);
    } else if (keyword_is(k, {"TIDAL_DATABASE_PATH", "DATABASE_PATH", "PATH"})) {
      card_word(w.dbpath, kCardTextLen);
      // The database files are opened as the path followed by their names: a path without a
      // separator at its end gets one (a blank path stands for the working directory).
      if (is_blank(w.dbpath)) {
        w.dbpath = "./";
      } else if (w.dbpath.back() != '/' && w.dbpath.back() != '\\') {
        w.dbpath += '/';
      }
    } else if (keyword_is(k, {"HORIZONTAL_PROJECTION_BEGIN", "HORIZ_PROJ_BEGIN"})) {
      PROJ_HORIZ_BLOCK(card_unit(), w.dbproj);
    } else if (keyword_is(k, {"SMOOTHING_ITERATIONS", "SMOOTH_ITERATIONS", "SMOOTHING_ITER"})) {
      boundary_smoothing(w.dbsmoothiter);
    } else if (keyword_is(k, {"SMOOTHING_WIDTH", "SMOOTH_WIDTH"})) {
      // A centred window has an odd width: an even one is raised by one, an odd one kept.
      boundary_smoothing(w.dbsmoothwidth);
      if (w.dbsmoothwidth % 2 == 0) w.dbsmoothwidth += 1;
    }
  });
}

}  // namespace tav
