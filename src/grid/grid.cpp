// The grid module's defaults, card handler and summary.
#include "grid/grid.h"

#include <string>

#include "cards/card_readers.h"
#include "cards/cards.h"
#include "cards/code_table.h"
#include "core/console.h"
#include "core/fortran_format.h"
#include "core/stop.h"
#include "core/text.h"
#include "core/text_input.h"
#include "grid/grid_internal.h"
#include "services/paths.h"
#include "services/run_records.h"

namespace tav {

// Holds the one shared grid record and sets it up from the control file before a reader and a
// geometry routine fill its arrays. GRID_DEFAULT runs first, because it resets settings that the
// card handler then overwrites one card at a time. The handler rereads a recognised card from the
// control file's unit and stores its value in the record. Once the counts are known, the summary
// turns the record into text lines, looking up projection words by their codes in the tables the
// defaults built.
GRID_DATA grid;

namespace {

// A word's place in the list is its code, counted from first: with first 1 and four words the
// table runs 1..4. Each word is brought to the same width by fixlen, so a word longer than width
// loses its tail.
void fill_table(Array1<std::string>& table, int first, std::initializer_list<const char*> words,
                size_t width) {
  table.resize(first, first + static_cast<int>(words.size()) - 1);
  int code = first;
  for (const char* w : words) table(code++) = fixlen(w, width);
}

// Grid coordinates on the earth: a few times its circumference at most.
constexpr CardRange kOriginRange = between(-1e8, 1e8);

// The keyword serves only the error text; the value comes from rereading the card on the unit. An
// unreadable value stops the run, so callers need no check of their own.
std::string read_card_text(TextUnit& unit, const std::string& keyword) {
  CardReread c = reread_card(unit, CardMode::File);
  std::string value;
  c.values.read(value, kCardTextLen);
  if (!c.values.ok()) fatal_stop(Channel::Both, {"ERROR: Could not read the value of card " + rtrim(keyword)});
  return value;
}

}  // namespace

void GRID_DEFAULT() {
  grid.ncellsfull = 0;
  grid.ncells = 0;
  grid.ncellsD = 0;
  grid.nregcells = 0;
  grid.njointcells = 0;
  grid.npolycells = 0;
  grid.nnodes = 0;
  grid.nmaxfaces = 4;
  grid.nmaxfacesx = 2;
  grid.nmaxfacesy = 2;
  grid.nmaxcellnode = 4;

  // Both tables are indexed by Cartesian slot, 1 to 4. Slot 1 (north) faces slot 3 (south) and
  // slot 2 (east) faces slot 4 (west), so applying iopface twice gives the slot back, and opposite
  // slots carry opposite signs.
  grid.iopface.resize(4);
  grid.signface.resize(4);
  const int iop[4] = {3, 4, 1, 2};
  const float sign[4] = {1.0f, 1.0f, -1.0f, -1.0f};
  for (int f = 1; f <= 4; ++f) {
    grid.iopface(f) = iop[f - 1];
    grid.signface(f) = sign[f - 1];
  }

  grid.igridtype = 0;
  grid.avglat = 0.0f;
  // Kept apart from the value, since a latitude of 0 given by a card looks the same as the default
  // 0.
  grid.avglat_card = false;
  grid.gridangle = 0.0f;
  grid.xorigin = 0.0f;
  grid.yorigin = 0.0f;
  grid.igridmod = 0;

  grid.gridfile_card = false;
  grid.telfile_card = false;
  grid.latdset.clear();
  grid.londset.clear();
  PROJ_DEFAULT(grid.gridproj);
  grid.hprojdesc.clear();
  grid.vprojdesc.clear();

  // The order of words in these tables is fixed: inserting or moving one shifts the codes after
  // it. LOCAL must stay at 22 in HSYSTEM_TABLE, which the summary tests by number, and METERS at 2
  // in HUNITS_TABLE, which the Cartesian and telescoping geometry requires.
  fill_table(grid.HDATUM_TABLE, 0, {"NAD27", "NAD83", "LOCAL"}, 5);
  fill_table(grid.HSYSTEM_TABLE, 0,
             {"GEOGRAPHIC", "UTM", "STATE_PLANE", "ALBERS_CONICAL_EQUAL-AREA",
              "LAMBERT_CONFORMAL_CONIC", "MERCATOR", "POLAR_STEREOGRAPHIC", "POLYCONIC",
              "EQUIDISTANT_CONIC", "TRANSVERSE_MERCATOR", "STEREOGRAPHIC",
              "LAMBERT_AZIMUTHAL_EQUAL-AREA", "AZIMUTHAL_EQUIDISTANT", "GNOMONIC", "ORTHOGRAPHIC",
              "GENERAL_VERTICAL_NEAR-SIDE_PERSPECTIVE", "SINUSOIDAL", "EQUIRECTANGULAR",
              "MILLER_CYLINDRICAL", "VAN_DER_GRINTEN_I", "OBLIQUE_MERCATOR",
              "SPACE_OBLIQUE_MERCATOR", "LOCAL"},
             40);
  fill_table(grid.HUNITS_TABLE, 0,
             {"RADIANS", "FEET", "METERS", "SECONDS", "DEGREES", "US_FEET", "INTL_FEET"}, 9);
  fill_table(grid.VDATUM_TABLE, 0,
             {"SWL", "MSL", "MTL", "MLLW", "MLW", "MHHW", "MHW", "NAVD88", "NGVD29", "LOCAL"}, 6);
  // Entries are 6 characters wide: US_FEET and INTL_FEET are held cut, as US_FEE and INTL_F.
  fill_table(grid.VUNITS_TABLE, 1, {"FEET", "METERS", "US_FEET", "INTL_FEET"}, 6);

  // Code 2 is METERS here because VUNITS_TABLE starts at 1, not 0. Set after PROJ_DEFAULT, so
  // these two values are the ones that stand.
  grid.gridproj.vunits = 2;
  grid.gridproj.voffset = 0.0f;
}

void GRID_CARDS(const std::string& keyword, bool& found) {
  found = true;
  TextUnit& unit = fortran_unit(kCardUnit);
  int status = 0;
  const std::string card = fixlen(keyword, kKeywordLen);
  auto is = [&](std::initializer_list<const char*> words) { return keyword_is(card, words); };

  if (is({"GRID_MODIFICATION_NUMBER"})) {
    CardReread c = reread_card(unit, CardMode::File);
    // Starts from the current number and is stored only after the read is checked.
    int n = grid.igridmod;
    c.values.read(n);
    if (!c.values.ok()) fatal_stop(Channel::Both, {"ERROR: Could not read the value of card " + rtrim(keyword)});
    grid.igridmod = n;
  } else if (is({"GRID_FILE"})) {
    // The name as written is kept for the extension test below, while gridfile holds the path
    // resolved against the flow directory.
    const std::string name = read_card_text(unit, keyword);
    grid.gridfile = path_in_flowdir(name, run_files.flowdir);
    grid.gridfile_card = true;
    // Only the extension of the name chooses a mesh; the mesh reader names its own file.
    std::string dir, base, ext;
    SPLIT_PATH(name, dir, base, ext);
    // Lower case lets an extension such as 2DM match. Other extensions leave igridtype as it was
    // rather than setting it back to 0.
    LOWERCASE(ext);
    if (ext.starts_with("2dm")) grid.igridtype = 2;
  } else if (is({"TELESCOPING", "TELESCOPING_FILE"})) {
    // Only the path and its flag are recorded; igridtype is not changed by this card.
    grid.telfile = path_in_flowdir(read_card_text(unit, keyword), run_files.flowdir);
    grid.telfile_card = true;
  } else if (is({"BATHYMETRY_DATASET"})) {
    // The file named first is not kept: the bathymetry always comes from the grid file.
    CardReread c = reread_card(unit, CardMode::File);
    std::string file, path;
    // The two texts are read in card order, so the first has to be taken to reach the dataset
    // path.
    c.values.read(file, kCardTextLen).read(path, kCardTextLen);
    if (!c.values.ok()) fatal_stop(Channel::Both, {"ERROR: Could not read the value of card " + rtrim(keyword)});
    grid.depthdset = path;
  } else if (is({"GRID_CELL_TYPES"})) {
    grid.celltypesdset = read_card_text(unit, keyword);
  } else if (is({"GRID_ANGLE"})) {
    // Held as 360 minus the card's angle; an unreadable value keeps the current orientation.
    float angle = 360.0f - grid.gridangle;
    // The range applies to the card's own angle, not the stored one. A card of 30 is stored as
    // 330, and a later card starts again from 360 - 330 = 30.
    CARD_SCALAR(kCardUnit, "deg", "deg", angle, status, between(-360.0, 360.0));
    grid.gridangle = 360.0f - angle;
  } else if (is({"GRID_ORIGIN_X"})) {
    CARD_SCALAR(kCardUnit, "m", "m", grid.xorigin, status, kOriginRange);
  } else if (is({"GRID_ORIGIN_Y"})) {
    CARD_SCALAR(kCardUnit, "m", "m", grid.yorigin, status, kOriginRange);
  } else if (is({"CELL_LATITUDES"})) {
    // Only kept: the set-up does not read cell latitudes or longitudes.
    CARD_DATASET(kCardUnit, run_files.mpfile, run_files.flowdir, grid.latfile, grid.latdset);
  } else if (is({"CELL_LONGITUDES"})) {
    CARD_DATASET(kCardUnit, run_files.mpfile, run_files.flowdir, grid.lonfile, grid.londset);
  } else if (is({"AVERAGE_LATITUDE", "LATITUDE_AVERAGE"})) {
    CARD_SCALAR(kCardUnit, "deg", "deg", grid.avglat, status, between(-90.0, 90.0));
    grid.avglat_card = true;
  } else if (is({"AVERAGE_LONGITUDE"})) {
    // Taken; the set-up has no use for its value.
  } else if (is({"HORIZONTAL_PROJECTION_BEGIN", "HORIZ_PROJ_BEGIN"})) {
    PROJ_HORIZ_BLOCK(unit, grid.gridproj);
  } else if (is({"VERTICAL_PROJECTION_BEGIN", "VERT_PROJ_BEGIN"})) {
    PROJ_VERT_BLOCK(unit, grid.gridproj);
  } else {
    found = false;
  }
}

// The summary lines, written once to the console and once to the log.
std::vector<std::string> grid_summary_lines() {
  std::vector<std::string> lines;
  // Types 0 and 1 have a rotated local frame, so angle and origin mean something; a mesh's
  // coordinates are already projected and those lines are left out.
  const bool cartesian = grid.igridtype == 0 || grid.igridtype == 1;
  // The file the grid was read from: a telescoping grid or a mesh is found by the control file's
  // name, whatever GRID_FILE says.
  const std::string& read = grid.igridtype == 1                                 ? grid.telfile
                            : grid.igridtype == 2 && !is_blank(grid.meshfile) ? grid.meshfile
                                                                               : grid.gridfile;
  // A mesh with a blank meshfile falls back to gridfile. The directory is split off and not
  // printed.
  std::string dir, name, ext;
  SPLIT_PATH(read, dir, name, ext);
  lines.push_back("");
  lines.push_back("Grid ");
  lines.push_back("  Grid File:                   " + std::string(" ") + name + "." + ext);
  lines.push_back("  Depth Dataset:               " + std::string(" ") + rtrim(grid.depthdset));
  if (cartesian) {
    lines.push_back("  Orientation:                 " + fmt_F(grid.gridangle, 8, 3) + " deg");
    lines.push_back("  x-Origin:                    " + fmt_F(grid.xorigin, 13, 3) + " m");
    lines.push_back("  y-Origin:                    " + fmt_F(grid.yorigin, 13, 3) + " m");
  }
  lines.push_back("  Average Latitude:            " + fmt_F(grid.avglat, 6, 2) + " deg");
  // This total includes the dummy cells: 100 active cells with 40 dummies print as 140 here and
  // 100 on the next line.
  lines.push_back("  Total cells:                 " + fmt_I(grid.ncellsD, 7));
  lines.push_back("  Active cells:                " + fmt_I(grid.ncells, 7));
  // On a mesh the same two counters hold element counts, so they are printed as regular and joint
  // cells only for a telescoping grid.
  if (grid.igridtype == 1) {
    lines.push_back("  Telescoping:                  ON");
    lines.push_back("  Regular cells:              " + fmt_I(grid.nregcells, 7));
    lines.push_back("  Joint cells:                " + fmt_I(grid.njointcells, 7));
  } else {
    lines.push_back("  Telescoping:                  OFF");
  }
  const PROJECTION_REC& p = grid.gridproj;
  lines.push_back("  Horizontal Projection");
  lines.push_back("    Coordinate System:          " + table_word(grid.HSYSTEM_TABLE, p.hsystem));
  // System 22 is LOCAL, for which datum and zone are omitted.
  if (p.hsystem != 22) {
    lines.push_back("    Datum:                      " + table_word(grid.HDATUM_TABLE, p.hdatum));
    lines.push_back("    Zone:                       " + fmt_I(p.hzone, 4));
  }
  lines.push_back("    Units:                      " + table_word(grid.HUNITS_TABLE, p.hunits));
  return lines;
}

void GRID_SUMMARY() {
  // Built once before any output, so console and log show identical text.
  const std::vector<std::string> lines = grid_summary_lines();
  for (const std::string& l : lines) con(l);
  // Stays in scope until the function returns, so it spans every diag call below.
  DiagBlock log;
  for (const std::string& l : lines) diag(l);
}

}  // namespace tav
