// Coordinate systems of grids and inputs: the projection record, its defaults and the two
// projection blocks of the control file. The words of the blocks are looked up in the keyword
// tables that the grid module keeps (grid/grid.h); a record's fields hold the table positions.
#pragma once

#include <string>
#include <vector>

namespace tav {

class TextUnit;

// Horizontal and vertical projection of a grid or input. A record is not defined when its
// datum or its system is LOCAL (hdatum 2, hsystem 22).
struct PROJECTION_REC {
  int hdatum = 0;     // HDATUM_TABLE code: 0 NAD27, 1 NAD83, 2 LOCAL
  int hsystem = 0;    // HSYSTEM_TABLE code 0..22 (22 LOCAL)
  int hzone = 0;      // UTM zone or State Plane FIPS code
  int hunits = 0;     // HUNITS_TABLE code 0..6 (2 METERS)
  int vdatum = 0;     // VDATUM_TABLE code 0..9 (9 LOCAL)
  int vunits = 0;     // VUNITS_TABLE code 1..4 (2 METERS)
  float voffset = 0.0f;
  bool operator==(const PROJECTION_REC&) const = default;
};

// LOCAL datum and system, metres, vertical LOCAL in metres, no offset; the zone is kept.
void PROJ_DEFAULT(PROJECTION_REC& proj);
// Every code but the zone set to `value`, and the vertical offset to the same number.
void PROJ_SETALL(int value, PROJECTION_REC& proj);

// Reads a horizontal projection block from `unit`, positioned after its begin card, up to its end
// card (at most 10 lines). Unknown words leave their field unchanged; a nested begin card stops.
void PROJ_HORIZ_BLOCK(TextUnit& unit, PROJECTION_REC& proj);

// Reads a vertical projection block likewise; an unknown datum or unit word stops the run.
void PROJ_VERT_BLOCK(TextUnit& unit, PROJECTION_REC& proj);

// The four-digit FIPS code of a State Plane zone named in words separated by blanks or
// underscores, in any case (first 100 characters); `code` is left as it was when no zone matches.
void SPZONE_LOOKUP(const std::string& name, std::string& code);

// One State Plane zone by name: its FIPS code ("0901") and the UTM zones it spans, joined by
// " & " and cut to 10 characters ("11 & 12 & 13" is held as "11 & 12 &"); blank when not known.
struct SPZONE_REC {
  std::string name;
  std::string code;
  std::string utmzones;
};
// The 127 named zones, in table order, built for the caller.
std::vector<SPZONE_REC> SPZONE_TABLE();

}  // namespace tav
