// The grid's projection from the grid file instead of the projection blocks of the cards. The
// Coordinates group of the grid group holds unit and vertical-datum codes as attributes and the
// horizontal system as well-known text: the projection's name is "<system>_<zone>", such as
// UTM_Zone_17_N or NAD83_Florida_East_Zone (a State Plane zone by its name), and the datum name
// follows DATUM[. The WKT is untrusted: a missing keyword leaves its field blank.
#include <string>

#include "core/text.h"
#include "core/text_input.h"
#include "datafile/olva.h"
#include "grid/grid.h"

namespace tav {

namespace {

// The quoted name that follows `keyword[` in the WKT; "" when there is none.
std::string wkt_name(const std::string& wkt, const std::string& keyword) {
  const size_t at = wkt.find(keyword);
  if (at == std::string::npos) return "";
  const size_t open = at + keyword.size();
  if (wkt.compare(open, 2, "[\"") != 0) return "";
  const size_t close = wkt.find('"', open + 2);
  if (close == std::string::npos) return "";
  return wkt.substr(open + 2, close - open - 2);
}

// The grid group: the cell-types path without its last two components ("" is the root).
std::string grid_group_path() {
  const std::string path = rtrim(grid.celltypesdset);
  const size_t last = path.rfind('/');
  if (last == std::string::npos || last == 0) return "";
  const size_t second = path.rfind('/', last - 1);
  return second == std::string::npos ? "" : path.substr(0, second);
}

// Texts a code does not reach stay blank in the descriptions.
struct ProjTexts {
  std::string datum, system, zone, hunits, vdatum, vunits;
};

void read_system(const std::string& wkt, ProjTexts& t) {
  PROJECTION_REC& p = grid.gridproj;
  const std::string name = wkt_name(wkt, "PROJCS");
  const size_t u = name.find('_');
  t.system = name.substr(0, u);
  t.zone = u == std::string::npos ? "" : name.substr(u + 1);
  if (t.system.starts_with("UTM")) {
    p.hsystem = 1;
    // Zone_17_N: the number starts at the sixth character and ends before the next "_".
    if (t.zone.size() > 5) {
      const std::string digits = t.zone.substr(5, t.zone.find('_', 5) - 5);
      int zone = 0;
      if (digits.size() <= 4 && !is_blank(digits) && read_fixed_int(digits, zone)) p.hzone = zone;
    }
  } else if (t.system.starts_with("NAD83") || t.system.starts_with("NAD27")) {
    t.system = "State Plane";
    p.hsystem = 2;
    std::string code;
    SPZONE_LOOKUP(t.zone, code);
    int fips = 0;
    if (!code.empty() && read_fixed_int(code, fips)) p.hzone = fips;
  }
}

void read_datum(const std::string& wkt, ProjTexts& t) {
  PROJECTION_REC& p = grid.gridproj;
  t.datum = wkt_name(wkt, "DATUM");
  if (t.datum == "NAD83" || t.datum == "D_NORTH_AMERICAN_1983") {
    p.hdatum = 1;
    t.datum = "NAD83";
  } else if (t.datum == "NAD27" || t.datum == "D_NORTH_AMERICAN_1927") {
    p.hdatum = 0;
    t.datum = "NAD27";
  }
}

// Fills the texts and gridproj from the Coordinates group; false when the file has none.
bool read_coordinates(ProjTexts& t) {
  OvFileCloser closer;
  hid_t file = -1, group = -1, coords = -1;
  if (ovOpenFile(rtrim(grid.gridfile), true, file) < 0) return false;
  closer.file = file;
  const std::string path = grid_group_path();
  if (ovOpenGroup(file, path.empty() ? "/" : path, group) < 0) return false;
  if (ovOpenCoordinateGroup(group, coords) < 0) return false;

  PROJECTION_REC& p = grid.gridproj;
  int code = -1;
  if (ovReadHorizontalUnits(coords, code) >= 0 && (code == 0 || code == 1)) {
    t.hunits = code == 0 ? "US ft" : "Intl ft";
    p.hunits = 1;
  } else {
    t.hunits = "m";
    p.hunits = 2;
  }
  // Codes 0..2 name their text and field value; other codes change nothing.
  auto coded = [](int code, const char* const (&words)[3], const int (&values)[3], std::string& text, int& field) {
    if (code < 0 || code > 2) return;
    text = words[code];
    field = values[code];
  };
  code = -1;
  if (ovReadVerticalUnits(coords, code) >= 0) coded(code, {"US ft", "Intl ft", "m"}, {1, 1, 2}, t.vunits, p.vunits);
  code = -1;
  if (ovReadVerticalDatum(coords, code) >= 0)
    coded(code, {"Local", "NGVD29", "NAVD88"}, {9, 8, 7}, t.vdatum, p.vdatum);
  int version = 1, length = 0;
  std::string wkt;
  if (ovReadCoordVersion(coords, version) < 0 || ovGetWktLength(coords, length) < 0) return true;
  if (ovReadWkt(coords, wkt) < 0) return true;
  wkt = first_chars(wkt, 1000);
  read_system(wkt, t);
  read_datum(wkt, t);
  return true;
}

}  // namespace

void READ_GRID_PROJ() {
  ProjTexts t;
  if (read_coordinates(t)) {
    grid.hprojdesc = "\"" + rtrim(t.datum) + ", " + rtrim(t.system) + ", " + rtrim(t.zone) + ", " + t.hunits + "\"";
  } else {
    grid.hprojdesc = "\"Local, m\"";
    t.vdatum = "Local";
    t.vunits = "m";
  }
  grid.vprojdesc = "\"" + t.vdatum + ", " + t.vunits + "\"";
}

}  // namespace tav
